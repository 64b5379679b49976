// PNG, JPEG and TIFF files read back with the format libraries themselves:
// the sRGB profile, the resolution, the pixels, and the settings each format
// is written with. Nothing the libraries say may reach standard error.

#include <algorithm>
#include <csetjmp>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <lcms2.h>
#include <png.h>
#include <tiffio.h>

#include "diagrams/builders.h"
#include "export/raster_files.h"
#include "export/srgb_profile.h"
#include "export/write_figure.h"
#include "plot/figure_renderer.h"
#include "support/settings_fixtures.h"

using namespace virelle;

namespace {

using Bytes = std::vector<unsigned char>;

// What the three readers have in common. A field the format does not have, or the file does not
// state, keeps its initial value. ok is set only once the pixels are decoded, and complaint also
// collects warnings, so a file can be ok and still have complaints.
struct ReadBack {
    bool ok = false;
    std::string complaint; // what the library said, if anything
    Bytes icc;
    bool srgb_chunk = false; // PNG
    // Dots per inch whatever unit the file uses; 0 when it gives no resolution in a unit the
    // reader converts.
    double dpi_x = 0, dpi_y = 0;
    QImage pixels; // RGB32, when the format is lossless or decoded
    int sampling[3][2] = {}; // JPEG: h, v per component
    int compression = 0; // TIFF
    int predictor = 0; // TIFF
};

// ---- libpng

struct PngSource {
    // Borrowed: the array must outlive the read, as libpng calls back into it until the end.
    const QByteArray* bytes;
    size_t at = 0;
};

// libpng expects exactly n bytes and the callback has no result to report fewer, so a short file
// goes through png_error, which does not return but jumps back into read_png.
void png_from_memory(png_structp png, png_bytep out, png_size_t n)
{
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (src->at + n > static_cast<size_t>(src->bytes->size()))
        png_error(png, "read beyond the end");
    std::memcpy(out, src->bytes->constData() + src->at, n);
    src->at += n;
}

// Serves as the warning callback, after which libpng carries on. The error pointer is the ReadBack
// passed to png_create_read_struct.
void png_complain(png_structp png, png_const_charp message)
{
    auto* r = static_cast<ReadBack*>(png_get_error_ptr(png));
    r->complaint += std::string(message) + "; ";
}

// An error callback must not return to libpng. The message is stored first, then control goes to
// the setjmp in read_png.
void png_fail(png_structp png, png_const_charp message)
{
    png_complain(png, message);
    png_longjmp(png, 1);
}

ReadBack read_png(const QByteArray& bytes)
{
    // On the heap because a local variable changed after setjmp has an indeterminate value after
    // the jump. Only the object behind the pointer changes, so the complaint survives. rows and
    // data are declared before setjmp for a related reason: a jump must not skip their
    // destructors.
    auto r = std::make_unique<ReadBack>();
    PngSource src{&bytes};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, r.get(), png_fail, png_complain);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    std::vector<unsigned char> data;
    // setjmp gives 0 on the first pass and 1 when png_fail jumps here. ok is still false then, and
    // the complaint says why.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::move(*r);
    }
    png_set_read_fn(png, &src, png_from_memory);
    png_read_info(png, info);
    png_charp name = nullptr;
    int method = 0;
    png_bytep profile = nullptr;
    png_uint_32 size = 0;
    // The profile belongs to the info struct, so it is copied before that struct is destroyed.
    if (png_get_iCCP(png, info, &name, &method, &profile, &size) == PNG_INFO_iCCP)
        r->icc.assign(profile, profile + size);
    int intent = -1;
    r->srgb_chunk = png_get_sRGB(png, info, &intent) == PNG_INFO_sRGB;
    png_uint_32 px = 0, py = 0;
    int unit = 0;
    // PNG stores whole pixels per metre. 100 dpi is written as 3937, which reads back as 99.9998,
    // hence the tolerance of 0.01 in the test.
    if (png_get_pHYs(png, info, &px, &py, &unit) && unit == PNG_RESOLUTION_METER) {
        r->dpi_x = px * 0.0254;
        r->dpi_y = py * 0.0254;
    }
    const int w = static_cast<int>(png_get_image_width(png, info)),
              h = static_cast<int>(png_get_image_height(png, info));
    // The buffer below has three bytes per pixel and no conversion is asked of libpng, so the row
    // size is right only for 8-bit RGB.
    EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(png_get_bit_depth(png, info), 8);
    // Sized once before the row pointers are taken, since growing it later would leave them
    // dangling.
    data.resize(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        rows.push_back(data.data() + static_cast<size_t>(y) * w * 3);
    png_read_image(png, rows.data());
    // Reads the chunks after the image data too, so a complaint about one of them is also
    // recorded.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    r->pixels = QImage(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = rows[static_cast<size_t>(y)] + x * 3;
            r->pixels.setPixel(x, y, qRgb(p[0], p[1], p[2]));
        }
    r->ok = true;
    return std::move(*r);
}

// ---- libjpeg

struct JpegRead {
    // The decoder, its error manager, the jump target and the result in one heap object, so the
    // callbacks reach them all through client_data and their contents survive a longjmp.
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    std::jmp_buf jump{};
    ReadBack result;
};

// libjpeg's own error_exit ends the process. This one keeps the message and jumps back to
// read_jpeg; returning is not allowed.
void jpeg_read_fail(j_common_ptr c)
{
    auto* s = static_cast<JpegRead*>(c->client_data);
    char text[JMSG_LENGTH_MAX];
    (*c->err->format_message)(c, text);
    s->result.complaint += text;
    std::longjmp(s->jump, 1);
}

// Replaces the default that prints to standard error, so warnings land in the result and decoding
// goes on.
void jpeg_read_note(j_common_ptr c)
{
    auto* s = static_cast<JpegRead*>(c->client_data);
    char text[JMSG_LENGTH_MAX];
    (*c->err->format_message)(c, text);
    s->result.complaint += std::string(text) + "; ";
}

ReadBack read_jpeg(const QByteArray& bytes)
{
    auto s = std::make_unique<JpegRead>();
    // jpeg_std_error fills in every handler, so the two replacements must come after it. err and
    // client_data are set before jpeg_create_decompress, which can already report an error and
    // keeps both.
    s->cinfo.err = jpeg_std_error(&s->errors);
    s->errors.error_exit = jpeg_read_fail;
    s->errors.output_message = jpeg_read_note;
    s->cinfo.client_data = s.get();
    if (setjmp(s->jump)) {
        // Also reached if creating the decoder failed; cinfo starts zeroed, and libjpeg skips a
        // memory manager that was never made.
        jpeg_destroy_decompress(&s->cinfo);
        return std::move(s->result);
    }
    jpeg_create_decompress(&s->cinfo);
    jpeg_mem_src(&s->cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    // The ICC profile sits in APP2 markers, which libjpeg drops unless told to keep them before
    // the header is read. 0xFFFF is the longest a marker can be, so none is cut.
    jpeg_save_markers(&s->cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&s->cinfo, TRUE);
    JOCTET* icc = nullptr;
    unsigned int icc_size = 0;
    // The profile's pieces are joined in a block from malloc that belongs to the caller, hence the
    // free after copying.
    if (jpeg_read_icc_profile(&s->cinfo, &icc, &icc_size)) {
        s->result.icc.assign(icc, icc + icc_size);
        std::free(icc);
    }
    // Unit 1 is dots per inch. With any other unit the dpi stays 0 and the test's comparison
    // fails.
    if (s->cinfo.density_unit == 1) {
        s->result.dpi_x = s->cinfo.X_density;
        s->result.dpi_y = s->cinfo.Y_density;
    }
    // sampling has room for three components, so a fourth is left out.
    for (int i = 0; i < std::min(3, s->cinfo.num_components); ++i) {
        s->result.sampling[i][0] = s->cinfo.comp_info[i].h_samp_factor;
        s->result.sampling[i][1] = s->cinfo.comp_info[i].v_samp_factor;
    }
    // Takes effect only between reading the header and starting to decompress.
    s->cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&s->cinfo);
    const int w = static_cast<int>(s->cinfo.output_width), h = static_cast<int>(s->cinfo.output_height);
    QImage img(w, h, QImage::Format_RGB32);
    std::vector<JSAMPLE> row(static_cast<size_t>(w) * 3);
    while (s->cinfo.output_scanline < s->cinfo.output_height) {
        // Taken before the call, because jpeg_read_scanlines advances output_scanline, which also
        // ends the loop.
        const int y = static_cast<int>(s->cinfo.output_scanline);
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&s->cinfo, rows, 1);
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(row[x * 3], row[x * 3 + 1], row[x * 3 + 2]));
    }
    jpeg_finish_decompress(&s->cinfo);
    jpeg_destroy_decompress(&s->cinfo);
    s->result.pixels = img;
    s->result.ok = true;
    return std::move(s->result);
}

// ---- libtiff

int tiff_note(TIFF*, void* user, const char* module, const char* fmt, va_list ap)
{
    // A longer message is cut at 511 characters; vsnprintf still ends it with a zero.
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    static_cast<ReadBack*>(user)->complaint += std::string(module ? module : "") + ": " + text + "; ";
    // Nonzero tells libtiff the message has been dealt with, so it does not go on to the global
    // handler, which prints to standard error.
    return 1;
}

ReadBack read_tiff(const QString& path)
{
    ReadBack r;
    // Handlers set through the options apply to this file alone, not to the whole process. libtiff
    // copies them when it opens the file, so the options can be freed at once, but r must live
    // until TIFFClose.
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(opts, tiff_note, &r);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, tiff_note, &r);
    TIFF* tif = TIFFOpenExt(path.toLocal8Bit().constData(), "r", opts);
    TIFFOpenOptionsFree(opts);
    if (!tif)
        return r;
    uint32_t size = 0;
    void* icc = nullptr;
    // The profile's memory belongs to the open file, so it is copied before TIFFClose.
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &size, &icc))
        r.icc.assign(static_cast<unsigned char*>(icc), static_cast<unsigned char*>(icc) + size);
    float xr = 0, yr = 0;
    uint16_t unit = 0;
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xr);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yr);
    // A TIFF may leave out its resolution unit, which then means inches; the defaulted call
    // supplies that where TIFFGetField would leave 0. The predictor below is read the same way and
    // defaults to none.
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (unit == RESUNIT_INCH) {
        r.dpi_x = xr;
        r.dpi_y = yr;
    }
    uint16_t compression = 0, predictor = 0;
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PREDICTOR, &predictor);
    r.compression = compression;
    r.predictor = predictor;
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    std::vector<uint32_t> raster(static_cast<size_t>(w) * h);
    // Without an orientation libtiff puts the bottom row first; TOPLEFT matches QImage. The final
    // 0 lets decoding go on after an error, which then shows in complaint.
    if (TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
        r.pixels = QImage(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGB32);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t p = raster[static_cast<size_t>(y) * w + x];
                r.pixels.setPixel(static_cast<int>(x), static_cast<int>(y),
                                  qRgb(TIFFGetR(p), TIFFGetG(p), TIFFGetB(p)));
            }
        r.ok = true;
    }
    TIFFClose(tif);
    return r;
}

// The profile, read by Little CMS, takes sRGB colours to themselves.
void expect_srgb(const Bytes& icc, const std::string& where)
{
    ASSERT_FALSE(icc.empty()) << where << ": no ICC profile";
    const auto made = exporting::srgb_icc_profile();
    // Byte for byte the profile the exporter embeds. The transform below is the independent check
    // that those bytes really describe sRGB.
    EXPECT_EQ(icc, Bytes(made.begin(), made.end())) << where;
    cmsHPROFILE in = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
    ASSERT_NE(in, nullptr) << where;
    EXPECT_EQ(cmsGetColorSpace(in), cmsSigRgbData) << where;
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_RGB_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    ASSERT_NE(t, nullptr) << where;
    const unsigned char colours[][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {128, 64, 200}};
    for (const auto& c : colours) {
        unsigned char out[3] = {};
        cmsDoTransform(t, c, out, 1);
        // One level of tolerance for rounding to 8 bits.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(out[k], c[k], 1) << where;
    }
    cmsDeleteTransform(t);
    cmsCloseProfile(srgb);
    cmsCloseProfile(in);
}

// Standard error as the process writes it, while `act` runs.
template <typename F>
std::string stderr_during(F&& act)
{
    // Text already waiting goes to the real standard error, not into the capture.
    std::fflush(stderr);
    // A writable array, because mkstemp replaces the X's in place with the name it chose.
    char name[] = "/tmp/virelle-stderr-XXXXXX";
    const int fd = mkstemp(name);
    const int saved = dup(2);
    // Redirects the descriptor itself, so output from C libraries is caught as well as the
    // program's own.
    dup2(fd, 2);
    act();
    // Must come before descriptor 2 is restored, or text still buffered would miss the file.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    // Opened anew by name to read from the start: fd shares its position with the redirected
    // descriptor and stands at the end of what was written.
    if (FILE* f = std::fopen(name, "rb")) {
        char buf[4096];
        size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        std::fclose(f);
    }
    close(fd);
    unlink(name);
    return text;
}

// The largest difference in any one channel: (10, 20, 30) against (12, 20, 25) gives 5. Alpha is
// ignored. The loops follow a's size, so b must be at least as large.
int max_difference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max(
                {worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

// The types of a PNG file's chunks in their order, each run of IDAT as one,
// read from the bytes with no library in between.
std::vector<std::string> png_chunk_types(const QByteArray& bytes)
{
    std::vector<std::string> types;
    // PNG lengths are big-endian. Each byte goes through unsigned char first, or one of 128 and
    // above would be sign-extended and spoil the sum.
    const auto be32 = [&](qsizetype at) {
        const auto b = [&](qsizetype i) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i]));
        };
        return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
    };
    // Starts after the 8-byte signature. A chunk is length, type, data and CRC, so 12 bytes more
    // than its data: IHDR with 13 bytes of data runs from 8 to 33.
    for (qsizetype at = 8; at + 12 <= bytes.size();) {
        const std::string type = bytes.mid(at + 4, 4).toStdString();
        // Skips a type only when it is IDAT directly after IDAT, so image data split by another
        // chunk would appear twice.
        if (types.empty() || type != "IDAT" || types.back() != "IDAT")
            types.push_back(type);
        at += 12 + static_cast<qsizetype>(be32(at));
    }
    return types;
}

std::shared_ptr<const DiagramFigure> small_yxy()
{
    return std::make_shared<const DiagramFigure>(build_Yxy_diagram(virelle::testing::small_settings(1, 60)));
}

const QSizeF kCanvasIn(6.3, 6.3);

} // namespace

TEST(FileFormats, RasterFilesCarryTheSrgbProfileTheirDpiAndTheirPixels)
{
    plot::FigureRenderer renderer(small_yxy());
    QTemporaryDir dir;
    for (const double dpi : {100.0, 300.0}) {
        // The expected pixels, painted without any file format, at the same canvas size and dpi as
        // the files.
        const QImage picture = exporting::render_cropped(renderer, kCanvasIn, dpi);
        for (const char* ext : {"png", "jpg", "tif"}) {
            const std::string where = std::string(ext) + " at " + std::to_string(static_cast<int>(dpi)) + " dpi";
            const QString path = dir.filePath(QStringLiteral("f.") + ext);
            ReadBack r;
            QByteArray bytes;
            // Reading back happens inside the capture too, so anything either side prints counts.
            // An ASSERT in the lambda leaves only the lambda; r.ok is then still false and stops
            // the test below.
            const std::string said = stderr_during([&] {
                const auto written = exporting::write_figure(renderer, path.toStdString(), kCanvasIn, {dpi});
                ASSERT_TRUE(written.ok) << written.error;
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                bytes = f.readAll();
                r = ext[0] == 'p' ? read_png(bytes) : ext[0] == 'j' ? read_jpeg(bytes) : read_tiff(path);
            });
            EXPECT_EQ(said, "") << where;
            ASSERT_TRUE(r.ok) << where << ": " << r.complaint;
            EXPECT_EQ(r.complaint, "") << where;
            expect_srgb(r.icc, where);
            EXPECT_NEAR(r.dpi_x, dpi, 0.01) << where;
            EXPECT_NEAR(r.dpi_y, dpi, 0.01) << where;
            // Fatal, because max_difference reads both pictures at the same coordinates.
            ASSERT_EQ(r.pixels.size(), picture.size()) << where;
            if (ext[0] == 'j') {
                // Quality 95 with full-resolution colour: close everywhere,
                // also along the saturated edges of the locus.
                for (int i = 0; i < 3; ++i) {
                    // A factor of 1 both ways in all three components means the colour channels
                    // are stored at the same resolution as the brightness.
                    EXPECT_EQ(r.sampling[i][0], 1) << where << " component " << i;
                    EXPECT_EQ(r.sampling[i][1], 1) << where << " component " << i;
                }
                EXPECT_LE(max_difference(r.pixels, picture), 40) << where;
            } else {
                EXPECT_EQ(max_difference(r.pixels, picture), 0) << where;
            }
            if (ext[0] == 'p') {
                // The profile alone: the format wants iCCP or sRGB, not both.
                EXPECT_FALSE(r.srgb_chunk) << where;
                // The exact list also rules out text and time chunks, which could make two runs
                // differ.
                EXPECT_EQ(png_chunk_types(bytes), (std::vector<std::string>{"IHDR", "iCCP", "pHYs", "IDAT", "IEND"}))
                    << where;
            }
            if (ext[0] == 't') {
                EXPECT_EQ(r.compression, COMPRESSION_ADOBE_DEFLATE) << where;
                // The predictor counts as none unless the file states it, so this shows the tag
                // was really written.
                EXPECT_EQ(r.predictor, PREDICTOR_HORIZONTAL) << where;
            }
        }
    }
}

TEST(FileFormats, TheSameFigureGivesTheSameBytes)
{
    // Nothing in a raster file depends on when it was written.
    plot::FigureRenderer renderer(small_yxy());
    for (const auto format : {exporting::FileFormat::Png, exporting::FileFormat::Jpeg, exporting::FileFormat::Tiff}) {
        const auto a = exporting::encode_figure(renderer, format, kCanvasIn, {100});
        const auto b = exporting::encode_figure(renderer, format, kCanvasIn, {100});
        ASSERT_TRUE(a.ok && b.ok);
        // Compared inside EXPECT_TRUE so a failure does not print two whole files.
        EXPECT_TRUE(a.bytes == b.bytes);
    }
}

TEST(FileFormats, EncodersRefuseWhatTheyCannotWriteInTheirOwnWords)
{
    const QImage empty;
    // One signature for all three, so the loop can treat them alike; encode_png is wrapped to be
    // called with exactly these two arguments.
    const std::function<exporting::EncodeResult(const QImage&, double)> encoders[] = {
        [](const QImage& i, double dpi) { return exporting::encode_png(i, dpi); }, exporting::encode_jpeg,
        exporting::encode_tiff};
    for (const auto& encode : encoders) {
        const auto r = encode(empty, 100);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("empty"), std::string::npos) << r.error;
    }
    // Wider than a JPEG can be: said before libjpeg is asked.
    const QImage wide(70000, 1, QImage::Format_RGB32);
    // QImage is null when its memory cannot be had, and the encoder would then be refusing an
    // empty picture instead of a wide one. 70000 is above the 65535 a JPEG header can hold.
    ASSERT_FALSE(wide.isNull());
    const auto r = exporting::encode_jpeg(wide, 100);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("too large for a JPEG"), std::string::npos) << r.error;
}

TEST(FileFormats, PngEncodingLeavesAPictureTheCallerKeepsAsItWas)
{
    // The rows are filtered in the picture's own memory only when nobody
    // else holds it: a kept picture is copied first, and both ways write
    // the same file.
    plot::FigureRenderer renderer(small_yxy());
    const QImage kept = exporting::render_cropped(renderer, kCanvasIn, 100);
    // copy() makes separate memory. A plain assignment would share the pixels with kept and could
    // not show that they had changed.
    const QImage untouched = kept.copy();
    const auto from_kept = exporting::encode_png(kept, 100);
    // Checked right after the first encoding, while kept is still held here.
    EXPECT_EQ(kept, untouched);
    // The temporary copy is the only holder of its pixels, so this call takes the path that
    // filters in place.
    const auto given_up = exporting::encode_png(untouched.copy(), 100);
    ASSERT_TRUE(from_kept.ok && given_up.ok);
    EXPECT_TRUE(from_kept.bytes == given_up.bytes);
    // Equal bytes alone could be equally wrong, so the file is also decoded and compared with the
    // picture.
    const ReadBack r = read_png(given_up.bytes);
    ASSERT_TRUE(r.ok) << r.complaint;
    EXPECT_EQ(max_difference(r.pixels, untouched), 0);
}

TEST(FileFormats, PngStreamsOverAMebibyteComeInWholeChunks)
{
    // Noise does not compress: 1300 rows of it take three IDAT chunks of
    // 1 MiB and a shorter fourth, each with its own length and CRC, and read
    // back to the same pixels (libpng checks every CRC); 150 rows fit one.
    std::mt19937 random(5);
    // A row is 1000 x 3 bytes plus one filter byte, 3001 in all. 150 rows make 450150 bytes, under
    // 1 MiB (1048576); 1300 rows make 3901300, which is three full chunks and about 755000 bytes
    // over.
    for (const int rows : {150, 1300}) {
        QImage noise(1000, rows, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y) {
            // Written as whole 32-bit pixels, with the alpha byte at 0xff as Format_RGB32 expects.
            // The generator's fixed seed gives the same noise on every run.
            auto* line = reinterpret_cast<std::uint32_t*>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x)
                line[x] = 0xff000000u | (random() & 0xffffffu);
        }
        const auto png = exporting::encode_png(noise, 100);
        ASSERT_TRUE(png.ok) << png.error;
        std::vector<std::uint32_t> idat;
        for (qsizetype at = 8; at + 12 <= png.bytes.size();) {
            const auto* p = reinterpret_cast<const unsigned char*>(png.bytes.constData() + at);
            // The first byte is widened to unsigned before the shift by 24, which could overflow
            // an int; the other shifts fit in one.
            const std::uint32_t length = (std::uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
            if (std::memcmp(p + 4, "IDAT", 4) == 0)
                idat.push_back(length);
            // Moved on before the IEND check, so at that point it is the position just after
            // IEND's CRC and must equal the file's size.
            at += 12 + static_cast<qsizetype>(length);
            if (std::memcmp(p + 4, "IEND", 4) == 0) {
                EXPECT_EQ(at, png.bytes.size()) << rows << " rows: bytes after IEND";
            }
        }
        ASSERT_FALSE(idat.empty());
        // All but the last chunk must be exactly full. Written as k + 1 < size so that nothing is
        // subtracted from an unsigned size.
        for (size_t k = 0; k + 1 < idat.size(); ++k)
            EXPECT_EQ(idat[k], 1u << 20) << rows << " rows, chunk " << k;
        // The last chunk holds what is left and may be full, but never empty.
        EXPECT_GT(idat.back(), 0u);
        EXPECT_LE(idat.back(), 1u << 20);
        EXPECT_EQ(idat.size(), rows == 150 ? 1u : 4u) << rows << " rows";
        const ReadBack r = read_png(png.bytes);
        ASSERT_TRUE(r.ok) << r.complaint;
        EXPECT_EQ(r.complaint, "");
        EXPECT_EQ(max_difference(r.pixels, noise), 0) << rows << " rows";
    }
}
