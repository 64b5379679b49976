// The cursor read-out over a chromaticity diagram: CCT and Duv and the
// dominant wavelength of one chromaticity, per observer. Each runs once per
// mouse move; target: well under a millisecond together.
#include <memory>

#include <benchmark/benchmark.h>

#include "colour/dominant_wavelength.h"
#include "colour/planckian.h"
#include "diagrams/figure_options.h"
#include "diagrams/overlays.h"
#include "diagrams/readout.h"

using namespace virelle;

namespace {

void BM_CCT_Ohno2013(benchmark::State& state)
{
    const Observer o = state.range(0) == 2 ? Observer::CIE1931_2 : Observer::CIE1964_10;
    xy_to_CCT_Ohno2013({0.33, 0.33}, o); // the table is built on first use
    double x = 0.30;
    for (auto _ : state) {
        x = x < 0.45 ? x + 0.0001 : 0.30;
        auto c = xy_to_CCT_Ohno2013({x, 0.36}, o);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_CCT_Ohno2013)->Arg(2)->Arg(10)->Unit(benchmark::kMicrosecond);

void BM_dominant_wavelength(benchmark::State& state)
{
    const xyChroma white{0.31271, 0.32902};
    double x = 0.1;
    for (auto _ : state) {
        x = x < 0.6 ? x + 0.0001 : 0.1;
        auto d = dominant_wavelength({x, 0.4}, white, Observer::CIE1931_2);
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_dominant_wavelength)->Unit(benchmark::kMicrosecond);

void BM_planckian_locus(benchmark::State& state)
{
    for (auto _ : state) {
        auto locus = build_planckian_locus(Observer::CIE1931_2);
        benchmark::DoNotOptimize(locus.xy.data());
    }
}
BENCHMARK(BM_planckian_locus)->Unit(benchmark::kMillisecond);

// The whole readout of one pointer position on the default Yxy diagram (600
// samples a side): sample, colour, clipping, CCT, dominant wavelength.
void BM_flat_readout(benchmark::State& state)
{
    const DiagramSettings s;
    const FigureOptions o;
    const ReadoutSource source = make_readout_source(std::make_shared<const DiagramFigure>(build_diagram(s, o)), s, o);
    double x = 0.2;
    for (auto _ : state) {
        x = x < 0.5 ? x + 0.0001 : 0.2;
        auto r = flat_readout(source, {x, 0.35}, {0.0017, 0.0017});
        benchmark::DoNotOptimize(r.colour.data());
    }
}
BENCHMARK(BM_flat_readout)->Unit(benchmark::kMicrosecond);

} // namespace
