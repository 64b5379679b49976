#include "plot/solid_area.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include <QImage>
#include <QPainter>
#include <QPen>

#include "plot/cell_raster.h"
#include "plot/painter_state.h"
#include "plot/solid_layout.h"

namespace virelle::plot {

// The figure's cells, once: every cell with a colour, finite corners and
// some area, as a reference into one vertex array over all surfaces.
struct SolidMesh {
    Limits3 limits{};
    std::vector<const ColourSurface*> surfaces; // well formed, in figure order
    std::vector<std::uint32_t> vertex_base; // first vertex of each surface
    size_t vertex_count = 0;
    std::vector<CellRef> cells;
    std::vector<QRgb> colours; // one per cell, opaque
    std::vector<std::uint32_t> surface_of; // per cell, its surface's place in `surfaces`
    std::vector<std::int32_t> cell_at; // per vertex, the cell whose first corner it is, or -1

    // The surface that vertex v belongs to, and its row there (one number
    // per row of the whole mesh).
    size_t surface_at(std::int64_t v) const
    {
        const auto after = std::upper_bound(vertex_base.begin(), vertex_base.end(), static_cast<std::uint32_t>(v));
        return static_cast<size_t>(after - vertex_base.begin()) - 1;
    }
    std::int64_t row_of(std::int64_t v) const
    {
        const size_t s = surface_at(v);
        return (static_cast<std::int64_t>(s) << 32) | ((v - vertex_base[s]) / surfaces[s]->cols);
    }

    // The cell beside `id` across its edge to the next column (dc = 1), the
    // previous column (-1), the next row (dr = 1) or the previous row (-1);
    // -1 when there is none.
    std::int32_t neighbour(std::uint32_t id, int dr, int dc) const
    {
        const CellRef c = cells[id];
        const std::int64_t v = static_cast<std::int64_t>(c.v00) + dc + static_cast<std::int64_t>(dr) * c.stride;
        if (v < 0 || v >= static_cast<std::int64_t>(cell_at.size()))
            return -1;
        const std::int32_t n = cell_at[static_cast<size_t>(v)];
        return n >= 0 && surface_of[static_cast<size_t>(n)] == surface_of[id] ? n : -1;
    }
};

namespace {

// The cells on the projection plane for one view, back to front.
struct Projection {
    View3D view;
    std::vector<CellQuad> quads;
    std::vector<std::uint32_t> ids; // the mesh cell of each quad
    std::vector<float> vx, vy; // every vertex on the plane; not a number behind the eye
    QRectF plane_bounds;
};

// The cells painted into an image for a pixel target.
struct CellLayer {
    struct Key {
        View3D view;
        PlaneToPixels map;
        QRect region;
        QRectF clip;
        int factor = 0;
        double ratio = 0;
        bool operator==(const Key&) const = default;
    };
    Key key;
    QImage image;
};

// The cells that vector files get for one view and placement: those that
// show, in painting order.
struct ShapeCells {
    struct Key {
        View3D view;
        double x0 = 0, y0 = 0, k = 0;
        QRectF box;
        double dpi = 0;
        bool operator==(const Key&) const = default;
    };
    Key key;
    // Polygons on the projection plane: shape i has the points from
    // start[i] up to start[i + 1], and colour[i].
    std::vector<QPointF> points;
    std::vector<std::uint32_t> start{0};
    std::vector<QRgb> colour;
};

struct LayoutKey {
    QRectF canvas;
    double dpi = 0;
    View3D view;
    bool operator==(const LayoutKey&) const = default;
};

const SolidPlot& solid_of(const DiagramFigure& figure)
{
    static const SolidPlot empty;
    const SolidPlot* solid = figure.solid();
    return solid ? *solid : empty;
}

std::unique_ptr<SolidMesh> build_mesh(const SolidPlot& plot, const RGB& background)
{
    auto mesh = std::make_unique<SolidMesh>();
    mesh->limits = fit_limits(plot.surfaces);
    Vec3 lo, scale;
    for (size_t i = 0; i < 3; ++i) {
        lo[i] = mesh->limits[i].lo;
        scale[i] = kBoxAspect[i] / (mesh->limits[i].hi - mesh->limits[i].lo);
    }
    for (const ColourSurface& s : plot.surfaces) {
        if (!well_formed(s))
            continue;
        const std::vector<double>& xs = *s.x;
        const std::vector<double>& ys = *s.y;
        const size_t n = xs.size();
        if (mesh->vertex_count + n >= 0xffffffffu)
            break; // beyond any figure the program builds
        const auto base = static_cast<std::uint32_t>(mesh->vertex_count);
        mesh->surfaces.push_back(&s);
        mesh->vertex_base.push_back(base);
        mesh->vertex_count += n;
        const auto box_point = [&](size_t v) {
            return Vec3{(xs[v] - lo[0]) * scale[0], (ys[v] - lo[1]) * scale[1], (s.z[v] - lo[2]) * scale[2]};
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
                mesh->cells.push_back({static_cast<std::uint32_t>(base + v[0]), static_cast<std::uint32_t>(s.cols)});
                mesh->colours.push_back(to_qrgb(col, background));
                mesh->surface_of.push_back(static_cast<std::uint32_t>(mesh->surfaces.size() - 1));
            }
    }
    mesh->cell_at.assign(mesh->vertex_count, -1);
    for (size_t id = 0; id < mesh->cells.size(); ++id)
        mesh->cell_at[mesh->cells[id].v00] = static_cast<std::int32_t>(id);
    return mesh;
}

Projection project(const SolidMesh& mesh, const View3D& view)
{
    Projection out;
    out.view = view;
    const Camera3D cam(mesh.limits, view);
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> sx(mesh.vertex_count, nan), sy(mesh.vertex_count, nan);
    std::vector<double> key(mesh.vertex_count, std::numeric_limits<double>::quiet_NaN());
    for (size_t s = 0; s < mesh.surfaces.size(); ++s) {
        const ColourSurface& surf = *mesh.surfaces[s];
        const size_t base = mesh.vertex_base[s];
        const std::vector<double>& xs = *surf.x;
        const std::vector<double>& ys = *surf.y;
        for (size_t n = 0; n < xs.size(); ++n) {
            const Projected p = cam.project(xs[n], ys[n], surf.z[n]);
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
    cell_key.reserve(mesh.cells.size());
    ids.reserve(mesh.cells.size());
    for (size_t id = 0; id < mesh.cells.size(); ++id) {
        const CellRef c = mesh.cells[id];
        const double k = (key[c.v00] + key[c.v00 + 1] + key[c.v00 + c.stride] + key[c.v00 + c.stride + 1]) / 4;
        if (!std::isfinite(k))
            continue;
        cell_key.push_back(static_cast<float>(k));
        ids.push_back(static_cast<std::uint32_t>(id));
    }
    std::vector<std::uint32_t> order = sort_far_to_near(cell_key, ids);

    // Gathered once here so that painting reads them in sequence.
    out.quads.resize(order.size());
    float lo_x = std::numeric_limits<float>::max(), hi_x = -lo_x, lo_y = lo_x, hi_y = -lo_x;
    for (size_t n = 0; n < order.size(); ++n) {
        const CellRef c = mesh.cells[order[n]];
        const std::uint32_t corner[4] = {c.v00, c.v00 + 1, c.v00 + c.stride + 1, c.v00 + c.stride};
        CellQuad& q = out.quads[n];
        for (int k = 0; k < 4; ++k) {
            q.x[k] = sx[corner[k]];
            q.y[k] = sy[corner[k]];
            lo_x = std::min(lo_x, q.x[k]);
            hi_x = std::max(hi_x, q.x[k]);
            lo_y = std::min(lo_y, q.y[k]);
            hi_y = std::max(hi_y, q.y[k]);
        }
        q.colour = mesh.colours[order[n]];
    }
    out.plane_bounds = out.quads.empty() ? QRectF() : QRectF(QPointF(lo_x, lo_y), QPointF(hi_x, hi_y));
    out.ids = std::move(order);
    out.vx = std::move(sx);
    out.vy = std::move(sy);
    return out;
}

// Samples per inch of the figure at which a vector file's cells are tested
// for showing: a cell that shows in none of them is covered by nearer cells
// but for slivers far below anything a printer or a zoomed viewer shows.
constexpr double kShowingSamplesPerInch = 800;
// How far a cell reaches under a neighbour that is painted after it, in
// inches: a viewer's pixel at normal size. Where two cells meet, a viewer
// blends each one's anti-aliased edge with what lies beneath; with the
// earlier cell beneath the later one's edge, no background shows through
// as a hairline.
constexpr double kUnderlapIn = 0.01;

// ---- Stages of showing_cells ------------------------------------------------

// Per mesh cell: where it is painted (-1: not at all) and whether no later
// cell lies over it.
struct ShowingOrder {
    std::vector<std::int32_t> order_of;
    std::vector<bool> clear;
};

// The cells painted into an ID picture at kShowingSamplesPerInch; none
// when the box cannot be sampled.
std::optional<ShowingOrder> showing_order(const SolidMesh& mesh, const Projection& pr, const ScreenMap& map,
                                          const QRectF& box, double dpi)
{
    const double s = kShowingSamplesPerInch / dpi; // samples per device px of the layout
    const double w = std::ceil(box.width() * s), h = std::ceil(box.height() * s);
    if (!(w >= 1 && h >= 1 && w < 1e5 && h < 1e5) || !(map.k > 0))
        return std::nullopt;
    ShowingOrder out{std::vector<std::int32_t>(mesh.cells.size(), -1), std::vector<bool>(mesh.cells.size(), false)};
    const PlaneToPixels to_samples{static_cast<float>(s * map.k), static_cast<float>(s * (map.x0 - box.left())),
                                   static_cast<float>(-s * map.k), static_cast<float>(s * (map.y0 - box.top()))};
    const CellVisibility seen = visible_cells(pr.quads, to_samples, QSize(static_cast<int>(w), static_cast<int>(h)));
    for (size_t n = 0; n < pr.quads.size(); ++n)
        if (seen.shown[n] > 0) {
            out.order_of[pr.ids[n]] = static_cast<std::int32_t>(n);
            out.clear[pr.ids[n]] = seen.shown[n] == seen.covered[n];
        }
    return out;
}

// A run along a row: first and last cell, painted with the last of them.
struct Run {
    std::uint32_t first = 0, last = 0;
    std::int32_t painted = -1;
};

struct Runs {
    std::vector<Run> runs; // in painting order of their first cell
    std::vector<std::int32_t> run_of; // per mesh cell, its run or -1
};

// Neighbours along a row that show, are clear and have one colour, as
// runs; every cell that shows is in one (alone, if need be). A cell of a
// run is then painted where its run is.
Runs row_runs(const SolidMesh& mesh, const Projection& pr, ShowingOrder& showing)
{
    std::vector<std::int32_t>& order_of = showing.order_of;
    const std::vector<bool>& clear = showing.clear;
    Runs out;
    out.run_of.assign(mesh.cells.size(), -1);
    std::vector<std::int32_t>& run_of = out.run_of;
    const auto joins = [&](std::uint32_t a, std::int32_t b) {
        return b >= 0 && order_of[static_cast<size_t>(b)] >= 0 && clear[a] && clear[static_cast<size_t>(b)] &&
            mesh.colours[a] == mesh.colours[static_cast<size_t>(b)];
    };
    for (size_t n = 0; n < pr.quads.size(); ++n) {
        const std::uint32_t id = pr.ids[n];
        if (order_of[id] < 0 || run_of[id] >= 0)
            continue;
        std::uint32_t first = id, last = id;
        for (std::int32_t left = mesh.neighbour(first, 0, -1);
             joins(first, left) && run_of[static_cast<size_t>(left)] < 0; left = mesh.neighbour(first, 0, -1))
            first = static_cast<std::uint32_t>(left);
        for (std::int32_t right = mesh.neighbour(last, 0, 1);
             joins(last, right) && run_of[static_cast<size_t>(right)] < 0; right = mesh.neighbour(last, 0, 1))
            last = static_cast<std::uint32_t>(right);
        Run run{first, last, -1};
        const auto index = static_cast<std::int32_t>(out.runs.size());
        for (std::uint32_t c = first;; c = static_cast<std::uint32_t>(mesh.neighbour(c, 0, 1))) {
            run_of[c] = index;
            run.painted = std::max(run.painted, order_of[c]);
            if (c == last)
                break;
        }
        out.runs.push_back(run);
    }
    for (size_t id = 0; id < mesh.cells.size(); ++id)
        if (run_of[id] >= 0)
            order_of[id] = out.runs[static_cast<size_t>(run_of[id])].painted;
    return out;
}

// How a run's outline reaches under the cells painted after it: along the
// grid lines of the projection plane, by `reach` (kUnderlapIn).
class Underlap {
public:
    Underlap(const SolidMesh& mesh, const Projection& pr, const std::vector<std::int32_t>& order_of, double reach) :
        mesh_(mesh), pr_(pr), order_of_(order_of), reach_(reach)
    {
    }

    QPointF vertex(std::int64_t v) const
    {
        return QPointF(pr_.vx[static_cast<size_t>(v)], pr_.vy[static_cast<size_t>(v)]);
    }

    // The way from vertex v along its grid line (step: 1 along a row, the
    // stride along a column) for `reach`, through as many cells as that
    // takes; none when the line does not go on.
    std::optional<QPointF> along_grid(std::int64_t v, std::int64_t step) const
    {
        const QPointF start = vertex(v);
        QPointF at = start;
        double left = reach_;
        for (int hops = 0; hops < 64 && left > 0; ++hops) {
            const std::int64_t next = v + step;
            if (next < 0 || next >= static_cast<std::int64_t>(pr_.vx.size()))
                break;
            // Stay on the same row or column of the same surface.
            if (step == 1 || step == -1 ? mesh_.row_of(v) != mesh_.row_of(next)
                                        : mesh_.surface_at(v) != mesh_.surface_at(next))
                break;
            const QPointF to = vertex(next);
            const double len = std::hypot(to.x() - at.x(), to.y() - at.y());
            if (!std::isfinite(len))
                break;
            if (len >= left) {
                at += (to - at) * (left / len);
                break;
            }
            at = to;
            left -= len;
            v = next;
        }
        if (at == start)
            return std::nullopt;
        return at - start;
    }

    // Whether the cell across (dr, dc) from `id` shows and is painted after `painted`.
    bool later(std::uint32_t id, int dr, int dc, std::int32_t painted) const
    {
        const std::int32_t other = mesh_.neighbour(id, dr, dc);
        return other >= 0 && order_of_[static_cast<size_t>(other)] > painted;
    }

private:
    const SolidMesh& mesh_;
    const Projection& pr_;
    const std::vector<std::int32_t>& order_of_;
    double reach_;
};

// A run's outline, its corners moved under the later cells beside it: its
// lower row of vertices left to right, then its upper row right to left.
void add_run_shape(ShapeCells& out, const SolidMesh& mesh, const Run& run, const Underlap& under)
{
    const std::int64_t stride = mesh.cells[run.first].stride;
    std::vector<std::uint32_t> cells;
    for (std::uint32_t c = run.first;; c = static_cast<std::uint32_t>(mesh.neighbour(c, 0, 1))) {
        cells.push_back(c);
        if (c == run.last)
            break;
    }
    const size_t m = cells.size();
    std::vector<QPointF> lower(m + 1), upper(m + 1), lower_move(m + 1), upper_move(m + 1);
    for (size_t i = 0; i <= m; ++i) {
        const std::int64_t v = mesh.cells[cells[std::min(i, m - 1)]].v00 + (i == m ? 1 : 0);
        lower[i] = under.vertex(v);
        upper[i] = under.vertex(v + stride);
    }
    // Under the rows beside the run: a vertex moves with either cell it belongs to.
    for (size_t i = 0; i < m; ++i) {
        const std::int64_t v = mesh.cells[cells[i]].v00;
        for (const auto& [dr, moves, from] : {std::tuple{-1, &lower_move, v}, std::tuple{1, &upper_move, v + stride}}) {
            if (!under.later(cells[i], dr, 0, run.painted))
                continue;
            for (size_t k = i; k <= i + 1; ++k)
                if (const auto d = under.along_grid(from + static_cast<std::int64_t>(k - i), dr * stride))
                    (*moves)[k] = *d;
        }
    }
    // Under the cells beyond its two ends; a corner that cannot move (a
    // grid line without length) moves with the other corner of its end.
    for (const auto& [dc, k, v] : {std::tuple{-1, size_t{0}, std::int64_t{mesh.cells[run.first].v00}},
                                   std::tuple{1, m, std::int64_t{mesh.cells[run.last].v00 + 1}}}) {
        if (!under.later(dc < 0 ? run.first : run.last, 0, dc, run.painted))
            continue;
        auto a = under.along_grid(v, dc), b = under.along_grid(v + stride, dc);
        if (!a)
            a = b;
        if (!b)
            b = a;
        if (a) {
            lower_move[k] += *a;
            upper_move[k] += *b;
        }
    }
    for (size_t i = 0; i <= m; ++i)
        out.points.push_back(lower[i] + lower_move[i]);
    for (size_t i = m + 1; i-- > 0;)
        out.points.push_back(upper[i] + upper_move[i]);
    out.start.push_back(static_cast<std::uint32_t>(out.points.size()));
    out.colour.push_back(mesh.colours[run.first]);
}

// The cells that show in the 3-D box, as the shapes a vector file gets, in
// painting order. At the largest settings only about one cell in ten shows:
// the rest lie under nearer discs and are left out.
//
// Where two cells meet, a viewer blends each one's anti-aliased edge with
// what lies beneath; with the hidden cells gone, that would be the
// background, showing as hairlines. So each shape reaches under the
// neighbours painted after it, by kUnderlapIn along the grid lines into
// them, where they hide it.
//
// Neighbours along a row with the same colour become one shape when no
// later cell lies over any of them (they are then painted with the last of
// them, which changes nothing): the dark discs and the grey centres of the
// discs are mostly such runs.
ShapeCells showing_cells(const SolidMesh& mesh, const Projection& pr, const ScreenMap& map, const QRectF& box,
                         double dpi)
{
    ShapeCells out;
    std::optional<ShowingOrder> showing = showing_order(mesh, pr, map, box, dpi);
    if (!showing)
        return out;
    const Runs runs = row_runs(mesh, pr, *showing);
    const Underlap under(mesh, pr, showing->order_of, kUnderlapIn * dpi / map.k); // reach on the projection plane
    for (size_t n = 0; n < pr.quads.size(); ++n) {
        const std::int32_t r = runs.run_of[pr.ids[n]];
        if (r < 0 || runs.runs[static_cast<size_t>(r)].painted != static_cast<std::int32_t>(n))
            continue; // not showing, or painted with its run later
        add_run_shape(out, mesh, runs.runs[static_cast<size_t>(r)], under);
    }
    return out;
}

// Shapes for files that keep them, filled only: they reach under their
// later neighbours instead of each being outlined.
void paint_cell_shapes(QPainter& painter, const ShapeCells& shapes, const ScreenMap& map, const QRectF& box)
{
    const SavedPainterState saved(painter);
    painter.setClipRect(box, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    std::vector<QPointF> pts;
    for (size_t i = 0; i < shapes.colour.size(); ++i) {
        pts.clear();
        for (std::uint32_t k = shapes.start[i]; k < shapes.start[i + 1]; ++k)
            pts.push_back(map(Projected{shapes.points[k].x(), shapes.points[k].y(), 0}));
        painter.setBrush(QColor::fromRgb(shapes.colour[i]));
        painter.drawPolygon(pts.data(), static_cast<int>(pts.size()));
    }
}

// Pixels: scan-converted into an image at the device's own resolution when
// the painter only scales and shifts (HiDPI included), else in user space.
// The image is kept for the next paint of the same view and placement.
void paint_cell_pixels(QPainter& painter, const Projection& pr, const ScreenMap& map, const QRectF& box,
                       const QRectF& canvas, std::optional<CellLayer>& layer)
{
    const QTransform T = painter.deviceTransform();
    const bool device_res = on_pixel_grid(T);
    const double ratio = device_res ? T.m11() : 1.0;
    const double tx = device_res ? T.dx() : 0.0, ty = device_res ? T.dy() : 0.0;
    const auto to_dev = [&](const QRectF& r) {
        return QRectF(r.left() * ratio + tx, r.top() * ratio + ty, r.width() * ratio, r.height() * ratio);
    };
    const QRectF clip_dev = to_dev(box) & to_dev(canvas);

    // Device px = a x + b on the projection plane (y flips).
    const double a = ratio * map.k, b = ratio * map.x0 + tx, c = -ratio * map.k, d = ratio * map.y0 + ty;
    const QRectF& pb = pr.plane_bounds;
    const QRectF cells_dev(QPointF(a * pb.left() + b, c * pb.bottom() + d),
                           QPointF(a * pb.right() + b, c * pb.top() + d));
    const QRect region = (clip_dev & cells_dev.adjusted(-1, -1, 1, 1)).toAlignedRect();
    if (region.isEmpty())
        return;
    const double area = static_cast<double>(region.width()) * region.height();
    // 3 x 3 samples smooth the outline well enough on screen; larger images
    // (files at high dpi) need fewer per pixel and keep the work bounded.
    const int factor = area <= 1 << 20 ? 3 : area <= 4 << 20 ? 2 : 1;

    const PlaneToPixels to_layer{static_cast<float>(a), static_cast<float>(b - region.left()), static_cast<float>(c),
                                 static_cast<float>(d - region.top())};
    const CellLayer::Key key{pr.view, to_layer, region, clip_dev.translated(-region.topLeft()), factor, ratio};
    if (!layer || !(layer->key == key)) {
        layer = CellLayer{key, render_cells(pr.quads, to_layer, region.size(), key.clip, factor)};
        layer->image.setDevicePixelRatio(ratio);
    }
    painter.drawImage(QPointF((region.left() - tx) / ratio, (region.top() - ty) / ratio), layer->image);
}

// Panes, then per axis its line, name, scale text, grid, ticks and tick labels.
void draw_decorations(QPainter& painter, const SolidLayout& L, const PlotStyle& style, const PaintTarget& target)
{
    const double s = L.px_per_pt;
    const PlotStyle::Solid& solid = style.solid;
    for (size_t i = 0; i < 3; ++i) {
        const auto pen = line_pen(solid.pane[i], solid.pane_edge_pt * s, Qt::FlatCap, Qt::MiterJoin, solid.pane_alpha);
        const auto fill = to_qcolor(solid.pane[i], solid.pane_alpha);
        painter.setPen(pen ? *pen : QPen(Qt::NoPen));
        painter.setBrush(fill ? QBrush(*fill) : QBrush(Qt::NoBrush));
        painter.drawPolygon(L.panes[i]);
    }
    painter.setBrush(Qt::NoBrush);
    const auto axis_pen = line_pen(style.frame, solid.axis_line_pt * s, Qt::SquareCap, Qt::RoundJoin);
    const auto grid_pen = line_pen(style.grid, style.grid_width_pt * s, Qt::FlatCap, Qt::RoundJoin);
    const auto tick_pen = line_pen(style.frame, style.tick_width_pt * s, Qt::SquareCap, Qt::RoundJoin);
    const auto text_colour = to_qcolor(style.text);
    const auto draw = [&](const std::optional<PlacedText>& t) {
        if (t && text_colour)
            draw_text(painter, *t, *text_colour, target);
    };
    for (const SolidAxisMarks& A : L.axes) {
        if (axis_pen) {
            painter.setPen(*axis_pen);
            painter.drawLine(A.line);
        }
        draw(A.label);
        draw(A.offset);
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
        for (const PlacedText& t : A.tick_labels)
            draw(t);
    }
}

} // namespace

struct SolidArea::Cache {
    std::optional<Projection> projection;
    std::optional<CellLayer> layer;
    std::optional<ShapeCells> shapes;
    std::optional<LayoutKey> layout_key;
    std::optional<SolidLayout> layout; // none: nothing can be drawn on that canvas

    const Projection& projection_for(const SolidMesh& mesh, const View3D& view)
    {
        if (!projection || !(projection->view == view)) {
            projection = project(mesh, view);
            layer.reset();
            shapes.reset();
        }
        return *projection;
    }
};

SolidArea::SolidArea(const DiagramFigure& figure, const PlotStyle& style) :
    figure_(figure), plot_(solid_of(figure)), style_(style), mesh_(build_mesh(plot_, style_.background)),
    cache_(std::make_unique<Cache>())
{
}

SolidArea::~SolidArea() = default;

const SolidLayout* SolidArea::layout(const QRectF& canvas, double dpi, const View3D& view) const
{
    const LayoutKey key{canvas, dpi, view};
    if (!cache_->layout_key || !(*cache_->layout_key == key)) {
        cache_->layout = make_solid_layout(figure_, plot_, mesh_->limits, style_, canvas, dpi, view);
        cache_->layout_key = key;
    }
    return cache_->layout ? &*cache_->layout : nullptr;
}

void SolidArea::paint(QPainter& painter, const QRectF& canvas_px, double dpi, const View3D& view) const
{
    paint(painter, canvas_px, dpi, view, paint_target(painter));
}

void SolidArea::paint(QPainter& painter, const QRectF& canvas_px, double dpi, const View3D& view,
                      const PaintTarget& target) const
{
    const SolidLayout* L = layout(canvas_px, dpi, view);
    if (!L)
        return;
    const SavedPainterState saved(painter);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    draw_decorations(painter, *L, style_, target);
    const Projection& pr = cache_->projection_for(*mesh_, view);
    if (!pr.quads.empty()) {
        if (!target.pixels()) {
            const ScreenMap map = L->screen();
            const ShapeCells::Key key{view, map.x0, map.y0, map.k, L->box, dpi};
            if (!cache_->shapes || !(cache_->shapes->key == key)) {
                cache_->shapes = showing_cells(*mesh_, pr, map, L->box, dpi);
                cache_->shapes->key = key;
            }
            paint_cell_shapes(painter, *cache_->shapes, map, L->box);
        } else
            paint_cell_pixels(painter, pr, L->screen(), L->box, canvas_px, cache_->layer);
    }
    if (const auto colour = to_qcolor(style_.text); colour && L->title)
        draw_text(painter, *L->title, *colour, target);
}

QRectF SolidArea::drawn_bounds(const QRectF& canvas_px, double dpi, const View3D& view) const
{
    const SolidLayout* L = layout(canvas_px, dpi, view);
    // Text boxes are exact outlines; the anti-aliased rim touches one more pixel.
    return L ? L->bounds(style_).adjusted(-1, -1, 1, 1) : QRectF();
}

std::vector<TextBox> SolidArea::tick_labels(const QRectF& canvas_px, double dpi, const View3D& view) const
{
    std::vector<TextBox> out = texts(canvas_px, dpi, view);
    std::erase_if(out, [](const TextBox& t) { return t.role != TextRole::TickLabel; });
    return out;
}

std::vector<TextBox> SolidArea::texts(const QRectF& canvas_px, double dpi, const View3D& view) const
{
    const SolidLayout* L = layout(canvas_px, dpi, view);
    return L ? L->texts() : std::vector<TextBox>();
}

} // namespace virelle::plot
