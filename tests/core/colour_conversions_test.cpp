#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <functional>
#include <iostream>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lcms2.h>

#include "colour/conversions.h"

using namespace virelle;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// D65 from its CIE 1931 chromaticity, written out here rather than taken
// from the program's constants so a wrong constant there shows up.
constexpr double kWhiteX = 0.3127 / 0.3290;
constexpr double kWhiteZ = (1.0 - 0.3127 - 0.3290) / 0.3290;

using Triple = std::array<double, 3>;

Triple triple(const RGB& c)
{
    return {c.r, c.g, c.b};
}
Triple triple(const XYZ& c)
{
    return {c.X, c.Y, c.Z};
}

// Compares channel by channel, names the case and channel on failure, and
// remembers the worst error seen so a sweep can report how close it came.
class LabelledComparer {
public:
    void expect_near(const std::string& label, int channel, double expected, double actual, double tol)
    {
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(actual)) << label << ", channel " << channel << ": expected NaN, got " << actual;
            return;
        }
        if (std::isinf(expected)) {
            EXPECT_EQ(actual, expected) << label << ", channel " << channel;
            return;
        }
        const double err = std::abs(actual - expected);
        if (!(err <= tol))
            ADD_FAILURE() << label << ", channel " << channel << ": expected " << expected << ", got " << actual
                          << " (error " << err << ", tolerance " << tol << ")";
        if (err > worst_ || std::isnan(err)) {
            worst_ = err;
            worst_label_ = label + ", channel " + std::to_string(channel);
        }
    }

    void expect_near(const std::string& label, const Triple& expected, const Triple& actual, double tol)
    {
        for (int k = 0; k < 3; ++k)
            expect_near(label, k, expected[static_cast<size_t>(k)], actual[static_cast<size_t>(k)], tol);
    }

    double worst() const { return worst_; }
    const std::string& worst_label() const { return worst_label_; }

private:
    double worst_ = 0;
    std::string worst_label_;
};

// One-sample wrappers over the array operations, so the cases read as maths.
Triple to_uv(double x, double y)
{
    const xyChroma in{x, y};
    uvChroma out;
    xy_to_uvprime({&in, 1}, {&out, 1});
    return {out.u, out.v, 0};
}
Triple to_xy(double X, double Y, double Z)
{
    const XYZ in{X, Y, Z};
    xyChroma out;
    XYZ_to_xy({&in, 1}, {&out, 1});
    return {out.x, out.y, 0};
}
Triple xyY_XYZ(double x, double y, double Y)
{
    const xyY in{x, y, Y};
    XYZ out;
    xyY_to_XYZ({&in, 1}, {&out, 1});
    return triple(out);
}
Triple uvY_XYZ(double u, double v, double Y)
{
    const uvY in{u, v, Y};
    XYZ out;
    uvprimeY_to_XYZ({&in, 1}, {&out, 1});
    return triple(out);
}
Triple Luv_XYZ(double L, double u, double v)
{
    const Luv in{L, u, v};
    XYZ out;
    Luv_to_XYZ({&in, 1}, {&out, 1});
    return triple(out);
}
Triple Lab_RGB(double L, double a, double b)
{
    const Lab in{L, a, b};
    RGB out;
    Lab_to_sRGB({&in, 1}, {&out, 1});
    return triple(out);
}
Triple XYZ_RGB(double X, double Y, double Z)
{
    const XYZ in{X, Y, Z};
    RGB out;
    XYZ_to_sRGB({&in, 1}, {&out, 1});
    return triple(out);
}
Triple clipped(double r, double g, double b)
{
    RGB c{r, g, b};
    clip_unit({&c, 1});
    return triple(c);
}
Triple hsv(double h, double s, double v)
{
    const HSV in{h, s, v};
    RGB out;
    HSV_to_RGB({&in, 1}, {&out, 1});
    return triple(out);
}

bool all_nan(const Triple& t)
{
    return std::isnan(t[0]) && std::isnan(t[1]) && std::isnan(t[2]);
}
bool any_nan(const Triple& t)
{
    return std::isnan(t[0]) || std::isnan(t[1]) || std::isnan(t[2]);
}

} // namespace

TEST(ColourConversions, EdgeCases)
{
    struct Case {
        const char* name;
        std::function<Triple()> actual;
        Triple expected;
        double tol;
    };
    const double tiny = 1e-12;
    const Case cases[] = {
        {"xy->u'v' of the equal-energy point", [] { return to_uv(1.0 / 3, 1.0 / 3); }, {4.0 / 19, 9.0 / 19, 0}, tiny},
        {"xy->u'v' of D65",
         [] { return to_uv(0.3127, 0.3290); },
         {4 * 0.3127 / (-2 * 0.3127 + 12 * 0.3290 + 3), 9 * 0.3290 / (-2 * 0.3127 + 12 * 0.3290 + 3), 0},
         tiny},
        {"XYZ->xy of the equal-energy stimulus", [] { return to_xy(2, 2, 2); }, {1.0 / 3, 1.0 / 3, 0}, tiny},
        {"XYZ->xy of black gives the white's chromaticity", [] { return to_xy(0, 0, 0); }, {0.3127, 0.3290, 0}, 0},
        {"xyY->XYZ of the equal-energy point", [] { return xyY_XYZ(1.0 / 3, 1.0 / 3, 1); }, {1, 1, 1}, tiny},
        {"xyY->XYZ of D65", [] { return xyY_XYZ(0.3127, 0.3290, 1); }, {kWhiteX, 1, kWhiteZ}, tiny},
        {"u'v'Y->XYZ of the equal-energy point", [] { return uvY_XYZ(4.0 / 19, 9.0 / 19, 1); }, {1, 1, 1}, tiny},
        // v' = 0 is floored to 1e-10: Z = 0.5 (12 - 2e-9) / 4e-10 = 1.5e10 - 2.5.
        {"u'v'Y->XYZ at u'=v'=0 uses the floor", [] { return uvY_XYZ(0, 0, 0.5); }, {0, 0.5, 1.5e10 - 2.5}, 1e-4},
        {"u'v'Y->XYZ floors a negative v'", [] { return uvY_XYZ(0, -0.3, 0.5); }, {0, 0.5, 1.5e10 - 2.5}, 1e-4},
        {"u'v'Y->XYZ floors v' = -inf",
         [] { return uvY_XYZ(0.2, -kInf, 0.5); },
         {9 * 0.5 * 0.2 / 4e-10, 0.5, 0.5 * (12 - 0.6 - 2e-9) / 4e-10},
         1e-4},
        {"L*u*v*->XYZ of the white", [] { return Luv_XYZ(100, 0, 0); }, {kWhiteX, 1, kWhiteZ}, tiny},
        {"L*u*v*->XYZ on the linear segment",
         [] { return Luv_XYZ(4, 0, 0); },
         {kWhiteX * 4 * 27 / 24389, 4.0 * 27 / 24389, kWhiteZ * 4 * 27 / 24389},
         tiny},
        {"L*u*v*->XYZ at L*=0 is black", [] { return Luv_XYZ(0, 0, 0); }, {0, 0, 0}, 0},
        {"L*u*v*->XYZ at L*=0 is black for any chroma", [] { return Luv_XYZ(0, 80, -120); }, {0, 0, 0}, 0},
        {"XYZ->sRGB of black", [] { return XYZ_RGB(0, 0, 0); }, {0, 0, 0}, 0},
        {"XYZ->sRGB of the D65 white", [] { return XYZ_RGB(kWhiteX, 1, kWhiteZ); }, {1, 1, 1}, tiny},
        // Mid grey: linear 0.2 on every channel encodes to 1.055 * 0.2^(1/2.4) - 0.055.
        {"XYZ->sRGB of a grey",
         [] { return XYZ_RGB(0.2 * kWhiteX, 0.2, 0.2 * kWhiteZ); },
         {1.055 * std::pow(0.2, 1 / 2.4) - 0.055, 1.055 * std::pow(0.2, 1 / 2.4) - 0.055,
          1.055 * std::pow(0.2, 1 / 2.4) - 0.055},
         tiny},
        {"XYZ->sRGB of a dark grey on the linear segment",
         [] { return XYZ_RGB(0.002 * kWhiteX, 0.002, 0.002 * kWhiteZ); },
         {12.92 * 0.002, 12.92 * 0.002, 12.92 * 0.002},
         tiny},
        {"L*a*b*->sRGB of L*=100 is white", [] { return Lab_RGB(100, 0, 0); }, {1, 1, 1}, tiny},
        {"L*a*b*->sRGB of L*=0 is black", [] { return Lab_RGB(0, 0, 0); }, {0, 0, 0}, tiny},
        {"clip: -0.2, 1.3 and an in-range value", [] { return clipped(-0.2, 1.3, 0.25); }, {0, 1, 0.25}, 0},
        {"clip: +inf, -inf, NaN", [] { return clipped(kInf, -kInf, kNaN); }, {1, 0, kNaN}, 0},
        {"clip: the range ends stay", [] { return clipped(0, 1, -0.0); }, {0, 1, 0}, 0},
        {"HSV hue 0 is red", [] { return hsv(0, 1, 1); }, {1, 0, 0}, tiny},
        {"HSV hue 1 is red like hue 0", [] { return hsv(1, 1, 1); }, {1, 0, 0}, tiny},
        {"HSV hue 1 matches hue 0 when unsaturated", [] { return hsv(1, 0.5, 0.8); }, {0.8, 0.4, 0.4}, tiny},
        {"HSV hue 1/3 is green", [] { return hsv(1.0 / 3, 1, 1); }, {0, 1, 0}, tiny},
        {"HSV hue 2/3 is blue", [] { return hsv(2.0 / 3, 1, 1); }, {0, 0, 1}, tiny},
        {"HSV hue 1/12 lies halfway to yellow", [] { return hsv(1.0 / 12, 1, 1); }, {1, 0.5, 0}, tiny},
        {"HSV hue 3/4 (sector 4)", [] { return hsv(0.75, 1, 1); }, {0.5, 0, 1}, tiny},
        {"HSV saturation 0 is grey", [] { return hsv(0.4, 0, 0.6); }, {0.6, 0.6, 0.6}, 0},
        {"HSV value 0 is black", [] { return hsv(0.4, 0.7, 0); }, {0, 0, 0}, 0},
    };
    LabelledComparer cmp;
    for (const auto& c : cases)
        cmp.expect_near(c.name, c.expected, c.actual(), c.tol);
}

TEST(ColourConversions, EncodingCurveMatchesThePowerLaw)
{
    // The encoding takes t^(1/2.4) through cube roots for speed; it must
    // agree with the plain power law and stay continuous at the break.
    LabelledComparer cmp;
    for (int k = 0; k <= 20000; ++k) {
        const double t = k / 10000.0; // 0 .. 2, beyond 1 too
        const double expected = t <= 0.0031308 ? 12.92 * t : 1.055 * std::pow(t, 1 / 2.4) - 0.055;
        cmp.expect_near("t = " + std::to_string(t), 0, expected, srgb_encode(t), 2e-15);
    }
    // The standard's rounded constants leave a jump of about 3e-8 at the break.
    EXPECT_NEAR(srgb_encode(0.0031308), srgb_encode(std::nextafter(0.0031308, 1.0)), 1e-7);
    EXPECT_NEAR(srgb_encode(1.0), 1.0, 1e-15);
    EXPECT_LT(srgb_encode(-0.1), 0.0);
    EXPECT_GT(srgb_encode(1.5), 1.0);
}

// L*a*b* to linear sRGB four colours at a time (AVX2, where this processor
// has it) must give the one-at-a-time results to the bit: across both
// branches of the inverse at their edges, past every range, non-finite
// values, and arrays whose length leaves one to three colours over.
TEST(ColourConversions, LabToLinearTheSameFourAtATime)
{
    std::vector<Lab> in;
    const double f_edge = 6.0 / 29.0, L_edge = 8.0; // where f^3 = epsilon, and L* = kappa epsilon
    const double specials[] = {kNaN, kInf, -kInf, 0.0, -0.0, 1.0, -1.0, 1e300, -1e300, 5e-324};
    for (double L : specials)
        for (double a : specials)
            for (double b : specials)
                in.push_back({L, a, b});
    for (int u = -4; u <= 4; ++u) {
        double L = L_edge, f = f_edge;
        for (int k = 0; k < std::abs(u); ++k) {
            L = std::nextafter(L, u > 0 ? kInf : -kInf);
            f = std::nextafter(f, u > 0 ? kInf : -kInf);
        }
        // a* and b* that put fx and fz on the edge for this L*.
        const double fy = (L + 16.0) / 116.0;
        in.push_back({L, 500.0 * (f - fy), -200.0 * (f - fy)});
        in.push_back({L, 0.0, 0.0});
        in.push_back({116.0 * f - 16.0, 0.0, 0.0});
    }
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> Ls(-10.0, 110.0), ab(-300.0, 300.0);
    for (int i = 0; i < 100000; ++i)
        in.push_back({Ls(random), ab(random), ab(random)});
    for (size_t extra = 0; extra < 4; ++extra) {
        const std::span<const Lab> some(in.data(), in.size() - extra);
        std::vector<RGB> one(some.size()), four(some.size());
        Lab_to_linear_sRGB_portable(some, one);
        if (!Lab_to_linear_sRGB_avx2(some, four))
            GTEST_SKIP() << "no AVX2 on this processor";
        for (size_t k = 0; k < some.size(); ++k) {
            const Triple want = triple(one[k]), got = triple(four[k]);
            for (int c = 0; c < 3; ++c) {
                ASSERT_TRUE(std::isnan(want[c]) ? std::isnan(got[c]) : std::bit_cast<std::uint64_t>(want[c]) ==
                                                                            std::bit_cast<std::uint64_t>(got[c]))
                    << "L*a*b* " << some[k].L << ", " << some[k].a << ", " << some[k].b << " channel " << c << ": "
                    << want[c] << " one at a time, " << got[c] << " four at a time";
            }
        }
    }
}

TEST(ColourConversions, NonFiniteInputSweep)
{
    // Every triple over these values, through every operation: nothing may
    // trap, NaN must not turn into a plausible colour, and clipped display
    // values are either in [0, 1] or NaN.
    const double values[] = {kNaN, kInf, -kInf, 0.0, 1.0, -1.0, 0.5, 1e6, -1e6, 1e300, 5e-324};
    std::vector<Triple> triples;
    for (double a : values)
        for (double b : values)
            for (double c : values)
                triples.push_back({a, b, c});
    const size_t n = triples.size();

    std::vector<XYZ> xyz(n);
    std::vector<xyY> xyy(n);
    std::vector<uvY> uvy(n);
    std::vector<Luv> luv(n);
    std::vector<Lab> lab(n);
    std::vector<HSV> hsvs(n);
    for (size_t i = 0; i < n; ++i) {
        const auto [a, b, c] = triples[i];
        xyz[i] = {a, b, c};
        xyy[i] = {a, b, c};
        uvy[i] = {a, b, c};
        luv[i] = {a, b, c};
        lab[i] = {a, b, c};
        hsvs[i] = {a, b, c};
    }

    std::vector<xyChroma> xy(n);
    std::vector<uvChroma> uv(n);
    XYZ_to_xy(xyz, xy);
    xy_to_uvprime(xy, uv);
    for (size_t i = 0; i < n; ++i) {
        if (any_nan(triples[i])) {
            EXPECT_TRUE(std::isnan(xy[i].x) && std::isnan(uv[i].u)) << "XYZ->xy->u'v' of input " << i;
        }
    }

    auto check_display = [&](const char* op, std::vector<RGB> rgb, bool nan_spreads) {
        for (size_t i = 0; i < n; ++i)
            if (nan_spreads && any_nan(triples[i])) {
                EXPECT_TRUE(all_nan(triple(rgb[i]))) << op << ": NaN input " << i << " gave a colour";
            }
        clip_unit(rgb);
        for (size_t i = 0; i < n; ++i) {
            for (double ch : triple(rgb[i])) {
                EXPECT_TRUE(std::isnan(ch) || (ch >= 0.0 && ch <= 1.0))
                    << op << ": input " << i << " clipped to " << ch;
            }
        }
    };

    // Each display channel mixes all three of X, Y, Z (and L*, a*, b*), so a
    // NaN anywhere reaches every channel.
    std::vector<RGB> rgb(n);
    XYZ_to_sRGB(xyz, rgb);
    check_display("XYZ->sRGB", rgb, true);
    Lab_to_sRGB(lab, rgb);
    check_display("L*a*b*->sRGB", rgb, true);

    std::vector<XYZ> tmp(n);
    xyY_to_XYZ(xyy, tmp);
    XYZ_to_sRGB(tmp, rgb);
    check_display("xyY->XYZ->sRGB", rgb, false);
    uvprimeY_to_XYZ(uvy, tmp);
    XYZ_to_sRGB(tmp, rgb);
    check_display("u'v'Y->XYZ->sRGB", rgb, false);
    Luv_to_XYZ(luv, tmp);
    XYZ_to_sRGB(tmp, rgb);
    check_display("L*u*v*->XYZ->sRGB", rgb, false);

    // uvprimeY_to_XYZ: finite u', Y of ordinary size and any v' short of NaN
    // (the floor catches -inf) give finite XYZ.
    uvprimeY_to_XYZ(uvy, tmp);
    for (size_t i = 0; i < n; ++i) {
        const auto [u, v, Y] = triples[i];
        const bool ordinary = std::abs(u) <= 1e6 && std::abs(Y) <= 1e6 && !std::isnan(v) && v != kInf;
        if (ordinary) {
            EXPECT_TRUE(std::isfinite(tmp[i].X) && std::isfinite(tmp[i].Z)) << "u'v'Y " << u << " " << v << " " << Y;
        }
    }

    // Finite L*a*b* of ordinary size always gives a finite colour.
    Lab_to_sRGB(lab, rgb);
    for (size_t i = 0; i < n; ++i) {
        const auto [L, a, b] = triples[i];
        if (std::abs(L) <= 1e6 && std::abs(a) <= 1e6 && std::abs(b) <= 1e6) {
            for (double ch : triple(rgb[i])) {
                EXPECT_TRUE(std::isfinite(ch)) << "L*a*b* " << L << " " << a << " " << b;
            }
        }
    }

    // HSV: saturation 0 is grey whatever the hue; otherwise a hue with no
    // sector gives NaN rather than a made-up colour.
    HSV_to_RGB(hsvs, rgb);
    for (size_t i = 0; i < n; ++i) {
        const auto [h, s, v] = triples[i];
        const Triple got = triple(rgb[i]);
        if (s == 0.0) {
            for (double ch : got) {
                EXPECT_TRUE(ch == v || (std::isnan(ch) && std::isnan(v))) << "HSV " << h << " 0 " << v;
            }
        } else if (!std::isfinite(h)) {
            EXPECT_TRUE(all_nan(got)) << "HSV " << h << " " << s << " " << v;
        }
    }
}

// Little CMS as an independent oracle for XYZ -> display sRGB and
// L*a*b* -> display sRGB.
//
// Little CMS works in a D50 connection space: its XYZ profile takes XYZ
// relative to D50 (white Y = 1), and its built-in sRGB profile carries a
// Bradford adaptation D65 <-> D50 inside its matrix. Our XYZ is D65-relative,
// so each sample is Bradford-adapted D65 -> D50 with cmsAdaptToIlluminant;
// the profile applies the inverse of the very same matrix, and the two cancel.
//
// The Lab profiles are no help here: a Lab profile, whatever white it is
// created with, hands its values over as D50-relative connection-space
// L*a*b*, which the sRGB profile then Bradford-adapts. That differs from the
// D65 L*a*b* inverse (a plain scaling by the white) by about 0.02 per channel
// for everyday colours. So L*a*b* goes through Little CMS's own inverse,
// cmsLab2XYZ with the D65 white, and then the XYZ path above.
//
// Residual: about 1e-6 per channel, from Little CMS evaluating its
// floating-point pipeline in single precision. The tolerance of 1e-3 leaves
// room for the choices the maths allows (the printed IEC matrix instead of
// the derived one, the tabulated D65 instead of the one from xy).
class LittleCmsOracle : public ::testing::Test {
protected:
    static constexpr double kTol = 1e-3;
    static constexpr int kSamples = 3000;

    void SetUp() override
    {
        srgb_ = cmsCreate_sRGBProfile();
        xyz_ = cmsCreateXYZProfile();
        ASSERT_NE(srgb_, nullptr);
        ASSERT_NE(xyz_, nullptr);
        transform_ = cmsCreateTransform(xyz_, TYPE_XYZ_DBL, srgb_, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                        cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
        ASSERT_NE(transform_, nullptr);
    }

    void TearDown() override
    {
        if (transform_)
            cmsDeleteTransform(transform_);
        if (xyz_)
            cmsCloseProfile(xyz_);
        if (srgb_)
            cmsCloseProfile(srgb_);
    }

    // Display sRGB of a D65-relative XYZ, computed by Little CMS.
    Triple reference(const cmsCIEXYZ& d65_relative) const
    {
        cmsCIEXYZ d50;
        cmsAdaptToIlluminant(&d50, &kD65, cmsD50_XYZ(), &d65_relative);
        Triple out{};
        cmsDoTransform(transform_, &d50, out.data(), 1);
        return out;
    }

    // In gamut with a margin, so no channel sits where clipping would decide.
    static bool in_gamut(const Triple& t)
    {
        return std::all_of(t.begin(), t.end(), [](double v) { return v > 1e-4 && v < 1 - 1e-4; });
    }

    static constexpr cmsCIEXYZ kD65{0.3127 / 0.3290, 1.0, (1.0 - 0.3127 - 0.3290) / 0.3290};

    cmsHPROFILE srgb_ = nullptr;
    cmsHPROFILE xyz_ = nullptr;
    cmsHTRANSFORM transform_ = nullptr;
};

TEST_F(LittleCmsOracle, WhiteAndBlackAgree)
{
    LabelledComparer cmp;
    cmp.expect_near("white", reference(kD65), XYZ_RGB(kD65.X, kD65.Y, kD65.Z), 1e-5);
    cmp.expect_near("black", reference({0, 0, 0}), XYZ_RGB(0, 0, 0), 1e-5);
}

TEST_F(LittleCmsOracle, XYZToDisplaySRGB)
{
    std::mt19937_64 rng(4242);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<XYZ> samples;
    std::vector<Triple> expected;
    for (int tries = 0; tries < 200 * kSamples && static_cast<int>(samples.size()) < kSamples; ++tries) {
        const XYZ c{0.96 * unit(rng), unit(rng), 1.09 * unit(rng)};
        const Triple ref = reference({c.X, c.Y, c.Z});
        if (!in_gamut(ref))
            continue;
        samples.push_back(c);
        expected.push_back(ref);
    }
    ASSERT_EQ(static_cast<int>(samples.size()), kSamples);

    std::vector<RGB> got(samples.size());
    XYZ_to_sRGB(samples, got);
    LabelledComparer cmp;
    for (size_t i = 0; i < samples.size(); ++i) {
        const auto& s = samples[i];
        cmp.expect_near("XYZ (" + std::to_string(s.X) + ", " + std::to_string(s.Y) + ", " + std::to_string(s.Z) + ")",
                        expected[i], triple(got[i]), kTol);
    }
    std::cout << "[ oracle   ] XYZ->sRGB worst error " << cmp.worst() << " at " << cmp.worst_label() << "\n";
}

TEST_F(LittleCmsOracle, LabToDisplaySRGB)
{
    std::mt19937_64 rng(777);
    std::uniform_real_distribution<double> L_dist(0.0, 100.0), ab_dist(-128.0, 128.0);
    std::vector<Lab> samples;
    std::vector<Triple> expected;
    for (int tries = 0; tries < 200 * kSamples && static_cast<int>(samples.size()) < kSamples; ++tries) {
        const cmsCIELab lab{L_dist(rng), ab_dist(rng), ab_dist(rng)};
        cmsCIEXYZ xyz;
        cmsLab2XYZ(&kD65, &xyz, &lab);
        const Triple ref = reference(xyz);
        if (!in_gamut(ref))
            continue;
        samples.push_back({lab.L, lab.a, lab.b});
        expected.push_back(ref);
    }
    ASSERT_EQ(static_cast<int>(samples.size()), kSamples);

    std::vector<RGB> got(samples.size());
    Lab_to_sRGB(samples, got);
    LabelledComparer cmp;
    for (size_t i = 0; i < samples.size(); ++i) {
        const auto& s = samples[i];
        cmp.expect_near("L*a*b* (" + std::to_string(s.L) + ", " + std::to_string(s.a) + ", " + std::to_string(s.b) +
                            ")",
                        expected[i], triple(got[i]), kTol);
    }
    std::cout << "[ oracle   ] L*a*b*->sRGB worst error " << cmp.worst() << " at " << cmp.worst_label() << "\n";
}
