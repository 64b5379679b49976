/*
 * Tabulates the white points of six illuminants for two observers and computes those that are not
 * given as constants. The computed ones take one path: a spectrum is weighted by the observer's
 * colour-matching functions, summed to X, Y, Z and reduced to x, y. The table is built on the
 * first lookup and then kept, so pointers from a search by name stay valid while the program runs.
 */
#include "colour/illuminants.h"

#include <array>
#include <cmath>
#include <iterator>

#include "colour/ascii.h"
#include "colour/conversions.h"

namespace virelle {

namespace {

constexpr DaylightComponents kDaylight[] = {
#include "cie_daylight_components_table.inc"
};
// Both ends count: (830 - 300) / 5 + 1 = 107 rows.
static_assert(std::size(kDaylight) == 107, "the daylight components run from 300 to 830 nm at 5 nm");

// A factor common to X, Y and Z cancels here, so callers need neither normalise their spectrum nor
// multiply by the wavelength step.
xyChroma chromaticity(double X, double Y, double Z)
{
    return XYZ_to_xy(XYZ{X, Y, Z});
}

// The CIE moved the second radiation constant from 1.4380e-2 to 1.4388e-2 m K
// after naming D50, D55, D65 and D75, so their nominal temperatures moved with it.
constexpr double kDaylightNominalScale = 1.4388 / 1.4380;

// The scale turns a nominal 5000 K into about 5002.78 K before the daylight formula sees it.
std::array<StandardIlluminant, 6> build_table()
{
    const Observer ten = Observer::CIE1964_10;
    return {{
        {"A", {0.44757, 0.40745}, illuminant_A_xy(ten)},
        {"D50", {0.34567, 0.35850}, daylight_xy(5000 * kDaylightNominalScale, ten)},
        {"D55", {0.33242, 0.34743}, daylight_xy(5500 * kDaylightNominalScale, ten)},
        {"D65", {0.31271, 0.32902}, {0.31382, 0.33100}},
        {"D75", {0.29902, 0.31485}, daylight_xy(7500 * kDaylightNominalScale, ten)},
        {"E", {1.0 / 3.0, 1.0 / 3.0}, equal_energy_xy(ten)},
    }};
}

} // namespace

std::span<const StandardIlluminant> standard_illuminants()
{
    static const std::array<StandardIlluminant, 6> table = build_table();
    return table;
}

const StandardIlluminant* find_illuminant(std::string_view name)
{
    for (const auto& illuminant : standard_illuminants())
        if (equal_ignoring_case(illuminant.name, name))
            return &illuminant;
    return nullptr;
}

xyChroma white_point(const StandardIlluminant& illuminant, Observer observer)
{
    return observer == Observer::CIE1964_10 ? illuminant.cie1964_10 : illuminant.cie1931_2;
}

std::optional<xyChroma> white_point(std::string_view name, Observer observer)
{
    const StandardIlluminant* illuminant = find_illuminant(name);
    if (!illuminant)
        return std::nullopt;
    return white_point(*illuminant, observer);
}

xyChroma illuminant_A_xy(Observer observer)
{
    constexpr double c = 1.435e7; // nm K, as in the definition of A
    constexpr double T = 2848.0;
    // Makes S exactly 100 at 560 nm, where the power is 1 and the two expm1 factors cancel.
    const double scale = 100.0 * std::expm1(c / (T * 560.0));
    double X = 0, Y = 0, Z = 0;
    for (const auto& s : cmfs(observer)) {
        const double l = s.wavelength;
        const double S = scale * std::pow(560.0 / l, 5) / std::expm1(c / (T * l));
        X += S * s.x_bar;
        Y += S * s.y_bar;
        Z += S * s.z_bar;
    }
    return chromaticity(X, Y, Z);
}

xyChroma equal_energy_xy(Observer observer)
{
    double X = 0, Y = 0, Z = 0;
    for (const auto& s : cmfs(observer)) {
        X += s.x_bar;
        Y += s.y_bar;
        Z += s.z_bar;
    }
    return chromaticity(X, Y, Z);
}

std::span<const DaylightComponents> daylight_components()
{
    return kDaylight;
}

// Both cubics are in powers of 1/CCT, and 7000 K itself takes the first. For 6500 K, t =
// 1.53846e-4 gives x = 0.31278, and the quadratic then gives y = 0.32918.
xyChroma CCT_to_xy_CIE_D(double CCT)
{
    const double t = 1.0 / CCT;
    const double x = CCT <= 7000.0 ? ((-4.6070e9 * t + 2.9678e6) * t + 0.09911e3) * t + 0.244063
                                   : ((-2.0064e9 * t + 1.9018e6) * t + 0.24748e3) * t + 0.237040;
    return {x, (-3.000 * x + 2.870) * x - 0.275};
}

xyChroma daylight_xy(double CCT, Observer observer)
{
    const auto [x, y] = CCT_to_xy_CIE_D(CCT);
    const double M = 0.0241 + 0.2562 * x - 0.7341 * y;
    const double M1 = std::round((-1.3515 - 1.7703 * x + 5.9114 * y) / M * 1000.0) / 1000.0;
    const double M2 = std::round((0.0300 - 31.4424 * x + 30.0717 * y) / M * 1000.0) / 1000.0;
    const auto table = cmfs(observer);
    double X = 0, Y = 0, Z = 0;
    for (const auto& d : kDaylight) {
        // The wavelength difference serves as an index only because the observer's table has 1 nm
        // steps: 365 nm is row 5 and 830 nm row 470. Components from 300 to 355 nm give negative
        // rows and are skipped.
        const int row = d.wavelength - table.front().wavelength;
        if (row < 0 || row >= static_cast<int>(table.size()))
            continue;
        const CmfSample& s = table[static_cast<size_t>(row)];
        const double S = d.S0 + M1 * d.S1 + M2 * d.S2;
        X += S * s.x_bar;
        Y += S * s.y_bar;
        Z += S * s.z_bar;
    }
    return chromaticity(X, Y, Z);
}

} // namespace virelle
