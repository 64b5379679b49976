#pragma once
// PNG, JPEG and TIFF files of a picture, in memory, written with the format
// libraries themselves: the PNG container by hand with its IDAT data from
// libdeflate, JPEG with libjpeg(-turbo), TIFF with libtiff. Every file holds
// the sRGB ICC profile (in a PNG its iCCP chunk, without an sRGB chunk, as
// the format asks) and its resolution. The libraries never print: what they
// report becomes the error.

#include <string>
#include <utility>

#include <QByteArray>
#include <QImage>

namespace virelle::exporting {

struct EncodeResult {
    bool ok = false;
    QByteArray bytes; // the whole file, when ok
    std::string error; // the reason, when not ok
};

// Not enough memory, in the words of every encoder.
inline constexpr const char* kNoMemoryToEncode = "not enough memory to encode the picture";

inline EncodeResult encode_failure(std::string why)
{
    EncodeResult r;
    r.error = std::move(why);
    return r;
}

// PNG: 8-bit RGB, every row with the Up filter, compressed at this libdeflate
// level. Flat areas and the raster's repeated rows make Up the one filter
// that pays everywhere; level 4 gives files smaller than zlib's fastest level
// at less than half its time (bench_export).
inline constexpr int kPngDeflateLevel = 4;
// JPEG: quality 95, full-resolution colour (4:4:4), so saturated edges keep
// their colour.
inline constexpr int kJpegQuality = 95;

// image: any picture; it is written as opaque 8-bit RGB. dpi: stored in the file.
// The PNG encoder filters the rows into the picture's own memory, so a
// picture given up by the caller (a temporary, or std::move) needs no second
// buffer of its size; a shared one is copied first.
EncodeResult encode_png(QImage image, double dpi, int level = kPngDeflateLevel);
EncodeResult encode_jpeg(const QImage& image, double dpi);
// TIFF: 8-bit RGB, lossless (Deflate with the horizontal predictor).
EncodeResult encode_tiff(const QImage& image, double dpi);

} // namespace virelle::exporting
