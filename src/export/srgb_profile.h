#pragma once
// The ICC profile that every raster file carries to say that its colours are
// sRGB: an ICC v4 sRGB profile of a few hundred bytes, made with Little CMS
// when the program is built (export/profile_tool).

#include <span>

namespace virelle::exporting {

std::span<const unsigned char> srgb_icc_profile();

// The same profile compressed as zlib data, as PNG's iCCP chunk holds it.
std::span<const unsigned char> srgb_icc_profile_zlib();

// sRGB as an ICC version 2 profile, for PDF files: every PDF reader and
// preflight check takes version 2, version 4 only from PDF 1.5 on.
std::span<const unsigned char> srgb_icc_profile_v2();

} // namespace virelle::exporting
