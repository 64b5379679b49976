#pragma once
// Writing a figure to a file, the format chosen by the file name's extension:
// PNG, JPEG, TIFF (raster, with the resolution stored in the file), SVG and
// PDF (vector; the colour raster embedded as an image). One painting path:
// everything goes through FigureRenderer.
//
// A write is atomic: the picture goes to a temporary file in the target
// folder, which replaces the target only when complete. On any failure the
// old file is untouched and no temporary file remains.

#include <optional>
#include <string>

#include <QImage>
#include <QSizeF>

namespace virelle::plot {
class FigureRenderer;
}

namespace virelle::exporting {

enum class FileFormat { Png, Jpeg, Tiff, Svg, Pdf };

// By extension, case-insensitive: .png, .jpg/.jpeg, .tif/.tiff, .svg, .pdf.
std::optional<FileFormat> format_for_path(const std::string& path);

inline constexpr double kSaveDpi = 400;
inline constexpr double kCropMarginIn = 0.1;

struct WriteResult {
    bool ok = false;
    std::string error; // names the path and the reason, when not ok
};

// The figure at its on-screen size (size_in) rendered at dpi, cropped to
// everything drawn plus kCropMarginIn on each side.
QImage render_cropped(const plot::FigureRenderer& renderer, QSizeF size_in, double dpi);

WriteResult write_figure(const plot::FigureRenderer& renderer, const std::string& path, QSizeF size_in,
                         double dpi = kSaveDpi);

} // namespace virelle::exporting
