/*
 * Lays out and paints what lies over a flat plot: a legend in the top right corner of the plot
 * area and labels that take the first free spot among their candidates. Layout comes first and
 * yields boxes in device px: the legend, then a grid of occupied boxes (texts already placed,
 * legend, markers), then the labels, where each one placed becomes an obstacle for those after it.
 * Painting only reads that result. Label colours are chosen at paint time from the raster or
 * background under each box.
 */
#include "plot/flat_overlays.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include <QPainter>
#include <QPen>

#include "colour/conversions.h"
#include "figure/visit.h"
#include "plot/finite.h"

namespace virelle::plot {

namespace {

// Boxes sorted into square cells, so that a box can be tested against the
// ones near it only: a figure may hold a hundred thousand markers.
class BoxGrid {
public:
    // At least one cell exists in each direction, even for empty bounds, so the clamp in for_cells
    // has a valid range. A width of 100 with cells of 32 gives ceil(3.125) = 4 columns.
    BoxGrid(const QRectF& bounds, double cell) :
        origin_(bounds.topLeft()), cell_(cell), nx_(std::max(1, static_cast<int>(std::ceil(bounds.width() / cell)))),
        ny_(std::max(1, static_cast<int>(std::ceil(bounds.height() / cell)))),
        cells_(static_cast<size_t>(nx_) * static_cast<size_t>(ny_))
    {
    }

    // The box is stored once and its index goes into every cell it touches, so a large box is
    // found from any of them.
    void add(const QRectF& box)
    {
        const auto index = static_cast<int>(boxes_.size());
        boxes_.push_back(box);
        for_cells(box, [&](std::vector<int>& cell) { cell.push_back(index); });
    }

    // Whether `box` keeps `gap` clear of every box added.
    bool clear(const QRectF& box, double gap)
    {
        // Once a box is too near, the remaining cells are still visited but their loops end at
        // once.
        bool ok = true;
        // The grown box only chooses the cells, so that a neighbour less than `gap` away shares at
        // least one; the distance is measured from the box as given. A clearance of exactly `gap`
        // passes. A neighbour lying in several cells may be measured more than once, which changes
        // nothing.
        for_cells(box.adjusted(-gap, -gap, gap, gap), [&](std::vector<int>& cell) {
            for (int i = 0; ok && i < static_cast<int>(cell.size()); ++i)
                if (clearance(box, boxes_[static_cast<size_t>(cell[static_cast<size_t>(i)])]) < gap)
                    ok = false;
        });
        return ok;
    }

private:
    // Boxes beyond the bounds go to the edge cells, where every test still
    // measures them.
    template <typename F>
    void for_cells(const QRectF& box, F&& f)
    {
        // Clamping happens before the cast, because converting an out-of-range double to int is
        // undefined. A value that is not finite lands in cell 0.
        const auto index = [&](double v, double o, int n) {
            const double c = std::floor((v - o) / cell_);
            return static_cast<int>(std::clamp(std::isfinite(c) ? c : 0.0, 0.0, double(n - 1)));
        };
        const int x0 = index(box.left(), origin_.x(), nx_), x1 = index(box.right(), origin_.x(), nx_);
        const int y0 = index(box.top(), origin_.y(), ny_), y1 = index(box.bottom(), origin_.y(), ny_);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                f(cells_[static_cast<size_t>(y) * static_cast<size_t>(nx_) + static_cast<size_t>(x)]);
    }

    QPointF origin_;
    double cell_;
    int nx_, ny_;
    std::vector<std::vector<int>> cells_;
    std::vector<QRectF> boxes_;
};

// Sizes the box from the texts: each is shaped at the origin first, and only when the widest and
// tallest are known is it moved to its row. Gives nothing when there are no entries, no font, or
// no text with any height.
std::optional<LegendLayout> lay_out_legend(const Legend& legend, const AxisMap& map, const PlotStyle& style, double dpi)
{
    if (legend.entries.empty())
        return std::nullopt;
    const auto font = text_font(std::string(style.default_family), legend.size_pt, false, dpi);
    if (!font)
        return std::nullopt;
    const double k = dpi / 72.0;
    LegendLayout out;
    double text_width = 0, row_height = 0;
    // Stays index for index with legend.entries; an entry whose text could not be placed keeps an
    // empty slot, and so still gets its row and key.
    std::vector<std::optional<PlacedText>> texts;
    for (const LegendEntry& e : legend.entries) {
        texts.push_back(place_text(TextSpec{QString::fromStdString(e.text), *font, QPointF(0, 0), HAlign::Left,
                                            VPlace::Center, 0, Turn::AfterAligning}));
        if (texts.back()) {
            text_width = std::max(text_width, texts.back()->box().width());
            row_height = std::max(row_height, texts.back()->box().height());
        }
    }
    if (row_height <= 0)
        return std::nullopt;
    const double pad = style.legend_pad_pt * k, key = style.legend_key_length_pt * k;
    const double key_gap = style.legend_key_gap_pt * k, row_gap = style.legend_row_gap_pt * k;
    const double inset = style.legend_inset_pt * k;
    const auto n = static_cast<double>(legend.entries.size());
    const double w = pad + key + key_gap + text_width + pad;
    // All rows share the tallest text's height. With pad 4, three rows of 10 and a row gap of 2
    // this is 4 + 30 + 4 + 4 = 42.
    const double h = pad + n * row_height + (n - 1) * row_gap + pad;
    out.box = QRectF(map.area.right() - inset - w, map.area.top() + inset, w, h);
    for (size_t i = 0; i < legend.entries.size(); ++i) {
        const LegendEntry& e = legend.entries[i];
        // Middle of row i. In the example above, row 1 lies at 4 + 15 + 2 = 21, half of 42.
        const double y =
            out.box.top() + pad + (static_cast<double>(i) + 0.5) * row_height + static_cast<double>(i) * row_gap;
        const double x = out.box.left() + pad;
        out.keys.push_back({QLineF(x, y, x + key, y), e.colour, e.width_pt * k, e.dash});
        if (texts[i]) {
            // Shaped with left and centre alignment about (0, 0), so the translation puts its left
            // middle just past the key, level with the key's line.
            PlacedText t = *texts[i];
            t.translate(QPointF(x + key + key_gap, y));
            out.texts.push_back({TextRole::Legend, -1, std::move(t)});
        }
    }
    return out;
}

// What a text of `font` covers at the least: the box of "lp" about its pen.
struct LineBox {
    // Both are distances from the baseline in px. As y grows downwards, the top of the box is
    // negative and line_box flips its sign.
    double ascent = 0, descent = 0;
};

LineBox line_box(const TextFont& font)
{
    const auto lp = place_text(
        TextSpec{QStringLiteral("lp"), font, QPointF(0, 0), HAlign::Left, VPlace::Baseline, 0, Turn::AfterAligning});
    return lp ? LineBox{-lp->box().top(), lp->box().bottom()} : LineBox{};
}

// A strip of no width that every box of a text anchored at `anchor` with
// these alignments contains, whatever the text: a spot can be ruled out
// with it before the text is shaped.
QRectF least_box(QPointF anchor, VAlign v, const LineBox& lb)
{
    // The strip stands at the anchor's x because a left, centred or right aligned box includes
    // that x. If the font gave no line box, h is 0 and the strip shrinks to a point.
    const double h = lb.ascent + lb.descent;
    switch (v) {
    case VAlign::Top: return QRectF(anchor.x(), anchor.y(), 0, h);
    case VAlign::Bottom: return QRectF(anchor.x(), anchor.y() - h, 0, h);
    case VAlign::Baseline: return QRectF(anchor.x(), anchor.y() - lb.ascent, 0, h);
    case VAlign::Center: return QRectF(anchor.x(), anchor.y() - h / 2, 0, h);
    }
    return QRectF(anchor.x(), anchor.y(), 0, 0);
}

bool within(const QRectF& box, const QRectF& area)
{
    return box.left() >= area.left() && box.right() <= area.right() && box.top() >= area.top() &&
        box.bottom() <= area.bottom();
}

QRectF marker_box(QPointF c, double size_px, double edge_px)
{
    // The edge is stroked along the outline, so half its width falls outside: size 10 with edge 2
    // reaches 6 from the centre.
    const double h = size_px / 2 + std::max(edge_px, 0.0) / 2;
    return QRectF(c.x() - h, c.y() - h, 2 * h, 2 * h);
}

} // namespace

OverlayTexts lay_out_overlay_texts(const FlatPlot& plot, const AxisMap& map, const PlotStyle& style, double dpi,
                                   std::span<const AreaText* const> placed)
{
    OverlayTexts out;
    // Set before the early return below, so a figure without labels still gets its legend.
    out.legend = lay_out_legend(plot.legend, map, style, dpi);

    const bool any_label = std::any_of(plot.elements.begin(), plot.elements.end(),
                                       [](const FigureElement& e) { return std::holds_alternative<OverlayLabel>(e); });
    if (!any_label)
        return out;

    const double k = dpi / 72.0;
    const double gap = style.label_gap_pt * k;
    // Labels must stay inside this, `gap` away from the border of the plot area.
    const QRectF inner = map.area.adjusted(gap, gap, -gap, -gap);
    // Cells are 8 pt wide but never under 4 px, which bounds the number of cells at low dpi.
    BoxGrid taken(map.area, std::max(4.0, 8 * k));
    for (const AreaText* t : placed)
        taken.add(t->placed.box());
    if (out.legend) {
        taken.add(out.legend->box);
        for (const AreaText& t : out.legend->texts)
            taken.add(t.placed.box());
    }
    // A marker wholly outside this cannot come within `gap` of a label, since labels stay in
    // `inner`; leaving it out keeps the edge cells short.
    const QRectF reach = map.area.adjusted(-gap, -gap, gap, gap);
    const auto avoid_marker = [&](const PointF& centre, double size_pt, double edge_width_pt) {
        const QRectF box = marker_box(map.to_pixel(centre), size_pt * k, edge_width_pt * k);
        if (finite(box) && box.intersects(reach))
            taken.add(box);
    };
    // All markers are added before any label is tried, so a label also avoids markers that come
    // later in the element order.
    for (const FigureElement& e : plot.elements)
        match(
            e, [&](const ShapeMarker& m) { avoid_marker(m.centre, m.size_pt, m.edge_width_pt); },
            [&](const DotMarker& d) { avoid_marker(d.centre, d.diameter_pt, d.edge_width_pt); },
            // A label may cross lines and outlines; the figure's texts are
            // among `placed` already, and the labels are what is placed here.
            Ignore<FigureLine, ReferenceLine, CircleOutline, PolygonOutline, FigureText, OverlayLabel>{});

    // A size whose font could not be had is kept too, as an empty optional, so it is not asked for
    // again.
    std::map<double, std::pair<std::optional<TextFont>, LineBox>> fonts; // by size in pt
    for (const FigureElement& e : plot.elements) {
        const auto* label = std::get_if<OverlayLabel>(&e);
        if (!label || label->text.empty())
            continue;
        auto found = fonts.find(label->size_pt);
        if (found == fonts.end()) {
            auto font = text_font(std::string(style.default_family), label->size_pt, false, dpi);
            const LineBox lb = font ? line_box(*font) : LineBox{};
            found = fonts.emplace(label->size_pt, std::pair(std::move(font), lb)).first;
        }
        const auto& [font, lb] = found->second;
        if (!font)
            continue;
        const QString text = QString::fromStdString(label->text);
        // Spots are tried in order of preference and the first that fits wins. A label with no
        // fitting spot is left out.
        for (const LabelSpot& spot : label->spots) {
            // Offsets count upwards in pt while px count downwards, hence the minus. At 144 dpi k
            // is 2, so dx 3 and dy 4 move the anchor 6 px right and 8 px up.
            const QPointF anchor = map.to_pixel(spot.at) + QPointF(spot.dx_pt * k, -spot.dy_pt * k);
            if (!finite(anchor))
                continue;
            const QRectF least = least_box(anchor, spot.v_align, lb);
            // Shaping text is the costly step. The real box contains `least`, so a spot that fails
            // here would fail below as well.
            if (!within(least, inner) || !taken.clear(least, gap))
                continue;
            auto t = place_text(
                TextSpec{text, *font, anchor, spot.h_align, to_vplace(spot.v_align), 0, Turn::AfterAligning});
            if (!t || !within(t->box(), inner) || !taken.clear(t->box(), gap))
                continue;
            taken.add(t->box());
            out.labels.push_back({TextRole::Label, -1, std::move(*t)});
            break;
        }
    }
    return out;
}

// `k` must be the px per pt the legend was laid out with: boxes and key widths are already in px,
// and only the frame's width is scaled here.
void draw_legend(QPainter& p, const LegendLayout& legend, const PlotStyle& style, double k, const PaintTarget& target)
{
    p.save();
    const auto background = to_qcolor(style.legend_background);
    const auto frame = line_pen(style.legend_frame, style.legend_frame_width_pt * k, Qt::SquareCap, Qt::MiterJoin);
    p.setBrush(background ? QBrush(*background) : QBrush(Qt::NoBrush));
    p.setPen(frame ? *frame : QPen(Qt::NoPen));
    p.drawRect(legend.box);
    p.setBrush(Qt::NoBrush);
    for (const LegendLayout::Key& key : legend.keys) {
        auto pen = line_pen(key.colour, key.width_px, Qt::FlatCap, Qt::MiterJoin);
        if (!pen)
            continue;
        // Qt measures dash patterns in pen widths, so the lengths are passed on without scaling by
        // k.
        if (!key.dash.empty())
            pen->setDashPattern(QList<qreal>(key.dash.begin(), key.dash.end()));
        p.setPen(*pen);
        p.drawLine(key.line);
    }
    if (const auto colour = to_qcolor(style.legend_text))
        for (const AreaText& t : legend.texts)
            draw_text(p, t.placed, *colour, target);
    p.restore();
}

namespace {

// A display channel, clamped to 0..1, as linear sRGB.
double linear(double c)
{
    return srgb_decode(std::clamp(c, 0.0, 1.0));
}

double luminance(const RGB& c)
{
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// Contrast ratio of two relative luminances (1 to 21).
double contrast(double a, double b)
{
    // The order of the arguments does not matter. White on black gives 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The colour painted for the raster's sample under a point of the plot, if
// the raster covers it: its pixel's (NaN for a sample without colour).
std::optional<RGB> sample_at(const ColourRaster& r, const PointF& p)
{
    if (r.rows <= 0 || r.cols <= 0 || r.pixels.size() < static_cast<size_t>(r.rows) * static_cast<size_t>(r.cols))
        return std::nullopt;
    // The first and last coordinates may run either way: from 10 to 0, x = 2.5 gives tx = 0.75,
    // which is column 3 of 4.
    const double tx = (p.x - r.x_first) / (r.x_last - r.x_first), ty = (p.y - r.y_first) / (r.y_last - r.y_first);
    // Written as a negated test so that NaN, as from a raster of no extent, is rejected too.
    if (!(tx >= 0 && tx <= 1 && ty >= 0 && ty <= 1))
        return std::nullopt;
    // The far edge, tx = 1, would index one past the end and is taken into the last column.
    const int col = std::min(r.cols - 1, static_cast<int>(tx * r.cols));
    const int row = std::min(r.rows - 1, static_cast<int>(ty * r.rows));
    return r.colour(row, col);
}

} // namespace

// Averages luminance at the centres of a 5 by 3 division of the box, so across at 10, 30, 50, 70
// and 90 % of its width. Points off the raster, or on samples without colour, count as background.
// Lines and markers under the box are not considered.
double backdrop_luminance(const QRectF& box, const FlatPlot& plot, const AxisMap& map, const PlotStyle& style)
{
    constexpr int kAcross = 5, kDown = 3;
    double sum = 0;
    for (int j = 0; j < kDown; ++j) {
        for (int i = 0; i < kAcross; ++i) {
            const QPointF at(box.left() + (i + 0.5) / kAcross * box.width(),
                             box.top() + (j + 0.5) / kDown * box.height());
            const std::optional<RGB> sample = sample_at(plot.raster, map.to_data(at));
            sum += luminance(sample && has_colour(*sample) ? *sample : style.background);
        }
    }
    return sum / (kAcross * kDown);
}

RGB label_colour(const QRectF& box, const FlatPlot& plot, const AxisMap& map, const PlotStyle& style)
{
    if (!style.labels_follow_backdrop)
        return style.label_text;
    const double under = backdrop_luminance(box, plot, map, style);
    // A tie keeps label_text. With black text and white label_text, a backdrop of luminance 1
    // gives 21 against 1 and picks black; a backdrop of 0 picks white.
    return contrast(luminance(style.text), under) > contrast(luminance(style.label_text), under) ? style.text
                                                                                                 : style.label_text;
}

void draw_overlay_labels(QPainter& p, const std::vector<AreaText>& labels, const FlatPlot& plot, const AxisMap& map,
                         const PlotStyle& style, const PaintTarget& target)
{
    // Each label gets its own colour, so neighbours over light and dark parts of the raster may
    // differ.
    for (const AreaText& t : labels)
        if (const auto colour = to_qcolor(label_colour(t.placed.box(), plot, map, style)))
            draw_text(p, t.placed, *colour, target);
}

} // namespace virelle::plot
