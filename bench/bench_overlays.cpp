// The Yxy diagram at its defaults painted at 400 dpi (a saved file's
// resolution) into the window's canvas size, without overlays and with
// 100,000 sample points. Target: the points add at most 100 ms.

#include <memory>
#include <optional>
#include <random>
#include <string>

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "colour/spectral_locus.h"
#include "diagrams/builders.h"
#include "diagrams/overlays.h"
#include "fresh_memory.h"
#include "plot/figure_renderer.h"

using namespace virelle;

namespace {

constexpr double kDpi = 400;
constexpr double kSideIn = 6.3;

// n points spread evenly over the region inside the spectral locus, of every
// marker, default size, each in its own colour (no colour column); every
// tenth labelled when `labels`.
std::shared_ptr<const SamplePointSet> sample_points(int n, bool labels)
{
    auto set = std::make_shared<SamplePointSet>();
    std::mt19937 rng(1931);
    std::uniform_real_distribution<double> x(0.0, 0.75), y(0.0, 0.85);
    const auto& outline = xy_closed();
    const PointMarker markers[] = {PointMarker::Circle, PointMarker::Square, PointMarker::Triangle, PointMarker::Plus,
                                   PointMarker::Cross};
    while (static_cast<int>(set->points.size()) < n) {
        const ChromaPoint p{x(rng), y(rng)};
        if (!inside_points(outline, std::span(&p, 1))[0])
            continue;
        SamplePoint s;
        s.xy = {p.x, p.y};
        s.marker = markers[set->points.size() % 5];
        if (labels && set->points.size() % 10 == 0) {
            s.label = std::to_string(set->points.size());
            s.label.insert(s.label.begin(), 'S');
        }
        set->points.push_back(s);
    }
    return set;
}

std::shared_ptr<const DiagramFigure> yxy_figure(std::shared_ptr<const SamplePointSet> points)
{
    DiagramSettings s;
    FigureOptions options;
    options.overlays.points = std::move(points);
    return std::make_shared<const DiagramFigure>(build_diagram(s, options));
}

// A new renderer each time, as a save makes: layout, the raster and all,
// timed on fresh memory (fresh_memory.h).
void paint_at_400_dpi(benchmark::State& state, const std::shared_ptr<const DiagramFigure>& figure)
{
    const int side = static_cast<int>(kSideIn * kDpi);
    QImage img(side, side, QImage::Format_RGB32);
    bench::give_memory_back();
    for (auto _ : state) {
        std::optional<plot::FigureRenderer> r;
        r.emplace(figure);
        QPainter p(&img);
        r->paint(p, QSizeF(kSideIn, kSideIn), kDpi);
        p.end();
        benchmark::DoNotOptimize(img.constBits());
        bench::end_iteration_fresh(state, r);
    }
}

void BM_PaintYxy400Dpi(benchmark::State& state)
{
    paint_at_400_dpi(state, yxy_figure(nullptr));
}
BENCHMARK(BM_PaintYxy400Dpi)->Unit(benchmark::kMillisecond);

void BM_PaintYxy400DpiWith100kPoints(benchmark::State& state)
{
    paint_at_400_dpi(state, yxy_figure(sample_points(100000, false)));
}
BENCHMARK(BM_PaintYxy400DpiWith100kPoints)->Unit(benchmark::kMillisecond);

// Ten thousand of them labelled: most labels find no room and give way.
void BM_PaintYxy400DpiWith100kPointsLabelled(benchmark::State& state)
{
    paint_at_400_dpi(state, yxy_figure(sample_points(100000, true)));
}
BENCHMARK(BM_PaintYxy400DpiWith100kPointsLabelled)->Unit(benchmark::kMillisecond);

// Adding the points to a built figure: markers coloured at the diagram's
// luminance. Timed: the copy of the figure and the overlays, on fresh memory.
void BM_AddOverlays100kPoints(benchmark::State& state)
{
    const DiagramSettings s;
    const DiagramFigure base = build_Yxy_diagram(s);
    FigureOptions options;
    options.overlays.points = sample_points(100000, false);
    bench::give_memory_back();
    for (auto _ : state) {
        std::optional<DiagramFigure> f(base);
        add_overlays(*f, s, options);
        bench::end_iteration_fresh(state, f);
    }
}
BENCHMARK(BM_AddOverlays100kPoints)->Unit(benchmark::kMillisecond);

} // namespace
