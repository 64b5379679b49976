#include "export/picture_limits.h"

#include <cmath>
#include <cstdio>

namespace virelle::exporting {

const char* format_name(FileFormat format)
{
    return format_row(format).title;
}

double picture_bytes_per_pixel(FileFormat format)
{
    return format_row(format).bytes_per_pixel;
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
