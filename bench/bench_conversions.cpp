// Whole-raster conversions at the largest grid (800 x 800 samples).
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "colour/conversions.h"
#include "figure/figure.h"
#include "diagrams/linear_pixels.h"

using namespace virelle;

namespace {

// 640,000 samples: the size of each buffer below and the number of items counted per iteration, so
// the reported rate reads as samples per second.
constexpr size_t kSamples = 800 * 800;

// The fixed seed gives every caller the same colours, run after run. Braces evaluate left to
// right, so the three draws always go to X, Y and Z in that order.
std::vector<XYZ> random_xyz()
{
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<XYZ> v(kSamples);
    for (auto& c : v)
        c = {0.95 * u(rng), u(rng), 1.09 * u(rng)};
    return v;
}

void BM_XYZ_to_sRGB(benchmark::State& state)
{
    // Input and output are made before the loop, so only the conversion is timed and no allocation
    // of these buffers.
    const auto in = random_xyz();
    std::vector<RGB> out(kSamples);
    for (auto _ : state) {
        XYZ_to_sRGB(in, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSamples));
}
BENCHMARK(BM_XYZ_to_sRGB)->Unit(benchmark::kMillisecond);

// L* covers 0 to 100 and a* and b* cover -128 to 128 independently, so many of the colours lie
// outside the sRGB gamut and leave the clipping real work to do.
std::vector<Lab> random_lab()
{
    std::mt19937_64 rng(2);
    std::uniform_real_distribution<double> L(0.0, 100.0), ab(-128.0, 128.0);
    std::vector<Lab> in(kSamples);
    for (auto& c : in)
        c = {L(rng), ab(rng), ab(rng)};
    return in;
}

void BM_Lab_to_sRGB(benchmark::State& state)
{
    const auto in = random_lab();
    std::vector<RGB> out(kSamples);
    for (auto _ : state) {
        Lab_to_sRGB(in, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSamples));
}
BENCHMARK(BM_Lab_to_sRGB)->Unit(benchmark::kMillisecond);

// Clipped L*a*b* colours to raster pixels, both ways the planes can take:
// encoded, clipped and packed, or straight from linear sRGB.
template <typename ToPixels>
void Lab_to_pixels(benchmark::State& state, ToPixels to_pixels)
{
    // Both callers get the same seeded colours, so their times compare directly. rgb is scratch
    // space that to_pixels overwrites on each pass before it fills pixels.
    const auto in = random_lab();
    std::vector<RGB> rgb(kSamples);
    std::vector<std::uint32_t> pixels(kSamples);
    for (auto _ : state) {
        to_pixels(in, rgb, pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSamples));
}

void BM_Lab_to_pixels_encoded(benchmark::State& state)
{
    Lab_to_pixels(state, [](const std::vector<Lab>& in, std::vector<RGB>& rgb, std::vector<std::uint32_t>& pixels) {
        // The clip changes rgb in place, so it has to come after the conversion and before the
        // packing.
        Lab_to_sRGB(in, rgb);
        clip_unit(rgb);
        raster_pixels(rgb, pixels);
    });
}
BENCHMARK(BM_Lab_to_pixels_encoded)->Unit(benchmark::kMillisecond);

void BM_Lab_to_pixels_from_linear(benchmark::State& state)
{
    Lab_to_pixels(state, [](const std::vector<Lab>& in, std::vector<RGB>& rgb, std::vector<std::uint32_t>& pixels) {
        // rgb holds linear values here, not encoded ones, and goes to the packing without a
        // separate clip pass.
        Lab_to_linear_sRGB(in, rgb);
        raster_pixels_from_linear(rgb, pixels);
    });
}
BENCHMARK(BM_Lab_to_pixels_from_linear)->Unit(benchmark::kMillisecond);

// The encoding curve alone, against the plain power law it replaces.
void BM_srgb_encode(benchmark::State& state)
{
    const auto in = random_xyz();
    for (auto _ : state) {
        // Summing makes each result count: handing over the total once per iteration keeps the
        // calls from being optimised away without a store per sample.
        double sum = 0;
        for (const auto& c : in)
            sum += srgb_encode(c.Y);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSamples));
}
BENCHMARK(BM_srgb_encode)->Unit(benchmark::kMillisecond);

void BM_srgb_encode_pow(benchmark::State& state)
{
    // The same seed as in BM_srgb_encode, so both loops encode the same Y values, all from 0 up to
    // 1.
    const auto in = random_xyz();
    for (auto _ : state) {
        double sum = 0;
        for (const auto& c : in) {
            const double t = c.Y;
            // Linear near black, a power above: t = 0.002 gives 0.02584, and t = 0.5 gives 1.055 *
            // 0.7492 - 0.055, about 0.735.
            sum += t <= 0.0031308 ? 12.92 * t : 1.055 * std::pow(t, 1 / 2.4) - 0.055;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSamples));
}
BENCHMARK(BM_srgb_encode_pow)->Unit(benchmark::kMillisecond);

} // namespace
