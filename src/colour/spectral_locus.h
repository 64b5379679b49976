#pragma once
// The spectral locus in the xy and the u'v' plane, the inside test against
// its closed outline, and the wavelength marks along it, for either observer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "colour/cie1931.h"
#include "colour/observers.h"
#include "colour/types.h"

namespace virelle {

// The chromaticity planes. Code that differs by plane switches over them
// without a default, so that a plane added here is a compile error wherever
// it is not yet handled.
enum class ChromaticityPlane { xy, uvprime };

// A point of a chromaticity plane: (x, y) in the xy plane, (u', v') in the
// u'v' plane. x is always the horizontal coordinate.
struct ChromaPoint {
    double x = 0, y = 0;
    friend bool operator==(const ChromaPoint&, const ChromaPoint&) = default;
};

// A chromaticity's point in a plane, and back (conversions.h's single
// chromaticity forms).
ChromaPoint to_plane(const xyChroma& c, ChromaticityPlane plane);
xyChroma from_plane(ChromaPoint p, ChromaticityPlane plane);

struct SpectralLocus {
    ChromaticityPlane plane = ChromaticityPlane::xy;
    std::vector<int> wavelengths; // nm, ascending, as in the table
    std::vector<ChromaPoint> vertices; // one per wavelength (`uv_spec` in u'v')
    // The vertices up to the long-wave end of the outline (long_wave_end:
    // the last one, unless the table's tail runs back over the locus) and
    // then the first one again, so the last edge is the line of purples.
    // n + 1 points for the 2-degree table.
    std::vector<ChromaPoint> closed;
};

// Index of the last sample on the closed outline: the last sample of the
// table, unless the table ends in a stretch where z-bar is 0 (the locus lies
// on the line x + y = 1 there) and that stretch turns at its largest x and
// runs back over itself by more than 1e-5 in x; then the sample where it
// turns. The 10-degree table turns at 701 nm and runs back 0.0088 to 830 nm:
// closing from 830 nm would start the line of purples inside the locus and
// leave a sliver outside it. The 2-degree table's tail (650 to 830 nm) wanders
// by about 1e-7 from rounding, far below a pixel, and keeps every sample.
// 0 for an empty table.
std::size_t long_wave_end(std::span<const CmfSample> table);

// The locus of any table of samples (ascending in wavelength).
SpectralLocus build_spectral_locus(std::span<const CmfSample> table, ChromaticityPlane plane);

// The loci of the CIE tables, built on first use and kept. The one-argument
// forms are those of the 2-degree observer, the same objects as
// spectral_locus(plane, Observer::CIE1931_2).
const SpectralLocus& spectral_locus(ChromaticityPlane plane);
const SpectralLocus& spectral_locus(ChromaticityPlane plane, Observer observer);
const std::vector<ChromaPoint>& xy_closed();
const std::vector<ChromaPoint>& uv_closed();

// Inside test, even-odd rule, against a closed outline (last point equal to
// the first; an outline that does not repeat its first point is closed
// anyway). Flags are 1 inside, 0 outside. Points exactly on an edge may go
// either way; NaN coordinates are outside.
//
// Over a grid: R = ys.size() rows by K = xs.size() columns, row-major, row j
// at ys[j] and column i at xs[i]. One pass over the edges per row; with
// ascending xs the inside runs are filled directly.
std::vector<std::uint8_t> inside_grid(std::span<const ChromaPoint> closed, std::span<const double> xs,
                                      std::span<const double> ys);
std::vector<std::uint8_t> inside_grid(const SpectralLocus& locus, std::span<const double> xs,
                                      std::span<const double> ys);

// Over a list of points, each against every edge: for a handful of points;
// a whole raster goes through inside_grid. Same decisions as inside_grid.
std::vector<std::uint8_t> inside_points(std::span<const ChromaPoint> closed, std::span<const ChromaPoint> points);
std::vector<std::uint8_t> inside_points(const SpectralLocus& locus, std::span<const ChromaPoint> points);

// The wavelengths that get a mark, in drawing order.
inline constexpr std::array<int, 12> target_wavelengths = {440, 460, 480, 500, 520, 540, 560, 580, 600, 620, 640, 660};

// Distance of a label from its dot, in the plane's own units.
inline constexpr double kXyLabelOffset = 0.025;
inline constexpr double kUvLabelOffset = 0.02;

struct WavelengthMark {
    int target_wavelength = 0; // nm
    std::size_t sample_index = 0;
    ChromaPoint dot; // the chosen sample's vertex
    ChromaPoint label_position;
    std::string label; // the target as a whole number: "440"
};

// One mark per entry of target_wavelengths, in that order.
using WavelengthMarks = std::vector<WavelengthMark>;

// Each target takes the nearest sample (the shorter wavelength on a tie);
// its label stands `offset` along the left-hand normal of the locus there
// (central difference towards longer wavelengths; straight up at either end
// of the table, or where the neighbours coincide), which is outside the
// region since the locus runs clockwise. An empty locus gives no marks.
WavelengthMarks build_wavelength_marks(const SpectralLocus& locus, double offset);

} // namespace virelle
