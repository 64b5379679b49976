#pragma once
// The primaries and white points of common RGB colour spaces, for drawing
// their gamut triangles on the chromaticity diagrams.

#include <array>
#include <span>
#include <string_view>

#include "colour/spectral_locus.h"
#include "colour/types.h"

namespace virelle {

struct RgbGamut {
    std::string_view name; // for the command line: "srgb", "display-p3", ...
    std::string_view legend; // for the figure: "sRGB", "Display P3", ...
    xyChroma red, green, blue; // primaries, CIE 1931 xy
    xyChroma white; // CIE 1931 xy
    std::string_view white_name; // "D65", "D50" or "DCI"
    std::string_view source; // the defining document
};

// sRGB, Display P3, DCI-P3, Rec. 2020, Adobe RGB (1998), ProPhoto RGB, in
// that order, with the chromaticities as their documents print them.
std::span<const RgbGamut> rgb_gamuts();

// The gamut of that command-line name, letter case ignored ("sRGB"); nullptr if none.
const RgbGamut* find_rgb_gamut(std::string_view name);

// The triangle red, green, blue, red again, in the xy or the u'v' plane
// (the u'v' map takes straight lines to straight lines, so the corners suffice).
std::array<ChromaPoint, 4> gamut_triangle(const RgbGamut& gamut, ChromaticityPlane plane);

} // namespace virelle
