#pragma once
// The readout of the diagram window: what lies under the pointer, as text.
// Pure functions of plot units; the window maps the pointer with the plot's
// own AxisMap and shows the result, so every number here can be checked
// without a window.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "colour/observers.h"
#include "colour/types.h"
#include "figure/figure.h"

namespace virelle {

struct DiagramSettings;
struct FigureOptions;
struct SystemEntry;

// What the readout needs of one shown figure, made once per figure.
struct ReadoutSource {
    std::shared_ptr<const DiagramFigure> figure; // its raster gives the colour shown
    const SystemEntry* system = nullptr; // the system that drew it
    Observer observer = Observer::CIE1931_2; // of the chromaticity diagrams
    // The fixed coordinate of the samples (level_of): Y (white 1) of a
    // chromaticity diagram, L* of a plane, V of the wheel.
    double level = 0;
    std::vector<std::uint8_t> masked; // masked_samples() of the raster; empty: none
    RGB paper{1, 1, 1}; // what shows where there is no sample
};

// The figure as shown, built from `settings` with `options`.
ReadoutSource make_readout_source(std::shared_ptr<const DiagramFigure> figure, const DiagramSettings& settings,
                                  const FigureOptions& options);

// Parts of the readout; an empty part is left out.
struct Readout {
    // The point in the diagram's own terms: "x 0.313  y 0.329", "u' …  v' …",
    // "u* …  v* …", "a* …  b* …", "hue 123.4°  saturation 0.562"; on the
    // wheel beyond its rim, "outside the wheel".
    std::string position;
    // The colour shown there, the sample's as drawn: "#F2E1D0 (242, 225, 208)".
    std::string colour;
    // "inside the locus", "inside the locus, clipped", "outside the locus"
    // (chromaticity diagrams); "in sRGB" or "clipped" (planes): clipped when
    // the sample's colour has a channel beyond 0..1 by more than half an
    // 8-bit step, so the colour shown is not its own.
    std::string status;
    // Chromaticity diagrams: "CCT 6504 K  Duv +0.0032", or "CCT —" beyond
    // 1000 to 100,000 K or |Duv| 0.05; the dominant wavelength against the
    // observer's D65, "dominant 520.0 nm", or "complementary 495.2 nm" on
    // the purple side, or "dominant —" at the white and outside the locus.
    std::string temperature;
    std::string wavelength;

    bool empty() const { return position.empty() && colour.empty(); }
    // As the window shows it, short enough for its strip: the position;
    // colour and status; temperature and wavelength. Empty lines left out.
    std::vector<std::string> lines() const;
    // Everything on one line, as Ctrl+C copies it.
    std::string line() const;
};

// What lies at `at` (plot units) of the source's figure. `pixel`: the plot
// units that one pixel of the canvas spans along x and y; coordinates get as
// many decimals as it takes to tell neighbouring pixels apart.
Readout flat_readout(const ReadoutSource& source, PointF at, PointF pixel);

// The 3-D view while it is turned: "azimuth -60.0°  elevation 30.0°".
std::string view_readout(double azimuth_deg, double elevation_deg);

// Decimals that tell apart values `step` apart: 3 for 0.00175, 1 for 0.25;
// 0 to 6.
int decimals_for(double step);

} // namespace virelle
