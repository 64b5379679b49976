#pragma once
// Rows of a picture as PNG, JPEG and TIFF files hold them: pixels
// 0xAARRGGBB (QRgb, native byte order) to bytes R, G, B.

#include <cstdint>

namespace virelle::exporting {

// Writes the 3 w bytes of w pixels to out, by the fastest way this
// processor has. A 400 dpi picture is millions of pixels; byte by byte this
// took about a tenth of writing its PNG.
void rgb_bytes(const std::uint32_t* pixels, int w, std::uint8_t* out);

// The two ways, for the tests: byte by byte on any processor, and with
// SSSE3's byte shuffle, 16 pixels at a time (false, writing nothing, on a
// processor without it).
void rgb_bytes_portable(const std::uint32_t* pixels, int w, std::uint8_t* out);
bool rgb_bytes_ssse3(const std::uint32_t* pixels, int w, std::uint8_t* out);

} // namespace virelle::exporting
