#include "plot/solid_area.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>

#include "plot/cell_raster.h"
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
};

namespace {

// The cells on the projection plane for one view, back to front.
struct Projection {
    View3D view;
    std::vector<CellQuad> quads;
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
        const size_t n = s.x.size();
        if (mesh->vertex_count + n >= 0xffffffffu)
            break; // beyond any figure the program builds
        const auto base = static_cast<std::uint32_t>(mesh->vertex_count);
        mesh->surfaces.push_back(&s);
        mesh->vertex_base.push_back(base);
        mesh->vertex_count += n;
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
                mesh->cells.push_back({static_cast<std::uint32_t>(base + v[0]), static_cast<std::uint32_t>(s.cols)});
                mesh->colours.push_back(to_qrgb(col, background));
            }
    }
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
    const std::vector<std::uint32_t> order = sort_far_to_near(cell_key, ids);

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
    return out;
}

// Whether QPainter output is kept as shapes (files) rather than pixels.
bool vector_target(const QPainter& painter)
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

// Shapes for files that keep them; each cell's outline is stroked in its own
// colour so that viewers show no hairlines between cells.
void paint_cell_shapes(QPainter& painter, const Projection& pr, const ScreenMap& map, const QRectF& box)
{
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const CellQuad& q : pr.quads) {
        QPointF pts[4];
        for (int k = 0; k < 4; ++k)
            pts[k] = map(Projected{q.x[k], q.y[k], 0});
        const QColor col = QColor::fromRgb(q.colour);
        painter.setPen(QPen(col, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.setBrush(col);
        painter.drawPolygon(pts, 4);
    }
    painter.restore();
}

// Pixels: scan-converted into an image at the device's own resolution when
// the painter only scales and shifts (HiDPI included), else in user space.
// The image is kept for the next paint of the same view and placement.
void paint_cell_pixels(QPainter& painter, const Projection& pr, const ScreenMap& map, const QRectF& box,
                       const QRectF& canvas, std::optional<CellLayer>& layer)
{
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
void draw_decorations(QPainter& painter, const SolidLayout& L, const PlotStyle& style, TextOutput output)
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
            draw_text(painter, *t, *text_colour, output);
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
    std::optional<LayoutKey> layout_key;
    std::optional<SolidLayout> layout; // none: nothing can be drawn on that canvas

    const Projection& projection_for(const SolidMesh& mesh, const View3D& view)
    {
        if (!projection || !(projection->view == view)) {
            projection = project(mesh, view);
            layer.reset();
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

void SolidArea::paint(QPainter& painter, const QRectF& canvas_px, double dpi, const View3D& view,
                      TextOutput text_output) const
{
    const SolidLayout* L = layout(canvas_px, dpi, view);
    if (!L)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    draw_decorations(painter, *L, style_, text_output);
    const Projection& pr = cache_->projection_for(*mesh_, view);
    if (!pr.quads.empty()) {
        if (vector_target(painter))
            paint_cell_shapes(painter, pr, L->screen(), L->box);
        else
            paint_cell_pixels(painter, pr, L->screen(), L->box, canvas_px, cache_->layer);
    }
    if (const auto colour = to_qcolor(style_.text); colour && L->title)
        draw_text(painter, *L->title, *colour, text_output);
    painter.restore();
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
