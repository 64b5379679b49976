/*
 * Turns a size in inches and a dpi into a canvas rectangle and hands it to the one area, flat or
 * solid, that was built from the figure's plot. Painting and the queries for bounds, axis map and
 * texts start from that same rectangle, so their answers agree for equal size and dpi. The camera
 * goes only to the solid area, with each call. A flat area keeps its last layout and rewrites it
 * inside const calls, so two threads must not share a renderer without a lock.
 */
#include "plot/figure_renderer.h"

#include <cmath>

#include <QPainter>

#include "figure/visit.h"
#include "plot/painter_state.h"

namespace virelle::plot {

namespace {

QRectF canvas_rect(QSizeF size_in, double dpi)
{
    const double w = size_in.width() * dpi, h = size_in.height() * dpi;
    // Written as !(w > 0) so that NaN fails too. The callers take the empty rectangle as nothing
    // to draw; 6 x 4 inches at 100 dpi gives 600 x 400.
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h))
        return {};
    return QRectF(0, 0, w, h);
}

std::vector<TextBox> flat_texts(const FlatLayout& L)
{
    std::vector<TextBox> out;
    // Grouped by layer, not in paint order: the overlay labels and legend are painted before the
    // decoration.
    for (const auto* list : {&L.decoration, &L.texts, &L.overlay.labels})
        for (const AreaText& t : *list)
            out.push_back(t.box());
    if (L.overlay.legend)
        for (const AreaText& t : L.overlay.legend->texts)
            out.push_back(t.box());
    return out;
}

} // namespace

FigureRenderer::Area FigureRenderer::make_area(const DiagramFigure& figure, const PlotStyle& style)
{
    return match(
        figure.plot, [&](const FlatPlot&) { return Area(std::in_place_type<FlatArea>, figure, style); },
        [&](const SolidPlot&) { return Area(std::in_place_type<SolidArea>, figure, style); });
}

// The pointer is copied, not moved, because the second argument reads it too and the order of
// evaluating arguments is unspecified.
FigureRenderer::FigureRenderer(std::shared_ptr<const DiagramFigure> figure) :
    FigureRenderer(figure ? figure : std::make_shared<const DiagramFigure>(),
                   style_for(figure ? figure->theme : Theme::Light))
{
}

namespace {

// The style with the figure's own family for texts that name none; the view
// points into the figure, which the renderer keeps.
PlotStyle with_text_family(PlotStyle style, const DiagramFigure& figure)
{
    if (figure.text_family)
        style.default_family = *figure.text_family;
    return style;
}

} // namespace

// Members are initialised in the order of their declaration, and each needs the one before: the
// style reads *figure_, as the parameter has been moved from, and the area gets the renderer's own
// figure and style, which outlive the call.
FigureRenderer::FigureRenderer(std::shared_ptr<const DiagramFigure> figure, const PlotStyle& style) :
    figure_(figure ? std::move(figure) : std::make_shared<const DiagramFigure>()),
    style_(with_text_family(style, *figure_)), area_(make_area(*figure_, style_))
{
}

FigureRenderer::~FigureRenderer() = default;

void FigureRenderer::paint(QPainter& painter, QSizeF size_in, double dpi, const PaintOptions& options) const
{
    const QRectF canvas = canvas_rect(size_in, dpi);
    if (canvas.isEmpty() || !painter.isActive())
        return;
    const SavedPainterState saved(painter);
    // A background without a colour leaves what the device already shows.
    if (const auto background = to_qcolor(style_.background))
        painter.fillRect(canvas, *background);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const PaintTarget target = paint_target(painter, options.text_as_paths);
    match(
        area_, [&](const FlatArea& flat) { flat.paint(painter, canvas, dpi, target); },
        [&](const SolidArea& solid) { solid.paint(painter, canvas, dpi, view_, target); });
}

void prepare_figure_fonts()
{
    // The typography every figure has (titles and axis labels bold, tick
    // labels not), and the style's default family, which only plain labels
    // take.
    const FigureTypography typography;
    for (const FontSpec* f : {&typography.title, &typography.tick_label})
        prepare_font(QString::fromStdString(f->family), f->bold);
    const std::string_view fallback = PlotStyle{}.default_family;
    // A string_view need not end in a null character, so its length goes along.
    prepare_font(QString::fromUtf8(fallback.data(), static_cast<qsizetype>(fallback.size())), false);
}

QRectF FigureRenderer::drawn_bounds(QSizeF size_in, double dpi) const
{
    const QRectF canvas = canvas_rect(size_in, dpi);
    if (canvas.isEmpty())
        return {};
    // A flat figure's box is not cut to the canvas, so texts that stick out enlarge it.
    return match(
        area_, [&](const FlatArea& flat) { return flat.drawn_bounds(canvas, dpi); },
        [&](const SolidArea& solid) { return solid.drawn_bounds(canvas, dpi, view_); });
}

std::optional<AxisMap> FigureRenderer::axis_map(QSizeF size_in, double dpi) const
{
    const QRectF canvas = canvas_rect(size_in, dpi);
    if (canvas.isEmpty())
        return std::nullopt;
    return match(
        area_, [&](const FlatArea& flat) -> std::optional<AxisMap> { return flat.layout(canvas, dpi).map; },
        [](const SolidArea&) -> std::optional<AxisMap> { return std::nullopt; }); // no plot units on a plane
}

QRectF FigureRenderer::plot_area(QSizeF size_in, double dpi) const
{
    const auto m = axis_map(size_in, dpi);
    return m ? m->area : QRectF();
}

std::vector<TextBox> FigureRenderer::texts(QSizeF size_in, double dpi) const
{
    const QRectF canvas = canvas_rect(size_in, dpi);
    if (canvas.isEmpty())
        return {};
    return match(
        area_, [&](const FlatArea& flat) { return flat_texts(flat.layout(canvas, dpi)); },
        [&](const SolidArea& solid) { return solid.texts(canvas, dpi, view_); });
}

} // namespace virelle::plot
