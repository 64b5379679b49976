#pragma once
// The diagram window's canvas: a widget that paints one figure through the
// plotting layer and lays it out again whenever its size changes.

#include <memory>
#include <optional>

#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include "figure/figure.h"
#include "plot/figure_renderer.h"

namespace virelle {

class FigureCanvas : public QWidget {
    Q_OBJECT
public:
    // Screen resolution of the plotting layer: a figure is widget px / 100
    // inches large and its point sizes are 100/72 logical px, so it keeps its
    // look in logical px on any screen (a high-density screen paints the same
    // layout with more device pixels).
    static constexpr double kDpi = 100;

    FigureCanvas(std::shared_ptr<const DiagramFigure> figure, QWidget* parent = nullptr);
    ~FigureCanvas() override;

    // Shown instead of the figure when there is no memory to draw it.
    static constexpr const char* kOutOfMemoryNotice = "Not enough memory to draw this figure at this size.";
    // Whether the last paint showed that notice.
    bool out_of_memory() const { return out_of_memory_; }

    // The figure's current size in inches; a saved file keeps this layout.
    QSizeF size_in() const { return QSizeF(width() / kDpi, height() / kDpi); }
    plot::FigureRenderer& renderer() { return *renderer_; }

    // Paints `figure` from now on (the overlays of the window's menu); a 3-D
    // view carries over.
    void set_figure(std::shared_ptr<const DiagramFigure> figure);

signals:
    // The pointer moved over the canvas (canvas px), no button held.
    void pointer_moved(QPointF at);
    // The pointer left the canvas.
    void pointer_left();
    // A drag turned the 3-D view (also at the press that starts it).
    void view_turned(plot::View3D view);

protected:
    void paintEvent(QPaintEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // Dragging in a 3-D figure turns the view: across for azimuth, up and
    // down for elevation, half a turn per canvas width or height.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<plot::FigureRenderer> renderer_; // always holds one
    bool out_of_memory_ = false;
    bool dragging_ = false;
    QPointF drag_start_;
    plot::View3D view_at_start_;
};

} // namespace virelle
