#pragma once
// Scan conversion of the 3-D plot area's cells for raster targets. Cells are
// painted back to front into a supersampled buffer, which is averaged down
// into a transparent image. A sample belongs to a cell when its centre lies
// inside it (centres on a left or top edge count, on a right or bottom edge
// do not), and an edge shared by two cells is evaluated identically from both
// sides, so neighbours meet without seams or overlaps; only the outline of a
// surface gets antialiased.

#include <cstdint>
#include <span>
#include <vector>

#include <QImage>
#include <QRectF>
#include <QSize>

namespace virelle::plot {

// The quadrilateral of a vertex grid between rows r, r+1 and columns c, c+1:
// corners v00, v00 + 1, v00 + stride + 1, v00 + stride (stride = columns).
struct CellRef {
    std::uint32_t v00 = 0;
    std::uint32_t stride = 0;
};

// ids ordered by key, largest key first; equal keys keep their given order.
std::vector<std::uint32_t> sort_far_to_near(std::span<const float> keys, std::span<const std::uint32_t> ids);

// One cell ready to paint: its corners in order around it, on the projection
// plane, and its opaque ARGB colour. Neighbours hold the very same floats for
// the corners they share.
struct CellQuad {
    float x[4], y[4];
    std::uint32_t colour;
};

// Projection plane to image pixels: px = ax x + bx, py = ay y + by.
struct PlaneToPixels {
    float ax = 1, bx = 0, ay = 1, by = 0;
    friend bool operator==(const PlaneToPixels&, const PlaneToPixels&) = default;
};

// A new transparent ARGB32 premultiplied image of `size` pixels with the
// cells painted in order, nothing outside `clip` (image pixels). factor:
// samples per pixel along each axis, 1 to 4. Throws std::bad_alloc when
// there is no memory for the image or its work buffer.
QImage render_cells(std::span<const CellQuad> cells, const PlaneToPixels& map, QSize size, const QRectF& clip,
                    int factor);

// How the cells, painted in their order, show in a picture of `size`
// samples (map: projection plane to samples), per cell: the samples it is
// seen in at the end, and the samples it covered when painted. A cell seen
// in none lies wholly under later cells or outside the picture; one seen in
// all that it covered has no later cell over it.
struct CellVisibility {
    std::vector<std::uint32_t> shown, covered;
};
CellVisibility visible_cells(std::span<const CellQuad> cells, const PlaneToPixels& map, QSize size);

} // namespace virelle::plot
