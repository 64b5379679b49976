// Build step: writes the sRGB ICC profile that every raster file carries, its
// zlib form for PNG's iCCP chunk, and a version 2 copy for PDF files, as C++
// arrays. Made here once, so that a run neither loads Little CMS nor
// compresses the profile again.
//
//   make_srgb_profile OUT.inc

#include <array>
#include <cstdio>
#include <vector>

#include <lcms2.h>
#include <libdeflate.h>

namespace {

// Little CMS's own version (4) for raster files; version 2 for PDF, whose
// readers and preflight checks take version 2 everywhere and 4 only from
// PDF 1.5 on.
std::vector<unsigned char> make_profile(bool version_2)
{
    std::vector<unsigned char> bytes;
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    if (!profile)
        return bytes;
    if (version_2)
        cmsSetProfileVersion(profile, 2.1);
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

// The best level: the chunk is small and made only here.
std::vector<unsigned char> zlib_of(const std::vector<unsigned char>& data)
{
    std::vector<unsigned char> out;
    libdeflate_compressor* c = libdeflate_alloc_compressor(12);
    if (!c)
        return out;
    out.resize(libdeflate_zlib_compress_bound(c, data.size()));
    out.resize(libdeflate_zlib_compress(c, data.data(), data.size(), out.data(), out.size()));
    libdeflate_free_compressor(c);
    return out;
}

void write_array(std::FILE* f, const char* name, const std::vector<unsigned char>& bytes)
{
    std::fprintf(f, "inline constexpr unsigned char %s[] = {", name);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        std::fprintf(f, "%s%u,", i % 20 ? "" : "\n   ", static_cast<unsigned>(bytes[i]));
    std::fprintf(f, "\n};\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_srgb_profile OUT.inc\n");
        return 2;
    }
    const auto profile = make_profile(false);
    const auto zlib = profile.empty() ? profile : zlib_of(profile);
    const auto profile_v2 = make_profile(true);
    if (profile.empty() || zlib.empty() || profile_v2.empty()) {
        std::fprintf(stderr, "make_srgb_profile: Little CMS or libdeflate could not make the profile\n");
        return 1;
    }
    std::FILE* f = std::fopen(argv[1], "w");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(f, "// Made by make_srgb_profile at build time; do not edit.\n");
    write_array(f, "kSrgbProfile", profile);
    write_array(f, "kSrgbProfileZlib", zlib);
    write_array(f, "kSrgbProfileV2", profile_v2);
    if (std::fclose(f) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
