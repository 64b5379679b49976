// The sRGB boundary of the planes: contour lines of a field on a grid (joined,
// placed by interpolation), the boundary on the L*a*b* plane against points
// found by bisection along rays, and the line as the figure gets it.

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "colour/srgb_gamut.h"
#include "diagrams/builders.h"
#include "diagrams/contour.h"
#include "diagrams/figure_options.h"
#include "diagrams/gamut_boundary.h"
#include "diagrams/overlays.h"
#include "diagrams/sample_grid.h"
#include "figure_parts.h"
#include "support/settings_fixtures.h"

using namespace virelle;
using virelle::testing::flat_plot;
using virelle::testing::small_settings;

namespace {

// ---------------------------------------------------------------- contours

struct ContourCase {
    const char* name;
    double lo, hi; // both axes
    int n; // samples per axis
    std::function<double(double, double)> field;
    size_t lines;
    bool closed;
    // Distance of a contour point from the true line of the case.
    std::function<double(PointF)> off;
    double tolerance;
};

const ContourCase kContours[] = {
    {"straight line", 0, 1, 11, [](double x, double) { return x - 0.33; }, 1, false,
     [](PointF p) { return std::fabs(p.x - 0.33); }, 1e-12},
    {"circle", -1, 1, 41, [](double x, double y) { return std::hypot(x, y) - 0.5; }, 1, true,
     [](PointF p) { return std::fabs(std::hypot(p.x, p.y) - 0.5); }, 2e-3},
    {"two circles", -1, 1, 41,
     [](double x, double y) { return std::min(std::hypot(x - 0.5, y) - 0.3, std::hypot(x + 0.5, y) - 0.3); }, 2, true,
     [](PointF p) {
         return std::min(std::fabs(std::hypot(p.x - 0.5, p.y) - 0.3), std::fabs(std::hypot(p.x + 0.5, p.y) - 0.3));
     },
     3e-3},
    // No number on the right: the crossing takes the middle of its edge.
    {"beside no number", 0, 1, 11,
     [](double x, double) { return x > 0.55 ? std::numeric_limits<double>::quiet_NaN() : -1.0; }, 1, false,
     [](PointF p) { return std::fabs(p.x - 0.55); }, 1e-12},
    // Corners of one kind diagonally opposite in every cell along the
    // diagonal: the mean decides, and the two pieces never cross.
    {"saddles", 0, 1, 2, [](double x, double y) { return (x - 0.5) * (y - 0.5) * -4; }, 2, false,
     [](PointF p) { return std::min(std::fabs(p.x - 0.5), std::fabs(p.y - 0.5)); }, 1e-12},
    {"nothing outside", 0, 1, 5, [](double, double) { return -1.0; }, 0, false, [](PointF) { return 0.0; }, 0},
    {"nothing inside", 0, 1, 5, [](double, double) { return 1.0; }, 0, false, [](PointF) { return 0.0; }, 0},
};

TEST(Contour, LinesAreJoinedAndLieOnTheLevel)
{
    for (const ContourCase& c : kContours) {
        const auto xs = sample_axis(c.lo, c.hi, c.n), ys = sample_axis(c.lo, c.hi, c.n);
        std::vector<double> field;
        for (const double y : ys)
            for (const double x : xs)
                field.push_back(c.field(x, y));
        const auto lines = contour_lines(xs, ys, field, 0.0);
        ASSERT_EQ(lines.size(), c.lines) << c.name;
        for (const ContourLine& line : lines) {
            EXPECT_EQ(line.closed, c.closed) << c.name;
            ASSERT_GE(line.points.size(), 2u) << c.name;
            if (line.closed) {
                EXPECT_EQ(line.points.front(), line.points.back()) << c.name;
            } else {
                for (const PointF& end : {line.points.front(), line.points.back()}) // on the border
                    EXPECT_TRUE(end.x == c.lo || end.x == c.hi || end.y == c.lo || end.y == c.hi) << c.name;
            }
            for (size_t i = 0; i < line.points.size(); ++i) {
                const PointF p = line.points[i];
                EXPECT_LE(c.off(p), c.tolerance) << c.name << " point " << i << " at " << p.x << ", " << p.y;
                EXPECT_TRUE(p.x >= c.lo && p.x <= c.hi && p.y >= c.lo && p.y <= c.hi) << c.name;
                if (i > 0) { // neighbours in one cell at most
                    EXPECT_LE(std::hypot(p.x - line.points[i - 1].x, p.y - line.points[i - 1].y),
                              std::sqrt(2.0) * (c.hi - c.lo) / (c.n - 1) + 1e-12)
                        << c.name;
                }
            }
        }
    }
}

TEST(Contour, AFieldOfTheWrongSizeHasNone)
{
    const std::vector<double> axis{0, 1, 2};
    EXPECT_TRUE(contour_lines(axis, axis, std::vector<double>(8, -1.0), 0).empty());
    EXPECT_TRUE(contour_lines(std::vector<double>{0}, axis, std::vector<double>(3, -1.0), 0).empty());
}

// ---------------------------------------------------------------- sRGB

// L*a*b* (white D65) to linear sRGB by the textbook route and the matrix as
// IEC 61966-2-1 prints it, to four decimals.
double excess_oracle(double L, double a, double b)
{
    const double xn = 0.3127 / 0.3290, zn = (1 - 0.3127 - 0.3290) / 0.3290;
    const auto finv = [](double t) { return t > 6.0 / 29 ? t * t * t : 3 * (6.0 / 29) * (6.0 / 29) * (t - 4.0 / 29); };
    const double fy = (L + 16) / 116;
    const double X = xn * finv(fy + a / 500), Y = finv(fy), Z = zn * finv(fy - b / 200);
    const double rgb[3] = {3.2406 * X - 1.5372 * Y - 0.4986 * Z, -0.9689 * X + 1.8758 * Y + 0.0415 * Z,
                           0.0557 * X - 0.2040 * Y + 1.0570 * Z};
    double e = -std::numeric_limits<double>::infinity();
    for (const double c : rgb)
        e = std::max({e, c - 1, -c});
    return e;
}

// Where the ray from the neutral axis at `angle` first leaves sRGB, by
// bisection; none within `reach`.
std::optional<PointF> leaves_srgb(double L, double angle, double reach)
{
    const double ca = std::cos(angle), sa = std::sin(angle);
    const auto f = [&](double t) { return excess_oracle(L, t * ca, t * sa); };
    double lo = 0, hi = 0;
    for (double t = 0.25; t <= reach; t += 0.25)
        if (f(t) > 0) {
            hi = t;
            break;
        }
    if (hi == 0)
        return std::nullopt;
    lo = hi - 0.25;
    for (int k = 0; k < 60; ++k)
        (f((lo + hi) / 2) > 0 ? hi : lo) = (lo + hi) / 2;
    return PointF{lo * ca, lo * sa};
}

double distance_to(const std::vector<ContourLine>& lines, PointF p)
{
    double best = std::numeric_limits<double>::infinity();
    for (const ContourLine& line : lines)
        for (size_t i = 1; i < line.points.size(); ++i) {
            const PointF a = line.points[i - 1], b = line.points[i];
            const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
            const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
            best = std::min(best, std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y));
        }
    return best;
}

DiagramSettings lab_plane(IntParam L, IntParam half, IntParam n)
{
    DiagramSettings s;
    s.System_No = 4;
    s.L = L;
    s.a_min = s.b_min = -half;
    s.a_max = s.b_max = half;
    s.ab_resolution = n;
    return s;
}

// At L* 50 over the whole a*b* range the boundary is one closed line, and
// it passes where rays from the neutral axis leave sRGB: well within a
// sample spacing (a tenth of one; the interpolation does much better, and
// the printed matrix's rounding moves the rays' points by about 0.03).
TEST(GamutBoundary, FollowsWhereRaysFromTheNeutralAxisLeaveSrgb)
{
    const DiagramSettings s = lab_plane(50, 128, 257);
    const double spacing = 256.0 / 256;
    const DiagramFigure fig = build_Lab_diagram(s);
    const auto lines = plane_gamut_boundary(flat_plot(fig).raster, s);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines.front().closed);
    for (int k = 0; k < 24; ++k) {
        const auto at = leaves_srgb(50, 2 * std::numbers::pi * k / 24, 128);
        ASSERT_TRUE(at) << "ray " << k;
        EXPECT_LE(distance_to(lines, *at), spacing / 10) << "ray " << k << " at " << at->x << ", " << at->y;
    }
}

// On the default range the gamut reaches past the plane's edges: the lines
// end on the border, and every point stays in the plane.
TEST(GamutBoundary, LinesEndOnThePlanesEdges)
{
    const DiagramSettings s = lab_plane(50, 60, 121);
    const DiagramFigure fig = build_Lab_diagram(s);
    const auto lines = plane_gamut_boundary(flat_plot(fig).raster, s);
    ASSERT_FALSE(lines.empty());
    for (const ContourLine& line : lines) {
        EXPECT_FALSE(line.closed);
        for (const PointF& end : {line.points.front(), line.points.back()})
            EXPECT_TRUE(std::fabs(end.x) == 60 || std::fabs(end.y) == 60) << end.x << ", " << end.y;
        for (const PointF& p : line.points)
            EXPECT_TRUE(std::fabs(p.x) <= 60 && std::fabs(p.y) <= 60) << p.x << ", " << p.y;
    }
    // Rays that leave sRGB within the plane (a spacing of 1).
    for (const double ray : {0.3, 1.5, 2.5, 4.0, 5.0}) {
        if (const auto at = leaves_srgb(50, ray, 60)) {
            EXPECT_LE(distance_to(lines, *at), 0.1) << ray;
        }
    }
}

size_t boundary_lines(const DiagramFigure& fig)
{
    size_t n = 0;
    for (const FigureElement& e : flat_plot(fig).elements) {
        if (const auto* line = std::get_if<FigureLine>(&e))
            n += line->width_pt == kGamutBoundaryWidth;
        if (const auto* outline = std::get_if<PolygonOutline>(&e))
            n += outline->width_pt == kGamutBoundaryWidth;
    }
    return n;
}

// The figure gets the line on the planes only, after the builder's
// elements, in a colour that stands out from the plane's lightness, also
// in the dark theme; other systems and a plane without area get none.
TEST(GamutBoundary, GoesOnThePlanesOnlyAsAThinLine)
{
    struct Case {
        int system;
        IntParam L;
        Theme theme;
        OutOfGamut out_of_gamut;
        bool lines;
        RGB colour;
    };
    const Case cases[] = {
        {4, 50, Theme::Light, OutOfGamut::Clip, true, kBlack},  {4, 30, Theme::Light, OutOfGamut::Grey, true, kWhite},
        {4, 30, Theme::Light, OutOfGamut::White, true, kBlack}, {2, 70, Theme::Dark, OutOfGamut::Clip, true, kBlack},
        {2, 20, Theme::Dark, OutOfGamut::Clip, true, kWhite},   {1, 50, Theme::Light, OutOfGamut::Clip, false, {}},
        {3, 50, Theme::Light, OutOfGamut::Clip, false, {}},     {5, 50, Theme::Light, OutOfGamut::Clip, false, {}},
    };
    for (const Case& c : cases) {
        DiagramSettings s = small_settings(c.system, 60);
        s.L = c.L;
        FigureOptions options;
        options.theme = c.theme;
        options.out_of_gamut = c.out_of_gamut;
        const DiagramFigure without = build_diagram(s, options);
        options.gamut_boundary = true;
        const DiagramFigure with = build_diagram(s, options);
        const auto& before = flat_plot(without).elements;
        const auto& after = flat_plot(with).elements;
        if (!c.lines) {
            EXPECT_EQ(after.size(), before.size()) << c.system;
            continue;
        }
        ASSERT_GT(after.size(), before.size()) << c.system << " L* " << c.L;
        EXPECT_EQ(boundary_lines(with), after.size() - before.size());
        for (size_t i = before.size(); i < after.size(); ++i) {
            const auto* line = std::get_if<FigureLine>(&after[i]);
            const auto* outline = std::get_if<PolygonOutline>(&after[i]);
            ASSERT_TRUE(line || outline);
            EXPECT_EQ(line ? line->colour : outline->colour, c.colour) << c.system << " L* " << c.L;
        }
        EXPECT_EQ(flat_plot(with).raster.pixels, flat_plot(without).raster.pixels);
    }
    // A range of no width: a line of samples, no area to bound.
    DiagramSettings flat = lab_plane(50, 60, 50);
    flat.a_min = flat.a_max = 0;
    FigureOptions options;
    options.gamut_boundary = true;
    EXPECT_EQ(boundary_lines(build_diagram(flat, options)), 0u);
}

} // namespace
