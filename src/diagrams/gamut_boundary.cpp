/*
 * Turns a plane's raster and settings into the outline of the region that sRGB can show.
 * add_gamut_boundary drives the work: plane_gamut_boundary rebuilds the sample axes from the
 * raster, plane_srgb_excess computes the field on them, and contour_lines traces it. Raster and
 * settings must belong together, since the lightness is read from the settings and not from the
 * pixels. Nothing is kept between calls.
 */
#include "diagrams/gamut_boundary.h"

#include <variant>

#include "colour/conversions.h"
#include "colour/srgb_gamut.h"
#include "diagrams/figure_options.h"
#include "diagrams/quiet_floating_point.h"
#include "diagrams/sample_grid.h"
#include "settings/diagram_settings.h"

namespace virelle {

bool takes_gamut_boundary(int system_code)
{
    const SystemEntry* system = registered_system(system_code);
    return system && takes(*system, SystemOption::GamutBoundary);
}

std::vector<double> plane_srgb_excess(LightnessSpace space, double L, std::span<const double> xs,
                                      std::span<const double> ys)
{
    const QuietFloatingPoint quiet;
    std::vector<double> excess(xs.size() * ys.size());
    // A row at a time: the field is all that is kept.
    std::vector<XYZ> xyz(xs.size());
    std::vector<RGB> linear(xs.size());
    for (size_t row = 0; row < ys.size(); ++row) {
        switch (space) {
        case LightnessSpace::Luv: {
            std::vector<Luv> samples;
            samples.reserve(xs.size());
            for (const double x : xs)
                samples.push_back({L, x, ys[row]});
            Luv_to_XYZ(samples, xyz);
            break;
        }
        case LightnessSpace::Lab: {
            std::vector<Lab> samples;
            samples.reserve(xs.size());
            for (const double x : xs)
                samples.push_back({L, x, ys[row]});
            Lab_to_XYZ(samples, xyz);
            break;
        }
        }
        XYZ_to_linear_sRGB(xyz, linear);
        // Row r fills excess from r * xs.size() on: with 3 columns, row 2 writes elements 6 to 8,
        // the layout contour_lines reads.
        srgb_excess(linear, std::span<double>(excess).subspan(row * xs.size(), xs.size()));
    }
    return excess;
}

std::vector<ContourLine> plane_gamut_boundary(const ColourRaster& raster, const DiagramSettings& settings)
{
    const SystemEntry* system = registered_system(settings.System_No);
    const auto space = system ? plane_traits(system->plane).lightness : std::nullopt;
    // An unknown code leaves space empty too, so this return also guards the dereference of system
    // below.
    if (!space || raster.rows < 2 || raster.cols < 2 || raster.x_first == raster.x_last ||
        raster.y_first == raster.y_last)
        return {};
    const auto xs = sample_axis(raster.x_first, raster.x_last, raster.cols);
    const auto ys = sample_axis(raster.y_first, raster.y_last, raster.rows);
    const auto excess = plane_srgb_excess(*space, level_of(*system, settings), xs, ys);
    return contour_lines(xs, ys, excess, kSrgbRounding);
}

RGB gamut_boundary_colour(double L, OutOfGamut out_of_gamut)
{
    // A white line would vanish against the white samples it runs beside, however dark the plane.
    if (out_of_gamut == OutOfGamut::White)
        return kBlack;
    // Contrast ratios of black and of white with the neutral of that L*
    // (relative luminances, 0.05 for flare).
    const double Y = lightness_to_Y(L);
    // At L* 50, Y is about 0.184: black gives 4.68 and white 4.48, so black. At L* 49, Y is about
    // 0.176: 4.52 against 4.65, so white.
    const double with_black = (Y + 0.05) / 0.05, with_white = 1.05 / (Y + 0.05);
    return with_black >= with_white ? kBlack : kWhite;
}

void add_gamut_boundary(DiagramFigure& figure, const DiagramSettings& settings, const FigureOptions& options)
{
    auto* plot = std::get_if<FlatPlot>(&figure.plot);
    const SystemEntry* system = registered_system(settings.System_No);
    if (!options.gamut_boundary || !plot || !system || !takes(*system, SystemOption::GamutBoundary))
        return;
    const RGB colour = gamut_boundary_colour(level_of(*system, settings), options.out_of_gamut);
    for (ContourLine& line : plane_gamut_boundary(plot->raster, settings)) {
        // A closed line repeats its first point, so four points are the fewest that leave a
        // triangle once the last is dropped; a shorter one goes in as a plain line, repeated point
        // included.
        if (line.closed && line.points.size() >= 4) {
            line.points.pop_back(); // the outline joins its ends itself
            plot->elements.emplace_back(PolygonOutline{std::move(line.points), colour, kGamutBoundaryWidth, {}});
        } else {
            plot->elements.emplace_back(FigureLine{std::move(line.points), colour, kGamutBoundaryWidth});
        }
    }
}

} // namespace virelle
