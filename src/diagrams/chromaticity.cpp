// The two chromaticity diagrams, xy and u'v': the region inside the spectral
// locus in its display colours at one luminance, white outside, the locus
// outlined, with optional grid and wavelength marks. The locus, and so the
// region and the marks, is that of the chosen observer; the colours of the
// samples are the same for both. Inside samples outside sRGB are clipped,
// or show grey or white (shown_pixels).

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "colour/conversions.h"
#include "colour/spectral_locus.h"
#include "diagrams/builders.h"
#include "diagrams/sample_grid.h"
#include "settings/canonical_text.h"

namespace virelle {

namespace {

// What the two diagrams do not share.
struct ChromaticityLayout {
    ChromaticityPlane plane;
    double first_last; // the first coordinate runs from 0 to this
    double second_last; // the second coordinate likewise
    double label_offset;
    const char* x_label;
    const char* y_label;
};

constexpr ChromaticityLayout kXyLayout{ChromaticityPlane::xy, 0.8, 0.85, kXyLabelOffset, "x", "y"};
constexpr ChromaticityLayout kUvLayout{ChromaticityPlane::uvprime, 0.7, 0.7, kUvLabelOffset, "u'", "v'"};

// Pixels of the N x N grid: a sample outside the locus is white whatever its
// colour would be, so only the inside ones are converted; each of those goes
// (first, second, Y) -> XYZ -> display sRGB -> clipped, or grey or white
// outside sRGB as out_of_gamut says -> packed. The conversions run over
// blocks of inside samples small enough to stay in cache; every sample is
// converted on its own, so the blocks give the same colours as one pass.
template <typename Triple, typename ToXYZ>
std::vector<std::uint32_t> chromaticity_pixels(const std::vector<std::uint8_t>& inside,
                                               const std::vector<double>& firsts, const std::vector<double>& seconds,
                                               double Y, OutOfGamut out_of_gamut, ToXYZ to_xyz)
{
    constexpr size_t kBlock = 2048;
    const size_t cols = firsts.size();
    std::vector<std::uint32_t> pixels(inside.size(), raster_pixel(kWhite));
    std::vector<Triple> triples(kBlock);
    std::vector<XYZ> xyz(kBlock);
    std::vector<RGB> rgb(kBlock);
    std::vector<size_t> where(kBlock);
    std::vector<std::uint32_t> block_pixels(kBlock);
    size_t filled = 0;

    auto flush = [&] {
        const std::span<const Triple> in(triples.data(), filled);
        const std::span<XYZ> mid(xyz.data(), filled);
        const std::span<RGB> out(rgb.data(), filled);
        to_xyz(in, mid);
        XYZ_to_linear_sRGB(mid, out);
        const std::span<std::uint32_t> shown(block_pixels.data(), filled);
        shown_pixels(out, out_of_gamut, Y, shown);
        for (size_t k = 0; k < filled; ++k)
            pixels[where[k]] = shown[k];
        filled = 0;
    };

    for (size_t row = 0; row < seconds.size(); ++row) {
        for (size_t col = 0; col < cols; ++col) {
            const size_t i = row * cols + col;
            if (!inside[i])
                continue;
            triples[filled] = {firsts[col], seconds[row], Y};
            where[filled] = i;
            if (++filled == kBlock)
                flush();
        }
    }
    if (filled > 0)
        flush();
    return pixels;
}

DiagramFigure chromaticity_figure(const ChromaticityLayout& layout, const DiagramSettings& s, Observer observer,
                                  const std::vector<double>& firsts, const std::vector<double>& seconds,
                                  std::vector<std::uint32_t> pixels, std::string title)
{
    const SpectralLocus& locus = spectral_locus(layout.plane, observer);
    DiagramFigure fig;
    FlatPlot& plot = fig.plot.emplace<FlatPlot>();
    plot.raster = make_raster(firsts, seconds, std::move(pixels));

    FigureLine outline;
    outline.points.reserve(locus.closed.size());
    for (const auto& p : locus.closed)
        outline.points.push_back({p.x, p.y});
    outline.colour = kBlack;
    outline.width_pt = 1;
    plot.elements.emplace_back(std::move(outline));

    plot.grid = s.GL == GL_On;

    if (s.WL == WL_On) {
        for (const auto& mark : build_wavelength_marks(locus, layout.label_offset)) {
            DotMarker dot;
            dot.centre = {mark.dot.x, mark.dot.y};
            dot.diameter_pt = 5;
            dot.fill = kBlack;
            dot.edge = kBlack;
            dot.edge_width_pt = 1;
            plot.elements.emplace_back(dot);

            FigureText label;
            label.position = {mark.label_position.x, mark.label_position.y};
            label.text = mark.label;
            label.size_pt = 8;
            label.family.reset();
            label.h_align = HAlign::Center;
            label.v_align = VAlign::Center;
            plot.elements.emplace_back(std::move(label));
        }
    }

    fig.title = std::move(title);
    plot.x_label = layout.x_label;
    plot.y_label = layout.y_label;
    fig.typography = FigureTypography{};
    plot.equal_aspect = true;
    return fig;
}

// The title's note of the observer: none for the 2-degree one, so that its
// titles stay as they always were.
std::string observer_note(Observer observer)
{
    return observer == Observer::CIE1964_10 ? "10\u00b0" : "";
}

} // namespace

double Yxy_luminance(const DiagramSettings& s)
{
    return static_cast<double>(std::clamp<IntParam>(s.bright_Y, 0, 100)) / 100.0;
}

DiagramFigure build_Yxy_diagram(const DiagramSettings& s)
{
    return build_Yxy_diagram_for(s, Observer::CIE1931_2);
}

DiagramFigure build_Yxy_diagram_for(const DiagramSettings& s, Observer observer, OutOfGamut out_of_gamut)
{
    const ChromaticityLayout& layout = kXyLayout;
    const IntParam bright = std::clamp<IntParam>(s.bright_Y, 0, 100);
    const double Y = Yxy_luminance(s);
    const int n = sample_count(s, &DiagramSettings::xy_resolution);
    const auto xs = sample_axis(0.0, layout.first_last, n);
    const auto ys = sample_axis(0.0, layout.second_last, n);
    const auto inside = inside_grid(spectral_locus(layout.plane, observer), xs, ys);
    auto pixels = chromaticity_pixels<xyY>(inside, xs, ys, Y, out_of_gamut,
                                           [](std::span<const xyY> in, std::span<XYZ> out) { xyY_to_XYZ(in, out); });
    const std::string note = observer_note(observer);
    return chromaticity_figure(layout, s, observer, xs, ys, std::move(pixels),
                               "Yxy Diagram (Y=" + canonical_text(bright) + (note.empty() ? "" : ", " + note) + ")");
}

DiagramFigure build_uvprime_diagram(const DiagramSettings& s)
{
    return build_uvprime_diagram_for(s, Observer::CIE1931_2);
}

DiagramFigure build_uvprime_diagram_for(const DiagramSettings& s, Observer observer, OutOfGamut out_of_gamut)
{
    const ChromaticityLayout& layout = kUvLayout;
    const double Y = kUvprimeLuminance; // fixed; this diagram has no luminance setting
    const int n = sample_count(s, &DiagramSettings::uv_resolution);
    const auto us = sample_axis(0.0, layout.first_last, n);
    const auto vs = sample_axis(0.0, layout.second_last, n);
    const auto inside = inside_grid(spectral_locus(layout.plane, observer), us, vs);
    auto pixels = chromaticity_pixels<uvY>(
        inside, us, vs, Y, out_of_gamut, [](std::span<const uvY> in, std::span<XYZ> out) { uvprimeY_to_XYZ(in, out); });
    const std::string note = observer_note(observer);
    return chromaticity_figure(layout, s, observer, us, vs, std::move(pixels),
                               note.empty() ? "u'v' Diagram" : "u'v' Diagram (" + note + ")");
}

} // namespace virelle
