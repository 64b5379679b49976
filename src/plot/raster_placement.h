#pragma once
// A colour raster placed on a pixel grid, our own way rather than by a
// fixed-point scaler, so that every cell is where it belongs at any
// resolution: the boundary of column i of K over a span from a to b lies at
// round(a + i (b - a) / K), rows likewise. Each pixel shows the cell under
// its centre, one flat colour; where cells are narrower than a pixel (more
// samples than pixels) each pixel is the average of the samples under it,
// weighted by how much of it they cover, with the same cell boundaries.
// Pure functions of device pixels.

#include <vector>

#include <QImage>
#include <QPoint>
#include <QRect>

namespace virelle::plot {

// How the n cells of one axis, from a to b in device px, fill pixels.
// Pixel first + p takes the samples sample[start[p]] .. sample[start[p+1]-1]
// with their weights (which sum to 1). Cell 0 lies at a, whichever of a and
// b is larger.
struct AxisCells {
    int first = 0; // first pixel filled
    std::vector<int> start; // per pixel, one more than pixels
    std::vector<int> sample;
    std::vector<float> weight;
    int pixels() const { return start.empty() ? 0 : static_cast<int>(start.size()) - 1; }
};

// The pixels from round(min(a, b)) up to round(max(a, b)), within [lo, hi).
AxisCells axis_cells(double a, double b, int n, int lo, int hi);

struct PlacedRaster {
    QImage image; // Format_RGB32; null when nothing is covered
    QPoint at; // device pixel of its top-left
};

// samples: R rows by K columns as an image. x0, x1: device x of the outer
// edges of column 0 and of column K - 1; y0, y1: device y of the outer
// edges of image row 0 and of row R - 1 (y0 > y1 puts row 0 at the bottom,
// as a raster's row 0 is). clip: device pixels that may be filled. Throws
// std::bad_alloc when there is no memory for the picture.
PlacedRaster place_raster(const QImage& samples, double x0, double x1, double y0, double y1, const QRect& clip);

// The same pixels written straight into `target`, device pixel for pixel,
// within clip and the target: what drawing place_raster's picture at its
// place gives, without the picture. Only a 32-bit opaque or premultiplied
// target that no other QImage shares takes it; false (and nothing written)
// for any other.
bool place_raster_onto(QImage& target, const QImage& samples, double x0, double x1, double y0, double y1,
                       const QRect& clip);

} // namespace virelle::plot
