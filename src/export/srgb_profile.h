#pragma once
// The ICC profile that every raster file carries to say that its colours are
// sRGB: made once per process with Little CMS (an ICC v4 sRGB profile of a
// few hundred bytes).

#include <span>

namespace virelle::exporting {

// Empty if Little CMS could not make it (then files go without).
std::span<const unsigned char> srgb_icc_profile();

} // namespace virelle::exporting
