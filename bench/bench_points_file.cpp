// Reading a sample-points file of 100,000 lines. Target: a few tens of ms.
#include <string>

#include <benchmark/benchmark.h>

#include "diagrams/points_file.h"

using namespace virelle;

namespace {

// Points spread over the diagram; every third one quoted and labelled.
std::string make_file(int lines, bool optional_columns)
{
    std::string text = optional_columns ? "x,y,label,colour,marker,size\n" : "x,y\n";
    // Room for 48 bytes a line up front, to spare repeated regrowth while appending.
    text.reserve(static_cast<size_t>(lines) * 48);
    for (int i = 0; i < lines; ++i) {
        // The multiplier scatters neighbouring lines: i = 1 leaves 919, so x = 0.1 + 0.6 * 0.919 =
        // 0.6514. The values repeat every 1000 lines.
        const double x = 0.1 + 0.6 * ((i * 7919) % 1000) / 1000.0;
        const double y = 0.05 + 0.7 * ((i * 104729) % 1000) / 1000.0;
        text += std::to_string(x) + "," + std::to_string(y);
        if (optional_columns) {
            text += i % 3 == 0 ? ",\"sample " + std::to_string(i) + ", lot A\"" : ",s" + std::to_string(i);
            text += i % 2 == 0 ? ",#ff8000" : ",";
            text += i % 5 == 0 ? ",^,4.5" : ",o,";
        }
        text += "\r\n";
    }
    return text;
}

void BM_read_points(benchmark::State& state)
{
    // The text is built once in memory, so the loop times parsing without any disk access.
    const std::string text = make_file(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        auto r = read_points_csv(text, 0.5);
        if (r.error)
            state.SkipWithError(r.error->message.c_str());
        benchmark::DoNotOptimize(r.points.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_read_points)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);

} // namespace
