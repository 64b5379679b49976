#pragma once
// Geometry of the 3-D plot area: axis limits fitted to the surfaces, and the
// camera that maps data points onto the projection plane with a depth key.
// Box units: the data box scaled to the proportions kBoxAspect.

#include <array>
#include <vector>

#include "figure/figure.h"

namespace virelle::plot {

// Camera of a solid figure; the usual default view.
struct View3D {
    double elevation_deg = 30;
    double azimuth_deg = -60;
    friend bool operator==(const View3D&, const View3D&) = default;
};

using Vec3 = std::array<double, 3>;
using Limits3 = std::array<AxisRange, 3>;

inline constexpr Vec3 kBoxAspect{8.0 / 7.0, 8.0 / 7.0, 6.0 / 7.0}; // (4, 4, 3) scaled to length 1.829...
inline constexpr double kCameraDistance = 10; // box units
inline constexpr double kFocalLength = 1; // 90 degree field of view
// The part of the projection plane that the square plot box shows, both ways.
inline constexpr double kViewLo = -0.095, kViewHi = 0.09;

// Limits fitted to every finite vertex of the well-formed surfaces: x and y
// widened by 5 % of their range on each side, z not. An axis without range
// (or a range lost in rounding, such as r·cos(π/2)) is widened around its
// value; without any data every axis is 0..1.
Limits3 fit_limits(const std::vector<ColourSurface>& surfaces);

// A surface whose arrays match its rows and columns; others are ignored.
bool well_formed(const ColourSurface& s);

struct Projected {
    double sx = 0, sy = 0; // projection plane, y up
    double key = 0; // depth: larger is farther from the eye
};

class Camera3D {
public:
    Camera3D(const Limits3& limits, const View3D& view);
    Projected project(const Vec3& p) const;
    Projected project(double x, double y, double z) const { return project(Vec3{x, y, z}); }

private:
    Vec3 lo_{}, scale_{}, eye_{}, u_{}, v_{}, n_{};
};

} // namespace virelle::plot
