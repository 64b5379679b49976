#pragma once
// Contour lines of a scalar field on a sample grid, by marching squares with
// linear interpolation along the grid's edges. Pure: the whole field in,
// joined polylines out, so a contour can be checked without painting.

#include <span>
#include <vector>

#include "figure/figure.h"

namespace virelle {

struct ContourLine {
    // Two or more points. A closed line repeats its first point at its end;
    // an open one ends on the grid's border.
    std::vector<PointF> points;
    bool closed = false;
};

// The lines that part the samples at or below `level` ("inside") from those
// above it or not a number ("outside"), on the grid of xs (columns) by ys
// (rows), `field` row by row from row 0 as a ColourRaster holds its colours.
// Each crossing lies on a grid edge where one end is inside and the other
// outside, placed by linear interpolation of the field (at the edge's middle
// when the outside end is not finite). A cell with its two inside corners
// diagonally opposite is resolved by the mean of its four corners, so that
// neighbouring cells always agree. Segments are joined through their shared
// crossings, so a line is one polyline however many cells it crosses. An
// axis of fewer than two samples, or a field of another size, gives none.
std::vector<ContourLine> contour_lines(std::span<const double> xs, std::span<const double> ys,
                                       std::span<const double> field, double level);

} // namespace virelle
