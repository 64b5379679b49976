#pragma once
// The ICC profile that every raster file carries to say that its colours are
// sRGB: an ICC v4 sRGB profile of a few hundred bytes, made with Little CMS
// when the program is built (export/profile_tool).

#include <span>

namespace virelle::exporting {

std::span<const unsigned char> srgb_icc_profile();

// The same profile compressed as zlib data, as PNG's iCCP chunk holds it.
std::span<const unsigned char> srgb_icc_profile_zlib();

} // namespace virelle::exporting
