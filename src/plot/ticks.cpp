/*
 * Chooses where an axis gets its ticks and how their labels read. make_ticks sorts the limits, has
 * locate find round multiples of a step, then derives one power of ten and one number of decimals
 * for the whole axis before format_tick writes each label. tick_bins turns the axis length into a
 * bin count that can serve as nbins. Tick positions stay in data units; only the labels are
 * divided by the power of ten.
 */
#include "plot/ticks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace virelle::plot {

// Allows two label sizes per bin on a vertical axis and three on a horizontal one: 200 pt at size
// 10 gives 9 (10, clamped) and 6.
int tick_bins(double axis_length_pt, double label_size_pt, bool vertical)
{
    const double per = (vertical ? 2.0 : 3.0) * label_size_pt;
    if (!(per > 0) || !std::isfinite(axis_length_pt))
        return 1;
    const double space = std::floor(axis_length_pt / per);
    return static_cast<int>(std::clamp(space, 1.0, 9.0));
}

namespace {

// Returns the candidates, which reach past both limits, and refills `visible` with those inside.
// For 0..7 in 6 bins, raw is 1.17, so the step is 2: 0, 2, 4 and 6 are visible.
std::vector<double> locate(double vmin, double vmax, int nbins, std::vector<double>& visible)
{
    const double range = vmax - vmin;
    const double raw = range / nbins;
    const double scale = std::pow(10.0, std::floor(std::log10(raw)));
    const double steps[] = {0.1, 0.2, 0.25, 0.5, 1, 2, 2.5, 5, 10, 20};
    int i = 0;
    // The tolerance keeps a raw step that equals a round one from being pushed to the next by
    // rounding.
    while (i < 9 && steps[i] * scale < raw * (1 - 1e-10))
        ++i;
    const double slack = 1e-10 * range;
    std::vector<double> ticks;
    // Falls back to finer steps until two ticks are visible.
    for (int j = i; j >= 0; --j) {
        const double s = steps[j] * scale;
        const double base = std::floor(vmin / s + 1e-10) * s;
        const int n = static_cast<int>(std::ceil((vmax - base) / s - 1e-10));
        ticks.clear();
        visible.clear();
        for (int k = 0; k <= n + 1; ++k) {
            // Multiply rather than accumulate, and snap near-zero, so 0 prints as 0.
            double t = base + s * k;
            if (std::abs(t) < s * 1e-10)
                t = 0;
            ticks.push_back(t);
            if (t >= vmin - slack && t <= vmax + slack)
                visible.push_back(t);
        }
        // Holds only when vmin lies on a tick; otherwise base is already below the range.
        if (base > vmin - slack) // include one candidate below the range too
            ticks.insert(ticks.begin(), base - s);
        if (visible.size() >= 2)
            break;
    }
    return ticks;
}

} // namespace

// Writes the minus as U+2212; -0.004 at two decimals becomes "0.00".
std::string format_tick(double value, int decimals)
{
    if (std::abs(value) < 1e-8)
        value = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", std::max(decimals, 0), value);
    std::string s = buf;
    if (s == "-0" || s.rfind("-0.", 0) == 0) {
        // A tiny negative rounded to zero prints without a sign.
        bool all_zero = true;
        for (char c : s.substr(1))
            if (c != '0' && c != '.')
                all_zero = false;
        if (all_zero)
            s.erase(0, 1);
    }
    if (!s.empty() && s[0] == '-')
        s.replace(0, 1, "\u2212");
    return s;
}

AxisTicks make_ticks(double lo, double hi, int nbins)
{
    AxisTicks out;
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return out;
    double vmin = std::min(lo, hi), vmax = std::max(lo, hi);
    // Limits 5 and 5 become 4.75..5.25; 0 and 0 become -1..1.
    if (vmax - vmin <= std::abs(vmax) * 1e-12) {
        // Equal limits: widen so there is something to mark.
        const double pad = vmin == 0 ? 1.0 : std::abs(vmin) * 0.05;
        vmin -= pad;
        vmax += pad;
    }
    nbins = std::clamp(nbins, 1, 9);
    out.candidates = locate(vmin, vmax, nbins, out.visible);

    // Scale by a power of ten only for very small or large values.
    double maxabs = 0;
    for (double t : out.visible)
        maxabs = std::max(maxabs, std::abs(t));
    int e = maxabs > 0 ? static_cast<int>(std::floor(std::log10(maxabs))) : 0;
    // Magnitudes from 1e-4 to just under 1e6 are written out in full.
    if (e > -5 && e < 6)
        e = 0;
    const double unit = std::pow(10.0, e);
    if (e != 0) {
        std::string exp = std::to_string(e);
        if (exp[0] == '-')
            exp.replace(0, 1, "\u2212");
        out.offset_text = "1e" + exp;
    }

    // One number of decimals for every label: the fewest that still show
    // each candidate exactly (within 1e-3 of the step's magnitude).
    std::vector<double> v;
    for (double t : out.candidates)
        v.push_back(t / unit);
    double R = 0;
    if (!v.empty())
        R = *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end());
    if (R == 0) {
        for (double x : v)
            R = std::max(R, std::abs(x));
        if (R == 0)
            R = 1;
    }
    const int r = static_cast<int>(std::floor(std::log10(R)));
    int d = std::max(0, 3 - r);
    const double tol = 1e-3 * std::pow(10.0, r);
    // Drops decimals until a candidate no longer survives rounding, so d ends one too low, at -1
    // for whole numbers. Candidates 0, 0.25, 0.5 pass at 2 and fail at 1, giving 2.
    while (d >= 0) {
        const double p = std::pow(10.0, d);
        bool all = true;
        for (double x : v)
            if (std::abs(std::round(x * p) / p - x) > tol) {
                all = false;
                break;
            }
        if (!all)
            break;
        --d;
    }
    const int decimals = d + 1;
    for (double t : out.visible)
        out.labels.push_back(format_tick(t / unit, decimals));
    return out;
}

} // namespace virelle::plot
