/*
 * Finds the axis ranges that hold a set of surfaces and projects data points onto a plane as seen
 * from a given view. The ranges from fit_limits are meant to feed Camera3D, whose constructor
 * turns them and the view angles into a scale per axis, an eye position and three screen
 * directions. After that, project only reads these values, so a new view or new limits need a new
 * camera.
 */
#include "plot/solid_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace virelle::plot {

namespace {

double dot(const Vec3& a, const Vec3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Angle folded into [-180, 180).
double norm_angle(double deg)
{
    // std::fmod keeps the sign of its first argument, so a negative remainder needs a full turn
    // added: -200 gives -20, then 340, then 160.
    const double a = std::fmod(deg + 180.0, 360.0);
    return (a < 0 ? a + 360.0 : a) - 180.0;
}

// An axis without range gets one: zero becomes -0.05..0.05, any other value
// v becomes v -/+ 5 % of |v|.
AxisRange nonsingular(double lo, double hi)
{
    if (hi - lo > std::max(std::abs(lo), std::abs(hi)) * 1e-15)
        return {lo, hi};
    if (lo == 0 && hi == 0)
        return {-0.05, 0.05};
    return {lo - 0.05 * std::abs(lo), hi + 0.05 * std::abs(hi)};
}

} // namespace

bool well_formed(const ColourSurface& s)
{
    // Checked before the casts, since -1 by -1 would otherwise multiply to 1 and match arrays of
    // one element.
    if (s.rows < 0 || s.cols < 0)
        return false;
    const size_t n = static_cast<size_t>(s.rows) * static_cast<size_t>(s.cols);
    return s.x && s.y && s.x->size() == n && s.y->size() == n && s.z.size() == n && s.colours.size() == n;
}

Limits3 fit_limits(const std::vector<ColourSurface>& surfaces)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    Vec3 lo{inf, inf, inf}, hi{-inf, -inf, -inf};
    for (const auto& s : surfaces) {
        if (!well_formed(s))
            continue;
        const std::vector<double>& xs = *s.x;
        const std::vector<double>& ys = *s.y;
        for (size_t n = 0; n < xs.size(); ++n) {
            const double p[3] = {xs[n], ys[n], s.z[n]};
            // One bad coordinate drops the whole vertex, so the three axes get data together and
            // testing x alone below is enough.
            if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
                continue;
            for (int i = 0; i < 3; ++i) {
                lo[i] = std::min(lo[i], p[i]);
                hi[i] = std::max(hi[i], p[i]);
            }
        }
    }
    Limits3 out{AxisRange{0, 1}, AxisRange{0, 1}, AxisRange{0, 1}};
    if (!(lo[0] <= hi[0]))
        return out; // no finite vertex at all

    // Spans far below the size of the whole picture are rounding noise.
    double scale = 0;
    for (int i = 0; i < 3; ++i)
        scale = std::max({scale, std::abs(lo[i]), std::abs(hi[i]), hi[i] - lo[i]});
    for (int i = 0; i < 3; ++i) {
        double a = lo[i], b = hi[i];
        if (b - a <= 1e-12 * scale) {
            double m = 0.5 * (a + b);
            // A midpoint that is itself noise must become exactly 0, or nonsingular would widen it
            // by 5 % of almost nothing. With x in 0..100, a y range of ±6e-15 ends as
            // -0.055..0.055.
            if (std::abs(m) <= 1e-12 * scale)
                m = 0;
            a = b = m;
        }
        AxisRange r = nonsingular(a, b);
        if (i < 2) {
            const double margin = 0.05 * (r.hi - r.lo);
            r.lo -= margin;
            r.hi += margin;
        }
        // Widening can overflow even where the data's own span was finite.
        if (!std::isfinite(r.hi - r.lo))
            r = {0, 1}; // data beyond what a double can span: show where 0..1 would be
        out[static_cast<size_t>(i)] = r;
    }
    return out;
}

Camera3D::Camera3D(const Limits3& limits, const View3D& view)
{
    const View3D fallback;
    const double elev = std::isfinite(view.elevation_deg) ? view.elevation_deg : fallback.elevation_deg;
    const double azim = std::isfinite(view.azimuth_deg) ? view.azimuth_deg : fallback.azimuth_deg;
    const double e = norm_angle(elev) * std::numbers::pi / 180;
    const double a = norm_angle(azim) * std::numbers::pi / 180;

    Vec3 centre{};
    for (size_t i = 0; i < 3; ++i) {
        const double span = limits[i].hi - limits[i].lo;
        lo_[i] = limits[i].lo;
        // Without a usable span the axis is scaled as if its span were 1, which avoids dividing by
        // zero.
        scale_[i] = span > 0 && std::isfinite(span) ? kBoxAspect[i] / span : kBoxAspect[i];
        centre[i] = kBoxAspect[i] / 2;
    }
    // Unit vector from the box centre towards the eye; the default view gives about (0.43, -0.75,
    // 0.5).
    n_ = {std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)};
    for (size_t i = 0; i < 3; ++i)
        eye_[i] = centre[i] + kCameraDistance * kFocalLength * n_[i];
    // Screen right is unit(up x n) with up = +z, or -z past the pole; both
    // give this vector, which stays defined looking straight down.
    u_ = {-std::sin(a), std::cos(a), 0};
    v_ = cross(n_, u_);
}

Projected Camera3D::project(const Vec3& p) const
{
    Vec3 w;
    for (size_t i = 0; i < 3; ++i)
        w[i] = (p[i] - lo_[i]) * scale_[i] - eye_[i];
    // Depth along the viewing direction, not straight-line distance. The box centre gives 10 and
    // key -1; a nearer point at 9 gives -1.11, so keys grow with depth. Points inside the limits
    // stay within about 0.92 of 10, so the divisions hold.
    const double dist = -dot(n_, w);
    Projected out;
    out.sx = kFocalLength * dot(u_, w) / dist;
    out.sy = kFocalLength * dot(v_, w) / dist;
    out.key = -kCameraDistance / dist;
    return out;
}

} // namespace virelle::plot
