#pragma once
// The file formats both programs write, one row each. Everything that names,
// recognises or lists a format is read from here: the file name's extension,
// --format, the Save dialog's file types, the picture limits, the encoders
// and every message and help text that lists the formats.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>

#include "export/raster_files.h"

namespace virelle::exporting {

enum class FileFormat { Png, Jpeg, Tiff, Svg, Pdf };

struct FileFormatRow {
    FileFormat format;
    // As the user types it (--format png) and the extension it is written
    // with when the user gives none.
    std::string_view name;
    const char* title; // in messages and the Save dialog: "JPEG"
    // Every extension (and --format name) that means it, lower case, the
    // name first; unused places are empty.
    std::array<std::string_view, 2> extensions;
    bool raster; // painted at the dpi and encoded from the picture; else vector
    // Raster: memory a pixel of the canvas takes while the file is made,
    // the picture and its encoder (picture_limits.h). Vector: 0.
    double bytes_per_pixel;
    // Raster: the encoder of the painted picture. Vector: null (write_figure
    // paints those itself).
    EncodeResult (*encode)(QImage picture, double dpi);
};

// Every format, in the order of the Save dialog and of every list.
std::span<const FileFormatRow> file_formats();
const FileFormatRow& format_row(FileFormat format);

// The format a name or an extension means, any letter case: "png", "JPEG",
// "Tif". None for anything else, the empty name included.
std::optional<FileFormat> format_named(std::string_view name);

// By extension, any letter case: .png, .jpg/.jpeg, .tif/.tiff, .svg, .pdf.
std::optional<FileFormat> format_for_path(const std::string& path);

// Lists for messages and help texts, in the table's order.
enum class Formats { All, Raster, Vector };
// The names as typed, "png, jpg, tif, svg or pdf"; each after `before`
// (".png, .jpg, ..."); `last` joins the last two ("or", "and").
std::string listed_names(Formats which, std::string_view last = "or", std::string_view before = "");
// The titles, "PNG, JPEG or TIFF".
std::string listed_titles(Formats which, std::string_view last = "or");

// "unknown file type (use .png, .jpg, .tif, .svg or .pdf)"
std::string unknown_file_type();

// The Save dialog's file types: one for each format ("PNG files (*.png)"),
// then "All files", which writes the first format.
inline constexpr std::string_view kAllFilesFilter = "All files (*.*)";
std::string save_filter(const FileFormatRow& row);
std::vector<std::string> save_filters();
// The format a file type of the dialog writes: the first one for "All
// files" and for anything unknown.
FileFormat format_for_filter(std::string_view filter);

} // namespace virelle::exporting
