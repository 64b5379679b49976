#pragma once
// White points of the CIE standard illuminants for both observers, and the
// spectral data some of them are computed from.

#include <optional>
#include <span>
#include <string_view>

#include "colour/observers.h"
#include "colour/types.h"

namespace virelle {

struct StandardIlluminant {
    std::string_view name; // "A", "D50", "D55", "D65", "D75", "E"
    xyChroma cie1931_2; // white point under the 2-degree observer
    xyChroma cie1964_10; // white point under the 10-degree observer
};

// A, D50, D55, D65, D75, E in that order, built on first use. 2-degree values
// as CIE 015:2004, Table T.3 prints them (E exactly 1/3, 1/3). 10-degree:
// D65 (0.31382, 0.33100) from the CIE D65 1 nm table (CIE 015:2018); A, E and
// D50, D55, D75 computed by illuminant_A_xy, equal_energy_xy and daylight_xy.
std::span<const StandardIlluminant> standard_illuminants();

// The illuminant of that name, letter case ignored ("d65"); nullptr if none.
const StandardIlluminant* find_illuminant(std::string_view name);

// The white point of a named illuminant for an observer; none if unknown.
std::optional<xyChroma> white_point(std::string_view name, Observer observer);
xyChroma white_point(const StandardIlluminant& illuminant, Observer observer);

// Illuminant A from its defining formula, S(l) = 100 (560/l)^5 (e^(c/(2848*560))
// - 1) / (e^(c/(2848 l)) - 1), c = 1.435e7 nm K, weighted by the observer's
// 1 nm table (360 to 830 nm). ISO 11664-2:2007; CIE 015:2004.
xyChroma illuminant_A_xy(Observer observer);

// The equal-energy stimulus: the chromaticity of the sums of the observer's
// 1 nm table (360 to 830 nm). (0.333296, 0.333335) for 10 degrees; the CIE
// defines the 2-degree one as exactly 1/3, 1/3, which the sums meet within 5e-5.
xyChroma equal_energy_xy(Observer observer);

// One row of the CIE components of daylight: S(l) = S0 + M1 S1 + M2 S2.
struct DaylightComponents {
    int wavelength = 0; // nm
    double S0 = 0, S1 = 0, S2 = 0;
};

// 300 to 830 nm at 5 nm, the CIE's file (CIE 015:2018, Table 6; DOI
// 10.25039/CIE.DS.w7zunnny), compiled in from data/cie_daylight_components_5nm.csv.
std::span<const DaylightComponents> daylight_components();

// The chromaticity x_D, y_D of CIE daylight of correlated colour temperature
// CCT, 4000 to 25000 K (outside it the two cubics are carried on). CIE 015:2004.
xyChroma CCT_to_xy_CIE_D(double CCT);

// The chromaticity of the daylight spectrum of correlated colour temperature
// CCT (4000 to 25000 K) under an observer: M1 and M2 from CCT_to_xy_CIE_D,
// rounded to three decimals as the CIE does, the components weighted by the
// observer's table at 5 nm from 360 to 830 nm. With the nominal temperatures
// (5000, 5500, 7500 K times 1.4388/1.4380) this reproduces the printed
// 2-degree D50, D55 and D75 to the last (5th) decimal. CIE 015:2004.
xyChroma daylight_xy(double CCT, Observer observer);

} // namespace virelle
