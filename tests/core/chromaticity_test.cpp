/*
 * Tests the Yxy and u'v' diagram builders through the figures they return: the raster, axis
 * ranges, titles, locus line, wavelength marks and switches. kDiagrams holds what differs between
 * the two, and the tests that run over both set the resolution through its member pointer and
 * build through its function pointer. Expected sample colours come from expected_colour, applied
 * where inside_points finds a sample within the locus, with white elsewhere. A separate test
 * checks white, green and purple areas against plain expectations, so an error shared with the
 * conversions would still show.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ios>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "colour/conversions.h"
#include "colour/spectral_locus.h"
#include "diagrams/builders.h"
#include "diagrams/sample_grid.h"
#include "figure_parts.h"
#include "support/settings_fixtures.h"

using namespace virelle;
using virelle::testing::flat_plot;
using virelle::testing::set_resolutions;

namespace {

// The two diagrams side by side, so each test runs over both.
struct Diagram {
    const char* name;
    DiagramFigure (*build)(const DiagramSettings&);
    // Names the setting this diagram reads, so s.*d.resolution sets xy_resolution for Yxy and
    // uv_resolution for u'v'.
    IntParam DiagramSettings::*resolution;
    ChromaticityPlane plane;
    // The upper ends of the raster's horizontal and vertical ranges, which both start at 0, and
    // the distance of a wavelength label from its dot, in plot units.
    double first_last, second_last, offset;
    const char* x_label;
    const char* y_label;
};

const Diagram kDiagrams[] = {
    {"Yxy", build_Yxy_diagram, &DiagramSettings::xy_resolution, ChromaticityPlane::xy, 0.8, 0.85, 0.025, "x", "y"},
    {"u'v'", build_uvprime_diagram, &DiagramSettings::uv_resolution, ChromaticityPlane::uvprime, 0.7, 0.7, 0.02, "u'",
     "v'"},
};

// Returns copies in drawing order, so they stay usable after the figure is gone. The result is
// empty when no element has that type.
template <typename T>
std::vector<T> elements_of(const DiagramFigure& f)
{
    std::vector<T> out;
    for (const auto& e : flat_plot(f).elements)
        if (const auto* p = std::get_if<T>(&e))
            out.push_back(*p);
    return out;
}

// The colour a sample should have, straight from the conversions.
RGB expected_colour(ChromaticityPlane plane, double a, double b, double Y)
{
    XYZ xyz;
    // The conversions work on spans, so the single sample is passed as a span of length 1. Y is a
    // fraction here: a bright_Y of 37 arrives as 0.37.
    if (plane == ChromaticityPlane::xy) {
        const xyY in{a, b, Y};
        xyY_to_XYZ({&in, 1}, {&xyz, 1});
    } else {
        const uvY in{a, b, Y};
        uvprimeY_to_XYZ({&in, 1}, {&xyz, 1});
    }
    RGB rgb;
    XYZ_to_sRGB({&xyz, 1}, {&rgb, 1});
    // A point inside the locus can still lie outside sRGB; its channels are cut to 0 to 1, as the
    // builders do for the raster.
    clip_unit({&rgb, 1});
    return rgb;
}

} // namespace

TEST(ChromaticityDiagrams, DefaultFigures)
{
    const DiagramSettings s; // bright_Y 100, 600 samples, WL on, GL on
    for (const auto& d : kDiagrams) {
        SCOPED_TRACE(d.name);
        const DiagramFigure f = d.build(s);
        // Stops this test at a null pointer, before the next line follows it.
        ASSERT_NE(f.flat(), nullptr);
        const FlatPlot& plot = *f.flat();
        EXPECT_EQ(plot.raster.rows, 600);
        EXPECT_EQ(plot.raster.cols, 600);
        EXPECT_EQ(plot.raster.pixels.size(), 600u * 600u);
        EXPECT_EQ(plot.raster.x_first, 0.0);
        EXPECT_EQ(plot.raster.x_last, d.first_last);
        EXPECT_EQ(plot.raster.y_first, 0.0);
        EXPECT_EQ(plot.raster.y_last, d.second_last);
        // With no limits of their own, the axes take the raster's ranges.
        EXPECT_FALSE(plot.x_limits.has_value());
        EXPECT_FALSE(plot.y_limits.has_value());
        EXPECT_TRUE(plot.equal_aspect);
        EXPECT_FALSE(plot.axes_hidden);
        EXPECT_TRUE(plot.grid);
        EXPECT_EQ(plot.x_label, d.x_label);
        EXPECT_EQ(plot.y_label, d.y_label);
        EXPECT_EQ(f.typography.title.family, "Arial");
        EXPECT_EQ(f.typography.title.size_pt, 14);
        EXPECT_TRUE(f.typography.title.bold);
        EXPECT_EQ(f.typography.axis_label.size_pt, 12);
        EXPECT_TRUE(f.typography.axis_label.bold);
        EXPECT_EQ(f.typography.tick_label.size_pt, 10);
        EXPECT_FALSE(f.typography.tick_label.bold);

        // The locus line first, then dot and label for each mark in turn.
        ASSERT_EQ(plot.elements.size(), 1u + 2u * 12u);
        const auto* line = std::get_if<FigureLine>(&plot.elements[0]);
        ASSERT_NE(line, nullptr);
        const auto& closed = spectral_locus(d.plane).closed;
        // One vertex per nanometre from 360 to 830 makes 471, and the first one repeated at the
        // end closes the line.
        ASSERT_EQ(line->points.size(), 472u);
        for (size_t i = 0; i < closed.size(); ++i)
            ASSERT_EQ(line->points[i], (PointF{closed[i].x, closed[i].y})) << i;
        EXPECT_EQ(line->points.front(), line->points.back());
        EXPECT_EQ(line->colour, kBlack);
        EXPECT_EQ(line->width_pt, 1.0);

        for (size_t k = 0; k < 12; ++k) {
            // Element 0 is the line, so mark k has its dot at 1 + 2k and its label at 2 + 2k. The
            // last mark, k = 11, takes 23 and 24 of the 25 elements.
            const auto* dot = std::get_if<DotMarker>(&plot.elements[1 + 2 * k]);
            const auto* text = std::get_if<FigureText>(&plot.elements[2 + 2 * k]);
            ASSERT_NE(dot, nullptr) << k;
            ASSERT_NE(text, nullptr) << k;
            // The marks run from 440 to 660 nm in steps of 20. The vertices start at 360 nm with
            // one per nanometre, so 520 nm is at index 160.
            const int target = 440 + 20 * static_cast<int>(k);
            const auto& v = closed[static_cast<size_t>(target - 360)];
            EXPECT_EQ(dot->centre, (PointF{v.x, v.y})) << target;
            EXPECT_EQ(dot->diameter_pt, 5.0);
            EXPECT_EQ(dot->fill, kBlack);
            EXPECT_EQ(dot->edge, kBlack);
            EXPECT_EQ(dot->edge_width_pt, 1.0);
            EXPECT_EQ(text->text, std::to_string(target));
            EXPECT_EQ(text->size_pt, 8.0);
            EXPECT_FALSE(text->family.has_value());
            EXPECT_EQ(text->h_align, HAlign::Center);
            EXPECT_EQ(text->v_align, VAlign::Center);
            // Fixes how far the label stands from its dot but leaves the direction open.
            EXPECT_NEAR(std::hypot(text->position.x - dot->centre.x, text->position.y - dot->centre.y), d.offset, 1e-12)
                << target;
            // The locus and every dot lie within the raster's rectangle.
            EXPECT_GE(dot->centre.x, 0.0);
            EXPECT_LE(dot->centre.x, d.first_last);
            EXPECT_GE(dot->centre.y, 0.0);
            EXPECT_LE(dot->centre.y, d.second_last);
        }
        for (const auto& p : line->points) {
            EXPECT_TRUE(p.x >= 0 && p.x <= d.first_last && p.y >= 0 && p.y <= d.second_last);
        }
    }
}

TEST(ChromaticityDiagrams, Titles)
{
    DiagramSettings s;
    EXPECT_EQ(build_Yxy_diagram(s).title, "Yxy Diagram (Y=100)");
    // This title names no luminance, because the u'v' diagram does not depend on bright_Y.
    EXPECT_EQ(build_uvprime_diagram(s).title, "u'v' Diagram");
    s.bright_Y = 50;
    set_resolutions(s, 10);
    EXPECT_EQ(build_Yxy_diagram(s).title, "Yxy Diagram (Y=50)");
    EXPECT_EQ(build_uvprime_diagram(s).title, "u'v' Diagram");
    s.bright_Y = 0;
    EXPECT_EQ(build_Yxy_diagram(s).title, "Yxy Diagram (Y=0)");
}

TEST(ChromaticityDiagrams, EverySampleIsWhiteOutsideAndConvertedInside)
{
    // Each sample against the per-point inside test and a direct conversion,
    // at two resolutions and two luminances; this also pins the layout (row
    // r at the r-th second coordinate from the bottom, column c at the c-th
    // first coordinate from the left).
    for (const auto& d : kDiagrams) {
        for (const IntParam n : {IntParam{10}, IntParam{73}}) {
            for (const IntParam bright : {IntParam{100}, IntParam{37}}) {
                SCOPED_TRACE(std::string(d.name) + " N=" + std::to_string(n) + " bright_Y=" + std::to_string(bright));
                DiagramSettings s;
                s.*d.resolution = n;
                s.bright_Y = bright;
                const DiagramFigure f = d.build(s);
                // These two must hold before the loops below index the raster by row and column.
                ASSERT_EQ(flat_plot(f).raster.rows, n);
                ASSERT_EQ(flat_plot(f).raster.cols, n);
                // bright_Y is a percentage, so 37 gives 0.37 for Yxy. The u'v' diagram uses a
                // fixed 0.5 whatever the setting.
                const double Y = d.plane == ChromaticityPlane::xy ? static_cast<double>(bright) / 100 : 0.5;
                const auto firsts = sample_axis(0, d.first_last, static_cast<int>(n));
                const auto seconds = sample_axis(0, d.second_last, static_cast<int>(n));
                std::vector<ChromaPoint> pts;
                // The vertical coordinate is the outer loop, so the point of row r and column c
                // has index r * n + c. For n = 73, row 2 and column 5 give 151, and inside uses
                // the same index.
                for (double b : seconds)
                    for (double a : firsts)
                        pts.push_back({a, b});
                const auto inside = inside_points(spectral_locus(d.plane), pts);
                size_t n_inside = 0;
                for (int r = 0; r < n; ++r) {
                    for (int c = 0; c < n; ++c) {
                        const size_t i = static_cast<size_t>(r * n + c);
                        const RGB want = inside[i] ? expected_colour(d.plane, firsts[static_cast<size_t>(c)],
                                                                     seconds[static_cast<size_t>(r)], Y)
                                                   : kWhite;
                        // Adds 1 for a sample inside the locus and 0 otherwise.
                        n_inside += inside[i];
                        // Both sides are packed pixels, so the expected colour goes through the
                        // same rounding as the stored one. ASSERT ends the test at the first wrong
                        // sample instead of reporting thousands.
                        ASSERT_EQ(flat_plot(f).raster.pixel(r, c), raster_pixel(want)) << "row " << r << " col " << c;
                    }
                }
                // Guards against an empty comparison: if inside_points found nothing, an all-white
                // raster would match everywhere. For n = 10 more than 20 samples have to be
                // inside.
                EXPECT_GT(n_inside, static_cast<size_t>(n * n / 5));
            }
        }
    }
}

TEST(ChromaticityDiagrams, BottomRowAndLeftColumnAreWhite)
{
    for (const auto& d : kDiagrams) {
        SCOPED_TRACE(d.name);
        DiagramSettings s;
        s.*d.resolution = 800;
        const DiagramFigure f = d.build(s);
        ASSERT_EQ(flat_plot(f).raster.rows, 800);
        // The raster is square, so one index walks both edges. Row 0 is the bottom one, where y or
        // v' is 0, and column 0 is where x or u' is 0.
        for (int k = 0; k < 800; ++k) {
            ASSERT_EQ(flat_plot(f).raster.colour(0, k), kWhite) << "bottom row, col " << k;
            ASSERT_EQ(flat_plot(f).raster.colour(k, 0), kWhite) << "left column, row " << k;
        }
        // Every sample has a colour: no NaN from the v' = 0 row or from
        // y = 0 reaches the raster.
        for (const std::uint32_t p : flat_plot(f).raster.pixels)
            ASSERT_TRUE(pixel_has_colour(p)) << std::hex << p;
    }
}

TEST(ChromaticityDiagrams, ColoursWhereTheyBelong)
{
    // Independent of the conversion code: at full luminance the white point
    // is (nearly) white, a green chromaticity is green, and the purples
    // just above their line are coloured while just below is white.
    DiagramSettings s;
    s.xy_resolution = 800;
    const DiagramFigure f = build_Yxy_diagram(s);
    // 800 samples with both ends included have 799 steps between them, so column k stands at k *
    // dx and row k at k * dy.
    const double dx = 0.8 / 799, dy = 0.85 / 799;
    // Takes the sample nearest to the point. For x = 0.2 that is 0.2 / dx = 199.75, hence column
    // 200; for y = 0.7 it is row 658.
    auto at = [&](double x, double y) {
        return flat_plot(f).raster.colour(static_cast<int>(std::lround(y / dy)),
                                          static_cast<int>(std::lround(x / dx)));
    };

    const RGB white_point = at(0.3127, 0.3290);
    // The nearest sample can be half a step off the white point in each direction, so the channels
    // need not reach 1.
    EXPECT_GT(std::min({white_point.r, white_point.g, white_point.b}), 0.97);
    const RGB green = at(0.2, 0.7);
    // At full luminance the green channel of this chromaticity goes beyond 1 and is clipped, so it
    // can be compared for equality.
    EXPECT_EQ(green.g, 1.0);
    EXPECT_LT(green.r, 0.5);
    EXPECT_LT(green.b, 0.5);

    // The line of purples from 360 nm to 830 nm; find where it crosses the
    // column at x = 0.5 and look one row above and one below.
    const auto& v = spectral_locus(ChromaticityPlane::xy).vertices;
    const auto a = v.front(), b = v.back();
    const int col = static_cast<int>(std::lround(0.5 / dx));
    // The height of the straight line at the x of the column itself, not at 0.5: 0.5 / dx rounds
    // to column 499, whose x is about 0.4996. Using 0.5 would put the crossing slightly off.
    const double y_line = a.y + (col * dx - a.x) * (b.y - a.y) / (b.x - a.x);
    // Rounding down gives the last row not above the line, so the next row up is the first one
    // inside.
    const int row_below = static_cast<int>(std::floor(y_line / dy));
    const RGB above = flat_plot(f).raster.colour(row_below + 1, col);
    const RGB below = flat_plot(f).raster.colour(row_below, col);
    EXPECT_EQ(below, kWhite);
    EXPECT_NE(above, kWhite);
    EXPECT_GT(above.r, above.g); // a purple
    EXPECT_GT(above.b, above.g);
}

TEST(ChromaticityDiagrams, BrightnessZeroIsBlackInsideAndUvIgnoresIt)
{
    DiagramSettings s;
    set_resolutions(s, 120);
    s.bright_Y = 0;
    const DiagramFigure dark = build_Yxy_diagram(s);
    size_t black = 0;
    for (const std::uint32_t p : flat_plot(dark).raster.pixels) {
        // At Y = 0 a chromaticity inside the locus converts to black and the outside stays white,
        // so no third value may occur.
        ASSERT_TRUE(p == raster_pixel(kWhite) || p == raster_pixel(kBlack)) << std::hex << p;
        black += p == raster_pixel(kBlack);
    }
    // More than 2880 of the 14400 samples must be black; an all-white raster would satisfy the
    // loop alone.
    EXPECT_GT(black, 120u * 120u / 5);

    // u'v' always draws at Y = 0.5.
    const auto uv0 = flat_plot(build_uvprime_diagram(s)).raster.pixels;
    s.bright_Y = 100;
    const auto uv100 = flat_plot(build_uvprime_diagram(s)).raster.pixels;
    EXPECT_EQ(uv0, uv100);
    // At 50 the Yxy diagram also draws with Y = 0.5, so this is the setting at which the two
    // pictures share their luminance and differ only through their planes.
    s.bright_Y = 50;
    EXPECT_EQ(flat_plot(build_uvprime_diagram(s)).raster.pixels, uv0);
    // ... and that is not simply the Yxy picture at the same setting.
    EXPECT_NE(flat_plot(build_Yxy_diagram(s)).raster.pixels, uv0);
}

TEST(ChromaticityDiagrams, WavelengthAndGridSwitchesAreIndependent)
{
    struct Case {
        int WL, GL;
        size_t elements;
        bool grid;
    };
    // 25 elements are the locus line with 12 dots and 12 labels; without the wavelength marks the
    // line alone remains. The grid is a flag of the plot and not an element, so GL does not change
    // the count.
    const Case cases[] = {
        {WL_On, GL_On, 25, true}, {WL_Off, GL_On, 1, true}, {WL_On, GL_Off, 25, false}, {WL_Off, GL_Off, 1, false}};
    for (const auto& d : kDiagrams) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(d.name) + " WL=" + std::to_string(c.WL) + " GL=" + std::to_string(c.GL));
            DiagramSettings s;
            s.*d.resolution = 10;
            s.WL = c.WL;
            s.GL = c.GL;
            const DiagramFigure f = d.build(s);
            EXPECT_EQ(flat_plot(f).elements.size(), c.elements);
            EXPECT_EQ(flat_plot(f).grid, c.grid);
            EXPECT_EQ(elements_of<FigureLine>(f).size(), 1u);
            EXPECT_EQ(elements_of<DotMarker>(f).size(), c.elements == 25 ? 12u : 0u);
            EXPECT_EQ(elements_of<FigureText>(f).size(), c.elements == 25 ? 12u : 0u);
        }
    }
}

TEST(ChromaticityDiagrams, SmallestAndLargestGrids)
{
    for (const auto& d : kDiagrams) {
        SCOPED_TRACE(d.name);
        // 10 and 800 are the inclusive bounds of both resolution settings, so each has to be built
        // at its full size and not be cut.
        for (const IntParam n : {IntParam{10}, IntParam{800}}) {
            DiagramSettings s;
            s.*d.resolution = n;
            const DiagramFigure f = d.build(s);
            EXPECT_EQ(flat_plot(f).raster.rows, n);
            EXPECT_EQ(flat_plot(f).raster.cols, n);
            EXPECT_EQ(flat_plot(f).raster.pixels.size(), static_cast<size_t>(n * n));
            // The axis range must not depend on the number of samples.
            EXPECT_EQ(flat_plot(f).raster.x_last, d.first_last);
            EXPECT_EQ(flat_plot(f).raster.y_last, d.second_last);
        }
    }
}

TEST(ChromaticityDiagrams, LabelsBeyondTheFrameAreKept)
{
    // With the CIE table these labels stand outside the plot rectangle and
    // are drawn all the same.
    const DiagramSettings s;
    // Finds a label by its exact text. A missing one is reported as a failure and the origin is
    // returned, which also fails the strict comparisons below.
    auto label = [](const DiagramFigure& f, const std::string& text) {
        for (const auto& t : elements_of<FigureText>(f))
            if (t.text == text)
                return t.position;
        ADD_FAILURE() << "no label " << text;
        return PointF{};
    };
    const DiagramFigure xy = build_Yxy_diagram(s);
    EXPECT_LT(label(xy, "440").y, 0.0);
    EXPECT_LT(label(xy, "500").x, 0.0);
    // 0.85 is the top of the Yxy raster.
    EXPECT_GT(label(xy, "520").y, 0.85);
    const DiagramFigure uv = build_uvprime_diagram(s);
    EXPECT_LT(label(uv, "500").x, 0.0);
}

TEST(ChromaticityDiagrams, SettingsOutsideTheirRangesStayBounded)
{
    // Not reachable after a successful RUN; the builders still keep the
    // raster within 0..800 samples (as every builder does) and the luminance
    // within 0..100 %.
    struct Case {
        IntParam resolution, bright;
        int expected_n;
        const char* title;
    };
    // Counts of 0 and below give an empty raster but still a figure with its title. 3 is under the
    // setting's lower bound of 10 and is kept, since the builders limit only to 0 to 800. The last
    // count is close to the largest signed 64-bit value, so it must be cut before any rows times
    // columns product. A brightness of -5 becomes 0 and 250 becomes 100, in the title too.
    const Case cases[] = {{0, -5, 0, "Yxy Diagram (Y=0)"},
                          {-3, 250, 0, "Yxy Diagram (Y=100)"},
                          {3, 50, 3, "Yxy Diagram (Y=50)"},
                          {9'000'000'000'000'000'000, 100, 800, "Yxy Diagram (Y=100)"}};
    for (const auto& c : cases) {
        DiagramSettings s;
        s.xy_resolution = s.uv_resolution = c.resolution;
        s.bright_Y = c.bright;
        const DiagramFigure xy = build_Yxy_diagram(s);
        EXPECT_EQ(flat_plot(xy).raster.rows, c.expected_n);
        EXPECT_EQ(xy.title, c.title);
        EXPECT_EQ(flat_plot(build_uvprime_diagram(s)).raster.cols, c.expected_n);
    }
}

TEST(ChromaticityDiagrams, BoundInTheSystemTable)
{
    // The codes are those of the system table, where 2 belongs to L*u*v*, so u'v' is 3.
    EXPECT_EQ(builder_for(1), &build_Yxy_diagram);
    EXPECT_EQ(builder_for(3), &build_uvprime_diagram);
}
