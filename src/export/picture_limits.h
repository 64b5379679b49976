#pragma once
// The largest raster picture (PNG, JPEG, TIFF) either program paints: it is
// painted whole in memory and encoded from there, so one that would take
// unreasonable memory is refused before any work. The rule is taken on the
// canvas at the dpi; the crop to the drawn content then takes a little off.
//
// Memory counts the picture (four bytes a pixel) and what its encoder holds
// besides. Peaks measured with /usr/bin/time -v on virelle-render writing the
// largest canvas the side and picture limits alone allowed (4000 x 4000 at
// 409 dpi, a written picture of 12266 x 13011 pixels), less the run's own
// 28 MB, per pixel written: PNG 4.0 bytes (the rows are filtered in place and
// the compressed stream is small), TIFF 4.1, JPEG 10.1: for its optimised
// Huffman tables libjpeg holds every DCT coefficient of the picture, two
// bytes a sample, six a pixel. The 3-D cylinder's painting adds up to 1.9
// bytes a pixel written, which the crop leaves room for: its picture is
// under two thirds of the canvas.

#include <string>

#include <QSizeF>

#include "export/write_figure.h"

namespace virelle::exporting {

inline constexpr int kMaxPictureSide = 20000; // pixels
inline constexpr double kMaxPictureMemory = 1024.0 * 1024 * 1024; // bytes: picture and encoder

// Bytes of memory a pixel of the canvas takes while the file is made: the
// picture's four and the encoder's, from the table of formats
// (file_formats.h). None for SVG and PDF, which are not painted at the dpi.
double picture_bytes_per_pixel(FileFormat format);

struct PictureLimitCheck {
    bool fits = true;
    double width_px = 0, height_px = 0; // the canvas at the dpi, whole pixels
    double memory_bytes = 0; // picture and encoder together
    // "a picture of 43200 x 43200 pixels, needing 17.8 GiB of memory to
    // make as JPEG; the limit is 20000 pixels on a side and 1 GiB"
    std::string why(FileFormat format) const;
};

// Whether a canvas of canvas_in inches written at dpi as `format` stays
// within the limits. SVG and PDF always do.
PictureLimitCheck check_picture_limits(FileFormat format, QSizeF canvas_in, double dpi);

// Its title in the table of formats: "PNG", "JPEG", "TIFF", "SVG", "PDF".
const char* format_name(FileFormat format);

} // namespace virelle::exporting
