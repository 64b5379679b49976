#include "colour/dominant_wavelength.h"

#include <algorithm>
#include <cmath>

#include "colour/spectral_locus.h"

namespace virelle {

namespace {

struct Crossing {
    double s = -1; // along the ray, in units of its direction; -1: none
    size_t edge = 0; // the edge from outline point `edge` to the next
    double r = 0; // along that edge, 0 to 1
};

// The farthest crossing of the ray white + s d (s > 0) with the outline's
// edges, the line of purples (the last edge) included. A ray through a vertex
// meets both its edges, at r = 1 and r = 0 up to rounding, so r may stray
// from [0, 1] by a little. Crossings as far as the farthest within rounding
// (where the locus runs back over itself, or at a shared vertex) go to the
// earliest edge: the shortest wavelength with that chromaticity.
Crossing farthest_crossing(const std::vector<ChromaPoint>& closed, const xyChroma& white, double dx, double dy)
{
    constexpr double kSlack = 1e-9;
    Crossing best;
    for (size_t i = 0; i + 1 < closed.size(); ++i) {
        const ChromaPoint& a = closed[i];
        const ChromaPoint& b = closed[i + 1];
        const double ex = b.x - a.x, ey = b.y - a.y;
        // white + s d = a + r e, solved by Cramer's rule.
        const double det = ex * dy - ey * dx;
        if (det == 0.0)
            continue; // parallel, or a repeated point
        const double wx = a.x - white.x, wy = a.y - white.y;
        const double s = (ex * wy - ey * wx) / det;
        const double r = (dx * wy - dy * wx) / det;
        if (r < -kSlack || r > 1.0 + kSlack || !(s > 0.0))
            continue;
        if (s > best.s * (1.0 + kSlack))
            best = {s, i, std::clamp(r, 0.0, 1.0)};
    }
    return best;
}

} // namespace

std::optional<DominantWavelength> dominant_wavelength(const xyChroma& point, const xyChroma& white, Observer observer)
{
    const double dx = point.x - white.x, dy = point.y - white.y;
    if (!std::isfinite(dx) || !std::isfinite(dy) || (dx == 0.0 && dy == 0.0))
        return std::nullopt;
    const SpectralLocus& locus = spectral_locus(ChromaticityPlane::xy, observer);
    const auto& closed = locus.closed;
    if (closed.size() < 3)
        return std::nullopt;
    const ChromaPoint w{white.x, white.y};
    if (!inside_points(closed, {&w, 1})[0])
        return std::nullopt;
    const size_t purple_edge = closed.size() - 2; // from the long-wave end back to the first point

    DominantWavelength out;
    Crossing c = farthest_crossing(closed, white, dx, dy);
    if (c.s < 0.0)
        return std::nullopt;
    if (c.edge == purple_edge) {
        out.complementary = true;
        c = farthest_crossing(closed, white, -dx, -dy);
        if (c.s < 0.0 || c.edge == purple_edge)
            return std::nullopt;
    }
    const ChromaPoint& a = closed[c.edge];
    const ChromaPoint& b = closed[c.edge + 1];
    out.on_locus = {a.x + c.r * (b.x - a.x), a.y + c.r * (b.y - a.y)};
    const double la = locus.wavelengths[c.edge], lb = locus.wavelengths[c.edge + 1];
    out.wavelength = la + c.r * (lb - la);
    return out;
}

} // namespace virelle
