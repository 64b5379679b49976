#pragma once
// Pure axis maths: where ticks go and how their labels read. Follows the
// usual scientific-plotting defaults (nice steps 1, 2, 2.5, 5, 10; one number
// format shared by every label of an axis; U+2212 for minus).

#include <string>
#include <vector>

namespace virelle::plot {

struct AxisTicks {
    std::vector<double> candidates; // every tick of the chosen step, one beyond each end included
    std::vector<double> visible; // those within the limits (1e-10 x range slack)
    std::vector<std::string> labels; // one per visible tick, UTF-8
    std::string offset_text; // scale such as "1e6" or "1e−5"; empty when none
};

// Number of bins the locator may use for an axis of the given length:
// floor(length / (3 x label size)) along x, / (2 x label size) along y, in 1..9.
int tick_bins(double axis_length_pt, double label_size_pt, bool vertical);

// Tick positions and labels for the view limits lo..hi (either order; equal
// limits are widened). Non-finite limits give no ticks.
AxisTicks make_ticks(double lo, double hi, int nbins);

// One label in the shared format: `decimals` fixed digits, U+2212 minus,
// values within 1e-8 of 0 print as 0.
std::string format_tick(double value, int decimals);

} // namespace virelle::plot
