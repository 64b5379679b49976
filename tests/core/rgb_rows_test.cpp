// Pixels to the R, G, B bytes of file rows: the shuffle that takes sixteen
// pixels at a time agrees with the byte-by-byte way at every width, tails of
// every length included.

#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "export/rgb_rows.h"

using namespace virelle::exporting;

TEST(RgbRows, BytesAreRedGreenBlueWhateverTheAlpha)
{
    const std::uint32_t pixels[] = {0xff112233u, 0x00a0b0c0u, 0x7f000000u};
    std::uint8_t out[9] = {};
    rgb_bytes(pixels, 3, out);
    const std::uint8_t expected[] = {0x11, 0x22, 0x33, 0xa0, 0xb0, 0xc0, 0, 0, 0};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
}

TEST(RgbRows, ShuffleAgreesWithByteByByteAtEveryWidth)
{
    std::mt19937 random(12);
    std::vector<std::uint32_t> pixels(2265 + 1);
    for (auto& p : pixels)
        p = static_cast<std::uint32_t>(random());
    std::vector<int> widths;
    for (int w = 0; w <= 50; ++w)
        widths.push_back(w);
    widths.push_back(2265);
    for (const int w : widths) {
        // A guard byte past the row shows any write beyond it. Rows start off
        // the first pixel too, as a picture's rows need not be aligned to 16.
        std::vector<std::uint8_t> slow(3 * static_cast<size_t>(w) + 1, 0xa5), fast = slow;
        rgb_bytes_portable(pixels.data() + 1, w, slow.data());
        if (!rgb_bytes_ssse3(pixels.data() + 1, w, fast.data()))
            GTEST_SKIP() << "this processor has no SSSE3";
        EXPECT_EQ(fast, slow) << "width " << w;
        EXPECT_EQ(fast.back(), 0xa5) << "width " << w;
    }
}
