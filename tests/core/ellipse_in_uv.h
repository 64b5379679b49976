#pragma once
// A MacAdam ellipse carried to u'v' the long way, for the tests to compare
// the program's against: the derivative of xy -> u'v' by central differences
// of the formula written out here, and the ellipse as a quadratic form
// d^T G d = 1, carried to J^-T G J^-1.

#include <cmath>
#include <numbers>

namespace virelle::testing {

struct UvPoint {
    double u, v;
};

// u' = 4x / (-2x + 12y + 3), v' = 9y / (-2x + 12y + 3).
inline UvPoint uv_of(double x, double y)
{
    const double d = -2 * x + 12 * y + 3;
    return {4 * x / d, 9 * y / d};
}

struct EllipseInUv {
    UvPoint centre;
    double g11, g12, g22; // the form of the one-sigma ellipse about the centre
    double a, b; // semi-axes, u'v' units
    double major_deg; // direction of the major axis from +u', modulo 180
    // d^T G d for an offset from the centre: 1 on the ellipse, k^2 on the
    // ellipse enlarged k times.
    double form(double du, double dv) const { return g11 * du * du + 2 * g12 * du * dv + g22 * dv * dv; }
};

// From a row as published: centre x, y; semi-axes a, b (1e-3); theta (degrees).
inline EllipseInUv ellipse_in_uv(double x, double y, double a_milli, double b_milli, double theta_deg)
{
    const double a = a_milli * 1e-3, b = b_milli * 1e-3;
    const double th = theta_deg * std::numbers::pi / 180;
    const double c = std::cos(th), s = std::sin(th);
    // G = R diag(1/a^2, 1/b^2) R^T in xy.
    const double G11 = c * c / (a * a) + s * s / (b * b);
    const double G12 = c * s * (1 / (a * a) - 1 / (b * b));
    const double G22 = s * s / (a * a) + c * c / (b * b);

    constexpr double h = 1e-6;
    const UvPoint px = uv_of(x + h, y), mx = uv_of(x - h, y), py = uv_of(x, y + h), my = uv_of(x, y - h);
    const double j11 = (px.u - mx.u) / (2 * h), j12 = (py.u - my.u) / (2 * h);
    const double j21 = (px.v - mx.v) / (2 * h), j22 = (py.v - my.v) / (2 * h);
    const double det = j11 * j22 - j12 * j21;
    // K = J^-1.
    const double k11 = j22 / det, k12 = -j12 / det, k21 = -j21 / det, k22 = j11 / det;
    // K^T G K.
    const double m11 = G11 * k11 + G12 * k21, m12 = G11 * k12 + G12 * k22;
    const double m21 = G12 * k11 + G22 * k21, m22 = G12 * k12 + G22 * k22;
    EllipseInUv out;
    out.centre = uv_of(x, y);
    out.g11 = k11 * m11 + k21 * m21;
    out.g12 = k11 * m12 + k21 * m22;
    out.g22 = k12 * m12 + k22 * m22;
    // Eigenvalues 1/a^2 (the smaller) and 1/b^2.
    const double mean = (out.g11 + out.g22) / 2, gap = std::hypot((out.g11 - out.g22) / 2, out.g12);
    out.a = 1 / std::sqrt(mean - gap);
    out.b = 1 / std::sqrt(mean + gap);
    // The eigenvector of the smaller eigenvalue: (G - lambda) e = 0 from its
    // first or second row, whichever is larger.
    const double lambda = mean - gap;
    const double r1u = out.g11 - lambda, r1v = out.g12, r2u = out.g12, r2v = out.g22 - lambda;
    const double eu = std::hypot(r1u, r1v) > std::hypot(r2u, r2v) ? -r1v : -r2v;
    const double ev = std::hypot(r1u, r1v) > std::hypot(r2u, r2v) ? r1u : r2u;
    out.major_deg = std::atan2(ev, eu) * 180 / std::numbers::pi;
    return out;
}

// The difference of two directions of an axis, in degrees, modulo 180.
inline double axis_difference_deg(double a_deg, double b_deg)
{
    return std::abs(std::remainder(a_deg - b_deg, 180.0));
}

} // namespace virelle::testing
