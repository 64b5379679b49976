#pragma once
// For the loops that take four colours at a time with AVX2 where the
// processor has it (x86-64 only): whether it has it, and four packed triples
// of doubles (RGB, Lab, XYZ: twelve doubles in a row) to and from three
// vectors of one component each, for functions compiled for AVX2
// (__attribute__((target("avx2")))).

#if defined(__x86_64__)
#include <immintrin.h>

namespace virelle::avx2 {

// Asked of the processor once.
inline bool available()
{
    static const bool have = [] {
        __builtin_cpu_init(); // may run before the C runtime's own call
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return have;
}

struct Triples {
    __m256d first, second, third; // e.g. r0..r3, g0..g3, b0..b3
};

__attribute__((target("avx2"))) inline Triples load_triples(const double* p)
{
    const __m256d a = _mm256_loadu_pd(p), b = _mm256_loadu_pd(p + 4), d = _mm256_loadu_pd(p + 8);
    // a = r0 g0 b0 r1, b = g1 b1 r2 g2, d = b2 r3 g3 b3
    const __m256d rg = _mm256_blend_pd(a, b, 0b1100);      // r0 g0 r2 g2
    const __m256d br = _mm256_permute2f128_pd(a, d, 0x21); // b0 r1 b2 r3
    const __m256d gb = _mm256_blend_pd(b, d, 0b1100);      // g1 b1 g3 b3
    return {_mm256_blend_pd(rg, br, 0b1010), _mm256_shuffle_pd(rg, gb, 0b0101), _mm256_blend_pd(br, gb, 0b1010)};
}

__attribute__((target("avx2"))) inline void store_triples(double* p, const Triples& t)
{
    const __m256d rg = _mm256_unpacklo_pd(t.first, t.second);    // r0 g0 r2 g2
    const __m256d br = _mm256_blend_pd(t.third, t.first, 0b1010); // b0 r1 b2 r3
    const __m256d gb = _mm256_unpackhi_pd(t.second, t.third);     // g1 b1 g3 b3
    _mm256_storeu_pd(p, _mm256_permute2f128_pd(rg, br, 0x20));     // r0 g0 b0 r1
    _mm256_storeu_pd(p + 4, _mm256_blend_pd(gb, rg, 0b1100));      // g1 b1 r2 g2
    _mm256_storeu_pd(p + 8, _mm256_permute2f128_pd(br, gb, 0x31)); // b2 r3 g3 b3
}

} // namespace virelle::avx2

#define VIRELLE_HAVE_AVX2_PATH 1
#endif
