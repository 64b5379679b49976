#include "export/raster_files.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jerror.h>
#include <memory>
#include <new>
#include <vector>

#include <jpeglib.h>
#include <libdeflate.h>
#include <tiffio.h>

#include "export/png_rows.h"
#include "export/srgb_profile.h"
#include "memory/large_blocks.h"

namespace virelle::exporting {

namespace {

EncodeResult failure(std::string why)
{
    EncodeResult r;
    r.error = std::move(why);
    return r;
}

const char* kNoMemory = "not enough memory to encode the picture";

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

// zlib stream of data; empty when it cannot be made.
std::vector<std::uint8_t> zlib_of(const std::uint8_t* data, size_t size, int level)
{
    Compressor z(level);
    if (!z.c)
        throw std::bad_alloc();
    // Room for the worst case, of which the pages never written cost nothing:
    // from malloc, in small pages (a large C++ block would take huge pages,
    // and hold memory that is never written).
    const size_t bound = libdeflate_zlib_compress_bound(z.c, size);
    const std::unique_ptr<void, decltype(&std::free)> room(std::malloc(bound), &std::free);
    if (!room)
        throw std::bad_alloc();
    const size_t n = libdeflate_zlib_compress(z.c, data, size, room.get(), bound);
    const auto* out = static_cast<const std::uint8_t*>(room.get());
    return std::vector<std::uint8_t>(out, out + n);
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
        return failure("the picture is empty");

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
    const std::vector<std::uint8_t> idat = zlib_of(bits, stride * static_cast<size_t>(h), level);
    img = QImage();
    if (idat.empty())
        return failure("the picture could not be compressed");

    EncodeResult r;
    QByteArray& out = r.bytes;
    out.reserve(static_cast<qsizetype>(idat.size() + 1024));
    out.append("\x89PNG\r\n\x1a\n", 8);
    std::uint8_t ihdr[13] = {};
    const auto be32 = [](std::uint8_t* p, std::uint32_t v) {
        p[0] = static_cast<std::uint8_t>(v >> 24);
        p[1] = static_cast<std::uint8_t>(v >> 16);
        p[2] = static_cast<std::uint8_t>(v >> 8);
        p[3] = static_cast<std::uint8_t>(v);
    };
    be32(ihdr, static_cast<std::uint32_t>(w));
    be32(ihdr + 4, static_cast<std::uint32_t>(h));
    ihdr[8] = 8; // bits per sample
    ihdr[9] = 2; // truecolour
    put_chunk(out, "IHDR", ihdr, sizeof ihdr);
    // The profile first: libpng-based readers take the first colour chunk
    // and, in this order, accept the second without complaint.
    const auto& iccp = iccp_data();
    put_chunk(out, "iCCP", iccp.data(), iccp.size());
    const std::uint8_t perceptual = 0;
    put_chunk(out, "sRGB", &perceptual, 1);
    std::uint8_t phys[9] = {};
    const auto per_metre = static_cast<std::uint32_t>(std::lround(dpi / 0.0254));
    be32(phys, per_metre);
    be32(phys + 4, per_metre);
    phys[8] = 1; // unit: metre
    put_chunk(out, "pHYs", phys, sizeof phys);
    // IDAT in pieces of 1 MiB, so that no chunk nears the format's limit.
    constexpr size_t kPiece = size_t{1} << 20;
    for (size_t at = 0; at < idat.size(); at += kPiece)
        put_chunk(out, "IDAT", idat.data() + at, std::min(kPiece, idat.size() - at));
    put_chunk(out, "IEND", nullptr, 0);
    r.ok = true;
    return r;
} catch (const std::bad_alloc&) {
    return failure(kNoMemory);
}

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
};

JpegWrite& state_of(j_common_ptr c)
{
    return *static_cast<JpegWrite*>(c->client_data);
}

void jpeg_fail(j_common_ptr c)
{
    char text[JMSG_LENGTH_MAX] = {};
    (*c->err->format_message)(c, text);
    JpegWrite& s = state_of(c);
    s.error = c->err->msg_code == JERR_OUT_OF_MEMORY ? kNoMemory : std::string("JPEG: ") + text;
    std::longjmp(s.jump, 1);
}

void jpeg_quiet(j_common_ptr) { }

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
    const size_t used = s.bytes.size();
    bool grown = true;
    try {
        s.bytes.resize(used * 2);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    if (!grown)
        ERREXIT(c, JERR_OUT_OF_MEMORY); // leaves by longjmp, outside the handler
    c->dest->next_output_byte = s.bytes.data() + used;
    c->dest->free_in_buffer = s.bytes.size() - used;
    return TRUE;
}

void dest_term(j_compress_ptr c)
{
    JpegWrite& s = state_of(reinterpret_cast<j_common_ptr>(c));
    s.bytes.resize(s.bytes.size() - c->dest->free_in_buffer);
}

// The part of a JPEG write that may longjmp: only plain data lives here.
bool run_jpeg(JpegWrite& s, const QImage& img, double dpi)
{
    jpeg_compress_struct& c = s.cinfo;
    if (setjmp(s.jump)) {
        jpeg_destroy_compress(&c);
        return false;
    }
    jpeg_create_compress(&c);
    c.dest = &s.dest;
    c.image_width = static_cast<JDIMENSION>(img.width());
    c.image_height = static_cast<JDIMENSION>(img.height());
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, kJpegQuality, TRUE);
    for (int i = 0; i < c.num_components; ++i)
        c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1; // 4:4:4
    c.optimize_coding = TRUE;
    c.write_JFIF_header = TRUE;
    c.density_unit = 1; // dots per inch
    const auto d = static_cast<UINT16>(std::clamp(std::lround(dpi), 1L, 65535L));
    c.X_density = c.Y_density = d;
    jpeg_start_compress(&c, TRUE);
    const auto profile = srgb_icc_profile();
    jpeg_write_icc_profile(&c, profile.data(), static_cast<unsigned>(profile.size()));
    while (c.next_scanline < c.image_height) {
        const auto* px = reinterpret_cast<const QRgb*>(img.constScanLine(static_cast<int>(c.next_scanline)));
        JOCTET* o = s.row.data();
        for (int x = 0; x < img.width(); ++x, o += 3) {
            o[0] = static_cast<JOCTET>(qRed(px[x]));
            o[1] = static_cast<JOCTET>(qGreen(px[x]));
            o[2] = static_cast<JOCTET>(qBlue(px[x]));
        }
        JSAMPROW rows[1] = {s.row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return true;
}

} // namespace

EncodeResult encode_jpeg(const QImage& image, double dpi)
try {
    const QImage img = as_rgb32(image);
    if (img.width() <= 0 || img.height() <= 0)
        return failure("the picture is empty");
    if (img.width() > JPEG_MAX_DIMENSION || img.height() > JPEG_MAX_DIMENSION)
        return failure("the picture is too large for a JPEG file (at most 65500 pixels a side)");
    auto s = std::make_unique<JpegWrite>();
    s->row.resize(static_cast<size_t>(img.width()) * 3); // before libjpeg holds anything
    s->cinfo.err = jpeg_std_error(&s->errors);
    s->errors.error_exit = jpeg_fail;
    s->errors.output_message = jpeg_quiet;
    s->cinfo.client_data = s.get();
    s->dest.init_destination = dest_init;
    s->dest.empty_output_buffer = dest_grow;
    s->dest.term_destination = dest_term;
    if (!run_jpeg(*s, img, dpi))
        return failure(s->error);
    EncodeResult r;
    r.bytes = QByteArray(reinterpret_cast<const char*>(s->bytes.data()), static_cast<qsizetype>(s->bytes.size()));
    r.ok = true;
    return r;
} catch (const std::bad_alloc&) {
    return failure(kNoMemory);
}

// ---- TIFF -----------------------------------------------------------------

namespace {

// A growing file in memory for libtiff's client I/O.
struct MemoryFile {
    std::vector<char> data;
    size_t pos = 0;
    bool failed = false;
    std::string error;
};

MemoryFile& file_of(thandle_t h)
{
    return *static_cast<MemoryFile*>(h);
}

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

tmsize_t mem_write(thandle_t h, void* buf, tmsize_t size)
{
    MemoryFile& f = file_of(h);
    if (size < 0)
        return -1;
    try {
        const size_t end = f.pos + static_cast<size_t>(size);
        if (end > f.data.size()) {
            if (end > f.data.capacity())
                f.data.reserve(std::max(end, f.data.capacity() * 2));
            f.data.resize(end);
        }
    } catch (const std::bad_alloc&) {
        f.failed = true;
        return -1;
    }
    std::memcpy(f.data.data() + f.pos, buf, static_cast<size_t>(size));
    f.pos += static_cast<size_t>(size);
    return size;
}

toff_t mem_seek(thandle_t h, toff_t off, int whence)
{
    MemoryFile& f = file_of(h);
    const size_t base = whence == SEEK_CUR ? f.pos : whence == SEEK_END ? f.data.size() : 0;
    f.pos = base + static_cast<size_t>(off);
    return f.pos;
}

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
        std::vsnprintf(text, sizeof text, fmt, ap);
        f.error = std::string("TIFF: ") + (module ? std::string(module) + ": " : std::string()) + text;
    }
    return 1;
}

int tiff_warning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1; // handled: nothing printed
}

struct TiffOptions {
    TiffOptions() : o(TIFFOpenOptionsAlloc()) { }
    ~TiffOptions() { TIFFOpenOptionsFree(o); }
    TiffOptions(const TiffOptions&) = delete;
    TiffOptions& operator=(const TiffOptions&) = delete;
    TIFFOpenOptions* o;
};

} // namespace

EncodeResult encode_tiff(const QImage& image, double dpi)
try {
    const QImage img = as_rgb32(image);
    const int w = img.width(), h = img.height();
    if (w <= 0 || h <= 0)
        return failure("the picture is empty");
    MemoryFile file;
    TiffOptions options;
    if (!options.o)
        throw std::bad_alloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options.o, tiff_error, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options.o, tiff_warning, &file);
    TIFF* tif = TIFFClientOpenExt("picture", "w", &file, mem_read, mem_write, mem_seek, mem_close, mem_size, mem_map,
                                  mem_unmap, options.o);
    if (!tif)
        return failure(file.error.empty() ? std::string("TIFF: the file could not be started") : file.error);

    const auto res = static_cast<float>(dpi);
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
        const auto profile = srgb_icc_profile();
        ok = TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(profile.size()),
                          const_cast<unsigned char*>(profile.data()));
    }
    // The predictor works in place, so each row goes through a buffer of its own.
    std::vector<std::uint8_t> row(static_cast<size_t>(w) * 3);
    for (int y = 0; ok && y < h; ++y) {
        const auto* px = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        std::uint8_t* o = row.data();
        for (int x = 0; x < w; ++x, o += 3) {
            o[0] = static_cast<std::uint8_t>(qRed(px[x]));
            o[1] = static_cast<std::uint8_t>(qGreen(px[x]));
            o[2] = static_cast<std::uint8_t>(qBlue(px[x]));
        }
        ok = TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0) == 1;
    }
    ok = ok && TIFFFlush(tif) == 1;
    TIFFClose(tif);
    if (file.failed)
        return failure(kNoMemory);
    if (!ok || !file.error.empty())
        return failure(file.error.empty() ? std::string("TIFF: the file could not be written") : file.error);
    EncodeResult r;
    r.bytes = QByteArray(file.data.data(), static_cast<qsizetype>(file.data.size()));
    r.ok = true;
    return r;
} catch (const std::bad_alloc&) {
    return failure(kNoMemory);
}

} // namespace virelle::exporting
