#include "export/srgb_profile.h"

#include <algorithm>
#include <array>
#include <vector>

#include <lcms2.h>

namespace virelle::exporting {

namespace {

std::vector<unsigned char> make_profile()
{
    std::vector<unsigned char> bytes;
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    if (!profile)
        return bytes;
    cmsUInt32Number size = 0;
    if (cmsSaveProfileToMem(profile, nullptr, &size) && size >= 128) {
        bytes.resize(size);
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
            bytes.clear();
    }
    cmsCloseProfile(profile);
    if (bytes.empty())
        return bytes;
    // The header's creation time (bytes 24 to 35: year, month, day, hour,
    // minute, second, 16 bits each) is the moment of the call; a fixed one
    // keeps a file's bytes a function of its figure alone.
    constexpr std::array<unsigned char, 12> kCreated{0x07, 0xE8, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0}; // 2024-01-01
    std::copy(kCreated.begin(), kCreated.end(), bytes.begin() + 24);
    return bytes;
}

} // namespace

std::span<const unsigned char> srgb_icc_profile()
{
    static const std::vector<unsigned char> profile = make_profile();
    return profile;
}

} // namespace virelle::exporting
