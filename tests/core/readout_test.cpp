// The readout's text: coordinates to the pixel's precision, the colour as
// drawn, inside / outside / clipped, CCT and Duv, the dominant wavelength,
// the wheel's hue and saturation, the 3-D view.

#include <cctype>
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "colour/conversions.h"
#include "colour/illuminants.h"
#include "colour/spectral_locus.h"
#include "diagrams/builders.h"
#include "diagrams/overlays.h"
#include "diagrams/readout.h"
#include "diagrams/theme.h"
#include "figure_parts.h"
#include "plot/style.h"
#include "support/settings_fixtures.h"

using namespace virelle;
using virelle::testing::flat_plot;
using virelle::testing::small_settings;

namespace {

ReadoutSource source_for(const DiagramSettings& s, const FigureOptions& o = {})
{
    return make_readout_source(std::make_shared<const DiagramFigure>(build_diagram(s, o)), s, o);
}

constexpr PointF kFine{1e-5, 1e-5}; // a pixel small enough for five decimals

PointF uv_of(const xyChroma& c)
{
    const uvChroma uv = xy_to_uvprime(c);
    return {uv.u, uv.v};
}

// The number after `name` in a text ("CCT 6504 K" -> 6504), NaN if none.
double number_after(const std::string& text, const std::string& name)
{
    // Plain scanning: GCC 12 raises a false uninitialised warning inside <regex>.
    const std::string key = name + " ";
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        std::size_t p = at + key.size();
        if (p < text.size() && (text[p] == '+' || text[p] == '-'))
            ++p;
        if (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p])))
            return std::stod(text.substr(at + key.size()));
    }
    return std::nan("");
}

} // namespace

TEST(Readout, DecimalsTellNeighbouringPixelsApart)
{
    struct Case {
        double step;
        int decimals;
    };
    for (const Case c : {Case{0.00175, 3}, Case{0.001, 3}, Case{0.0008, 4}, Case{0.25, 1}, Case{0.1, 1}, Case{3.0, 0},
                         Case{1e-9, 6}}) {
        EXPECT_EQ(decimals_for(c.step), c.decimals) << c.step;
    }
    const ReadoutSource xy = source_for(small_settings(1, 200));
    EXPECT_EQ(flat_readout(xy, {0.3127, 0.329}, {0.00175, 0.00175}).position, "x 0.313  y 0.329");
    EXPECT_EQ(flat_readout(xy, {0.3127, 0.329}, {0.0001, 0.0001}).position, "x 0.3127  y 0.3290");
    EXPECT_EQ(flat_readout(source_for(small_settings(3, 200)), {0.2, 0.45}, {0.001, 0.001}).position,
              "u' 0.200  v' 0.450");
    EXPECT_EQ(flat_readout(source_for(small_settings(2, 200)), {-12.34, 45.6}, {0.3, 0.3}).position,
              "u* -12.3  v* 45.6");
    EXPECT_EQ(flat_readout(source_for(small_settings(4, 200)), {0.01, -45.66}, {0.3, 0.3}).position,
              "a* 0.0  b* -45.7");
}

// CCT and Duv of the illuminants' chromaticities, on both diagrams.
TEST(Readout, CorrelatedColourTemperatureOfD65AndA)
{
    struct Case {
        const char* name;
        double CCT;
    };
    for (const Case c : {Case{"D65", 6504}, Case{"A", 2856}}) {
        const xyChroma w = *white_point(c.name, Observer::CIE1931_2);
        const Readout xy = flat_readout(source_for(small_settings(1, 200)), {w.x, w.y}, kFine);
        const Readout uv = flat_readout(source_for(small_settings(3, 200)), uv_of(w), kFine);
        for (const Readout& r : {xy, uv}) {
            EXPECT_NEAR(number_after(r.temperature, "CCT"), c.CCT, 2) << c.name << ": " << r.temperature;
            EXPECT_LT(std::abs(number_after(r.temperature, "Duv")), 0.005) << r.temperature;
        }
    }
    // D65 lies a little above the locus: Duv +0.0032.
    const xyChroma d65 = *white_point("D65", Observer::CIE1931_2);
    EXPECT_NE(flat_readout(source_for(small_settings(1, 200)), {d65.x, d65.y}, kFine).temperature.find("Duv +0.003"),
              std::string::npos);
    // Beyond |Duv| 0.05, or below 1000 K: none.
    for (const PointF p : {PointF{0.2, 0.6}, PointF{0.3, 0.2}, PointF{0.70, 0.29}})
        EXPECT_EQ(flat_readout(source_for(small_settings(1, 200)), p, kFine).temperature, "CCT \u2014")
            << p.x << "," << p.y;
}

// A point on the line from the observer's D65 to the locus at 520 nm has
// the dominant wavelength 520 nm; beyond the white on the same line, in the
// purples, 520 nm is the complementary wavelength. Both observers, both
// planes.
TEST(Readout, DominantAndComplementaryWavelength)
{
    for (const Observer observer : kObservers) {
        FigureOptions o;
        o.observer = observer;
        const xyChroma w = *white_point("D65", observer);
        const SpectralLocus& locus = spectral_locus(ChromaticityPlane::xy, observer);
        size_t k = 0;
        while (locus.wavelengths[k] != 520)
            ++k;
        const ChromaPoint at520 = locus.vertices[k];
        const xyChroma toward{w.x + 0.6 * (at520.x - w.x), w.y + 0.6 * (at520.y - w.y)};
        const xyChroma away{w.x - 0.4 * (at520.x - w.x), w.y - 0.4 * (at520.y - w.y)};
        for (const int code : {1, 3}) {
            const ReadoutSource src = source_for(small_settings(code, 200), o);
            const auto in_plane = [&](const xyChroma& c) { return code == 1 ? PointF{c.x, c.y} : uv_of(c); };
            EXPECT_EQ(flat_readout(src, in_plane(toward), kFine).wavelength, "dominant 520.0 nm") << code;
            EXPECT_EQ(flat_readout(src, in_plane(away), kFine).wavelength, "complementary 520.0 nm") << code;
            // Beyond the locus on the same line: no colour, no wavelength.
            const xyChroma beyond{w.x + 1.02 * (at520.x - w.x), w.y + 1.02 * (at520.y - w.y)};
            EXPECT_EQ(flat_readout(src, in_plane(beyond), kFine).wavelength, "dominant \u2014") << code;
        }
    }
}

// The colour is the raster's sample under the point, rounded as the
// painter rounds it; inside, clipped and outside follow the sample.
TEST(Readout, ColourAndWhetherItIsInsideOrClipped)
{
    DiagramSettings s = small_settings(1, 200);
    const ReadoutSource src = source_for(s);
    const ColourRaster& raster = flat_plot(*src.figure).raster;
    const auto hex_of = [](QRgb q) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X (%d, %d, %d)", qRed(q), qGreen(q), qBlue(q), qRed(q), qGreen(q),
                      qBlue(q));
        return std::string(buf);
    };
    // The sample of the cell under (0.45, 0.41): column and row of that cell.
    const int col = static_cast<int>(0.45 / 0.8 * 200), row = static_cast<int>(0.41 / 0.85 * 200);
    const Readout lamp = flat_readout(src, {0.45, 0.41}, kFine);
    EXPECT_EQ(lamp.colour, hex_of(raster.pixel(row, col)));

    // At Y = 1 nearly everything inside is clipped, at Y = 0.2 the middle is not.
    EXPECT_EQ(flat_readout(src, {0.2, 0.7}, kFine).status, "inside the locus, clipped");
    EXPECT_EQ(flat_readout(src, {0.35, 0.4}, kFine).status, "inside the locus, clipped");
    EXPECT_EQ(flat_readout(src, {0.7, 0.7}, kFine).status, "outside the locus");
    EXPECT_EQ(flat_readout(src, {0.7, 0.7}, kFine).colour, "#FFFFFF (255, 255, 255)");
    s.bright_Y = 20;
    EXPECT_EQ(flat_readout(source_for(s), {0.3127, 0.329}, kFine).status, "inside the locus");

    // Dark: what shows outside the locus is the paper.
    FigureOptions dark;
    dark.theme = Theme::Dark;
    EXPECT_EQ(flat_readout(source_for(small_settings(1, 200), dark), {0.7, 0.7}, kFine).colour, "#141414 (20, 20, 20)");
    EXPECT_EQ(flat_readout(source_for(small_settings(1, 200), dark), {0.7, 0.7}, kFine).status, "outside the locus");

    // A plane: clipped exactly where the sample's own colour leaves 0..1.
    const DiagramSettings lab = small_settings(4, 121); // a* and b* every unit from -60 to 60
    const ReadoutSource lab_src = source_for(lab);
    int clipped = 0, in_gamut = 0;
    for (const PointF p : {PointF{0, 0}, PointF{60, 60}, PointF{-60, 60}, PointF{20, -10}, PointF{-60, -60},
                           PointF{60, -60}, PointF{10, 10}}) {
        RGB own;
        const Lab in{50, p.x, p.y};
        Lab_to_sRGB({&in, 1}, {&own, 1});
        const bool inside = own.r >= 0 && own.r <= 1 && own.g >= 0 && own.g <= 1 && own.b >= 0 && own.b <= 1;
        EXPECT_EQ(flat_readout(lab_src, p, kFine).status, inside ? "in sRGB" : "clipped") << p.x << "," << p.y;
        (inside ? in_gamut : clipped) += 1;
    }
    EXPECT_GE(clipped, 2);
    EXPECT_GE(in_gamut, 2);
}

TEST(Readout, TheWheelsHueAndSaturation)
{
    const ReadoutSource src = source_for(small_settings(5, 201)); // a sample at (0.5, 0)
    const PointF pixel{0.005, 0.005};
    EXPECT_EQ(flat_readout(src, {0, 0.5}, pixel).position, "hue 90.0\u00b0  saturation 0.500");
    EXPECT_EQ(flat_readout(src, {-0.5, -0.0001}, pixel).position, "hue 180.0\u00b0  saturation 0.500");
    EXPECT_EQ(flat_readout(src, {0.5, -1e-9}, pixel).position, "hue 0.0\u00b0  saturation 0.500");
    EXPECT_EQ(flat_readout(src, {0.9, 0.9}, pixel).position, "outside the wheel");
    EXPECT_EQ(flat_readout(src, {0.9, 0.9}, pixel).colour, "#FFFFFF (255, 255, 255)");
    EXPECT_EQ(flat_readout(src, {0.5, 0}, pixel).colour, "#FF8080 (255, 128, 128)");
    EXPECT_TRUE(flat_readout(src, {0.5, 0}, pixel).temperature.empty());
}

TEST(Readout, LinesAndTheView)
{
    const Readout r = flat_readout(source_for(small_settings(1, 200)), {0.3127, 0.329}, {0.001, 0.001});
    const std::string dot = "  \u00b7  ";
    EXPECT_EQ(r.lines(),
              (std::vector<std::string>{r.position, r.colour + dot + r.status, r.temperature + dot + r.wavelength}));
    EXPECT_EQ(r.line(), r.position + dot + r.colour + dot + r.status + dot + r.temperature + dot + r.wavelength);
    const Readout plane = flat_readout(source_for(small_settings(2, 200)), {0, 0}, {0.5, 0.5});
    EXPECT_EQ(plane.lines().size(), 2u);
    EXPECT_EQ(plane.line(), plane.position + dot + plane.colour + dot + plane.status);
    const Readout wheel = flat_readout(source_for(small_settings(5, 200)), {0.9, 0.9}, {0.01, 0.01});
    EXPECT_EQ(wheel.line(), "outside the wheel" + dot + "#FFFFFF (255, 255, 255)");
    EXPECT_EQ(view_readout(-60, 30), "azimuth -60.0\u00b0  elevation 30.0\u00b0");
    EXPECT_TRUE(flat_readout(ReadoutSource{}, {0, 0}, kFine).empty());
}
