#include "plot/solid_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "plot/finite.h"
#include "plot/ticks.h"

namespace virelle::plot {

ScreenMap::ScreenMap(const QRectF& box, double zoom)
{
    const double k1 = box.width() / (kViewHi - kViewLo);
    const double x1 = box.left() - kViewLo * k1, y1 = box.bottom() + kViewLo * k1;
    k = zoom * k1;
    x0 = x1 + (1 - zoom) * (box.center().x() - x1);
    y0 = y1 + (1 - zoom) * (box.center().y() - y1);
}

void SolidLayout::translate(const QPointF& d)
{
    box.translate(d);
    for (QPolygonF& p : panes)
        p.translate(d);
    const auto move = [&](std::optional<PlacedText>& t) {
        if (t)
            t->translate(d);
    };
    for (SolidAxisMarks& A : axes) {
        A.line.translate(d);
        for (QPolygonF& g : A.grid)
            g.translate(d);
        for (QLineF& t : A.ticks)
            t.translate(d);
        for (PlacedText& t : A.tick_labels)
            t.translate(d);
        move(A.label);
        move(A.offset);
    }
    move(title);
}

QRectF SolidLayout::line_bounds(const PlotStyle& style) const
{
    QRectF r;
    const auto add_line = [&](const QPolygonF& poly, double width_pt) {
        const double h = width_pt * px_per_pt / 2;
        r |= poly.boundingRect().adjusted(-h, -h, h, h);
    };
    for (const QPolygonF& p : panes)
        add_line(p, style.solid.pane_edge_pt);
    for (const SolidAxisMarks& A : axes) {
        add_line(QPolygonF({A.line.p1(), A.line.p2()}), style.solid.axis_line_pt);
        for (const QPolygonF& g : A.grid)
            add_line(g, style.grid_width_pt);
        for (const QLineF& t : A.ticks)
            add_line(QPolygonF({t.p1(), t.p2()}), style.tick_width_pt);
    }
    return r;
}

QRectF SolidLayout::bounds(const PlotStyle& style) const
{
    QRectF r = box | line_bounds(style);
    for (const TextBox& t : texts())
        r |= t.box;
    return r;
}

std::vector<TextBox> SolidLayout::texts() const
{
    std::vector<TextBox> out;
    const auto add = [&](TextRole role, int axis, const std::optional<PlacedText>& t) {
        if (t)
            out.push_back({role, axis, t->text(), t->box()});
    };
    for (int i = 0; i < 3; ++i) {
        for (const PlacedText& t : axes[static_cast<size_t>(i)].tick_labels)
            out.push_back({TextRole::TickLabel, i, t.text(), t.box()});
        add(TextRole::Offset, i, axes[static_cast<size_t>(i)].offset);
        add(TextRole::AxisLabel, i, axes[static_cast<size_t>(i)].label);
    }
    add(TextRole::Title, -1, title);
    return out;
}

namespace {

// Box corners (bit pattern as listed) and the faces at the min and max of each axis.
constexpr int kCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
constexpr int kPlanes[6][4] = {{0, 3, 7, 4}, {1, 2, 6, 5}, {0, 1, 5, 4}, {3, 2, 6, 7}, {0, 1, 2, 3}, {4, 5, 6, 7}};
// Which coordinates of an axis's edge are moved to the near side.
constexpr int kJuggled[3][3] = {{1, 0, 2}, {0, 1, 2}, {0, 2, 1}};
// Direction of the tick marks of each axis.
constexpr int kTickDir[3] = {1, 0, 0};

// Angle folded into (-90, 90] so that text never reads upside down.
double fold_text_angle(double deg)
{
    double a = std::fmod(deg + 180.0, 180.0);
    if (a < 0)
        a += 180.0;
    return a > 90.0 ? a - 180.0 : a;
}

// Moves p away from the centre by d in every coordinate but `keep`.
Vec3 away_from_centre(Vec3 p, const Vec3& centre, const Vec3& d, size_t keep)
{
    for (size_t i = 0; i < 3; ++i)
        if (i != keep)
            p[i] += std::copysign(1.0, p[i] - centre[i]) * d[i];
    return p;
}

// Unit vector along d, or along `fallback` when d has no usable length.
QPointF unit_or(const QPointF& d, const QPointF& fallback)
{
    const double len = std::hypot(d.x(), d.y());
    if (std::isfinite(len) && len > 1e-9)
        return d / len;
    return fallback;
}

// ---- Stage: box frame -----------------------------------------------------

struct BoxFrame {
    QRectF box; // the square plot box, device px
    double px_per_pt = 1;
    Camera3D camera;
    Vec3 centre{}, delta{}; // of the limits; delta = range / 12
    Vec3 far{}, near{}; // per axis, the coordinate of its far and its near face
    std::array<Projected, 8> corners{}; // of the drawn box
    std::array<bool, 3> high{}; // per axis, whether its max face is the far one
    std::array<int, 3> pane_face{}; // per axis, its far face (index into kPlanes)

    // Device px at the box's usual size.
    QPointF usual(const Vec3& p) const { return ScreenMap(box, 1)(camera.project(p)); }
};

std::optional<BoxFrame> box_frame(const Limits3& lim, const PlotStyle& style, const QRectF& canvas, double dpi,
                                  const View3D& view)
{
    if (!(dpi > 0) || !std::isfinite(dpi) || !finite(canvas) || !(canvas.width() > 0) || !(canvas.height() > 0))
        return std::nullopt;
    const double W = canvas.width(), H = canvas.height();
    const double sub_w = (style.box_right - style.box_left) * W, sub_h = (style.box_top - style.box_bottom) * H;
    const double side = std::min(sub_w, sub_h);
    const QRectF box(canvas.left() + style.box_left * W + (sub_w - side) / 2,
                     canvas.top() + (1 - style.box_top) * H + (sub_h - side) / 2, side, side);
    BoxFrame f{box, dpi / 72.0, Camera3D(lim, view)};

    // The drawn box sits a little outside the limits: range / 48 each way.
    Vec3 mins, maxs;
    for (size_t i = 0; i < 3; ++i) {
        f.centre[i] = 0.5 * (lim[i].lo + lim[i].hi);
        f.delta[i] = (lim[i].hi - lim[i].lo) / 12;
        mins[i] = lim[i].lo - 0.25 * f.delta[i];
        maxs[i] = lim[i].hi + 0.25 * f.delta[i];
    }
    for (size_t k = 0; k < 8; ++k) {
        Vec3 p;
        for (size_t i = 0; i < 3; ++i)
            p[i] = kCorner[k][i] ? maxs[i] : mins[i];
        f.corners[k] = f.camera.project(p);
    }

    // For each axis, is its max face the farther one? Panes go on the far
    // faces, axis lines along near edges.
    std::array<bool, 3> high;
    std::array<bool, 3> edge_on;
    for (size_t i = 0; i < 3; ++i) {
        double m0 = 0, m1 = 0;
        for (int c = 0; c < 4; ++c) {
            m0 += f.corners[static_cast<size_t>(kPlanes[2 * i][c])].key / 4;
            m1 += f.corners[static_cast<size_t>(kPlanes[2 * i + 1][c])].key / 4;
        }
        high[i] = m0 < m1;
        edge_on[i] = std::abs(m0 - m1) <= std::numeric_limits<double>::epsilon();
    }
    if (edge_on[0] + edge_on[1] + edge_on[2] == 2) {
        // Looking straight along one axis: fixed choices keep the axes readable.
        if (!edge_on[2])
            high = {true, true, high[2]};
        else if (!edge_on[1])
            high = {true, high[1], false};
        else
            high = {high[0], false, false};
    }
    f.high = high;
    for (size_t i = 0; i < 3; ++i) {
        f.far[i] = high[i] ? maxs[i] : mins[i];
        f.near[i] = high[i] ? mins[i] : maxs[i];
        f.pane_face[i] = static_cast<int>(2 * i) + (high[i] ? 1 : 0);
    }
    return f;
}

// ---- Stage: axis edges ----------------------------------------------------

struct AxisEdge {
    Vec3 from{}, to{}; // the edge of the box the axis runs along
    double angle_deg = 0; // of the drawn line, folded so that text along it reads upright
};

struct AxisEdges {
    std::array<AxisEdge, 3> axis;
    // Longer axes on the screen choose their labels first: where labels of
    // two axes would clash, the one seen more end-on gives way.
    std::array<int, 3> order{0, 1, 2};
};

AxisEdges axis_edges(const BoxFrame& f)
{
    AxisEdges out;
    std::array<double, 3> screen_length{};
    for (size_t i = 0; i < 3; ++i) {
        AxisEdge& e = out.axis[i];
        const auto j0 = static_cast<size_t>(kJuggled[i][0]), j1 = static_cast<size_t>(kJuggled[i][1]);
        e.from = f.far;
        e.from[j0] = f.near[j0];
        e.to = e.from;
        e.to[j1] = f.near[j1];
        const QLineF line(f.usual(e.from), f.usual(e.to));
        const QPointF d = line.p2() - line.p1();
        e.angle_deg = fold_text_angle(std::atan2(-d.y(), d.x()) * 180 / std::numbers::pi);
        const double len = line.length();
        screen_length[i] = std::isfinite(len) ? len : 0;
    }
    std::stable_sort(out.order.begin(), out.order.end(), [&](int a, int b) {
        return screen_length[static_cast<size_t>(a)] > screen_length[static_cast<size_t>(b)];
    });
    return out;
}

// ---- Stage: measured texts ------------------------------------------------

// A text measured once at the box's usual size, with the anchor it was
// placed at; at another zoom it moves with its anchor.
struct Measured {
    PlacedText text;
    QPointF anchor;
};

// One candidate set of ticks for an axis and its labels.
struct TickChoice {
    AxisTicks ticks;
    std::vector<std::optional<Measured>> labels; // one per visible tick; none: nothing to draw
    std::optional<Measured> offset;
};

struct AxisTexts {
    std::vector<TickChoice> choices; // from the most ticks down, each set different
    std::optional<Measured> label;
    Vec3 label_root{}; // the edge point the name stands off from
    Vec3 offset_root{}; // likewise for the scale text
};

struct MeasuredTexts {
    std::array<AxisTexts, 3> axis;
    std::optional<PlacedText> title; // at its place: zoom does not move it
    double gap = 0; // least room between two texts, device px
};

std::optional<Measured> measure(const QString& text, const std::optional<TextFont>& font, QPointF anchor, HAlign h,
                                VPlace v, double angle_deg = 0)
{
    if (!font)
        return std::nullopt;
    // 3-D texts turn first and align by the bounds of the turned box.
    auto placed = place_text(TextSpec{text, *font, anchor, h, v, angle_deg, Turn::BeforeAligning});
    if (!placed)
        return std::nullopt;
    return Measured{std::move(*placed), anchor};
}

MeasuredTexts measure_texts(const DiagramFigure& fig, const SolidPlot& plot, const Limits3& lim, const PlotStyle& style,
                            const BoxFrame& f, const AxisEdges& edges, double dpi)
{
    const FigureTypography& ty = fig.typography;
    const auto tick_font = text_font(ty.tick_label.family, ty.tick_label.size_pt, ty.tick_label.bold, dpi);
    const auto label_font = text_font(ty.axis_label.family, ty.axis_label.size_pt, ty.axis_label.bold, dpi);
    const auto title_font = text_font(ty.title.family, ty.title.size_pt, ty.title.bold, dpi);

    const double side_pt = f.box.width() / f.px_per_pt;
    const int nbins = tick_bins(side_pt, ty.tick_label.size_pt, false);
    const double per_pt = 48.0 / (2 * side_pt); // box-range fractions per point, roughly
    Vec3 tick_shift, label_shift;
    for (size_t i = 0; i < 3; ++i) {
        tick_shift[i] = style.solid.tick_label_shift_pt * per_pt * f.delta[i];
        label_shift[i] = style.solid.axis_label_shift_pt * per_pt * f.delta[i];
    }
    const std::string* names[3] = {&plot.x_label, &plot.y_label, &plot.z_label};

    MeasuredTexts out;
    out.gap = style.solid.text_gap_em * ty.tick_label.size_pt * f.px_per_pt;
    for (size_t i = 0; i < 3; ++i) {
        const AxisEdge& e = edges.axis[i];
        AxisTexts& A = out.axis[i];
        for (int bins = nbins; bins >= 1; --bins) {
            AxisTicks ticks = make_ticks(lim[i].lo, lim[i].hi, bins);
            if (!A.choices.empty() && ticks.visible == A.choices.back().ticks.visible)
                continue; // same ticks, same verdict
            TickChoice c;
            for (size_t n = 0; n < ticks.visible.size(); ++n) {
                Vec3 pos = e.from;
                pos[i] = ticks.visible[n];
                const QString text = n < ticks.labels.size() ? QString::fromStdString(ticks.labels[n]) : QString();
                c.labels.push_back(measure(text, tick_font, f.usual(away_from_centre(pos, f.centre, tick_shift, i)),
                                           HAlign::Center, VPlace::Top));
            }
            const Vec3& end = kJuggled[i][2] == 2 ? e.from : e.to;
            c.offset = measure(QString::fromStdString(ticks.offset_text), tick_font,
                               f.usual(away_from_centre(end, f.centre, label_shift, i)), HAlign::Center, VPlace::Center,
                               e.angle_deg);
            c.ticks = std::move(ticks);
            A.choices.push_back(std::move(c));
        }
        A.offset_root = kJuggled[i][2] == 2 ? e.from : e.to;
        for (size_t c = 0; c < 3; ++c)
            A.label_root[c] = 0.5 * (e.from[c] + e.to[c]);
        const QString name = QString::fromStdString(*names[i]);
        A.label =
            measure(name, label_font, f.usual(away_from_centre(A.label_root, f.centre, label_shift, i)), HAlign::Center,
                    VPlace::Center, name.size() > style.solid.turn_labels_longer_than ? e.angle_deg : 0.0);
    }
    if (const auto t = measure(QString::fromStdString(fig.title), title_font,
                               QPointF(f.box.center().x(), f.box.top() - style.title_pad_pt * f.px_per_pt),
                               HAlign::Center, VPlace::Baseline))
        out.title = t->text;
    return out;
}

// ---- Stages that depend on zoom -------------------------------------------

class ZoomedLayout {
public:
    ZoomedLayout(const BoxFrame& frame, const AxisEdges& edges, const MeasuredTexts& texts, const PlotStyle& style,
                 double zoom) :
        f_(frame),
        edges_(edges), texts_(texts), style_(style), zoom_(zoom), map_(frame.box, zoom)
    {
    }

    SolidLayout make()
    {
        L_.box = f_.box;
        L_.zoom = zoom_;
        L_.px_per_pt = f_.px_per_pt;
        for (size_t i = 0; i < 3; ++i) {
            const int* face = kPlanes[f_.pane_face[i]];
            QPolygonF pane;
            for (int c = 0; c < 4; ++c)
                pane << map_(f_.corners[static_cast<size_t>(face[c])]);
            L_.panes[i] = pane;
        }
        fit_tick_labels();
        axis_marks();
        settle_texts();
        return std::move(L_);
    }

private:
    QPointF to_px(const Vec3& p) const { return map_(f_.camera.project(p)); }

    // Where a point placed at the box's usual size lies at this zoom: the
    // box shrinks about its centre.
    QPointF zoomed(const QPointF& usual) const
    {
        const QPointF c = f_.box.center();
        return c + zoom_ * (usual - c);
    }

    // A measured text moved to where its anchor lies at this zoom.
    PlacedText moved(const Measured& m) const
    {
        PlacedText t = m.text;
        t.translate(zoomed(m.anchor) - m.anchor);
        return t;
    }

    // Per axis, in the edges' order: the most ticks whose labels keep clear
    // of each other. An axis seen nearly end-on may not get there with any
    // number; a label that still clashes, with its own axis or one laid out
    // before, is left out (its tick and grid line stay).
    void fit_tick_labels()
    {
        const double gap = texts_.gap;
        for (const int a : edges_.order) {
            const auto i = static_cast<size_t>(a);
            const AxisTexts& A = texts_.axis[i];
            std::vector<std::optional<PlacedText>> labels;
            for (size_t c = 0; c < A.choices.size(); ++c) {
                labels.clear();
                for (const auto& m : A.choices[c].labels)
                    labels.push_back(m ? std::optional<PlacedText>(moved(*m)) : std::nullopt);
                bool fits = true;
                for (size_t p = 0; p < labels.size() && fits; ++p)
                    for (size_t q = p + 1; q < labels.size() && fits; ++q)
                        fits = !labels[p] || !labels[q] || clearance(labels[p]->box(), labels[q]->box()) >= gap;
                chosen_[i] = c;
                if (fits)
                    break;
            }
            std::vector<QRectF> kept;
            for (auto& t : labels) {
                if (!t)
                    continue;
                if (clear_of_all(t->box(), kept, gap) && clear_of_all(t->box(), taken_, gap)) {
                    kept.push_back(t->box());
                    L_.axes[i].tick_labels.push_back(std::move(*t));
                }
            }
            taken_.insert(taken_.end(), kept.begin(), kept.end());
        }
    }

    // Axis lines, and at each chosen tick a grid line and a tick mark.
    void axis_marks()
    {
        for (size_t i = 0; i < 3; ++i) {
            const AxisEdge& e = edges_.axis[i];
            SolidAxisMarks& A = L_.axes[i];
            A.line = QLineF(to_px(e.from), to_px(e.to));
            if (texts_.axis[i].choices.empty())
                continue;
            const auto td = static_cast<size_t>(kTickDir[i]);
            const double tick_delta = f_.high[td] ? f_.delta[td] : -f_.delta[td];
            for (const double t : texts_.axis[i].choices[chosen_[i]].ticks.visible) {
                // Grid line: across both panes that hold this axis's direction.
                Vec3 g = f_.far;
                g[i] = t;
                Vec3 g0 = g, g2 = g;
                g0[(i + 1) % 3] = f_.near[(i + 1) % 3];
                g2[(i + 2) % 3] = f_.near[(i + 2) % 3];
                A.grid.push_back(QPolygonF({to_px(g0), to_px(g), to_px(g2)}));

                Vec3 pos = e.from;
                pos[i] = t;
                Vec3 in = pos, out = pos;
                in[td] += style_.solid.tick_inside * tick_delta;
                out[td] -= style_.solid.tick_outside * tick_delta;
                A.ticks.emplace_back(to_px(in), to_px(out));
            }
        }
    }

    // Scale texts and axis names, in the order the axes chose their ticks,
    // give way outwards (away from their edge) until clear of every text
    // placed before them. The title stays above everything: where it would
    // touch a text, it rises above the highest text beneath it, so that no
    // axis name ends up over it.
    void settle_texts()
    {
        const double gap = texts_.gap;
        std::vector<QRectF> placed = taken_;
        const QPointF box_centre = to_px(f_.centre);
        const auto give_way = [&](const std::optional<Measured>& m, const Vec3& root) -> std::optional<PlacedText> {
            if (!m)
                return std::nullopt;
            PlacedText t = moved(*m);
            const QPointF anchor = zoomed(m->anchor);
            const QPointF out = unit_or(anchor - to_px(root), unit_or(anchor - box_centre, QPointF(0, -1)));
            t.translate(travel_until_clear(t.box(), out, placed, gap) * out);
            placed.push_back(t.box());
            return t;
        };
        for (const int a : edges_.order) {
            const auto i = static_cast<size_t>(a);
            const AxisTexts& A = texts_.axis[i];
            if (!A.choices.empty())
                L_.axes[i].offset = give_way(A.choices[chosen_[i]].offset, A.offset_root);
            L_.axes[i].label = give_way(A.label, A.label_root);
        }

        if (!texts_.title)
            return;
        PlacedText title = *texts_.title;
        const QRectF b = title.box();
        double rise = travel_until_clear(b, QPointF(0, -1), placed, gap);
        if (rise > 0)
            for (const QRectF& r : placed)
                if (r.right() > b.left() - gap && r.left() < b.right() + gap)
                    rise = std::max(rise, b.bottom() - r.top() + gap);
        title.translate(QPointF(0, -rise));
        L_.title = std::move(title);
    }

    const BoxFrame& f_;
    const AxisEdges& edges_;
    const MeasuredTexts& texts_;
    const PlotStyle& style_;
    const double zoom_;
    const ScreenMap map_;
    SolidLayout L_;
    std::array<size_t, 3> chosen_{}; // per axis, the tick choice
    std::vector<QRectF> taken_; // tick label boxes kept so far
};

} // namespace

std::optional<SolidLayout> make_solid_layout(const DiagramFigure& figure, const SolidPlot& plot, const Limits3& limits,
                                             const PlotStyle& style, const QRectF& canvas, double dpi,
                                             const View3D& view)
{
    const auto frame = box_frame(limits, style, canvas, dpi, view);
    if (!frame)
        return std::nullopt;
    const AxisEdges edges = axis_edges(*frame);
    const MeasuredTexts texts = measure_texts(figure, plot, limits, style, *frame, edges, dpi);
    const auto at_zoom = [&](double zoom) { return ZoomedLayout(*frame, edges, texts, style, zoom).make(); };

    // Fitting to the canvas, a little in from its edges (the window shows
    // nothing beyond them).
    double zoom = 1;
    SolidLayout L = at_zoom(zoom);
    const double pad = style.solid.canvas_pad_em * figure.typography.tick_label.size_pt * L.px_per_pt;
    const QRectF room = canvas.adjusted(pad, pad, -pad, -pad);
    const auto move_into_room = [&](const QRectF& b) {
        // Centred where it cannot fit, else only as far as needed.
        const auto shift = [](double lo, double hi, double room_lo, double room_hi) {
            if (hi - lo > room_hi - room_lo)
                return (room_lo + room_hi - lo - hi) / 2;
            return std::max(0.0, room_lo - lo) - std::max(0.0, hi - room_hi);
        };
        L.translate(QPointF(shift(b.left(), b.right(), room.left(), room.right()),
                            shift(b.top(), b.bottom(), room.top(), room.bottom())));
    };
    for (int round = 0; round < 8; ++round) {
        const QRectF all = L.bounds(style);
        if (room.contains(all))
            return L;
        const QRectF lines = L.line_bounds(style);
        if ((all.width() <= room.width() && all.height() <= room.height()) || zoom <= style.solid.least_zoom ||
            !(lines.width() > 0 && lines.height() > 0)) {
            move_into_room(all);
            return L;
        }
        // Texts keep their size: only the box's lines give back the excess.
        double f = 1;
        if (all.width() > room.width())
            f = std::min(f, 1 - (all.width() - room.width()) / lines.width());
        if (all.height() > room.height())
            f = std::min(f, 1 - (all.height() - room.height()) / lines.height());
        zoom = std::max(style.solid.least_zoom, zoom * std::clamp(f, 0.5, 0.995));
        L = at_zoom(zoom);
    }
    move_into_room(L.bounds(style));
    return L;
}

} // namespace virelle::plot
