#pragma once
// The figure model: what a builder describes and the plotting layer paints.
// Plain data. Sizes are in points (1/72 in), positions in plot units; only
// the painter turns them into device pixels.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "colour/types.h"

namespace virelle {

inline constexpr RGB kBlack{0, 0, 0};
inline constexpr RGB kWhite{1, 1, 1};

struct PointF {
    double x = 0, y = 0;
    friend bool operator==(const PointF&, const PointF&) = default;
};

// A sample of a colour raster as it is painted: opaque 8-bit 0xffRRGGBB,
// each channel clamped to 0..1 and rounded to the nearest of 256 levels.
// A colour with a channel that is not a number is no colour, kNoColour
// (alpha 0), which the painter shows as its background. The one rule by
// which the program turns display colours into raster pixels; branch-free,
// so that loops over whole rows vectorise.
inline constexpr std::uint32_t kNoColour = 0;

// The level of one display channel that is a number: clamped to 0..1 and
// rounded to the nearest of 256.
inline std::uint32_t raster_level(double display)
{
    const double y = std::min(std::max(display, 0.0), 1.0);
    return static_cast<std::uint32_t>(y * 255.0 + 0.5);
}

inline std::uint32_t raster_pixel(const RGB& c)
{
    const bool none = std::isnan(c.r) || std::isnan(c.g) || std::isnan(c.b);
    const RGB v = none ? RGB{} : c; // no NaN reaches the conversion to an integer
    const std::uint32_t pixel = 0xff000000u | (raster_level(v.r) << 16) | (raster_level(v.g) << 8) | raster_level(v.b);
    return none ? kNoColour : pixel;
}

// raster_pixel of each colour, in order; the spans are of one length.
inline void raster_pixels(std::span<const RGB> colours, std::span<std::uint32_t> pixels)
{
    const size_t n = std::min(colours.size(), pixels.size());
    for (size_t k = 0; k < n; ++k)
        pixels[k] = raster_pixel(colours[k]);
}

// Whether a pixel is a colour: opaque. kNoColour, and any other pixel that is
// not opaque, is none.
constexpr bool pixel_has_colour(std::uint32_t pixel)
{
    return (pixel >> 24) == 0xffu;
}

// The colour a pixel shows, each channel level / 255; all channels NaN for a
// pixel without colour.
inline RGB pixel_colour(std::uint32_t pixel)
{
    if (!pixel_has_colour(pixel)) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan, nan};
    }
    return {((pixel >> 16) & 0xffu) / 255.0, ((pixel >> 8) & 0xffu) / 255.0, (pixel & 0xffu) / 255.0};
}

// R rows by K columns of samples, row-major, row 0 at the bottom of the
// picture, column 0 at the left. Fills exactly the extent rectangle. The
// builders pack each sample's display colour once (raster_pixel), so the
// painter takes the pixels as they are and the raster is 4 bytes a sample.
// Whoever needs a sample's colour more exactly than 8 bits computes it again
// from the sample's coordinates (sample_axis of the extent).
struct ColourRaster {
    int rows = 0, cols = 0;
    std::vector<std::uint32_t> pixels; // rows * cols, raster_pixel of each sample's colour
    double x_first = 0, x_last = 1, y_first = 0, y_last = 1;

    size_t index(int row, int col) const { return static_cast<size_t>(row) * static_cast<size_t>(cols) + col; }
    // Whether the raster has area and a pixel for every sample.
    bool complete() const
    {
        return rows > 0 && cols > 0 && pixels.size() == static_cast<size_t>(rows) * static_cast<size_t>(cols);
    }
    std::uint32_t pixel(int row, int col) const { return pixels[index(row, col)]; }
    RGB colour(int row, int col) const { return pixel_colour(pixel(row, col)); }
};

struct FigureLine {
    std::vector<PointF> points; // open polyline, two or more points
    RGB colour = kBlack;
    double width_pt = 1.5;
};

struct ReferenceLine {
    enum class Orientation { Horizontal, Vertical };
    Orientation orientation = Orientation::Horizontal;
    double at = 0; // y for horizontal, x for vertical
    RGB colour = kBlack;
    double width_pt = 0.5;
};

struct DotMarker {
    PointF centre;
    double diameter_pt = 5;
    RGB fill = kBlack;
    RGB edge = kBlack;
    double edge_width_pt = 1;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Baseline, Bottom };

struct FigureText {
    PointF position;
    std::string text; // UTF-8
    double size_pt = 10;
    std::optional<std::string> family; // absent: the plotting layer's default family
    HAlign h_align = HAlign::Center;
    VAlign v_align = VAlign::Center;
};

struct CircleOutline {
    PointF centre;
    double radius = 1; // plot units
    RGB colour = kBlack;
    double width_pt = 1;
};

// A closed outline: the last point joins the first (a gamut triangle, an
// ellipse drawn as a polygon).
struct PolygonOutline {
    std::vector<PointF> points; // three or more
    RGB colour = kBlack;
    double width_pt = 1;
    std::vector<double> dash; // on, off, ... in line widths; empty: solid
};

enum class MarkerShape { Circle, Square, Triangle, Plus, Cross };

// Circle, square and triangle have a face to fill; plus and cross are strokes.
constexpr bool has_face(MarkerShape shape)
{
    return shape == MarkerShape::Circle || shape == MarkerShape::Square || shape == MarkerShape::Triangle;
}

// A marker of one point. Every shape fits a square of size_pt on a side
// centred on the point (the circle's diameter, the square's side, the
// triangle's base and height, the arms of plus and cross). Circle, square
// and triangle are filled and edged; plus and cross are strokes in the edge
// colour and have no fill.
struct ShapeMarker {
    PointF centre;
    MarkerShape shape = MarkerShape::Circle;
    double size_pt = 6;
    RGB fill = kWhite;
    RGB edge = kBlack;
    double edge_width_pt = 0.5;
};

// One place a label may take: next to `at`, moved by (dx, dy) points (x to
// the right, y upwards), the text meeting that spot by its alignments.
struct LabelSpot {
    PointF at;
    double dx_pt = 0, dy_pt = 0;
    HAlign h_align = HAlign::Left;
    VAlign v_align = VAlign::Center;
};

// A label of an overlay (an illuminant's name, a temperature, a sample's
// label). The plotting layer puts it at the first of its spots where it lies
// wholly inside the plot area and clear of every text and marker placed
// before it; with no such spot it is left out.
struct OverlayLabel {
    std::string text; // UTF-8
    double size_pt = 7; // the plotting layer's default family
    std::vector<LabelSpot> spots; // in order of preference
};

using FigureElement = std::variant<FigureLine, ReferenceLine, DotMarker, FigureText, CircleOutline, PolygonOutline,
                                   ShapeMarker, OverlayLabel>;

// A line of a legend: a short stretch of the line it stands for, and a text.
struct LegendEntry {
    std::string text; // UTF-8
    RGB colour = kBlack;
    double width_pt = 1;
    std::vector<double> dash; // as PolygonOutline's
};

// A box with one line per entry in a corner of the plot area; no entries, no box.
struct Legend {
    std::vector<LegendEntry> entries;
    double size_pt = 8; // text, in the plotting layer's default family
};

// Values that several surfaces may hold at once, read only.
using SharedValues = std::shared_ptr<const std::vector<double>>;

inline SharedValues shared_values(std::vector<double> values)
{
    return std::make_shared<const std::vector<double>>(std::move(values));
}

// x (K-1) flat cells; cell [r][c] takes the colour of vertex [r][c].
struct ColourSurface {
    int rows = 0, cols = 0;
    // rows * cols each, row-major. x and y are shared by surfaces over the
    // same points (the cylinder's discs hold one copy, not one each: at the
    // largest cylinder the copies were 7 MB of fresh pages and a tenth of
    // the run).
    SharedValues x, y;
    std::vector<double> z;
    std::vector<RGB> colours; // rows * cols

    size_t index(int row, int col) const { return static_cast<size_t>(row) * cols + col; }
};

struct AxisRange {
    double lo = 0, hi = 1;
    friend bool operator==(const AxisRange&, const AxisRange&) = default;
};

struct FontSpec {
    std::string family = "Arial";
    double size_pt = 10;
    bool bold = false;
};

// The same in every figure; kept in the figure so painting needs nothing else.
struct FigureTypography {
    FontSpec title{"Arial", 14, true};
    FontSpec axis_label{"Arial", 12, true};
    FontSpec tick_label{"Arial", 10, false};
};

// The plot area of a flat figure (systems 1 to 5): a colour raster with
// overlays.
struct FlatPlot {
    std::string x_label, y_label; // may be empty
    ColourRaster raster;
    std::vector<FigureElement> elements; // in drawing order
    Legend legend; // drawn over the elements, under the figure's texts
    bool grid = false;
    bool equal_aspect = false;
    bool axes_hidden = false;
    std::optional<AxisRange> x_limits, y_limits; // absent: the raster's extent
};

// The plot area of a solid figure (system 6): coloured surfaces in a 3-D box.
struct SolidPlot {
    std::string x_label, y_label, z_label;
    std::vector<ColourSurface> surfaces; // in any order: they are drawn by depth
};

// The look a figure is painted in: dark on white, or light on near-black
// for slides. The plotting layer takes its colours from it.
enum class Theme { Light, Dark };

// One drawn diagram: a title and its typography over one plot area, flat
// or solid. A new figure is an empty flat one.
struct DiagramFigure {
    Theme theme = Theme::Light;
    std::string title;
    FigureTypography typography;
    // The family of the texts that name none of their own (wavelength and
    // overlay labels, the legend); absent: the plotting layer's default.
    std::optional<std::string> text_family;
    std::variant<FlatPlot, SolidPlot> plot;

    // The plot area of that kind; null when the figure is of the other kind.
    const FlatPlot* flat() const { return std::get_if<FlatPlot>(&plot); }
    const SolidPlot* solid() const { return std::get_if<SolidPlot>(&plot); }
};

} // namespace virelle
