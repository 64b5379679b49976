// Cells where they belong at every resolution, and files as crisp as the
// window: the raster's cell boundaries, and the pixels of a 100 dpi file
// against the canvas painted as the window paints it.

#include <cmath>
#include <functional>
#include <memory>
#include <numeric>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "diagrams/builders.h"
#include "export/write_figure.h"
#include "figure_parts.h"
#include "plot/figure_renderer.h"
#include "plot/raster_placement.h"
#include "settings/diagram_system.h"

using namespace virelle;
using plot::axis_cells;
using virelle::testing::flat_plot;

namespace {

// Pixel p's samples and weights.
std::vector<std::pair<int, float>> taps(const plot::AxisCells& a, int p)
{
    std::vector<std::pair<int, float>> out;
    for (int t = a.start[static_cast<size_t>(p)]; t < a.start[static_cast<size_t>(p) + 1]; ++t)
        out.emplace_back(a.sample[static_cast<size_t>(t)], a.weight[static_cast<size_t>(t)]);
    return out;
}

DiagramFigure columns_and_rows(int k, const std::function<RGB(int, int)>& colour)
{
    DiagramFigure f;
    f.title = "Cells";
    f.plot = FlatPlot{};
    FlatPlot& plot = flat_plot(f);
    plot.x_label = "x";
    plot.y_label = "y";
    plot.raster.rows = plot.raster.cols = k;
    plot.raster.x_first = plot.raster.y_first = 0;
    plot.raster.x_last = plot.raster.y_last = 1;
    for (int j = 0; j < k; ++j)
        for (int i = 0; i < k; ++i)
            plot.raster.pixels.push_back(raster_pixel(colour(j, i)));
    plot.equal_aspect = true;
    return f;
}

} // namespace

TEST(RasterPlacement, EnlargedCellsHaveRoundedBoundaries)
{
    // 10 cells over 123.4 px from 7.3: boundary i at round(7.3 + 12.34 i).
    const plot::AxisCells a = axis_cells(7.3, 130.7, 10, -1000, 1000);
    ASSERT_EQ(a.first, 7);
    ASSERT_EQ(a.pixels(), 131 - 7);
    for (int p = 0; p < a.pixels(); ++p) {
        const auto t = taps(a, p);
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0].second, 1.0f);
        const int x = a.first + p, i = t[0].first;
        EXPECT_LE(std::floor(7.3 + 12.34 * i + 0.5), x) << x;
        EXPECT_GT(std::floor(7.3 + 12.34 * (i + 1) + 0.5), x) << x;
    }
    // Backwards, cell 0 is at the far end; a clip keeps only its pixels.
    const plot::AxisCells b = axis_cells(130.7, 7.3, 10, 50, 60);
    ASSERT_EQ(b.first, 50);
    ASSERT_EQ(b.pixels(), 10);
    for (int p = 0; p < b.pixels(); ++p)
        EXPECT_EQ(taps(b, p)[0].first, 9 - taps(a, 50 - a.first + p)[0].first);
    // Nothing to place.
    EXPECT_EQ(axis_cells(5, 5, 10, 0, 100).pixels(), 0);
    EXPECT_EQ(axis_cells(0, 100, 10, 200, 300).pixels(), 0);
    EXPECT_EQ(axis_cells(0, std::nan(""), 10, 0, 100).pixels(), 0);
}

TEST(RasterPlacement, ShrunkCellsAreAveragedOverWhatEachPixelCovers)
{
    // 800 samples over 490.6 px: each pixel takes the samples under it, by
    // the length of each that it covers.
    const double a0 = 80.3, a1 = 80.3 + 490.6;
    const plot::AxisCells a = axis_cells(a0, a1, 800, 0, 1000);
    ASSERT_EQ(a.first, 80);
    ASSERT_EQ(a.pixels(), 571 - 80);
    const double cell = 490.6 / 800;
    for (int p = 0; p < a.pixels(); ++p) {
        const double x = a.first + p, from = std::max(x, a0), to = std::min(x + 1, a1);
        float sum = 0;
        for (const auto& [i, w] : taps(a, p)) {
            const double cover = std::min(to, a0 + (i + 1) * cell) - std::max(from, a0 + i * cell);
            EXPECT_NEAR(w, cover / (to - from), 1e-5) << x << " sample " << i;
            sum += w;
        }
        EXPECT_NEAR(sum, 1.0f, 1e-5) << x;
    }
}

TEST(RasterPlacement, CellBoundariesLieWhereTheyBelongInFilesAtAnyDpi)
{
    // Boundary i of K at the plot area's edge + i width / K, within half a
    // pixel, across the whole raster and up it: no drift towards the far edge.
    for (const int k : {10, 11}) {
        const auto f = columns_and_rows(k, [k](int j, int i) { return RGB{i / (k - 1.0), j / (k - 1.0), 0.5}; });
        plot::FigureRenderer renderer(std::make_shared<const DiagramFigure>(f));
        for (const double dpi : {100.0, 400.0, 1200.0}) {
            SCOPED_TRACE(::testing::Message() << k << " cells at " << dpi << " dpi");
            const QSizeF size_in = dpi > 1000 ? QSizeF(2.5, 2.5) : QSizeF(6.3, 6.3);
            const QImage img = exporting::render_cropped(renderer, size_in, dpi);
            const QRect crop = exporting::crop_box(renderer, size_in, dpi);
            const QRectF area = renderer.plot_area(size_in, dpi).translated(-crop.topLeft());
            const double cw = area.width() / k, ch = area.height() / k;
            const int mid_y = static_cast<int>(area.top() + 0.5 * ch); // in the top row of cells
            const int mid_x = static_cast<int>(area.left() + 0.5 * cw); // in the first column
            for (int i = 1; i < k; ++i) {
                // Columns: the first pixel with column i's red.
                const double want_x = area.left() + i * cw;
                const int red = qRed(plot::to_qrgb(RGB{i / (k - 1.0), 0, 0}, {1, 1, 1}));
                int x = static_cast<int>(want_x) - 3;
                while (x < want_x + 3 && qRed(img.pixel(x, mid_y)) != red)
                    ++x;
                EXPECT_LE(std::abs(x - want_x), 0.5) << "column " << i;
                // Rows, counted from the bottom: row i starts where row i - 1's green ends.
                const double want_y = area.bottom() - i * ch;
                const int green = qGreen(plot::to_qrgb(RGB{0, i / (k - 1.0), 0}, {1, 1, 1}));
                int y = static_cast<int>(want_y) + 3;
                while (y > want_y - 3 && qGreen(img.pixel(mid_x, y)) != green)
                    --y;
                EXPECT_LE(std::abs(y + 1 - want_y), 0.5) << "row " << i;
            }
        }
    }
}

TEST(RasterPlacement, AFileAt100DpiIsTheWindowsPicturePixelForPixel)
{
    // The canvas painted as the window paints it, and the file at the
    // window's resolution: every pixel the file shares with the canvas is
    // the same, so frame, ticks, grid and cells are as crisp in the file.
    const QSize canvas(630, 630);
    const QSizeF size_in(canvas.width() / 100.0, canvas.height() / 100.0);
    DiagramSettings settings;
    settings.theta_resolution = 36; // a lighter cylinder; the rest at their defaults
    for (const DiagramSystem& sys : diagram_systems()) {
        SCOPED_TRACE(sys.radio_text);
        plot::FigureRenderer renderer(std::make_shared<const DiagramFigure>(builder_for(sys.code)(settings)));
        QImage window(canvas, QImage::Format_RGB32);
        {
            QPainter p(&window);
            renderer.paint(p, size_in, 100);
        }
        const QImage file = exporting::render_cropped(renderer, size_in, 100);
        const QRect crop = exporting::crop_box(renderer, size_in, 100);
        const QRect shared = crop & QRect(QPoint(0, 0), canvas);
        ASSERT_GT(shared.width() * shared.height(), 200 * 200);
        int differ = 0;
        for (int y = shared.top(); y <= shared.bottom(); ++y)
            for (int x = shared.left(); x <= shared.right(); ++x)
                differ += file.pixel(x - crop.left(), y - crop.top()) != window.pixel(x, y);
        EXPECT_EQ(differ, 0);
    }
}

TEST(RasterPlacement, StraightIntoAPictureIsWhatDrawingThePlacedPictureGives)
{
    // place_raster_onto against place_raster's picture drawn at its place:
    // enlarged and shrunk cells, either way up, partly beyond the target.
    const auto samples = [](int w, int h) {
        QImage s(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                s.setPixel(x, y, qRgb((x * 37) % 256, (y * 59) % 256, (x * y) % 256));
        return s;
    };
    struct Case {
        QSize samples;
        double x0, x1, y0, y1;
        QRect clip;
    };
    const Case cases[] = {
        {{7, 5}, 10.3, 190.6, 20.2, 140.9, QRect(0, 0, 200, 150)}, // enlarged
        {{700, 500}, 10.3, 190.6, 20.2, 140.9, QRect(0, 0, 200, 150)}, // shrunk, averaged
        {{9, 9}, 180.5, 12.25, 130.7, 15.1, QRect(0, 0, 200, 150)}, // both axes reversed
        {{9, 9}, -40.0, 150.0, 60.0, 260.0, QRect(-50, 30, 400, 400)}, // beyond the target
    };
    for (const auto format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied})
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.samples.width() << " x " << c.samples.height() << " from " << c.x0
                                              << ", format " << format);
            const QImage src = samples(c.samples.width(), c.samples.height());
            QImage drawn(200, 150, format), straight(200, 150, format);
            drawn.fill(Qt::gray);
            straight.fill(Qt::gray);
            const plot::PlacedRaster placed = plot::place_raster(src, c.x0, c.x1, c.y0, c.y1, c.clip);
            {
                QPainter p(&drawn);
                p.drawImage(placed.at, placed.image);
            }
            ASSERT_TRUE(plot::place_raster_onto(straight, src, c.x0, c.x1, c.y0, c.y1, c.clip));
            EXPECT_EQ(straight, drawn);
        }
    // A picture that another QImage shares is left alone.
    QImage target(50, 50, QImage::Format_RGB32);
    target.fill(Qt::gray);
    const QImage sharer = target;
    EXPECT_FALSE(plot::place_raster_onto(target, samples(3, 3), 0, 50, 0, 50, QRect(0, 0, 50, 50)));
    EXPECT_EQ(target.pixel(25, 25), QColor(Qt::gray).rgb());
    EXPECT_EQ(sharer.pixel(25, 25), QColor(Qt::gray).rgb());
}

TEST(RasterPlacement, AFlatFigurePaintedIntoAPictureIsTheSameAsThroughTheWindowsWay)
{
    // Into a picture the raster goes straight into its memory; with a clip
    // (as a widget's painter may have) it is placed, kept and drawn, as in
    // the window. Both give the same pixels.
    DiagramSettings settings;
    for (const int code : {1, 4, 5}) {
        SCOPED_TRACE(code);
        settings.System_No = code;
        plot::FigureRenderer renderer(std::make_shared<const DiagramFigure>(builder_for(code)(settings)));
        for (const double dpi : {100.0, 250.0}) {
            const QSizeF size_in(6.3, 6.3);
            const QSize px(static_cast<int>(6.3 * dpi), static_cast<int>(6.3 * dpi));
            QImage straight(px, QImage::Format_RGB32), kept(px, QImage::Format_RGB32);
            {
                QPainter p(&straight);
                renderer.paint(p, size_in, dpi);
            }
            {
                QPainter p(&kept);
                p.setClipRect(kept.rect());
                renderer.paint(p, size_in, dpi);
            }
            EXPECT_EQ(straight, kept) << dpi << " dpi";
        }
    }
}
