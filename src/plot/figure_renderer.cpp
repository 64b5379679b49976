#include "plot/figure_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include <QFont>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include "plot/solid_area.h"
#include "plot/style.h"
#include "plot/text.h"
#include "plot/ticks.h"

namespace virelle::plot {

namespace {

// The one look of every figure until a renderer is given its own.
const PlotStyle kStyle{};

bool finite(double v)
{
    return std::isfinite(v);
}
bool finite(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Centre of a line `width_px` wide on the pixel grid, so thin frame and grid
// lines come out crisp instead of smeared over two pixels.
double snap(double v, double width_px)
{
    const long n = std::max(1L, std::lround(width_px));
    return (n % 2) ? std::floor(v) + 0.5 : std::round(v);
}

// A text of the flat area: aligned, then turned about its anchor.
std::optional<PlacedText> place(const QString& text, const std::optional<TextFont>& font, QPointF anchor, HAlign h,
                                VPlace v, double angle_deg = 0)
{
    if (!font)
        return std::nullopt;
    return place_text(TextSpec{text, *font, anchor, h, v, angle_deg, Turn::AfterAligning});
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

// View limits of one axis: explicit, else the raster's extent. Limits that
// cannot be drawn (not finite, or no width) are replaced by ones that can.
struct Range {
    double lo = 0, hi = 1;
    double span() const { return std::abs(hi - lo); }
};

Range raw_range(const std::optional<AxisRange>& lim, double first, double last)
{
    Range r = lim ? Range{lim->lo, lim->hi} : Range{first, last};
    if (!finite(r.lo) || !finite(r.hi) || !finite(r.hi - r.lo)) {
        // Fall back to the raster's extent, then to the unit range.
        r = Range{first, last};
        if (!finite(r.lo) || !finite(r.hi) || !finite(r.hi - r.lo))
            r = Range{0, 1};
    }
    return r;
}

bool degenerate(const Range& r)
{
    return r.span() <= std::max(std::abs(r.lo), std::abs(r.hi)) * 1e-12;
}

// A range without width is widened about its value: to the other axis's
// span when that has one (an equal-aspect plot then stays square), else by 5 %
// of the value, or by 1 about 0.
void widen(Range& r, const Range& other)
{
    if (!degenerate(r))
        return;
    const double half = !degenerate(other) ? other.span() / 2 : (r.lo == 0 ? 1.0 : std::abs(r.lo) * 0.05);
    const double mid = r.lo;
    r = Range{mid - half, mid + half};
}

QImage raster_to_image(const ColourRaster& raster)
{
    if (raster.rows <= 0 || raster.cols <= 0 ||
        raster.colours.size() != static_cast<size_t>(raster.rows) * static_cast<size_t>(raster.cols))
        return {};
    QImage img(raster.cols, raster.rows, QImage::Format_RGB32);
    if (img.isNull())
        return {};
    // A sample without colour shows the background.
    const RGB none = kStyle.background;
    for (int j = 0; j < raster.rows; ++j) {
        // Row 0 of the raster is the bottom line of the picture.
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(raster.rows - 1 - j));
        const RGB* src = &raster.colours[static_cast<size_t>(j) * raster.cols];
        for (int i = 0; i < raster.cols; ++i)
            line[i] = to_qrgb(src[i], none);
    }
    return img;
}

// Everything about a flat figure's look at one canvas size and resolution.
struct FlatLayout {
    QRectF area; // the plot area, device px
    Range x, y; // view limits
    double k = 1; // device px per point
    AxisTicks x_ticks, y_ticks;
    std::vector<PlacedText> decoration; // tick labels, scale texts, axis labels, title
    std::vector<PlacedText> texts; // the figure's FigureTexts, in order

    double map_x(double v) const { return area.left() + (v - x.lo) / (x.hi - x.lo) * area.width(); }
    double map_y(double v) const { return area.bottom() - (v - y.lo) / (y.hi - y.lo) * area.height(); }
    QPointF map(PointF p) const { return {map_x(p.x), map_y(p.y)}; }
};

// What painting keeps between calls; the figure itself never changes.
struct RenderState {
    QImage raster; // the figure's raster, converted once
    QImage shown; // the raster as last drawn: mirrored and/or shrunk for the device
    QSize shown_size;
    bool shown_mirror_x = false, shown_mirror_y = false;
    std::unique_ptr<SolidArea> solid;

    // The last layout, reused while size and resolution stay.
    std::optional<FlatLayout> layout;
    QSizeF layout_size;
    double layout_dpi = 0;
};

QRectF canvas_rect(QSizeF size_in, double dpi)
{
    const double w = size_in.width() * dpi, h = size_in.height() * dpi;
    if (!(w > 0) || !(h > 0) || !finite(w) || !finite(h))
        return {};
    return QRectF(0, 0, w, h);
}

FlatLayout make_layout(const DiagramFigure& fig, const QRectF& canvas, double dpi)
{
    const FlatPlot& flat = *fig.flat();
    FlatLayout L;
    L.k = dpi / 72.0;
    const double k = L.k;
    const double W = canvas.width(), H = canvas.height();

    const ColourRaster& r = flat.raster;
    L.x = raw_range(flat.x_limits, r.x_first, r.x_last);
    L.y = raw_range(flat.y_limits, r.y_first, r.y_last);
    const Range x0 = L.x, y0 = L.y;
    widen(L.x, y0);
    widen(L.y, x0);

    QRectF box(QPointF(kStyle.box_left * W, (1 - kStyle.box_top) * H),
               QPointF(kStyle.box_right * W, (1 - kStyle.box_bottom) * H));
    if (flat.equal_aspect) {
        // Keep the limits; narrow or shorten the box about its centre.
        const double wanted = L.y.span() / L.x.span();
        QSizeF s = box.size();
        if (s.height() / s.width() > wanted)
            s.setHeight(s.width() * wanted);
        else
            s.setWidth(s.height() / wanted);
        const QPointF c = box.center();
        box = QRectF(c.x() - s.width() / 2, c.y() - s.height() / 2, s.width(), s.height());
    }
    L.area = box;

    const FigureTypography& ty = fig.typography;

    // Title and axis decorations.
    std::optional<QRectF> y_offset_box;
    if (!flat.axes_hidden) {
        const FontSpec& tf = ty.tick_label;
        const auto tick_font = text_font(tf.family, tf.size_pt, tf.bold, dpi);
        L.x_ticks = make_ticks(L.x.lo, L.x.hi, tick_bins(L.area.width() / k, tf.size_pt, false));
        L.y_ticks = make_ticks(L.y.lo, L.y.hi, tick_bins(L.area.height() / k, tf.size_pt, true));
        const double label_gap = (kStyle.tick_length_pt + kStyle.tick_pad_pt) * k;

        double x_labels_bottom = L.area.bottom() + kStyle.tick_length_pt * k;
        for (size_t i = 0; i < L.x_ticks.visible.size(); ++i) {
            const QPointF anchor(L.map_x(L.x_ticks.visible[i]), L.area.bottom() + label_gap);
            if (auto t = place(QString::fromStdString(L.x_ticks.labels[i]), tick_font, anchor, HAlign::Center,
                               VPlace::Top)) {
                x_labels_bottom = std::max(x_labels_bottom, t->box().bottom());
                L.decoration.push_back(std::move(*t));
            }
        }
        double y_labels_left = L.area.left() - kStyle.tick_length_pt * k;
        for (size_t i = 0; i < L.y_ticks.visible.size(); ++i) {
            const QPointF anchor(L.area.left() - label_gap, L.map_y(L.y_ticks.visible[i]));
            if (auto t = place(QString::fromStdString(L.y_ticks.labels[i]), tick_font, anchor, HAlign::Right,
                               VPlace::CenterBaseline)) {
                y_labels_left = std::min(y_labels_left, t->box().left());
                L.decoration.push_back(std::move(*t));
            }
        }
        // Scale texts ("1e6") of axes whose labels are scaled.
        if (auto t = place(QString::fromStdString(L.x_ticks.offset_text), tick_font,
                           QPointF(L.area.right(), x_labels_bottom + kStyle.offset_text_pad_pt * k), HAlign::Right,
                           VPlace::Top)) {
            L.decoration.push_back(std::move(*t));
        }
        if (auto t = place(QString::fromStdString(L.y_ticks.offset_text), tick_font,
                           QPointF(L.area.left(), L.area.top() - kStyle.offset_text_pad_pt * k), HAlign::Left,
                           VPlace::Baseline)) {
            y_offset_box = t->box();
            L.decoration.push_back(std::move(*t));
        }

        const FontSpec& af = ty.axis_label;
        const auto label_font = text_font(af.family, af.size_pt, af.bold, dpi);
        if (auto t = place(QString::fromStdString(flat.x_label), label_font,
                           QPointF(L.area.center().x(), x_labels_bottom + kStyle.axis_label_pad_pt * k), HAlign::Center,
                           VPlace::Top))
            L.decoration.push_back(std::move(*t));
        // Turned a quarter counter-clockwise; its descender side faces the
        // tick labels.
        if (auto t = place(QString::fromStdString(flat.y_label), label_font,
                           QPointF(y_labels_left - kStyle.axis_label_pad_pt * k, L.area.center().y()), HAlign::Center,
                           VPlace::Bottom, 90))
            L.decoration.push_back(std::move(*t));
    }

    const FontSpec& ff = ty.title;
    const auto title_font = text_font(ff.family, ff.size_pt, ff.bold, dpi);
    double title_base = L.area.top();
    if (y_offset_box)
        title_base = std::min(title_base, y_offset_box->top());
    if (auto t =
            place(QString::fromStdString(fig.title), title_font,
                  QPointF(L.area.center().x(), title_base - kStyle.title_pad_pt * k), HAlign::Center, VPlace::Baseline))
        L.decoration.push_back(std::move(*t));

    // The figure's own texts. One placed absurdly far off the canvas is a
    // builder's fault; drawing it would only make a save crop absurdly large.
    const QRectF reach = canvas.adjusted(-W, -H, W, H);
    for (const FigureElement& e : flat.elements) {
        const auto* ft = std::get_if<FigureText>(&e);
        if (!ft)
            continue;
        const QPointF anchor = L.map(ft->position);
        if (!finite(anchor) || !reach.contains(anchor))
            continue;
        const auto font = text_font(ft->family.value_or(std::string(kStyle.default_family)), ft->size_pt, false, dpi);
        if (auto t = place(QString::fromStdString(ft->text), font, anchor, ft->h_align, to_vplace(ft->v_align)))
            L.texts.push_back(std::move(*t));
    }
    return L;
}

void draw_raster(QPainter& p, const DiagramFigure& fig, const FlatLayout& L, RenderState& cache)
{
    const FlatPlot& flat = *fig.flat();
    const ColourRaster& r = flat.raster;
    const QImage& base = cache.raster;
    if (base.isNull())
        return;
    const double l = L.map_x(r.x_first), rt = L.map_x(r.x_last);
    const double b = L.map_y(r.y_first), t = L.map_y(r.y_last);
    if (!finite(l) || !finite(rt) || !finite(b) || !finite(t))
        return;
    const QRectF target = QRectF(QPointF(l, t), QPointF(rt, b)).normalized();
    if (!(target.width() > 0) || !(target.height() > 0))
        return; // a raster without width or height covers nothing
    // Column 0 sits at x first and row 0 at y first, wherever the view puts them.
    const bool mx = rt<l, my = t> b;

    const QTransform m = p.combinedTransform();
    const double dpr = p.device()->devicePixelRatioF();
    const double sx = std::hypot(m.m11(), m.m12()) * dpr, sy = std::hypot(m.m21(), m.m22()) * dpr;
    const double tw = target.width() * sx, th = target.height() * sy;
    const bool shrink = tw < base.width() || th < base.height();
    const bool raster_engine = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Raster;

    QSize want = base.size();
    if (raster_engine && shrink && finite(tw) && finite(th))
        want = QSize(std::max(1, static_cast<int>(std::lround(std::min(tw, double(base.width()))))),
                     std::max(1, static_cast<int>(std::lround(std::min(th, double(base.height()))))));
    if (cache.shown.isNull() || cache.shown_size != want || cache.shown_mirror_x != mx || cache.shown_mirror_y != my) {
        // Shrinking averages the samples under each pixel; enlarging keeps
        // each cell one flat colour.
        QImage img = want == base.size() ? base : base.scaled(want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        cache.shown = (mx || my) ? img.mirrored(mx, my) : img;
        cache.shown_size = want;
        cache.shown_mirror_x = mx;
        cache.shown_mirror_y = my;
    }
    // Only the part inside the plot area is handed over: with narrow limits
    // the whole raster could span more pixels than a painter can address.
    const QRectF visible = target.intersected(L.area.adjusted(-1, -1, 1, 1));
    if (visible.isEmpty())
        return;
    const QSizeF n = cache.shown.size();
    const QRectF source((visible.left() - target.left()) / target.width() * n.width(),
                        (visible.top() - target.top()) / target.height() * n.height(),
                        visible.width() / target.width() * n.width(), visible.height() / target.height() * n.height());
    p.save();
    p.setClipRect(L.area, Qt::IntersectClip);
    // On vector devices the viewer does the resampling; let it smooth only
    // when the picture is smaller than the samples.
    p.setRenderHint(QPainter::SmoothPixmapTransform, !raster_engine && shrink);
    p.drawImage(visible, cache.shown, source);
    p.restore();
}

void draw_grid(QPainter& p, const FlatLayout& L)
{
    const double w = kStyle.grid_width_pt * L.k;
    auto pen = line_pen(kStyle.grid, w, Qt::FlatCap, Qt::MiterJoin, kStyle.grid_alpha);
    if (!pen)
        return;
    pen->setDashPattern({kStyle.grid_dash_on, kStyle.grid_dash_off});
    p.save();
    p.setClipRect(L.area, Qt::IntersectClip);
    p.setPen(*pen);
    // Vertical lines run upwards and horizontal ones rightwards, so the
    // dashes start at the bottom and left edges.
    for (double t : L.x_ticks.visible) {
        const double x = snap(L.map_x(t), w);
        p.drawLine(QPointF(x, L.area.bottom()), QPointF(x, L.area.top()));
    }
    for (double t : L.y_ticks.visible) {
        const double y = snap(L.map_y(t), w);
        p.drawLine(QPointF(L.area.left(), y), QPointF(L.area.right(), y));
    }
    p.restore();
}

void draw_elements(QPainter& p, const DiagramFigure& fig, const FlatLayout& L)
{
    const FlatPlot& flat = *fig.flat();
    const double k = L.k;
    p.save();
    p.setClipRect(L.area, Qt::IntersectClip);
    for (const FigureElement& e : flat.elements) {
        if (const auto* line = std::get_if<FigureLine>(&e)) {
            const auto pen = line_pen(line->colour, line->width_pt * k, Qt::SquareCap, Qt::RoundJoin);
            if (!pen)
                continue;
            const double w = pen->widthF();
            std::vector<QPointF> pts;
            pts.reserve(line->points.size());
            for (const PointF& q : line->points)
                pts.push_back(L.map(q));
            const double m = 2 * w + 2;
            const QPainterPath path = clipped_polyline(pts, L.area.adjusted(-m, -m, m, m));
            if (path.isEmpty())
                continue;
            p.setPen(*pen);
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
        } else if (const auto* ref = std::get_if<ReferenceLine>(&e)) {
            const auto pen = line_pen(ref->colour, ref->width_pt * k, Qt::SquareCap, Qt::RoundJoin);
            if (!pen || !finite(ref->at))
                continue;
            const double w = pen->widthF();
            p.setPen(*pen);
            if (ref->orientation == ReferenceLine::Orientation::Horizontal) {
                const double y = L.map_y(ref->at);
                if (y < L.area.top() - w || y > L.area.bottom() + w)
                    continue;
                p.drawLine(QPointF(L.area.left(), y), QPointF(L.area.right(), y));
            } else {
                const double x = L.map_x(ref->at);
                if (x < L.area.left() - w || x > L.area.right() + w)
                    continue;
                p.drawLine(QPointF(x, L.area.bottom()), QPointF(x, L.area.top()));
            }
        } else if (const auto* dot = std::get_if<DotMarker>(&e)) {
            const QPointF c = L.map(dot->centre);
            const double d = dot->diameter_pt * k, ew = dot->edge_width_pt * k;
            if (!finite(c) || !(d > 0) || !finite(d))
                continue;
            const double reach = d / 2 + (finite(ew) ? std::max(ew, 0.0) : 0.0) + 1;
            if (!L.area.adjusted(-reach, -reach, reach, reach).contains(c))
                continue;
            const auto fill = to_qcolor(dot->fill);
            const auto edge = line_pen(dot->edge, ew, Qt::SquareCap, Qt::RoundJoin);
            if (!fill && !edge)
                continue;
            p.setBrush(fill ? QBrush(*fill) : QBrush(Qt::NoBrush));
            p.setPen(edge ? *edge : QPen(Qt::NoPen));
            p.drawEllipse(c, d / 2, d / 2);
        } else if (const auto* circle = std::get_if<CircleOutline>(&e)) {
            const QPointF c = L.map(circle->centre);
            const double rx = std::abs(circle->radius / (L.x.hi - L.x.lo) * L.area.width());
            const double ry = std::abs(circle->radius / (L.y.hi - L.y.lo) * L.area.height());
            const auto pen = line_pen(circle->colour, circle->width_pt * k, Qt::SquareCap, Qt::RoundJoin);
            if (!pen || !finite(c) || !finite(rx) || !finite(ry) || !(circle->radius > 0))
                continue;
            const double w = pen->widthF();
            const QRectF bbox(c.x() - rx - w, c.y() - ry - w, 2 * (rx + w), 2 * (ry + w));
            if (!bbox.intersects(L.area))
                continue;
            p.setPen(*pen);
            p.setBrush(Qt::NoBrush);
            const double m = 2 * w + 2;
            const QRectF near_area = L.area.adjusted(-m, -m, m, m);
            if (std::max(rx, ry) < 1e5) {
                p.drawEllipse(c, rx, ry);
            } else {
                // A huge circle crosses the plot area as a gentle arc; paint
                // it as a cut polygon rather than hand the painter coordinates
                // it cannot rasterise.
                const int n = 20000;
                std::vector<QPointF> pts;
                pts.reserve(n + 1);
                for (int i = 0; i <= n; ++i) {
                    const double a = 2 * std::numbers::pi * i / n;
                    pts.emplace_back(c.x() + rx * std::cos(a), c.y() - ry * std::sin(a));
                }
                p.drawPath(clipped_polyline(pts, near_area));
            }
        }
    }
    p.restore();
}

void draw_frame(QPainter& p, const FlatLayout& L)
{
    const double k = L.k;
    const double sw = kStyle.spine_width_pt * k;
    const double l = snap(L.area.left(), sw), r = snap(L.area.right(), sw);
    const double t = snap(L.area.top(), sw), b = snap(L.area.bottom(), sw);

    const double tw = kStyle.tick_width_pt * k, tl = kStyle.tick_length_pt * k;
    if (const auto pen = line_pen(kStyle.frame, tw, Qt::FlatCap, Qt::MiterJoin)) {
        p.setPen(*pen);
        for (double v : L.x_ticks.visible) {
            const double x = snap(L.map_x(v), tw);
            p.drawLine(QPointF(x, b), QPointF(x, b + tl));
        }
        for (double v : L.y_ticks.visible) {
            const double y = snap(L.map_y(v), tw);
            p.drawLine(QPointF(l, y), QPointF(l - tl, y));
        }
    }
    if (const auto pen = line_pen(kStyle.frame, sw, Qt::SquareCap, Qt::MiterJoin)) {
        p.setPen(*pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(QPointF(l, t), QPointF(r, b)));
    }
}

const FlatLayout& cached_layout(RenderState& cache, const DiagramFigure& fig, QSizeF size_in, double dpi)
{
    if (!cache.layout || cache.layout_size != size_in || cache.layout_dpi != dpi) {
        cache.layout = make_layout(fig, canvas_rect(size_in, dpi), dpi);
        cache.layout_size = size_in;
        cache.layout_dpi = dpi;
    }
    return *cache.layout;
}

} // namespace

struct FigureRenderer::Cache : RenderState { };

FigureRenderer::FigureRenderer(std::shared_ptr<const DiagramFigure> figure) :
    figure_(figure ? std::move(figure) : std::make_shared<const DiagramFigure>()), cache_(std::make_unique<Cache>())
{
    if (const FlatPlot* flat = figure_->flat())
        cache_->raster = raster_to_image(flat->raster);
    else
        cache_->solid = std::make_unique<SolidArea>(*figure_);
}

FigureRenderer::~FigureRenderer() = default;

void FigureRenderer::set_view(const View3D& v)
{
    view_ = v;
}

void FigureRenderer::paint(QPainter& painter, QSizeF size_in, double dpi)
{
    const QRectF canvas = canvas_rect(size_in, dpi);
    if (canvas.isEmpty() || !painter.isActive())
        return;
    painter.save();
    if (const auto bg = to_qcolor(kStyle.background))
        painter.fillRect(canvas, *bg);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    if (figure_->solid()) {
        cache_->solid->paint(painter, canvas, dpi, view_);
        painter.restore();
        return;
    }

    const FlatLayout& L = cached_layout(*cache_, *figure_, size_in, dpi);
    draw_raster(painter, *figure_, L, *cache_);
    if (!figure_->flat()->axes_hidden && figure_->flat()->grid)
        draw_grid(painter, L);
    draw_elements(painter, *figure_, L);
    if (!figure_->flat()->axes_hidden)
        draw_frame(painter, L);
    if (const auto colour = to_qcolor(kStyle.text)) {
        const TextOutput output = text_output_for(painter, false);
        for (const PlacedText& t : L.decoration)
            draw_text(painter, t, *colour, output);
        // Texts lie over every line, dot and circle and are never cut.
        for (const PlacedText& t : L.texts)
            draw_text(painter, t, *colour, output);
    }
    painter.restore();
}

QRectF FigureRenderer::plot_area(QSizeF size_in, double dpi)
{
    const QRectF canvas = canvas_rect(size_in, dpi);
    if (canvas.isEmpty() || !figure_->flat())
        return {};
    return cached_layout(*cache_, *figure_, size_in, dpi).area;
}

QRectF FigureRenderer::drawn_bounds(QSizeF size_in, double dpi)
{
    const QRectF canvas = canvas_rect(size_in, dpi);
    if (canvas.isEmpty())
        return {};
    if (figure_->solid())
        return cache_->solid->drawn_bounds(canvas, dpi, view_);

    const FlatLayout& L = cached_layout(*cache_, *figure_, size_in, dpi);
    QRectF box = L.area.adjusted(-1, -1, 1, 1); // edge pixels the raster partly covers
    if (!figure_->flat()->axes_hidden) {
        // Frame with its line width, and the ticks below and left of it.
        // Half the line width, the snap to the pixel grid and the pixel the
        // anti-aliased edge touches.
        const double half = kStyle.spine_width_pt * L.k / 2 + 1.5;
        const double tick = kStyle.tick_length_pt * L.k + 1;
        box = box.adjusted(-std::max(half, L.y_ticks.visible.empty() ? half : tick), -half, half,
                           std::max(half, L.x_ticks.visible.empty() ? half : tick));
    }
    // Text boxes are exact outlines; the anti-aliased rim touches one more pixel.
    for (const auto* list : {&L.decoration, &L.texts})
        for (const PlacedText& t : *list)
            box = box.united(t.box().adjusted(-1, -1, 1, 1));
    return box;
}

} // namespace virelle::plot
