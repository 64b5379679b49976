#include "plot/markers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QTransform>

#include "plot/finite.h"
#include "plot/style.h"

namespace virelle::plot {

namespace {

// Stamps sit on whole pixels; the marker inside its stamp is shifted by
// quarters of a pixel, so a centre is off by at most an eighth of a pixel.
constexpr int kPhases = 4;
// Markers larger than this (px on a side of the stamp) are drawn as shapes.
constexpr int kLargestStamp = 256;
// A marker larger than this (px), or with a wider edge, is no marker a figure
// means: left out, as a text too large to draw is.
constexpr double kLargestMarker = 1e5;

Qt::PenCapStyle cap_of(MarkerShape shape)
{
    return has_face(shape) ? Qt::SquareCap : Qt::FlatCap;
}

// Room a marker needs about its centre: half its size, its edge with a
// mitred corner, and the anti-aliased rim.
double reach_of(double size_px, double edge_px)
{
    return size_px / 2 + 2 * std::max(edge_px, 0.0) + 2;
}

// One marker as a shape, in the painter's current coordinates.
void draw_shape(QPainter& p, const ShapeMarker& m, QPointF c, double d, double w)
{
    const bool filled = has_face(m.shape);
    const auto face = filled ? to_qcolor(m.fill) : std::nullopt;
    const auto pen = line_pen(m.edge, w, cap_of(m.shape), Qt::MiterJoin);
    if (!face && !pen)
        return;
    p.setBrush(face ? QBrush(*face) : QBrush(Qt::NoBrush));
    p.setPen(pen ? *pen : QPen(Qt::NoPen));
    p.drawPath(marker_path(m.shape, c, d));
}

// ---- Stamps -----------------------------------------------------------------

// What a stamp depends on besides its phase.
struct StampStyle {
    MarkerShape shape;
    double size_px;
    double edge_px; // 0: no edge
    bool face; // the face is filled
    friend bool operator==(const StampStyle&, const StampStyle&) = default;
};

// A marker's coverage on whole pixels: the edge's, and the face's where the
// edge leaves it showing. A pixel of a marker with edge colour E and face
// colour F is E*edge + F*face (premultiplied), its alpha edge + face: what
// filling the face and then stroking the edge gives. Cut to the pixels the
// marker touches; (left, top) is where they start in the square the marker
// was drawn on, centred on its middle.
struct Stamp {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint8_t> edge, face; // width * height, row-major
    struct Row {
        int touched_first = 0, touched_last = -1; // px the marker paints at all
        int opaque_first = 0, opaque_last = -1; // px it paints over wholly
    };
    std::vector<Row> rows; // height
    QImage image; // ARGB32_Premultiplied, coloured for the marker at hand; untouched px stay clear
};

QImage coverage(int size, const std::function<void(QPainter&)>& draw)
{
    QImage mask(size, size, QImage::Format_Alpha8);
    mask.fill(0);
    QPainter q(&mask);
    q.setRenderHint(QPainter::Antialiasing, true);
    draw(q);
    return mask;
}

// The side of the square a marker is drawn on: its size, its edge with a
// mitred corner, the anti-aliased rim and the phase. Whole px, for sizes
// up to kLargestMarker.
int square_side(double size_px, double edge_px)
{
    return static_cast<int>(std::ceil(2 * reach_of(size_px, edge_px))) + 1;
}

// Whether a marker of this size and edge (px) can be drawn at all.
bool drawable(double size_px, double edge_px)
{
    return size_px > 0 && size_px <= kLargestMarker && !(edge_px > kLargestMarker);
}

Stamp make_stamp(const StampStyle& k, int phase_x, int phase_y)
{
    const int s = square_side(k.size_px, k.edge_px);
    const QPointF c(s / 2 + double(phase_x) / kPhases, s / 2 + double(phase_y) / kPhases);
    const QPainterPath path = marker_path(k.shape, c, k.size_px);
    QImage face, edge;
    if (k.face)
        face = coverage(s, [&](QPainter& q) { q.fillPath(path, Qt::black); });
    if (k.edge_px > 0)
        edge = coverage(s, [&](QPainter& q) {
            q.strokePath(path, QPen(Qt::black, k.edge_px, Qt::SolidLine, cap_of(k.shape), Qt::MiterJoin));
        });
    // Edge and face weights on the whole square, and the box they touch.
    std::vector<std::uint8_t> we(static_cast<size_t>(s) * s), wf(we.size());
    int x0 = s, x1 = -1, y0 = s, y1 = -1;
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
            const unsigned e = edge.isNull() ? 0 : edge.constScanLine(y)[x];
            const unsigned f = face.isNull() ? 0 : face.constScanLine(y)[x];
            const unsigned under = (f * (255 - e) + 127) / 255;
            const size_t i = static_cast<size_t>(y) * s + x;
            we[i] = static_cast<std::uint8_t>(e);
            wf[i] = static_cast<std::uint8_t>(under);
            if (e + under > 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    Stamp st;
    if (x1 < x0)
        return st; // touches nothing
    st.left = x0;
    st.top = y0;
    st.width = x1 - x0 + 1;
    st.height = y1 - y0 + 1;
    st.edge.resize(static_cast<size_t>(st.width) * st.height);
    st.face.resize(st.edge.size());
    st.rows.assign(static_cast<size_t>(st.height), {});
    for (int y = 0; y < st.height; ++y) {
        Stamp::Row& row = st.rows[static_cast<size_t>(y)];
        row.touched_first = row.opaque_first = st.width;
        for (int x = 0; x < st.width; ++x) {
            const size_t from = static_cast<size_t>(y + y0) * s + (x + x0);
            const size_t to = static_cast<size_t>(y) * st.width + x;
            st.edge[to] = we[from];
            st.face[to] = wf[from];
            const unsigned a = unsigned(we[from]) + wf[from];
            if (a > 0) {
                row.touched_first = std::min(row.touched_first, x);
                row.touched_last = std::max(row.touched_last, x);
            }
            if (a >= 255) {
                row.opaque_first = std::min(row.opaque_first, x);
                row.opaque_last = std::max(row.opaque_last, x);
            }
        }
    }
    st.image = QImage(st.width, st.height, QImage::Format_ARGB32_Premultiplied);
    st.image.fill(0);
    return st;
}

// Stamps of one style, one per phase, made when first asked for.
struct StampSet {
    StampStyle style;
    std::array<std::optional<Stamp>, kPhases * kPhases> phases;

    Stamp& at(int phase_x, int phase_y)
    {
        auto& slot = phases[static_cast<size_t>(phase_x * kPhases + phase_y)];
        if (!slot)
            slot = make_stamp(style, phase_x, phase_y);
        return *slot;
    }
};

// One run of a stamp's pixels in the colours (r, g, b of the edge, then of
// the face). On its own so that the loop is vectorised.
void colour_run(std::uint32_t* __restrict out, const std::uint8_t* __restrict we, const std::uint8_t* __restrict wf,
                int n, const std::array<std::uint16_t, 6>& c)
{
    const std::uint16_t er = c[0], eg = c[1], eb = c[2], fr = c[3], fg = c[4], fb = c[5];
    // In 16 bits: edge + face <= 255, so each weighted sum is at most 255 * 255;
    // (v + 128 + ((v + 128) >> 8)) >> 8 divides it by 255, rounded.
    const auto div255 = [](std::uint16_t v) {
        const auto w = static_cast<std::uint16_t>(v + 128);
        return static_cast<std::uint16_t>((w + (w >> 8)) >> 8);
    };
    for (int x = 0; x < n; ++x) {
        const std::uint16_t e = we[x], f = wf[x];
        const std::uint32_t r = div255(static_cast<std::uint16_t>(er * e + fr * f));
        const std::uint32_t g = div255(static_cast<std::uint16_t>(eg * e + fg * f));
        const std::uint32_t b = div255(static_cast<std::uint16_t>(eb * e + fb * f));
        out[x] = (std::uint32_t(e + f) << 24) | (r << 16) | (g << 8) | b;
    }
}

// The stamp's image in the marker's colours, row by row over the pixels it
// touches; the others stay clear.
void colour_stamp(Stamp& st, QRgb edge, QRgb face)
{
    const std::array<std::uint16_t, 6> c = {std::uint16_t(qRed(edge)),   std::uint16_t(qGreen(edge)),
                                            std::uint16_t(qBlue(edge)),  std::uint16_t(qRed(face)),
                                            std::uint16_t(qGreen(face)), std::uint16_t(qBlue(face))};
    uchar* bits = st.image.bits();
    const qsizetype stride = st.image.bytesPerLine();
    for (int y = 0; y < st.height; ++y) {
        const Stamp::Row& row = st.rows[static_cast<size_t>(y)];
        if (row.touched_first > row.touched_last)
            continue;
        const size_t at = static_cast<size_t>(y) * st.width + row.touched_first;
        colour_run(reinterpret_cast<std::uint32_t*>(bits + y * stride) + row.touched_first, st.edge.data() + at,
                   st.face.data() + at, row.touched_last - row.touched_first + 1, c);
    }
}

// Which pixels of the plot area are already painted over wholly, one bit
// each. Pixels outside it count as covered: the clip hides them anyway.
class Coverage {
public:
    explicit Coverage(const QRect& r) :
        r_(r), words_((std::max(r.width(), 0) + 63) / 64), bits_(static_cast<size_t>(words_) * std::max(r.height(), 0))
    {
    }

    bool covered(int y, int first, int last) const
    {
        if (y < r_.top() || y > r_.bottom())
            return true;
        const int a = std::max(first, r_.left()) - r_.left(), b = std::min(last, r_.right()) - r_.left();
        const std::uint64_t* row = &bits_[static_cast<size_t>(y - r_.top()) * words_];
        for (int w = a / 64; a <= b && w <= b / 64; ++w) {
            const std::uint64_t m = mask(a, b, w);
            if ((row[w] & m) != m)
                return false;
        }
        return true;
    }

    void cover(int y, int first, int last)
    {
        visit(y, first, last, [](std::uint64_t& word, std::uint64_t mask) { word |= mask; });
    }

private:
    // The bits of px a..b (from the left edge) that fall in word w.
    static std::uint64_t mask(int a, int b, int w)
    {
        const int lo = std::max(a, w * 64) - w * 64, hi = std::min(b, w * 64 + 63) - w * 64;
        const std::uint64_t upto = hi == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (hi + 1)) - 1;
        return upto & ~((std::uint64_t{1} << lo) - 1);
    }

    template <typename F>
    void visit(int y, int first, int last, F&& f)
    {
        if (y < r_.top() || y > r_.bottom())
            return;
        const int a = std::max(first, r_.left()) - r_.left(), b = std::min(last, r_.right()) - r_.left();
        std::uint64_t* row = &bits_[static_cast<size_t>(y - r_.top()) * words_];
        for (int w = a / 64; a <= b && w <= b / 64; ++w)
            f(row[w], mask(a, b, w));
    }

    QRect r_;
    int words_;
    std::vector<std::uint64_t> bits_;
};

// The stamp sets of a paint, found by style; the last one asked for first,
// since markers of one style mostly come together.
class StampSets {
public:
    Stamp& at(const StampStyle& style, int phase_x, int phase_y)
    {
        if (!last_ || !(last_->style == style)) {
            auto found = std::find_if(sets_.begin(), sets_.end(), [&](const auto& set) { return set->style == style; });
            if (found == sets_.end()) {
                sets_.push_back(std::make_unique<StampSet>());
                sets_.back()->style = style;
                found = std::prev(sets_.end());
            }
            last_ = found->get();
        }
        return last_->at(phase_x, phase_y);
    }

private:
    std::vector<std::unique_ptr<StampSet>> sets_; // a handful of styles, for a figure
    StampSet* last_ = nullptr;
};

// A marker on its way to a pixel device: where its stamp goes (device px),
// or none when it is drawn as a shape.
struct Placed {
    const ShapeMarker* marker = nullptr;
    QPointF at; // centre, device px
    Stamp* stamp = nullptr;
    int x = 0, y = 0; // top-left of the stamp's touched box, device px
    QRgb edge = 0, face = 0;
    bool shown = true;
};

// The painter's map px in device px. The combined transform takes the map's
// px to device px, a device pixel ratio included; after resetTransform()
// the painter works in device px divided by that ratio.
struct DeviceFrame {
    double dpr = 1; // device px per px after resetTransform()
    double g = 1; // device px per px of the map
    double dx = 0, dy = 0;
    QRectF area; // the plot area
    QRect pixels; // the device px it covers, whole

    DeviceFrame(const QPainter& p, const AxisMap& map)
    {
        const QTransform T = p.combinedTransform();
        dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        g = T.m11();
        dx = T.dx();
        dy = T.dy();
        area = T.mapRect(map.area);
        pixels = QRect(
            QPoint(static_cast<int>(std::floor(area.left())), static_cast<int>(std::floor(area.top()))),
            QPoint(static_cast<int>(std::ceil(area.right())) - 1, static_cast<int>(std::ceil(area.bottom())) - 1));
    }
};

// Each marker that can show: its centre and colours, and its stamp with
// where it goes unless it is too large for one. Stamps come from `sets`.
std::vector<Placed> place_markers(std::span<const ShapeMarker* const> markers, const AxisMap& map, double k,
                                  const DeviceFrame& f, StampSets& sets)
{
    std::vector<Placed> placed;
    placed.reserve(markers.size());
    for (const ShapeMarker* m : markers) {
        const QPointF c(map.x_to_pixel(m->centre.x) * f.g + f.dx, map.y_to_pixel(m->centre.y) * f.g + f.dy);
        const double d = m->size_pt * k * f.g, w = m->edge_width_pt * k * f.g;
        if (!finite(c) || !drawable(d, w))
            continue;
        const double reach = reach_of(d, finite(w) ? w : 0);
        if (!f.area.adjusted(-reach, -reach, reach, reach).contains(c))
            continue;
        const bool filled = has_face(m->shape);
        const bool face = filled && has_colour(m->fill);
        const bool edged = finite(w) && w > 0 && has_colour(m->edge);
        if (!face && !edged)
            continue;
        Placed pl;
        pl.marker = m;
        pl.at = c;
        pl.edge = edged ? to_qrgb(m->edge, m->edge) : 0;
        pl.face = face ? to_qrgb(m->fill, m->fill) : 0;
        const int s = square_side(d, edged ? w : 0);
        if (s <= kLargestStamp) {
            // The square in whole device px, the marker in it off by quarter pixels.
            const QPointF origin = c - QPointF(s / 2, s / 2);
            int x = static_cast<int>(std::floor(origin.x())), y = static_cast<int>(std::floor(origin.y()));
            int qx = static_cast<int>(std::lround((origin.x() - x) * kPhases));
            int qy = static_cast<int>(std::lround((origin.y() - y) * kPhases));
            if (qx == kPhases) {
                qx = 0;
                ++x;
            }
            if (qy == kPhases) {
                qy = 0;
                ++y;
            }
            Stamp& st = sets.at(StampStyle{m->shape, d, edged ? w : 0, face}, qx, qy);
            if (st.width == 0)
                continue;
            pl.stamp = &st;
            pl.x = x + st.left;
            pl.y = y + st.top;
        }
        placed.push_back(pl);
    }
    return placed;
}

// From the top marker down: one wholly under the ones above it is not drawn.
void hide_covered(std::vector<Placed>& placed, const QRect& pixels)
{
    Coverage painted(pixels);
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        if (!it->stamp)
            continue; // drawn as a shape: never hidden, covers nothing here
        const Stamp& st = *it->stamp;
        bool hidden = true;
        for (int r = 0; r < st.height && hidden; ++r) {
            const Stamp::Row& row = st.rows[static_cast<size_t>(r)];
            if (row.touched_first <= row.touched_last &&
                !painted.covered(it->y + r, it->x + row.touched_first, it->x + row.touched_last))
                hidden = false;
        }
        it->shown = !hidden;
        if (hidden)
            continue;
        for (int r = 0; r < st.height; ++r) {
            const Stamp::Row& row = st.rows[static_cast<size_t>(r)];
            if (row.opaque_first <= row.opaque_last)
                painted.cover(it->y + r, it->x + row.opaque_first, it->x + row.opaque_last);
        }
    }
}

// The markers that show, in their order: stamps coloured and put down,
// larger ones as shapes.
void put_down(QPainter& p, const std::vector<Placed>& placed, double k, const DeviceFrame& f)
{
    p.save();
    p.resetTransform(); // the clip stays where it was set
    for (const Placed& pl : placed) {
        if (!pl.shown)
            continue;
        if (!pl.stamp) {
            const double to_logical = f.g / f.dpr;
            draw_shape(p, *pl.marker, pl.at / f.dpr, pl.marker->size_pt * k * to_logical,
                       pl.marker->edge_width_pt * k * to_logical);
            continue;
        }
        Stamp& st = *pl.stamp;
        colour_stamp(st, pl.edge, pl.face);
        if (st.image.devicePixelRatio() != f.dpr)
            st.image.setDevicePixelRatio(f.dpr);
        p.drawImage(QPointF(pl.x / f.dpr, pl.y / f.dpr), st.image);
    }
    p.restore();
}

void draw_stamped(QPainter& p, std::span<const ShapeMarker* const> markers, const AxisMap& map, double k)
{
    const DeviceFrame frame(p, map);
    StampSets sets; // the stamps the placed markers point into
    std::vector<Placed> placed = place_markers(markers, map, k, frame, sets);
    hide_covered(placed, frame.pixels);
    put_down(p, placed, k, frame);
}

} // namespace

QPainterPath marker_path(MarkerShape shape, QPointF c, double size_px)
{
    const double h = size_px / 2;
    QPainterPath path;
    switch (shape) {
    case MarkerShape::Circle: path.addEllipse(c, h, h); break;
    case MarkerShape::Square: path.addRect(QRectF(c.x() - h, c.y() - h, size_px, size_px)); break;
    case MarkerShape::Triangle:
        path.moveTo(c.x(), c.y() - h);
        path.lineTo(c.x() - h, c.y() + h);
        path.lineTo(c.x() + h, c.y() + h);
        path.closeSubpath();
        break;
    case MarkerShape::Plus:
        path.moveTo(c.x() - h, c.y());
        path.lineTo(c.x() + h, c.y());
        path.moveTo(c.x(), c.y() - h);
        path.lineTo(c.x(), c.y() + h);
        break;
    case MarkerShape::Cross:
        path.moveTo(c.x() - h, c.y() - h);
        path.lineTo(c.x() + h, c.y() + h);
        path.moveTo(c.x() - h, c.y() + h);
        path.lineTo(c.x() + h, c.y() - h);
        break;
    }
    return path;
}

void draw_markers(QPainter& p, std::span<const ShapeMarker* const> markers, const AxisMap& map, double k,
                  const PaintTarget& target, MarkerMethod method)
{
    if (markers.empty())
        return;
    if (method == MarkerMethod::Automatic && target.pixels() && on_pixel_grid(p.combinedTransform())) {
        draw_stamped(p, markers, map, k);
        return;
    }
    for (const ShapeMarker* m : markers) {
        const QPointF c = map.to_pixel(m->centre);
        const double d = m->size_pt * k, w = m->edge_width_pt * k;
        if (!finite(c) || !drawable(d, w))
            continue;
        const double reach = reach_of(d, finite(w) ? w : 0);
        if (!map.area.adjusted(-reach, -reach, reach, reach).contains(c))
            continue;
        draw_shape(p, *m, c, d, w);
    }
}

} // namespace virelle::plot
