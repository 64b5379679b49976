#pragma once
// The one painting path of the program: the window's canvas, raster files and
// vector files all paint a figure through FigureRenderer.
//
// Coordinates: the painter's user space is device pixels with (0, 0) at the
// top-left corner of the canvas; the canvas is size_in inches at dpi dots per
// inch. Sizes in the figure (points) scale with dpi, so a canvas painted at
// 100 dpi and at 400 dpi shows the same layout, whatever resolution the
// device itself reports.

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include <QRectF>
#include <QSizeF>

#include "figure/figure.h"
#include "plot/axis_map.h"
#include "plot/flat_area.h"
#include "plot/solid_area.h"
#include "plot/style.h"
#include "plot/text.h"

class QPainter;

namespace virelle::plot {

struct PaintOptions {
    // Devices that keep text (PDF, SVG) get the texts as text, selectable
    // and editable; true gives them glyph outlines instead, for publishers
    // who ask for outlined fonts. Pixels always get outlines.
    bool text_as_paths = false;
};

// Loads the fonts figures are drawn in (the figure's own family and the
// style's default), so that the first figure does not wait for them: a window
// calls it while it waits for the user.
void prepare_figure_fonts();

class FigureRenderer {
public:
    // No figure paints an empty flat one. The style is that of the figure's
    // theme unless one is given.
    explicit FigureRenderer(std::shared_ptr<const DiagramFigure> figure);
    FigureRenderer(std::shared_ptr<const DiagramFigure> figure, const PlotStyle& style);
    ~FigureRenderer();
    FigureRenderer(const FigureRenderer&) = delete;
    FigureRenderer& operator=(const FigureRenderer&) = delete;

    const DiagramFigure& figure() const { return *figure_; }
    const PlotStyle& style() const { return style_; }

    // The camera of a solid figure; a flat one ignores it.
    View3D view() const { return view_; }
    void set_view(const View3D& v) { view_ = v; }

    // Paints the background and the whole figure. Throws std::bad_alloc
    // when there is no memory for a picture it needs (the 3-D cells or the
    // raster at a large size); the painter is then as it was before.
    void paint(QPainter& painter, QSizeF size_in, double dpi, const PaintOptions& options = {}) const;

    // Box of everything drawn (plot area, frame, ticks, tick labels, title,
    // axis labels, unclipped texts), in the device pixels of paint().
    QRectF drawn_bounds(QSizeF size_in, double dpi) const;

    // Where a flat figure's plot units land in the device pixels of paint(),
    // both ways; none for a solid figure or a canvas without size.
    std::optional<AxisMap> axis_map(QSizeF size_in, double dpi) const;

    // The plot area of a flat figure (the box the raster and the frame fill),
    // in the device pixels of paint(); empty for a solid figure.
    QRectF plot_area(QSizeF size_in, double dpi) const;

    // Every text paint() draws, with its box, in the device pixels of paint().
    std::vector<TextBox> texts(QSizeF size_in, double dpi) const;

private:
    using Area = std::variant<FlatArea, SolidArea>;
    static Area make_area(const DiagramFigure& figure, const PlotStyle& style);

    std::shared_ptr<const DiagramFigure> figure_;
    PlotStyle style_;
    View3D view_;
    Area area_;
};

} // namespace virelle::plot
