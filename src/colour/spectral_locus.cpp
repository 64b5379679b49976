#include "colour/spectral_locus.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "colour/conversions.h"

namespace virelle {

namespace {

// Whether the edge a-b crosses the horizontal line at y, counting a vertex
// on the line as above it, so a vertex shared by two edges counts once.
inline bool straddles(const ChromaPoint& a, const ChromaPoint& b, double y)
{
    return (a.y > y) != (b.y > y);
}

// Where a straddling edge meets the line (a.y != b.y there). Both inside
// tests use this one expression so they decide every point alike.
inline double crossing_x(const ChromaPoint& a, const ChromaPoint& b, double y)
{
    return a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
}

// The edges run from each point to the next, and from the last back to the
// first; for an outline that repeats its first point that edge is empty.
template <typename F>
void for_each_crossing(std::span<const ChromaPoint> ring, double y, F&& f)
{
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i) {
        const ChromaPoint& a = ring[i];
        const ChromaPoint& b = ring[i + 1 == n ? 0 : i + 1];
        if (straddles(a, b, y)) {
            const double cx = crossing_x(a, b, y);
            if (!std::isnan(cx)) // a NaN vertex must not reach the sort
                f(cx);
        }
    }
}

bool ascending_and_finite(std::span<const double> xs)
{
    for (size_t i = 0; i < xs.size(); ++i) {
        if (!std::isfinite(xs[i]))
            return false;
        if (i > 0 && xs[i] < xs[i - 1])
            return false;
    }
    return true;
}

} // namespace

std::size_t long_wave_end(std::span<const CmfSample> table)
{
    // Differences below this are the table's rounding, not the observer's.
    constexpr double kRetraceKept = 1e-5;
    const size_t n = table.size();
    if (n == 0)
        return 0;
    size_t first_flat = n; // start of the closing run where z-bar is 0
    while (first_flat > 0 && table[first_flat - 1].z_bar == 0.0)
        --first_flat;
    if (first_flat + 1 >= n)
        return n - 1;

    auto x_of = [&](size_t i) {
        const double sum = table[i].x_bar + table[i].y_bar;
        return sum > 0.0 ? table[i].x_bar / sum : 0.0;
    };
    size_t turn = first_flat;
    for (size_t i = first_flat; i < n; ++i)
        if (x_of(i) > x_of(turn))
            turn = i;
    // Every point of the run lies on x + y = 1; the part after the turn
    // retraces the part before it only if it stays within the x range that
    // the run covered on its way out.
    double tail_min = x_of(n - 1);
    for (size_t i = turn + 1; i < n; ++i)
        tail_min = std::min(tail_min, x_of(i));
    const bool retraces = tail_min >= x_of(first_flat);
    if (!retraces || x_of(turn) - x_of(n - 1) <= kRetraceKept)
        return n - 1;
    return turn;
}

SpectralLocus build_spectral_locus(std::span<const CmfSample> table, ChromaticityPlane plane)
{
    SpectralLocus locus;
    locus.plane = plane;
    const size_t n = table.size();
    std::vector<XYZ> xyz(n);
    locus.wavelengths.resize(n);
    for (size_t i = 0; i < n; ++i) {
        xyz[i] = {table[i].x_bar, table[i].y_bar, table[i].z_bar};
        locus.wavelengths[i] = table[i].wavelength;
    }
    std::vector<xyChroma> xy(n);
    XYZ_to_xy(xyz, xy);
    locus.vertices.resize(n);
    switch (plane) {
    case ChromaticityPlane::xy:
        for (size_t i = 0; i < n; ++i)
            locus.vertices[i] = {xy[i].x, xy[i].y};
        break;
    case ChromaticityPlane::uvprime: {
        std::vector<uvChroma> uv(n);
        xy_to_uvprime(xy, uv);
        for (size_t i = 0; i < n; ++i)
            locus.vertices[i] = {uv[i].u, uv[i].v};
        break;
    }
    }
    if (n > 0) {
        const size_t end = long_wave_end(table);
        locus.closed.assign(locus.vertices.begin(), locus.vertices.begin() + static_cast<std::ptrdiff_t>(end) + 1);
        locus.closed.push_back(locus.closed.front());
    }
    return locus;
}

const SpectralLocus& spectral_locus(ChromaticityPlane plane)
{
    return spectral_locus(plane, Observer::CIE1931_2);
}

namespace {

// Each observer's locus in one plane, built on first use.
template <ChromaticityPlane plane>
const SpectralLocus& locus_in(Observer observer)
{
    if (observer == Observer::CIE1964_10) {
        static const SpectralLocus ten = build_spectral_locus(cmfs(observer), plane);
        return ten;
    }
    static const SpectralLocus two = build_spectral_locus(cmfs(), plane);
    return two;
}

} // namespace

const SpectralLocus& spectral_locus(ChromaticityPlane plane, Observer observer)
{
    switch (plane) {
    case ChromaticityPlane::xy: return locus_in<ChromaticityPlane::xy>(observer);
    case ChromaticityPlane::uvprime: return locus_in<ChromaticityPlane::uvprime>(observer);
    }
    return locus_in<ChromaticityPlane::xy>(observer); // not reached: every plane is a case
}

ChromaPoint to_plane(const xyChroma& c, ChromaticityPlane plane)
{
    switch (plane) {
    case ChromaticityPlane::xy: return {c.x, c.y};
    case ChromaticityPlane::uvprime: {
        const uvChroma uv = xy_to_uvprime(c);
        return {uv.u, uv.v};
    }
    }
    return {c.x, c.y};
}

xyChroma from_plane(ChromaPoint p, ChromaticityPlane plane)
{
    switch (plane) {
    case ChromaticityPlane::xy: return {p.x, p.y};
    case ChromaticityPlane::uvprime: return uvprime_to_xy(uvChroma{p.x, p.y});
    }
    return {p.x, p.y};
}

const std::vector<ChromaPoint>& xy_closed()
{
    return spectral_locus(ChromaticityPlane::xy).closed;
}
const std::vector<ChromaPoint>& uv_closed()
{
    return spectral_locus(ChromaticityPlane::uvprime).closed;
}

std::vector<std::uint8_t> inside_grid(std::span<const ChromaPoint> closed, std::span<const double> xs,
                                      std::span<const double> ys)
{
    const size_t cols = xs.size();
    std::vector<std::uint8_t> flags(cols * ys.size(), 0);
    const bool runs = ascending_and_finite(xs);
    std::vector<double> crossings;
    crossings.reserve(closed.size());

    for (size_t row = 0; row < ys.size(); ++row) {
        crossings.clear();
        for_each_crossing(closed, ys[row], [&](double cx) { crossings.push_back(cx); });
        if (crossings.empty())
            continue;
        std::sort(crossings.begin(), crossings.end());
        const size_t k = crossings.size();
        std::uint8_t* out = flags.data() + row * cols;

        // A point is inside when an odd number of crossings lie strictly to
        // its right: k minus the count of crossings at or left of it.
        if (runs) {
            // Between crossing m and m + 1 (xs at or past the first, before
            // the second) m + 1 crossings lie at or left of the point.
            auto first_at_or_past = [&](double c) {
                return static_cast<size_t>(std::lower_bound(xs.begin(), xs.end(), c) - xs.begin());
            };
            size_t from = 0;
            for (size_t m = 0; m <= k; ++m) {
                const size_t to = m < k ? first_at_or_past(crossings[m]) : cols;
                if ((k - m) % 2 == 1)
                    std::fill(out + from, out + std::max(from, to), std::uint8_t{1});
                from = std::max(from, to);
            }
        } else {
            for (size_t i = 0; i < cols; ++i) {
                const size_t left = static_cast<size_t>(std::upper_bound(crossings.begin(), crossings.end(), xs[i]) -
                                                        crossings.begin());
                out[i] = (k - left) % 2 == 1 ? 1 : 0;
            }
        }
    }
    return flags;
}

std::vector<std::uint8_t> inside_grid(const SpectralLocus& locus, std::span<const double> xs,
                                      std::span<const double> ys)
{
    return inside_grid(locus.closed, xs, ys);
}

std::vector<std::uint8_t> inside_points(std::span<const ChromaPoint> closed, std::span<const ChromaPoint> points)
{
    std::vector<std::uint8_t> flags(points.size(), 0);
    for (size_t i = 0; i < points.size(); ++i) {
        bool inside = false;
        for_each_crossing(closed, points[i].y, [&](double cx) {
            if (points[i].x < cx)
                inside = !inside;
        });
        flags[i] = inside ? 1 : 0;
    }
    return flags;
}

std::vector<std::uint8_t> inside_points(const SpectralLocus& locus, std::span<const ChromaPoint> points)
{
    return inside_points(locus.closed, points);
}

WavelengthMarks build_wavelength_marks(const SpectralLocus& locus, double offset)
{
    WavelengthMarks marks;
    const size_t n = std::min(locus.wavelengths.size(), locus.vertices.size());
    if (n == 0)
        return marks;
    marks.reserve(target_wavelengths.size());
    for (const int target : target_wavelengths) {
        // Nearest sample; only a strictly nearer one replaces the first
        // found, so a tie keeps the shorter wavelength.
        size_t best = 0;
        long best_distance = std::numeric_limits<long>::max();
        for (size_t i = 0; i < n; ++i) {
            const long d = std::labs(static_cast<long>(locus.wavelengths[i]) - target);
            if (d < best_distance) {
                best_distance = d;
                best = i;
            }
        }

        const ChromaPoint dot = locus.vertices[best];
        double dx = 0, dy = 1;
        if (best > 0 && best + 1 < n) {
            const double ex = locus.vertices[best + 1].x - locus.vertices[best - 1].x;
            const double ey = locus.vertices[best + 1].y - locus.vertices[best - 1].y;
            const double len = std::hypot(ex, ey);
            if (len > 0 && std::isfinite(len)) {
                dx = ex / len;
                dy = ey / len;
            }
        }
        // Left-hand normal: the direction turned a quarter turn anticlockwise.
        const double mx = -dy, my = dx;

        WavelengthMark mark;
        mark.target_wavelength = target;
        mark.sample_index = best;
        mark.dot = dot;
        mark.label_position = {dot.x + offset * mx, dot.y + offset * my};
        mark.label = std::to_string(target);
        marks.push_back(std::move(mark));
    }
    return marks;
}

} // namespace virelle
