#include "diagrams/linear_pixels.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "colour/avx2.h"

#include "colour/conversions.h"
#include "figure/figure.h"

namespace virelle {

namespace {

// The encoding curve over 0..1 in buckets of 1/2048, each a straight line
// between the curve's values at its ends. Made at the first use in a run:
// 2049 encodings and a few dozen powers, about 0.3 ms.
constexpr int kBuckets = 2048;
constexpr double kWidth = 1.0 / kBuckets;
// Buckets share the bound of the curve's bend in groups of this many.
constexpr int kGroup = 64;

struct Bucket {
    double value = 0; // the encoding at the bucket's start
    double slope = 0; // to the encoding at its end
    // How far, in levels, the line may stray from the curve inside the
    // bucket, rounding included: a value whose level on the line lies nearer
    // than this to the next or the last level takes the encoding itself.
    double near = 1;
};

struct Curve {
    std::array<Bucket, kBuckets> buckets{};

    Curve()
    {
        // At the foot the curve is a straight line (12.92 x), which a
        // bucket's line follows but for rounding. Where the power
        // 1.055 x^(1/2.4) - 0.055 takes over, the line strays at most
        // width^2 / 8 times the largest second derivative in the bucket,
        // 1.055 (1/2.4) (1 - 1/2.4) x^(1/2.4 - 2): at its start, and so at the
        // start of its group, since the bend only lessens along the curve.
        // The bucket where the two meet takes the encoding for every value.
        double bend = 0;
        double at_from = srgb_encode(0.0);
        for (int b = 0; b < kBuckets; ++b) {
            const double from = b * kWidth, to = (b + 1) * kWidth;
            const double at_to = srgb_encode(to);
            Bucket& k = buckets[static_cast<size_t>(b)];
            k.value = at_from;
            k.slope = (at_to - at_from) / kWidth;
            const bool straight_from = at_from == 12.92 * from, straight_to = at_to == 12.92 * to;
            if (straight_from && straight_to) {
                k.near = 1e-7;
            } else if (!straight_from) {
                if (b % kGroup == 0 || bend == 0)
                    bend = 1.055 / 2.4 * (1.0 - 1.0 / 2.4) * std::pow(from, 1.0 / 2.4 - 2.0);
                k.near = 2.0 * 255.0 * kWidth * kWidth / 8.0 * bend + 1e-7;
            }
            at_from = at_to;
        }
    }
};

const Curve& curve()
{
    static const Curve c;
    return c;
}

// The level of a channel that is a number, from the bucket's line; without
// branches but for the rare value near a level's edge, since which side of
// an edge a channel falls on is as good as random over a diagram.
inline std::uint32_t level_from_linear(double x, const Curve& c)
{
    const double v = std::min(std::max(x, 0.0), 1.0); // level 0 below, 255 above
    const int i = std::min(static_cast<int>(v * kBuckets), kBuckets - 1);
    const Bucket& b = c.buckets[static_cast<size_t>(i)];
    const double t = (b.value + (v - i * kWidth) * b.slope) * 255.0 + 0.5;
    const auto level = static_cast<std::uint32_t>(t);
    const double edge = t - level;
    if (edge < b.near || edge > 1.0 - b.near) [[unlikely]]
        return raster_level(srgb_encode(x));
    return level;
}

inline std::uint32_t pixel_from_linear(const RGB& c, const Curve& curve)
{
    if (std::isnan(c.r) || std::isnan(c.g) || std::isnan(c.b))
        return kNoColour;
    return 0xff000000u | (level_from_linear(c.r, curve) << 16) | (level_from_linear(c.g, curve) << 8) |
        level_from_linear(c.b, curve);
}

#ifdef VIRELLE_HAVE_AVX2_PATH

// Four channels' levels at once, by the same steps in the same order as
// level_from_linear (no fused multiply-add: the target has none), and the
// lanes whose value is NaN or lies near an edge between levels, which take
// the one-at-a-time way.
__attribute__((target("avx2"))) inline __m128i levels_avx2(__m256d x, const Curve& c, __m256d& unsure)
{
    const __m256d v = _mm256_min_pd(_mm256_max_pd(x, _mm256_setzero_pd()), _mm256_set1_pd(1.0));
    const __m128i i =
        _mm_min_epi32(_mm256_cvttpd_epi32(_mm256_mul_pd(v, _mm256_set1_pd(kBuckets))), _mm_set1_epi32(kBuckets - 1));
    // Bucket i's fields lie 3 i doubles from the first bucket's.
    const __m128i at = _mm_add_epi32(i, _mm_add_epi32(i, i));
    const double* base = &c.buckets[0].value;
    static_assert(sizeof(Bucket) == 3 * sizeof(double));
    // (The masked gathers: GCC 12 warns of the plain ones' undefined source.)
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), none = _mm256_setzero_pd();
    const __m256d value = _mm256_mask_i32gather_pd(none, base, at, all, 8);
    const __m256d slope = _mm256_mask_i32gather_pd(none, base + 1, at, all, 8);
    const __m256d near = _mm256_mask_i32gather_pd(none, base + 2, at, all, 8);
    const __m256d from = _mm256_mul_pd(_mm256_cvtepi32_pd(i), _mm256_set1_pd(kWidth));
    const __m256d t = _mm256_add_pd(
        _mm256_mul_pd(_mm256_add_pd(value, _mm256_mul_pd(_mm256_sub_pd(v, from), slope)), _mm256_set1_pd(255.0)),
        _mm256_set1_pd(0.5));
    const __m128i level = _mm256_cvttpd_epi32(t);
    const __m256d edge = _mm256_sub_pd(t, _mm256_cvtepi32_pd(level));
    unsure = _mm256_or_pd(_mm256_or_pd(unsure, _mm256_cmp_pd(x, x, _CMP_UNORD_Q)),
                          _mm256_or_pd(_mm256_cmp_pd(edge, near, _CMP_LT_OQ),
                                       _mm256_cmp_pd(edge, _mm256_sub_pd(_mm256_set1_pd(1.0), near), _CMP_GT_OQ)));
    return level;
}

// Four colours at a time.
__attribute__((target("avx2"))) void pixels_avx2(const RGB* in, std::uint32_t* out, size_t n, const Curve& c)
{
    static_assert(sizeof(RGB) == 3 * sizeof(double));
    size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const avx2::Triples rgb = avx2::load_triples(&in[k].r);
        __m256d unsure = _mm256_setzero_pd();
        const __m128i r = levels_avx2(rgb.first, c, unsure), g = levels_avx2(rgb.second, c, unsure),
                      bl = levels_avx2(rgb.third, c, unsure);
        const __m128i pixel = _mm_or_si128(_mm_or_si128(_mm_set1_epi32(static_cast<int>(0xff000000u)),
                                                        _mm_slli_epi32(r, 16)),
                                           _mm_or_si128(_mm_slli_epi32(g, 8), bl));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), pixel);
        if (const int lanes = _mm256_movemask_pd(unsure)) [[unlikely]] {
            for (int j = 0; j < 4; ++j)
                if (lanes & (1 << j))
                    out[k + static_cast<size_t>(j)] = pixel_from_linear(in[k + static_cast<size_t>(j)], c);
        }
    }
    for (; k < n; ++k)
        out[k] = pixel_from_linear(in[k], c);
}

#endif

} // namespace

std::uint32_t raster_pixel_from_linear(const RGB& linear)
{
    return pixel_from_linear(linear, curve());
}

void raster_pixels_from_linear_portable(std::span<const RGB> linear, std::span<std::uint32_t> pixels)
{
    const Curve& c = curve();
    const size_t n = std::min(linear.size(), pixels.size());
    for (size_t k = 0; k < n; ++k)
        pixels[k] = pixel_from_linear(linear[k], c);
}

bool raster_pixels_from_linear_avx2(std::span<const RGB> linear, std::span<std::uint32_t> pixels)
{
#ifdef VIRELLE_HAVE_AVX2_PATH
    if (!avx2::available())
        return false;
    pixels_avx2(linear.data(), pixels.data(), std::min(linear.size(), pixels.size()), curve());
    return true;
#else
    (void)linear;
    (void)pixels;
    return false;
#endif
}

void raster_pixels_from_linear(std::span<const RGB> linear, std::span<std::uint32_t> pixels)
{
    if (!raster_pixels_from_linear_avx2(linear, pixels))
        raster_pixels_from_linear_portable(linear, pixels);
}

} // namespace virelle
