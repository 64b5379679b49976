#pragma once
// Dominant and complementary wavelength of a chromaticity relative to a
// white point, against either observer's spectral locus.

#include <optional>

#include "colour/observers.h"
#include "colour/types.h"

namespace virelle {

struct DominantWavelength {
    double wavelength = 0; // nm, interpolated linearly between table samples
    // False: the line from the white through the point meets the spectral
    // locus beyond the point, at `wavelength`. True: it meets the line of
    // purples instead; `wavelength` is then the complementary one, where the
    // line meets the locus on the other side of the white.
    bool complementary = false;
    xyChroma on_locus; // where the line meets the spectral locus
};

// CIE 015:2004 (dominant wavelength), in the observer's xy plane (x10, y10 for 10 degrees),
// against the closed outline of spectral_locus(xy, observer). Where the line
// crosses the tabulated curve more than once (its tiny wiggles near 360 to
// 410 nm), the crossing farthest from the white counts. Where wavelengths
// share a chromaticity (the 2-degree locus stands still within 1e-7 from
// 700 nm on; the 10-degree one runs back over itself after 701 nm), the
// shortest of them is given. None when the point
// is the white, for non-finite input, and when the white is not inside the
// locus.
std::optional<DominantWavelength> dominant_wavelength(const xyChroma& point, const xyChroma& white, Observer observer);

} // namespace virelle
