#include "export/raster_files.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include <libdeflate.h>

#include "export/format_module.h"
#include "export/rgb_rows.h"
#include "export/srgb_profile.h"
#include "memory/large_blocks.h"

namespace virelle::exporting {

namespace {

// The picture as opaque 32-bit pixels, 0xffRRGGBB in native byte order.
QImage as_rgb32(const QImage& image)
{
    if (image.isNull() || image.format() == QImage::Format_RGB32)
        return image;
    QImage converted = image.convertToFormat(QImage::Format_RGB32);
    if (converted.isNull())
        throw std::bad_alloc();
    return converted;
}

// ---- PNG ------------------------------------------------------------------

// Appends big-endian 32 bits.
void put32(QByteArray& out, std::uint32_t v)
{
    const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
    out.append(b, 4);
}

// A chunk: length, type, data, CRC-32 of type and data.
void put_chunk(QByteArray& out, const char (&type)[5], const void* data, size_t size)
{
    put32(out, static_cast<std::uint32_t>(size));
    const auto start = out.size();
    out.append(type, 4);
    if (size > 0)
        out.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto crc = libdeflate_crc32(0, out.constData() + start, static_cast<size_t>(out.size() - start));
    put32(out, crc);
}

// libdeflate's tables (hundreds of KiB, set afresh for every stream) come
// from huge pages like the program's other large blocks
// (memory/large_blocks.h). The best levels ask for several MiB of which they
// touch little: those, and small requests, stay with malloc, in small pages.
// Each block goes back to the allocator it came from.
void* deflate_malloc(size_t bytes)
{
    if (bytes >= memory::kPooledBlock && bytes < memory::kLargeBlock)
        if (void* block = memory::allocate_large(bytes))
            return block;
    return std::malloc(bytes);
}

void deflate_free(void* block)
{
    if (!memory::free_large(block))
        std::free(block);
}

libdeflate_compressor* new_compressor(int level)
{
    static const bool allocator_set = [] {
        libdeflate_set_memory_allocator(deflate_malloc, deflate_free);
        return true;
    }();
    (void)allocator_set;
    return libdeflate_alloc_compressor(level);
}

struct Compressor {
    explicit Compressor(int level) : c(new_compressor(level)) { }
    ~Compressor() { libdeflate_free_compressor(c); }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
    libdeflate_compressor* c;
};

// Writes big-endian 32 bits at p.
void be32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// IDAT in pieces of 1 MiB, so that no chunk nears the format's limit.
constexpr size_t kPiece = size_t{1} << 20;

// Appends the zlib stream of data as IDAT chunks. The stream is written
// straight into out (no copies of it on the way: each is fresh pages, which
// are dear), in room for the worst case of which the pages never written
// cost nothing (from malloc, in small pages: a large C++ block would take
// huge pages and hold memory never written); then each piece after the first
// moves up to leave room for its chunk's length, type and CRC. False when it
// cannot be made.
bool append_idat(QByteArray& out, const std::uint8_t* data, size_t size, int level)
{
    Compressor z(level);
    if (!z.c)
        throw std::bad_alloc();
    const size_t bound = libdeflate_zlib_compress_bound(z.c, size);
    const size_t head = static_cast<size_t>(out.size());
    const size_t room = head + bound + (bound / kPiece + 1) * 12;
    if (room > static_cast<size_t>(std::numeric_limits<qsizetype>::max() / 2))
        throw std::bad_alloc();
    out.reserve(static_cast<qsizetype>(room)); // exactly this: resize() alone may take twice as much
    out.resize(static_cast<qsizetype>(room)); // the new bytes are not set
    std::uint8_t* const chunks = reinterpret_cast<std::uint8_t*>(out.data()) + head;
    const size_t n = libdeflate_zlib_compress(z.c, data, size, chunks + 8, bound);
    if (n == 0) {
        out.resize(static_cast<qsizetype>(head));
        return false;
    }
    const size_t pieces = (n + kPiece - 1) / kPiece;
    for (size_t k = pieces; k-- > 1;) // the last first: each moves up past the ones below it
        std::memmove(chunks + 8 + k * (kPiece + 12), chunks + 8 + k * kPiece, std::min(kPiece, n - k * kPiece));
    for (size_t k = 0; k < pieces; ++k) {
        std::uint8_t* const chunk = chunks + k * (kPiece + 12);
        const size_t length = std::min(kPiece, n - k * kPiece);
        be32(chunk, static_cast<std::uint32_t>(length));
        std::memcpy(chunk + 4, "IDAT", 4);
        be32(chunk + 8 + length, libdeflate_crc32(0, chunk + 4, length + 4));
    }
    out.resize(static_cast<qsizetype>(head + n + pieces * 12)); // the room not written stays till squeeze()
    return true;
}

// The iCCP chunk's data, once: keyword, separator, method 0, zlib profile.
const std::vector<std::uint8_t>& iccp_data()
{
    static const std::vector<std::uint8_t> data = [] {
        // Keyword "sRGB", its terminator, compression method 0 (zlib).
        std::vector<std::uint8_t> d = {'s', 'R', 'G', 'B', 0, 0};
        const auto z = srgb_icc_profile_zlib();
        d.insert(d.end(), z.begin(), z.end());
        return d;
    }();
    return data;
}

} // namespace

EncodeResult encode_png(QImage image, double dpi, int level)
try {
    QImage img = as_rgb32(image);
    image = QImage(); // img holds the only reference when the caller gave it up
    const int w = img.width(), h = img.height();
    if (w <= 0 || h <= 0)
        return encode_failure("the picture is empty");

    // Filtered rows: a filter-type byte, then R, G, B minus the pixel above.
    // Row y goes to y * stride of the picture's own memory: never beyond the
    // start of picture row y + 1 (3 w + 1 <= 4 w bytes a row), so every row
    // is read before it is written over. Each row is unpacked once and kept
    // for the row below.
    const size_t row_bytes = static_cast<size_t>(w) * 3, stride = row_bytes + 1;
    uchar* const bits = img.bits(); // a copy first, when the picture is shared
    if (!bits)
        throw std::bad_alloc();
    const auto line = static_cast<size_t>(img.bytesPerLine());
    std::vector<std::uint8_t> above(row_bytes, 0), here(row_bytes);
    for (int y = 0; y < h; ++y) {
        rgb_bytes(reinterpret_cast<const std::uint32_t*>(bits + line * static_cast<size_t>(y)), w, here.data());
        std::uint8_t* o = bits + stride * static_cast<size_t>(y);
        *o++ = 2; // Up (against zeros on the first row)
        for (size_t i = 0; i < row_bytes; ++i)
            o[i] = static_cast<std::uint8_t>(here[i] - above[i]);
        here.swap(above);
    }
    EncodeResult r;
    QByteArray& out = r.bytes;
    out.append("\x89PNG\r\n\x1a\n", 8);
    std::uint8_t ihdr[13] = {};
    be32(ihdr, static_cast<std::uint32_t>(w));
    be32(ihdr + 4, static_cast<std::uint32_t>(h));
    ihdr[8] = 8; // bits per sample
    ihdr[9] = 2; // truecolour
    put_chunk(out, "IHDR", ihdr, sizeof ihdr);
    // The colours are described once, by the profile that the JPEG and TIFF
    // files carry too: the PNG format wants an iCCP or an sRGB chunk, not
    // both.
    const auto& iccp = iccp_data();
    put_chunk(out, "iCCP", iccp.data(), iccp.size());
    std::uint8_t phys[9] = {};
    const auto per_metre = static_cast<std::uint32_t>(std::lround(dpi / 0.0254));
    be32(phys, per_metre);
    be32(phys + 4, per_metre);
    phys[8] = 1; // unit: metre
    put_chunk(out, "pHYs", phys, sizeof phys);
    const bool compressed = append_idat(out, bits, stride * static_cast<size_t>(h), level);
    img = QImage();
    if (!compressed)
        return encode_failure("the picture could not be compressed");
    put_chunk(out, "IEND", nullptr, 0);
    out.squeeze(); // gives back the room the stream did not fill
    r.ok = true;
    return r;
} catch (const std::bad_alloc&) {
    return encode_failure(kNoMemoryToEncode);
}

// ---- JPEG and TIFF: in the formats module (export/format_module.h) --------

EncodeResult encode_jpeg(const QImage& image, double dpi)
try {
    std::string why;
    const FormatModule* formats = format_module(why);
    if (!formats)
        return encode_failure("JPEG: " + why);
    return formats->encode_jpeg(as_rgb32(image), dpi, srgb_icc_profile());
} catch (const std::bad_alloc&) {
    return encode_failure(kNoMemoryToEncode);
}

EncodeResult encode_tiff(const QImage& image, double dpi)
try {
    std::string why;
    const FormatModule* formats = format_module(why);
    if (!formats)
        return encode_failure("TIFF: " + why);
    return formats->encode_tiff(as_rgb32(image), dpi, srgb_icc_profile());
} catch (const std::bad_alloc&) {
    return encode_failure(kNoMemoryToEncode);
}

} // namespace virelle::exporting
