#pragma once
// What a paint goes to, classified once per paint (FigureRenderer::paint)
// and handed to every layer that paints differently for it, so that they
// all agree.
//
// Pixels: Qt's raster engine (the window, raster files). Layers place
// pixels there by our own rules: the flat raster cell by cell, markers as
// stamps, the 3-D cells scan-converted; texts are outlines, so that what
// was measured is what is drawn.
//
// Every other device keeps what it is given and shows it later at a
// resolution unknown here: PDF and SVG files, a QPicture (a recording,
// played back onto anything), a printer. They get shapes and the raster's
// samples themselves. Texts reach PDF and SVG as text (unless outlines are
// asked for), placed as the outlines are; every other device gets the
// outlines, since how it would lay out a font when played back is unknown.

class QImage;
class QPainter;
class QTransform;

namespace virelle::plot {

enum class TargetKind { Pixels, Pdf, Svg, Picture, Other };

// How texts reach the device: filled glyph outlines, or the text itself.
enum class TextOutput { Outlines, Text };

struct PaintTarget {
    TargetKind kind = TargetKind::Pixels;
    TextOutput text = TextOutput::Outlines;
    // The picture the raster engine paints into, when the device is a
    // QImage; else null. A layer may write pixels into its memory only where
    // that gives exactly what drawing them would (FlatArea's raster).
    QImage* image = nullptr;

    bool pixels() const { return kind == TargetKind::Pixels; }
};

// The target of an active painter. text_as_paths: outlines on every device
// (PaintOptions::text_as_paths).
PaintTarget paint_target(const QPainter& painter, bool text_as_paths = false);

// Whether a transform only scales, the same on both axes, and shifts: what
// is laid out in device pixels under it stays on the device's pixel grid.
bool on_pixel_grid(const QTransform& transform);

} // namespace virelle::plot
