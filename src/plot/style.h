#pragma once
// The look of a figure in one value: every size, gap and colour that the
// plotting layer chooses itself, with its default and unit. What a figure
// says about itself (its fonts, line widths, marker sizes, element colours)
// comes from the figure; everything else comes from here, so another look
// (a dark theme, say) is another PlotStyle and no code changes.
//
// Units: pt = 1/72 in, drawn as pt x dpi / 72 device px; "fraction" = of the
// canvas; "em" = the tick-label font size. Colours are display sRGB, 0..1.
//
// Colour rule, the same for every colour the painters meet: a channel
// beyond 0..1 is clamped (infinities too); a colour with a channel that is
// not a number is no colour, and what would be drawn in it is left out (a
// raster sample without colour shows the background).

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>

#include <QColor>
#include <QPen>

#include "colour/types.h"
#include "figure/figure.h"
#include "figure/theme_colours.h"

namespace virelle::plot {

struct PlotStyle {
    // Colours.
    RGB background{1, 1, 1}; // white: the canvas, and raster samples without colour
    RGB text{0, 0, 0}; // black: title, axis and tick labels, scale texts, FigureTexts
    RGB frame{0, 0, 0}; // black: spines, tick marks, 3-D axis lines
    RGB grid{176 / 255.0, 176 / 255.0, 176 / 255.0}; // #b0b0b0: grid lines of both areas

    // Subplot box: the room the plot area gets. Fractions of the canvas; bottom and top from the bottom edge.
    double box_left = 0.125; // fraction of the width
    double box_right = 0.9; // fraction of the width
    double box_bottom = 0.11; // fraction of the height
    double box_top = 0.88; // fraction of the height

    // Frame, ticks and their labels (flat area; tick width and title pad also 3-D).
    double spine_width_pt = 0.8; // pt, square caps
    double tick_length_pt = 3.5; // pt, pointing out of the plot area
    double tick_width_pt = 0.8; // pt
    double tick_pad_pt = 3.5; // pt, tick end to tick label
    double axis_label_pad_pt = 4; // pt, tick labels to axis label
    double title_pad_pt = 6; // pt, top of the plot area (or 3-D box) to the title's baseline
    double offset_text_pad_pt = 3; // pt, tick labels (or plot area top) to a scale text such as "1e6"

    // Grid (flat area dashed and translucent; 3-D area solid and opaque).
    double grid_width_pt = 0.8; // pt
    double grid_alpha = 0.3; // opacity of the flat grid
    double grid_dash_on = 3.7; // flat grid dash, in grid widths
    double grid_dash_off = 1.6; // flat grid gap, in grid widths

    // A FigureText that names no family (wavelength, overlay and legend
    // labels): the family of the figure's other texts, so that one sans face
    // sets the whole figure.
    std::string_view default_family = "Arial";

    // Overlays of the flat area: the legend box (top right of the plot area)
    // and the labels that give way. Both lie over the diagram's colours, as
    // the overlays' black lines do, so they keep dark text on light in
    // either theme.
    RGB legend_background{1, 1, 1}; // white
    RGB legend_frame{0.25, 0.25, 0.25}; // dark grey
    RGB legend_text{0, 0, 0}; // black
    RGB label_text{0, 0, 0}; // black: an overlay label
    // Whether a label that lies on something dark (the paper of the dark
    // theme, a dark stretch of the colours) is written in `text` instead.
    bool labels_follow_backdrop = false;
    double legend_frame_width_pt = 0.5; // pt
    double legend_inset_pt = 5; // pt, the plot area's top and right edges to the box
    double legend_pad_pt = 4; // pt, the frame to the keys and texts
    double legend_key_length_pt = 16; // pt, the stretch of line that stands for an entry
    double legend_key_gap_pt = 5; // pt, key to text
    double legend_row_gap_pt = 2; // pt, between rows
    double label_gap_pt = 1.5; // pt, least room between an overlay label and other texts, markers and the frame

    // The 3-D plot area.
    struct Solid {
        std::array<RGB, 3> pane{RGB{0.95, 0.95, 0.95}, RGB{0.90, 0.90, 0.90},
                                RGB{0.925, 0.925, 0.925}}; // x, y, z panes
        double pane_alpha = 0.5; // opacity of the panes and their edges
        double pane_edge_pt = 1.0; // pt, stroked in the pane's colour
        double axis_line_pt = 0.8; // pt, in the frame colour
        double tick_outside = 0.2; // tick mark beyond the edge, in (axis range / 12)
        double tick_inside = 0.1; // tick mark into the box, in (axis range / 12)
        double tick_label_shift_pt = 3.5 + 8; // pt, tick pad + label offset, away from the box centre
        double axis_label_shift_pt = 4 + 21; // pt, label pad + label offset, away from the box centre
        int turn_labels_longer_than = 4; // characters: longer axis labels run along their axis
        double text_gap_em = 0.3; // em, least room between any two texts
        double canvas_pad_em = 0.3; // em, least room between a text and the canvas edge
        double least_zoom = 0.5; // the 3-D box shrinks no further than this to fit the canvas
    } solid;
};

// The style of a theme. Light is the default PlotStyle. Dark, for slides:
// the theme's near-black paper, light text, frame and ticks, the same light
// grey grid (so the grid over the colours looks as it does on white), darker
// 3-D panes; the overlays' legend keeps its light box (its keys are
// the overlays' black lines), and each overlay label takes whichever of
// black and the light text stands out from what lies under it.
inline PlotStyle style_for(Theme theme)
{
    PlotStyle style;
    if (theme != Theme::Dark)
        return style;
    const ThemeColours& c = theme_colours(theme);
    style.background = c.paper;
    style.text = c.ink;
    style.frame = c.ink;
    style.labels_follow_backdrop = true;
    style.solid.pane = {RGB{0.22, 0.22, 0.22}, RGB{0.17, 0.17, 0.17}, RGB{0.195, 0.195, 0.195}};
    return style;
}

// Whether c is a colour at all (no channel is not a number).
inline bool has_colour(const RGB& c)
{
    return !std::isnan(c.r) && !std::isnan(c.g) && !std::isnan(c.b);
}

// Opaque 8-bit ARGB by the raster's rule (raster_pixel); `none` stands in
// for a colour that is none.
inline QRgb to_qrgb(const RGB& c, const RGB& none)
{
    return raster_pixel(has_colour(c) ? c : none);
}

// The colour with the given opacity; none when c is none.
inline std::optional<QColor> to_qcolor(const RGB& c, double alpha = 1)
{
    if (!has_colour(c))
        return std::nullopt;
    const auto ch = [](double v) { return static_cast<float>(std::clamp(v, 0.0, 1.0)); };
    return QColor::fromRgbF(ch(c.r), ch(c.g), ch(c.b), ch(alpha));
}

// A solid pen; none when the colour is none or the width cannot be drawn.
inline std::optional<QPen> line_pen(const RGB& colour, double width_px, Qt::PenCapStyle cap, Qt::PenJoinStyle join,
                                    double alpha = 1)
{
    const auto c = to_qcolor(colour, alpha);
    if (!c || !(width_px > 0) || !std::isfinite(width_px))
        return std::nullopt;
    return QPen(*c, width_px, Qt::SolidLine, cap, join);
}

} // namespace virelle::plot
