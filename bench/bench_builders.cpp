// The chromaticity builders at the largest resolution (800 samples per
// axis). Target: each at most 40 ms.
#include <benchmark/benchmark.h>

#include "diagrams/builders.h"

using namespace virelle;

namespace {

void BM_build_Yxy_diagram(benchmark::State& state)
{
    DiagramSettings s;
    s.xy_resolution = state.range(0);
    for (auto _ : state) {
        auto fig = build_Yxy_diagram(s);
        benchmark::DoNotOptimize(fig.flat()->raster.pixels.data());
    }
}
BENCHMARK(BM_build_Yxy_diagram)->Arg(600)->Arg(800)->Unit(benchmark::kMillisecond);

void BM_build_uvprime_diagram(benchmark::State& state)
{
    DiagramSettings s;
    s.uv_resolution = state.range(0);
    for (auto _ : state) {
        auto fig = build_uvprime_diagram(s);
        benchmark::DoNotOptimize(fig.flat()->raster.pixels.data());
    }
}
BENCHMARK(BM_build_uvprime_diagram)->Arg(600)->Arg(800)->Unit(benchmark::kMillisecond);

} // namespace
