// The inside test of a whole raster against the xy spectral locus (471
// samples, 472 outline points). Target: 800 x 800 samples in 5 ms or less.
#include <vector>

#include <benchmark/benchmark.h>

#include "colour/spectral_locus.h"
#include "diagrams/sample_grid.h"

using namespace virelle;

namespace {

// Tests an n by n grid given only as its two axes. The locus and axes are fetched before the loop,
// so building them is not timed.
void BM_inside_grid_xy(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto& locus = spectral_locus(ChromaticityPlane::xy);
    const auto xs = sample_axis(0.0, 0.8, n);
    const auto ys = sample_axis(0.0, 0.85, n);
    for (auto _ : state) {
        // flags lives for one iteration, so making and destroying the result is part of the
        // measured time.
        auto flags = inside_grid(locus, xs, ys);
        benchmark::DoNotOptimize(flags.data());
    }
    // iterations() is a 64-bit count and multiplies first, so the product does not overflow int; n
    // = 800 adds 640,000 items per iteration.
    state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_inside_grid_xy)->Arg(600)->Arg(800)->Unit(benchmark::kMillisecond);

void BM_inside_grid_uv(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto& locus = spectral_locus(ChromaticityPlane::uvprime);
    // One axis serves both directions, as the sampled region is square.
    const auto axis = sample_axis(0.0, 0.7, n);
    for (auto _ : state) {
        auto flags = inside_grid(locus, axis, axis);
        benchmark::DoNotOptimize(flags.data());
    }
    state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_inside_grid_uv)->Arg(800)->Unit(benchmark::kMillisecond);

} // namespace
