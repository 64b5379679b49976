#include "plot/cell_raster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <new>

#include "memory/large_blocks.h"

namespace virelle::plot {

std::vector<std::uint32_t> sort_far_to_near(std::span<const float> keys, std::span<const std::uint32_t> ids)
{
    // LSD radix sort (stable) on the float bits, mapped so that larger keys
    // come first: hundreds of thousands of cells per view change.
    const size_t n = ids.size();
    std::vector<std::uint32_t> k(n), k2(n), v(ids.begin(), ids.end()), v2(n);
    for (size_t i = 0; i < n; ++i) {
        std::uint32_t b = std::bit_cast<std::uint32_t>(keys[i]);
        b = (b & 0x80000000u) ? ~b : (b | 0x80000000u); // ascending as unsigned
        k[i] = ~b; // descending
    }
    constexpr int kBits = 11;
    constexpr std::uint32_t kMask = (1u << kBits) - 1;
    for (int shift = 0; shift < 32; shift += kBits) {
        std::vector<size_t> count(kMask + 2, 0);
        for (size_t i = 0; i < n; ++i)
            ++count[((k[i] >> shift) & kMask) + 1];
        for (size_t b = 1; b < count.size(); ++b)
            count[b] += count[b - 1];
        for (size_t i = 0; i < n; ++i) {
            const size_t dst = count[(k[i] >> shift) & kMask]++;
            k2[dst] = k[i];
            v2[dst] = v[i];
        }
        k.swap(k2);
        v.swap(v2);
    }
    return v;
}

namespace {

// Rows [row_lo, row_hi) of the sample grid, held from data (first row row_base).
struct Band {
    std::uint32_t* data = nullptr;
    int width = 0;
    int row_base = 0;
    int row_lo = 0, row_hi = 0;
    int col_lo = 0, col_hi = 0;
};

// First sample index whose centre lies at or beyond v, within [lo, hi].
int first_centre_at(float v, int lo, int hi)
{
    const float c = std::ceil(v - 0.5f);
    if (!(c >= static_cast<float>(lo)))
        return lo; // also NaN
    if (c > static_cast<float>(hi))
        return hi;
    return static_cast<int>(c);
}

struct Edge {
    float ya, yb, xa, dxdy; // ya < yb
};

// One cell on the sample grid of a band: its corners in samples, the rows
// whose centre lines it crosses and the columns it may reach.
struct CellShape {
    float X[4], Y[4];
    int r0 = 0, r1 = 0; // rows [r0, r1)
    int c0 = 0, c1 = 0; // columns [c0, c1), give or take the rounding of a crossing
};

// map: projection plane to samples. False when the cell covers no sample of
// the band.
bool shape_of(const CellQuad& q, const PlaneToPixels& map, const Band& band, CellShape& s)
{
    for (int k = 0; k < 4; ++k) {
        s.X[k] = map.ax * q.x[k] + map.bx;
        s.Y[k] = map.ay * q.y[k] + map.by;
    }
    const float ymin = std::min({s.Y[0], s.Y[1], s.Y[2], s.Y[3]});
    const float ymax = std::max({s.Y[0], s.Y[1], s.Y[2], s.Y[3]});
    s.r0 = first_centre_at(ymin, band.row_lo, band.row_hi);
    s.r1 = first_centre_at(ymax, band.row_lo, band.row_hi);
    if (s.r0 >= s.r1)
        return false;
    const float xmin = std::min({s.X[0], s.X[1], s.X[2], s.X[3]});
    const float xmax = std::max({s.X[0], s.X[1], s.X[2], s.X[3]});
    s.c0 = first_centre_at(xmin, band.col_lo, band.col_hi);
    s.c1 = first_centre_at(xmax, band.col_lo, band.col_hi);
    return s.c0 < s.c1;
}

// Calls span(line, c0, c1) for each run of samples [c0, c1) of the cell's
// rows, line being the band's row.
template <typename Span>
void spans_of(const CellShape& s, const Band& band, Span span)
{
    // Each edge runs from its lower to its upper end whichever cell asks,
    // so the crossing of a shared edge is the same float on both sides.
    Edge e[4];
    int ne = 0;
    for (int k = 0; k < 4; ++k) {
        int a = k, b = (k + 1) & 3;
        if (s.Y[a] == s.Y[b])
            continue; // horizontal: crosses no sample centre line
        if (s.Y[a] > s.Y[b])
            std::swap(a, b);
        e[ne++] = {s.Y[a], s.Y[b], s.X[a], (s.X[b] - s.X[a]) / (s.Y[b] - s.Y[a])};
    }
    std::uint32_t* line = band.data + static_cast<size_t>(s.r0 - band.row_base) * band.width;
    for (int row = s.r0; row < s.r1; ++row, line += band.width) {
        const float yc = static_cast<float>(row) + 0.5f;
        // Crossings kept in registers (a small array here stalls on
        // store forwarding); two for a convex cell, four at most.
        float x[4] = {0, 0, 0, 0};
        int crossings = 0;
        for (int k = 0; k < ne; ++k)
            if (yc >= e[k].ya && yc < e[k].yb) {
                const float v = e[k].xa + (yc - e[k].ya) * e[k].dxdy;
                x[0] = crossings == 0 ? v : x[0];
                x[1] = crossings == 1 ? v : x[1];
                x[2] = crossings == 2 ? v : x[2];
                x[3] = crossings == 3 ? v : x[3];
                ++crossings;
            }
        const auto run = [&](float from, float to) {
            const int c0 = first_centre_at(from, band.col_lo, band.col_hi);
            const int c1 = first_centre_at(to, band.col_lo, band.col_hi);
            if (c1 > c0)
                span(line, row, c0, c1);
        };
        if (crossings == 2) {
            run(std::min(x[0], x[1]), std::max(x[0], x[1]));
        } else if (crossings == 4) {
            // A concave or crossed cell: fill between crossings 1-2 and 3-4.
            const float a = std::min(x[0], x[1]), b = std::max(x[0], x[1]);
            const float c2 = std::min(x[2], x[3]), d2 = std::max(x[2], x[3]);
            const float lo = std::min(a, c2), hi = std::max(b, d2);
            const float m1 = std::max(a, c2), m2 = std::min(b, d2);
            run(lo, std::min(m1, m2));
            run(std::max(m1, m2), hi);
        }
    }
}

// The cells painted in their order, each over what is there: value_of(n)
// is what cell n writes into the samples it covers; filled(n, count) is told
// of each run of samples it covers.
template <typename ValueOf, typename Filled>
void fill_cells(std::span<const CellQuad> cells, const PlaneToPixels& map, const Band& band, ValueOf value_of,
                Filled filled)
{
    CellShape s;
    for (size_t n = 0; n < cells.size(); ++n) {
        if (!shape_of(cells[n], map, band, s))
            continue;
        const std::uint32_t value = value_of(n);
        spans_of(s, band, [&](std::uint32_t* line, int, int c0, int c1) {
            std::fill_n(line + c0, c1 - c0, value);
            filled(n, c1 - c0);
        });
    }
}

// The same picture as fill_cells gives with opaque colours (never 0), made
// from the nearest cell to the farthest: each sample takes the first colour
// that reaches it, which is the last one painted over it the other way. A
// band's tiles of kTile x kTile samples count the samples still empty, and a
// cell whose every tile is full is hidden and passed over at once: of the
// largest cylinder's cells, most lie under nearer discs.
constexpr int kTile = 8;

void fill_cells_nearest_first(std::span<const CellQuad> cells, const PlaneToPixels& map, const Band& band)
{
    const int tile_cols = (band.col_hi + kTile - 1) / kTile;
    const int tile_rows = (band.row_hi - band.row_base + kTile - 1) / kTile;
    if (tile_cols <= 0 || tile_rows <= 0)
        return;
    // Samples of each tile not yet written, within the band's rows and columns.
    std::vector<std::uint8_t> empty(static_cast<size_t>(tile_cols) * static_cast<size_t>(tile_rows));
    for (int tr = 0; tr < tile_rows; ++tr) {
        const int r_lo = std::max(band.row_lo, band.row_base + tr * kTile);
        const int r_hi = std::min(band.row_hi, band.row_base + (tr + 1) * kTile);
        for (int tc = 0; tc < tile_cols; ++tc) {
            const int c_lo = std::max(band.col_lo, tc * kTile), c_hi = std::min(band.col_hi, (tc + 1) * kTile);
            empty[static_cast<size_t>(tr) * tile_cols + tc] =
                static_cast<std::uint8_t>(std::max(0, r_hi - r_lo) * std::max(0, c_hi - c_lo));
        }
    }
    const auto hidden = [&](const CellShape& s) {
        // The columns widened by one either way: a crossing may round one
        // sample beyond the corners' own.
        const int c_lo = std::max(band.col_lo, s.c0 - 1), c_hi = std::min(band.col_hi, s.c1 + 1);
        const int tr0 = (s.r0 - band.row_base) / kTile, tr1 = (s.r1 - 1 - band.row_base) / kTile;
        const int tc0 = c_lo / kTile, tc1 = (c_hi - 1) / kTile;
        for (int tr = tr0; tr <= tr1; ++tr)
            for (int tc = tc0; tc <= tc1; ++tc)
                if (empty[static_cast<size_t>(tr) * tile_cols + tc] != 0)
                    return false;
        return true;
    };
    CellShape s;
    for (size_t n = cells.size(); n-- > 0;) {
        if (!shape_of(cells[n], map, band, s) || hidden(s))
            continue;
        const std::uint32_t colour = cells[n].colour;
        spans_of(s, band, [&](std::uint32_t* line, int row, int c0, int c1) {
            std::uint8_t* tiles = &empty[static_cast<size_t>((row - band.row_base) / kTile) * tile_cols];
            for (int x = c0; x < c1;) {
                const int tile = x / kTile;
                const int end = std::min(c1, (tile + 1) * kTile);
                if (tiles[tile] == 0) {
                    x = end;
                    continue;
                }
                int written = 0;
                for (; x < end; ++x)
                    if (line[x] == 0) {
                        line[x] = colour;
                        ++written;
                    }
                tiles[tile] = static_cast<std::uint8_t>(tiles[tile] - written);
            }
        });
    }
}

// Averages factor x factor samples into each pixel of image rows [y0, y1).
// Empty samples are 0 (transparent), so partly covered pixels come out
// premultiplied with their coverage as alpha.
void resolve(const std::uint32_t* data, int width, int row_base, int factor, QImage& img, int y0, int y1)
{
    const std::uint32_t n = static_cast<std::uint32_t>(factor * factor);
    const std::uint32_t half = n / 2 * 0x00010001u; // rounds to nearest
    for (int y = y0; y < y1; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
        const std::uint32_t* rows = data + static_cast<size_t>(y * factor - row_base) * width;
        for (int x = 0; x < img.width(); ++x) {
            // Two 16-bit lanes per word hold at most 16 x 255.
            std::uint32_t rb = half, ag = half;
            for (int sy = 0; sy < factor; ++sy) {
                const std::uint32_t* s = rows + static_cast<size_t>(sy) * width + x * factor;
                for (int sx = 0; sx < factor; ++sx) {
                    rb += s[sx] & 0x00FF00FFu;
                    ag += (s[sx] >> 8) & 0x00FF00FFu;
                }
            }
            const auto lanes = [n](std::uint32_t w) { return ((w & 0xFFFFu) / n) | (((w >> 16) / n) << 16); };
            out[x] = lanes(rb) | (lanes(ag) << 8);
        }
    }
}

} // namespace

QImage render_cells(std::span<const CellQuad> cells, const PlaneToPixels& map, QSize size, const QRectF& clip,
                    int factor)
{
    factor = std::clamp(factor, 1, 4);
    if (size.isEmpty())
        return {};
    QImage img = memory::new_image(size, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull())
        throw std::bad_alloc(); // as the band buffer below would

    img.fill(Qt::transparent);

    const int ws = size.width() * factor, hs = size.height() * factor;
    Band band;
    band.width = ws;
    band.col_lo = first_centre_at(static_cast<float>(clip.left() * factor), 0, ws);
    band.col_hi = first_centre_at(static_cast<float>(clip.right() * factor), 0, ws);
    const int clip_row_lo = first_centre_at(static_cast<float>(clip.top() * factor), 0, hs);
    const int clip_row_hi = first_centre_at(static_cast<float>(clip.bottom() * factor), 0, hs);
    if (band.col_lo >= band.col_hi || clip_row_lo >= clip_row_hi)
        return img;

    // Bands of whole pixel rows keep the buffer near 16 MB at any size, and
    // no larger than the rows to fill.
    constexpr size_t kBandSamples = size_t{4} << 20;
    const int first = clip_row_lo / factor * factor;
    const int rows_to_fill = (clip_row_hi - first + factor - 1) / factor * factor;
    const int band_rows = std::min(
        rows_to_fill, std::max(factor, static_cast<int>(kBandSamples / static_cast<size_t>(ws)) / factor * factor));
    // Samples per pixel folded into the mapping.
    const auto f = static_cast<float>(factor);
    const PlaneToPixels sample_map{map.ax * f, map.bx * f, map.ay * f, map.by * f};
    // Not cleared when made: each band clears the rows it uses, and a first
    // pass over megabytes that the band then clears again only costs time.
    const std::unique_ptr<std::uint32_t[]> buffer(new std::uint32_t[static_cast<size_t>(band_rows) * ws]);
    band.data = buffer.get();
    for (int top = first; top < clip_row_hi; top += band_rows) {
        const int bottom = std::min(top + band_rows, hs);
        std::fill_n(buffer.get(), static_cast<size_t>(bottom - top) * static_cast<size_t>(ws), 0u);
        band.row_base = top;
        band.row_lo = std::max(top, clip_row_lo);
        band.row_hi = std::min(bottom, clip_row_hi);
        fill_cells_nearest_first(cells, sample_map, band);
        resolve(buffer.get(), ws, top, factor, img, top / factor, (bottom + factor - 1) / factor);
    }
    return img;
}

CellVisibility visible_cells(std::span<const CellQuad> cells, const PlaneToPixels& map, QSize size)
{
    CellVisibility out;
    out.shown.assign(cells.size(), 0);
    out.covered.assign(cells.size(), 0);
    if (size.isEmpty() || cells.size() >= 0xffffffffu)
        return out;
    // Each sample holds the number of the last cell painted over it, plus
    // one; in bands of rows, like render_cells.
    const int w = size.width(), h = size.height();
    constexpr size_t kBandSamples = size_t{4} << 20;
    const int band_rows = std::min(h, std::max(1, static_cast<int>(kBandSamples / static_cast<size_t>(w))));
    // Cleared band by band, as in render_cells.
    const std::unique_ptr<std::uint32_t[]> buffer(
        new std::uint32_t[static_cast<size_t>(band_rows) * static_cast<size_t>(w)]);
    Band band;
    band.data = buffer.get();
    band.width = w;
    band.col_lo = 0;
    band.col_hi = w;
    for (int top = 0; top < h; top += band_rows) {
        const int bottom = std::min(top + band_rows, h);
        const auto used = static_cast<ptrdiff_t>(bottom - top) * w;
        std::fill_n(buffer.get(), used, 0u);
        band.row_base = band.row_lo = top;
        band.row_hi = bottom;
        fill_cells(
            cells, map, band, [](size_t n) { return static_cast<std::uint32_t>(n + 1); },
            [&](size_t n, int count) { out.covered[n] += static_cast<std::uint32_t>(count); });
        for (ptrdiff_t i = 0; i < used; ++i)
            if (const std::uint32_t v = buffer[static_cast<size_t>(i)])
                ++out.shown[v - 1];
    }
    return out;
}

} // namespace virelle::plot
