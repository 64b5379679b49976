#pragma once
// One builder per diagram system: settings in (read only), a new complete
// figure out. Builders change no setting and report nothing.

#include "colour/observers.h"
#include "figure/figure.h"
#include "diagrams/out_of_gamut.h"
#include "settings/diagram_settings.h"

namespace virelle {

DiagramFigure build_Yxy_diagram(const DiagramSettings& s);
DiagramFigure build_Luv_diagram(const DiagramSettings& s);
DiagramFigure build_uvprime_diagram(const DiagramSettings& s);
DiagramFigure build_Lab_diagram(const DiagramSettings& s);
DiagramFigure build_HSV_wheel(const DiagramSettings& s);
DiagramFigure build_HSV_cylinder(const DiagramSettings& s);

// The two chromaticity diagrams for either observer: its spectral locus
// bounds the coloured region and carries the wavelength marks, and the
// title names the 10-degree one ("Yxy Diagram (Y=100, 10°)"). The samples
// inside the locus whose colour at the diagram's luminance lies outside
// sRGB show what out_of_gamut says (finish_colours). The forms above are
// these for the 2-degree observer, clipped.
DiagramFigure build_Yxy_diagram_for(const DiagramSettings& s, Observer observer,
                                    OutOfGamut out_of_gamut = OutOfGamut::Clip);
DiagramFigure build_uvprime_diagram_for(const DiagramSettings& s, Observer observer,
                                        OutOfGamut out_of_gamut = OutOfGamut::Clip);

// The two planes with their samples outside sRGB shown as out_of_gamut says,
// a grey being the neutral of the plane's L*. The forms above clip.
DiagramFigure build_Luv_diagram_for(const DiagramSettings& s, OutOfGamut out_of_gamut);
DiagramFigure build_Lab_diagram_for(const DiagramSettings& s, OutOfGamut out_of_gamut);

// The luminance (white Y = 1) at which a chromaticity diagram shows its
// colours: bright_Y / 100 for Yxy (bright_Y taken into 0..100), 0.5 for u'v'.
double Yxy_luminance(const DiagramSettings& s);
inline constexpr double kUvprimeLuminance = 0.5;

using DiagramBuilder = DiagramFigure (*)(const DiagramSettings&);

// The builder of a system, by its code (its row of the system registry,
// diagrams/system_registry.h); nullptr for a code outside the table.
DiagramBuilder builder_for(int code);

// The figure of settings.System_No for `observer` and out_of_gamut, each
// where the system takes it (build_with_options); an empty figure for a
// code outside the table.
DiagramFigure build_for_choice(const DiagramSettings& s, Observer observer, OutOfGamut out_of_gamut);
// The same, clipped.
DiagramFigure build_for_observer(const DiagramSettings& s, Observer observer);

} // namespace virelle
