// The two constant-lightness planes: a rectangle of (u*, v*) or (a*, b*) at
// one L*, each sample painted in the display colour it stands for, clipped
// channel by channel (no gamut mask) unless the samples outside sRGB are to
// show grey or white, with the coordinate axes drawn through 0.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "colour/conversions.h"
#include "diagrams/builders.h"
#include "diagrams/quiet_floating_point.h"
#include "diagrams/sample_grid.h"
#include "settings/canonical_text.h"

namespace virelle {

namespace {

struct PlaneGrid {
    std::vector<double> xs, ys; // column and row axes
};

PlaneGrid plane_grid(IntParam x_min, IntParam x_max, IntParam y_min, IntParam y_max, int n)
{
    return {sample_axis(static_cast<double>(x_min), static_cast<double>(x_max), n),
            sample_axis(static_cast<double>(y_min), static_cast<double>(y_max), n)};
}

// The plane's pixels row by row from row 0 (lowest second coordinate), as
// the raster wants them. Each row's samples (L, x, y) go through `shown`,
// which makes them the pixels of the colours the diagram shows, with a row
// of doubles to work in; only a row is held at a time. Every sample is
// converted on its own, so rows give the same colours as one pass over the
// grid.
template <typename Colour, typename Shown>
std::vector<std::uint32_t> plane_pixels(double L, const PlaneGrid& g, Shown shown)
{
    const size_t cols = g.xs.size();
    std::vector<std::uint32_t> pixels(cols * g.ys.size());
    std::vector<Colour> samples(cols);
    std::vector<RGB> rgb(cols);
    for (size_t row = 0; row < g.ys.size(); ++row) {
        for (size_t col = 0; col < cols; ++col)
            samples[col] = {L, g.xs[col], g.ys[row]};
        shown(std::span<const Colour>(samples), std::span<RGB>(rgb),
              std::span<std::uint32_t>(pixels).subspan(row * cols, cols));
    }
    return pixels;
}

// A range with both ends 0 leaves the raster with no width (or height) and
// the view with nothing to span. The plot area then shows a small symmetric
// span around that line (0), a twentieth of the other axis's range and at
// least one unit either side, so the axes and zero lines stay readable; the
// raster there is a line at 0, under the zero line. A range of non-zero width
// is shown exactly.
void set_limits_for_zero_width(FlatPlot& plot)
{
    const ColourRaster& r = plot.raster;
    const double x_span = r.x_last - r.x_first;
    const double y_span = r.y_last - r.y_first;
    if (x_span != 0.0 && y_span != 0.0)
        return;
    const auto around = [](double at, double other_span) {
        const double half = std::max(1.0, other_span / 20.0);
        return AxisRange{at - half, at + half};
    };
    plot.x_limits = x_span != 0.0 ? AxisRange{r.x_first, r.x_last} : around(r.x_first, y_span);
    plot.y_limits = y_span != 0.0 ? AxisRange{r.y_first, r.y_last} : around(r.y_first, x_span);
}

DiagramFigure describe_plane(const DiagramSettings& s, const PlaneGrid& g, std::vector<std::uint32_t> pixels,
                             const char* name, const char* x_label, const char* y_label)
{
    DiagramFigure fig;
    FlatPlot& plot = fig.plot.emplace<FlatPlot>();
    plot.raster = make_raster(g.xs, g.ys, std::move(pixels));
    plot.elements.emplace_back(ReferenceLine{ReferenceLine::Orientation::Horizontal, 0.0, kBlack, 0.5});
    plot.elements.emplace_back(ReferenceLine{ReferenceLine::Orientation::Vertical, 0.0, kBlack, 0.5});
    plot.grid = s.GL == GL_On;
    fig.title = std::string(name) + " Diagram (L*=" + canonical_text(s.L) + ")";
    plot.x_label = x_label;
    plot.y_label = y_label;
    plot.equal_aspect = true;
    set_limits_for_zero_width(plot);
    return fig;
}

} // namespace

DiagramFigure build_Luv_diagram(const DiagramSettings& s)
{
    return build_Luv_diagram_for(s, OutOfGamut::Clip);
}

DiagramFigure build_Luv_diagram_for(const DiagramSettings& s, OutOfGamut out_of_gamut)
{
    const PlaneGrid g =
        plane_grid(s.us_min, s.us_max, s.vs_min, s.vs_max, sample_count(s, &DiagramSettings::usvs_resolution));
    const double L = static_cast<double>(s.L);
    const double Y = lightness_to_Y(L);
    std::vector<XYZ> xyz(g.xs.size());
    const std::uint32_t white = raster_pixel(kWhite);
    auto pixels =
        plane_pixels<Luv>(L, g, [&](std::span<const Luv> in, std::span<RGB> rgb, std::span<std::uint32_t> out) {
            Luv_to_XYZ(in, xyz);
            XYZ_to_linear_sRGB(xyz, rgb);
            shown_pixels(rgb, out_of_gamut, Y, out);
            // Clipped, a sample is left without colour only by a channel that
            // is not a number: where v' is exactly 0, X and Z are not finite
            // (L* = 0 gives black, Luv_to_XYZ). Such a sample is painted
            // white; grey and white replace it before, as outside sRGB.
            std::replace(out.begin(), out.end(), kNoColour, white);
        });
    return describe_plane(s, g, std::move(pixels), "L*u*v*", "u*", "v*");
}

DiagramFigure build_Lab_diagram(const DiagramSettings& s)
{
    return build_Lab_diagram_for(s, OutOfGamut::Clip);
}

DiagramFigure build_Lab_diagram_for(const DiagramSettings& s, OutOfGamut out_of_gamut)
{
    const PlaneGrid g =
        plane_grid(s.a_min, s.a_max, s.b_min, s.b_max, sample_count(s, &DiagramSettings::ab_resolution));
    const double L = static_cast<double>(s.L);
    std::vector<std::uint32_t> pixels;
    {
        const QuietFloatingPoint quiet;
        const double Y = lightness_to_Y(L);
        pixels =
            plane_pixels<Lab>(L, g, [&](std::span<const Lab> in, std::span<RGB> rgb, std::span<std::uint32_t> out) {
                Lab_to_linear_sRGB(in, rgb);
                shown_pixels(rgb, out_of_gamut, Y, out);
            });
    }
    return describe_plane(s, g, std::move(pixels), "L*a*b*", "a*", "b*");
}

} // namespace virelle
