#include "colour/conversions.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "colour/avx2.h"
#include "colour/cie_constants.h"

namespace virelle {

namespace {

using Mat3 = std::array<std::array<double, 3>, 3>;

Mat3 invert(const Mat3& m)
{
    const double a = m[0][0], b = m[0][1], c = m[0][2];
    const double d = m[1][0], e = m[1][1], f = m[1][2];
    const double g = m[2][0], h = m[2][1], i = m[2][2];
    const double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const double det = a * A + b * B + c * C;
    return {{{A / det, -(b * i - c * h) / det, (b * f - c * e) / det},
             {B / det, (a * i - c * g) / det, -(a * f - c * d) / det},
             {C / det, -(a * h - b * g) / det, (a * e - b * d) / det}}};
}

// XYZ -> linear sRGB from the IEC 61966-2-1 primaries and the D65 white,
// so that the white lands on exactly (1, 1, 1) up to rounding.
Mat3 make_xyz_to_linear_srgb()
{
    const double px[3] = {0.64, 0.30, 0.15};
    const double py[3] = {0.33, 0.60, 0.06};
    Mat3 P{};
    for (int k = 0; k < 3; ++k) {
        P[0][k] = px[k] / py[k];
        P[1][k] = 1.0;
        P[2][k] = (1.0 - px[k] - py[k]) / py[k];
    }
    const Mat3 Pinv = invert(P);
    const double w[3] = {cie::kD65_X, cie::kD65_Y, cie::kD65_Z};
    double s[3];
    for (int r = 0; r < 3; ++r)
        s[r] = Pinv[r][0] * w[0] + Pinv[r][1] * w[1] + Pinv[r][2] * w[2];
    Mat3 M{};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            M[r][k] = P[r][k] * s[k];
    return invert(M);
}

const Mat3& xyz_to_linear_srgb()
{
    static const Mat3 m = make_xyz_to_linear_srgb();
    return m;
}

// The power segment t^(5/12) of the encoding curve, as cbrt(t) * t^(1/12):
// the same value as pow(t, 1/2.4) to a few ulps and several times faster.
// The cube root is inline: a guess from the exponent bits (a third of the
// exponent, within about 3 %), two Halley steps and a Newton step, within one
// ulp of the true root. It serves every t in the power segment below 1e300;
// larger values, infinities and NaN take the library's pow.
constexpr double kPowerFrom = 0.0031308;
constexpr double kInlineRootBelow = 1e300;
constexpr std::uint64_t kCbrtGuessBias = 0x2A9F789300000000ull;

inline bool inline_root_applies(double t)
{
    return t > kPowerFrom && t < kInlineRootBelow;
}

inline double cbrt_guess(double t)
{
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(t) / 3 + kCbrtGuessBias);
}

inline double pow_5_12(double t)
{
    if (!(t < kInlineRootBelow))
        return std::pow(t, 5.0 / 12.0);
    double c = cbrt_guess(t);
    double c3 = c * c * c;
    c *= (c3 + 2.0 * t) / (2.0 * c3 + t);
    c3 = c * c * c;
    c *= (c3 + 2.0 * t) / (2.0 * c3 + t);
    c -= (c * c * c - t) / (3.0 * c * c);
    return c * std::sqrt(std::sqrt(c));
}

// CIE lightness inverse: Y (white = 1) from L*.
inline double lightness_inverse(double L)
{
    if (L > cie::kKappa * cie::kEpsilon) {
        const double f = (L + 16.0) / 116.0;
        return f * f * f;
    }
    return L / cie::kKappa;
}

// Inverse of the L*a*b* companding function f.
inline double lab_f_inverse(double f)
{
    const double f3 = f * f * f;
    return f3 > cie::kEpsilon ? f3 : (116.0 * f - 16.0) / cie::kKappa;
}

// The sRGB encoding curve of one value.
inline double encode(double linear)
{
    if (linear <= kPowerFrom)
        return 12.92 * linear; // also below 0: stays below 0
    return 1.055 * pow_5_12(linear) - 0.055;
}

inline RGB linear_to_display(const Mat3& m, double X, double Y, double Z)
{
    return {encode(m[0][0] * X + m[0][1] * Y + m[0][2] * Z), encode(m[1][0] * X + m[1][1] * Y + m[1][2] * Z),
            encode(m[2][0] * X + m[2][1] * Y + m[2][2] * Z)};
}

inline RGB linear_srgb(const Mat3& m, double X, double Y, double Z)
{
    return {m[0][0] * X + m[0][1] * Y + m[0][2] * Z, m[1][0] * X + m[1][1] * Y + m[1][2] * Z,
            m[2][0] * X + m[2][1] * Y + m[2][2] * Z};
}

// Encodes a whole array of linear values in place. The divisions and square
// roots of the power segment bound its speed, so where SSE2 is there, two
// values go through them at once, with exactly the operations of encode():
// the results are the same to the bit. The channels are visited as one run
// of doubles through their bytes.
void encode_in_place(std::span<RGB> rgb)
{
    static_assert(sizeof(RGB) == 3 * sizeof(double), "RGB is three packed doubles");
    unsigned char* bytes = reinterpret_cast<unsigned char*>(rgb.data());
    const size_t count = rgb.size() * 3;
    size_t k = 0;
#if defined(__SSE2__)
    for (; k + 2 <= count; k += 2) {
        double v[2];
        std::memcpy(v, bytes + k * sizeof(double), sizeof v);
        if (inline_root_applies(v[0]) && inline_root_applies(v[1])) {
            const __m128d tv = _mm_loadu_pd(v);
            const __m128d two = _mm_set1_pd(2.0);
            __m128d c = _mm_set_pd(cbrt_guess(v[1]), cbrt_guess(v[0]));
            for (int step = 0; step < 2; ++step) { // Halley
                const __m128d c3 = _mm_mul_pd(_mm_mul_pd(c, c), c);
                c = _mm_mul_pd(c, _mm_div_pd(_mm_add_pd(c3, _mm_mul_pd(two, tv)), _mm_add_pd(_mm_mul_pd(two, c3), tv)));
            }
            const __m128d c3 = _mm_mul_pd(_mm_mul_pd(c, c), c); // Newton
            c = _mm_sub_pd(c, _mm_div_pd(_mm_sub_pd(c3, tv), _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(3.0), c), c)));
            const __m128d p = _mm_mul_pd(c, _mm_sqrt_pd(_mm_sqrt_pd(c)));
            _mm_storeu_pd(v, _mm_sub_pd(_mm_mul_pd(_mm_set1_pd(1.055), p), _mm_set1_pd(0.055)));
        } else {
            v[0] = encode(v[0]);
            v[1] = encode(v[1]);
        }
        std::memcpy(bytes + k * sizeof(double), v, sizeof v);
    }
#endif
    for (; k < count; ++k) {
        double v;
        std::memcpy(&v, bytes + k * sizeof(double), sizeof v);
        v = encode(v);
        std::memcpy(bytes + k * sizeof(double), &v, sizeof v);
    }
}

inline double clip1(double v)
{
    // NaN fails both comparisons and passes through unchanged.
    if (v < 0.0)
        return 0.0;
    if (v > 1.0)
        return 1.0;
    return v;
}

} // namespace

double srgb_encode(double linear)
{
    return encode(linear);
}

void srgb_encode_in_place(std::span<RGB> rgb)
{
    encode_in_place(rgb);
}

double srgb_decode(double display)
{
    // The encoding's linear segment ends at 12.92 * 0.0031308.
    if (display <= 12.92 * kPowerFrom)
        return display / 12.92;
    return std::pow((display + 0.055) / 1.055, 2.4);
}

double lightness_to_Y(double L)
{
    return lightness_inverse(L);
}

void XYZ_to_xy(std::span<const XYZ> in, std::span<xyChroma> out)
{
    assert(in.size() == out.size());
    for (size_t i = 0; i < in.size(); ++i) {
        const double sum = in[i].X + in[i].Y + in[i].Z;
        if (sum == 0.0)
            out[i] = {cie::kD65_x, cie::kD65_y};
        else
            out[i] = {in[i].X / sum, in[i].Y / sum};
    }
}

void xy_to_uvprime(std::span<const xyChroma> in, std::span<uvChroma> out)
{
    assert(in.size() == out.size());
    for (size_t i = 0; i < in.size(); ++i) {
        const double d = -2.0 * in[i].x + 12.0 * in[i].y + 3.0;
        out[i] = {4.0 * in[i].x / d, 9.0 * in[i].y / d};
    }
}

void xyY_to_XYZ(std::span<const xyY> in, std::span<XYZ> out)
{
    assert(in.size() == out.size());
    for (size_t i = 0; i < in.size(); ++i) {
        const auto [x, y, Y] = in[i];
        out[i] = {x * Y / y, Y, (1.0 - x - y) * Y / y};
    }
}

void uvprimeY_to_XYZ(std::span<const uvY> in, std::span<XYZ> out)
{
    assert(in.size() == out.size());
    for (size_t i = 0; i < in.size(); ++i) {
        const double u = in[i].u, Y = in[i].Y;
        const double v = std::max(in[i].v, cie::kUvFloor);
        out[i] = {9.0 * Y * u / (4.0 * v), Y, Y * (12.0 - 3.0 * u - 20.0 * v) / (4.0 * v)};
    }
}

void Luv_to_XYZ(std::span<const Luv> in, std::span<XYZ> out)
{
    assert(in.size() == out.size());
    const double dn = -2.0 * cie::kD65_x + 12.0 * cie::kD65_y + 3.0;
    const double un = 4.0 * cie::kD65_x / dn;
    const double vn = 9.0 * cie::kD65_y / dn;
    for (size_t i = 0; i < in.size(); ++i) {
        const auto [L, us, vs] = in[i];
        if (L == 0.0) {
            // X and Z vanish with Y as L* falls to 0 for any finite u*, v*:
            // black, where the formula itself would divide by zero.
            out[i] = {0.0, 0.0, 0.0};
            continue;
        }
        const double Y = lightness_inverse(L);
        // Two divisions a sample instead of four: they bound the speed here.
        const double per_chroma = 1.0 / (13.0 * L);
        const double u = us * per_chroma + un;
        const double v = vs * per_chroma + vn;
        const double scale = Y / (4.0 * v);
        out[i] = {9.0 * u * scale, Y, (12.0 - 3.0 * u - 20.0 * v) * scale};
    }
}

namespace {

inline RGB Lab_to_linear(const Mat3& m, const Lab& c)
{
    const auto [L, a, b] = c;
    const double fy = (L + 16.0) / 116.0;
    const double fx = fy + a / 500.0;
    const double fz = fy - b / 200.0;
    const double X = cie::kD65_X * lab_f_inverse(fx);
    const double Y = lightness_inverse(L);
    const double Z = cie::kD65_Z * lab_f_inverse(fz);
    return linear_srgb(m, X, Y, Z);
}

#ifdef VIRELLE_HAVE_AVX2_PATH

// lab_f_inverse of four values, by its operations in its order.
__attribute__((target("avx2"))) inline __m256d lab_f_inverse4(__m256d f)
{
    const __m256d f3 = _mm256_mul_pd(_mm256_mul_pd(f, f), f);
    const __m256d line = _mm256_div_pd(_mm256_sub_pd(_mm256_mul_pd(_mm256_set1_pd(116.0), f), _mm256_set1_pd(16.0)),
                                       _mm256_set1_pd(cie::kKappa));
    return _mm256_blendv_pd(line, f3, _mm256_cmp_pd(f3, _mm256_set1_pd(cie::kEpsilon), _CMP_GT_OQ));
}

// One row of the matrix times four (X, Y, Z), summed left to right.
__attribute__((target("avx2"))) inline __m256d row4(const std::array<double, 3>& r, __m256d X, __m256d Y, __m256d Z)
{
    return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(r[0]), X), _mm256_mul_pd(_mm256_set1_pd(r[1]), Y)),
                         _mm256_mul_pd(_mm256_set1_pd(r[2]), Z));
}

// Four colours at a time by the one-at-a-time operations in their order (no
// fused multiply-add: the target has none), so the same to the bit.
__attribute__((target("avx2"))) void Lab_to_linear_avx2(const Lab* in, RGB* out, size_t n, const Mat3& m)
{
    static_assert(sizeof(Lab) == 3 * sizeof(double) && sizeof(RGB) == 3 * sizeof(double));
    size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const avx2::Triples lab = avx2::load_triples(&in[k].L);
        const __m256d L = lab.first;
        const __m256d fy = _mm256_div_pd(_mm256_add_pd(L, _mm256_set1_pd(16.0)), _mm256_set1_pd(116.0));
        const __m256d fx = _mm256_add_pd(fy, _mm256_div_pd(lab.second, _mm256_set1_pd(500.0)));
        const __m256d fz = _mm256_sub_pd(fy, _mm256_div_pd(lab.third, _mm256_set1_pd(200.0)));
        const __m256d X = _mm256_mul_pd(_mm256_set1_pd(cie::kD65_X), lab_f_inverse4(fx));
        const __m256d Y = _mm256_blendv_pd(_mm256_div_pd(L, _mm256_set1_pd(cie::kKappa)),
                                           _mm256_mul_pd(_mm256_mul_pd(fy, fy), fy),
                                           _mm256_cmp_pd(L, _mm256_set1_pd(cie::kKappa * cie::kEpsilon), _CMP_GT_OQ));
        const __m256d Z = _mm256_mul_pd(_mm256_set1_pd(cie::kD65_Z), lab_f_inverse4(fz));
        avx2::store_triples(&out[k].r, {row4(m[0], X, Y, Z), row4(m[1], X, Y, Z), row4(m[2], X, Y, Z)});
    }
    for (; k < n; ++k)
        out[k] = Lab_to_linear(m, in[k]);
}

#endif

} // namespace

void Lab_to_linear_sRGB_portable(std::span<const Lab> in, std::span<RGB> out)
{
    assert(in.size() == out.size());
    const Mat3& m = xyz_to_linear_srgb();
    for (size_t i = 0; i < in.size(); ++i)
        out[i] = Lab_to_linear(m, in[i]);
}

bool Lab_to_linear_sRGB_avx2(std::span<const Lab> in, std::span<RGB> out)
{
    assert(in.size() == out.size());
#ifdef VIRELLE_HAVE_AVX2_PATH
    if (!avx2::available())
        return false;
    Lab_to_linear_avx2(in.data(), out.data(), std::min(in.size(), out.size()), xyz_to_linear_srgb());
    return true;
#else
    (void)in;
    (void)out;
    return false;
#endif
}

void Lab_to_linear_sRGB(std::span<const Lab> in, std::span<RGB> out)
{
    if (!Lab_to_linear_sRGB_avx2(in, out))
        Lab_to_linear_sRGB_portable(in, out);
}

void Lab_to_sRGB(std::span<const Lab> in, std::span<RGB> out)
{
    Lab_to_linear_sRGB(in, out);
    encode_in_place(out);
}

void Lab_to_XYZ(std::span<const Lab> in, std::span<XYZ> out)
{
    assert(in.size() == out.size());
    for (size_t i = 0; i < in.size(); ++i) {
        const auto [L, a, b] = in[i];
        const double fy = (L + 16.0) / 116.0;
        out[i] = {cie::kD65_X * lab_f_inverse(fy + a / 500.0), lightness_inverse(L),
                  cie::kD65_Z * lab_f_inverse(fy - b / 200.0)};
    }
}

void XYZ_to_linear_sRGB(std::span<const XYZ> in, std::span<RGB> out)
{
    assert(in.size() == out.size());
    const Mat3& m = xyz_to_linear_srgb();
    for (size_t i = 0; i < in.size(); ++i)
        out[i] = linear_srgb(m, in[i].X, in[i].Y, in[i].Z);
}

void XYZ_to_sRGB(std::span<const XYZ> in, std::span<RGB> out)
{
    assert(in.size() == out.size());
    const Mat3& m = xyz_to_linear_srgb();
    for (size_t i = 0; i < in.size(); ++i)
        out[i] = linear_srgb(m, in[i].X, in[i].Y, in[i].Z);
    encode_in_place(out);
}

RGB XYZ_to_sRGB(const XYZ& c)
{
    return linear_to_display(xyz_to_linear_srgb(), c.X, c.Y, c.Z);
}

xyChroma XYZ_to_xy(const XYZ& c)
{
    xyChroma out;
    XYZ_to_xy({&c, 1}, {&out, 1});
    return out;
}

uvChroma xy_to_uvprime(const xyChroma& c)
{
    uvChroma out;
    xy_to_uvprime({&c, 1}, {&out, 1});
    return out;
}

uvChroma XYZ_to_uvprime(const XYZ& c)
{
    return xy_to_uvprime(XYZ_to_xy(c));
}

void uvprime_to_xy(std::span<const uvChroma> in, std::span<xyChroma> out)
{
    assert(in.size() == out.size());
    for (size_t i = 0; i < in.size(); ++i) {
        const double d = 6.0 * in[i].u - 16.0 * in[i].v + 12.0;
        out[i] = {9.0 * in[i].u / d, 4.0 * in[i].v / d};
    }
}

xyChroma uvprime_to_xy(const uvChroma& c)
{
    xyChroma out;
    uvprime_to_xy({&c, 1}, {&out, 1});
    return out;
}

uv1960 xy_to_uv1960(const xyChroma& c)
{
    const double d = -2.0 * c.x + 12.0 * c.y + 3.0;
    return {4.0 * c.x / d, 6.0 * c.y / d};
}

xyChroma uv1960_to_xy(const uv1960& c)
{
    const double d = 2.0 * c.u - 8.0 * c.v + 4.0;
    return {3.0 * c.u / d, 2.0 * c.v / d};
}

SrgbGamutCheck xyY_to_sRGB_checked(const xyY& c)
{
    constexpr double kRounding = 1e-9;
    if (!(c.y > 0.0) || !std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.Y))
        return {false, {0.0, 0.0, 0.0}};
    const double X = c.x * c.Y / c.y;
    const double Z = (1.0 - c.x - c.y) * c.Y / c.y;
    const RGB lin = linear_srgb(xyz_to_linear_srgb(), X, c.Y, Z);
    auto in_range = [](double v) { return v >= -kRounding && v <= 1.0 + kRounding; };
    SrgbGamutCheck out;
    out.inside = in_range(lin.r) && in_range(lin.g) && in_range(lin.b);
    out.colour = {clip1(encode(lin.r)), clip1(encode(lin.g)), clip1(encode(lin.b))};
    if (!std::isfinite(out.colour.r) || !std::isfinite(out.colour.g) || !std::isfinite(out.colour.b))
        return {false, {0.0, 0.0, 0.0}};
    return out;
}

void clip_unit(std::span<RGB> rgb)
{
    for (auto& c : rgb)
        c = {clip1(c.r), clip1(c.g), clip1(c.b)};
}

void HSV_to_RGB(std::span<const HSV> in, std::span<RGB> out)
{
    assert(in.size() == out.size());
    for (size_t n = 0; n < in.size(); ++n) {
        const auto [h, s, v] = in[n];
        if (s == 0.0) {
            out[n] = {v, v, v};
            continue;
        }
        const double h6 = 6.0 * h;
        if (!std::isfinite(h6)) {
            // No sector to pick; converting NaN to int would be undefined.
            const double nan = std::numeric_limits<double>::quiet_NaN();
            out[n] = {nan, nan, nan};
            continue;
        }
        const double i = std::floor(h6);
        const double f = h6 - i;
        const double p = v * (1.0 - s);
        const double q = v * (1.0 - s * f);
        const double t = v * (1.0 - s * (1.0 - f));
        // Hues in [0, 1] give i in 0..6 and need no library remainder.
        int sector = i >= 0.0 && i <= 6.0 ? static_cast<int>(i) % 6 : static_cast<int>(std::fmod(i, 6.0));
        if (sector < 0)
            sector += 6;
        switch (sector) {
        case 0: out[n] = {v, t, p}; break;
        case 1: out[n] = {q, v, p}; break;
        case 2: out[n] = {p, v, t}; break;
        case 3: out[n] = {p, q, v}; break;
        case 4: out[n] = {t, p, v}; break;
        default: out[n] = {v, p, q}; break;
        }
    }
}

} // namespace virelle
