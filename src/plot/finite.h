#pragma once
// Whether device coordinates are numbers that can be drawn: a figure may
// hold infinities and NaN, and the maps turn extreme values into them.

#include <cmath>

#include <QPointF>
#include <QRectF>

namespace virelle::plot {

inline bool finite(double v)
{
    return std::isfinite(v);
}

inline bool finite(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

inline bool finite(const QRectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

} // namespace virelle::plot
