// The MacAdam (1942) ellipses and their outlines.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "colour/macadam.h"
#include "core/csv_rows.h"
#include "core/ellipse_in_uv.h"

using namespace virelle;

TEST(MacAdamEllipses, CompiledTableEqualsTheCsv)
{
    const auto csv = virelle::testing::read_numeric_csv(VIRELLE_MACADAM_CSV);
    const auto e = macadam1942_ellipses();
    ASSERT_EQ(e.size(), 25u);
    ASSERT_EQ(csv.size(), e.size());
    for (size_t i = 0; i < e.size(); ++i) {
        EXPECT_EQ(e[i].centre.x, csv[i][0]) << "ellipse " << i + 1;
        EXPECT_EQ(e[i].centre.y, csv[i][1]) << "ellipse " << i + 1;
        EXPECT_EQ(e[i].a, csv[i][2]) << "ellipse " << i + 1;
        EXPECT_EQ(e[i].b, csv[i][3]) << "ellipse " << i + 1;
        EXPECT_EQ(e[i].theta_deg, csv[i][4]) << "ellipse " << i + 1;
        EXPECT_GE(e[i].a, e[i].b) << "ellipse " << i + 1;
    }
    // Ellipse 1, as printed: centre (0.160, 0.057), 0.94 and 0.30 (1e-3), 62.3 degrees.
    EXPECT_EQ(e[0].centre.x, 0.160);
    EXPECT_EQ(e[0].a, 0.94);
    EXPECT_EQ(e[0].theta_deg, 62.3);
}

TEST(MacAdamEllipses, OutlineOfEllipseOneMatchesItsAxesTimesTen)
{
    const MacAdamEllipse& e = macadam1942_ellipses()[0];
    const auto outline = macadam_ellipse_outline(e, 10.0, 3600);
    ASSERT_EQ(outline.size(), 3600u);
    const double a = 10 * e.a * 1e-3, b = 10 * e.b * 1e-3;
    const double th = e.theta_deg * std::numbers::pi / 180;

    // Farthest and nearest points: the semi-axes, the far one along theta.
    double far = 0, near = 1, far_angle = 0;
    double min_x = 1, max_x = 0, min_y = 1, max_y = 0;
    for (const auto& p : outline) {
        const double dx = p.x - e.centre.x, dy = p.y - e.centre.y, r = std::hypot(dx, dy);
        if (r > far) {
            far = r;
            far_angle = std::atan2(dy, dx);
        }
        near = std::min(near, r);
        min_x = std::min(min_x, p.x);
        max_x = std::max(max_x, p.x);
        min_y = std::min(min_y, p.y);
        max_y = std::max(max_y, p.y);
    }
    EXPECT_NEAR(far, a, 1e-12);
    EXPECT_NEAR(near, b, 1e-9);
    // Along theta or the opposite way; the first point is at +theta.
    EXPECT_NEAR(std::remainder(far_angle - th, std::numbers::pi), 0.0, 1e-9);
    EXPECT_NEAR(outline[0].x, e.centre.x + a * std::cos(th), 1e-15);
    EXPECT_NEAR(outline[0].y, e.centre.y + a * std::sin(th), 1e-15);
    // Its extent in x and y, from the axes and the angle.
    const double half_w = std::sqrt(a * a * std::cos(th) * std::cos(th) + b * b * std::sin(th) * std::sin(th));
    const double half_h = std::sqrt(a * a * std::sin(th) * std::sin(th) + b * b * std::cos(th) * std::cos(th));
    EXPECT_NEAR(max_x - min_x, 2 * half_w, 1e-8);
    EXPECT_NEAR(max_y - min_y, 2 * half_h, 1e-8);
    EXPECT_NEAR((max_x + min_x) / 2, e.centre.x, 1e-8);
    EXPECT_NEAR((max_y + min_y) / 2, e.centre.y, 1e-8);
    // Anticlockwise: positive area by the shoelace formula, pi a b.
    double area = 0;
    for (size_t i = 0; i < outline.size(); ++i) {
        const auto& p = outline[i];
        const auto& q = outline[(i + 1) % outline.size()];
        area += p.x * q.y - q.x * p.y;
    }
    EXPECT_NEAR(area / 2, std::numbers::pi * a * b, 1e-3 * std::numbers::pi * a * b);
}

TEST(MacAdamEllipses, EnlargementAndCount)
{
    const MacAdamEllipse& e = macadam1942_ellipses()[3];
    const auto one = macadam_ellipse_outline(e, 1.0, 8);
    const auto ten = macadam_ellipse_outline(e, 10.0, 8);
    const auto dflt = macadam_ellipse_outline(e);
    ASSERT_EQ(one.size(), 8u);
    EXPECT_EQ(dflt.size(), 72u);
    for (size_t i = 0; i < one.size(); ++i) {
        EXPECT_NEAR(ten[i].x - e.centre.x, 10 * (one[i].x - e.centre.x), 1e-15);
        EXPECT_NEAR(ten[i].y - e.centre.y, 10 * (one[i].y - e.centre.y), 1e-15);
    }
    EXPECT_EQ(dflt[0].x, macadam_ellipse_outline(e, kMacAdamEnlargement, 72)[0].x);
    EXPECT_TRUE(macadam_ellipse_outline(e, 10.0, 2).empty());
    EXPECT_TRUE(macadam_ellipse_outline(e, 10.0, -1).empty());
}

// In u'v' each ellipse is the image of its xy one through the derivative of
// the map at its centre: centred on the centre's u'v', with the axes and
// angle of the form carried there; its outline lies on that form.
TEST(MacAdamEllipses, InUvPrimeTheImageThroughTheDerivativeAtTheCentre)
{
    const auto csv = virelle::testing::read_numeric_csv(VIRELLE_MACADAM_CSV);
    const auto ellipses = macadam1942_ellipses();
    ASSERT_EQ(csv.size(), ellipses.size());
    for (size_t i = 0; i < csv.size(); ++i) {
        const auto& r = csv[i];
        const auto want = virelle::testing::ellipse_in_uv(r[0], r[1], r[2], r[3], r[4]);
        const MacAdamUvEllipse got = macadam_ellipse_in_uvprime(ellipses[i]);
        const std::string what = "ellipse " + std::to_string(i + 1);
        EXPECT_NEAR(got.centre.u, want.centre.u, 1e-12) << what;
        EXPECT_NEAR(got.centre.v, want.centre.v, 1e-12) << what;
        EXPECT_NEAR(got.a * 1e-3, want.a, 1e-6 * want.a) << what;
        EXPECT_NEAR(got.b * 1e-3, want.b, 1e-6 * want.b) << what;
        EXPECT_GE(got.a, got.b) << what;
        EXPECT_GE(got.theta_deg, 0.0) << what;
        EXPECT_LT(got.theta_deg, 180.0) << what;
        EXPECT_LT(virelle::testing::axis_difference_deg(got.theta_deg, want.major_deg), 1e-4) << what;

        const auto outline = macadam_ellipse_outline(got, 10.0, 72);
        ASSERT_EQ(outline.size(), 72u);
        for (const uvChroma& p : outline)
            EXPECT_NEAR(want.form(p.u - want.centre.u, p.v - want.centre.v), 100.0, 1e-4) << what;
        // Starting at the end of the major axis.
        EXPECT_NEAR(std::hypot(outline[0].u - want.centre.u, outline[0].v - want.centre.v), 10 * want.a, 1e-6 * want.a)
            << what;
    }
}
