// The HSV cylinder: building its figure and painting it, at the defaults and
// at the largest settings the form accepts (180 angles, 50 radii, 50 discs).
// Building and first paints are timed on fresh memory (fresh_memory.h); the
// repaints reuse what the window keeps.

#include <optional>

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "diagrams/builders.h"
#include "fresh_memory.h"
#include "plot/solid_area.h"

using namespace virelle;

namespace {

DiagramSettings cylinder_settings(int theta, int r, int z)
{
    DiagramSettings s;
    s.theta_resolution = theta;
    s.r_resolution = r;
    s.z_resolution = z;
    return s;
}

// One canvas paint as the window does it: white, then the plot area.
void paint_once(plot::SolidArea& area, QImage& img, double dpi, const plot::View3D& view)
{
    img.fill(Qt::white);
    QPainter p(&img);
    area.paint(p, QRectF(0, 0, img.width(), img.height()), dpi, view);
}

void BM_BuildCylinder(benchmark::State& state)
{
    const auto s = cylinder_settings(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                                     static_cast<int>(state.range(2)));
    bench::give_memory_back();
    for (auto _ : state) {
        std::optional<DiagramFigure> fig;
        fig.emplace(build_HSV_cylinder(s));
        bench::end_iteration_fresh(state, fig);
    }
}
BENCHMARK(BM_BuildCylinder)->Args({72, 20, 20})->Args({180, 50, 50})->Unit(benchmark::kMillisecond);

// First paint of a new figure: everything from the figure to the pixels.
void BM_PaintCylinder(benchmark::State& state)
{
    const auto fig = build_HSV_cylinder(cylinder_settings(
        static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2))));
    QImage img(630, 630, QImage::Format_ARGB32_Premultiplied);
    bench::give_memory_back();
    for (auto _ : state) {
        std::optional<plot::SolidArea> area;
        area.emplace(fig);
        paint_once(*area, img, 100, {});
        bench::end_iteration_fresh(state, area);
    }
}
BENCHMARK(BM_PaintCylinder)->Args({72, 20, 20})->Args({180, 50, 50})->Unit(benchmark::kMillisecond);

// A drag: every paint sees another view.
void BM_RepaintAfterViewChange(benchmark::State& state)
{
    const auto fig = build_HSV_cylinder(cylinder_settings(
        static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2))));
    QImage img(630, 630, QImage::Format_ARGB32_Premultiplied);
    plot::SolidArea area(fig);
    paint_once(area, img, 100, {});
    int step = 0;
    for (auto _ : state) {
        ++step;
        paint_once(area, img, 100, {30.0 + step % 7, -60.0 + step % 11});
    }
}
BENCHMARK(BM_RepaintAfterViewChange)->Args({72, 20, 20})->Args({180, 50, 50})->Unit(benchmark::kMillisecond);

// A window resize: same view, another canvas size every paint.
void BM_RepaintAfterResize(benchmark::State& state)
{
    const auto fig = build_HSV_cylinder(cylinder_settings(72, 20, 20));
    QImage big(630, 630, QImage::Format_ARGB32_Premultiplied), small(600, 600, QImage::Format_ARGB32_Premultiplied);
    plot::SolidArea area(fig);
    paint_once(area, big, 100, {});
    int step = 0;
    for (auto _ : state)
        paint_once(area, ++step % 2 ? small : big, 100, {});
}
BENCHMARK(BM_RepaintAfterResize)->Unit(benchmark::kMillisecond);

// Saving: 6.3 in at 400 dpi.
void BM_PaintCylinder400dpi(benchmark::State& state)
{
    const auto fig = build_HSV_cylinder(cylinder_settings(
        static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2))));
    QImage img(2520, 2520, QImage::Format_ARGB32_Premultiplied);
    bench::give_memory_back();
    for (auto _ : state) {
        std::optional<plot::SolidArea> area;
        area.emplace(fig);
        paint_once(*area, img, 400, {});
        bench::end_iteration_fresh(state, area);
    }
}
BENCHMARK(BM_PaintCylinder400dpi)->Args({72, 20, 20})->Args({180, 50, 50})->Unit(benchmark::kMillisecond);

} // namespace
