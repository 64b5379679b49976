#pragma once
// Exact constants of the CIE formulas used throughout.

namespace virelle::cie {

// CIE 015:2004, 8.2.1: the lightness break point and slope as exact ratios;
// the rounded 0.008856 and 903.3 leave a small jump at the break.
inline constexpr double kEpsilon = 216.0 / 24389.0;
inline constexpr double kKappa = 24389.0 / 27.0;

// D65 under the 1931 2-degree observer (CIE 015:2004, table T.3), white Y = 1.
inline constexpr double kD65_x = 0.3127;
inline constexpr double kD65_y = 0.3290;
inline constexpr double kD65_X = kD65_x / kD65_y;
inline constexpr double kD65_Y = 1.0;
inline constexpr double kD65_Z = (1.0 - kD65_x - kD65_y) / kD65_y;

// Floor on v' in the u'v'Y inverse, so the sample grid's v' = 0 row stays finite.
inline constexpr double kUvFloor = 1e-10;

} // namespace virelle::cie
