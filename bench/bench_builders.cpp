// The chromaticity builders at the largest resolution (800 samples per
// axis). Target: each at most 40 ms. Timed: the build alone, on fresh memory
// (fresh_memory.h).
#include <optional>

#include <benchmark/benchmark.h>

#include "diagrams/builders.h"
#include "fresh_memory.h"

using namespace virelle;

namespace {

void BM_build_Yxy_diagram(benchmark::State& state)
{
    DiagramSettings s;
    s.xy_resolution = state.range(0);
    bench::give_memory_back();
    for (auto _ : state) {
        std::optional<DiagramFigure> fig;
        fig.emplace(build_Yxy_diagram(s));
        benchmark::DoNotOptimize(fig->flat()->raster.pixels.data());
        bench::end_iteration_fresh(state, fig);
    }
}
BENCHMARK(BM_build_Yxy_diagram)->Arg(600)->Arg(800)->Unit(benchmark::kMillisecond);

void BM_build_uvprime_diagram(benchmark::State& state)
{
    DiagramSettings s;
    s.uv_resolution = state.range(0);
    bench::give_memory_back();
    for (auto _ : state) {
        std::optional<DiagramFigure> fig;
        fig.emplace(build_uvprime_diagram(s));
        benchmark::DoNotOptimize(fig->flat()->raster.pixels.data());
        bench::end_iteration_fresh(state, fig);
    }
}
BENCHMARK(BM_build_uvprime_diagram)->Arg(600)->Arg(800)->Unit(benchmark::kMillisecond);

} // namespace
