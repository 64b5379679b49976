// The HSV colour wheel: its fixed frame (rim, ticks, degree labels), hue
// orientation, the strict white outside the unit circle, and the title.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "diagrams/builders.h"
#include "diagrams/sample_grid.h"
#include "figure_parts.h"
#include "finite_figure.h"

using namespace virelle;
using virelle::testing::finite_figure;
using virelle::testing::flat_plot;
using virelle::testing::pixel_near;

namespace {

// The resolution n sets both the rows and the columns of the raster. Other settings keep their
// defaults, so a test varies only what it passes or changes afterwards.
DiagramSettings wheel_settings(double V, IntParam n)
{
    DiagramSettings s;
    s.V = V;
    s.HS_resolution = n;
    return s;
}

// Callers compare the result with exactly 1.0, so the rounding of this very expression decides on
// which side of the rim a sample falls. Another formula, such as std::hypot, may round the last
// bit differently and move a sample across.
double radius_of(double x, double y)
{
    return std::sqrt(x * x + y * y);
}

// Builds the figure for each pairing of three resolutions and two GL settings and expects
// identical axes, rim, ticks and labels. Only the raster's rows and columns may follow the
// resolution.
TEST(HsvWheel, FrameIsTheSameAtEveryResolution)
{
    for (IntParam n : {10, 101, 600}) {
        for (int GL : {GL_On, GL_Off}) {
            DiagramSettings s = wheel_settings(1.0, n);
            s.GL = GL;
            const DiagramFigure fig = build_HSV_wheel(s);
            const std::string what = "N " + std::to_string(n) + ", GL " + std::to_string(GL);
            EXPECT_TRUE(finite_figure(fig)) << what;

            EXPECT_NE(fig.flat(), nullptr) << what;
            EXPECT_EQ(fig.title, "HSV Color Wheel (V=1.0)") << what;
            EXPECT_TRUE(flat_plot(fig).x_label.empty()) << what;
            EXPECT_TRUE(flat_plot(fig).y_label.empty()) << what;
            EXPECT_FALSE(flat_plot(fig).grid) << what;
            EXPECT_TRUE(flat_plot(fig).equal_aspect) << what;
            EXPECT_TRUE(flat_plot(fig).axes_hidden) << what;
            // The limits reach past the raster, which ends at 1, to leave room for the labels
            // centred at radius 1.15.
            EXPECT_EQ(flat_plot(fig).x_limits, (AxisRange{-1.25, 1.25})) << what;
            EXPECT_EQ(flat_plot(fig).y_limits, (AxisRange{-1.25, 1.25})) << what;

            const ColourRaster& r = flat_plot(fig).raster;
            EXPECT_EQ(r.rows, n) << what;
            EXPECT_EQ(r.cols, n) << what;
            EXPECT_EQ(r.x_first, -1.0);
            EXPECT_EQ(r.x_last, 1.0);
            EXPECT_EQ(r.y_first, -1.0);
            EXPECT_EQ(r.y_last, 1.0);

            // The rim, then each tick followed by its label.
            ASSERT_EQ(flat_plot(fig).elements.size(), 25u) << what;
            const auto* rim = std::get_if<CircleOutline>(&flat_plot(fig).elements[0]);
            ASSERT_NE(rim, nullptr) << what;
            EXPECT_EQ(rim->centre, (PointF{0, 0}));
            EXPECT_EQ(rim->radius, 1.0);
            EXPECT_EQ(rim->colour, kBlack);
            EXPECT_EQ(rim->width_pt, 1.0);
            for (int k = 0; k < 12; ++k) {
                const int deg = 30 * k;
                const double c = std::cos(deg * std::numbers::pi / 180.0);
                const double sn = std::sin(deg * std::numbers::pi / 180.0);
                // Ticks and labels alternate after the rim at index 0, which makes 1 + 12 * 2 = 25
                // elements. For k = 3, the 90-degree mark, the tick is element 7 and its label
                // element 8. A builder that drew all ticks first would fail here.
                const auto* tick = std::get_if<FigureLine>(&flat_plot(fig).elements[static_cast<size_t>(1 + 2 * k)]);
                const auto* label = std::get_if<FigureText>(&flat_plot(fig).elements[static_cast<size_t>(2 + 2 * k)]);
                ASSERT_NE(tick, nullptr) << what << " tick " << deg;
                ASSERT_NE(label, nullptr) << what << " label " << deg;
                ASSERT_EQ(tick->points.size(), 2u);
                EXPECT_NEAR(tick->points[0].x, c, 1e-15) << deg;
                EXPECT_NEAR(tick->points[0].y, sn, 1e-15) << deg;
                EXPECT_NEAR(tick->points[1].x, 1.05 * c, 1e-15) << deg;
                EXPECT_NEAR(tick->points[1].y, 1.05 * sn, 1e-15) << deg;
                EXPECT_EQ(tick->colour, kBlack);
                EXPECT_EQ(tick->width_pt, 1.0);

                // The two escaped bytes are the degree sign in UTF-8, so the expected text does
                // not depend on the encoding of the source.
                EXPECT_EQ(label->text, std::to_string(deg) + "\xC2\xB0");
                EXPECT_NEAR(label->position.x, 1.15 * c, 1e-15) << deg;
                EXPECT_NEAR(label->position.y, 1.15 * sn, 1e-15) << deg;
                EXPECT_EQ(label->size_pt, 10.0);
                EXPECT_EQ(label->family, std::optional<std::string>("Arial"));
                EXPECT_EQ(label->h_align, HAlign::Center);
                EXPECT_EQ(label->v_align, VAlign::Center);
            }
        }
    }
}

TEST(HsvWheel, TitleShowsValueAsAReal)
{
    struct Case {
        double V;
        const char* title;
    };
    // A whole value must keep one decimal (1.0, not 1), while 0.25 must keep both of its own. The
    // integer 1 in the second case converts to the same double as the first.
    const Case cases[] = {{1.0, "HSV Color Wheel (V=1.0)"}, {1, "HSV Color Wheel (V=1.0)"},
                          {0.0, "HSV Color Wheel (V=0.0)"}, {0.5, "HSV Color Wheel (V=0.5)"},
                          {0.1, "HSV Color Wheel (V=0.1)"}, {0.25, "HSV Color Wheel (V=0.25)"}};
    for (const Case& c : cases)
        EXPECT_EQ(build_HSV_wheel(wheel_settings(c.V, 10)).title, c.title);
}

// Red beside the 0-degree label on the right, counter-clockwise through
// yellow, green, cyan, blue and magenta; row N-1 is the top (y = 1).
TEST(HsvWheel, HuesRunCounterClockwiseFromRedAtTheRight)
{
    struct Case {
        int deg;
        RGB colour;
    };
    const Case cases[] = {{0, {1, 0, 0}},   {60, {1, 1, 0}},  {120, {0, 1, 0}},
                          {180, {0, 1, 1}}, {240, {0, 0, 1}}, {300, {1, 0, 1}}};
    // An odd count has a sample exactly on each axis, an even one has none, so both layouts are
    // tried.
    for (IntParam n : {100, 101}) {
        const ColourRaster r = flat_plot(build_HSV_wheel(wheel_settings(1.0, n))).raster;
        const auto axis = sample_axis(-1.0, 1.0, static_cast<int>(n));
        // Index of the axis sample nearest to v. If two are equally near, min_element keeps the
        // first, which is the lower index.
        const auto index_of = [&](double v) {
            return static_cast<int>(
                std::min_element(axis.begin(), axis.end(),
                                 [v](double a, double b) { return std::fabs(a - v) < std::fabs(b - v); }) -
                axis.begin());
        };
        for (const Case& c : cases) {
            const double a = c.deg * std::numbers::pi / 180.0;
            // Sampling at radius 0.95 stays clear of the white outside: with 100 samples the
            // spacing is 2 / 99, so the nearest one is off by at most about 0.01 on each axis. The
            // tolerance of 0.1 covers that shift and a saturation slightly below full.
            const int col = index_of(0.95 * std::cos(a));
            const int row = index_of(0.95 * std::sin(a));
            const RGB got = r.colour(row, col);
            EXPECT_NEAR(got.r, c.colour.r, 0.1) << "N " << n << " at " << c.deg << " degrees: " << got;
            EXPECT_NEAR(got.g, c.colour.g, 0.1) << "N " << n << " at " << c.deg << " degrees: " << got;
            EXPECT_NEAR(got.b, c.colour.b, 0.1) << "N " << n << " at " << c.deg << " degrees: " << got;
        }
    }

    // With an odd N the ends of the middle row and column lie on the rim.
    const ColourRaster r = flat_plot(build_HSV_wheel(wheel_settings(1.0, 101))).raster;
    struct End {
        int row, col;
        RGB colour;
        const char* where;
    };
    // Index 50 of 101 is coordinate 0, and 0 and 100 are -1 and 1. The top is at 90 degrees, hue
    // 1/4, halfway between yellow (1/6) and green (1/3), hence {0.5, 1, 0}. The bottom at 270
    // degrees is likewise halfway between blue and magenta.
    const End ends[] = {{50, 100, {1, 0, 0}, "right"},
                        {100, 50, {0.5, 1, 0}, "top"},
                        {50, 0, {0, 1, 1}, "left"},
                        {0, 50, {0.5, 0, 1}, "bottom"}};
    for (const End& e : ends)
        EXPECT_TRUE(pixel_near(r.pixel(e.row, e.col), e.colour, 1e-9)) << e.where;

    // Just above the positive x axis the red leans to yellow, just below
    // (a negative angle, hue close to 1) to magenta.
    const ColourRaster even = flat_plot(build_HSV_wheel(wheel_settings(1.0, 100))).raster;
    // With 100 samples, rows 49 and 50 lie at y = -1/99 and 1/99, on either side of the axis.
    // Column 97 is x = 0.96, still inside the rim. A hue that failed to wrap for negative angles
    // would show up in the lower sample.
    const RGB above = even.colour(50, 97), below = even.colour(49, 97);
    EXPECT_EQ(above.r, 1.0);
    EXPECT_EQ(below.r, 1.0);
    EXPECT_GT(above.g, above.b) << above;
    EXPECT_GT(below.b, below.g) << below;
}

// Every sample strictly outside the unit circle is white, every other one
// keeps its colour (at V = 0.5 its largest channel is exactly 0.5), and the
// rim samples of an odd grid are fully saturated.
TEST(HsvWheel, OutsideTheRimIsWhiteAndTheRimIsNot)
{
    for (IntParam n : {11, 100, 101, 799}) {
        // Half value keeps every colour inside the circle distinct from white. At full value the
        // centre of an odd grid would itself be white, and the test could not tell it from the
        // outside.
        const ColourRaster r = flat_plot(build_HSV_wheel(wheel_settings(0.5, n))).raster;
        const auto axis = sample_axis(-1.0, 1.0, static_cast<int>(n));
        const int last = static_cast<int>(n) - 1;
        for (int row : {0, last})
            for (int col : {0, last})
                EXPECT_EQ(r.colour(row, col), kWhite) << "N " << n << " corner " << row << "," << col;
        for (int j = 0; j <= last; ++j)
            for (int i = 0; i <= last; ++i) {
                // The colour is read back from 8-bit levels, so the checks below can be exact: a
                // channel of 0.5 returns as 128 / 255, about 0.502.
                const RGB c = r.colour(j, i);
                if (radius_of(axis[static_cast<size_t>(i)], axis[static_cast<size_t>(j)]) > 1.0) {
                    ASSERT_EQ(c, kWhite) << "N " << n << " sample " << j << "," << i;
                } else {
                    // 0.5 exactly packs to level 128 (0.5 * 255 + 0.5).
                    ASSERT_EQ(std::max({c.r, c.g, c.b}), 128 / 255.0)
                        << "N " << n << " sample " << j << "," << i << " " << c;
                }
            }
        if (n % 2 == 1) {
            const int mid = last / 2;
            for (auto [row, col] : {std::pair{mid, 0}, std::pair{mid, last}, std::pair{0, mid}, std::pair{last, mid}}) {
                // These four samples have one coordinate at 0 and the other at -1 or 1, so their
                // radius is exactly 1. They guard the strict comparison: treating radius 1 as
                // outside would paint them white.
                EXPECT_EQ(radius_of(axis[static_cast<size_t>(col)], axis[static_cast<size_t>(row)]), 1.0);
                const RGB c = r.colour(row, col);
                EXPECT_NE(c, kWhite) << "N " << n << " rim " << row << "," << col;
                // Full saturation means that the smallest channel is zero, whatever the value.
                EXPECT_EQ(std::min({c.r, c.g, c.b}), 0.0) << "N " << n << " rim " << row << "," << col << " " << c;
            }
        }
    }
}

TEST(HsvWheel, CentreOfAnOddGridIsTheGreyOfV)
{
    for (double V : {0.0, 0.3, 0.7, 1.0})
        for (IntParam n : {11, 101, 799}) {
            // For odd n the integer division gives the middle index, 5 of 0 to 10 for n = 11,
            // where both coordinates are 0. The hue has no meaning there, so it must not tint the
            // sample.
            const int mid = static_cast<int>(n) / 2;
            const std::uint32_t p = flat_plot(build_HSV_wheel(wheel_settings(V, n))).raster.pixel(mid, mid);
            EXPECT_TRUE(pixel_near(p, {V, V, V}, 1e-12)) << "V " << V << " N " << n;
            // Compares the three 8-bit channels with each other, so a tint of even a single level
            // fails.
            EXPECT_TRUE(((p >> 16) & 0xffu) == (p & 0xffu) && ((p >> 8) & 0xffu) == (p & 0xffu)) << "a grey";
        }
}

TEST(HsvWheel, ZeroValueIsABlackDiscOnWhite)
{
    const DiagramFigure fig = build_HSV_wheel(wheel_settings(0.0, 51));
    EXPECT_EQ(fig.title, "HSV Color Wheel (V=0.0)");
    EXPECT_TRUE(finite_figure(fig));
    const auto axis = sample_axis(-1.0, 1.0, 51);
    for (int j = 0; j < 51; ++j)
        for (int i = 0; i < 51; ++i) {
            // At value 0 every hue and saturation is black, so the raster holds two colours only
            // and the circle test alone decides each pixel.
            const bool outside = radius_of(axis[static_cast<size_t>(i)], axis[static_cast<size_t>(j)]) > 1.0;
            ASSERT_EQ(flat_plot(fig).raster.pixel(j, i), raster_pixel(outside ? kWhite : kBlack))
                << "sample " << j << "," << i;
        }
}

TEST(HsvWheel, DegenerateResolutionsStayFinite)
{
    // A single sample leaves no interval to divide the range by, and zero samples leave an empty
    // raster. With two, all samples are corners outside the circle. The frame must still come out
    // whole, with its 25 elements and finite numbers.
    for (IntParam n : {0, 1, 2}) {
        const DiagramFigure fig = build_HSV_wheel(wheel_settings(1.0, n));
        EXPECT_TRUE(finite_figure(fig)) << "N " << n;
        EXPECT_EQ(flat_plot(fig).raster.rows, n);
        EXPECT_EQ(flat_plot(fig).elements.size(), 25u);
    }
}

TEST(HsvWheel, IsBoundInTheSystemTable)
{
    // Compares function pointers, so system 5 must map to this very builder, not to one that
    // merely draws a similar figure.
    EXPECT_EQ(builder_for(5), &build_HSV_wheel);
}

} // namespace
