#include "export/rgb_rows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define VIRELLE_HAVE_SSSE3_PATH 1
#endif

namespace virelle::exporting {

void rgb_bytes_portable(const std::uint32_t* pixels, int w, std::uint8_t* out)
{
    for (int x = 0; x < w; ++x, out += 3) {
        out[0] = static_cast<std::uint8_t>(pixels[x] >> 16);
        out[1] = static_cast<std::uint8_t>(pixels[x] >> 8);
        out[2] = static_cast<std::uint8_t>(pixels[x]);
    }
}

#ifdef VIRELLE_HAVE_SSSE3_PATH

namespace {

// Four pixels, little-endian B G R A each, to their twelve bytes R G B in
// the low lanes; the top four lanes zero.
__attribute__((target("ssse3"))) inline __m128i four_pixels(const std::uint32_t* p)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), order);
}

__attribute__((target("ssse3"))) void rgb_bytes_with_shuffle(const std::uint32_t* pixels, int w, std::uint8_t* out)
{
    int x = 0;
    // Sixteen pixels are 48 bytes: three stores, each of two groups' bytes.
    for (; x + 16 <= w; x += 16, out += 48) {
        const __m128i a = four_pixels(pixels + x), b = four_pixels(pixels + x + 4), c = four_pixels(pixels + x + 8),
                      d = four_pixels(pixels + x + 12);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                         _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32),
                         _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
    rgb_bytes_portable(pixels + x, w - x, out);
}

const bool g_have_ssse3 = [] {
    __builtin_cpu_init(); // may run before the C runtime's own call
    return __builtin_cpu_supports("ssse3") != 0;
}();

} // namespace

bool rgb_bytes_ssse3(const std::uint32_t* pixels, int w, std::uint8_t* out)
{
    if (!g_have_ssse3)
        return false;
    rgb_bytes_with_shuffle(pixels, w, out);
    return true;
}

#else

bool rgb_bytes_ssse3(const std::uint32_t*, int, std::uint8_t*)
{
    return false;
}

#endif

void rgb_bytes(const std::uint32_t* pixels, int w, std::uint8_t* out)
{
    if (!rgb_bytes_ssse3(pixels, w, out))
        rgb_bytes_portable(pixels, w, out);
}

} // namespace virelle::exporting
