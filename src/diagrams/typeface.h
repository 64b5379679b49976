#pragma once
// The type of a figure as the user sets it for the page: one family for every
// text, sizes scaled together, the title replaced or left out. Applied to a
// built figure, overlays included; nothing set changes nothing.

#include <optional>
#include <string>

#include "figure/figure.h"

namespace virelle {

struct TypeChoice {
    std::optional<std::string> family; // every text of the figure
    double scale = 1; // every text size (tick labels 10 pt at 1)
    std::optional<std::string> title; // replaces the title; empty: none
};

// The tick labels' size at scale 1; --font-size gives the scale by it.
inline constexpr double kTickLabelPt = FigureTypography{}.tick_label.size_pt;

void apply_type(DiagramFigure& figure, const TypeChoice& type);

} // namespace virelle
