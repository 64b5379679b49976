#pragma once
// Where plot units of a flat plot area land in device pixels, and back: the
// view limits of both axes spread over the plot area. Pure maths; a cursor
// readout asks to_data() where painting asks to_pixel().

#include <cmath>

#include <QPointF>
#include <QRectF>

#include "figure/figure.h"

namespace virelle::plot {

struct AxisMap {
    QRectF area; // the plot area, device px, y growing downwards
    AxisRange x, y; // view limits: x.lo at the left edge, y.lo at the bottom edge (either may be the larger)

    double x_to_pixel(double v) const { return area.left() + (v - x.lo) / (x.hi - x.lo) * area.width(); }
    double y_to_pixel(double v) const { return area.bottom() - (v - y.lo) / (y.hi - y.lo) * area.height(); }
    QPointF to_pixel(const PointF& p) const { return {x_to_pixel(p.x), y_to_pixel(p.y)}; }

    double x_to_data(double px) const { return x.lo + (px - area.left()) / area.width() * (x.hi - x.lo); }
    double y_to_data(double py) const { return y.lo + (area.bottom() - py) / area.height() * (y.hi - y.lo); }
    PointF to_data(const QPointF& p) const { return {x_to_data(p.x()), y_to_data(p.y())}; }

    // Device px that a length of d plot units covers along each axis.
    double x_length_to_pixels(double d) const { return std::abs(d / (x.hi - x.lo) * area.width()); }
    double y_length_to_pixels(double d) const { return std::abs(d / (y.hi - y.lo) * area.height()); }
};

} // namespace virelle::plot
