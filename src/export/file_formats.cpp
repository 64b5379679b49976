/*
 * Keeps one table row for each file format and answers questions about formats by walking it: from
 * a name, path or dialog filter to a format, from a format to its row, and from the whole table to
 * the lists in messages. The order of the rows is therefore the order of those lists, and the
 * first row is also the fallback. Vector rows have a null encoder, so a caller must check for that
 * before calling it.
 */
#include "export/file_formats.h"

#include <algorithm>
#include <utility>

#include <QFileInfo>
#include <QString>

#include "colour/ascii.h"

namespace virelle::exporting {

namespace {

// The picture itself: QImage::Format_RGB32.
constexpr double kPictureBytesPerPixel = 4;

// What each encoder holds besides, per pixel, rounded up from the measured
// peaks (picture_limits.h): the compressed stream and row buffers, and for
// JPEG also libjpeg's coefficients.
constexpr double kPngEncoderBytesPerPixel = 0.25;
constexpr double kTiffEncoderBytesPerPixel = 0.25;
// With the picture's own 4 bytes this makes 10.25 bytes a pixel for JPEG, against 4.25 for PNG and
// TIFF.
constexpr double kJpegEncoderBytesPerPixel = 6.25;

// The painted picture is the encoder's to keep: PNG filters its rows in place.
EncodeResult png(QImage picture, double dpi)
{
    // Moved so that this function keeps no second reference: QImage shares its pixels, and writing
    // to a shared image first copies all of them.
    return encode_png(std::move(picture), dpi);
}

EncodeResult jpeg(QImage picture, double dpi)
{
    return encode_jpeg(picture, dpi);
}

EncodeResult tiff(QImage picture, double dpi)
{
    return encode_tiff(picture, dpi);
}

constexpr FileFormatRow kFormats[] = {
    {FileFormat::Png, "png", "PNG", {"png", ""}, true, kPictureBytesPerPixel + kPngEncoderBytesPerPixel, png},
    {FileFormat::Jpeg, "jpg", "JPEG", {"jpg", "jpeg"}, true, kPictureBytesPerPixel + kJpegEncoderBytesPerPixel, jpeg},
    {FileFormat::Tiff, "tif", "TIFF", {"tif", "tiff"}, true, kPictureBytesPerPixel + kTiffEncoderBytesPerPixel, tiff},
    {FileFormat::Svg, "svg", "SVG", {"svg", ""}, false, 0, nullptr},
    {FileFormat::Pdf, "pdf", "PDF", {"pdf", ""}, false, 0, nullptr},
};

bool listed(const FileFormatRow& row, Formats which)
{
    // For Raster the right side is true and picks the raster rows; for Vector it is false and
    // picks the others.
    return which == Formats::All || row.raster == (which == Formats::Raster);
}

// "a, b, c or d"
std::string joined(const std::vector<std::string>& words, std::string_view last)
{
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The last word is tested for first, and only when another precedes it: one word stands
        // alone, two give "a or b", three "a, b or c".
        if (i + 1 == words.size() && i > 0)
            out.append(" ").append(last).append(" ");
        else if (i > 0)
            out.append(", ");
        out.append(words[i]);
    }
    return out;
}

} // namespace

std::span<const FileFormatRow> file_formats()
{
    return kFormats;
}

const FileFormatRow& format_row(FileFormat format)
{
    for (const FileFormatRow& row : kFormats)
        if (row.format == format)
            return row;
    return kFormats[0]; // every enumerator has its row (tests/core/file_format_table_test.cpp)
}

std::optional<FileFormat> format_named(std::string_view name)
{
    // Empty extension places are skipped, or an empty name would match the unused place in the PNG
    // row.
    for (const FileFormatRow& row : kFormats)
        for (std::string_view ext : row.extensions)
            if (!ext.empty() && equal_ignoring_case(ext, name))
                return row.format;
    return std::nullopt;
}

std::optional<FileFormat> format_for_path(const std::string& path)
{
    // The suffix is what follows the last dot, so "plot.v2.JPG" gives "JPG" and a name without a
    // dot gives no format.
    return format_named(QFileInfo(QString::fromStdString(path)).suffix().toStdString());
}

std::string listed_names(Formats which, std::string_view last, std::string_view before)
{
    std::vector<std::string> words;
    for (const FileFormatRow& row : kFormats)
        if (listed(row, which))
            words.push_back(std::string(before) + std::string(row.name));
    return joined(words, last);
}

std::string listed_titles(Formats which, std::string_view last)
{
    std::vector<std::string> words;
    for (const FileFormatRow& row : kFormats)
        if (listed(row, which))
            words.emplace_back(row.title);
    return joined(words, last);
}

std::string unknown_file_type()
{
    return "unknown file type (use " + listed_names(Formats::All, "or", ".") + ")";
}

std::string save_filter(const FileFormatRow& row)
{
    // format_for_filter compares with this exact text, so a filter must come back from the dialog
    // unchanged to be recognised.
    return std::string(row.title) + " files (*." + std::string(row.name) + ")";
}

std::vector<std::string> save_filters()
{
    std::vector<std::string> filters;
    for (const FileFormatRow& row : kFormats)
        filters.push_back(save_filter(row));
    filters.emplace_back(kAllFilesFilter);
    return filters;
}

FileFormat format_for_filter(std::string_view filter)
{
    for (const FileFormatRow& row : kFormats)
        if (save_filter(row) == filter)
            return row.format;
    return kFormats[0].format;
}

} // namespace virelle::exporting
