#pragma once
// The texts of a flat figure's overlays: the legend box and the labels that
// give way (OverlayLabel). They are laid out after every other text of the
// area, lie inside the plot area, and are drawn over the figure's lines and
// markers and under the frame and the figure's own texts.

#include <optional>
#include <span>
#include <vector>

#include <QLineF>
#include <QRectF>

#include "figure/figure.h"
#include "plot/axis_map.h"
#include "plot/style.h"
#include "plot/text.h"

class QPainter;

namespace virelle::plot {

struct LegendLayout {
    QRectF box; // device px: the white box, its frame on the edge
    struct Key {
        QLineF line; // device px
        RGB colour;
        double width_px = 1;
        std::vector<double> dash; // in line widths; empty: solid
    };
    std::vector<Key> keys; // one per entry
    std::vector<AreaText> texts; // one per entry, TextRole::Legend
};

struct OverlayTexts {
    std::optional<LegendLayout> legend; // none when the plot has no legend entries
    std::vector<AreaText> labels; // the labels that found room, TextRole::Label
};

// The legend in the top right corner of the plot area, then each label at
// the first of its spots that lies inside the plot area and keeps
// PlotStyle::label_gap_pt clear of every text placed so far (`placed`, the
// legend, earlier labels) and of every marker and dot of the plot.
OverlayTexts lay_out_overlay_texts(const FlatPlot& plot, const AxisMap& map, const PlotStyle& style, double dpi,
                                   std::span<const AreaText* const> placed);

void draw_legend(QPainter& painter, const LegendLayout& legend, const PlotStyle& style, double px_per_pt,
                 const PaintTarget& target);
// Each label in style.label_text; where the style lets labels follow their
// backdrop, in style.text instead when that stands out more from what lies
// under the label (label_colour).
void draw_overlay_labels(QPainter& painter, const std::vector<AreaText>& labels, const FlatPlot& plot,
                         const AxisMap& map, const PlotStyle& style, const PaintTarget& target);

// Relative luminance (0 black, 1 white) of what lies under `box`, device px:
// the plot's raster samples where the raster covers it, the background
// elsewhere; the mean over a 5 x 3 grid of points of the box.
double backdrop_luminance(const QRectF& box, const FlatPlot& plot, const AxisMap& map, const PlotStyle& style);

// The colour of a label with that box, as draw_overlay_labels writes it.
RGB label_colour(const QRectF& box, const FlatPlot& plot, const AxisMap& map, const PlotStyle& style);

} // namespace virelle::plot
