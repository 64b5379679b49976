// The encoding curve's power segment is computed with an inline cube root;
// it must stay within a few ulps of the curve evaluated in long double.

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "colour/conversions.h"

using namespace virelle;

namespace {

// Distance in units in the last place of want.
double ulps(double got, double want)
{
    return std::fabs(got - want) /
        (std::nextafter(std::fabs(want), std::numeric_limits<double>::infinity()) - std::fabs(want));
}

double reference_encode(double linear)
{
    return linear <= 0.0031308
        ? 12.92 * linear
        : 1.055 * static_cast<double>(std::pow(static_cast<long double>(linear), 1.0L / 2.4L)) - 0.055;
}

TEST(SrgbEncode, PowerSegmentFollowsThePowerLaw)
{
    std::mt19937_64 rng(5);
    // Log-uniform over the display range and far beyond it (unclipped
    // out-of-gamut values reach 1e10 and more).
    std::uniform_real_distribution<double> log_t(std::log(0.0031308), std::log(1e250));
    double worst = 0.0;
    for (int k = 0; k < 400000; ++k) {
        const double t = k % 2 ? std::exp(log_t(rng)) : std::uniform_real_distribution<double>(0.0031308, 1.0)(rng);
        const double e = ulps(srgb_encode(t), reference_encode(t));
        worst = std::max(worst, e);
        ASSERT_LE(e, 8.0) << "linear " << t;
    }
    RecordProperty("worst_ulps", std::to_string(worst));
}

TEST(SrgbEncode, EndsAndSpecialValues)
{
    EXPECT_EQ(srgb_encode(0.0), 0.0);
    EXPECT_NEAR(srgb_encode(1.0), 1.0, 1e-15);
    // Both segments meet at the break point.
    EXPECT_NEAR(srgb_encode(std::nextafter(0.0031308, 1.0)), 12.92 * 0.0031308, 1e-7);
    EXPECT_LT(srgb_encode(-0.5), 0.0);
    EXPECT_GT(srgb_encode(2.0), 1.0);
    EXPECT_NEAR(srgb_encode(1e300), 1.055 * std::pow(1e300, 1.0 / 2.4), 1e112);
    EXPECT_EQ(srgb_encode(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(srgb_encode(std::numeric_limits<double>::quiet_NaN())));
}

// Whole arrays take a paired path where they can; it must give the very
// values of the one-sample conversion, in every segment of the curve and for
// values that are not finite.
TEST(SrgbEncode, WholeArraysMatchSingleSamples)
{
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> everyday(-0.2, 1.3);
    std::uniform_real_distribution<double> wide(-5.0, 12.0);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<XYZ> xyz;
    for (int k = 0; k < 20001; ++k) { // odd, so the last channel has no partner
        const bool odd_one = k % 97 == 0;
        const double scale = k % 5 == 0 ? std::pow(10.0, wide(rng)) : 1.0;
        xyz.push_back({everyday(rng) * scale, everyday(rng) * scale, everyday(rng) * scale});
        if (odd_one)
            xyz.back().Y = (k / 97) % 3 == 0 ? inf : (k / 97) % 3 == 1 ? nan : 1e305;
    }
    std::vector<RGB> whole(xyz.size());
    XYZ_to_sRGB(xyz, whole);
    for (size_t k = 0; k < xyz.size(); ++k) {
        const RGB one = XYZ_to_sRGB(xyz[k]);
        const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
        ASSERT_TRUE(same(whole[k].r, one.r) && same(whole[k].g, one.g) && same(whole[k].b, one.b))
            << "sample " << k << ": XYZ " << xyz[k].X << ", " << xyz[k].Y << ", " << xyz[k].Z;
    }
}

} // namespace
