#include "export/picture_limits.h"

#include <cmath>
#include <cstdio>

namespace virelle::exporting {

namespace {

// The picture itself: QImage::Format_RGB32.
constexpr double kPictureBytesPerPixel = 4;

// What each encoder holds besides, per pixel, rounded up from the measured
// peaks (picture_limits.h): the compressed stream and row buffers, and for
// JPEG also libjpeg's coefficients.
constexpr double kPngEncoderBytesPerPixel = 0.25;
constexpr double kTiffEncoderBytesPerPixel = 0.25;
constexpr double kJpegEncoderBytesPerPixel = 6.25;

} // namespace

const char* format_name(FileFormat format)
{
    switch (format) {
    case FileFormat::Png: return "PNG";
    case FileFormat::Jpeg: return "JPEG";
    case FileFormat::Tiff: return "TIFF";
    case FileFormat::Svg: return "SVG";
    case FileFormat::Pdf: return "PDF";
    }
    return "?";
}

double picture_bytes_per_pixel(FileFormat format)
{
    switch (format) {
    case FileFormat::Png: return kPictureBytesPerPixel + kPngEncoderBytesPerPixel;
    case FileFormat::Jpeg: return kPictureBytesPerPixel + kJpegEncoderBytesPerPixel;
    case FileFormat::Tiff: return kPictureBytesPerPixel + kTiffEncoderBytesPerPixel;
    case FileFormat::Svg:
    case FileFormat::Pdf: break;
    }
    return 0;
}

PictureLimitCheck check_picture_limits(FileFormat format, QSizeF canvas_in, double dpi)
{
    PictureLimitCheck check;
    // Whole pixels, rounded up as the painter covers them; a product that
    // misses a whole number by rounding alone counts as that number.
    const auto side = [dpi](double inches) { return std::ceil(inches * dpi - 1e-6); };
    check.width_px = side(canvas_in.width());
    check.height_px = side(canvas_in.height());
    const double per_pixel = picture_bytes_per_pixel(format);
    if (per_pixel == 0)
        return check; // not painted at the dpi
    check.memory_bytes = check.width_px * check.height_px * per_pixel;
    // Written so that NaN (a size or dpi that is no number) does not fit.
    check.fits = check.width_px <= kMaxPictureSide && check.height_px <= kMaxPictureSide &&
        check.memory_bytes <= kMaxPictureMemory;
    return check;
}

std::string PictureLimitCheck::why(FileFormat format) const
{
    char memory[40];
    if (memory_bytes >= kMaxPictureMemory)
        std::snprintf(memory, sizeof memory, "%.1f GiB", memory_bytes / kMaxPictureMemory);
    else
        std::snprintf(memory, sizeof memory, "%.0f MiB", memory_bytes / (1024.0 * 1024));
    char text[240];
    std::snprintf(text, sizeof text,
                  "a picture of %.0f x %.0f pixels, needing %s of memory to make as %s; the limit is %d pixels on a "
                  "side and 1 GiB",
                  width_px, height_px, memory, format_name(format), kMaxPictureSide);
    return text;
}

} // namespace virelle::exporting
