// The three raster builders at the largest resolution the form accepts
// (800 samples per axis); each should stay within 40 ms in Release. Timed:
// the build alone, on fresh memory (fresh_memory.h).

#include <algorithm>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "diagrams/builders.h"
#include "fresh_memory.h"

namespace {

using namespace virelle;

void BM_Luv_diagram(benchmark::State& state)
{
    DiagramSettings s;
    s.usvs_resolution = 800;
    bench::give_memory_back();
    for (auto _ : state) {
        std::optional<DiagramFigure> fig;
        fig.emplace(build_Luv_diagram(s));
        bench::end_iteration_fresh(state, fig);
    }
}

void BM_Lab_diagram(benchmark::State& state)
{
    DiagramSettings s;
    s.ab_resolution = 800;
    bench::give_memory_back();
    for (auto _ : state) {
        std::optional<DiagramFigure> fig;
        fig.emplace(build_Lab_diagram(s));
        bench::end_iteration_fresh(state, fig);
    }
}

void BM_HSV_wheel(benchmark::State& state)
{
    DiagramSettings s;
    s.HS_resolution = 800;
    bench::give_memory_back();
    for (auto _ : state) {
        std::optional<DiagramFigure> fig;
        fig.emplace(build_HSV_wheel(s));
        bench::end_iteration_fresh(state, fig);
    }
}

// On a shared machine the fastest repetition is the steadiest figure.
double fastest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

} // namespace

BENCHMARK(BM_Luv_diagram)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_Lab_diagram)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_HSV_wheel)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
