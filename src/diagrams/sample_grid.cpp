/*
 * Places evenly spaced samples along axes, limits how many a setting can ask for, and packs
 * finished pixels into a raster. Pixels handed to make_raster must follow the order of
 * sample_grid_2d, with y in the outer loop and x in the inner one.
 */
#include "diagrams/sample_grid.h"

#include <algorithm>
#include <cmath>

#include "settings/parameters.h"

namespace virelle {

std::vector<double> sample_axis(double first, double last, int count)
{
    std::vector<double> out;
    if (count <= 0)
        return out;
    out.resize(static_cast<size_t>(count));
    // A single sample has no spacing; count - 1 would divide by zero below.
    if (count == 1) {
        out[0] = first;
        return out;
    }
    const double step = (last - first) / (count - 1);
    for (int k = 0; k < count; ++k)
        out[static_cast<size_t>(k)] = first + k * step;
    // first + k * step can miss last by a rounding error, so the end is set exactly.
    out.back() = last;
    return out;
}

int sample_count(const DiagramSettings& s, IntParam DiagramSettings::*resolution)
{
    const ParameterField* field = find_parameter(resolution);
    const double high = field ? bounds_of(*field).high : 0.0;
    // An unknown field or an unbounded range allows no samples; converting infinity to an integer
    // would be undefined.
    const IntParam most = std::isfinite(high) ? static_cast<IntParam>(high) : 0;
    return static_cast<int>(std::clamp<IntParam>(s.*resolution, 0, std::max<IntParam>(most, 0)));
}

std::vector<PointF> sample_grid_2d(const std::vector<double>& xs, const std::vector<double>& ys)
{
    std::vector<PointF> out;
    out.reserve(xs.size() * ys.size());
    for (double y : ys)
        for (double x : xs)
            out.push_back({x, y});
    return out;
}

ColourRaster make_raster(const std::vector<double>& xs, const std::vector<double>& ys,
                         std::vector<std::uint32_t> pixels)
{
    ColourRaster r;
    r.rows = static_cast<int>(ys.size());
    r.cols = static_cast<int>(xs.size());
    r.pixels = std::move(pixels);
    // front() and back() need an element, so an empty axis keeps the raster's default extent.
    if (!xs.empty()) {
        r.x_first = xs.front();
        r.x_last = xs.back();
    }
    if (!ys.empty()) {
        r.y_first = ys.front();
        r.y_last = ys.back();
    }
    return r;
}

} // namespace virelle
