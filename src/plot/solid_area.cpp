#include "plot/solid_area.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLineF>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include "plot/cell_raster.h"
#include "plot/solid_geometry.h"
#include "plot/style.h"
#include "plot/text.h"
#include "plot/ticks.h"

namespace virelle::plot {

namespace {

// The one look of every figure until an area is given its own.
const PlotStyle kStyle{};
const PlotStyle::Solid& kSolid = kStyle.solid;

// Box corners (bit pattern as listed) and the faces at the min and max of each axis.
constexpr int kCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
constexpr int kPlanes[6][4] = {{0, 3, 7, 4}, {1, 2, 6, 5}, {0, 1, 5, 4}, {3, 2, 6, 7}, {0, 1, 2, 3}, {4, 5, 6, 7}};
// Which coordinates of an axis's edge are moved to the near side.
constexpr int kJuggled[3][3] = {{1, 0, 2}, {0, 1, 2}, {0, 2, 1}};
// Direction of the tick marks of each axis.
constexpr int kTickDir[3] = {1, 0, 0};

struct TextItem {
    QString text;
    const FontSpec* font = nullptr;
    QPointF anchor;
    HAlign h = HAlign::Center;
    VAlign v = VAlign::Center;
    double angle_deg = 0; // counter-clockwise on the screen
};

struct AxisDecor {
    QLineF line;
    std::vector<QPolygonF> grid;
    std::vector<QLineF> ticks;
    std::vector<TextItem> tick_labels;
    TextItem label;
    TextItem offset; // empty text: none
    // Unit directions, on the screen, in which the label and the offset give
    // way when they would touch another text: away from the box.
    QPointF label_out, offset_out;
};

// Everything but the cells, in device pixels.
struct Layout {
    bool ok = false;
    QRectF box; // the square plot box
    double zoom = 1; // the 3-D box drawn at this share of its usual size
    double px_per_pt = 1;
    double dpi = 72;
    std::array<QPolygonF, 3> panes;
    std::array<AxisDecor, 3> axes;
    TextItem title;
};

// Projection plane to device pixels inside the square box; a zoom below 1
// draws smaller about the box centre.
struct ScreenMap {
    double x0, y0, k; // px = x0 + k sx, py = y0 - k sy
    explicit ScreenMap(const QRectF& box, double zoom = 1)
    {
        const double k1 = box.width() / (kViewHi - kViewLo);
        const double x1 = box.left() - kViewLo * k1, y1 = box.bottom() + kViewLo * k1;
        k = zoom * k1;
        x0 = x1 + (1 - zoom) * (box.center().x() - x1);
        y0 = y1 + (1 - zoom) * (box.center().y() - y1);
    }
    QPointF operator()(const Projected& p) const { return {x0 + k * p.sx, y0 - k * p.sy}; }
};

bool finite(const QRectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

// The solid plot of a figure; a flat figure shows an empty box.
const SolidPlot& solid_of(const DiagramFigure& fig)
{
    static const SolidPlot empty;
    const SolidPlot* solid = fig.solid();
    return solid ? *solid : empty;
}

// Angle folded into (-90, 90] so that text never reads upside down.
double fold_text_angle(double deg)
{
    double a = std::fmod(deg + 180.0, 180.0);
    if (a < 0)
        a += 180.0;
    return a > 90.0 ? a - 180.0 : a;
}

// Moves p away from the centre by d in every coordinate but `keep`.
Vec3 away_from_centre(Vec3 p, const Vec3& centre, const Vec3& d, int keep)
{
    for (int i = 0; i < 3; ++i)
        if (i != keep)
            p[i] += std::copysign(1.0, p[i] - centre[i]) * d[i];
    return p;
}

// A text of the 3-D area: turned first, then aligned by the bounds of the
// turned box. Sized in points of the canvas, whatever the device.
std::optional<PlacedText> place(const TextItem& t, double dpi)
{
    if (!t.font)
        return std::nullopt;
    const auto font = text_font(t.font->family, t.font->size_pt, t.font->bold, dpi);
    if (!font)
        return std::nullopt;
    return place_text(TextSpec{t.text, *font, t.anchor, t.h, to_vplace(t.v), t.angle_deg, Turn::BeforeAligning});
}

void draw(QPainter& painter, const TextItem& t, double dpi, TextOutput output)
{
    const auto colour = to_qcolor(kStyle.text);
    if (const auto p = place(t, dpi); p && colour)
        draw_text(painter, *p, *colour, output);
}

// Room between two boxes; 0 when they touch or overlap.
double clearance(const QRectF& a, const QRectF& b)
{
    const double dx = std::max({0.0, a.left() - b.right(), b.left() - a.right()});
    const double dy = std::max({0.0, a.top() - b.bottom(), b.top() - a.bottom()});
    return std::hypot(dx, dy);
}

// How far a box must travel along `dir` (a unit vector) to keep `gap` clear
// of every obstacle; 0 when it already does.
double travel_until_clear(const QRectF& box, const QPointF& dir, const std::vector<QRectF>& obstacles, double gap)
{
    // Each obstacle blocks an open span of the travel: where the box meets the
    // obstacle grown by the gap on every side.
    std::vector<std::pair<double, double>> blocked;
    const auto span = [](double lo, double hi, double d, double o_lo, double o_hi) {
        constexpr double inf = std::numeric_limits<double>::infinity();
        if (d == 0)
            return lo < o_hi && hi > o_lo ? std::pair(-inf, inf) : std::pair(inf, -inf);
        const double a = (o_lo - hi) / d, b = (o_hi - lo) / d;
        return std::pair(std::min(a, b), std::max(a, b));
    };
    for (const QRectF& o : obstacles) {
        const QRectF g = o.adjusted(-gap, -gap, gap, gap);
        const auto sx = span(box.left(), box.right(), dir.x(), g.left(), g.right());
        const auto sy = span(box.top(), box.bottom(), dir.y(), g.top(), g.bottom());
        const double from = std::max(sx.first, sy.first), to = std::min(sx.second, sy.second);
        if (from < to && to > 0)
            blocked.emplace_back(from, to);
    }
    double t = 0;
    for (bool moved = true; moved;) {
        moved = false;
        for (const auto& [from, to] : blocked)
            if (from < t && t < to) {
                t = to + 1e-6;
                moved = true;
            }
    }
    return std::isfinite(t) ? t : 0;
}

// Unit vector along d, or along `fallback` when d has no usable length.
QPointF unit_or(const QPointF& d, const QPointF& fallback)
{
    const double len = std::hypot(d.x(), d.y());
    if (std::isfinite(len) && len > 1e-9)
        return d / len;
    return fallback;
}

// The 3-D box is drawn at `zoom` times its usual size; texts keep theirs.
Layout make_layout(const DiagramFigure& fig, const Limits3& lim, const QRectF& canvas, double dpi, const View3D& view,
                   double zoom)
{
    Layout L;
    if (!(dpi > 0) || !std::isfinite(dpi) || !finite(canvas) || !(canvas.width() > 0) || !(canvas.height() > 0))
        return L;
    L.px_per_pt = dpi / 72.0;
    L.dpi = dpi;
    const double W = canvas.width(), H = canvas.height();
    const double sub_w = (kStyle.box_right - kStyle.box_left) * W, sub_h = (kStyle.box_top - kStyle.box_bottom) * H;
    const double side = std::min(sub_w, sub_h);
    L.box = QRectF(canvas.left() + kStyle.box_left * W + (sub_w - side) / 2,
                   canvas.top() + (1 - kStyle.box_top) * H + (sub_h - side) / 2, side, side);
    L.zoom = zoom;
    L.ok = true;

    const Camera3D cam(lim, view);
    const ScreenMap map(L.box, zoom);
    const auto to_px = [&](const Vec3& p) { return map(cam.project(p)); };

    // The drawn box sits a little outside the limits: range / 48 each way.
    Vec3 mins, maxs, centre, delta;
    for (size_t i = 0; i < 3; ++i) {
        centre[i] = 0.5 * (lim[i].lo + lim[i].hi);
        delta[i] = (lim[i].hi - lim[i].lo) / 12;
        mins[i] = lim[i].lo - 0.25 * delta[i];
        maxs[i] = lim[i].hi + 0.25 * delta[i];
    }
    std::array<double, 8> key;
    std::array<QPointF, 8> corner_px;
    for (int k = 0; k < 8; ++k) {
        Vec3 p;
        for (int i = 0; i < 3; ++i)
            p[i] = kCorner[k][i] ? maxs[i] : mins[i];
        const Projected q = cam.project(p);
        key[k] = q.key;
        corner_px[k] = map(q);
    }

    // For each axis, is its max face the farther one? Panes go on the far
    // faces, axis lines along near edges.
    std::array<bool, 3> high;
    std::array<bool, 3> edge_on;
    for (int i = 0; i < 3; ++i) {
        double m0 = 0, m1 = 0;
        for (int c = 0; c < 4; ++c) {
            m0 += key[kPlanes[2 * i][c]] / 4;
            m1 += key[kPlanes[2 * i + 1][c]] / 4;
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
    Vec3 far, near;
    for (size_t i = 0; i < 3; ++i) {
        far[i] = high[i] ? maxs[i] : mins[i];
        near[i] = high[i] ? mins[i] : maxs[i];
    }
    for (int i = 0; i < 3; ++i) {
        const int* plane = kPlanes[2 * i + (high[i] ? 1 : 0)];
        L.panes[i] = QPolygonF({corner_px[plane[0]], corner_px[plane[1]], corner_px[plane[2]], corner_px[plane[3]]});
    }

    const double side_pt = side / L.px_per_pt;
    const int nbins = tick_bins(side_pt, fig.typography.tick_label.size_pt, false);
    const double per_pt = 48.0 / (2 * side_pt); // box-range fractions per point, roughly
    Vec3 tick_shift, label_shift;
    for (size_t i = 0; i < 3; ++i) {
        tick_shift[i] = kSolid.tick_label_shift_pt * per_pt * delta[i];
        label_shift[i] = kSolid.axis_label_shift_pt * per_pt * delta[i];
    }
    const SolidPlot& solid = solid_of(fig);
    const std::string* labels[3] = {&solid.x_label, &solid.y_label, &solid.z_label};
    const double gap = kSolid.text_gap_em * fig.typography.tick_label.size_pt * L.px_per_pt;
    std::vector<QRectF> taken; // tick label boxes of the axes laid out so far

    // Each axis runs along one edge of the box.
    std::array<Vec3, 3> edge_from, edge_to;
    for (size_t i = 0; i < 3; ++i) {
        edge_from[i] = far;
        edge_from[i][kJuggled[i][0]] = near[kJuggled[i][0]];
        edge_to[i] = edge_from[i];
        edge_to[i][kJuggled[i][1]] = near[kJuggled[i][1]];
        L.axes[i].line = QLineF(to_px(edge_from[i]), to_px(edge_to[i]));
    }
    // Longer axes on the screen choose their labels first: where labels of
    // two axes would clash, the one seen more end-on gives way.
    std::array<double, 3> screen_length;
    for (size_t i = 0; i < 3; ++i) {
        const double len = L.axes[i].line.length();
        screen_length[i] = std::isfinite(len) ? len : 0;
    }
    std::array<int, 3> order{0, 1, 2};
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return screen_length[a] > screen_length[b]; });

    for (const int i : order) {
        AxisDecor& A = L.axes[i];
        const Vec3& e1 = edge_from[i];
        const Vec3& e2 = edge_to[i];
        const QPointF d = A.line.p2() - A.line.p1();
        const double line_angle = fold_text_angle(std::atan2(-d.y(), d.x()) * 180 / std::numbers::pi);

        const int td = kTickDir[i];
        const double tick_delta = high[td] ? delta[td] : -delta[td];
        const auto tick_label = [&](double t, const std::string& text) {
            Vec3 pos = e1;
            pos[i] = t;
            TextItem label;
            label.text = QString::fromStdString(text);
            label.font = &fig.typography.tick_label;
            label.anchor = to_px(away_from_centre(pos, centre, tick_shift, i));
            label.h = HAlign::Center;
            label.v = VAlign::Top;
            return label;
        };

        // Fewer bins until this axis's labels keep clear of each other. An
        // axis seen nearly end-on may not get there with any number.
        AxisTicks ticks;
        std::vector<TextItem> items;
        std::vector<std::optional<QRectF>> boxes;
        bool fits = false;
        for (int bins = nbins; bins >= 1 && !fits; --bins) {
            AxisTicks next = make_ticks(lim[i].lo, lim[i].hi, bins);
            if (bins < nbins && next.visible == ticks.visible)
                continue; // same ticks, same verdict
            ticks = std::move(next);
            items.clear();
            boxes.clear();
            for (size_t n = 0; n < ticks.visible.size(); ++n) {
                items.push_back(
                    tick_label(ticks.visible[n], n < ticks.labels.size() ? ticks.labels[n] : std::string()));
                const auto placed = place(items.back(), dpi);
                boxes.push_back(placed ? std::optional<QRectF>(placed->box()) : std::nullopt);
            }
            fits = true;
            for (size_t a = 0; a < boxes.size() && fits; ++a)
                for (size_t b = a + 1; b < boxes.size() && fits; ++b)
                    fits = !boxes[a] || !boxes[b] || clearance(*boxes[a], *boxes[b]) >= gap;
        }
        // A label that still clashes, with this axis or one laid out before,
        // is left out; its tick and grid line stay.
        const auto clear_of = [&](const QRectF& box, const std::vector<QRectF>& others) {
            return std::all_of(others.begin(), others.end(), [&](const QRectF& o) { return clearance(box, o) >= gap; });
        };
        std::vector<QRectF> kept;
        for (size_t n = 0; n < items.size(); ++n) {
            if (!boxes[n])
                continue;
            if (clear_of(*boxes[n], kept) && clear_of(*boxes[n], taken))
                kept.push_back(*boxes[n]);
            else
                items[n].text.clear();
        }
        taken.insert(taken.end(), kept.begin(), kept.end());

        for (size_t n = 0; n < ticks.visible.size(); ++n) {
            const double t = ticks.visible[n];
            // Grid line: across both panes that hold this axis's direction.
            Vec3 g = far;
            g[i] = t;
            Vec3 g0 = g, g2 = g;
            g0[(i + 1) % 3] = near[(i + 1) % 3];
            g2[(i + 2) % 3] = near[(i + 2) % 3];
            A.grid.push_back(QPolygonF({to_px(g0), to_px(g), to_px(g2)}));

            Vec3 pos = e1;
            pos[i] = t;
            Vec3 in = pos, out = pos;
            in[td] += kSolid.tick_inside * tick_delta;
            out[td] -= kSolid.tick_outside * tick_delta;
            A.ticks.emplace_back(to_px(in), to_px(out));
        }
        A.tick_labels = std::move(items);

        Vec3 mid;
        for (size_t c = 0; c < 3; ++c)
            mid[c] = 0.5 * (e1[c] + e2[c]);
        A.label.text = QString::fromStdString(*labels[i]);
        A.label.font = &fig.typography.axis_label;
        A.label.anchor = to_px(away_from_centre(mid, centre, label_shift, i));
        const QPointF box_centre = to_px(centre);
        A.label_out = unit_or(A.label.anchor - to_px(mid), unit_or(A.label.anchor - box_centre, QPointF(0, -1)));
        if (A.label.text.size() > kSolid.turn_labels_longer_than)
            A.label.angle_deg = line_angle;

        if (!ticks.offset_text.empty()) {
            A.offset.text = QString::fromStdString(ticks.offset_text);
            A.offset.font = &fig.typography.tick_label;
            const Vec3& end = kJuggled[i][2] == 2 ? e1 : e2;
            A.offset.anchor = to_px(away_from_centre(end, centre, label_shift, i));
            A.offset_out = unit_or(A.offset.anchor - to_px(end), unit_or(A.offset.anchor - box_centre, QPointF(0, -1)));
            A.offset.angle_deg = line_angle;
        }
    }

    // Offsets and axis names, in the order the axes chose their ticks, give
    // way outwards until clear of every text placed before them.
    std::vector<QRectF> placed = taken;
    const auto give_way = [&](TextItem& t, const QPointF& out) {
        const auto p = place(t, dpi);
        if (!p)
            return;
        const QPointF move = travel_until_clear(p->box(), out, placed, gap) * out;
        t.anchor += move;
        placed.push_back(p->box().translated(move));
    };
    for (const int i : order) {
        give_way(L.axes[i].offset, L.axes[i].offset_out);
        give_way(L.axes[i].label, L.axes[i].label_out);
    }

    L.title.text = QString::fromStdString(fig.title);
    L.title.font = &fig.typography.title;
    L.title.anchor = QPointF(L.box.center().x(), L.box.top() - kStyle.title_pad_pt * L.px_per_pt);
    L.title.h = HAlign::Center;
    L.title.v = VAlign::Baseline;
    // The title stays above everything: where it would touch a text, it rises
    // above the highest text beneath it, so that no axis name ends up over it.
    if (const auto p = place(L.title, dpi)) {
        double rise = travel_until_clear(p->box(), QPointF(0, -1), placed, gap);
        if (rise > 0)
            for (const QRectF& r : placed)
                if (r.right() > p->box().left() - gap && r.left() < p->box().right() + gap)
                    rise = std::max(rise, p->box().bottom() - r.top() + gap);
        L.title.anchor.ry() -= rise;
    }
    return L;
}

void draw_decorations(QPainter& painter, const Layout& L, TextOutput output)
{
    const double s = L.px_per_pt;
    for (int i = 0; i < 3; ++i) {
        const auto pen =
            line_pen(kSolid.pane[i], kSolid.pane_edge_pt * s, Qt::FlatCap, Qt::MiterJoin, kSolid.pane_alpha);
        const auto fill = to_qcolor(kSolid.pane[i], kSolid.pane_alpha);
        painter.setPen(pen ? *pen : QPen(Qt::NoPen));
        painter.setBrush(fill ? QBrush(*fill) : QBrush(Qt::NoBrush));
        painter.drawPolygon(L.panes[i]);
    }
    painter.setBrush(Qt::NoBrush);
    const auto axis_pen = line_pen(kStyle.frame, kSolid.axis_line_pt * s, Qt::SquareCap, Qt::RoundJoin);
    const auto grid_pen = line_pen(kStyle.grid, kStyle.grid_width_pt * s, Qt::FlatCap, Qt::RoundJoin);
    const auto tick_pen = line_pen(kStyle.frame, kStyle.tick_width_pt * s, Qt::SquareCap, Qt::RoundJoin);
    for (const AxisDecor& A : L.axes) {
        if (axis_pen) {
            painter.setPen(*axis_pen);
            painter.drawLine(A.line);
        }
        draw(painter, A.label, L.dpi, output);
        draw(painter, A.offset, L.dpi, output);
        if (grid_pen) {
            painter.setPen(*grid_pen);
            for (const QPolygonF& g : A.grid)
                painter.drawPolyline(g);
        }
        if (tick_pen) {
            painter.setPen(*tick_pen);
            for (const QLineF& t : A.ticks)
                painter.drawLine(t);
        }
        for (const TextItem& t : A.tick_labels)
            draw(painter, t, L.dpi, output);
    }
}

// Box of the 3-D box's lines: panes, axis lines, grid and ticks.
QRectF line_bounds(const Layout& L)
{
    QRectF r;
    const auto add_line = [&](const QPolygonF& poly, double width_pt) {
        const double h = width_pt * L.px_per_pt / 2;
        r |= poly.boundingRect().adjusted(-h, -h, h, h);
    };
    for (const QPolygonF& p : L.panes)
        add_line(p, kSolid.pane_edge_pt);
    for (const AxisDecor& A : L.axes) {
        add_line(QPolygonF({A.line.p1(), A.line.p2()}), kSolid.axis_line_pt);
        for (const QPolygonF& g : A.grid)
            add_line(g, kStyle.grid_width_pt);
        for (const QLineF& t : A.ticks)
            add_line(QPolygonF({t.p1(), t.p2()}), kStyle.tick_width_pt);
    }
    return r;
}

QRectF decoration_bounds(const Layout& L)
{
    QRectF r = L.box | line_bounds(L);
    const auto add_text = [&](const TextItem& t) {
        if (const auto p = place(t, L.dpi))
            r |= p->box();
    };
    for (const AxisDecor& A : L.axes) {
        for (const TextItem& t : A.tick_labels)
            add_text(t);
        add_text(A.label);
        add_text(A.offset);
    }
    add_text(L.title);
    return r;
}

void translate(Layout& L, const QPointF& d)
{
    L.box.translate(d);
    for (QPolygonF& p : L.panes)
        p.translate(d);
    for (AxisDecor& A : L.axes) {
        A.line.translate(d);
        for (QPolygonF& g : A.grid)
            g.translate(d);
        for (QLineF& t : A.ticks)
            t.translate(d);
        for (TextItem& t : A.tick_labels)
            t.anchor += d;
        A.label.anchor += d;
        A.offset.anchor += d;
    }
    L.title.anchor += d;
}

// The layout with everything on the canvas, a little in from its edges (the
// window shows nothing beyond them). Where the usual layout already is, it
// stays; else it moves, and if that is not enough the 3-D box shrinks.
Layout fit_layout(const DiagramFigure& fig, const Limits3& lim, const QRectF& canvas, double dpi, const View3D& view)
{
    double zoom = 1;
    Layout L = make_layout(fig, lim, canvas, dpi, view, zoom);
    if (!L.ok)
        return L;
    const double pad = kSolid.canvas_pad_em * fig.typography.tick_label.size_pt * L.px_per_pt;
    const QRectF room = canvas.adjusted(pad, pad, -pad, -pad);
    const auto move_into_room = [&](const QRectF& b) {
        // Centred where it cannot fit, else only as far as needed.
        const auto shift = [](double lo, double hi, double room_lo, double room_hi) {
            if (hi - lo > room_hi - room_lo)
                return (room_lo + room_hi - lo - hi) / 2;
            return std::max(0.0, room_lo - lo) - std::max(0.0, hi - room_hi);
        };
        translate(L,
                  QPointF(shift(b.left(), b.right(), room.left(), room.right()),
                          shift(b.top(), b.bottom(), room.top(), room.bottom())));
    };
    for (int round = 0; round < 8; ++round) {
        const QRectF all = decoration_bounds(L);
        if (room.contains(all))
            return L;
        const QRectF lines = line_bounds(L);
        if ((all.width() <= room.width() && all.height() <= room.height()) || zoom <= kSolid.least_zoom ||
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
        zoom = std::max(kSolid.least_zoom, zoom * std::clamp(f, 0.5, 0.995));
        L = make_layout(fig, lim, canvas, dpi, view, zoom);
    }
    move_into_room(decoration_bounds(L));
    return L;
}

// Whether QPainter output is kept as shapes (files) rather than pixels.
bool vector_target(QPainter& painter)
{
    const QPaintEngine* e = painter.paintEngine();
    if (!e)
        return false;
    switch (e->type()) {
    case QPaintEngine::Pdf:
    case QPaintEngine::SVG:
    case QPaintEngine::Picture: return true;
    default: return false;
    }
}

} // namespace

struct SolidArea::State {
    // From the figure, once.
    bool prepared = false;
    Limits3 limits{};
    std::vector<const ColourSurface*> surfaces; // well formed, in figure order
    std::vector<std::uint32_t> vertex_base; // first vertex of each surface
    size_t vertex_count = 0;
    std::vector<CellRef> cells; // cells with finite corners, colour and some area
    std::vector<QRgb> colours; // one per cell, opaque

    // Per view: the cells projected, in painting order, and their bounds on
    // the projection plane.
    std::optional<View3D> view;
    std::vector<CellQuad> quads;
    QRectF plane_bounds;

    // Per view and placement: the painted cells of raster targets.
    struct LayerKey {
        View3D view;
        PlaneToPixels map;
        QRect region;
        QRectF clip;
        int factor = 0;
        double ratio = 0;
        bool operator==(const LayerKey&) const = default;
    };
    std::optional<LayerKey> layer_key;
    QImage layer;

    // The last layout: painting, bounds and texts ask for the same one.
    struct LayoutKey {
        QRectF canvas;
        double dpi = 0;
        View3D view;
        bool operator==(const LayoutKey&) const = default;
    };
    std::optional<LayoutKey> layout_key;
    Layout last_layout;

    void prepare(const DiagramFigure& fig);
    const Layout& layout(const DiagramFigure& fig, const QRectF& canvas, double dpi, const View3D& v);
    void project(const View3D& v);
    void paint_cells(QPainter& painter, const QRectF& box, double zoom, const QRectF& canvas);
};

const Layout& SolidArea::State::layout(const DiagramFigure& fig, const QRectF& canvas, double dpi, const View3D& v)
{
    const LayoutKey key{canvas, dpi, v};
    if (!layout_key || !(*layout_key == key)) {
        last_layout = fit_layout(fig, limits, canvas, dpi, v);
        layout_key = key;
    }
    return last_layout;
}

void SolidArea::State::prepare(const DiagramFigure& fig)
{
    if (prepared)
        return;
    prepared = true;
    const SolidPlot& solid = solid_of(fig);
    limits = fit_limits(solid.surfaces);
    Vec3 lo, scale;
    for (size_t i = 0; i < 3; ++i) {
        lo[i] = limits[i].lo;
        scale[i] = kBoxAspect[i] / (limits[i].hi - limits[i].lo);
    }
    for (const ColourSurface& s : solid.surfaces) {
        if (!well_formed(s))
            continue;
        const size_t n = s.x.size();
        if (vertex_count + n >= 0xffffffffu)
            break; // beyond any figure the program builds
        const auto base = static_cast<std::uint32_t>(vertex_count);
        surfaces.push_back(&s);
        vertex_base.push_back(base);
        vertex_count += n;
        const auto box_point = [&](size_t v) {
            return Vec3{(s.x[v] - lo[0]) * scale[0], (s.y[v] - lo[1]) * scale[1], (s.z[v] - lo[2]) * scale[2]};
        };
        for (int r = 0; r + 1 < s.rows; ++r)
            for (int c = 0; c + 1 < s.cols; ++c) {
                const size_t v[4] = {s.index(r, c), s.index(r, c + 1), s.index(r + 1, c + 1), s.index(r + 1, c)};
                const RGB& col = s.colours[v[0]];
                if (!has_colour(col))
                    continue; // no colour: the cell is left out
                Vec3 p[4];
                bool ok = true;
                for (int k = 0; k < 4 && ok; ++k) {
                    p[k] = box_point(v[k]);
                    ok = std::isfinite(p[k][0]) && std::isfinite(p[k][1]) && std::isfinite(p[k][2]);
                }
                if (!ok)
                    continue;
                // A cell without area (all corners on one line) shows nothing.
                Vec3 d1, d2;
                for (size_t i = 0; i < 3; ++i) {
                    d1[i] = p[2][i] - p[0][i];
                    d2[i] = p[3][i] - p[1][i];
                }
                const Vec3 x{d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2],
                             d1[0] * d2[1] - d1[1] * d2[0]};
                const auto norm_sq = [](const Vec3& w) { return w[0] * w[0] + w[1] * w[1] + w[2] * w[2]; };
                if (!(norm_sq(x) > 1e-18 * norm_sq(d1) * norm_sq(d2)))
                    continue;
                cells.push_back({static_cast<std::uint32_t>(base + v[0]), static_cast<std::uint32_t>(s.cols)});
                colours.push_back(to_qrgb(col, kStyle.background));
            }
    }
}

void SolidArea::State::project(const View3D& v)
{
    if (view && *view == v)
        return;
    view = v;
    layer_key.reset();
    const Camera3D cam(limits, v);
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> sx(vertex_count, nan), sy(vertex_count, nan);
    std::vector<double> key(vertex_count, std::numeric_limits<double>::quiet_NaN());
    for (size_t s = 0; s < surfaces.size(); ++s) {
        const ColourSurface& surf = *surfaces[s];
        const size_t base = vertex_base[s];
        for (size_t n = 0; n < surf.x.size(); ++n) {
            const Projected p = cam.project(surf.x[n], surf.y[n], surf.z[n]);
            if (!(p.key < 0) || !std::isfinite(p.sx) || !std::isfinite(p.sy))
                continue; // not in front of the eye
            sx[base + n] = static_cast<float>(p.sx);
            sy[base + n] = static_cast<float>(p.sy);
            key[base + n] = p.key;
        }
    }
    // Back to front by the mean depth of each cell's corners.
    std::vector<float> cell_key;
    std::vector<std::uint32_t> ids;
    cell_key.reserve(cells.size());
    ids.reserve(cells.size());
    for (size_t id = 0; id < cells.size(); ++id) {
        const CellRef c = cells[id];
        const double k = (key[c.v00] + key[c.v00 + 1] + key[c.v00 + c.stride] + key[c.v00 + c.stride + 1]) / 4;
        if (!std::isfinite(k))
            continue;
        cell_key.push_back(static_cast<float>(k));
        ids.push_back(static_cast<std::uint32_t>(id));
    }
    const std::vector<std::uint32_t> order = sort_far_to_near(cell_key, ids);

    // Gathered once here so that painting reads them in sequence.
    quads.resize(order.size());
    float lo_x = std::numeric_limits<float>::max(), hi_x = -lo_x, lo_y = lo_x, hi_y = -lo_x;
    for (size_t n = 0; n < order.size(); ++n) {
        const CellRef c = cells[order[n]];
        const std::uint32_t corner[4] = {c.v00, c.v00 + 1, c.v00 + c.stride + 1, c.v00 + c.stride};
        CellQuad& q = quads[n];
        for (int k = 0; k < 4; ++k) {
            q.x[k] = sx[corner[k]];
            q.y[k] = sy[corner[k]];
            lo_x = std::min(lo_x, q.x[k]);
            hi_x = std::max(hi_x, q.x[k]);
            lo_y = std::min(lo_y, q.y[k]);
            hi_y = std::max(hi_y, q.y[k]);
        }
        q.colour = colours[order[n]];
    }
    plane_bounds = quads.empty() ? QRectF() : QRectF(QPointF(lo_x, lo_y), QPointF(hi_x, hi_y));
}

void SolidArea::State::paint_cells(QPainter& painter, const QRectF& box, double zoom, const QRectF& canvas)
{
    if (quads.empty())
        return;
    const ScreenMap map(box, zoom);

    if (vector_target(painter)) {
        // Shapes for files that keep them; each cell's outline is stroked in
        // its own colour so that viewers show no hairlines between cells.
        painter.save();
        painter.setClipRect(box, Qt::IntersectClip);
        painter.setRenderHint(QPainter::Antialiasing, true);
        for (const CellQuad& q : quads) {
            QPointF pts[4];
            for (int k = 0; k < 4; ++k)
                pts[k] = map(Projected{q.x[k], q.y[k], 0});
            const QColor col = QColor::fromRgb(q.colour);
            painter.setPen(QPen(col, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            painter.setBrush(col);
            painter.drawPolygon(pts, 4);
        }
        painter.restore();
        return;
    }

    // Pixels: scan-convert into an image at the device's own resolution when
    // the painter only scales and shifts (HiDPI included), else in user space.
    const QTransform T = painter.deviceTransform();
    const bool device_res = T.type() <= QTransform::TxScale && T.m11() > 0 && T.m11() == T.m22();
    const double ratio = device_res ? T.m11() : 1.0;
    const double tx = device_res ? T.dx() : 0.0, ty = device_res ? T.dy() : 0.0;
    const auto to_dev = [&](const QRectF& r) {
        return QRectF(r.left() * ratio + tx, r.top() * ratio + ty, r.width() * ratio, r.height() * ratio);
    };
    const QRectF clip_dev = to_dev(box) & to_dev(canvas);

    // Device px = a x + b on the projection plane (y flips).
    const double a = ratio * map.k, b = ratio * map.x0 + tx, c = -ratio * map.k, d = ratio * map.y0 + ty;
    const QRectF cells_dev(QPointF(a * plane_bounds.left() + b, c * plane_bounds.bottom() + d),
                           QPointF(a * plane_bounds.right() + b, c * plane_bounds.top() + d));
    const QRect region = (clip_dev & cells_dev.adjusted(-1, -1, 1, 1)).toAlignedRect();
    if (region.isEmpty())
        return;
    const double area = static_cast<double>(region.width()) * region.height();
    // 3 x 3 samples smooth the outline well enough on screen; larger images
    // (files at high dpi) need fewer per pixel and keep the work bounded.
    const int factor = area <= 1 << 20 ? 3 : area <= 4 << 20 ? 2 : 1;

    const PlaneToPixels to_layer{static_cast<float>(a), static_cast<float>(b - region.left()), static_cast<float>(c),
                                 static_cast<float>(d - region.top())};
    const LayerKey key{*view, to_layer, region, clip_dev.translated(-region.topLeft()), factor, ratio};
    if (!layer_key || !(*layer_key == key)) {
        layer = render_cells(quads, to_layer, region.size(), key.clip, factor);
        layer.setDevicePixelRatio(ratio);
        layer_key = key;
    }
    painter.drawImage(QPointF((region.left() - tx) / ratio, (region.top() - ty) / ratio), layer);
}

SolidArea::SolidArea(const DiagramFigure& figure) : figure_(figure), state_(std::make_unique<State>()) { }
SolidArea::~SolidArea() = default;

void SolidArea::paint(QPainter& painter, const QRectF& canvas_px, double dpi, const View3D& view,
                      TextOutput output) const
{
    State& st = *state_;
    st.prepare(figure_);
    const Layout& L = st.layout(figure_, canvas_px, dpi, view);
    if (!L.ok)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    draw_decorations(painter, L, output);
    st.project(view);
    st.paint_cells(painter, L.box, L.zoom, canvas_px);
    draw(painter, L.title, dpi, output);
    painter.restore();
}

QRectF SolidArea::drawn_bounds(const QRectF& canvas_px, double dpi, const View3D& view) const
{
    State& st = *state_;
    st.prepare(figure_);
    const Layout& L = st.layout(figure_, canvas_px, dpi, view);
    if (!L.ok)
        return {};
    // Cells never leave the box, which is included.
    return decoration_bounds(L);
}

std::vector<TextBox> SolidArea::tick_labels(const QRectF& canvas_px, double dpi, const View3D& view) const
{
    std::vector<TextBox> out = texts(canvas_px, dpi, view);
    std::erase_if(out, [](const TextBox& t) { return t.role != TextRole::TickLabel; });
    return out;
}

std::vector<TextBox> SolidArea::texts(const QRectF& canvas_px, double dpi, const View3D& view) const
{
    State& st = *state_;
    st.prepare(figure_);
    const Layout& L = st.layout(figure_, canvas_px, dpi, view);
    std::vector<TextBox> out;
    if (!L.ok)
        return out;
    const auto add = [&](TextRole role, int axis, const TextItem& t) {
        if (const auto p = place(t, dpi))
            out.push_back({role, axis, t.text, p->box()});
    };
    for (int i = 0; i < 3; ++i) {
        for (const TextItem& t : L.axes[i].tick_labels)
            add(TextRole::TickLabel, i, t);
        add(TextRole::Offset, i, L.axes[i].offset);
        add(TextRole::AxisLabel, i, L.axes[i].label);
    }
    add(TextRole::Title, -1, L.title);
    return out;
}

} // namespace virelle::plot
