#include "diagrams/theme.h"

#include <cmath>
#include <cstdint>
#include <variant>

#include "colour/spectral_locus.h"
#include "diagrams/figure_options.h"
#include "diagrams/sample_grid.h"
#include "figure/visit.h"
#include "settings/diagram_settings.h"

namespace virelle {

namespace {

bool is_black(const RGB& c)
{
    return c == kBlack;
}

void ink(RGB& colour, const RGB& with)
{
    if (is_black(colour))
        colour = with;
}

} // namespace

std::vector<std::uint8_t> masked_samples(const ColourRaster& raster, Plane plane, Observer observer)
{
    if (raster.rows <= 0 || raster.cols <= 0)
        return {};
    const PlaneTraits traits = plane_traits(plane);
    const auto xs = sample_axis(raster.x_first, raster.x_last, raster.cols);
    const auto ys = sample_axis(raster.y_first, raster.y_last, raster.rows);
    switch (traits.masking) {
    case Masking::None: return {};
    case Masking::OutsideLocus: {
        if (!traits.chromaticity)
            return {};
        auto inside = inside_grid(spectral_locus(*traits.chromaticity, observer), xs, ys);
        for (auto& flag : inside)
            flag = !flag;
        return inside;
    }
    case Masking::OutsideUnitCircle: {
        // As the wheel's builder: strictly outside the unit circle.
        std::vector<std::uint8_t> outside;
        outside.reserve(xs.size() * ys.size());
        for (const double y : ys)
            for (const double x : xs)
                outside.push_back(std::sqrt(x * x + y * y) > 1.0);
        return outside;
    }
    }
    return {};
}

std::vector<std::uint8_t> masked_samples(const ColourRaster& raster, int system_code, Observer observer)
{
    const SystemEntry* system = registered_system(system_code);
    return system ? masked_samples(raster, system->plane, observer) : std::vector<std::uint8_t>{};
}

void apply_theme(DiagramFigure& figure, const DiagramSettings& settings, const FigureOptions& options)
{
    figure.theme = options.theme;
    if (options.theme == Theme::Light)
        return;
    auto* plot = std::get_if<FlatPlot>(&figure.plot);
    if (!plot)
        return; // a solid figure has nothing masked; the panes are the painter's
    const ThemeColours& colours = theme_colours(options.theme);
    ColourRaster& raster = plot->raster;
    const auto masked = masked_samples(raster, settings.System_No, options.observer);
    const std::uint32_t paper = raster_pixel(colours.paper);
    for (size_t i = 0; i < masked.size() && i < raster.pixels.size(); ++i)
        if (masked[i])
            raster.pixels[i] = paper;
    for (FigureElement& e : plot->elements)
        match(
            e, [&](FigureLine& line) { ink(line.colour, colours.ink); },
            [&](DotMarker& dot) {
                ink(dot.fill, colours.ink);
                ink(dot.edge, colours.ink);
            },
            [&](CircleOutline& circle) { ink(circle.colour, colours.ink); },
            // Reference lines lie over the colours and keep theirs. Texts
            // take the style's colour when painted; polygons, shape markers
            // and labels come with the boundary and the overlays, which are
            // added after the theme and choose colours for it.
            Ignore<ReferenceLine, FigureText, PolygonOutline, ShapeMarker, OverlayLabel>{});
}

} // namespace virelle
