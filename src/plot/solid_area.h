#pragma once
// The 3-D plot area of a solid figure. FigureRenderer owns one per solid
// figure and forwards painting to it, so it may keep whatever does not change
// between repaints (projected cells, sort order) for the next one. Its
// methods are const: what it keeps is a cache.

#include <memory>
#include <vector>

#include <QRectF>
#include <QString>

#include "diagrams/figure.h"
#include "plot/solid_geometry.h"
#include "plot/text.h"

class QPainter;

namespace virelle::plot {

class SolidArea {
public:
    explicit SolidArea(const DiagramFigure& figure); // figure outlives the area
    SolidArea(DiagramFigure&&) = delete; // so a temporary cannot be kept
    ~SolidArea();
    SolidArea(const SolidArea&) = delete;
    SolidArea& operator=(const SolidArea&) = delete;

    // canvas_px: the whole canvas in device pixels (white already painted).
    void paint(QPainter& painter, const QRectF& canvas_px, double dpi, const View3D& view,
               TextOutput text_output = TextOutput::Outlines) const;

    // Box of everything paint() draws, in the same device pixels.
    QRectF drawn_bounds(const QRectF& canvas_px, double dpi, const View3D& view) const;

    // The tick labels paint() draws, in painting order.
    std::vector<TextBox> tick_labels(const QRectF& canvas_px, double dpi, const View3D& view) const;

    // Every text paint() draws, with the box it is measured to cover.
    std::vector<TextBox> texts(const QRectF& canvas_px, double dpi, const View3D& view) const;

private:
    struct State;
    const DiagramFigure& figure_;
    std::unique_ptr<State> state_;
};

} // namespace virelle::plot
