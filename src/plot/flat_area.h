#pragma once
// The flat plot area of systems 1 to 5: a pure layout value made from the
// figure, the canvas and the style (FlatLayout), and a painter that draws
// the figure from it (FlatArea). Device px throughout, (0, 0) at the
// canvas's top-left corner.
//
// Drawing layers, bottom up: raster; grid; the figure's lines, dots,
// circles, polygons and markers in their order (cut at the plot area);
// overlay labels; legend; frame and ticks; tick labels, scale texts, axis
// labels and title; the figure's texts (never cut). A new kind of element draws in the elements layer unless it must
// lie elsewhere, in which case it gets a layer of its own here.

#include <optional>
#include <vector>

#include <QImage>
#include <QRectF>
#include <QSize>

#include "figure/figure.h"
#include "plot/axis_map.h"
#include "plot/flat_overlays.h"
#include "plot/paint_target.h"
#include "plot/raster_placement.h"
#include "plot/style.h"
#include "plot/text.h"
#include "plot/ticks.h"

class QPainter;

namespace virelle::plot {

struct FlatLayout {
    AxisMap map; // the plot area and its view limits
    double px_per_pt = 1;
    AxisTicks x_ticks, y_ticks; // none when the axes are hidden
    std::vector<AreaText> decoration; // tick labels, scale texts, axis labels, title; in drawing order
    std::vector<AreaText> texts; // the figure's FigureTexts, in order
    OverlayTexts overlay; // legend and overlay labels, laid out after the texts above
};

// The layout of `plot` (the flat plot of `figure`) on `canvas` at dpi.
FlatLayout make_flat_layout(const DiagramFigure& figure, const FlatPlot& plot, const PlotStyle& style,
                            const QRectF& canvas, double dpi);

class FlatArea {
public:
    // A figure that is not flat shows an empty plot area. The figure
    // outlives the area and stays as it is while the area lives: the area
    // may read the raster's pixels where they are.
    FlatArea(const DiagramFigure& figure, const PlotStyle& style);
    FlatArea(DiagramFigure&&, const PlotStyle&) = delete; // so a temporary cannot be kept
    ~FlatArea();
    FlatArea(const FlatArea&) = delete;
    FlatArea& operator=(const FlatArea&) = delete;

    // The layout for this canvas and resolution, kept until either changes.
    const FlatLayout& layout(const QRectF& canvas, double dpi) const;

    // Paints everything but the background, for the painter's target.
    void paint(QPainter& painter, const QRectF& canvas, double dpi, const PaintTarget& target) const;

    // Box of everything paint() draws.
    QRectF drawn_bounds(const QRectF& canvas, double dpi) const;

private:
    void draw_raster(QPainter& painter, const FlatLayout& L, const PaintTarget& target) const;
    const QImage& mirrored_raster(bool mirror_x, bool mirror_y) const;
    void draw_overlay_texts(QPainter& painter, const FlatLayout& L, const PaintTarget& target) const;

    const DiagramFigure& figure_;
    const FlatPlot& plot_;
    PlotStyle style_;
    QImage raster_; // the figure's raster as a picture, row 0 the raster's row 0 (raster_image)

    // The raster as last placed on a pixel grid, for the next paint of the
    // same placement (the window repaints often).
    struct Placed {
        double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        QRect clip;
        PlacedRaster raster;
    };
    mutable std::optional<Placed> placed_;
    // The raster turned the right way up for a vector device.
    struct Mirrored {
        bool x = false, y = false;
        QImage image;
    };
    mutable std::optional<Mirrored> mirrored_;

    // The last layout; painting and bounds ask for the same one.
    mutable std::optional<FlatLayout> layout_;
    mutable QRectF layout_canvas_;
    mutable double layout_dpi_ = 0;
};

} // namespace virelle::plot
