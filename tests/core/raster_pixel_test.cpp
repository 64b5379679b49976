// The one rule that turns a display colour into a raster pixel: each channel
// clamped to 0..1 and rounded half up to one of 256 levels, 0xffRRGGBB; a
// colour with a channel that is not a number has none. Its inverse, and the
// painter's conversion, which keeps to it.

#include <cmath>
#include <cstdint>
#include <ios>
#include <limits>

#include <gtest/gtest.h>

#include "figure/figure.h"
#include "plot/style.h"

using namespace virelle;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(RasterPixel, OneChannelRoundsAndClamps)
{
    struct Case {
        double value;
        std::uint32_t level;
    };
    const Case cases[] = {
        {0.0, 0},
        {1.0, 255},
        {-0.0, 0},
        {0.49 / 255, 0}, // below half a step
        {0.5 / 255, 1}, // half a step rounds up
        {0.51 / 255, 1},
        {127.49 / 255, 127},
        {0.5, 128}, // 127.5 rounds up
        {128.0 / 255, 128}, // a level is itself
        {254.5 / 255, 255},
        {254.49 / 255, 254},
        {-0.3, 0}, // beyond 0..1: clamped
        {1.7, 255},
        {1e300, 255},
        {-kInf, 0},
        {kInf, 255},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(raster_pixel({c.value, 0, 0}), 0xff000000u | (c.level << 16)) << c.value;
        EXPECT_EQ(raster_pixel({0, c.value, 0}), 0xff000000u | (c.level << 8)) << c.value;
        EXPECT_EQ(raster_pixel({0, 0, c.value}), 0xff000000u | c.level) << c.value;
    }
    EXPECT_EQ(raster_pixel({0.2, 0.4, 0.8}), 0xff3366ccu);
}

TEST(RasterPixel, ANotANumberChannelIsNoColour)
{
    for (const RGB c : {RGB{kNaN, 0.5, 0.5}, RGB{0.5, kNaN, 0.5}, RGB{0.5, 0.5, kNaN}, RGB{kNaN, kInf, -kInf}}) {
        EXPECT_EQ(raster_pixel(c), kNoColour);
        EXPECT_FALSE(pixel_has_colour(raster_pixel(c)));
    }
    EXPECT_TRUE(pixel_has_colour(raster_pixel(kBlack)));
    EXPECT_FALSE(pixel_has_colour(0x00ffffffu)); // not opaque
    EXPECT_FALSE(pixel_has_colour(0x7f000000u));
}

// Every level comes back as level / 255, which packs to the same pixel; a
// pixel without colour comes back as no colour.
TEST(RasterPixel, ColourOfAPixelIsItsLevels)
{
    for (std::uint32_t k = 0; k < 256; ++k) {
        const std::uint32_t p = 0xff000000u | (k << 16) | ((255 - k) << 8) | (k / 2);
        const RGB c = pixel_colour(p);
        EXPECT_EQ(c.r, k / 255.0);
        EXPECT_EQ(c.g, (255 - k) / 255.0);
        EXPECT_EQ(c.b, (k / 2) / 255.0);
        EXPECT_EQ(raster_pixel(c), p) << std::hex << p;
    }
    for (const std::uint32_t none : {kNoColour, 0x12345678u}) {
        const RGB c = pixel_colour(none);
        EXPECT_TRUE(std::isnan(c.r) && std::isnan(c.g) && std::isnan(c.b)) << std::hex << none;
    }
}

// The painter's conversion is the raster's rule, with `none` for a colour
// that is none.
TEST(RasterPixel, PainterConversionKeepsToIt)
{
    const RGB none{0.1, 0.2, 0.3};
    for (const RGB c : {RGB{0.5, 0.25, 1.0}, RGB{-1, 2, 0.5 / 255}, kWhite, kBlack})
        EXPECT_EQ(plot::to_qrgb(c, none), raster_pixel(c));
    EXPECT_EQ(plot::to_qrgb({kNaN, 0, 0}, none), raster_pixel(none));
}

} // namespace
