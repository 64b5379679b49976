// What samples outside sRGB show on the planes and the chromaticity
// diagrams: clipped (the default picture), a grey of the diagram's own
// luminance, or white; checked against a textbook conversion of each
// sample's coordinates.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "colour/conversions.h"
#include "colour/srgb_gamut.h"
#include "diagrams/builders.h"
#include "diagrams/figure_options.h"
#include "diagrams/out_of_gamut.h"
#include "diagrams/overlays.h"
#include "diagrams/sample_grid.h"
#include "diagrams/theme.h"
#include "figure_parts.h"
#include "support/settings_fixtures.h"

using namespace virelle;
using virelle::testing::flat_plot;
using virelle::testing::small_settings;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(OutOfGamut, ADisplayColourIsOutsideBeyondRoundingOnly)
{
    struct Case {
        RGB display;
        bool outside;
    };
    const Case cases[] = {
        {{0, 0.5, 1}, false},
        {{1 + 1e-15, 1, 1}, false}, // the white, give or take rounding
        {{-1e-12, 0.2, 0.3}, false},
        {{1.2, 0.5, 0.5}, true},
        {{0.5, -0.01, 0.5}, true},
        {{0.5, 0.5, kNaN}, true},
        {{std::numeric_limits<double>::infinity(), 0, 0}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outside_srgb_display(c.display), c.outside)
            << c.display.r << " " << c.display.g << " " << c.display.b;
        for (const OutOfGamut choice : {OutOfGamut::Clip, OutOfGamut::Grey, OutOfGamut::White}) {
            RGB shown = c.display;
            finish_colours({&shown, 1}, choice, 0.2);
            RGB clipped = c.display;
            clip_unit({&clipped, 1});
            if (!c.outside || choice == OutOfGamut::Clip) {
                EXPECT_TRUE(shown == clipped || std::isnan(shown.b)) << c.display.r;
            } else {
                EXPECT_EQ(shown, out_of_gamut_colour(choice, 0.2));
            }
        }
    }
}

// Textbook conversions, apart from the program's: XYZ (white Y = 1) of a
// sample, and linear sRGB by the matrix as IEC 61966-2-1 prints it.
const double kXn = 0.3127 / 0.3290, kZn = (1 - 0.3127 - 0.3290) / 0.3290;

double Y_of_L(double L)
{
    return L > 8 ? std::pow((L + 16) / 116, 3) : L / (24389.0 / 27);
}

double L_of_Y(double Y)
{
    return Y > 216.0 / 24389 ? 116 * std::cbrt(Y) - 16 : Y * 24389.0 / 27;
}

XYZ lab_xyz(double L, double a, double b)
{
    const auto finv = [](double t) { return t > 6.0 / 29 ? t * t * t : 3 * (6.0 / 29) * (6.0 / 29) * (t - 4.0 / 29); };
    const double fy = (L + 16) / 116;
    return {kXn * finv(fy + a / 500), Y_of_L(L), kZn * finv(fy - b / 200)};
}

XYZ luv_xyz(double L, double u, double v)
{
    const double d = kXn + 15 + 3 * kZn;
    const double up = u / (13 * L) + 4 * kXn / d, vp = v / (13 * L) + 9 / d;
    const double Y = Y_of_L(L);
    return {Y * 9 * up / (4 * vp), Y, Y * (12 - 3 * up - 20 * vp) / (4 * vp)};
}

XYZ xyY_xyz(double x, double y, double Y)
{
    return {x * Y / y, Y, (1 - x - y) * Y / y};
}

XYZ uvY_xyz(double u, double v, double Y)
{
    const double d = 6 * u - 16 * v + 12;
    return xyY_xyz(9 * u / d, 4 * v / d, Y);
}

double excess(const XYZ& c)
{
    const double rgb[3] = {3.2406 * c.X - 1.5372 * c.Y - 0.4986 * c.Z, -0.9689 * c.X + 1.8758 * c.Y + 0.0415 * c.Z,
                           0.0557 * c.X - 0.2040 * c.Y + 1.0570 * c.Z};
    double e = -std::numeric_limits<double>::infinity();
    for (const double v : rgb)
        e = std::max({e, v - 1, -v});
    return std::isfinite(e) ? e : std::numeric_limits<double>::infinity();
}

double decoded(double display)
{
    return display <= 0.04045 ? display / 12.92 : std::pow((display + 0.055) / 1.055, 2.4);
}

struct DiagramCase {
    const char* name;
    int system;
    IntParam level; // L* of a plane, bright_Y of Yxy; unused for u'v'
    double Y; // the diagram's luminance
    XYZ (*xyz)(double first, double second, double level);
};

const DiagramCase kDiagrams[] = {
    {"L*a*b* at L* 50", 4, 50, Y_of_L(50), [](double a, double b, double) { return lab_xyz(50, a, b); }},
    {"L*u*v* at L* 70", 2, 70, Y_of_L(70), [](double u, double v, double) { return luv_xyz(70, u, v); }},
    {"Yxy at Y 50", 1, 50, 0.5, xyY_xyz},
    {"u'v'", 3, 0, 0.5, uvY_xyz},
};

DiagramSettings settings_of(const DiagramCase& c)
{
    DiagramSettings s = small_settings(c.system, 90);
    s.L = c.level;
    s.bright_Y = c.level;
    return s;
}

// Outside sRGB (by more than the textbook matrix's rounding), grey samples
// are the neutral of the diagram's luminance (on the planes: of their L*)
// and white ones white; inside, both are the clipped colour. Samples beyond
// the spectral locus stay white.
TEST(OutOfGamut, GreyAndWhiteReplaceTheSamplesOutsideSrgbOnly)
{
    constexpr double kMargin = 1e-3;
    for (const DiagramCase& c : kDiagrams) {
        const DiagramSettings s = settings_of(c);
        const ColourRaster clip = flat_plot(build_for_choice(s, Observer::CIE1931_2, OutOfGamut::Clip)).raster;
        const ColourRaster grey = flat_plot(build_for_choice(s, Observer::CIE1931_2, OutOfGamut::Grey)).raster;
        const ColourRaster white = flat_plot(build_for_choice(s, Observer::CIE1931_2, OutOfGamut::White)).raster;
        const auto xs = sample_axis(clip.x_first, clip.x_last, clip.cols);
        const auto ys = sample_axis(clip.y_first, clip.y_last, clip.rows);
        const auto masked = masked_samples(clip, c.system, Observer::CIE1931_2);
        // The grey is the neutral of the diagram's luminance; the raster
        // holds it packed.
        const RGB neutral = out_of_gamut_colour(OutOfGamut::Grey, c.Y);
        ASSERT_TRUE(neutral.r == neutral.g && neutral.g == neutral.b) << c.name;
        EXPECT_NEAR(decoded(neutral.r), c.Y, 1e-12) << c.name;
        if (c.system == 2 || c.system == 4) {
            EXPECT_NEAR(L_of_Y(decoded(neutral.r)), static_cast<double>(c.level), 1e-9) << c.name;
        }
        const std::uint32_t white_pixel = raster_pixel(kWhite);
        size_t outside = 0, inside = 0;
        for (int r = 0; r < clip.rows; ++r) {
            for (int k = 0; k < clip.cols; ++k) {
                const size_t i = static_cast<size_t>(r) * clip.cols + k;
                if (!masked.empty() && masked[i]) {
                    EXPECT_EQ(grey.pixels[i], white_pixel) << c.name;
                    EXPECT_EQ(white.pixels[i], white_pixel) << c.name;
                    continue;
                }
                const double e = excess(c.xyz(xs[k], ys[r], c.Y));
                if (e > kMargin) {
                    ++outside;
                    ASSERT_EQ(grey.pixels[i], raster_pixel(neutral)) << c.name << " at " << xs[k] << ", " << ys[r];
                    EXPECT_EQ(white.pixels[i], white_pixel) << c.name;
                } else if (e < -kMargin) {
                    ++inside;
                    EXPECT_EQ(grey.pixels[i], clip.pixels[i]) << c.name << " at " << xs[k] << ", " << ys[r];
                    EXPECT_EQ(white.pixels[i], clip.pixels[i]) << c.name << " at " << xs[k] << ", " << ys[r];
                }
            }
        }
        // The fixture holds samples of both kinds.
        EXPECT_GT(outside, 0u) << c.name;
        EXPECT_GT(inside, 0u) << c.name;
    }
}

// Clip is the builders' own picture, through every way of building.
TEST(OutOfGamut, ClipIsTheDefaultPicture)
{
    for (const DiagramCase& c : kDiagrams) {
        const DiagramSettings s = settings_of(c);
        const ColourRaster plain = flat_plot(builder_for(c.system)(s)).raster;
        FigureOptions options;
        options.out_of_gamut = OutOfGamut::Clip;
        EXPECT_EQ(flat_plot(build_diagram(s, options)).raster.pixels, plain.pixels) << c.name;
        EXPECT_EQ(flat_plot(build_for_observer(s, Observer::CIE1931_2)).raster.pixels, plain.pixels) << c.name;
        options.out_of_gamut = OutOfGamut::Grey;
        EXPECT_NE(flat_plot(build_diagram(s, options)).raster.pixels, plain.pixels) << c.name;
    }
    // The colour wheel has nothing outside sRGB: the choice changes nothing.
    const DiagramSettings wheel = small_settings(5, 40);
    EXPECT_EQ(flat_plot(build_for_choice(wheel, Observer::CIE1931_2, OutOfGamut::White)).raster.pixels,
              flat_plot(build_HSV_wheel(wheel)).raster.pixels);
}

} // namespace
