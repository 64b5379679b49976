#include "plot/text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <utility>

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>

namespace virelle::plot {

struct Glyphs {
    QPainterPath path; // at the reference size, pen at (0, 0) on the baseline
    QRectF ink; // the path's bounding rectangle
};

namespace {

constexpr int kReferencePx = 256;
constexpr qsizetype kMostKept = 4096; // texts whose outlines are kept; a figure has a few dozen

QFont font_of(const QString& family, bool bold)
{
    QFont f(family);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// The outlines of `text` at the reference size, shaped once per family,
// weight and text.
std::shared_ptr<const Glyphs> glyphs(const QString& family, bool bold, const QString& text)
{
    static std::mutex lock;
    static QHash<QString, std::shared_ptr<const Glyphs>> kept;
    const QString key = QString::number(family.size()) + (bold ? u'b' : u'n') + family + text;
    const std::lock_guard<std::mutex> hold(lock);
    if (const auto found = kept.constFind(key); found != kept.constEnd())
        return *found;
    QFont f = font_of(family, bold);
    f.setPixelSize(kReferencePx);
    auto g = std::make_shared<Glyphs>();
    g->path.addText(0, 0, f, text);
    g->ink = g->path.boundingRect();
    if (kept.size() >= kMostKept)
        kept.clear();
    kept.insert(key, g);
    return g;
}

QRectF scaled(const QRectF& r, double s)
{
    return QRectF(QPointF(r.left() * s, r.top() * s), QPointF(r.right() * s, r.bottom() * s));
}

} // namespace

std::optional<TextFont> text_font(const std::string& family, double size_pt, bool bold, double dpi)
{
    const double px = size_pt * dpi / 72.0;
    if (!(px > 0) || !(px < 1e5))
        return std::nullopt;
    return TextFont{QString::fromStdString(family), bold, px};
}

void prepare_font(const QString& family, bool bold)
{
    glyphs(family, bold, QStringLiteral("lp"));
}

VPlace to_vplace(VAlign v)
{
    switch (v) {
    case VAlign::Top: return VPlace::Top;
    case VAlign::Center: return VPlace::Center;
    case VAlign::Baseline: return VPlace::Baseline;
    case VAlign::Bottom: return VPlace::Bottom;
    }
    return VPlace::Center;
}

void PlacedText::translate(const QPointF& d)
{
    to_canvas_ *= QTransform::fromTranslate(d.x(), d.y());
    box_.translate(d);
    outline_.reset();
}

const QPainterPath& PlacedText::outline() const
{
    if (!outline_) {
        const double s = font_.size_px / kReferencePx;
        outline_ = glyphs_ ? to_canvas_.map(QTransform::fromScale(s, s).map(glyphs_->path)) : QPainterPath();
    }
    return *outline_;
}

std::optional<PlacedText> place_text(const TextSpec& spec)
{
    if (spec.text.isEmpty() || !(spec.font.size_px > 0) || !std::isfinite(spec.font.size_px) ||
        !std::isfinite(spec.anchor.x()) || !std::isfinite(spec.anchor.y()) || !std::isfinite(spec.angle_deg))
        return std::nullopt;
    PlacedText t;
    t.text_ = spec.text;
    t.font_ = spec.font;
    t.glyphs_ = glyphs(spec.font.family, spec.font.bold, spec.text);
    const double s = spec.font.size_px / kReferencePx;
    const QRectF ink = scaled(t.glyphs_->ink, s);
    const QRectF lp = scaled(glyphs(spec.font.family, spec.font.bold, QStringLiteral("lp"))->ink, s);
    const double ascent = std::max(-ink.top(), -lp.top());
    const double descent = std::max(ink.bottom(), lp.bottom());
    const QRectF box(ink.left(), -ascent, ink.width(), ascent + descent); // about the pen, unturned

    // The point of `r` that goes onto the anchor; the baseline is y = 0.
    const auto align_x = [&](const QRectF& r) {
        switch (spec.h) {
        case HAlign::Left: return r.left();
        case HAlign::Center: return (r.left() + r.right()) / 2;
        case HAlign::Right: return r.right();
        }
        return r.left();
    };
    const auto align_y = [&](const QRectF& r) {
        switch (spec.v) {
        case VPlace::Top: return r.top();
        case VPlace::Center: return (r.top() + r.bottom()) / 2;
        case VPlace::Baseline: return 0.0;
        case VPlace::Bottom: return r.bottom();
        case VPlace::CenterBaseline: return -ascent / 2;
        }
        return 0.0;
    };

    QTransform place;
    if (spec.turn == Turn::AfterAligning) {
        // Aligned by the box's own edges, then turned about the anchor.
        double down = 0; // from the anchor to the baseline
        switch (spec.v) {
        case VPlace::Top: down = ascent; break;
        case VPlace::Center: down = (ascent - descent) / 2; break;
        case VPlace::Baseline: down = 0; break;
        case VPlace::Bottom: down = -descent; break;
        case VPlace::CenterBaseline: down = ascent / 2; break;
        }
        place.translate(spec.anchor.x(), spec.anchor.y());
        place.rotate(-spec.angle_deg);
        place.translate(-align_x(ink), down);
    } else {
        QTransform turn;
        turn.rotate(-spec.angle_deg);
        const QRectF r = turn.mapRect(box);
        place.translate(spec.anchor.x() - align_x(r), spec.anchor.y() - align_y(r));
        place.rotate(-spec.angle_deg);
    }
    t.to_canvas_ = place;
    t.box_ = place.mapRect(box);
    return t;
}

void draw_text(QPainter& painter, const PlacedText& text, const QColor& colour, const PaintTarget& target)
{
    const QPaintDevice* device = painter.device();
    const int device_dpi = device ? device->logicalDpiY() : 0;
    if (target.text == TextOutput::Outlines || device_dpi <= 0) {
        painter.fillPath(text.outline(), colour);
        return;
    }
    // The same font and place as the outlines. An SVG file gets the real
    // size, which an editor shows and a viewer lays out. Qt places the glyphs
    // of a PDF file itself, with advances rounded to whole pixels of the
    // font's size: at the reference size, scaled down, they are those of the
    // outlines.
    const bool pdf = target.kind == TargetKind::Pdf;
    const double size_px = pdf ? kReferencePx : text.font().size_px;
    QFont f = font_of(text.font().family, text.font().bold);
    f.setPointSizeF(size_px * 72.0 / device_dpi);
    painter.save();
    painter.setWorldTransform(text.to_canvas(), true);
    if (pdf)
        painter.scale(text.font().size_px / kReferencePx, text.font().size_px / kReferencePx);
    painter.setFont(f);
    painter.setPen(colour);
    painter.drawText(QPointF(0, 0), text.text());
    painter.restore();
}

// Room between two boxes; 0 when they touch or overlap.
double clearance(const QRectF& a, const QRectF& b)
{
    const double dx = std::max({0.0, a.left() - b.right(), b.left() - a.right()});
    const double dy = std::max({0.0, a.top() - b.bottom(), b.top() - a.bottom()});
    return std::hypot(dx, dy);
}

bool clear_of_all(const QRectF& box, const std::vector<QRectF>& others, double gap)
{
    return std::all_of(others.begin(), others.end(), [&](const QRectF& o) { return clearance(box, o) >= gap; });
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

} // namespace virelle::plot
