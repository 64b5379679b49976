#include "app/figure_canvas.h"

#include <algorithm>
#include <cmath>
#include <new>

#include <QMouseEvent>
#include <QPainter>

namespace virelle {

FigureCanvas::FigureCanvas(std::shared_ptr<const DiagramFigure> figure, QWidget* parent) : QWidget(parent)
{
    renderer_.emplace(std::move(figure));
    // The figure covers every pixel with white first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves without a button held feed the window's readout.
    setMouseTracking(true);
}

FigureCanvas::~FigureCanvas() = default;

void FigureCanvas::set_figure(std::shared_ptr<const DiagramFigure> figure)
{
    const plot::View3D view = renderer_->view();
    renderer_.emplace(std::move(figure));
    renderer_->set_view(view);
    update();
}

void FigureCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    try {
        renderer_->paint(painter, size_in(), kDpi);
        out_of_memory_ = false;
    } catch (const std::bad_alloc&) {
        // Too large for the memory there is (a 3-D figure at its finest on
        // a huge canvas): a notice instead of a partial picture; a smaller
        // window, or smaller settings after ReTry, draw it again.
        out_of_memory_ = true;
        painter.fillRect(rect(), Qt::white);
        painter.setPen(Qt::black);
        painter.drawText(rect().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap, kOutOfMemoryNotice);
    }
}

void FigureCanvas::mousePressEvent(QMouseEvent* event)
{
    if (!renderer_->figure().solid() || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    dragging_ = true;
    drag_start_ = event->position();
    view_at_start_ = renderer_->view();
    setCursor(Qt::ClosedHandCursor);
    emit view_turned(view_at_start_);
}

void FigureCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_ || width() <= 0 || height() <= 0) {
        if (!dragging_ && event->buttons() == Qt::NoButton)
            emit pointer_moved(event->position());
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPointF d = event->position() - drag_start_;
    plot::View3D v = view_at_start_;
    v.azimuth_deg = std::remainder(v.azimuth_deg - d.x() / width() * 180.0, 360.0);
    // Past straight up or down the picture would flip over.
    v.elevation_deg = std::clamp(v.elevation_deg + d.y() / height() * 180.0, -90.0, 90.0);
    if (!(v == renderer_->view())) {
        renderer_->set_view(v);
        update();
        emit view_turned(v);
    }
}

void FigureCanvas::leaveEvent(QEvent* event)
{
    emit pointer_left();
    QWidget::leaveEvent(event);
}

void FigureCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (dragging_ && event->button() == Qt::LeftButton) {
        dragging_ = false;
        unsetCursor();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace virelle
