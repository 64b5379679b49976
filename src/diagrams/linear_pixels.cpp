#include "diagrams/linear_pixels.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "colour/conversions.h"
#include "diagrams/figure.h"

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

} // namespace

std::uint32_t raster_pixel_from_linear(const RGB& linear)
{
    return pixel_from_linear(linear, curve());
}

void raster_pixels_from_linear(std::span<const RGB> linear, std::span<std::uint32_t> pixels)
{
    const Curve& c = curve();
    const size_t n = std::min(linear.size(), pixels.size());
    for (size_t k = 0; k < n; ++k)
        pixels[k] = pixel_from_linear(linear[k], c);
}

} // namespace virelle
