/*
 * Checks the HSV solid that build_HSV_cylinder returns as a stack of flat coloured discs, one
 * ColourSurface per height. The tests build a figure from default settings or through the
 * cylinder() helper, then read samples with s.index(row, column), where rows follow the radius and
 * columns the angle. Position fixes the expected colour: the angle gives the hue, the radius the
 * saturation and the height the value. All discs of a figure share one pair of x and y arrays,
 * while heights and colours are held per disc.
 */
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "diagrams/builders.h"
#include "figure_parts.h"

using namespace virelle;
using virelle::testing::solid_plot;

namespace {

constexpr double kPi = std::numbers::pi;

// Angles are in multiples of pi: an end of 1.6 means 1.6π, or 288 degrees, and 2 closes the
// circle. Settings not passed here keep their defaults.
DiagramSettings cylinder(double start, double end, int theta, int r, int z)
{
    DiagramSettings s;
    s.start_angle = start;
    s.end_angle = end;
    s.theta_resolution = theta;
    s.r_resolution = r;
    s.z_resolution = z;
    return s;
}

// Largest minus smallest channel, which in HSV equals saturation times value. On the top disc,
// where the value is 1, it reads the saturation directly.
double chroma(const RGB& c)
{
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
}

} // namespace

TEST(HsvCylinder, FigureDescribesASolidWithItsTexts)
{
    const DiagramFigure f = build_HSV_cylinder(DiagramSettings{});
    EXPECT_NE(f.solid(), nullptr);
    EXPECT_EQ(f.title, "HSV Diagram");
    EXPECT_EQ(solid_plot(f).x_label, "S");
    EXPECT_EQ(solid_plot(f).y_label, "S");
    EXPECT_EQ(solid_plot(f).z_label, "V");
    EXPECT_EQ(f.typography.title.size_pt, 14);
    EXPECT_TRUE(f.typography.axis_label.bold);
    EXPECT_EQ(f.typography.tick_label.family, "Arial");
    EXPECT_EQ(builder_for(6), &build_HSV_cylinder);
}

TEST(HsvCylinder, OneSurfacePerHeightWithEveryRowAndColumn)
{
    struct Case {
        int theta, r, z;
        size_t cells;
    };
    // The cell count is (r - 1) * (theta - 1) quads per disc times z discs: 19 * 71 * 20 = 26,980
    // for the first case. Quads between two discs are not counted.
    const Case cases[] = {{72, 20, 20, 26'980}, {10, 10, 10, 810}, {180, 50, 50, 438'550}};
    for (const auto& c : cases) {
        const DiagramFigure f = build_HSV_cylinder(cylinder(0, 1.6, c.theta, c.r, c.z));
        ASSERT_EQ(solid_plot(f).surfaces.size(), static_cast<size_t>(c.z)) << c.theta;
        size_t cells = 0;
        for (const ColourSurface& s : solid_plot(f).surfaces) {
            EXPECT_EQ(s.rows, c.r);
            EXPECT_EQ(s.cols, c.theta);
            const size_t n = static_cast<size_t>(c.r) * c.theta;
            ASSERT_TRUE(s.x && s.y);
            EXPECT_EQ(s.x->size(), n);
            EXPECT_EQ(s.y->size(), n);
            // One copy of the discs' positions for all of them.
            EXPECT_EQ(s.x, solid_plot(f).surfaces.front().x);
            EXPECT_EQ(s.y, solid_plot(f).surfaces.front().y);
            EXPECT_EQ(s.z.size(), n);
            EXPECT_EQ(s.colours.size(), n);
            cells += static_cast<size_t>(s.rows - 1) * (s.cols - 1);
        }
        EXPECT_EQ(cells, c.cells) << c.theta;
    }
}

TEST(HsvCylinder, LayersAreDiscsFromTheLowestUp)
{
    const DiagramFigure f = build_HSV_cylinder(DiagramSettings{}); // 72 angles 0..1.6π, 20 radii, 20 heights
    for (size_t k = 0; k < solid_plot(f).surfaces.size(); ++k) {
        const ColourSurface& s = solid_plot(f).surfaces[k];
        const double height = k == 19 ? 1.0 : static_cast<double>(k) / 19;
        const std::vector<double>& x = *s.x;
        const std::vector<double>& y = *s.y;
        for (double z : s.z)
            ASSERT_DOUBLE_EQ(z, height) << "layer " << k;
        // Rows follow the radii (0.01 first, 1 last), columns the angles.
        for (int i = 0; i < s.cols; ++i) {
            const double angle = 1.6 * kPi * i / 71;
            for (int j : {0, 7, 19}) {
                // Twenty radii leave 19 equal steps between 0.01 and 1, so row 7 lies at 0.01 + 7
                // * 0.0521 = 0.3747.
                const double r = 0.01 + j * (0.99 / 19);
                EXPECT_NEAR(x[s.index(j, i)], r * std::cos(angle), 1e-12);
                EXPECT_NEAR(y[s.index(j, i)], r * std::sin(angle), 1e-12);
            }
        }
        EXPECT_DOUBLE_EQ(x[s.index(0, 0)], 0.01);
        EXPECT_DOUBLE_EQ(y[s.index(19, 0)], 0.0);
        // atan2 answers within -π to π, so the last column's 1.6π comes back as -0.4π. The
        // expected angle drops a full turn to match.
        EXPECT_NEAR(std::atan2(y[s.index(19, 71)], x[s.index(19, 71)]), 1.6 * kPi - 2 * kPi, 1e-12);
    }
}

TEST(HsvCylinder, ColoursFollowHueSaturationAndValue)
{
    const DiagramFigure f = build_HSV_cylinder(DiagramSettings{});
    // The lowest disc is black all over.
    for (const RGB& c : solid_plot(f).surfaces.front().colours)
        ASSERT_EQ(c, (RGB{0, 0, 0}));
    // The top disc at radius 1 and angle 0 is pure red.
    const ColourSurface& top = solid_plot(f).surfaces.back();
    EXPECT_EQ(top.colours[top.index(19, 0)], (RGB{1, 0, 0}));
    // The innermost ring (saturation 0.01) is a near-neutral grey of its value.
    for (size_t k = 0; k < solid_plot(f).surfaces.size(); ++k) {
        const ColourSurface& s = solid_plot(f).surfaces[k];
        const double v = s.z.front();
        for (int i = 0; i < s.cols; ++i) {
            const RGB& c = s.colours[s.index(0, i)];
            // At saturation 0.01 the smallest channel is 0.99 * v, so no channel strays from v by
            // more than 0.01 * v. The added 1e-12 absorbs rounding.
            EXPECT_NEAR(c.r, v, 0.01 * v + 1e-12);
            EXPECT_NEAR(c.g, v, 0.01 * v + 1e-12);
            EXPECT_NEAR(c.b, v, 0.01 * v + 1e-12);
        }
    }
    // Saturation grows outwards: the rim is fully saturated at full value.
    for (int i = 0; i < top.cols; ++i)
        EXPECT_NEAR(chroma(top.colours[top.index(19, i)]), 1.0, 1e-12) << i;
}

TEST(HsvCylinder, HueIsTheAngleOverTheFullCircle)
{
    // Seven angles over the full circle: hues 0, 1/6, ..., 1 (no modulo; 1 is red again).
    const DiagramFigure f = build_HSV_cylinder(cylinder(0, 2, 7, 10, 10));
    // Row 9 is the outermost of ten radii, so these samples are pure hues at full value.
    const ColourSurface& top = solid_plot(f).surfaces.back();
    const RGB expected[7] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    for (int i = 0; i < 7; ++i) {
        const RGB& c = top.colours[top.index(9, i)];
        EXPECT_NEAR(c.r, expected[i].r, 1e-12) << i;
        EXPECT_NEAR(c.g, expected[i].g, 1e-12) << i;
        EXPECT_NEAR(c.b, expected[i].b, 1e-12) << i;
    }
    // A range that starts late: the first column takes the start angle's hue.
    const DiagramFigure late = build_HSV_cylinder(cylinder(4.0 / 3, 2, 10, 10, 10));
    const ColourSurface& rim = solid_plot(late).surfaces.back();
    // The start angle 4/3 π is two thirds of a full circle, and hue 2/3 is pure blue.
    const RGB& blue = rim.colours[rim.index(9, 0)];
    EXPECT_NEAR(blue.b, 1, 1e-12);
    EXPECT_NEAR(blue.r, 0, 1e-12);
    EXPECT_NEAR(blue.g, 0, 1e-12);
}

TEST(HsvCylinder, EqualAnglesCollapseEachDiscOntoOneRay)
{
    const DiagramFigure f = build_HSV_cylinder(cylinder(0.7, 0.7, 72, 20, 20));
    ASSERT_EQ(solid_plot(f).surfaces.size(), 20u);
    for (const ColourSurface& s : solid_plot(f).surfaces) {
        ASSERT_EQ(s.cols, 72);
        const std::vector<double>& x = *s.x;
        const std::vector<double>& y = *s.y;
        for (int j = 0; j < s.rows; ++j)
            for (int i = 1; i < s.cols; ++i) {
                // Exact equality holds because a range of no width gives every column the same
                // angle. The duplicate columns are still kept, all 72 of them.
                EXPECT_EQ(x[s.index(j, i)], x[s.index(j, 0)]);
                EXPECT_EQ(y[s.index(j, i)], y[s.index(j, 0)]);
                EXPECT_EQ(s.colours[s.index(j, i)], s.colours[s.index(j, 0)]);
            }
    }
}
