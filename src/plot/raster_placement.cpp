/*
 * Resamples a raster onto whole device pixels, treating the two axes separately. axis_cells turns
 * one axis into a table of samples and weights per pixel, plan_placement builds both tables from
 * the clip, and write_placed combines them into colours. The result goes either into a new image
 * with its position or straight into the memory of a target image; both ways share the same plan
 * and writer, so they follow the same rounding.
 */
#include "plot/raster_placement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "memory/large_blocks.h"

namespace virelle::plot {

namespace {

// Nearest whole pixel, half up, within [lo, hi].
double round_within(double v, int lo, int hi)
{
    // Clamping while still a double keeps a far-off coordinate from overflowing the caller's cast
    // to int. Halves go up: 2.5 gives 3, -2.5 gives -2.
    return std::clamp(std::floor(v + 0.5), static_cast<double>(lo), static_cast<double>(hi));
}

} // namespace

// Pixel p of the result, counted from first, owns the entries start[p] up to but not including
// start[p + 1] of sample and weight. Pixels stay within [lo, hi), and a degenerate or non-finite
// span gives an empty result.
AxisCells axis_cells(double a, double b, int n, int lo, int hi)
{
    AxisCells out;
    if (n <= 0 || lo >= hi || !std::isfinite(a) || !std::isfinite(b) || a == b)
        return out;
    const bool reversed = b < a;
    const double e0 = std::min(a, b), width = std::abs(b - a);
    // Two finite ends can still lie so far apart that their difference overflows to infinity.
    if (!std::isfinite(width))
        return out;
    const int p0 = static_cast<int>(round_within(e0, lo, hi));
    const int p1 = static_cast<int>(round_within(e0 + width, lo, hi));
    // A raster that rounds to no pixel vanishes: 3.6 to 4.4 gives 4 and 4.
    if (p1 <= p0)
        return out;
    out.first = p0;
    const int count = p1 - p0;
    out.start.reserve(static_cast<size_t>(count) + 1);
    const double cell = width / n;
    // Boundary i from the low end, before rounding.
    const auto edge = [&](int i) { return e0 + static_cast<double>(i) * width / n; };
    // Cells are counted from the low end; when b < a, sample 0 lies at the high end, so with n = 4
    // cell 0 reads sample 3.
    const auto sample_of = [&](int i) { return reversed ? n - 1 - i : i; };
    const bool shrink = cell < 1;
    for (int p = 0; p < count; ++p) {
        out.start.push_back(static_cast<int>(out.sample.size()));
        const double x = static_cast<double>(p0) + p;
        // Enlarging gives each pixel one sample. With a = 0, b = 10, n = 4 the boundaries 0, 2.5,
        // 5, 7.5, 10 round to 0, 3, 5, 8, 10, so the cells get 3, 2, 3 and 2 pixels.
        if (!shrink) {
            // The cell whose rounded boundaries hold this pixel: the last one
            // whose low boundary rounds to at most x, that is lies below x + 0.5.
            int i = std::clamp(static_cast<int>(std::ceil((x + 0.5 - e0) / cell)) - 1, 0, n - 1);
            // The division above can land one cell off through rounding error; both loops settle
            // the index against edge() itself.
            while (i + 1 < n && std::floor(edge(i + 1) + 0.5) <= x)
                ++i;
            while (i > 0 && std::floor(edge(i) + 0.5) > x)
                --i;
            out.sample.push_back(sample_of(i));
            out.weight.push_back(1.0f);
            continue;
        }
        // The samples under the part of the pixel that the raster covers,
        // each by the length it covers.
        const double from = std::max(x, e0), to = std::min(x + 1, e0 + width);
        // Shrinking 3 samples onto 0 to 2 makes cells of 2/3 px: pixel 0 takes sample 0 with
        // weight 2/3 and sample 1 with 1/3.
        const int i0 = std::clamp(static_cast<int>(std::floor((from - e0) / cell)), 0, n - 1);
        const int i1 = std::clamp(static_cast<int>(std::ceil((to - e0) / cell)) - 1, i0, n - 1);
        const size_t first_tap = out.weight.size();
        double total = 0;
        for (int i = i0; i <= i1; ++i) {
            const double cover = std::min(to, edge(i + 1)) - std::max(from, edge(i));
            if (cover <= 0)
                continue;
            out.sample.push_back(sample_of(i));
            out.weight.push_back(static_cast<float>(cover));
            total += cover;
        }
        // This keeps at least one entry per pixel, which write_placed counts on, and total = 1
        // avoids dividing by zero.
        if (out.weight.size() == first_tap) { // a sliver beyond the last boundary
            out.sample.push_back(sample_of(std::clamp(static_cast<int>((x + 0.5 - e0) / cell), 0, n - 1)));
            out.weight.push_back(1.0f);
            total = 1;
        }
        // Dividing by the covered length makes the weights sum to 1, so a pixel only partly under
        // the raster's edge is not darkened.
        for (size_t t = first_tap; t < out.weight.size(); ++t)
            out.weight[t] = static_cast<float>(out.weight[t] / total);
    }
    // The closing entry lets the last pixel's range be read like the others.
    out.start.push_back(static_cast<int>(out.sample.size()));
    return out;
}

namespace {

// The placed pixels, row y of w at dest + y * stride (pixel 0 of the row at
// device x X.first).
void write_placed(const QImage& src, const AxisCells& X, const AxisCells& Y, uchar* dest, qsizetype stride)
{
    const int w = X.pixels(), h = Y.pixels();
    const auto row = [&](int y) { return reinterpret_cast<QRgb*>(dest + stride * y); };
    // No pixel has fewer than one entry, so as many entries as pixels means exactly one each, of
    // weight 1.
    const bool nearest_x = static_cast<int>(X.sample.size()) == w;
    const bool nearest_y = static_cast<int>(Y.sample.size()) == h;

    if (nearest_x && nearest_y) {
        // Every pixel one sample: rows of one sample row are copies.
        int previous = -1;
        for (int y = 0; y < h; ++y) {
            QRgb* line = row(y);
            const int s = Y.sample[static_cast<size_t>(y)];
            // The row above in dest already holds these pixels, as happens when enlarging repeats
            // a sample row.
            if (s == previous) {
                std::memcpy(line, row(y - 1), static_cast<size_t>(w) * sizeof(QRgb));
                continue;
            }
            const auto* from = reinterpret_cast<const QRgb*>(src.constScanLine(s));
            for (int x = 0; x < w; ++x)
                line[x] = from[X.sample[static_cast<size_t>(x)]];
            previous = s;
        }
        return;
    }
    // Weighted sums, rows of samples first across, then down.
    std::vector<float> acc(static_cast<size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (int ty = Y.start[static_cast<size_t>(y)]; ty < Y.start[static_cast<size_t>(y) + 1]; ++ty) {
            const auto* from = reinterpret_cast<const QRgb*>(src.constScanLine(Y.sample[static_cast<size_t>(ty)]));
            const float wy = Y.weight[static_cast<size_t>(ty)];
            for (int x = 0; x < w; ++x) {
                float r = 0, g = 0, b = 0;
                for (int tx = X.start[static_cast<size_t>(x)]; tx < X.start[static_cast<size_t>(x) + 1]; ++tx) {
                    const QRgb c = from[X.sample[static_cast<size_t>(tx)]];
                    const float wx = X.weight[static_cast<size_t>(tx)];
                    r += wx * static_cast<float>(qRed(c));
                    g += wx * static_cast<float>(qGreen(c));
                    b += wx * static_cast<float>(qBlue(c));
                }
                float* a = &acc[static_cast<size_t>(x) * 3];
                // A sample's share in the pixel is wx * wy, summed in float so that rounding
                // happens only once, at the end.
                a[0] += wy * r;
                a[1] += wy * g;
                a[2] += wy * b;
            }
        }
        QRgb* line = row(y);
        // Adding 0.5 rounds to nearest; the clamp catches float sums that drift past 255.
        const auto level = [](float v) { return std::clamp(static_cast<int>(v + 0.5f), 0, 255); };
        for (int x = 0; x < w; ++x) {
            const float* a = &acc[static_cast<size_t>(x) * 3];
            line[x] = qRgb(level(a[0]), level(a[1]), level(a[2]));
        }
    }
}

// The samples as 32-bit pixels and the device pixels each axis covers
// within `clip`; empty axes when nothing is to be placed.
struct Plan {
    // The sample indices in X and Y refer to this converted image's columns and rows, so they
    // travel together.
    QImage src;
    AxisCells X, Y;
    bool empty() const { return X.pixels() == 0 || Y.pixels() == 0; }
};

Plan plan_placement(const QImage& samples, double x0, double x1, double y0, double y1, const QRect& clip)
{
    Plan plan;
    plan.src = samples.format() == QImage::Format_RGB32 ? samples : samples.convertToFormat(QImage::Format_RGB32);
    if (plan.src.isNull())
        throw std::bad_alloc();
    // QRect's right() and bottom() are the last pixels inside, while axis_cells takes an exclusive
    // upper limit, hence the + 1.
    plan.X = axis_cells(x0, x1, plan.src.width(), clip.left(), clip.right() + 1);
    plan.Y = axis_cells(y0, y1, plan.src.height(), clip.top(), clip.bottom() + 1);
    return plan;
}

} // namespace

PlacedRaster place_raster(const QImage& samples, double x0, double x1, double y0, double y1, const QRect& clip)
{
    PlacedRaster placed;
    if (samples.isNull() || clip.isEmpty())
        return placed;
    const Plan plan = plan_placement(samples, x0, x1, y0, y1, clip);
    if (plan.empty())
        return placed;
    QImage out = memory::new_image(QSize(plan.X.pixels(), plan.Y.pixels()), QImage::Format_RGB32);
    // Running out of memory throws, so an empty result means only that there was nothing to place.
    if (out.isNull())
        throw std::bad_alloc();
    write_placed(plan.src, plan.X, plan.Y, out.bits(), out.bytesPerLine());
    placed.image = std::move(out);
    placed.at = QPoint(plan.X.first, plan.Y.first);
    return placed;
}

// False means that nothing was written and the caller has to place the raster another way; true
// includes the case where no pixel falls inside the clip.
bool place_raster_onto(QImage& target, const QImage& samples, double x0, double x1, double y0, double y1,
                       const QRect& clip)
{
    const bool opaque_32_bit =
        target.format() == QImage::Format_RGB32 || target.format() == QImage::Format_ARGB32_Premultiplied;
    // On a shared image bits() would detach and copy the pixels first, so only an image that owns
    // its memory alone is written to.
    if (!opaque_32_bit || !target.isDetached())
        return false;
    // Cutting to the target's own rectangle keeps the raw writes below inside its memory and the
    // first pixel indices non-negative.
    const QRect within = clip & target.rect();
    if (samples.isNull() || within.isEmpty())
        return true;
    const Plan plan = plan_placement(samples, x0, x1, y0, y1, within);
    if (plan.empty())
        return true;
    const qsizetype stride = target.bytesPerLine();
    uchar* at = target.bits() + stride * plan.Y.first + static_cast<qsizetype>(plan.X.first) * 4;
    write_placed(plan.src, plan.X, plan.Y, at, stride);
    return true;
}

} // namespace virelle::plot
