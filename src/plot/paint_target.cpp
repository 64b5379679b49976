/*
 * Sorts a painter's device into a target kind by its paint engine, then derives the text output
 * and direct image access from that kind.
 */
#include "plot/paint_target.h"

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>

namespace virelle::plot {

namespace {

TargetKind kind_of(const QPaintEngine* engine)
{
    if (!engine)
        return TargetKind::Other;
    switch (engine->type()) {
    case QPaintEngine::Raster: return TargetKind::Pixels;
    case QPaintEngine::Pdf: return TargetKind::Pdf;
    case QPaintEngine::SVG: return TargetKind::Svg;
    case QPaintEngine::Picture: return TargetKind::Picture;
    default: return TargetKind::Other;
    }
}

} // namespace

PaintTarget paint_target(const QPainter& painter, bool text_as_paths)
{
    PaintTarget target;
    target.kind = kind_of(painter.paintEngine());
    const bool keeps_text = target.kind == TargetKind::Pdf || target.kind == TargetKind::Svg;
    target.text = keeps_text && !text_as_paths ? TextOutput::Text : TextOutput::Outlines;
    QPaintDevice* device = painter.device();
    // devType() is checked first because the static_cast checks nothing itself; a pixel device
    // that is no QImage leaves image null.
    if (target.pixels() && device && device->devType() == QInternal::Image)
        target.image = static_cast<QImage*>(device);
    return target;
}

bool on_pixel_grid(const QTransform& T)
{
    // type() values grow with complexity, so this admits identity, shift and scale; m11 > 0 then
    // excludes mirroring.
    return T.type() <= QTransform::TxScale && T.m11() > 0 && T.m11() == T.m22();
}

} // namespace virelle::plot
