#pragma once
// Layout of the 3-D plot area: everything but the cells (panes, axis lines,
// grid, ticks and every text), in device px, as a pure value.
//
// It is made in named stages. Those that do not depend on how large the
// 3-D box is drawn run once per canvas, resolution and view:
//   box frame      the square plot box, the camera, which faces are far
//                  (panes) and which edges near (axes);
//   axis edges     the edge each axis runs along and the order in which the
//                  axes choose their labels (longest on the screen first);
//   measured texts every candidate tick label, scale text, axis name and
//                  the title, measured once at the box's usual size.
// Those that do run again for each zoom while the layout is fitted to the
// canvas; texts keep their size and are only moved:
//   tick-label fitting  per axis the most ticks whose labels keep clear of
//                       each other and of the axes before it;
//   axis marks          axis lines, grid lines and tick marks;
//   settling texts      scale texts and axis names give way outwards, the
//                       title rises above whatever is beneath it.
// Fitting to the canvas: where the layout at the usual size fits the canvas
// (less a small pad) it stays; else it moves, and if that is not enough the
// box shrinks (texts keep their size), no further than the style allows.

#include <array>
#include <optional>
#include <vector>

#include <QLineF>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>

#include "figure/figure.h"
#include "plot/solid_geometry.h"
#include "plot/style.h"
#include "plot/text.h"

namespace virelle::plot {

// Projection plane to device px in the square plot box; a zoom below 1
// draws smaller about the box centre.
struct ScreenMap {
    double x0 = 0, y0 = 0, k = 1; // px = x0 + k sx, py = y0 - k sy
    ScreenMap(const QRectF& box, double zoom);
    QPointF operator()(const Projected& p) const { return {x0 + k * p.sx, y0 - k * p.sy}; }
};

struct SolidAxisMarks {
    QLineF line; // along its edge of the box
    std::vector<QPolygonF> grid; // per tick, across the two panes that hold the axis's direction
    std::vector<QLineF> ticks;
    std::vector<PlacedText> tick_labels; // those that keep clear of the others
    std::optional<PlacedText> label; // the axis name
    std::optional<PlacedText> offset; // the scale text, such as "1e6"
};

struct SolidLayout {
    QRectF box; // the square plot box the cells are drawn in
    double zoom = 1; // the 3-D box is drawn at this share of its usual size
    double px_per_pt = 1;
    std::array<QPolygonF, 3> panes; // x, y, z
    std::array<SolidAxisMarks, 3> axes; // x, y, z
    std::optional<PlacedText> title;

    ScreenMap screen() const { return ScreenMap(box, zoom); }
    void translate(const QPointF& d);

    // Box of the 3-D box's lines: panes, axis lines, grid and ticks.
    QRectF line_bounds(const PlotStyle& style) const;
    // Box of everything drawn; the cells never leave the plot box.
    QRectF bounds(const PlotStyle& style) const;
    std::vector<TextBox> texts() const;
};

// None for a canvas or a resolution that cannot be drawn.
std::optional<SolidLayout> make_solid_layout(const DiagramFigure& figure, const SolidPlot& plot, const Limits3& limits,
                                             const PlotStyle& style, const QRectF& canvas, double dpi,
                                             const View3D& view);

} // namespace virelle::plot
