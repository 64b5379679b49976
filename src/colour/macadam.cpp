#include "colour/macadam.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <numbers>

#include "colour/conversions.h"

namespace virelle {

namespace {

// One row of the file: x, y, a and b (1e-3), theta (degrees).
struct Row {
    double x, y, a, b, theta;
};
constexpr Row kRows[] = {
#include "macadam1942_table.inc"
};
static_assert(std::size(kRows) == 25, "MacAdam's observer PGN has 25 ellipses");

constexpr auto make_ellipses()
{
    std::array<MacAdamEllipse, std::size(kRows)> out{};
    for (size_t i = 0; i < std::size(kRows); ++i)
        out[i] = {{kRows[i].x, kRows[i].y}, kRows[i].a, kRows[i].b, kRows[i].theta};
    return out;
}
constexpr auto kEllipses = make_ellipses();

// The outline about (cx, cy) of axes a and b (1e-3), theta degrees from the
// first axis of the plane.
template <typename Point>
std::vector<Point> outline_about(double cx, double cy, double a_milli, double b_milli, double theta_deg,
                                 double enlargement, int count)
{
    std::vector<Point> out;
    if (count < 3)
        return out;
    out.reserve(static_cast<size_t>(count));
    const double a = a_milli * 1e-3 * enlargement;
    const double b = b_milli * 1e-3 * enlargement;
    const double theta = theta_deg * std::numbers::pi / 180.0;
    const double c = std::cos(theta), s = std::sin(theta);
    for (int k = 0; k < count; ++k) {
        const double t = 2.0 * std::numbers::pi * k / count;
        const double p = a * std::cos(t), q = b * std::sin(t);
        out.push_back({cx + p * c - q * s, cy + p * s + q * c});
    }
    return out;
}

} // namespace

std::span<const MacAdamEllipse> macadam1942_ellipses()
{
    return kEllipses;
}

std::vector<xyChroma> macadam_ellipse_outline(const MacAdamEllipse& ellipse, double enlargement, int count)
{
    return outline_about<xyChroma>(ellipse.centre.x, ellipse.centre.y, ellipse.a, ellipse.b, ellipse.theta_deg,
                                   enlargement, count);
}

MacAdamUvEllipse macadam_ellipse_in_uvprime(const MacAdamEllipse& ellipse)
{
    const double x = ellipse.centre.x, y = ellipse.centre.y;
    // The derivative of u' = 4x / d, v' = 9y / d, d = -2x + 12y + 3.
    const double d = -2 * x + 12 * y + 3, d2 = d * d;
    const double j11 = (48 * y + 12) / d2, j12 = -48 * x / d2;
    const double j21 = 18 * y / d2, j22 = (27 - 18 * x) / d2;

    // The ellipse as the matrix R diag(a^2, b^2) R^T of its axes (units of
    // 1e-3 squared), carried to J Sigma J^T; its eigenvalues are the
    // squares of the new axes.
    const double theta = ellipse.theta_deg * std::numbers::pi / 180.0;
    const double c = std::cos(theta), s = std::sin(theta);
    const double a2 = ellipse.a * ellipse.a, b2 = ellipse.b * ellipse.b;
    const double s11 = a2 * c * c + b2 * s * s, s12 = (a2 - b2) * c * s, s22 = a2 * s * s + b2 * c * c;
    // J Sigma, then times J^T.
    const double m11 = j11 * s11 + j12 * s12, m12 = j11 * s12 + j12 * s22;
    const double m21 = j21 * s11 + j22 * s12, m22 = j21 * s12 + j22 * s22;
    const double t11 = m11 * j11 + m12 * j12, t12 = m11 * j21 + m12 * j22, t22 = m21 * j21 + m22 * j22;

    const double mean = (t11 + t22) / 2, half_gap = std::hypot((t11 - t22) / 2, t12);
    MacAdamUvEllipse out;
    out.centre = xy_to_uvprime(ellipse.centre);
    out.a = std::sqrt(mean + half_gap);
    out.b = std::sqrt(std::max(0.0, mean - half_gap));
    double angle = 0.5 * std::atan2(2 * t12, t11 - t22) * 180.0 / std::numbers::pi;
    if (angle < 0)
        angle += 180.0;
    out.theta_deg = angle;
    return out;
}

std::vector<uvChroma> macadam_ellipse_outline(const MacAdamUvEllipse& ellipse, double enlargement, int count)
{
    return outline_about<uvChroma>(ellipse.centre.u, ellipse.centre.v, ellipse.a, ellipse.b, ellipse.theta_deg,
                                   enlargement, count);
}

} // namespace virelle
