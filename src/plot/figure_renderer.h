#pragma once
// The one painting path of the program: the window's canvas, raster files and
// vector files all paint a figure through FigureRenderer.
//
// Coordinates: the painter's user space is device pixels with (0, 0) at the
// top-left corner of the canvas; the canvas is size_in inches at dpi dots per
// inch. Sizes in the figure (points) scale with dpi, so a canvas painted at
// 100 dpi and at 400 dpi shows the same layout.

#include <memory>

#include <QRectF>
#include <QSizeF>

#include "diagrams/figure.h"

class QPainter;

namespace virelle::plot {

// Camera of a solid figure; the usual default view.
struct View3D {
    double elevation_deg = 30;
    double azimuth_deg = -60;
    friend bool operator==(const View3D&, const View3D&) = default;
};

class FigureRenderer {
public:
    explicit FigureRenderer(std::shared_ptr<const DiagramFigure> figure);
    ~FigureRenderer();
    FigureRenderer(const FigureRenderer&) = delete;
    FigureRenderer& operator=(const FigureRenderer&) = delete;

    const DiagramFigure& figure() const { return *figure_; }

    View3D view() const { return view_; }
    void set_view(const View3D& v);

    // Paints the white background and the whole figure.
    void paint(QPainter& painter, QSizeF size_in, double dpi);

    // Box of everything drawn (plot area, frame, ticks, tick labels, title,
    // axis labels, unclipped texts), in the device pixels of paint().
    QRectF drawn_bounds(QSizeF size_in, double dpi);

    // The plot area of a flat figure (the box the raster and the frame fill),
    // in the device pixels of paint(); empty for a solid figure.
    QRectF plot_area(QSizeF size_in, double dpi);

private:
    struct Cache;
    std::shared_ptr<const DiagramFigure> figure_;
    View3D view_;
    std::unique_ptr<Cache> cache_;
};

} // namespace virelle::plot
