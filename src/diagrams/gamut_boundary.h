#pragma once
// The sRGB gamut's boundary on the planes of constant lightness (L*u*v* and
// L*a*b*): where the samples' linear sRGB values leave 0..1, as the contour
// of their excess (srgb_excess) over the sample grid. Added to a plane's
// figure by dress_figure when asked for, as a thin line over the colours.

#include <span>
#include <vector>

#include "colour/types.h"
#include "diagrams/contour.h"
#include "diagrams/out_of_gamut.h"
#include "diagrams/system_registry.h"
#include "figure/figure.h"

namespace virelle {

struct DiagramSettings;
struct FigureOptions;

// Whether the system of that code takes the boundary (takes(…,
// SystemOption::GamutBoundary), diagrams/system_registry.h: the planes of
// constant lightness); false for a code outside the table.
bool takes_gamut_boundary(int system_code);

// srgb_excess of every sample (L, xs[i], ys[j]) of the plane at lightness L
// in `space`, row by row from ys[0]. Raises no floating-point flag for the
// caller.
std::vector<double> plane_srgb_excess(LightnessSpace space, double L, std::span<const double> xs,
                                      std::span<const double> ys);

// The boundary on the plane whose builder made `raster` from `settings`:
// contour_lines of plane_srgb_excess at kSrgbRounding over the raster's own
// sample axes, so a sample is inside exactly when finish_colours keeps its
// colour. None for the other systems, and for a raster without area (a
// range of zero width).
std::vector<ContourLine> plane_gamut_boundary(const ColourRaster& raster, const DiagramSettings& settings);

inline constexpr double kGamutBoundaryWidth = 0.75; // points

// The line's colour on a plane of lightness L. Every colour of the plane has
// that lightness, so black or white, whichever stands out more from the
// neutral of that L* (black from about L* 50 up); black when the samples
// outside are painted white. It lies over the colours in either theme, so
// the dark theme keeps it.
RGB gamut_boundary_colour(double L, OutOfGamut out_of_gamut);

// With options.gamut_boundary, on a plane: the boundary, each line of it a
// FigureLine (a closed one a PolygonOutline), after the builder's elements,
// over the zero lines. Anything else leaves the figure as it is.
void add_gamut_boundary(DiagramFigure& figure, const DiagramSettings& settings, const FigureOptions& options);

} // namespace virelle
