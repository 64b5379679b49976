#pragma once
// Overlays of the chromaticity diagrams: RGB gamut triangles with their
// white points, white points of standard illuminants, the Planckian locus
// with isotemperature lines, the MacAdam ellipses and sample points. Added to
// a figure after its builder, so that the builders stay one per system and
// the window and the command line draw the same.

#include <array>
#include <optional>
#include <string>

#include "colour/rgb_gamuts.h"
#include "colour/spectral_locus.h"
#include "colour/types.h"
#include "figure/figure.h"
#include "diagrams/figure_options.h"
#include "settings/diagram_settings.h"

namespace virelle {

// The chromaticity plane of the system of that code when it takes overlays
// (diagrams/system_registry.h): xy for Yxy, u'v' for u'v'; none for the
// others, and for a code outside the table.
std::optional<ChromaticityPlane> overlay_plane(int system_code);

// Okabe & Ito's colour-blind-safe palette without black and yellow (too faint
// on white): orange, sky blue, bluish green, blue, vermillion, reddish
// purple. One fixed colour per gamut, by its place in rgb_gamuts().
inline constexpr std::array<RGB, 6> kOverlayPalette = {{
    {0xE6 / 255.0, 0x9F / 255.0, 0x00 / 255.0},
    {0x56 / 255.0, 0xB4 / 255.0, 0xE9 / 255.0},
    {0x00 / 255.0, 0x9E / 255.0, 0x73 / 255.0},
    {0x00 / 255.0, 0x72 / 255.0, 0xB2 / 255.0},
    {0xD5 / 255.0, 0x5E / 255.0, 0x00 / 255.0},
    {0xCC / 255.0, 0x79 / 255.0, 0xA7 / 255.0},
}};

// The legend's text of a gamut: its name ("sRGB"); for an observer other
// than CIE 1931 2° also the plane where its triangle is defined and drawn
// ("sRGB (CIE 1931 xy)"), since that observer's loci surround it.
std::string gamut_legend(const RgbGamut& gamut, Observer observer);

// The legend's text of the MacAdam ellipses.
inline constexpr const char* kMacAdamLegend = "MacAdam ellipses (\u00d710)";

// Adds the chosen overlays to `figure`, the figure that the builder of
// settings.System_No made from `settings`. Lines (gamut triangles, MacAdam
// ellipses, Planckian locus and isotemperature lines) go before the
// builder's elements, under the spectral locus and its wavelength dots;
// markers (sample points, white points) after them, on top; their labels
// last. Gamut names, the Planckian locus and the MacAdam ellipses get a
// legend entry each. A system without overlays, or an empty choice, leaves
// the figure as it is.
void add_overlays(DiagramFigure& figure, const DiagramSettings& settings, const FigureOptions& options);

// What the options add to the figure that build_for_choice(settings,
// options.observer, options.out_of_gamut) made: the theme (apply_theme,
// diagrams/theme.h), the planes' gamut boundary (add_gamut_boundary,
// diagrams/gamut_boundary.h), then the overlays.
void dress_figure(DiagramFigure& figure, const DiagramSettings& settings, const FigureOptions& options);

// The figure of settings.System_No with every option: build_for_choice,
// then dress_figure. An empty figure for a code outside the table.
DiagramFigure build_diagram(const DiagramSettings& settings, const FigureOptions& options);

} // namespace virelle
