// Pixels straight from linear sRGB must be, to the bit, the pixels of the
// encoded and clipped colours: the values at and around every step of the
// levels, the buckets' edges, the ends of the curve, and whole planes of
// L*a*b* colours converted both ways.

#include <cmath>
#include <cstdint>
#include <ios>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "colour/conversions.h"
#include "figure/figure.h"
#include "diagrams/linear_pixels.h"

using namespace virelle;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The pixel by the long way: encode, clip, pack.
std::uint32_t reference(const RGB& linear)
{
    std::vector<RGB> c{{srgb_encode(linear.r), srgb_encode(linear.g), srgb_encode(linear.b)}};
    clip_unit(c);
    return raster_pixel(c[0]);
}

// The value `ulps` representable doubles away from x.
double ulps_away(double x, int ulps)
{
    for (; ulps > 0; --ulps)
        x = std::nextafter(x, kInf);
    for (; ulps < 0; ++ulps)
        x = std::nextafter(x, -kInf);
    return x;
}

// The colours' pixels one at a time and as an array, both ways the array is
// done (AVX2 where this processor has it), against the long way. Four
// colours to a vector: a wrong one among safe ones shows.
void expect_same(const std::vector<RGB>& colours)
{
    std::vector<std::uint32_t> portable(colours.size()), vectors(colours.size());
    raster_pixels_from_linear_portable(colours, portable);
    const bool have_avx2 = raster_pixels_from_linear_avx2(colours, vectors);
    for (size_t k = 0; k < colours.size(); ++k) {
        const RGB& c = colours[k];
        const std::uint32_t want = reference(c);
        const auto where = [&](const char* way) {
            std::ostringstream s;
            s << way << " (" << std::hexfloat << c.r << ", " << c.g << ", " << c.b << std::defaultfloat << ") = ("
              << c.r << ", " << c.g << ", " << c.b << "), colour " << k;
            return s.str();
        };
        ASSERT_EQ(raster_pixel_from_linear(c), want) << where("one");
        ASSERT_EQ(portable[k], want) << where("portable");
        if (have_avx2) {
            ASSERT_EQ(vectors[k], want) << where("AVX2");
        }
    }
}

// Each value as each channel, beside other levels, so that a level in the
// wrong place shows too.
void add_value(std::vector<RGB>& colours, double x)
{
    for (const RGB c : {RGB{x, 0.25, 0.75}, RGB{0.6, x, 0.01}, RGB{0.0, 1.0, x}, RGB{x, x, x}})
        colours.push_back(c);
}

void expect_same(double x)
{
    std::vector<RGB> colours;
    add_value(colours, x);
    expect_same(colours);
}

TEST(LinearPixels, AroundEveryStepOfTheLevels)
{
    std::vector<RGB> colours;
    for (int k = 1; k <= 255; ++k) {
        // Where the level steps up: the decoded midpoint between two levels.
        const double mid = srgb_decode((k - 0.5) / 255.0);
        for (const int u : {0, 1, -1, 2, -2, 3, -3, 8, -8, 100, -100, 5000, -5000})
            add_value(colours, ulps_away(mid, u));
        for (const double rel : {1e-10, 1e-9, 2e-9, 1e-8, 1e-6, 1e-4})
            for (const double x : {mid * (1 + rel), mid * (1 - rel)})
                add_value(colours, x);
    }
    expect_same(colours);
}

TEST(LinearPixels, AcrossTheWholeCurveAndBeyondIt)
{
    // Every bucket's edge and a dense sweep past both ends.
    std::vector<RGB> colours;
    for (int b = 0; b <= 8192; ++b) {
        const double edge = b / 8192.0;
        for (const int u : {0, 1, -1})
            add_value(colours, ulps_away(edge, u));
    }
    for (int i = -20000; i <= 220000; ++i)
        add_value(colours, i / 200000.0);
    std::mt19937_64 random(12345);
    std::uniform_real_distribution<double> unit(0.0, 1.0), exponent(-320.0, 0.0);
    for (int i = 0; i < 200000; ++i) {
        add_value(colours, unit(random));
        add_value(colours, std::pow(10.0, exponent(random))); // small values, to the subnormals
    }
    // Colours with every channel random: no two lanes of a vector alike.
    for (int i = 0; i < 100000; ++i)
        colours.push_back({unit(random), unit(random), unit(random)});
    expect_same(colours);
    for (const double x :
         {0.0, -0.0, 0.0031308, ulps_away(0.0031308, 1), ulps_away(0.0031308, -1), 1.0, ulps_away(1.0, -1),
          ulps_away(1.0, 1), 1.5, 1e300, std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
          -std::numeric_limits<double>::denorm_min(), -1e-300, -0.5, -1e300, kInf, -kInf})
        expect_same(x);
}

TEST(LinearPixels, ANotANumberChannelIsNoColour)
{
    const std::vector<RGB> colours = {RGB{kNaN, 0.5, 0.5}, RGB{0.5, kNaN, 0.5}, RGB{0.5, 0.5, kNaN},
                                      RGB{kNaN, kInf, -kInf}, RGB{0.5, 0.5, 0.5}};
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(raster_pixel_from_linear(colours[k]), kNoColour);
    // Among colours in a vector, the NaN lanes alone have none.
    for (size_t shift = 0; shift < 4; ++shift) {
        std::vector<RGB> row(colours.begin() + static_cast<std::ptrdiff_t>(shift), colours.end());
        row.insert(row.end(), colours.begin(), colours.begin() + static_cast<std::ptrdiff_t>(shift));
        expect_same(row);
    }
}

// What the planes do: L*a*b* to linear sRGB and straight to pixels, against
// L*a*b* to display sRGB (the encoding over the whole array), clipped and
// packed, over planes wider than any diagram's.
TEST(LinearPixels, LabPlanesGiveTheSamePixelsBothWays)
{
    std::vector<Lab> samples;
    for (const double L : {0.0, 1e-3, 0.5, 8.0, 8.0001, 25.0, 50.0, 75.0, 99.5, 100.0})
        for (int i = 0; i <= 300; ++i)
            for (int j = 0; j <= 300; ++j)
                samples.push_back({L, -300.0 + 2.0 * i, -300.0 + 2.0 * j});
    std::vector<RGB> display(samples.size()), linear(samples.size());
    Lab_to_sRGB(samples, display);
    clip_unit(display);
    std::vector<std::uint32_t> expected(samples.size()), got(samples.size());
    raster_pixels(display, expected);
    Lab_to_linear_sRGB(samples, linear);
    raster_pixels_from_linear(linear, got);
    for (size_t k = 0; k < samples.size(); ++k)
        ASSERT_EQ(got[k], expected[k]) << std::hex << "L*a*b* " << samples[k].L << ", " << samples[k].a << ", "
                                       << samples[k].b;
    raster_pixels_from_linear_portable(linear, got);
    EXPECT_EQ(got, expected);
}

} // namespace
