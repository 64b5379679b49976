#include "colour/macadam.h"

#include <array>
#include <cmath>
#include <iterator>
#include <numbers>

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

} // namespace

std::span<const MacAdamEllipse> macadam1942_ellipses()
{
    return kEllipses;
}

std::vector<xyChroma> macadam_ellipse_outline(const MacAdamEllipse& ellipse, double enlargement, int count)
{
    std::vector<xyChroma> out;
    if (count < 3)
        return out;
    out.reserve(static_cast<size_t>(count));
    const double a = ellipse.a * 1e-3 * enlargement;
    const double b = ellipse.b * 1e-3 * enlargement;
    const double theta = ellipse.theta_deg * std::numbers::pi / 180.0;
    const double c = std::cos(theta), s = std::sin(theta);
    for (int k = 0; k < count; ++k) {
        const double t = 2.0 * std::numbers::pi * k / count;
        const double p = a * std::cos(t), q = b * std::sin(t);
        out.push_back({ellipse.centre.x + p * c - q * s, ellipse.centre.y + p * s + q * c});
    }
    return out;
}

} // namespace virelle
