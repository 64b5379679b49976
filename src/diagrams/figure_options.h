#pragma once
// What the user chooses about a figure beyond the diagram settings: plain
// data, shared by the window (kept for the run) and the command line (one
// figure). build_diagram() (diagrams/overlays.h) applies it: the observer
// and the colours outside sRGB to the builders, then the theme, the gamut
// boundary and the overlays.

#include <memory>
#include <string>
#include <vector>

#include "colour/observers.h"
#include "figure/figure.h"
#include "diagrams/out_of_gamut.h"
#include "diagrams/points_file.h"

namespace virelle {

// Sample points as read from a file, kept whole.
struct SamplePointSet {
    std::string source; // the file's name, for the window's menu
    std::vector<SamplePoint> points;
};

// The overlays of the chromaticity diagrams. All off by default.
struct OverlayChoice {
    std::vector<std::string> gamuts; // names of rgb_gamuts() ("srgb", "rec2020", ...), as find_rgb_gamut reads them
    std::vector<std::string> white_points; // names of standard_illuminants() ("A", "D65", ...)
    bool planckian = false; // the Planckian locus with its isotemperature lines
    bool macadam = false; // the MacAdam (1942) ellipses, ten times enlarged
    // Shared: a set of a hundred thousand points is kept once, however many
    // figures show it.
    std::shared_ptr<const SamplePointSet> points; // none: no sample points

    bool any() const
    {
        return !gamuts.empty() || !white_points.empty() || planckian || macadam || (points && !points->points.empty());
    }
};

struct FigureOptions {
    // The observer of the chromaticity diagrams: their spectral locus (the
    // coloured region, the outline, the wavelength marks), the Planckian
    // locus and the illuminants' white points. The gamut triangles stay in
    // CIE 1931 xy, where they are defined; with the 10° observer their
    // legend entries say so. Other systems have none.
    Observer observer = Observer::CIE1931_2;
    // Light, or dark for slides: every system.
    Theme theme = Theme::Light;
    // The planes and the chromaticity diagrams: what a sample outside sRGB
    // shows (its clipped colour, a grey of the same luminance, white).
    // Other systems have none.
    OutOfGamut out_of_gamut = OutOfGamut::Clip;
    // The planes: the sRGB gamut's boundary as a thin line.
    bool gamut_boundary = false;
    OverlayChoice overlays;
};

} // namespace virelle
