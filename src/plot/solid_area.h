#pragma once
// The 3-D plot area of a solid figure: its layout (solid_layout.h) and a
// painter. What it keeps between paints is a cache, so its methods are
// const:
//   the mesh        the figure's cells, built once with the area;
//   the projection  the cells on the projection plane, back to front, for
//                   the last view (a drag changes it, a resize does not);
//   the cell layer  the cells painted into an image for pixel targets, for
//                   the last view, size and placement;
//   the layout      for the last canvas, resolution and view.

#include <memory>
#include <vector>

#include <QRectF>

#include "figure/figure.h"
#include "plot/paint_target.h"
#include "plot/solid_geometry.h"
#include "plot/style.h"
#include "plot/text.h"

class QPainter;

namespace virelle::plot {

struct SolidLayout;
struct SolidMesh; // the figure's cells, built once

class SolidArea {
public:
    // A figure that is not solid shows an empty box. The figure outlives the area.
    explicit SolidArea(const DiagramFigure& figure, const PlotStyle& style = {});
    SolidArea(DiagramFigure&&, const PlotStyle& = {}) = delete; // so a temporary cannot be kept
    ~SolidArea();
    SolidArea(const SolidArea&) = delete;
    SolidArea& operator=(const SolidArea&) = delete;

    // canvas_px: the whole canvas in device pixels (background already
    // painted). The cells go to a pixel target as pixels, to any other as
    // shapes (paint_target.h).
    void paint(QPainter& painter, const QRectF& canvas_px, double dpi, const View3D& view,
               const PaintTarget& target) const;
    // For the painter's own target, as paint_target() classifies it.
    void paint(QPainter& painter, const QRectF& canvas_px, double dpi, const View3D& view) const;

    // Box of everything paint() draws, in the same device pixels.
    QRectF drawn_bounds(const QRectF& canvas_px, double dpi, const View3D& view) const;

    // The tick labels paint() draws, in painting order.
    std::vector<TextBox> tick_labels(const QRectF& canvas_px, double dpi, const View3D& view) const;

    // Every text paint() draws, with the box it is measured to cover.
    std::vector<TextBox> texts(const QRectF& canvas_px, double dpi, const View3D& view) const;

private:
    struct Cache;
    const SolidLayout* layout(const QRectF& canvas, double dpi, const View3D& view) const;

    const DiagramFigure& figure_;
    const SolidPlot& plot_;
    PlotStyle style_;
    std::unique_ptr<const SolidMesh> mesh_;
    std::unique_ptr<Cache> cache_; // changed by const methods: it only remembers
};

} // namespace virelle::plot
