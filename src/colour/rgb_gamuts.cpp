/*
 * Keeps one constant table of RGB primaries and white points in xy, which callers list whole or
 * search by short name, and converts an entry's corners to the plane being drawn.
 */
#include "colour/rgb_gamuts.h"

#include "colour/ascii.h"
#include "colour/conversions.h"

namespace virelle {

namespace {

constexpr xyChroma kD65{0.3127, 0.3290};

// Fields are filled by position, so swapped primaries would still compile.
constexpr RgbGamut kGamuts[] = {
    {"srgb", "sRGB", {0.640, 0.330}, {0.300, 0.600}, {0.150, 0.060}, kD65, "D65", "IEC 61966-2-1:1999; ITU-R BT.709-6"},
    {"display-p3",
     "Display P3",
     {0.680, 0.320},
     {0.265, 0.690},
     {0.150, 0.060},
     kD65,
     "D65",
     "SMPTE EG 432-1 (P3 primaries, D65 white)"},
    {"dci-p3", "DCI-P3", {0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, {0.314, 0.351}, "DCI", "SMPTE RP 431-2:2011"},
    {"rec2020", "Rec. 2020", {0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}, kD65, "D65", "ITU-R BT.2020-2"},
    {"adobe-rgb",
     "Adobe RGB (1998)",
     {0.640, 0.330},
     {0.210, 0.710},
     {0.150, 0.060},
     kD65,
     "D65",
     "Adobe RGB (1998) Color Image Encoding, version 2005-05"},
    {"prophoto",
     "ProPhoto RGB",
     {0.7347, 0.2653},
     {0.1596, 0.8404},
     {0.0366, 0.0001},
     {0.3457, 0.3585},
     "D50",
     "ISO 22028-2 (ROMM RGB)"},
};

} // namespace

std::span<const RgbGamut> rgb_gamuts()
{
    // The span views static storage, so it stays valid after the call.
    return kGamuts;
}

const RgbGamut* find_rgb_gamut(std::string_view name)
{
    // Only the short name is compared: "SRGB" finds the first entry, but the legend "Display P3"
    // finds none.
    for (const auto& gamut : kGamuts)
        if (equal_ignoring_case(gamut.name, name))
            return &gamut;
    return nullptr;
}

std::array<ChromaPoint, 4> gamut_triangle(const RgbGamut& gamut, ChromaticityPlane plane)
{
    // Converted once and used at both ends, so the outline closes exactly.
    const ChromaPoint r = to_plane(gamut.red, plane);
    return {r, to_plane(gamut.green, plane), to_plane(gamut.blue, plane), r};
}

} // namespace virelle
