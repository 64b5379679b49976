/*
 * Applies a chosen family, scale and title to a built figure: first to the title and typography,
 * then, for a flat plot only, to the legend and the texts among its elements. Sizes are multiplied
 * in place, so a second call would scale them again.
 */
#include "diagrams/typeface.h"

#include "figure/visit.h"

namespace virelle {

namespace {

void set(FontSpec& font, const TypeChoice& type)
{
    if (type.family)
        font.family = *type.family;
    // Relative to the size already set: 10 pt at scale 1.5 becomes 15 pt.
    font.size_pt *= type.scale;
}

} // namespace

void apply_type(DiagramFigure& figure, const TypeChoice& type)
{
    if (type.title)
        figure.title = *type.title;
    if (type.family)
        figure.text_family = type.family;
    set(figure.typography.title, type);
    set(figure.typography.axis_label, type);
    set(figure.typography.tick_label, type);
    auto* flat = std::get_if<FlatPlot>(&figure.plot);
    if (!flat)
        return; // a solid figure's texts are its typography
    flat->legend.size_pt *= type.scale;
    for (FigureElement& element : flat->elements)
        match(
            element,
            [&](FigureText& text) {
                text.size_pt *= type.scale;
                // With no family chosen, the text keeps its own.
                if (type.family)
                    text.family = type.family;
            },
            [&](OverlayLabel& label) { label.size_pt *= type.scale; },
            Ignore<FigureLine, ReferenceLine, DotMarker, CircleOutline, PolygonOutline, ShapeMarker>{});
}

} // namespace virelle
