#pragma once
// The colour-matching functions of the CIE 1931 2-degree standard observer,
// compiled in from data/cie1931_2deg_1nm.csv.

#include <cstddef>
#include <span>

namespace virelle {

// One tabulated wavelength: X = x_bar, Y = y_bar, Z = z_bar of monochromatic
// light of unit power.
struct CmfSample {
    int wavelength = 0; // nm
    double x_bar = 0, y_bar = 0, z_bar = 0;
};

inline constexpr std::size_t kCmfRows = 471; // 360 to 830 nm at 1 nm

// `cmfs`: the CIE table, ascending in wavelength.
std::span<const CmfSample> cmfs();

} // namespace virelle
