#include "app/figure_canvas.h"

#include <QPainter>

namespace virelle {

FigureCanvas::FigureCanvas(std::shared_ptr<const DiagramFigure> figure, QWidget* parent)
    : QWidget(parent), renderer_(std::move(figure))
{
    // The figure covers every pixel with white first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

FigureCanvas::~FigureCanvas() = default;

void FigureCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    renderer_.paint(painter, size_in(), kDpi);
}

} // namespace virelle
