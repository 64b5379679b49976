#include "diagrams/contour.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace virelle {

namespace {

// Grid edges by number: the horizontal ones (row r, columns c and c + 1)
// first, row by row, then the vertical ones (rows r and r + 1, column c).
class EdgeNumbers {
public:
    EdgeNumbers(size_t rows, size_t cols) : cols_(cols), horizontal_(rows * (cols - 1)) { }

    std::int64_t horizontal(size_t r, size_t c) const { return static_cast<std::int64_t>(r * (cols_ - 1) + c); }
    std::int64_t vertical(size_t r, size_t c) const { return static_cast<std::int64_t>(horizontal_ + r * cols_ + c); }

    // The two samples an edge joins, as indices into the field.
    std::pair<size_t, size_t> ends(std::int64_t edge) const
    {
        const auto e = static_cast<size_t>(edge);
        if (e < horizontal_) {
            const size_t r = e / (cols_ - 1), c = e % (cols_ - 1);
            return {r * cols_ + c, r * cols_ + c + 1};
        }
        const size_t v = e - horizontal_;
        const size_t r = v / cols_, c = v % cols_;
        return {r * cols_ + c, (r + 1) * cols_ + c};
    }

private:
    size_t cols_, horizontal_;
};

struct Segment {
    std::int64_t a, b; // the edges it joins
};

// "Outside": above the level, or not a number.
bool outside(double f, double level)
{
    return !(f <= level);
}

std::vector<std::uint8_t> outside_samples(std::span<const double> field, double level)
{
    std::vector<std::uint8_t> out(field.size());
    for (size_t i = 0; i < field.size(); ++i)
        out[i] = outside(field[i], level);
    return out;
}

// Marching squares: the segments that cross each cell, between the edges
// they join. Cells: corners 0 (r, c), 1 (r, c + 1), 2 (r + 1, c + 1),
// 3 (r + 1, c); edges bottom, right, top, left.
std::vector<Segment> cell_segments(std::span<const double> field, const std::vector<std::uint8_t>& out,
                                   const EdgeNumbers& edges, size_t rows, size_t cols, double level)
{
    std::vector<Segment> segments;
    for (size_t r = 0; r + 1 < rows; ++r) {
        for (size_t c = 0; c + 1 < cols; ++c) {
            const size_t i0 = r * cols + c, i1 = i0 + 1, i3 = i0 + cols, i2 = i3 + 1;
            const bool o0 = out[i0], o1 = out[i1], o2 = out[i2], o3 = out[i3];
            const std::int64_t bottom = edges.horizontal(r, c), right = edges.vertical(r, c + 1);
            const std::int64_t top = edges.horizontal(r + 1, c), left = edges.vertical(r, c);
            if (o0 == o2 && o1 == o3 && o0 != o1) {
                // Two corners of each kind, diagonally: the mean at the
                // centre says which pair is joined across it; the other
                // two corners are cut off.
                const bool centre_out = outside((field[i0] + field[i1] + field[i2] + field[i3]) / 4, level);
                if (centre_out == o0) { // 0 and 2 joined: cut off 1 and 3
                    segments.push_back({bottom, right});
                    segments.push_back({top, left});
                } else { // cut off 0 and 2
                    segments.push_back({bottom, left});
                    segments.push_back({top, right});
                }
                continue;
            }
            std::int64_t crossed[2];
            int n = 0;
            if (o0 != o1)
                crossed[n++] = bottom;
            if (o1 != o2)
                crossed[n++] = right;
            if (o3 != o2)
                crossed[n++] = top;
            if (o0 != o3)
                crossed[n++] = left;
            if (n == 2)
                segments.push_back({crossed[0], crossed[1]});
        }
    }
    return segments;
}

// Where the contour crosses a grid edge: between its inside and its outside
// end by linear interpolation of the field, at the middle when the outside
// end is not finite.
struct Crossing {
    std::span<const double> xs, ys, field;
    const std::vector<std::uint8_t>& out;
    const EdgeNumbers& edges;
    double level;

    PointF operator()(std::int64_t edge) const
    {
        const size_t cols = xs.size();
        auto [a, b] = edges.ends(edge);
        if (out[a])
            std::swap(a, b); // a inside, b outside
        const PointF pa{xs[a % cols], ys[a / cols]}, pb{xs[b % cols], ys[b / cols]};
        const double fa = field[a], fb = field[b];
        const double t = std::isfinite(fb) ? std::clamp((level - fa) / (fb - fa), 0.0, 1.0) : 0.5;
        return PointF{pa.x + t * (pb.x - pa.x), pa.y + t * (pb.y - pa.y)};
    }
};

// The segments joined through the edges they share into polylines: open
// lines first, each from a crossing on the border (where one segment ends
// alone), then the closed ones that remain.
std::vector<ContourLine> join_segments(const std::vector<Segment>& segments, const Crossing& point_on)
{
    // Each crossed edge is shared by the segments of its one or two cells.
    std::vector<std::pair<std::int64_t, std::int32_t>> ends;
    ends.reserve(2 * segments.size());
    for (size_t s = 0; s < segments.size(); ++s) {
        ends.emplace_back(segments[s].a, static_cast<std::int32_t>(s));
        ends.emplace_back(segments[s].b, static_cast<std::int32_t>(s));
    }
    std::sort(ends.begin(), ends.end());
    const auto at_edge = [&](std::int64_t edge) {
        const auto lo = std::lower_bound(ends.begin(), ends.end(), std::make_pair(edge, std::int32_t{-1}));
        auto hi = lo;
        while (hi != ends.end() && hi->first == edge)
            ++hi;
        return std::make_pair(lo, hi);
    };

    std::vector<std::uint8_t> used(segments.size(), 0);
    std::vector<ContourLine> lines;
    const auto walk = [&](std::int32_t first, std::int64_t from, bool closed) {
        ContourLine line;
        line.closed = closed;
        line.points.push_back(point_on(from));
        std::int32_t s = first;
        std::int64_t edge = from;
        while (true) {
            used[static_cast<size_t>(s)] = 1;
            edge = segments[static_cast<size_t>(s)].a == edge ? segments[static_cast<size_t>(s)].b
                                                              : segments[static_cast<size_t>(s)].a;
            const PointF p = point_on(edge);
            if (!(p == line.points.back()))
                line.points.push_back(p);
            std::int32_t next = -1;
            const auto [lo, hi] = at_edge(edge);
            for (auto it = lo; it != hi; ++it)
                if (it->second != s)
                    next = it->second;
            if (next < 0 || used[static_cast<size_t>(next)])
                break;
            s = next;
        }
        if (line.points.size() >= 2)
            lines.push_back(std::move(line));
    };
    for (size_t k = 0; k < ends.size(); ++k) {
        const bool alone = (k == 0 || ends[k - 1].first != ends[k].first) &&
            (k + 1 == ends.size() || ends[k + 1].first != ends[k].first);
        if (alone && !used[static_cast<size_t>(ends[k].second)])
            walk(ends[k].second, ends[k].first, false);
    }
    for (size_t s = 0; s < segments.size(); ++s)
        if (!used[s])
            walk(static_cast<std::int32_t>(s), segments[s].a, true);
    return lines;
}

} // namespace

std::vector<ContourLine> contour_lines(std::span<const double> xs, std::span<const double> ys,
                                       std::span<const double> field, double level)
{
    const size_t cols = xs.size(), rows = ys.size();
    if (cols < 2 || rows < 2 || field.size() != rows * cols)
        return {};
    const std::vector<std::uint8_t> out = outside_samples(field, level);
    const EdgeNumbers edges(rows, cols);
    const std::vector<Segment> segments = cell_segments(field, out, edges, rows, cols, level);
    if (segments.empty())
        return {};
    return join_segments(segments, Crossing{xs, ys, field, out, edges, level});
}

} // namespace virelle
