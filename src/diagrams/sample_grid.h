#pragma once
// The sampling convention of every builder: N evenly spaced values with both
// ends included, grids stored row by row from row 0.

#include <cstdint>
#include <vector>

#include "figure/figure.h"
#include "settings/diagram_settings.h"

namespace virelle {

// count values from first to last; value count-1 is exactly last.
// count 1 gives {first}; count 0 gives nothing.
std::vector<double> sample_axis(double first, double last, int count);

// The number of samples along one axis for a resolution setting: its value,
// held within 0 and the largest value the range test accepts for it. The
// program builds only from checked settings; the clamp keeps any other call
// from asking for a negative count or for billions of samples.
int sample_count(const DiagramSettings& s, IntParam DiagramSettings::*resolution);

// R x K points (x[i], y[j]) in row-major order: row j follows ys, column i xs.
std::vector<PointF> sample_grid_2d(const std::vector<double>& xs, const std::vector<double>& ys);

// A raster over the first and last values of the two axes; `pixels` row by
// row as ColourRaster holds them.
ColourRaster make_raster(const std::vector<double>& xs, const std::vector<double>& ys,
                         std::vector<std::uint32_t> pixels);

} // namespace virelle
