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

#include "diagrams/figure.h"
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
                 TextOutput output);
void draw_overlay_labels(QPainter& painter, const std::vector<AreaText>& labels, const PlotStyle& style,
                         TextOutput output);

} // namespace virelle::plot
