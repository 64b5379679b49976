// Painting a flat figure of the largest raster into the window's canvas size
// (6.3 x 6.3 in at 100 dpi). Target: 20 ms per paint. A first paint is timed
// on fresh memory (fresh_memory.h); repaints reuse what the window keeps.

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>

#include <QImage>
#include <QPainter>
#include <QString>

#include <benchmark/benchmark.h>

#include "figure/figure.h"
#include "fresh_memory.h"
#include "plot/figure_renderer.h"

using namespace virelle;

namespace {

std::shared_ptr<const DiagramFigure> largest_flat_figure()
{
    auto f = std::make_shared<DiagramFigure>();
    // Assigned as std::string: GCC 12 warns falsely on a literal here.
    f->title = std::string("Yxy Diagram (Y=100)");
    FlatPlot& plot = f->plot.emplace<FlatPlot>();
    plot.x_label = std::string("x");
    plot.y_label = std::string("y");
    const int n = 800;
    ColourRaster& r = plot.raster;
    r.rows = r.cols = n;
    r.x_first = 0;
    r.x_last = 0.8;
    r.y_first = 0;
    r.y_last = 0.85;
    r.pixels.reserve(static_cast<size_t>(n) * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            r.pixels.push_back(raster_pixel(RGB{i / (n - 1.0), j / (n - 1.0), 0.5}));
    FigureLine outline;
    for (int k = 0; k <= 470; ++k) {
        const double a = 2 * std::numbers::pi * k / 470;
        outline.points.push_back({0.35 + 0.3 * std::cos(a), 0.4 + 0.38 * std::sin(a)});
    }
    outline.width_pt = 1;
    plot.elements.push_back(outline);
    for (int m = 0; m < 12; ++m) {
        const double a = 2 * std::numbers::pi * m / 12;
        DotMarker d;
        d.centre = {0.35 + 0.3 * std::cos(a), 0.4 + 0.38 * std::sin(a)};
        plot.elements.push_back(d);
        FigureText t;
        t.position = {0.35 + 0.33 * std::cos(a), 0.4 + 0.41 * std::sin(a)};
        t.text = QString::number(440 + 20 * m).toStdString();
        t.size_pt = 8;
        plot.elements.push_back(t);
    }
    plot.grid = true;
    plot.equal_aspect = true;
    return f;
}

void paint_once(plot::FigureRenderer& r, QImage& img, double size_in)
{
    QPainter p(&img);
    r.paint(p, QSizeF(size_in, size_in), 100);
}

// Every paint after the first at one size: what the window pays per expose.
void BM_RepaintFlatFigure(benchmark::State& state)
{
    plot::FigureRenderer r(largest_flat_figure());
    QImage img(630, 630, QImage::Format_RGB32);
    paint_once(r, img, 6.3);
    for (auto _ : state) {
        paint_once(r, img, 6.3);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_RepaintFlatFigure)->Unit(benchmark::kMillisecond);

// A new size every paint: layout and the shrunk raster are made afresh, as
// while the window is being resized.
void BM_PaintFlatFigureResizing(benchmark::State& state)
{
    plot::FigureRenderer r(largest_flat_figure());
    QImage img(640, 640, QImage::Format_RGB32);
    int i = 0;
    for (auto _ : state) {
        paint_once(r, img, (i++ % 2) ? 6.3 : 6.4);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_PaintFlatFigureResizing)->Unit(benchmark::kMillisecond);

// The first paint of a new figure: its layout and its picture of the raster
// are made on top.
void BM_FirstPaintFlatFigure(benchmark::State& state)
{
    const auto fig = largest_flat_figure();
    QImage img(630, 630, QImage::Format_RGB32);
    bench::give_memory_back();
    for (auto _ : state) {
        std::optional<plot::FigureRenderer> r;
        r.emplace(fig);
        paint_once(*r, img, 6.3);
        benchmark::DoNotOptimize(img.constBits());
        bench::end_iteration_fresh(state, r);
    }
}
BENCHMARK(BM_FirstPaintFlatFigure)->Unit(benchmark::kMillisecond);

} // namespace
