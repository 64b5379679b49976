#pragma once
// Every colour formula of the program. Pure functions over whole arrays: each
// reads `in` and writes one result per sample to `out` (same size, which may
// alias `in` only where the types are equal). No clipping except clip_unit.
// All tristimulus values are relative to D65 with white Y = 1.
//
// Non-finite input never traps: a NaN component makes every output component
// that depends on it NaN, and after clip_unit each display channel is either
// in [0, 1] or NaN, which is what the builders test for.

#include <span>

#include "colour/types.h"

namespace virelle {

// x = X/(X+Y+Z), y = Y/(X+Y+Z). CIE 015:2004, 7.3. Black (X+Y+Z = 0) gives
// the D65 white's chromaticity.
void XYZ_to_xy(std::span<const XYZ> in, std::span<xyChroma> out);

// u' = 4x/d, v' = 9y/d, d = -2x + 12y + 3. CIE 015:2004, 8.1.
void xy_to_uvprime(std::span<const xyChroma> in, std::span<uvChroma> out);

// X = xY/y, Z = (1-x-y)Y/y. y = 0 gives non-finite X and Z; callers mask it.
void xyY_to_XYZ(std::span<const xyY> in, std::span<XYZ> out);

// The u'v' inverse with v' raised to at least 1e-10: X = 9Yu'/(4v'),
// Z = Y(12 - 3u' - 20v')/(4v'). Finite for finite input (short of
// overflow); v' = -inf is floored too.
void uvprimeY_to_XYZ(std::span<const uvY> in, std::span<XYZ> out);

// CIE 1976 L*u*v* inverse, white D65, L* in [0, 100]. L* = 0 gives black,
// the limit of the inverse there, instead of dividing by zero.
void Luv_to_XYZ(std::span<const Luv> in, std::span<XYZ> out);

// CIE 1976 L*a*b* inverse (white D65) followed by XYZ -> display sRGB.
// Every finite input gives a finite result, short of the cubes overflowing
// (components beyond about 1e100, far outside any diagram's range).
void Lab_to_sRGB(std::span<const Lab> in, std::span<RGB> out);

// The CIE 1976 L*a*b* inverse alone (white D65): XYZ with white Y = 1, by
// the same operations as the first half of Lab_to_sRGB.
void Lab_to_XYZ(std::span<const Lab> in, std::span<XYZ> out);

// Lab_to_sRGB without the encoding curve: linear sRGB, by the same
// operations, in one pass; four colours at a time with AVX2 where the
// processor has it (a plane is hundreds of thousands of colours).
void Lab_to_linear_sRGB(std::span<const Lab> in, std::span<RGB> out);

// The two ways, for the tests: one colour at a time on any processor, and
// with AVX2 (false, writing nothing, on a processor without it).
void Lab_to_linear_sRGB_portable(std::span<const Lab> in, std::span<RGB> out);
bool Lab_to_linear_sRGB_avx2(std::span<const Lab> in, std::span<RGB> out);

// XYZ -> linear sRGB: the matrix of XYZ_to_sRGB without the encoding curve.
void XYZ_to_linear_sRGB(std::span<const XYZ> in, std::span<RGB> out);

// The encoding curve of XYZ_to_sRGB and Lab_to_sRGB alone, over linear sRGB
// in place: srgb_encode of every channel, to the bit.
void srgb_encode_in_place(std::span<RGB> rgb);

// IEC 61966-2-1: linear matrix (derived from the primaries and the D65
// chromaticity, so the white maps to exactly 1) and the encoding curve,
// extended oddly below 0 and by the power law above 1.
void XYZ_to_sRGB(std::span<const XYZ> in, std::span<RGB> out);

// Each channel to [0, 1]; infinities clip, NaN stays NaN. In place.
void clip_unit(std::span<RGB> rgb);

// Hexcone model; h in [0, 1] (1 is the same hue as 0), s, v in [0, 1].
// s = 0 gives (v, v, v) whatever h; otherwise a non-finite h gives NaN.
void HSV_to_RGB(std::span<const HSV> in, std::span<RGB> out);

// Single-sample helpers for tests and small tables.
RGB XYZ_to_sRGB(const XYZ& c);
double srgb_encode(double linear);
// The inverse of srgb_encode over the whole line: the linear segment below
// 0.04045 (negative values too), the power law above it (values beyond 1
// too). NaN stays NaN.
double srgb_decode(double display);
// Y (white 1) of the lightness L* (CIE 015:2004, 8.2.1): the neutral of that
// L*.
double lightness_to_Y(double L);

// Single chromaticities, for overlays and read-outs (CIE 015:2004, 7.3 and
// 8.1; CIE 1960 UCS: u = 4x/d, v = 6y/d, d = -2x + 12y + 3). Each is exact on
// the whole plane except where its denominator vanishes (X+Y+Z = 0 gives the
// D65 white as above; elsewhere the result is not finite).
xyChroma XYZ_to_xy(const XYZ& c);
uvChroma XYZ_to_uvprime(const XYZ& c);
uvChroma xy_to_uvprime(const xyChroma& c);
// x = 9u'/(6u' - 16v' + 12), y = 4v'/(6u' - 16v' + 12). CIE 015:2004, 8.1.
xyChroma uvprime_to_xy(const uvChroma& c);
void uvprime_to_xy(std::span<const uvChroma> in, std::span<xyChroma> out);
uv1960 xy_to_uv1960(const xyChroma& c);
// x = 3u/(2u - 8v + 4), y = 2v/(2u - 8v + 4).
xyChroma uv1960_to_xy(const uv1960& c);

// A chromaticity at luminance Y (white Y = 1) as display sRGB, and whether
// it lies in the sRGB gamut: every linear channel in [0, 1], give or take
// 1e-9 for rounding (so the D65 white at Y = 1 is inside). The colour is
// encoded and clipped to [0, 1]; y <= 0 or non-finite input has no colour:
// black, outside. IEC 61966-2-1.
struct SrgbGamutCheck {
    bool inside = false;
    RGB colour; // display sRGB, 0..1 per channel
};
SrgbGamutCheck xyY_to_sRGB_checked(const xyY& c);

} // namespace virelle
