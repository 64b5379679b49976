// Dominant and complementary wavelength against both observers' loci.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "colour/dominant_wavelength.h"
#include "colour/illuminants.h"
#include "colour/spectral_locus.h"

using namespace virelle;

namespace {

// Not limited to 0..1: t = 0 gives a, t = 1 gives b, and a larger t carries on along the same line
// past b, which the tests use to step outside the locus.
xyChroma lerp(const xyChroma& a, const ChromaPoint& b, double t)
{
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

// Zero whenever the two vectors are parallel, whether they point the same way or opposite ways;
// telling those apart takes a dot product as well.
double cross(double ax, double ay, double bx, double by)
{
    return ax * by - ay * bx;
}

} // namespace

TEST(DominantWavelength, PointsTowardsTheLocusGiveItsWavelength)
{
    for (Observer o : kObservers) {
        const auto& locus = spectral_locus(ChromaticityPlane::xy, o);
        const xyChroma white = *white_point("D65", o);
        for (int lambda = 380; lambda <= 690; lambda += 5) {
            // Vertices lie 1 nm apart starting at 360 nm, so the index is the wavelength minus
            // 360: 380 nm is vertex 20.
            const ChromaPoint v = locus.vertices[static_cast<size_t>(lambda - 360)];
            // Only the direction from the white should matter, so a point almost at the white, one
            // halfway and one just inside the locus must all give the same wavelength.
            for (double t : {0.05, 0.5, 0.999}) {
                const auto d = dominant_wavelength(lerp(white, v, t), white, o);
                // Fatal on purpose, since the lines below dereference d.
                ASSERT_TRUE(d) << lambda << " nm, t = " << t;
                EXPECT_FALSE(d->complementary) << lambda;
                EXPECT_NEAR(d->wavelength, lambda, 1e-6) << lambda << " nm, t = " << t;
                EXPECT_NEAR(d->on_locus.x, v.x, 1e-9) << lambda;
                EXPECT_NEAR(d->on_locus.y, v.y, 1e-9) << lambda;
            }
        }
        // Beyond the locus, along the same line: still that wavelength.
        const ChromaPoint v520 = locus.vertices[520 - 360];
        const auto beyond = dominant_wavelength(lerp(white, v520, 1.2), white, o);
        ASSERT_TRUE(beyond);
        EXPECT_NEAR(beyond->wavelength, 520, 1e-6);
    }
}

TEST(DominantWavelength, BetweenSamplesIsInterpolated)
{
    const auto& locus = spectral_locus(ChromaticityPlane::xy, Observer::CIE1931_2);
    // The exact white is not critical: the test point is built from this same white, so the line
    // through both meets the locus at the chosen spot.
    const xyChroma white{0.31271, 0.32902};
    const ChromaPoint a = locus.vertices[550 - 360], b = locus.vertices[551 - 360];
    // A quarter of the way along the chord from 550 to 551 nm, so wavelength taken linearly along
    // that segment gives 550 + 0.25 = 550.25.
    const ChromaPoint quarter{a.x + 0.25 * (b.x - a.x), a.y + 0.25 * (b.y - a.y)};
    const auto d = dominant_wavelength(lerp(white, quarter, 0.4), white, Observer::CIE1931_2);
    ASSERT_TRUE(d);
    EXPECT_NEAR(d->wavelength, 550.25, 1e-6);
}

TEST(DominantWavelength, PurplesGiveTheComplementary)
{
    for (Observer o : kObservers) {
        const xyChroma white = *white_point("D65", o);
        for (const xyChroma purple : {xyChroma{0.4, 0.15}, xyChroma{0.3, 0.1}, xyChroma{0.5, 0.22}}) {
            const auto d = dominant_wavelength(purple, white, o);
            ASSERT_TRUE(d) << purple.x << " " << purple.y;
            EXPECT_TRUE(d->complementary);
            EXPECT_GT(d->wavelength, 490);
            EXPECT_LT(d->wavelength, 570);
            // The white lies between the purple and its locus point, on one line.
            const double px = purple.x - white.x, py = purple.y - white.y;
            const double lx = d->on_locus.x - white.x, ly = d->on_locus.y - white.y;
            // A negative dot product puts the two directions more than 90 degrees apart; with the
            // zero cross product below, that leaves only exactly opposite.
            EXPECT_LT(px * lx + py * ly, 0.0);
            // Dividing by both lengths leaves the sine of the angle, so the tolerance does not
            // depend on how far either point is from the white.
            EXPECT_NEAR(cross(px, py, lx, ly) / (std::hypot(px, py) * std::hypot(lx, ly)), 0.0, 1e-12);
            // And the locus point itself is that wavelength's dominant one.
            const auto back = dominant_wavelength(d->on_locus, white, o);
            ASSERT_TRUE(back);
            EXPECT_FALSE(back->complementary);
            EXPECT_NEAR(back->wavelength, d->wavelength, 1e-6);
        }
    }
}

TEST(DominantWavelength, RepeatedChromaticitiesGiveTheShortestWavelength)
{
    // The 10-degree locus runs back after 701 nm: 780 nm has the
    // chromaticity of a wavelength below 701 nm on the outline.
    const Observer o = Observer::CIE1964_10;
    const auto& locus = spectral_locus(ChromaticityPlane::xy, o);
    const xyChroma white = *white_point("D65", o);
    const auto d = dominant_wavelength(lerp(white, locus.vertices[780 - 360], 0.5), white, o);
    ASSERT_TRUE(d);
    EXPECT_GT(d->wavelength, 640);
    EXPECT_LT(d->wavelength, 701);
    EXPECT_NEAR(d->on_locus.x, locus.vertices[780 - 360].x, 1e-9);
    // The 2-degree locus stands still within 1e-7 from 700 nm on.
    const auto& two = spectral_locus(ChromaticityPlane::xy, Observer::CIE1931_2);
    const xyChroma w2{0.31271, 0.32902};
    const auto r = dominant_wavelength(lerp(w2, two.vertices[760 - 360], 0.5), w2, Observer::CIE1931_2);
    ASSERT_TRUE(r);
    // A window instead of one value: with vertices this close together, a tiny change in direction
    // shifts the wavelength noticeably.
    EXPECT_GT(r->wavelength, 698);
    EXPECT_LE(r->wavelength, 700);
}

TEST(DominantWavelength, NoneWithoutADirection)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const xyChroma white{0.31271, 0.32902};
    // Colour and white coincide, so the direction has zero length.
    EXPECT_FALSE(dominant_wavelength(white, white, Observer::CIE1931_2));
    EXPECT_FALSE(dominant_wavelength({nan, 0.3}, white, Observer::CIE1931_2));
    EXPECT_FALSE(dominant_wavelength({0.3, 0.3}, {nan, 0.3}, Observer::CIE1931_2));
    // Here x + y = 1.8, while real chromaticities keep the sum at 1 or below.
    EXPECT_FALSE(dominant_wavelength({0.3, 0.3}, {0.9, 0.9}, Observer::CIE1931_2)) << "white outside the locus";
}
