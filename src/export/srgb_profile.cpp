/*
 * Hands out views of profile bytes compiled in from the .inc, so callers own nothing and free
 * nothing.
 */
#include "export/srgb_profile.h"

#include "srgb_profile.inc"

namespace virelle::exporting {

std::span<const unsigned char> srgb_icc_profile()
{
    return kSrgbProfile;
}

std::span<const unsigned char> srgb_icc_profile_zlib()
{
    return kSrgbProfileZlib;
}

std::span<const unsigned char> srgb_icc_profile_v2()
{
    return kSrgbProfileV2;
}

} // namespace virelle::exporting
