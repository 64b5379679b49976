// The Planckian locus, its isotemperature lines, and CCT and Duv.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "colour/conversions.h"
#include "colour/illuminants.h"
#include "colour/planckian.h"
#include "core/csv_rows.h"

using namespace virelle;

namespace {

constexpr Observer k2 = Observer::CIE1931_2;
constexpr Observer k10 = Observer::CIE1964_10;

const char* name(Observer o)
{
    return o == k2 ? "2 degrees" : "10 degrees";
}

// The tangent of the locus in (u, v), by a central difference.
uv1960 tangent(double T, Observer o)
{
    const double h = T * 1e-6;
    const uv1960 a = CCT_to_uv_Planck(T - h, o), b = CCT_to_uv_Planck(T + h, o);
    const double len = std::hypot(b.u - a.u, b.v - a.v);
    return {(b.u - a.u) / len, (b.v - a.v) / len};
}

} // namespace

TEST(PlanckianLocus, KnownBlackbodies)
{
    // Illuminant A is a blackbody of 2848 K on the old c2 = 1.4350e-2, so
    // 2855.5 K on today's 1.4388e-2.
    const xyChroma a = CCT_to_xy_Planck(2856, k2);
    EXPECT_NEAR(a.x, 0.44757, 3e-4);
    EXPECT_NEAR(a.y, 0.40745, 3e-4);
    EXPECT_LT(std::hypot(a.x - 0.44757, a.y - 0.40745), 3e-4);
    const uv1960 b = CCT_to_uv_Planck(6504, k2);
    EXPECT_NEAR(b.u, 0.2004, 5e-5);
    EXPECT_NEAR(b.v, 0.3103, 5e-5);
    // XYZ is scaled to Y = 1 and agrees with the chromaticity.
    const XYZ c = CCT_to_XYZ_Planck(6504, k2);
    EXPECT_EQ(c.Y, 1.0);
    EXPECT_NEAR(c.X / (c.X + c.Y + c.Z), CCT_to_xy_Planck(6504, k2).x, 1e-15);
    // The 10-degree blackbody of A's temperature: A's 10-degree white.
    const xyChroma a10 = CCT_to_xy_Planck(2848 * 1.4388 / 1.4350, k10);
    const xyChroma a10_white = *white_point("A", k10);
    EXPECT_LT(std::hypot(a10.x - a10_white.x, a10.y - a10_white.y), 1e-5);
}

TEST(PlanckianLocus, MatchesAPlainSumOverTheTable)
{
    // Planck's law summed here with the library's exp over the CSV files:
    // the program's own exp and table must agree to rounding.
    for (auto [o, path] : {std::pair{k2, VIRELLE_CIE_CSV}, std::pair{k10, VIRELLE_CIE1964_CSV}}) {
        const auto rows = virelle::testing::read_numeric_csv(path);
        for (double T : {100.0, 1000.0, 2856.0, 6504.0, 25000.0, 100000.0, 1e6}) {
            double X = 0, Y = 0, Z = 0;
            for (const auto& r : rows) {
                const double l = r[0] * 1e-9;
                const double M = std::pow(l, -5) / std::expm1(1.4388e-2 / (l * T));
                X += M * r[1];
                Y += M * r[2];
                Z += M * r[3];
            }
            const XYZ got = CCT_to_XYZ_Planck(T, o);
            EXPECT_NEAR(got.X, X / Y, 1e-13 * X / Y) << name(o) << " " << T;
            EXPECT_NEAR(got.Z, Z / Y, 1e-13 * Z / Y + 1e-300) << name(o) << " " << T;
        }
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double T : {0.0, -5.0, nan, std::numeric_limits<double>::infinity(), 10.0})
        EXPECT_TRUE(std::isnan(CCT_to_xy_Planck(T, k2).x)) << T;
}

TEST(PlanckianLocus, SampledEvenlyInMired)
{
    for (Observer o : kObservers) {
        const PlanckianLocus& locus = planckian_locus(o);
        EXPECT_EQ(&locus, &planckian_locus(o));
        EXPECT_EQ(locus.observer, o);
        ASSERT_EQ(locus.temperatures.size(), 481u) << name(o);
        ASSERT_EQ(locus.xy.size(), 481u);
        ASSERT_EQ(locus.uvprime.size(), 481u);
        EXPECT_EQ(locus.temperatures.front(), 1000.0);
        EXPECT_EQ(locus.temperatures.back(), 25000.0);
        for (size_t i = 0; i < locus.temperatures.size(); ++i) {
            const double T = locus.temperatures[i];
            if (i > 0) {
                EXPECT_NEAR(1e6 / locus.temperatures[i - 1] - 1e6 / T, 2.0, 1e-9) << i;
                // From red towards blue: x falls all the way.
                EXPECT_LT(locus.xy[i].x, locus.xy[i - 1].x) << T;
            }
            const xyChroma p = CCT_to_xy_Planck(T, o);
            EXPECT_NEAR(locus.xy[i].x, p.x, 1e-15);
            EXPECT_NEAR(locus.xy[i].y, p.y, 1e-15);
            const uvChroma uv = xy_to_uvprime(p);
            EXPECT_NEAR(locus.uvprime[i].u, uv.u, 1e-15);
            EXPECT_NEAR(locus.uvprime[i].v, uv.v, 1e-15);
        }
        // Smooth: the curve strays from each chord by less than 1e-5.
        for (size_t i = 0; i + 1 < locus.temperatures.size(); ++i) {
            const double mid = 2e6 / (1e6 / locus.temperatures[i] + 1e6 / locus.temperatures[i + 1]);
            const xyChroma m = CCT_to_xy_Planck(mid, o);
            const double dx = m.x - (locus.xy[i].x + locus.xy[i + 1].x) / 2;
            const double dy = m.y - (locus.xy[i].y + locus.xy[i + 1].y) / 2;
            EXPECT_LT(std::hypot(dx, dy), 1e-5) << mid;
        }
    }
    const PlanckianLocus coarse = build_planckian_locus(k2, 2000, 10000, 30);
    EXPECT_EQ(coarse.temperatures.front(), 2000.0);
    EXPECT_EQ(coarse.temperatures.back(), 10000.0);
    EXPECT_EQ(coarse.temperatures.size(), 15u); // 400 mired in steps of at most 30
    for (const auto& bad : {build_planckian_locus(k2, 5000, 4000, 2), build_planckian_locus(k2, 0, 4000, 2),
                            build_planckian_locus(k2, 1000, 4000, 0), build_planckian_locus(k2, 1000, 4000, -1),
                            build_planckian_locus(k2, 1000, 4000, 1e-9)}) {
        EXPECT_TRUE(bad.temperatures.empty());
        EXPECT_TRUE(bad.xy.empty());
    }
}

TEST(Isotemperature, LinesAreNormalToTheLocusInUv)
{
    for (Observer o : kObservers) {
        const auto lines = isotemperature_lines(o);
        ASSERT_EQ(lines.size(), kIsotemperatureCCTs.size());
        for (size_t k = 0; k < lines.size(); ++k) {
            const IsotemperatureLine& l = lines[k];
            const std::string what = std::string(name(o)) + ", " + std::to_string(l.CCT) + " K";
            EXPECT_EQ(l.CCT, kIsotemperatureCCTs[k]);
            const uv1960 lo = xy_to_uv1960(l.below), hi = xy_to_uv1960(l.above), mid = xy_to_uv1960(l.on_locus);
            const uv1960 on = CCT_to_uv_Planck(l.CCT, o);
            EXPECT_NEAR(mid.u, on.u, 1e-14) << what;
            EXPECT_NEAR(mid.v, on.v, 1e-14) << what;
            // Duv = -0.02 to +0.02 about the locus point, through it.
            EXPECT_NEAR(std::hypot(hi.u - lo.u, hi.v - lo.v), 0.04, 1e-12) << what;
            EXPECT_NEAR((hi.u + lo.u) / 2, on.u, 1e-12) << what;
            EXPECT_NEAR((hi.v + lo.v) / 2, on.v, 1e-12) << what;
            // Perpendicular to the locus, and the + end above it.
            const uv1960 t = tangent(l.CCT, o);
            EXPECT_NEAR(((hi.u - lo.u) * t.u + (hi.v - lo.v) * t.v) / 0.04, 0.0, 1e-7) << what;
            EXPECT_GT(hi.v, lo.v) << what;
            // Each end has this CCT, and Duv of its own sign.
            const auto c_hi = xy_to_CCT_Ohno2013(l.above, o), c_lo = xy_to_CCT_Ohno2013(l.below, o);
            ASSERT_TRUE(c_hi && c_lo) << what;
            EXPECT_NEAR(c_hi->CCT, l.CCT, l.CCT * 1e-7) << what;
            EXPECT_NEAR(c_lo->CCT, l.CCT, l.CCT * 1e-7) << what;
            EXPECT_NEAR(c_hi->Duv, 0.02, 1e-9) << what;
            EXPECT_NEAR(c_lo->Duv, -0.02, 1e-9) << what;
        }
    }
    const auto one = isotemperature_line(3000, k2, 0.05);
    const uv1960 a = xy_to_uv1960(one.below), b = xy_to_uv1960(one.above);
    EXPECT_NEAR(std::hypot(b.u - a.u, b.v - a.v), 0.1, 1e-12);
}

TEST(CorrelatedColourTemperature, StandardIlluminants)
{
    // The CCTs the CIE gives its illuminants: D65 6504 K, A 2856 K.
    const auto d65 = xy_to_CCT_Ohno2013({0.31271, 0.32902}, k2);
    ASSERT_TRUE(d65);
    EXPECT_NEAR(d65->CCT, 6504, 2);
    EXPECT_NEAR(d65->Duv, 0.0032, 1e-4); // D65 lies a little above the locus
    const auto a = xy_to_CCT_Ohno2013({0.44757, 0.40745}, k2);
    ASSERT_TRUE(a);
    EXPECT_NEAR(a->CCT, 2856, 2);
    EXPECT_NEAR(a->Duv, 0.0, 1e-4); // A is a blackbody
    // Under the 10-degree observer, the 10-degree white points.
    const auto d65_10 = xy_to_CCT_Ohno2013(*white_point("D65", k10), k10);
    ASSERT_TRUE(d65_10);
    EXPECT_NEAR(d65_10->CCT, 6504, 25);
    const auto a10 = xy_to_CCT_Ohno2013(*white_point("A", k10), k10);
    ASSERT_TRUE(a10);
    EXPECT_NEAR(a10->CCT, 2848 * 1.4388 / 1.4350, 0.05);
    EXPECT_NEAR(a10->Duv, 0.0, 1e-7);
}

TEST(CorrelatedColourTemperature, RoundTripOverTheRange)
{
    // Both of Ohno's solutions are used: the triangular one below
    // |Duv| = 0.002 and the parabolic one above.
    double worst_T = 0, worst_Duv = 0;
    for (Observer o : kObservers) {
        for (double T : {1000.5, 1200.0, 1500.0, 2000.0, 2856.0, 4000.0, 6504.0, 10000.0, 25000.0, 50000.0, 99000.0}) {
            for (double Duv : {-0.0499, -0.02, -0.0021, -0.0019, -0.0005, 0.0, 0.001, 0.0019, 0.0021, 0.02, 0.0499}) {
                const xyChroma xy = CCT_to_xy_Ohno2013({T, Duv}, o);
                const auto got = xy_to_CCT_Ohno2013(xy, o);
                ASSERT_TRUE(got) << name(o) << " " << T << " K, Duv " << Duv;
                EXPECT_NEAR(got->CCT, T, T * 1e-6) << name(o) << " " << T << " K, Duv " << Duv;
                EXPECT_NEAR(got->Duv, Duv, 1e-9) << name(o) << " " << T << " K, Duv " << Duv;
                worst_T = std::max(worst_T, std::abs(got->CCT - T) / T);
                worst_Duv = std::max(worst_Duv, std::abs(got->Duv - Duv));
                // The (u, v) route gives the same, within what the rounding of
                // a chromaticity allows: near 100,000 K one kelvin moves it by
                // only 1e-9.
                const auto via_uv = uv_to_CCT_Ohno2013(CCT_to_uv_Ohno2013({T, Duv}, o), o);
                ASSERT_TRUE(via_uv);
                EXPECT_NEAR(via_uv->CCT, T, T * 1e-6);
            }
        }
    }
    std::cout << "[ CCT      ] worst relative CCT error " << worst_T << ", worst Duv error " << worst_Duv << "\n";
}

TEST(CorrelatedColourTemperature, NoneOutsideItsRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        xyChroma xy;
    };
    const Case cases[] = {
        {"below 1000 K", CCT_to_xy_Ohno2013({900, 0}, k2)},
        {"above 100,000 K", CCT_to_xy_Ohno2013({150000, 0}, k2)},
        {"Duv above 0.05", CCT_to_xy_Ohno2013({5000, 0.051}, k2)},
        {"Duv below -0.05", CCT_to_xy_Ohno2013({5000, -0.051}, k2)},
        {"far green", {0.2, 0.7}},
        {"far blue", {0.15, 0.05}},
        {"NaN", {nan, 0.3}},
        {"infinite", {std::numeric_limits<double>::infinity(), 0.3}},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(xy_to_CCT_Ohno2013(c.xy, k2).has_value()) << c.what;
    // Just inside the limits.
    EXPECT_TRUE(xy_to_CCT_Ohno2013(CCT_to_xy_Ohno2013({1001, 0.049}, k2), k2).has_value());
    EXPECT_TRUE(xy_to_CCT_Ohno2013(CCT_to_xy_Ohno2013({99000, -0.049}, k10), k10).has_value());
}
