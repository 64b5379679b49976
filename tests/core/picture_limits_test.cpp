// The one rule both programs apply to raster pictures before painting them:
// 20000 pixels a side, and 1 GiB for the picture and its encoder.

#include <cmath>
#include <cstdio>
#include <limits>

#include <gtest/gtest.h>
#include <jpeglib.h>

#include "export/picture_limits.h"

using namespace virelle;
using exporting::FileFormat;

namespace {

constexpr double kGiB = 1024.0 * 1024 * 1024;

// A canvas of w x h pixels at 100 pixels an inch, as both programs measure it.
QSizeF canvas(double w, double h)
{
    return QSizeF(w / 100.0, h / 100.0);
}

} // namespace

TEST(PictureLimits, SidesAndMemoryAtTheEdges)
{
    struct Case {
        const char* name;
        FileFormat format;
        QSizeF canvas_in;
        double dpi;
        bool fits;
        double w, h; // pixels
    };
    const Case cases[] = {
        // The window's default canvas at 400 dpi: exactly 2520 pixels,
        // although 6.3 has no exact binary form.
        {"default", FileFormat::Png, canvas(630, 630), 400, true, 2520, 2520},
        {"a side of 20000", FileFormat::Png, canvas(5000, 50), 400, true, 20000, 200},
        {"a side of 20004", FileFormat::Png, canvas(5001, 50), 400, false, 20004, 200},
        {"a tall side", FileFormat::Tiff, canvas(50, 4001), 500, false, 250, 20005},
        // Each side within the limit, the memory not: 400 M pixels.
        {"20000 x 20000", FileFormat::Png, canvas(5000, 5000), 400, false, 20000, 20000},
        // 10000 x 10000 pixels: 400 MB of picture, fine for PNG and TIFF,
        // past 1 GiB with libjpeg's coefficients.
        {"PNG 10000 square", FileFormat::Png, canvas(2500, 2500), 400, true, 10000, 10000},
        {"TIFF 10000 square", FileFormat::Tiff, canvas(2500, 2500), 400, true, 10000, 10000},
        {"JPEG 10000 square", FileFormat::Jpeg, canvas(2500, 2500), 400, true, 10000, 10000},
        {"JPEG 12000 square", FileFormat::Jpeg, canvas(3000, 3000), 400, false, 12000, 12000},
        {"PNG 12000 square", FileFormat::Png, canvas(3000, 3000), 400, true, 12000, 12000},
        {"PNG 16000 square", FileFormat::Png, canvas(4000, 4000), 400, false, 16000, 16000},
        // Not painted at the dpi: no limit.
        {"SVG", FileFormat::Svg, canvas(4000, 4000), 1200, true, 48000, 48000},
        {"PDF", FileFormat::Pdf, canvas(4000, 4000), 1200, true, 48000, 48000},
    };
    for (const Case& c : cases) {
        const auto check = exporting::check_picture_limits(c.format, c.canvas_in, c.dpi);
        EXPECT_EQ(check.fits, c.fits) << c.name;
        EXPECT_EQ(check.width_px, c.w) << c.name;
        EXPECT_EQ(check.height_px, c.h) << c.name;
    }
    // A size or resolution that is no number never fits.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(exporting::check_picture_limits(FileFormat::Png, canvas(630, 630), nan).fits);
    EXPECT_FALSE(exporting::check_picture_limits(FileFormat::Jpeg, QSizeF(nan, 1), 400).fits);
}

// The memory counted is the picture's four bytes a pixel and, for JPEG, at
// least libjpeg's coefficients: a whole-picture buffer of every sample's DCT
// coefficient (it keeps one to make optimised Huffman tables), three
// full-resolution components.
TEST(PictureLimits, MemoryCountsThePictureAndItsEncoder)
{
    const double picture = 4;
    const double coefficients = 3.0 * sizeof(JCOEF);
    EXPECT_GE(exporting::picture_bytes_per_pixel(FileFormat::Png), picture);
    EXPECT_GE(exporting::picture_bytes_per_pixel(FileFormat::Tiff), picture);
    EXPECT_GE(exporting::picture_bytes_per_pixel(FileFormat::Jpeg), picture + coefficients);
    EXPECT_EQ(exporting::picture_bytes_per_pixel(FileFormat::Svg), 0);

    const auto jpeg = exporting::check_picture_limits(FileFormat::Jpeg, canvas(2000, 1000), 400);
    EXPECT_EQ(jpeg.memory_bytes, 8000.0 * 4000 * exporting::picture_bytes_per_pixel(FileFormat::Jpeg));
    // The largest JPEG allowed keeps picture and coefficients within 1 GiB.
    const double side = std::floor(std::sqrt(kGiB / exporting::picture_bytes_per_pixel(FileFormat::Jpeg)));
    EXPECT_LE(side * side * (picture + coefficients), kGiB);
    EXPECT_TRUE(exporting::check_picture_limits(FileFormat::Jpeg, QSizeF(side / 400, side / 400), 400).fits);
    EXPECT_FALSE(exporting::check_picture_limits(FileFormat::Jpeg, QSizeF((side + 2) / 400, side / 400), 400).fits);
}

TEST(PictureLimits, TheReasonNamesThePictureAndTheLimits)
{
    const auto check = exporting::check_picture_limits(FileFormat::Jpeg, canvas(3000, 3000), 400);
    char expected[200];
    std::snprintf(expected, sizeof expected,
                  "a picture of 12000 x 12000 pixels, needing %.1f GiB of memory to make "
                  "as JPEG; the limit is 20000 pixels on a side and 1 GiB",
                  12000.0 * 12000 * exporting::picture_bytes_per_pixel(FileFormat::Jpeg) / kGiB);
    EXPECT_EQ(check.why(FileFormat::Jpeg), expected);
    // Under a GiB, in MiB.
    const auto wide = exporting::check_picture_limits(FileFormat::Png, canvas(5001, 50), 400);
    EXPECT_EQ(wide.why(FileFormat::Png).substr(0, 60), "a picture of 20004 x 200 pixels, needing 16 MiB of memory to");
}
