// The formats module: JPEG and TIFF files with libjpeg(-turbo) and libtiff,
// and Qt's SVG generator, in a library of their own that the programs load
// the first time they write one of these (export/format_module.h), so that
// no start pays for loading them.

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <jerror.h>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include <QSvgGenerator>

#include <jpeglib.h>
#include <tiffio.h>

#include "export/format_module.h"
#include "export/formats/pdf_colour.h"
#include "export/raster_files.h"
#include "export/rgb_rows.h"

namespace virelle::exporting {

// ---- JPEG -----------------------------------------------------------------

namespace {

// Everything a JPEG write touches after setjmp, on the heap so that a
// longjmp leaves no local variable in doubt.
struct JpegWrite {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    jpeg_destination_mgr dest{};
    std::jmp_buf jump{};
    std::vector<JOCTET> bytes;
    std::vector<JOCTET> row;
    std::string error;
    std::span<const unsigned char> icc; // the profile the file carries
};

// The client_data pointer sits in the fields every libjpeg struct shares, so the error and
// destination callbacks can both reach the write's state through here.
JpegWrite& state_of(j_common_ptr c)
{
    return *static_cast<JpegWrite*>(c->client_data);
}

void jpeg_fail(j_common_ptr c)
{
    char text[JMSG_LENGTH_MAX] = {};
    (*c->err->format_message)(c, text);
    JpegWrite& s = state_of(c);
    s.error = c->err->msg_code == JERR_OUT_OF_MEMORY ? kNoMemoryToEncode : std::string("JPEG: ") + text;
    std::longjmp(s.jump, 1);
}

// libjpeg's default output_message prints to stderr; an empty one keeps warnings off it.
void jpeg_quiet(j_common_ptr) { }

// Runs from jpeg_start_compress and hands libjpeg the first 64 KiB to fill.
void dest_init(j_compress_ptr c)
{
    JpegWrite& s = state_of(reinterpret_cast<j_common_ptr>(c));
    s.bytes.resize(size_t{1} << 16);
    c->dest->next_output_byte = s.bytes.data();
    c->dest->free_in_buffer = s.bytes.size();
}

boolean dest_grow(j_compress_ptr c)
{
    // Called when the buffer is full; grows it instead of emptying it.
    JpegWrite& s = state_of(reinterpret_cast<j_common_ptr>(c));
    // At this call the whole buffer counts as written, whatever free_in_buffer says. From 65536
    // bytes it grows to 131072, and writing goes on at offset 65536.
    const size_t used = s.bytes.size();
    // The flag carries the failure out of the catch block, since a longjmp from inside it would
    // skip the end of the handler and the release of its exception.
    bool grown = true;
    try {
        s.bytes.resize(used * 2);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    if (!grown)
        ERREXIT(c, JERR_OUT_OF_MEMORY); // leaves by longjmp, outside the handler
    // Set again even though the offset is known, because resize may have moved the bytes.
    c->dest->next_output_byte = s.bytes.data() + used;
    c->dest->free_in_buffer = s.bytes.size() - used;
    return TRUE;
}

// Runs from jpeg_finish_compress and cuts off the unused tail: a buffer of 131072 bytes with 31072
// free ends as 100000. Until then bytes.size() is the room, not the length of the file.
void dest_term(j_compress_ptr c)
{
    JpegWrite& s = state_of(reinterpret_cast<j_common_ptr>(c));
    s.bytes.resize(s.bytes.size() - c->dest->free_in_buffer);
}

// The part of a JPEG write that may longjmp: only plain data lives here.
bool run_jpeg(JpegWrite& s, const QImage& img, double dpi)
{
    jpeg_compress_struct& c = s.cinfo;
    // The first pass gets 0 and goes on; jpeg_fail comes back here with 1. The jump runs no
    // destructors, so nothing below may own memory through a local.
    if (setjmp(s.jump)) {
        jpeg_destroy_compress(&c);
        return false;
    }
    // Clears the struct except err and client_data, which is why jpeg_file sets those two
    // beforehand and dest is set only after it.
    jpeg_create_compress(&c);
    c.dest = &s.dest;
    c.image_width = static_cast<JDIMENSION>(img.width());
    c.image_height = static_cast<JDIMENSION>(img.height());
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // Needs in_color_space, and resets quality, sampling and density, so every setting of our own
    // has to follow it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, kJpegQuality, TRUE);
    for (int i = 0; i < c.num_components; ++i)
        c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1; // 4:4:4
    c.optimize_coding = TRUE;
    c.write_JFIF_header = TRUE;
    c.density_unit = 1; // dots per inch
    // JFIF stores the density in 16 bits: 299.6 becomes 300, and 0.2 rounds to 0 and is raised to
    // 1.
    const auto d = static_cast<UINT16>(std::clamp(std::lround(dpi), 1L, 65535L));
    c.X_density = c.Y_density = d;
    jpeg_start_compress(&c, TRUE);
    // The profile goes into marker segments, which libjpeg accepts only after the start and before
    // the first row.
    jpeg_write_icc_profile(&c, s.icc.data(), static_cast<unsigned>(s.icc.size()));
    // jpeg_write_scanlines advances next_scanline, so the loop needs no counter of its own.
    while (c.next_scanline < c.image_height) {
        rgb_bytes(reinterpret_cast<const std::uint32_t*>(img.constScanLine(static_cast<int>(c.next_scanline))),
                  img.width(), s.row.data());
        JSAMPROW rows[1] = {s.row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return true;
}

// Expects 32-bit pixels, since run_jpeg reads each row as uint32 values; encode_jpeg converts the
// picture before calling.
EncodeResult jpeg_file(const QImage& img, double dpi, std::span<const unsigned char> icc)
try {
    if (img.width() <= 0 || img.height() <= 0)
        return encode_failure("the picture is empty");
    if (img.width() > JPEG_MAX_DIMENSION || img.height() > JPEG_MAX_DIMENSION)
        return encode_failure("the picture is too large for a JPEG file (at most 65500 pixels a side)");
    auto s = std::make_unique<JpegWrite>();
    s->row.resize(static_cast<size_t>(img.width()) * 3); // before libjpeg holds anything
    // The whole table is filled first and two entries are then replaced; the other way round they
    // would be lost. It must be in place before jpeg_create_compress, which can already fail.
    s->cinfo.err = jpeg_std_error(&s->errors);
    s->errors.error_exit = jpeg_fail;
    s->errors.output_message = jpeg_quiet;
    s->cinfo.client_data = s.get();
    s->icc = icc;
    s->dest.init_destination = dest_init;
    s->dest.empty_output_buffer = dest_grow;
    s->dest.term_destination = dest_term;
    if (!run_jpeg(*s, img, dpi))
        return encode_failure(s->error);
    EncodeResult r;
    r.bytes = QByteArray(reinterpret_cast<const char*>(s->bytes.data()), static_cast<qsizetype>(s->bytes.size()));
    r.ok = true;
    return r;
} catch (const std::bad_alloc&) {
    return encode_failure(kNoMemoryToEncode);
}

// ---- TIFF -----------------------------------------------------------------

// A growing file in memory for libtiff's client I/O.
struct MemoryFile {
    std::vector<char> data;
    size_t pos = 0;
    // Set when growing runs out of memory. libtiff sees only a -1, so this is how tiff_file tells
    // that case from other errors.
    bool failed = false;
    std::string error;
};

MemoryFile& file_of(thandle_t h)
{
    return *static_cast<MemoryFile*>(h);
}

// Gives what there is up to the end: with 10 bytes held and pos at 8, a request for 4 returns 2,
// and the next returns 0.
tmsize_t mem_read(thandle_t h, void* buf, tmsize_t size)
{
    MemoryFile& f = file_of(h);
    if (size < 0 || f.pos >= f.data.size())
        return 0;
    const size_t n = std::min(static_cast<size_t>(size), f.data.size() - f.pos);
    std::memcpy(buf, f.data.data() + f.pos, n);
    f.pos += n;
    return static_cast<tmsize_t>(n);
}

// Overwrites from pos and extends the data only as far as needed, since libtiff goes back to patch
// offsets already written. Bytes skipped by a seek past the end become zeros.
tmsize_t mem_write(thandle_t h, void* buf, tmsize_t size)
{
    MemoryFile& f = file_of(h);
    if (size < 0)
        return -1;
    try {
        const size_t end = f.pos + static_cast<size_t>(size);
        if (end > f.data.size()) {
            // Doubling keeps many small writes cheap: with a capacity of 1000, a write ending at
            // 1010 reserves 2000 but makes the size only 1010.
            if (end > f.data.capacity())
                f.data.reserve(std::max(end, f.data.capacity() * 2));
            f.data.resize(end);
        }
    } catch (const std::bad_alloc&) {
        // The exception stops here, as it must not travel through libtiff's C code.
        f.failed = true;
        return -1;
    }
    std::memcpy(f.data.data() + f.pos, buf, static_cast<size_t>(size));
    f.pos += static_cast<size_t>(size);
    return size;
}

// Moves pos only; it may land past the end, and the data grows at the next write. A negative
// offset arrives as a huge unsigned value, and the sum wraps back to the right place.
toff_t mem_seek(thandle_t h, toff_t off, int whence)
{
    MemoryFile& f = file_of(h);
    const size_t base = whence == SEEK_CUR ? f.pos : whence == SEEK_END ? f.data.size() : 0;
    f.pos = base + static_cast<size_t>(off);
    return f.pos;
}

// Nothing to release: the MemoryFile belongs to tiff_file, which reads it after TIFFClose.
int mem_close(thandle_t)
{
    return 0;
}

toff_t mem_size(thandle_t h)
{
    return file_of(h).data.size();
}

int mem_map(thandle_t, void**, toff_t*)
{
    return 0; // not mapped: libtiff reads instead
}

void mem_unmap(thandle_t, void*, toff_t) { }

// Keeps libtiff's first error as ours and prints nothing.
int tiff_error(TIFF*, void* user, const char* module, const char* fmt, va_list ap)
{
    MemoryFile& f = *static_cast<MemoryFile*>(user);
    if (f.error.empty()) {
        char text[512];
        // Longer messages are cut to 511 characters and the terminator.
        std::vsnprintf(text, sizeof text, fmt, ap);
        f.error = std::string("TIFF: ") + (module ? std::string(module) + ": " : std::string()) + text;
    }
    // Nonzero means handled, so libtiff does not go on to its global handler, which would print.
    return 1;
}

int tiff_warning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1; // handled: nothing printed
}

// Frees the options on each way out of tiff_file. Copying is deleted because two owners would free
// them twice.
struct TiffOptions {
    TiffOptions() : o(TIFFOpenOptionsAlloc()) { }
    ~TiffOptions() { TIFFOpenOptionsFree(o); }
    TiffOptions(const TiffOptions&) = delete;
    TiffOptions& operator=(const TiffOptions&) = delete;
    TIFFOpenOptions* o;
};

EncodeResult tiff_file(const QImage& img, double dpi, std::span<const unsigned char> icc)
try {
    const int w = img.width(), h = img.height();
    if (w <= 0 || h <= 0)
        return encode_failure("the picture is empty");
    MemoryFile file;
    TiffOptions options;
    if (!options.o)
        throw std::bad_alloc();
    // Handlers set in the options serve this file alone, leaving libtiff's global ones untouched,
    // and also catch errors raised while opening.
    TIFFOpenOptionsSetErrorHandlerExtR(options.o, tiff_error, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options.o, tiff_warning, &file);
    TIFF* tif = TIFFClientOpenExt("picture", "w", &file, mem_read, mem_write, mem_seek, mem_close, mem_size, mem_map,
                                  mem_unmap, options.o);
    if (!tif)
        return encode_failure(file.error.empty() ? std::string("TIFF: the file could not be started") : file.error);

    const auto res = static_cast<float>(dpi);
    // The chain stops at the first field refused. Compression has to come before the predictor and
    // the Deflate level, because those tags exist only once the codec is chosen.
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(w)) &&
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(h)) &&
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3) &&
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE) &&
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) && TIFFSetField(tif, TIFFTAG_ZIPQUALITY, 6) &&
        // Strips of 64 rows: long enough for Deflate to find the repeats.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 64) && TIFFSetField(tif, TIFFTAG_XRESOLUTION, res) &&
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, res) && TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) &&
        TIFFSetField(tif, TIFFTAG_SOFTWARE, "Virelle");
    if (ok) {
        // libtiff copies the profile; the cast only satisfies its signature.
        ok = TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(icc.size()),
                          const_cast<unsigned char*>(icc.data()));
    }
    // The predictor works in place, so each row goes through a buffer of its own.
    std::vector<std::uint8_t> row(static_cast<size_t>(w) * 3);
    for (int y = 0; ok && y < h; ++y) {
        rgb_bytes(reinterpret_cast<const std::uint32_t*>(img.constScanLine(y)), w, row.data());
        // Success is 1 and failure -1, so a plain truth test would take an error for success.
        ok = TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0) == 1;
    }
    // TIFFClose returns nothing, so the last strip and the directory are flushed first, where a
    // failure can still be seen.
    ok = ok && TIFFFlush(tif) == 1;
    // Runs after a failure too, to release the handle, and before file.data is taken.
    TIFFClose(tif);
    // Checked first, since a failed write may also have left a libtiff message that says less.
    if (file.failed)
        return encode_failure(kNoMemoryToEncode);
    // A message alone counts as failure, which covers errors raised during the close.
    if (!ok || !file.error.empty())
        return encode_failure(file.error.empty() ? std::string("TIFF: the file could not be written") : file.error);
    EncodeResult r;
    r.bytes = QByteArray(file.data.data(), static_cast<qsizetype>(file.data.size()));
    r.ok = true;
    return r;
} catch (const std::bad_alloc&) {
    return encode_failure(kNoMemoryToEncode);
}

// The caller owns the device and returns it through delete_svg; out stays the caller's. The view
// box equals the size, so 600 x 400 gives one user unit per unit of size.
QPaintDevice* new_svg(QIODevice* out, int dpi, QSize size, const QString& title)
{
    auto svg = std::make_unique<QSvgGenerator>();
    svg->setOutputDevice(out);
    svg->setResolution(dpi);
    svg->setSize(size);
    svg->setViewBox(QRectF(QPointF(0, 0), QSizeF(size)));
    svg->setTitle(title);
    return svg.release();
}

// The cast checks nothing, so device must come from new_svg.
void delete_svg(QPaintDevice* device)
{
    delete static_cast<QSvgGenerator*>(device);
}

// Filled by position, so the order must match the fields of FormatModule.
const FormatModule kModule{kFormatModuleAbi, jpeg_file, tiff_file, new_svg, delete_svg, tag_pdf_as_srgb};

} // namespace

} // namespace virelle::exporting

// C linkage keeps the name unmangled, so that it can be looked up by name once the library is
// loaded. The table is static and stays valid as long as the library does.
extern "C" __attribute__((visibility("default"))) const virelle::exporting::FormatModule* virelle_format_module()
{
    return &virelle::exporting::kModule;
}
