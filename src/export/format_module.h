#pragma once
// JPEG, TIFF and SVG files are written by a library of the program's own,
// libvirelle-formats.so (export/formats/), which holds libjpeg, libtiff and
// Qt SVG, and which declares the colours of PDF files with qpdf. It is loaded the first time such a file is written: most runs write
// PNG only, and loading those libraries with theirs cost every start of both
// programs about 2 ms. The programs find it in their own directory.

#include <span>
#include <string>

#include <QSize>

class QByteArray;
class QImage;
class QIODevice;
class QPaintDevice;
class QString;

namespace virelle::exporting {

struct EncodeResult;

// Changes whenever FormatModule does, so that a library of another build is
// refused rather than called.
inline constexpr int kFormatModuleAbi = 2;

struct FormatModule {
    int abi;
    // image: Format_RGB32. icc: the profile the file carries.
    EncodeResult (*encode_jpeg)(const QImage& image, double dpi, std::span<const unsigned char> icc);
    EncodeResult (*encode_tiff)(const QImage& image, double dpi, std::span<const unsigned char> icc);
    // An SVG generator writing to out at dpi, size pixels with a view box of
    // the same; freed with delete_svg.
    QPaintDevice* (*new_svg)(QIODevice* out, int dpi, QSize size, const QString& title);
    void (*delete_svg)(QPaintDevice* device);
    // Declares the colours of a PDF that Qt wrote as sRGB, with icc (a
    // version 2 profile) as its output intent and colour space; false with
    // error set when it cannot, the bytes then as they were.
    bool (*tag_pdf_as_srgb)(QByteArray& pdf, std::span<const unsigned char> icc, std::string& error);
};

// The library's functions, loaded at the first call. Null when it cannot be
// loaded, with why saying so.
const FormatModule* format_module(std::string& why);

} // namespace virelle::exporting

// The library's one entry point.
extern "C" const virelle::exporting::FormatModule* virelle_format_module();
