#include "colour/planckian.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

#include "colour/conversions.h"

namespace virelle {

namespace {

// A point of the locus in (u, v) with its derivative along T.
struct LocusPoint {
    uv1960 uv;
    double du = 0, dv = 0; // per kelvin
};

// e^a for a >= 0, within about one ulp: a = k ln2 + r with |r| <= ln2/2
// (the fdlibm split of ln2, so k ln2_hi is exact), e^r by its Taylor series
// to r^12, scaled by 2^k. Written out because the library's exp slows down
// twenty-fold in a process where Qt has run AVX code and left the upper
// halves of the vector registers in use: each call then switches between the
// two instruction encodings (measured 8 ns before, 200 ns after creating a
// QGuiApplication on the development machine). This one stays in plain SSE2.
inline double exp_nonnegative(double a)
{
    constexpr double kLn2Hi = 6.93147180369123816490e-01; // 0x3fe62e42fee00000
    constexpr double kLn2Lo = 1.90821492927058770002e-10; // 0x3dea39ef35793c76
    constexpr double kInvLn2 = 1.44269504088896338700e+00;
    if (!(a < 709.0))
        return a >= 709.0 ? (a < 709.782712893384 ? std::exp(a) : std::numeric_limits<double>::infinity()) : a;
    const auto k = static_cast<std::int64_t>(a * kInvLn2 + 0.5);
    const double kd = static_cast<double>(k);
    const double r = (a - kd * kLn2Hi) - kd * kLn2Lo;
    constexpr double c[] = {
        1.0 / 479001600, 1.0 / 39916800, 1.0 / 3628800, 1.0 / 362880, 1.0 / 40320, 1.0 / 5040, 1.0 / 720,
        1.0 / 120,       1.0 / 24,       1.0 / 6,       0.5,          1.0,         1.0};
    double p = c[0];
    for (size_t i = 1; i < std::size(c); ++i)
        p = p * r + c[i];
    return p * std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
}

// Per wavelength of an observer's table: c2/l and l^-5 (l in metres) with
// the colour-matching functions, so a blackbody costs one exp and one
// division per sample.
struct PlanckSample {
    double c2_over_l, l_to_minus_5, x_bar, y_bar, z_bar;
};

std::vector<PlanckSample> planck_samples(Observer observer)
{
    std::vector<PlanckSample> out;
    for (const auto& s : cmfs(observer)) {
        const double l = s.wavelength * 1e-9;
        const double l2 = l * l;
        out.push_back({kPlanckC2 / l, 1.0 / (l2 * l2 * l), s.x_bar, s.y_bar, s.z_bar});
    }
    return out;
}

const std::vector<PlanckSample>& samples_of(Observer observer)
{
    if (observer == Observer::CIE1964_10) {
        static const std::vector<PlanckSample> ten = planck_samples(observer);
        return ten;
    }
    static const std::vector<PlanckSample> two = planck_samples(observer);
    return two;
}

// The blackbody's sums, and with `slope` their derivatives along T, then
// (u, v) by the quotient rule. With a = c2/(l T), d/dT of 1/(e^a - 1) is
// (a/T) e^a/(e^a - 1)^2, and e^a/(e^a - 1) = 1 + 1/(e^a - 1). Here a is at
// least 0.17 (830 nm, 100,000 K), where e^a - 1 loses no more than a few
// ulps to cancellation.
LocusPoint planck_point(double T, Observer observer, bool slope = true, XYZ* sums = nullptr)
{
    if (!(T > 0.0) || std::isinf(T)) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        if (sums)
            *sums = {nan, nan, nan};
        return {{nan, nan}, nan, nan};
    }
    const double per_T = 1.0 / T;
    double X = 0, Y = 0, Z = 0, dX = 0, dY = 0, dZ = 0;
    for (const PlanckSample& s : samples_of(observer)) {
        const double a = s.c2_over_l * per_T;
        const double per_em1 = 1.0 / (exp_nonnegative(a) - 1.0);
        const double M = s.l_to_minus_5 * per_em1;
        X += M * s.x_bar;
        Y += M * s.y_bar;
        Z += M * s.z_bar;
        if (slope) {
            const double dM = M * a * per_T * (1.0 + per_em1);
            dX += dM * s.x_bar;
            dY += dM * s.y_bar;
            dZ += dM * s.z_bar;
        }
    }
    if (sums)
        *sums = {X, Y, Z};
    const double D = X + 15.0 * Y + 3.0 * Z;
    LocusPoint p;
    p.uv = {4.0 * X / D, 6.0 * Y / D};
    if (slope) {
        const double dD = dX + 15.0 * dY + 3.0 * dZ;
        p.du = 4.0 * (dX * D - X * dD) / (D * D);
        p.dv = 6.0 * (dY * D - Y * dD) / (D * D);
    }
    return p;
}

// Unit normal of the locus in (u, v), pointing to positive Duv. u falls as T
// rises everywhere on the locus, so (dv, -du) has a positive v component.
uv1960 unit_normal(const LocusPoint& p)
{
    const double len = std::hypot(p.du, p.dv);
    return {p.dv / len, -p.du / len};
}

struct TableEntry {
    double T = 0;
    uv1960 uv;
};

// Ohno's table: 1000 K to 100,000 K in steps of 1 %.
std::vector<TableEntry> build_ohno_table(Observer observer)
{
    std::vector<TableEntry> table;
    for (double T = kCCTLowestK; T < kCCTHighestK; T *= 1.01)
        table.push_back({T, planck_point(T, observer, false).uv});
    table.push_back({kCCTHighestK, planck_point(kCCTHighestK, observer, false).uv});
    return table;
}

const std::vector<TableEntry>& ohno_table(Observer observer)
{
    if (observer == Observer::CIE1964_10) {
        static const std::vector<TableEntry> ten = build_ohno_table(observer);
        return ten;
    }
    static const std::vector<TableEntry> two = build_ohno_table(observer);
    return two;
}

double distance(const uv1960& a, const uv1960& b)
{
    return std::hypot(a.u - b.u, a.v - b.v);
}

// One step of Ohno's method on three consecutive table entries around the
// nearest one: the CCT from the triangle they make with the point, or, away
// from the locus, from the parabola through their three distances.
double ohno_solution(const TableEntry& prev, const TableEntry& mid, const TableEntry& next, const uv1960& p)
{
    const double dp = distance(p, prev.uv), dm = distance(p, mid.uv), dn = distance(p, next.uv);
    const double l = distance(prev.uv, next.uv);
    const double x = (dp * dp - dn * dn + l * l) / (2.0 * l);
    const double T_triangular = prev.T + (next.T - prev.T) * (x / l);
    const double Duv_triangular = std::sqrt(std::max(dp * dp - x * x, 0.0));
    if (Duv_triangular < 0.002)
        return T_triangular;

    const double X = (next.T - mid.T) * (prev.T - next.T) * (mid.T - prev.T);
    const double a = (prev.T * (dn - dm) + mid.T * (dp - dn) + next.T * (dm - dp)) / X;
    const double b = -(prev.T * prev.T * (dn - dm) + mid.T * mid.T * (dp - dn) + next.T * next.T * (dm - dp)) / X;
    if (!(a > 0.0)) // no minimum between them: the triangle is the better guess
        return T_triangular;
    return -b / (2.0 * a);
}

} // namespace

XYZ CCT_to_XYZ_Planck(double T, Observer observer)
{
    XYZ sums;
    planck_point(T, observer, false, &sums);
    return {sums.X / sums.Y, 1.0, sums.Z / sums.Y};
}

xyChroma CCT_to_xy_Planck(double T, Observer observer)
{
    return XYZ_to_xy(CCT_to_XYZ_Planck(T, observer));
}

uv1960 CCT_to_uv_Planck(double T, Observer observer)
{
    return planck_point(T, observer, false).uv;
}

PlanckianLocus build_planckian_locus(Observer observer, double first_K, double last_K, double mired_step)
{
    PlanckianLocus locus;
    locus.observer = observer;
    const double first_mired = 1e6 / first_K, last_mired = 1e6 / last_K;
    const double span = (first_mired - last_mired) / mired_step;
    if (!(first_K > 0.0) || !(span > 0.0) || !(span < 1e6))
        return locus; // no such range, or absurdly many points
    const int steps = std::max(1, static_cast<int>(std::ceil(span - 1e-9)));
    locus.temperatures.reserve(static_cast<size_t>(steps) + 1);
    for (int k = 0; k <= steps; ++k) {
        const double mired = first_mired + (last_mired - first_mired) * k / steps;
        locus.temperatures.push_back(k == 0 ? first_K : k == steps ? last_K : 1e6 / mired);
    }
    locus.xy.reserve(locus.temperatures.size());
    for (double T : locus.temperatures)
        locus.xy.push_back(CCT_to_xy_Planck(T, observer));
    locus.uvprime.resize(locus.xy.size());
    xy_to_uvprime(locus.xy, locus.uvprime);
    return locus;
}

const PlanckianLocus& planckian_locus(Observer observer)
{
    if (observer == Observer::CIE1964_10) {
        static const PlanckianLocus ten = build_planckian_locus(observer);
        return ten;
    }
    static const PlanckianLocus two = build_planckian_locus(observer);
    return two;
}

uv1960 CCT_to_uv_Ohno2013(const CctDuv& c, Observer observer)
{
    const LocusPoint p = planck_point(c.CCT, observer);
    const uv1960 n = unit_normal(p);
    return {p.uv.u + c.Duv * n.u, p.uv.v + c.Duv * n.v};
}

xyChroma CCT_to_xy_Ohno2013(const CctDuv& c, Observer observer)
{
    return uv1960_to_xy(CCT_to_uv_Ohno2013(c, observer));
}

IsotemperatureLine isotemperature_line(double CCT, Observer observer, double reach)
{
    const LocusPoint p = planck_point(CCT, observer);
    const uv1960 n = unit_normal(p);
    IsotemperatureLine line;
    line.CCT = CCT;
    line.on_locus = uv1960_to_xy(p.uv);
    line.below = uv1960_to_xy({p.uv.u - reach * n.u, p.uv.v - reach * n.v});
    line.above = uv1960_to_xy({p.uv.u + reach * n.u, p.uv.v + reach * n.v});
    return line;
}

std::vector<IsotemperatureLine> isotemperature_lines(Observer observer, std::span<const double> CCTs, double reach)
{
    std::vector<IsotemperatureLine> lines;
    lines.reserve(CCTs.size());
    for (double T : CCTs)
        lines.push_back(isotemperature_line(T, observer, reach));
    return lines;
}

std::optional<CctDuv> uv_to_CCT_Ohno2013(const uv1960& uv, Observer observer)
{
    if (!std::isfinite(uv.u) || !std::isfinite(uv.v))
        return std::nullopt;
    const auto& table = ohno_table(observer);
    size_t nearest = 0;
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < table.size(); ++i) {
        const double d = distance(uv, table[i].uv);
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    // Every point of the locus lies within one table step (at most 0.0024 in
    // (u, v), at 1000 K) of an entry, so a point this far from all of them
    // is too far from the locus; refusing it here also keeps the cascade
    // from wandering to temperatures far outside the table.
    if (best > kDuvLargest + 0.005)
        return std::nullopt;
    nearest = std::clamp<size_t>(nearest, 1, table.size() - 2);
    double T = ohno_solution(table[nearest - 1], table[nearest], table[nearest + 1], uv);

    // The cascade: each finer table around the last result.
    for (double step : {1e-3, 1e-4, 1e-5}) {
        if (!(T > 0.5 * kCCTLowestK && T < 2.0 * kCCTHighestK))
            return std::nullopt;
        const TableEntry prev{T * (1.0 - step), planck_point(T * (1.0 - step), observer, false).uv};
        const TableEntry mid{T, planck_point(T, observer, false).uv};
        const TableEntry next{T * (1.0 + step), planck_point(T * (1.0 + step), observer, false).uv};
        T = ohno_solution(prev, mid, next, uv);
    }
    if (!(T >= kCCTLowestK && T <= kCCTHighestK))
        return std::nullopt;

    const LocusPoint p = planck_point(T, observer);
    const uv1960 n = unit_normal(p);
    const double Duv = (uv.u - p.uv.u) * n.u + (uv.v - p.uv.v) * n.v;
    if (!(std::abs(Duv) <= kDuvLargest))
        return std::nullopt;
    return CctDuv{T, Duv};
}

std::optional<CctDuv> xy_to_CCT_Ohno2013(const xyChroma& xy, Observer observer)
{
    return uv_to_CCT_Ohno2013(xy_to_uv1960(xy), observer);
}

} // namespace virelle
