// Saving the default Yxy diagram at 400 dpi: painting, cropping and encoding.

#include <memory>

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "diagrams/builders.h"
#include "export/write_figure.h"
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
    for (auto _ : state) {
        plot::FigureRenderer renderer(default_yxy()); // a fresh figure on screen, nothing cached
        const auto r = exporting::write_figure(renderer, path, kCanvasIn, exporting::ExportOptions{400});
        if (!r.ok)
            state.SkipWithError(r.error.c_str());
    }
    state.counters["bytes"] = static_cast<double>(QFileInfo(QString::fromStdString(path)).size());
}
BENCHMARK(BM_SaveDefaultYxyPng400)->Unit(benchmark::kMillisecond)->UseRealTime();

// The PNG encoder alone at several qualities (Qt derives the zlib level from
// it; 90 and above store uncompressed), to see what speed buys in size.
void BM_PngEncodeLevel(benchmark::State& state)
{
    plot::FigureRenderer renderer(default_yxy());
    const QImage image = exporting::render_cropped(renderer, kCanvasIn, 400);
    qint64 size = 0;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.setQuality(static_cast<int>(state.range(0)));
        writer.write(image);
        size = buffer.size();
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_PngEncodeLevel)->Arg(0)->Arg(50)->Arg(89)->Arg(90)->Arg(-1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
