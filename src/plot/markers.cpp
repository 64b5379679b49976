#include "plot/markers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>

#include "plot/style.h"

namespace virelle::plot {

namespace {

// Stamps sit on whole pixels; the marker inside its stamp is shifted by
// quarters of a pixel, so a centre is off by at most an eighth of a pixel.
constexpr int kPhases = 4;
// Markers larger than this (px on a side of the stamp) are drawn as shapes.
constexpr int kLargestStamp = 256;

bool finite(double v)
{
    return std::isfinite(v);
}
bool finite(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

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

struct StampKey {
    MarkerShape shape;
    double size_px;
    double edge_px; // 0: no edge
    bool face; // the face is filled
    int phase_x, phase_y; // quarters of a pixel
    friend bool operator==(const StampKey&, const StampKey&) = default;
};

struct StampKeyHash {
    size_t operator()(const StampKey& k) const
    {
        size_t h = std::hash<double>()(k.size_px);
        h = h * 31 + std::hash<double>()(k.edge_px);
        h = h * 31 + static_cast<size_t>(k.shape);
        h = h * 31 + static_cast<size_t>(k.face);
        return h * 31 + static_cast<size_t>(k.phase_x * kPhases + k.phase_y);
    }
};

// A marker's coverage on a square of whole pixels: the edge's, and the
// face's where the edge leaves it showing. A pixel of a marker with edge
// colour E and face colour F is E*edge + F*face (premultiplied), its alpha
// edge + face: what filling the face and then stroking the edge gives.
struct Stamp {
    int size = 0;
    std::vector<std::uint8_t> edge, face; // size * size, row-major
    struct Row {
        int touched_first = 0, touched_last = -1; // px the marker paints at all
        int opaque_first = 0, opaque_last = -1; // px it paints over wholly
    };
    std::vector<Row> rows;
    QImage image; // ARGB32_Premultiplied, coloured for the marker at hand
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

Stamp make_stamp(const StampKey& k)
{
    Stamp st;
    st.size = static_cast<int>(std::ceil(2 * reach_of(k.size_px, k.edge_px)));
    const int s = st.size;
    const QPointF c(s / 2.0 + double(k.phase_x) / kPhases, s / 2.0 + double(k.phase_y) / kPhases);
    const QPainterPath path = marker_path(k.shape, c, k.size_px);
    QImage face, edge;
    if (k.face)
        face = coverage(s, [&](QPainter& q) { q.fillPath(path, Qt::black); });
    if (k.edge_px > 0)
        edge = coverage(s, [&](QPainter& q) {
            q.strokePath(path, QPen(Qt::black, k.edge_px, Qt::SolidLine, cap_of(k.shape), Qt::MiterJoin));
        });
    st.edge.assign(static_cast<size_t>(s) * s, 0);
    st.face.assign(static_cast<size_t>(s) * s, 0);
    st.rows.assign(static_cast<size_t>(s), {});
    for (int y = 0; y < s; ++y) {
        Stamp::Row& row = st.rows[static_cast<size_t>(y)];
        row.touched_first = row.opaque_first = s;
        for (int x = 0; x < s; ++x) {
            const unsigned e = edge.isNull() ? 0 : edge.constScanLine(y)[x];
            const unsigned f = face.isNull() ? 0 : face.constScanLine(y)[x];
            const unsigned under = (f * (255 - e) + 127) / 255;
            const size_t i = static_cast<size_t>(y) * s + x;
            st.edge[i] = static_cast<std::uint8_t>(e);
            st.face[i] = static_cast<std::uint8_t>(under);
            if (e + under > 0) {
                row.touched_first = std::min(row.touched_first, x);
                row.touched_last = std::max(row.touched_last, x);
            }
            if (e + under >= 255) {
                row.opaque_first = std::min(row.opaque_first, x);
                row.opaque_last = std::max(row.opaque_last, x);
            }
        }
    }
    st.image = QImage(s, s, QImage::Format_ARGB32_Premultiplied);
    return st;
}

// The stamp's image in the marker's colours.
void colour_stamp(Stamp& st, QRgb edge, QRgb face)
{
    const std::uint32_t er = qRed(edge), eg = qGreen(edge), eb = qBlue(edge);
    const std::uint32_t fr = qRed(face), fg = qGreen(face), fb = qBlue(face);
    auto* __restrict out = reinterpret_cast<std::uint32_t*>(st.image.bits());
    const std::uint8_t* __restrict we = st.edge.data();
    const std::uint8_t* __restrict wf = st.face.data();
    const size_t n = st.edge.size();
    // (v * 257 + 32768) >> 16 divides by 255, rounded, for v up to 255 * 255.
    for (size_t i = 0; i < n; ++i) {
        const std::uint32_t e = we[i], f = wf[i];
        const std::uint32_t r = ((er * e + fr * f) * 257 + 32768) >> 16;
        const std::uint32_t g = ((eg * e + fg * f) * 257 + 32768) >> 16;
        const std::uint32_t b = ((eb * e + fb * f) * 257 + 32768) >> 16;
        out[i] = ((e + f) << 24) | (r << 16) | (g << 8) | b;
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
        bool all = true;
        visit(y, first, last, [&](std::uint64_t& word, std::uint64_t mask) {
            if ((word & mask) != mask)
                all = false;
        });
        return all;
    }

    void cover(int y, int first, int last)
    {
        visit(y, first, last, [](std::uint64_t& word, std::uint64_t mask) { word |= mask; });
    }

private:
    template <typename F>
    void visit(int y, int first, int last, F&& f) const
    {
        if (y < r_.top() || y > r_.bottom())
            return;
        const int a = std::max(first, r_.left()) - r_.left(), b = std::min(last, r_.right()) - r_.left();
        if (a > b)
            return;
        auto* row = const_cast<std::uint64_t*>(&bits_[static_cast<size_t>(y - r_.top()) * words_]);
        for (int w = a / 64; w <= b / 64; ++w) {
            const int lo = std::max(a, w * 64) - w * 64, hi = std::min(b, w * 64 + 63) - w * 64;
            const std::uint64_t upto = hi == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (hi + 1)) - 1;
            f(row[w], upto & ~((std::uint64_t{1} << lo) - 1));
        }
    }

    QRect r_;
    int words_;
    std::vector<std::uint64_t> bits_;
};

// A marker on its way to a pixel device: where its stamp goes (device px),
// or none when it is drawn as a shape.
struct Placed {
    const ShapeMarker* marker = nullptr;
    QPointF at; // centre, device px
    Stamp* stamp = nullptr;
    int x = 0, y = 0; // top-left of the stamp, device px
    QRgb edge = 0, face = 0;
    bool shown = true;
};

bool stamps_fit(const QPainter& p)
{
    const QTransform T = p.combinedTransform();
    return p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Raster && T.type() <= QTransform::TxScale &&
        T.m11() > 0 && T.m11() == T.m22();
}

void draw_stamped(QPainter& p, std::span<const ShapeMarker* const> markers, const AxisMap& map, double k)
{
    // The combined transform takes the map's px to device px, a device
    // pixel ratio included; after resetTransform() the painter works in
    // device px divided by that ratio.
    const QTransform T = p.combinedTransform();
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const double g = T.m11(); // device px per px of the map
    const QRectF area = T.mapRect(map.area);
    const QRect device_area(
        QPoint(static_cast<int>(std::floor(area.left())), static_cast<int>(std::floor(area.top()))),
        QPoint(static_cast<int>(std::ceil(area.right())) - 1, static_cast<int>(std::ceil(area.bottom())) - 1));

    std::unordered_map<StampKey, Stamp, StampKeyHash> stamps;
    std::vector<Placed> placed;
    placed.reserve(markers.size());
    for (const ShapeMarker* m : markers) {
        const QPointF c = T.map(map.to_pixel(m->centre));
        const double d = m->size_pt * k * g, w = m->edge_width_pt * k * g;
        if (!finite(c) || !(d > 0) || !finite(d))
            continue;
        const double reach = reach_of(d, finite(w) ? w : 0);
        if (!area.adjusted(-reach, -reach, reach, reach).contains(c))
            continue;
        const bool filled = has_face(m->shape);
        const auto face = filled ? to_qcolor(m->fill) : std::nullopt;
        const bool edged = finite(w) && w > 0 && has_colour(m->edge);
        if (!face && !edged)
            continue;
        Placed pl;
        pl.marker = m;
        pl.at = c;
        pl.edge = edged ? to_qrgb(m->edge, m->edge) : 0;
        pl.face = face ? face->rgb() : 0;
        const int s = static_cast<int>(std::ceil(2 * reach_of(d, edged ? w : 0)));
        if (s <= kLargestStamp) {
            // Top-left of the stamp in whole device px, the rest in quarter pixels.
            const QPointF origin = c - QPointF(s / 2.0, s / 2.0);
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
            const StampKey key{m->shape, d, edged ? w : 0, face.has_value(), qx, qy};
            auto it = stamps.find(key);
            if (it == stamps.end())
                it = stamps.emplace(key, make_stamp(key)).first;
            pl.stamp = &it->second;
            pl.x = x;
            pl.y = y;
        }
        placed.push_back(pl);
    }

    // From the top marker down: one wholly under the ones above it is not drawn.
    Coverage painted(device_area);
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        if (!it->stamp)
            continue; // drawn as a shape: never hidden, covers nothing here
        const Stamp& st = *it->stamp;
        bool hidden = true;
        for (int r = 0; r < st.size && hidden; ++r) {
            const Stamp::Row& row = st.rows[static_cast<size_t>(r)];
            if (row.touched_first <= row.touched_last &&
                !painted.covered(it->y + r, it->x + row.touched_first, it->x + row.touched_last))
                hidden = false;
        }
        it->shown = !hidden;
        if (hidden)
            continue;
        for (int r = 0; r < st.size; ++r) {
            const Stamp::Row& row = st.rows[static_cast<size_t>(r)];
            if (row.opaque_first <= row.opaque_last)
                painted.cover(it->y + r, it->x + row.opaque_first, it->x + row.opaque_last);
        }
    }

    p.save();
    p.resetTransform(); // the clip stays where it was set
    for (const Placed& pl : placed) {
        if (!pl.shown)
            continue;
        if (!pl.stamp) {
            const double to_logical = g / dpr;
            draw_shape(p, *pl.marker, pl.at / dpr, pl.marker->size_pt * k * to_logical,
                       pl.marker->edge_width_pt * k * to_logical);
            continue;
        }
        Stamp& st = *pl.stamp;
        colour_stamp(st, pl.edge, pl.face);
        st.image.setDevicePixelRatio(dpr);
        p.drawImage(QPointF(pl.x / dpr, pl.y / dpr), st.image);
    }
    p.restore();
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
                  MarkerMethod method)
{
    if (markers.empty())
        return;
    if (method == MarkerMethod::Automatic && stamps_fit(p)) {
        draw_stamped(p, markers, map, k);
        return;
    }
    for (const ShapeMarker* m : markers) {
        const QPointF c = map.to_pixel(m->centre);
        const double d = m->size_pt * k, w = m->edge_width_pt * k;
        if (!finite(c) || !(d > 0) || !finite(d))
            continue;
        const double reach = reach_of(d, finite(w) ? w : 0);
        if (!map.area.adjusted(-reach, -reach, reach, reach).contains(c))
            continue;
        draw_shape(p, *m, c, d, w);
    }
}

} // namespace virelle::plot
