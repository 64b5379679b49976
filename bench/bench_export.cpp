// Saving figures: the default Yxy diagram as a 400 dpi PNG (painting,
// cropping, encoding and writing), and the HSV cylinder as SVG and PDF. Each
// save is timed on fresh memory (fresh_memory.h), as in a run of its own.

#include <memory>
#include <optional>

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "diagrams/builders.h"
#include "export/raster_files.h"
#include "export/write_figure.h"
#include "fresh_memory.h"
#include "plot/figure_renderer.h"

using namespace virelle;

namespace {

const QSizeF kCanvasIn(6.3, 6.3);

std::shared_ptr<const DiagramFigure> default_yxy()
{
    static const auto fig = std::make_shared<const DiagramFigure>(build_Yxy_diagram(DiagramSettings{}));
    return fig;
}

void BM_SaveDefaultYxyPng400(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("yxy.png").toStdString();
    default_yxy(); // built first, so that what it freed is given back too
    bench::give_memory_back();
    for (auto _ : state) {
        std::optional<plot::FigureRenderer> renderer;
        renderer.emplace(default_yxy()); // a fresh figure on screen, nothing cached
        const auto r = exporting::write_figure(*renderer, path, kCanvasIn, exporting::ExportOptions{400});
        if (!r.ok) {
            state.SkipWithError(r.error.c_str());
            break;
        }
        bench::end_iteration_fresh(state, renderer);
    }
    state.counters["bytes"] = static_cast<double>(QFileInfo(QString::fromStdString(path)).size());
}
BENCHMARK(BM_SaveDefaultYxyPng400)->Unit(benchmark::kMillisecond)->UseRealTime();

// The PNG encoder alone at several libdeflate levels, to see what speed
// buys in size (the program uses kPngDeflateLevel). Not on fresh memory: the
// encoder copies the shared picture here, which a save does not, and fresh
// pages would make that copy the larger part of the time.
void BM_PngEncodeLevel(benchmark::State& state)
{
    plot::FigureRenderer renderer(default_yxy());
    const QImage image = exporting::render_cropped(renderer, kCanvasIn, 400);
    qsizetype size = 0;
    for (auto _ : state) {
        const auto r = exporting::encode_png(image, 400, static_cast<int>(state.range(0)));
        if (!r.ok)
            state.SkipWithError(r.error.c_str());
        size = r.bytes.size();
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_PngEncodeLevel)->DenseRange(1, 7)->Arg(9)->Unit(benchmark::kMillisecond)->UseRealTime();

// Painting and cropping alone: what the encoder adds to.
void BM_RenderCroppedYxy400(benchmark::State& state)
{
    default_yxy(); // built first, so that what it freed is given back too
    bench::give_memory_back();
    for (auto _ : state) {
        std::optional<plot::FigureRenderer> renderer;
        renderer.emplace(default_yxy());
        std::optional<QImage> image;
        image.emplace(exporting::render_cropped(*renderer, kCanvasIn, 400));
        bench::end_iteration_fresh(state, image, renderer);
    }
}
BENCHMARK(BM_RenderCroppedYxy400)->Unit(benchmark::kMillisecond)->UseRealTime();

// The cylinder as a vector file, from a fresh figure on screen: finding the
// cells that show, and Qt's PDF or SVG writer. Args: 0 PDF / 1 SVG, then
// theta, r and z resolution.
void BM_SaveCylinderVector(benchmark::State& state)
{
    DiagramSettings s;
    s.theta_resolution = static_cast<int>(state.range(1));
    s.r_resolution = static_cast<int>(state.range(2));
    s.z_resolution = static_cast<int>(state.range(3));
    const auto fig = std::make_shared<const DiagramFigure>(build_HSV_cylinder(s));
    const auto format = state.range(0) == 0 ? exporting::FileFormat::Pdf : exporting::FileFormat::Svg;
    qsizetype size = 0;
    bench::give_memory_back();
    for (auto _ : state) {
        std::optional<plot::FigureRenderer> renderer;
        renderer.emplace(fig);
        std::optional<exporting::EncodeResult> r;
        r.emplace(exporting::encode_figure(*renderer, format, kCanvasIn));
        if (!r->ok) {
            state.SkipWithError(r->error.c_str());
            break;
        }
        size = r->bytes.size();
        bench::end_iteration_fresh(state, r, renderer);
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_SaveCylinderVector)
    ->Args({0, 180, 50, 50})
    ->Args({1, 72, 20, 20})
    ->Args({0, 72, 20, 20})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
