#pragma once
// Point markers of the flat area (ShapeMarker): their shapes, and painting
// many of them fast.
//
// A target that keeps shapes (paint_target.h) gets every marker as a shape.
// A pixel target gets the same shapes through stamps: each marker's coverage
// is drawn once per shape, size and quarter-pixel phase, coloured per marker
// and put down as an image. A marker that later markers cover wholly (every
// pixel it would touch already fully painted over) is not drawn at all,
// which changes no pixel: in a dense set of a hundred thousand points most
// markers lie under others.

#include <span>

#include <QPainterPath>
#include <QPointF>

#include "figure/figure.h"
#include "plot/axis_map.h"
#include "plot/paint_target.h"

class QPainter;

namespace virelle::plot {

// The marker's outline in device px, on a canvas whose y grows downwards:
// closed for circle, square and triangle (apex up); two open strokes for plus
// and cross. size_px is the side of the square the shape fits.
QPainterPath marker_path(MarkerShape shape, QPointF centre, double size_px);

enum class MarkerMethod {
    Automatic, // stamps on pixel targets under a scale-and-shift transform, shapes elsewhere
    Shapes, // every marker as a shape, whatever the device
};

// Draws the markers in their order onto the painter's target, positions
// through the map, sizes as points times px_per_pt. Markers whose box
// misses the plot area are left out; the caller clips to it.
void draw_markers(QPainter& painter, std::span<const ShapeMarker* const> markers, const AxisMap& map, double px_per_pt,
                  const PaintTarget& target, MarkerMethod method = MarkerMethod::Automatic);

} // namespace virelle::plot
