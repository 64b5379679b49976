#pragma once
// Whether colours lie in the sRGB gamut, as a number: how far the furthest
// linear channel lies beyond 0..1. Pure functions over single colours and
// whole arrays; the planes' boundary is the contour of this number, and the
// builders' choice of what to show outside sRGB tests it too.

#include <span>

#include "colour/types.h"

namespace virelle {

// A colour whose excess is at most this is inside: it absorbs the rounding of
// the conversions (the D65 white at Y = 1 comes out a few ulps above 1).
inline constexpr double kSrgbRounding = 1e-9;

// max over the channels of max(c - 1, -c), for linear sRGB c: at most 0
// inside the gamut, the distance beyond it outside. A non-finite channel
// gives +infinity (no colour at all: outside).
double srgb_excess(const RGB& linear);
void srgb_excess(std::span<const RGB> linear, std::span<double> out);

// The same test on a display (encoded, unclipped) sRGB colour, as the
// builders hold it: outside when its linear excess is above kSrgbRounding.
bool outside_srgb_display(const RGB& display);

} // namespace virelle
