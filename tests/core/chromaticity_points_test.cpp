// Single-point chromaticity conversions (xy, u'v', CIE 1960 uv, XYZ) and the
// sRGB gamut check that colours sample points.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "colour/conversions.h"

using namespace virelle;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The sRGB primaries, IEC 61966-2-1.
constexpr xyChroma kRed{0.64, 0.33}, kGreen{0.30, 0.60}, kBlue{0.15, 0.06};

// The luminance of each primary in the D65 white (x 0.3127, y 0.3290, Y 1):
// the weights s with sum_k s_k (x_k/y_k, 1, z_k/y_k) = white, by Cramer's
// rule. The standard prints them rounded: 0.2126, 0.7152, 0.0722.
struct PrimaryY {
    double r, g, b;
};
PrimaryY primary_luminances()
{
    const xyChroma p[3] = {kRed, kGreen, kBlue};
    double m[3][3];
    // Column k is the XYZ of primary k at Y = 1. For red that is 0.64 / 0.33 = 1.939, then 1, then
    // 0.03 / 0.33 = 0.091.
    for (int k = 0; k < 3; ++k) {
        m[0][k] = p[k].x / p[k].y;
        m[1][k] = 1.0;
        m[2][k] = (1 - p[k].x - p[k].y) / p[k].y;
    }
    // The white in the same form, about 0.9505, 1 and 1.0891. Since the middle row of m is all
    // ones, the three weights add up to 1.
    const double w[3] = {0.3127 / 0.3290, 1.0, (1 - 0.3127 - 0.3290) / 0.3290};
    // Expansion along the first row.
    auto det = [](const double a[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
            a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const double d = det(m);
    double s[3];
    for (int k = 0; k < 3; ++k) {
        double mk[3][3];
        // A copy of m with column k replaced by the white; its determinant over that of m is
        // weight k.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                mk[r][c] = c == k ? w[r] : m[r][c];
        s[k] = det(mk) / d; // the primary's Y, since its row-1 entry is 1
    }
    return {s[0], s[1], s[2]};
}

} // namespace

TEST(ChromaticityPoints, KnownValues)
{
    struct Case {
        const char* what;
        double got_a, got_b, want_a, want_b, tol;
    };
    const xyChroma d65{0.31271, 0.32902};
    // E is x = y = 1/3. The denominator -2x + 12y + 3 is 19/3, so u' = (4/3) / (19/3) = 4/19 and
    // v' = 3 / (19/3) = 9/19.
    const uvChroma e_uv = xy_to_uvprime(xyChroma{1.0 / 3, 1.0 / 3});
    const xyChroma e_back = uvprime_to_xy(uvChroma{4.0 / 19, 9.0 / 19});
    // The expected values have five decimals, so the tolerance of 5e-6 is half a unit of the last
    // one.
    const uv1960 d65_uv = xy_to_uv1960(d65);
    // X + Y + Z is 0 here and cannot be divided by. The conversion answers with the white's
    // chromaticity instead, and the zero tolerance asks for precisely those numbers.
    const xyChroma black = XYZ_to_xy(XYZ{0, 0, 0});
    // Equal X, Y and Z give E whatever their size: 2 / 6 = 1/3.
    const xyChroma equal = XYZ_to_xy(XYZ{2, 2, 2});
    const uvChroma equal_uv = XYZ_to_uvprime(XYZ{2, 2, 2});
    // Monochromatic 520 nm light (2 degrees, the CIE table's values).
    const uvChroma mono = XYZ_to_uvprime(XYZ{0.06327, 0.71, 0.07824999});
    // The shared denominator X + 15Y + 3Z, about 10.948, which puts u' near 0.0231 and v' near
    // 0.5837.
    const double mono_d = 0.06327 + 15 * 0.71 + 3 * 0.07824999;
    const Case cases[] = {
        {"xy->u'v' of E", e_uv.u, e_uv.v, 4.0 / 19, 9.0 / 19, 1e-15},
        {"u'v'->xy of E", e_back.x, e_back.y, 1.0 / 3, 1.0 / 3, 1e-15},
        // D65's CIE 1960 uv, as colour-temperature work quotes it.
        {"xy->uv 1960 of D65", d65_uv.u, d65_uv.v, 0.19783, 0.31222, 5e-6},
        {"XYZ->xy of black is the white's", black.x, black.y, 0.3127, 0.3290, 0},
        {"XYZ->xy of E", equal.x, equal.y, 1.0 / 3, 1.0 / 3, 1e-15},
        {"XYZ->u'v' of E", equal_uv.u, equal_uv.v, 4.0 / 19, 9.0 / 19, 1e-15},
        {"XYZ->u'v' = 4X/(X+15Y+3Z), 9Y/(...)", mono.u, mono.v, 4 * 0.06327 / mono_d, 9 * 0.71 / mono_d, 1e-15},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(c.got_a, c.want_a, c.tol) << c.what;
        EXPECT_NEAR(c.got_b, c.want_b, c.tol) << c.what;
    }
}

TEST(ChromaticityPoints, RoundTripsOverThePlane)
{
    double worst = 0;
    std::vector<xyChroma> xys;
    // x runs from 0.01 to 0.79 and y from 0.01 to 0.84, which makes 6636 points. Starting at 1
    // keeps y = 0 out, where a chromaticity has no finite XYZ at a given Y. Points with x + y
    // above 1 are no real colours, but the algebra holds for them too.
    for (int i = 1; i < 80; ++i)
        for (int j = 1; j < 85; ++j)
            xys.push_back({i / 100.0, j / 100.0});
    std::vector<uvChroma> uvs(xys.size());
    std::vector<xyChroma> back(xys.size());
    // The output vectors already have the length of the input, since the array forms write into
    // the spans they are given.
    xy_to_uvprime(xys, uvs);
    uvprime_to_xy(uvs, back);
    for (size_t k = 0; k < xys.size(); ++k) {
        const xyChroma single = uvprime_to_xy(uvs[k]);
        // Compared for equality, not closeness: the single-point and the array form must agree to
        // the last bit.
        EXPECT_EQ(single.x, back[k].x);
        EXPECT_EQ(single.y, back[k].y);
        const xyChroma via1960 = uv1960_to_xy(xy_to_uv1960(xys[k]));
        // u = u', v = 2v'/3.
        const uv1960 uv = xy_to_uv1960(xys[k]);
        EXPECT_NEAR(uv.u, uvs[k].u, 1e-15);
        EXPECT_NEAR(uv.v, uvs[k].v * 2 / 3, 1e-15);
        // Gathers the errors of both routes, through u'v' and through 1960 uv, so that one limit
        // after the loop covers them.
        for (double e : {back[k].x - xys[k].x, back[k].y - xys[k].y, via1960.x - xys[k].x, via1960.y - xys[k].y})
            worst = std::max(worst, std::abs(e));
    }
    EXPECT_LT(worst, 1e-14);
}

TEST(SrgbGamutCheck, CornersWhiteAndOutside)
{
    struct Case {
        const char* what;
        xyY in;
        bool inside;
        RGB colour;
        double tol;
    };
    const double tiny = 1e-9;
    // The cases below allow 1e-6, which is finer than the four printed decimals, so they use the
    // computed luminances.
    const auto [kRedY, kGreenY, kBlueY] = primary_luminances();
    EXPECT_NEAR(kRedY, 0.2126, 5e-5);
    EXPECT_NEAR(kGreenY, 0.7152, 5e-5);
    EXPECT_NEAR(kBlueY, 0.0722, 5e-5);
    // A colour comes back even when inside is false. A colour that is too bright or too saturated
    // is clipped into 0 to 1, while input that describes no colour gives black. The tolerance of
    // 0.5 at 520 nm asks only that green is the high channel and the other two are low.
    const Case cases[] = {
        {"D65 white at Y = 1", {0.3127, 0.3290, 1.0}, true, {1, 1, 1}, tiny},
        {"D65 at Y = 1.01 is too bright", {0.3127, 0.3290, 1.01}, false, {1, 1, 1}, 0},
        {"D65 at Y = 0 is black", {0.3127, 0.3290, 0.0}, true, {0, 0, 0}, 0},
        {"the red primary at its own Y", {kRed.x, kRed.y, kRedY}, true, {1, 0, 0}, 1e-6},
        {"the green primary at its own Y", {kGreen.x, kGreen.y, kGreenY}, true, {0, 1, 0}, 1e-6},
        {"the blue primary at its own Y", {kBlue.x, kBlue.y, kBlueY}, true, {0, 0, 1}, 1e-6},
        {"the red primary a little brighter", {kRed.x, kRed.y, kRedY * 1.001}, false, {1, 0, 0}, 1e-6},
        // 520 nm lies far outside sRGB: some linear channel is negative.
        {"520 nm", {0.0743, 0.8338, 0.5}, false, {0, 1, 0}, 0.5},
        {"y = 0 has no colour", {0.3, 0.0, 0.5}, false, {0, 0, 0}, 0},
        {"negative y has no colour", {0.3, -0.1, 0.5}, false, {0, 0, 0}, 0},
        {"NaN has no colour", {kNaN, 0.3, 0.5}, false, {0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        const SrgbGamutCheck got = xyY_to_sRGB_checked(c.in);
        EXPECT_EQ(got.inside, c.inside) << c.what;
        EXPECT_NEAR(got.colour.r, c.colour.r, c.tol) << c.what;
        EXPECT_NEAR(got.colour.g, c.colour.g, c.tol) << c.what;
        EXPECT_NEAR(got.colour.b, c.colour.b, c.tol) << c.what;
        // Written as acceptance, so a NaN channel fails here as well.
        for (double ch : {got.colour.r, got.colour.g, got.colour.b})
            EXPECT_TRUE(ch >= 0.0 && ch <= 1.0) << c.what;
    }
}

TEST(SrgbGamutCheck, AgreesWithTheArrayConversion)
{
    // Inside exactly when the display colour needs no clipping; the colour
    // is that of XYZ_to_sRGB, clipped.
    for (int i = 1; i < 40; ++i) {
        for (int j = 1; j < 40; ++j) {
            // x and y run from 0.02 to 0.78, so y is never 0 in the divisions below. For x = y =
            // 0.32, X is 0.3 and Z is 0.36 * 0.3 / 0.32 = 0.3375.
            const xyY c{i / 50.0, j / 50.0, 0.3};
            const SrgbGamutCheck got = xyY_to_sRGB_checked(c);
            const RGB raw = XYZ_to_sRGB(XYZ{c.x * c.Y / c.y, c.Y, (1 - c.x - c.y) * c.Y / c.y});
            // The slack of 1e-8 keeps rounding at the edge of the gamut from counting as clipping.
            const bool unclipped = raw.r >= -1e-8 && raw.r <= 1 + 1e-8 && raw.g >= -1e-8 && raw.g <= 1 + 1e-8 &&
                raw.b >= -1e-8 && raw.b <= 1 + 1e-8;
            EXPECT_EQ(got.inside, unclipped) << c.x << " " << c.y;
            RGB clipped = raw;
            // clip_unit changes its span in place, so it works on a copy of raw.
            clip_unit({&clipped, 1});
            EXPECT_NEAR(got.colour.r, clipped.r, 1e-12);
            EXPECT_NEAR(got.colour.g, clipped.g, 1e-12);
            EXPECT_NEAR(got.colour.b, clipped.b, 1e-12);
        }
    }
}
