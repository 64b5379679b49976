#pragma once
// The Planckian locus and its isotemperature lines, and the correlated colour
// temperature (CCT) and Duv of a chromaticity, for either observer. CCT and
// Duv live in the CIE 1960 UCS (u, v) plane; the locus is given in xy and u'v'
// for drawing.

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "colour/observers.h"
#include "colour/types.h"

namespace virelle {

// Second radiation constant c2 = hc/k, in m K, as CIE 015:2018 uses it.
inline constexpr double kPlanckC2 = 1.4388e-2;

// A blackbody at T kelvin: Planck's law M(l, T) ~ l^-5 / (exp(c2/(l T)) - 1)
// weighted by the observer's 1 nm table (360 to 830 nm), scaled to Y = 1.
// T > 0 and finite (below about 25 K every term underflows in double
// precision and the result is NaN); otherwise NaN.
XYZ CCT_to_XYZ_Planck(double T, Observer observer);
xyChroma CCT_to_xy_Planck(double T, Observer observer);
uv1960 CCT_to_uv_Planck(double T, Observer observer);

// The default sampling of the drawn locus: 1000 K to 25,000 K in equal steps
// of 2 mired (1e6/T), 481 points. The locus moves fastest per kelvin at low
// temperatures and ever slower at high ones; in mired it moves about evenly,
// and a chord of 2 mired lies within 2.3e-6 of the curve in xy (a hundredth
// of a pixel at 400 dpi).
inline constexpr double kPlanckianFirstK = 1000.0;
inline constexpr double kPlanckianLastK = 25000.0;
inline constexpr double kPlanckianMiredStep = 2.0;

struct PlanckianLocus {
    Observer observer = Observer::CIE1931_2;
    std::vector<double> temperatures; // K, rising from first to last (included)
    std::vector<xyChroma> xy; // one per temperature
    std::vector<uvChroma> uvprime; // one per temperature
};

// The locus from first_K to last_K (0 < first_K < last_K) in equal mired steps
// of at most mired_step (> 0), both ends included; empty for any other range
// or for more than a million steps.
PlanckianLocus build_planckian_locus(Observer observer, double first_K = kPlanckianFirstK,
                                     double last_K = kPlanckianLastK, double mired_step = kPlanckianMiredStep);

// The default locus of each observer, built on first use and kept.
const PlanckianLocus& planckian_locus(Observer observer);

// A straight line of constant CCT: the normal to the Planckian locus in the
// CIE 1960 (u, v) plane, from Duv = -reach to Duv = +reach. Straight lines
// stay straight in xy and in u'v', so two end points draw it in either plane.
struct IsotemperatureLine {
    double CCT = 0; // K
    xyChroma on_locus; // Duv = 0
    xyChroma below; // Duv = -reach: towards magenta
    xyChroma above; // Duv = +reach: towards green
};

inline constexpr std::array<double, 8> kIsotemperatureCCTs = {1500, 2000, 2500, 3000, 4000, 5000, 6500, 10000};
inline constexpr double kIsotemperatureReach = 0.02;

IsotemperatureLine isotemperature_line(double CCT, Observer observer, double reach = kIsotemperatureReach);
// One line per temperature, in the given order (by default kIsotemperatureCCTs).
std::vector<IsotemperatureLine> isotemperature_lines(Observer observer,
                                                     std::span<const double> CCTs = kIsotemperatureCCTs,
                                                     double reach = kIsotemperatureReach);

// Correlated colour temperature (K) and Duv: the temperature of the locus
// point nearest in (u, v), and the signed distance to it, positive above the
// locus (towards green). CIE 015:2018; the sign as in ANSI C78.377.
struct CctDuv {
    double CCT = 0; // K
    double Duv = 0;
};

// The range in which a CCT is given; beyond it the read-out says none.
inline constexpr double kCCTLowestK = 1000.0;
inline constexpr double kCCTHighestK = 100000.0;
inline constexpr double kDuvLargest = 0.05;

// Ohno (2014), "Practical use and calculation of CCT and Duv", LEUKOS 10(1):
// 47-55: the nearest entry of a Planckian table in 1 % steps, then its
// triangular (|Duv| < 0.002) or parabolic solution, cascaded on tables 10,
// 100 and 1000 times finer around each result, so the CCT is that of the
// exact normal within about 1e-7 of itself (0.01 K at 100,000 K). None
// beyond 1000 to 100,000 K, beyond |Duv| = 0.05, or for non-finite input.
// About 45 us a call.
std::optional<CctDuv> uv_to_CCT_Ohno2013(const uv1960& uv, Observer observer);
std::optional<CctDuv> xy_to_CCT_Ohno2013(const xyChroma& xy, Observer observer);

// The chromaticity of a CCT and Duv: the locus point moved Duv along the
// normal. Any T > 0; the inverse of the above within its range.
uv1960 CCT_to_uv_Ohno2013(const CctDuv& c, Observer observer);
xyChroma CCT_to_xy_Ohno2013(const CctDuv& c, Observer observer);

} // namespace virelle
