#pragma once
// Writing a figure to a file, the format chosen by the file name's extension:
// PNG, JPEG, TIFF (raster, with the resolution stored in the file), SVG and
// PDF (vector; the colour raster embedded as an image, the texts as text at
// the places and sizes of the raster files, unless asked for outlines). One
// painting path: everything goes through FigureRenderer.
//
// A write is atomic: the whole file is made in memory first, then goes to a
// temporary file in the target folder, every byte written and flushed, which
// replaces the target only then. On any failure the old file is untouched and
// no temporary file remains.

#include <optional>
#include <string>

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>

#include "export/file_formats.h"
#include "export/raster_files.h"

namespace virelle::plot {
class FigureRenderer;
}

namespace virelle::exporting {

inline constexpr double kSaveDpi = 400;
inline constexpr double kCropMarginIn = 0.1;

struct WriteResult {
    bool ok = false;
    std::string error; // names the path and the cause, when not ok
    std::string cause; // the cause alone ("No space left on device"), when not ok
};

// The finished figure's size on the page, as the crop gives it: a side of 0
// follows the figure (its natural crop).
struct FinishedSize {
    double width_in = 0;
    double height_in = 0;
    bool any() const { return width_in > 0 || height_in > 0; }
};

struct ExportOptions {
    double dpi = kSaveDpi; // dots per inch: of raster files, and the resolution vector files are laid out at
    bool text_as_paths = false; // SVG and PDF: glyph outlines instead of text (for outlined fonts)
    bool replace_read_only = false; // an existing read-only file is replaced, not refused
    FinishedSize finished{}; // sides the crop is made exactly (canvas_for_finished_size finds the canvas)
};

// The figure at its on-screen size (size_in) rendered at dpi, cropped to
// crop_box. Throws std::bad_alloc when there is no memory for it.
QImage render_cropped(const plot::FigureRenderer& renderer, QSizeF size_in, double dpi, FinishedSize finished = {});

// The crop box of every file in canvas pixels at dpi: everything drawn plus
// the margin, so texts beyond the canvas (labels outside the frame) are kept
// whole, widened to whole pixels. A file's page starts at its top-left
// corner, so the figure moves by whole pixels only and every line that the
// painters put on the pixel grid stays there, as crisp as on screen. A side
// that `finished` gives is made exactly its length at dpi (rounded to whole
// pixels), the drawing centred in it.
QRect crop_box(const plot::FigureRenderer& renderer, QSizeF size_in, double dpi, FinishedSize finished = {});

// The canvas (in inches) whose crop is the finished size at dpi: its given
// sides are reached to within a pixel (the crop then pads the rest), a side
// not given follows the figure, the canvas keeping the aspect of
// default_canvas_in. Texts and lines keep their sizes in points, so a smaller
// figure has relatively larger text. Empty with `why` set where the figure's
// texts and margins alone need more room than a side gives.
std::optional<QSizeF> canvas_for_finished_size(const plot::FigureRenderer& renderer, FinishedSize finished,
                                               double dpi, QSizeF default_canvas_in, std::string& why);

// The file that write_figure would write, in memory: for standard output, and
// for write_figure itself, which then only has to store the bytes.
EncodeResult encode_figure(const plot::FigureRenderer& renderer, FileFormat format, QSizeF size_in,
                           const ExportOptions& options = {});

WriteResult write_figure(const plot::FigureRenderer& renderer, const std::string& path, QSizeF size_in,
                         const ExportOptions& options = {});

} // namespace virelle::exporting
