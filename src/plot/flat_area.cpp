#include "plot/flat_area.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <numbers>

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>

#include "figure/visit.h"
#include "memory/large_blocks.h"
#include "plot/finite.h"
#include "plot/markers.h"

namespace virelle::plot {

namespace {

// ---- Layout ---------------------------------------------------------------

double span(const AxisRange& r)
{
    return std::abs(r.hi - r.lo);
}

// View limits of one axis: explicit, else the raster's extent. Limits that
// cannot be drawn (not finite, or no width) are replaced by ones that can.
AxisRange raw_range(const std::optional<AxisRange>& lim, double first, double last)
{
    AxisRange r = lim ? *lim : AxisRange{first, last};
    if (!finite(r.lo) || !finite(r.hi) || !finite(r.hi - r.lo)) {
        // Fall back to the raster's extent, then to the unit range.
        r = AxisRange{first, last};
        if (!finite(r.lo) || !finite(r.hi) || !finite(r.hi - r.lo))
            r = AxisRange{0, 1};
    }
    return r;
}

bool degenerate(const AxisRange& r)
{
    return span(r) <= std::max(std::abs(r.lo), std::abs(r.hi)) * 1e-12;
}

// A range without width is widened about its value: to the other axis's
// span when that has one (an equal-aspect plot then stays square), else by 5 %
// of the value, or by 1 about 0.
void widen(AxisRange& r, const AxisRange& other)
{
    if (!degenerate(r))
        return;
    const double half = !degenerate(other) ? span(other) / 2 : (r.lo == 0 ? 1.0 : std::abs(r.lo) * 0.05);
    const double mid = r.lo;
    r = AxisRange{mid - half, mid + half};
}

// The plot area in the subplot box and its view limits; with equal aspect
// the box narrows or shortens about its centre and the limits stay.
AxisMap fit_axis_map(const FlatPlot& plot, const PlotStyle& style, const QRectF& canvas)
{
    const double W = canvas.width(), H = canvas.height();
    const ColourRaster& r = plot.raster;
    AxisMap m;
    m.x = raw_range(plot.x_limits, r.x_first, r.x_last);
    m.y = raw_range(plot.y_limits, r.y_first, r.y_last);
    const AxisRange x0 = m.x, y0 = m.y;
    widen(m.x, y0);
    widen(m.y, x0);

    QRectF box(QPointF(canvas.left() + style.box_left * W, canvas.top() + (1 - style.box_top) * H),
               QPointF(canvas.left() + style.box_right * W, canvas.top() + (1 - style.box_bottom) * H));
    if (plot.equal_aspect) {
        const double wanted = span(m.y) / span(m.x);
        QSizeF s = box.size();
        if (s.height() / s.width() > wanted)
            s.setHeight(s.width() * wanted);
        else
            s.setWidth(s.height() / wanted);
        const QPointF c = box.center();
        box = QRectF(c.x() - s.width() / 2, c.y() - s.height() / 2, s.width(), s.height());
    }
    m.area = box;
    return m;
}

// A text of the flat area: aligned, then turned about its anchor.
void add_text(std::vector<AreaText>& out, TextRole role, int axis, const std::string& text,
              const std::optional<TextFont>& font, QPointF anchor, HAlign h, VPlace v, double angle_deg = 0)
{
    if (!font)
        return;
    if (auto p =
            place_text(TextSpec{QString::fromStdString(text), *font, anchor, h, v, angle_deg, Turn::AfterAligning}))
        out.push_back({role, axis, std::move(*p)});
}

std::optional<TextFont> font_of(const FontSpec& f, double dpi)
{
    return text_font(f.family, f.size_pt, f.bold, dpi);
}

// The tick labels of one axis along its side of the frame: x labels centred
// below their ticks, y labels right-aligned left of them. Returns how far
// they reach from the frame: from `reach`, the x labels' lowest bottom or
// the y labels' leftmost left.
double place_tick_labels(std::vector<AreaText>& out, int axis, const AxisTicks& ticks, const AxisMap& m,
                         const std::optional<TextFont>& font, double gap, double reach)
{
    const bool y = axis == 1;
    for (size_t i = 0; i < ticks.visible.size(); ++i) {
        const double t = ticks.visible[i];
        const QPointF anchor =
            y ? QPointF(m.area.left() - gap, m.y_to_pixel(t)) : QPointF(m.x_to_pixel(t), m.area.bottom() + gap);
        const size_t before = out.size();
        add_text(out, TextRole::TickLabel, axis, ticks.labels[i], font, anchor, y ? HAlign::Right : HAlign::Center,
                 y ? VPlace::CenterBaseline : VPlace::Top);
        if (out.size() > before) {
            const QRectF& b = out.back().placed.box();
            reach = y ? std::min(reach, b.left()) : std::max(reach, b.bottom());
        }
    }
    return reach;
}

} // namespace

FlatLayout make_flat_layout(const DiagramFigure& figure, const FlatPlot& plot, const PlotStyle& style,
                            const QRectF& canvas, double dpi)
{
    FlatLayout L;
    L.px_per_pt = dpi / 72.0;
    const double k = L.px_per_pt;
    L.map = fit_axis_map(plot, style, canvas);
    const AxisMap& m = L.map;
    const FigureTypography& ty = figure.typography;

    // Ticks and their labels, scale texts, axis labels.
    std::optional<QRectF> y_offset_box;
    if (!plot.axes_hidden) {
        const FontSpec& tf = ty.tick_label;
        const auto tick_font = font_of(tf, dpi);
        L.x_ticks = make_ticks(m.x.lo, m.x.hi, tick_bins(m.area.width() / k, tf.size_pt, false));
        L.y_ticks = make_ticks(m.y.lo, m.y.hi, tick_bins(m.area.height() / k, tf.size_pt, true));
        const double gap = (style.tick_length_pt + style.tick_pad_pt) * k;
        const double tick_end = style.tick_length_pt * k;
        const double x_labels_bottom =
            place_tick_labels(L.decoration, 0, L.x_ticks, m, tick_font, gap, m.area.bottom() + tick_end);
        const double y_labels_left =
            place_tick_labels(L.decoration, 1, L.y_ticks, m, tick_font, gap, m.area.left() - tick_end);

        // Scale texts ("1e6") of axes whose labels are scaled.
        add_text(L.decoration, TextRole::Offset, 0, L.x_ticks.offset_text, tick_font,
                 QPointF(m.area.right(), x_labels_bottom + style.offset_text_pad_pt * k), HAlign::Right, VPlace::Top);
        const size_t before = L.decoration.size();
        add_text(L.decoration, TextRole::Offset, 1, L.y_ticks.offset_text, tick_font,
                 QPointF(m.area.left(), m.area.top() - style.offset_text_pad_pt * k), HAlign::Left, VPlace::Baseline);
        if (L.decoration.size() > before)
            y_offset_box = L.decoration.back().placed.box();

        const auto label_font = font_of(ty.axis_label, dpi);
        add_text(L.decoration, TextRole::AxisLabel, 0, plot.x_label, label_font,
                 QPointF(m.area.center().x(), x_labels_bottom + style.axis_label_pad_pt * k), HAlign::Center,
                 VPlace::Top);
        // Turned a quarter counter-clockwise; its descender side faces the
        // tick labels.
        add_text(L.decoration, TextRole::AxisLabel, 1, plot.y_label, label_font,
                 QPointF(y_labels_left - style.axis_label_pad_pt * k, m.area.center().y()), HAlign::Center,
                 VPlace::Bottom, 90);
    }

    // The title, above the y scale text when there is one.
    double title_base = m.area.top();
    if (y_offset_box)
        title_base = std::min(title_base, y_offset_box->top());
    add_text(L.decoration, TextRole::Title, -1, figure.title, font_of(ty.title, dpi),
             QPointF(m.area.center().x(), title_base - style.title_pad_pt * k), HAlign::Center, VPlace::Baseline);

    // The figure's own texts. One placed absurdly far off the canvas is a
    // builder's fault; drawing it would only make a save crop absurdly large.
    const double W = canvas.width(), H = canvas.height();
    const QRectF reach = canvas.adjusted(-W, -H, W, H);
    for (const FigureElement& e : plot.elements) {
        const auto* ft = std::get_if<FigureText>(&e);
        if (!ft)
            continue;
        const QPointF anchor = m.to_pixel(ft->position);
        if (!finite(anchor) || !reach.contains(anchor))
            continue;
        const auto font = text_font(ft->family.value_or(std::string(style.default_family)), ft->size_pt, false, dpi);
        add_text(L.texts, TextRole::Element, -1, ft->text, font, anchor, ft->h_align, to_vplace(ft->v_align));
    }

    // Overlay texts last: they give way to everything above.
    std::vector<const AreaText*> placed;
    for (const auto* list : {&L.decoration, &L.texts})
        for (const AreaText& t : *list)
            placed.push_back(&t);
    L.overlay = lay_out_overlay_texts(plot, m, style, dpi, placed);
    return L;
}

// ---- Painting -------------------------------------------------------------

namespace {

// Centre of a line `width_px` wide on the pixel grid, so thin frame and grid
// lines come out crisp instead of smeared over two pixels.
double snap(double v, double width_px)
{
    const long n = std::max(1L, std::lround(width_px));
    return (n % 2) ? std::floor(v) + 0.5 : std::round(v);
}

// Liang-Barsky: cuts the segment a-b to r; false when nothing is left. An end
// that is not cut keeps its exact value, so consecutive pieces still join.
bool clip_segment(QPointF& a, QPointF& b, const QRectF& r)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    double t0 = 0, t1 = 1;
    auto edge = [&](double p, double q) {
        if (p == 0)
            return q >= 0;
        const double t = q / p;
        if (p < 0) {
            if (t > t1)
                return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0)
                return false;
            t1 = std::min(t1, t);
        }
        return true;
    };
    if (!edge(-dx, a.x() - r.left()) || !edge(dx, r.right() - a.x()) || !edge(-dy, a.y() - r.top()) ||
        !edge(dy, r.bottom() - a.y()))
        return false;
    const QPointF a0 = a;
    if (t1 < 1)
        b = QPointF(a0.x() + t1 * dx, a0.y() + t1 * dy);
    if (t0 > 0)
        a = QPointF(a0.x() + t0 * dx, a0.y() + t0 * dy);
    return true;
}

// A polyline in device px, broken at points that are not finite and cut to
// `bounds` (a margin wider than the plot area, which the painter clips to).
QPainterPath clipped_polyline(const std::vector<QPointF>& pts, const QRectF& bounds)
{
    QPainterPath path;
    bool open = false; // the path's current end is the previous segment's end
    for (size_t i = 1; i < pts.size(); ++i) {
        QPointF a = pts[i - 1], b = pts[i];
        if (!finite(a) || !finite(b) || !clip_segment(a, b, bounds)) {
            open = false;
            continue;
        }
        if (!open || a != pts[i - 1])
            path.moveTo(a);
        path.lineTo(b);
        open = (b == pts[i]);
    }
    return path;
}

// The raster's pixels as a picture whose row 0 is the raster's row 0 (the
// bottom of the plot, so the picture stands upside down). The builders
// packed them already in QRgb's layout: when every sample has a colour the
// picture reads the raster's own memory, which the figure keeps for as long
// as the area lives; otherwise it is a copy with `none` for the samples
// without colour.
QImage raster_image(const ColourRaster& raster, const RGB& none)
{
    if (!raster.complete())
        return {};
    const std::uint32_t* pixels = raster.pixels.data();
    std::uint32_t alpha = 0xffu; // the alphas of all pixels together, so the loop vectorises
    for (size_t k = 0; k < raster.pixels.size(); ++k)
        alpha &= pixels[k] >> 24;
    if (alpha == 0xffu)
        return QImage(reinterpret_cast<const uchar*>(pixels), raster.cols, raster.rows,
                      static_cast<qsizetype>(raster.cols) * 4, QImage::Format_RGB32);
    QImage img = memory::new_image(QSize(raster.cols, raster.rows), QImage::Format_RGB32);
    if (img.isNull())
        return {};
    const QRgb background = to_qrgb(none, none);
    for (int j = 0; j < raster.rows; ++j) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(j));
        const std::uint32_t* src = pixels + raster.index(j, 0);
        for (int i = 0; i < raster.cols; ++i)
            line[i] = pixel_has_colour(src[i]) ? src[i] : background;
    }
    return img;
}

void draw_grid(QPainter& p, const FlatLayout& L, const PlotStyle& style)
{
    const AxisMap& m = L.map;
    const double w = style.grid_width_pt * L.px_per_pt;
    auto pen = line_pen(style.grid, w, Qt::FlatCap, Qt::MiterJoin, style.grid_alpha);
    if (!pen)
        return;
    pen->setDashPattern({style.grid_dash_on, style.grid_dash_off});
    p.save();
    p.setClipRect(m.area, Qt::IntersectClip);
    p.setPen(*pen);
    // Vertical lines run upwards and horizontal ones rightwards, so the
    // dashes start at the bottom and left edges.
    for (double t : L.x_ticks.visible) {
        const double x = snap(m.x_to_pixel(t), w);
        p.drawLine(QPointF(x, m.area.bottom()), QPointF(x, m.area.top()));
    }
    for (double t : L.y_ticks.visible) {
        const double y = snap(m.y_to_pixel(t), w);
        p.drawLine(QPointF(m.area.left(), y), QPointF(m.area.right(), y));
    }
    p.restore();
}

void draw_line(QPainter& p, const FigureLine& line, const AxisMap& m, double k)
{
    const auto pen = line_pen(line.colour, line.width_pt * k, Qt::SquareCap, Qt::RoundJoin);
    if (!pen)
        return;
    const double w = pen->widthF();
    std::vector<QPointF> pts;
    pts.reserve(line.points.size());
    for (const PointF& q : line.points)
        pts.push_back(m.to_pixel(q));
    const double margin = 2 * w + 2;
    const QPainterPath path = clipped_polyline(pts, m.area.adjusted(-margin, -margin, margin, margin));
    if (path.isEmpty())
        return;
    p.setPen(*pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void draw_polygon(QPainter& p, const PolygonOutline& polygon, const AxisMap& m, double k)
{
    auto pen = line_pen(polygon.colour, polygon.width_pt * k, Qt::SquareCap, Qt::RoundJoin);
    if (!pen || polygon.points.size() < 2)
        return;
    if (!polygon.dash.empty() && polygon.dash.size() % 2 == 0)
        pen->setDashPattern(QList<qreal>(polygon.dash.begin(), polygon.dash.end()));
    const double w = pen->widthF(), margin = 2 * w + 2;
    const QRectF bounds = m.area.adjusted(-margin, -margin, margin, margin);
    std::vector<QPointF> pts;
    pts.reserve(polygon.points.size() + 1);
    for (const PointF& q : polygon.points)
        pts.push_back(m.to_pixel(q));
    QPainterPath path;
    if (std::all_of(pts.begin(), pts.end(), [&](QPointF q) { return finite(q) && bounds.contains(q); })) {
        // Wholly near the plot area: one closed path, joined at every corner.
        path.addPolygon(QPolygonF(QList<QPointF>(pts.begin(), pts.end())));
        path.closeSubpath();
    } else {
        pts.push_back(pts.front());
        path = clipped_polyline(pts, bounds);
    }
    if (path.isEmpty())
        return;
    p.setPen(*pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void draw_reference_line(QPainter& p, const ReferenceLine& ref, const AxisMap& m, double k)
{
    const auto pen = line_pen(ref.colour, ref.width_pt * k, Qt::SquareCap, Qt::RoundJoin);
    if (!pen || !finite(ref.at))
        return;
    const double w = pen->widthF();
    p.setPen(*pen);
    if (ref.orientation == ReferenceLine::Orientation::Horizontal) {
        const double y = m.y_to_pixel(ref.at);
        if (y < m.area.top() - w || y > m.area.bottom() + w)
            return;
        p.drawLine(QPointF(m.area.left(), y), QPointF(m.area.right(), y));
    } else {
        const double x = m.x_to_pixel(ref.at);
        if (x < m.area.left() - w || x > m.area.right() + w)
            return;
        p.drawLine(QPointF(x, m.area.bottom()), QPointF(x, m.area.top()));
    }
}

void draw_dot(QPainter& p, const DotMarker& dot, const AxisMap& m, double k)
{
    const QPointF c = m.to_pixel(dot.centre);
    const double d = dot.diameter_pt * k, ew = dot.edge_width_pt * k;
    if (!finite(c) || !(d > 0) || !finite(d))
        return;
    const double reach = d / 2 + (finite(ew) ? std::max(ew, 0.0) : 0.0) + 1;
    if (!m.area.adjusted(-reach, -reach, reach, reach).contains(c))
        return;
    const auto fill = to_qcolor(dot.fill);
    const auto edge = line_pen(dot.edge, ew, Qt::SquareCap, Qt::RoundJoin);
    if (!fill && !edge)
        return;
    p.setBrush(fill ? QBrush(*fill) : QBrush(Qt::NoBrush));
    p.setPen(edge ? *edge : QPen(Qt::NoPen));
    p.drawEllipse(c, d / 2, d / 2);
}

void draw_circle(QPainter& p, const CircleOutline& circle, const AxisMap& m, double k)
{
    const QPointF c = m.to_pixel(circle.centre);
    const double rx = m.x_length_to_pixels(circle.radius);
    const double ry = m.y_length_to_pixels(circle.radius);
    const auto pen = line_pen(circle.colour, circle.width_pt * k, Qt::SquareCap, Qt::RoundJoin);
    if (!pen || !finite(c) || !finite(rx) || !finite(ry) || !(circle.radius > 0))
        return;
    const double w = pen->widthF();
    const QRectF bbox(c.x() - rx - w, c.y() - ry - w, 2 * (rx + w), 2 * (ry + w));
    if (!bbox.intersects(m.area))
        return;
    p.setPen(*pen);
    p.setBrush(Qt::NoBrush);
    if (std::max(rx, ry) < 1e5) {
        p.drawEllipse(c, rx, ry);
        return;
    }
    // A huge circle crosses the plot area as a gentle arc; paint it as a cut
    // polygon rather than hand the painter coordinates it cannot rasterise.
    const int n = 20000;
    std::vector<QPointF> pts;
    pts.reserve(n + 1);
    for (int i = 0; i <= n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        pts.emplace_back(c.x() + rx * std::cos(a), c.y() - ry * std::sin(a));
    }
    const double margin = 2 * w + 2;
    p.drawPath(clipped_polyline(pts, m.area.adjusted(-margin, -margin, margin, margin)));
}

// Lines, dots, circles, polygons and markers in the figure's order, cut at
// the plot area.
void draw_elements(QPainter& p, const FlatPlot& plot, const FlatLayout& L, const PaintTarget& target)
{
    const double k = L.px_per_pt;
    p.save();
    p.setClipRect(L.map.area, Qt::IntersectClip);
    std::vector<const ShapeMarker*> markers; // a run of consecutive markers, painted together
    const auto flush_markers = [&] {
        draw_markers(p, markers, L.map, k, target);
        markers.clear();
    };
    for (const FigureElement& e : plot.elements) {
        // Any other element ends a run of markers.
        if (!std::holds_alternative<ShapeMarker>(e))
            flush_markers();
        match(
            e, [&](const ShapeMarker& marker) { markers.push_back(&marker); },
            [&](const FigureLine& line) { draw_line(p, line, L.map, k); },
            [&](const ReferenceLine& ref) { draw_reference_line(p, ref, L.map, k); },
            [&](const DotMarker& dot) { draw_dot(p, dot, L.map, k); },
            [&](const CircleOutline& circle) { draw_circle(p, circle, L.map, k); },
            [&](const PolygonOutline& polygon) { draw_polygon(p, polygon, L.map, k); },
            // Layers of their own: the figure's texts over everything and
            // never cut (make_flat_layout), the labels where they find room
            // (lay_out_overlay_texts).
            Ignore<FigureText, OverlayLabel>{});
    }
    flush_markers();
    p.restore();
}

void draw_frame(QPainter& p, const FlatLayout& L, const PlotStyle& style)
{
    const AxisMap& m = L.map;
    const double k = L.px_per_pt;
    const double sw = style.spine_width_pt * k;
    const double l = snap(m.area.left(), sw), r = snap(m.area.right(), sw);
    const double t = snap(m.area.top(), sw), b = snap(m.area.bottom(), sw);

    const double tw = style.tick_width_pt * k, tl = style.tick_length_pt * k;
    if (const auto pen = line_pen(style.frame, tw, Qt::FlatCap, Qt::MiterJoin)) {
        p.setPen(*pen);
        for (double v : L.x_ticks.visible) {
            const double x = snap(m.x_to_pixel(v), tw);
            p.drawLine(QPointF(x, b), QPointF(x, b + tl));
        }
        for (double v : L.y_ticks.visible) {
            const double y = snap(m.y_to_pixel(v), tw);
            p.drawLine(QPointF(l, y), QPointF(l - tl, y));
        }
    }
    if (const auto pen = line_pen(style.frame, sw, Qt::SquareCap, Qt::MiterJoin)) {
        p.setPen(*pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(QPointF(l, t), QPointF(r, b)));
    }
}

const FlatPlot& flat_of(const DiagramFigure& figure)
{
    static const FlatPlot empty;
    const FlatPlot* flat = figure.flat();
    return flat ? *flat : empty;
}

} // namespace

FlatArea::FlatArea(const DiagramFigure& figure, const PlotStyle& style) :
    figure_(figure), plot_(flat_of(figure)), style_(style), raster_(raster_image(plot_.raster, style_.background))
{
}

FlatArea::~FlatArea() = default;

const FlatLayout& FlatArea::layout(const QRectF& canvas, double dpi) const
{
    if (!layout_ || layout_canvas_ != canvas || layout_dpi_ != dpi) {
        layout_ = make_flat_layout(figure_, plot_, style_, canvas, dpi);
        layout_canvas_ = canvas;
        layout_dpi_ = dpi;
    }
    return *layout_;
}

const QImage& FlatArea::mirrored_raster(bool mirror_x, bool mirror_y) const
{
    if (!mirrored_ || mirrored_->x != mirror_x || mirrored_->y != mirror_y) {
        // Always a picture of its own: a vector device may keep what it is
        // given longer than the figure whose memory raster_ may read.
        QImage turned = mirror_x || mirror_y ? raster_.mirrored(mirror_x, mirror_y) : raster_.copy();
        if (turned.isNull())
            throw std::bad_alloc();
        mirrored_ = Mirrored{mirror_x, mirror_y, std::move(turned)};
    }
    return mirrored_->image;
}

void FlatArea::draw_raster(QPainter& p, const FlatLayout& L, const PaintTarget& target) const
{
    const ColourRaster& r = plot_.raster;
    if (raster_.isNull())
        return;
    const AxisMap& m = L.map;
    // Column 0 sits at x first and row 0 at y first, wherever the view puts
    // them; the picture's row 0 is the raster's row 0.
    const double l = m.x_to_pixel(r.x_first), rt = m.x_to_pixel(r.x_last);
    const double b = m.y_to_pixel(r.y_first), t = m.y_to_pixel(r.y_last);
    if (!finite(l) || !finite(rt) || !finite(b) || !finite(t) || !(std::abs(rt - l) > 0) || !(std::abs(b - t) > 0))
        return; // a raster without width or height covers nothing

    const QTransform T = p.deviceTransform();
    if (target.pixels() && on_pixel_grid(T)) {
        // Pixels: placed by our own rule in device pixels (HiDPI included)
        // and drawn one to one, so nothing resamples them again.
        const double s = T.m11(), dx = T.dx(), dy = T.dy();
        const auto dev_x = [&](double v) { return v * s + dx; };
        const auto dev_y = [&](double v) { return v * s + dy; };
        const auto whole = [](double v) { return static_cast<int>(std::clamp(std::floor(v + 0.5), -1e9, 1e9)); };
        const QRect clip(QPoint(whole(dev_x(m.area.left())), whole(dev_y(m.area.top()))),
                         QPoint(whole(dev_x(m.area.right())) - 1, whole(dev_y(m.area.bottom())) - 1));
        // The picture's row 0 lies at y first (b).
        const double x0 = dev_x(l), x1 = dev_x(rt), y0 = dev_y(b), y1 = dev_y(t);
        // A picture being painted (a file's) takes the pixels straight into
        // its memory, without a placed picture of them in between. That is
        // what drawing the placed picture gives whatever lies beneath: its
        // pixels are opaque and land one to one on whole device pixels, so
        // a painter that draws plainly (no clip, source over, fully opaque)
        // replaces what it covers with them.
        if (target.image && p.device() == static_cast<QPaintDevice*>(target.image) && !p.hasClipping() &&
            p.compositionMode() == QPainter::CompositionMode_SourceOver && p.opacity() == 1.0 &&
            place_raster_onto(*target.image, raster_, x0, x1, y0, y1, clip))
            return;
        if (!placed_ || placed_->x0 != x0 || placed_->x1 != x1 || placed_->y0 != y0 || placed_->y1 != y1 ||
            placed_->clip != clip) {
            placed_.reset();
            placed_ = Placed{x0, x1, y0, y1, clip, place_raster(raster_, x0, x1, y0, y1, clip)};
            placed_->raster.image.setDevicePixelRatio(s);
        }
        const PlacedRaster& shown = placed_->raster;
        if (shown.image.isNull())
            return;
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(QPointF((shown.at.x() - dx) / s, (shown.at.y() - dy) / s), shown.image);
        p.restore();
        return;
    }

    // Targets that keep shapes (and pixels under a transform that turns or
    // skews) get the samples themselves, placed exactly; only the whole
    // cells under the plot area go in (narrow limits could otherwise ask for
    // more room than a painter can address).
    // The picture stands upside down: turned unless the view's y runs
    // downwards.
    const bool mx = rt<l, my = t> b;
    const QImage& image = mirrored_raster(mx, !my);
    const QRectF cells = QRectF(QPointF(l, t), QPointF(rt, b)).normalized();
    const QRectF visible = cells.intersected(m.area);
    if (visible.isEmpty())
        return;
    const int K = image.width(), R = image.height();
    const double cw = cells.width() / K, ch = cells.height() / R;
    const auto cell_index = [](double v, int lo, int hi) {
        return static_cast<int>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi)));
    };
    const int c0 = cell_index(std::floor((visible.left() - cells.left()) / cw), 0, K - 1);
    const int c1 = cell_index(std::ceil((visible.right() - cells.left()) / cw), c0 + 1, K);
    const int r0 = cell_index(std::floor((visible.top() - cells.top()) / ch), 0, R - 1);
    const int r1 = cell_index(std::ceil((visible.bottom() - cells.top()) / ch), r0 + 1, R);
    const QRectF source(c0, r0, c1 - c0, r1 - r0);
    const QRectF part(cells.left() + c0 * cw, cells.top() + r0 * ch, (c1 - c0) * cw, (r1 - r0) * ch);
    const double sx = std::hypot(T.m11(), T.m12()), sy = std::hypot(T.m21(), T.m22());
    const bool shrink = cells.width() * sx < K || cells.height() * sy < R;
    p.save();
    p.setClipRect(m.area, Qt::IntersectClip);
    // The viewer resamples: let it smooth only where the picture is smaller
    // than the samples, so that enlarged cells stay flat.
    p.setRenderHint(QPainter::SmoothPixmapTransform, shrink);
    p.drawImage(part, image, source);
    p.restore();
}

void FlatArea::paint(QPainter& painter, const QRectF& canvas, double dpi, const PaintTarget& target) const
{
    const FlatLayout& L = layout(canvas, dpi);
    const bool axes = !plot_.axes_hidden;
    draw_raster(painter, L, target);
    if (axes && plot_.grid)
        draw_grid(painter, L, style_);
    draw_elements(painter, plot_, L, target);
    draw_overlay_texts(painter, L, target);
    if (axes)
        draw_frame(painter, L, style_);
    if (const auto colour = to_qcolor(style_.text)) {
        for (const AreaText& t : L.decoration)
            draw_text(painter, t.placed, *colour, target);
        // Texts lie over every line, dot and circle and are never cut.
        for (const AreaText& t : L.texts)
            draw_text(painter, t.placed, *colour, target);
    }
}

// Overlay labels and legend: over the figure's lines and markers, under the
// frame and every other text.
void FlatArea::draw_overlay_texts(QPainter& p, const FlatLayout& L, const PaintTarget& target) const
{
    draw_overlay_labels(p, L.overlay.labels, plot_, L.map, style_, target);
    if (L.overlay.legend)
        draw_legend(p, *L.overlay.legend, style_, L.px_per_pt, target);
}

QRectF FlatArea::drawn_bounds(const QRectF& canvas, double dpi) const
{
    const FlatLayout& L = layout(canvas, dpi);
    QRectF box = L.map.area.adjusted(-1, -1, 1, 1); // edge pixels the raster partly covers
    if (!plot_.axes_hidden) {
        // Frame with its line width, and the ticks below and left of it.
        // Half the line width, the snap to the pixel grid and the pixel the
        // anti-aliased edge touches.
        const double half = style_.spine_width_pt * L.px_per_pt / 2 + 1.5;
        const double tick = style_.tick_length_pt * L.px_per_pt + 1;
        box = box.adjusted(-std::max(half, L.y_ticks.visible.empty() ? half : tick), -half, half,
                           std::max(half, L.x_ticks.visible.empty() ? half : tick));
    }
    // Text boxes are exact outlines; the anti-aliased rim touches one more pixel.
    for (const auto* list : {&L.decoration, &L.texts, &L.overlay.labels})
        for (const AreaText& t : *list)
            box = box.united(t.placed.box().adjusted(-1, -1, 1, 1));
    if (L.overlay.legend) {
        const double frame = style_.legend_frame_width_pt * L.px_per_pt / 2 + 1;
        box = box.united(L.overlay.legend->box.adjusted(-frame, -frame, frame, frame));
    }
    return box;
}

} // namespace virelle::plot
