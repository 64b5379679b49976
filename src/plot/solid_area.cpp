#include "plot/solid_area.h"

#include <QPainter>

// Placeholder until the 3-D plot area lands: paints the title only.

namespace virelle::plot {

struct SolidArea::State {};

SolidArea::SolidArea(const DiagramFigure& figure) : figure_(figure), state_(std::make_unique<State>()) {}
SolidArea::~SolidArea() = default;

void SolidArea::paint(QPainter& painter, const QRectF& canvas_px, double dpi, const View3D&)
{
    QFont f(QString::fromStdString(figure_.typography.title.family));
    f.setPointSizeF(figure_.typography.title.size_pt * dpi / 72.0 / (painter.device()->logicalDpiY() / 72.0));
    painter.setFont(f);
    painter.drawText(canvas_px, Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(figure_.title));
}

QRectF SolidArea::drawn_bounds(const QRectF& canvas_px, double, const View3D&)
{
    return canvas_px;
}

} // namespace virelle::plot
