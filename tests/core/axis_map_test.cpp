// The flat plot area's AxisMap, as a cursor readout would use it: plot units
// to device pixels and back.

#include <cmath>
#include <memory>
#include <string>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "diagrams/builders.h"
#include "figure/figure.h"
#include "plot/figure_renderer.h"

using namespace virelle;
using namespace virelle::plot;

namespace {

// Builds a figure with nothing but a 2 by 2 grey raster. No axis limits are set, so the axes run
// over the raster's first and last coordinates, which is how x and y become the ranges of the
// plot.
DiagramFigure figure_over(AxisRange x, AxisRange y, bool equal_aspect)
{
    DiagramFigure f;
    f.title = "Map";
    FlatPlot plot;
    plot.raster.rows = plot.raster.cols = 2;
    plot.raster.pixels.assign(4, raster_pixel(RGB{0.9, 0.9, 0.9}));
    plot.raster.x_first = x.lo;
    plot.raster.x_last = x.hi;
    plot.raster.y_first = y.lo;
    plot.raster.y_last = y.hi;
    plot.equal_aspect = equal_aspect;
    f.plot = std::move(plot);
    return f;
}

} // namespace

TEST(AxisMap, RoundTripsAtMinimumMiddleAndMaximum)
{
    struct Case {
        const char* name;
        AxisRange x, y;
        bool equal_aspect;
        QSizeF size_in;
    };
    // Data of 0.8 by 0.85 is taller than wide, so with equal aspect the width gives way; 200 by 40
    // in a square figure makes the height give way. The reversed range has lo above hi. The last
    // case has 3 units at an offset of a million, where careless arithmetic would lose digits.
    const Case cases[] = {
        {"free aspect", {0, 1}, {0, 1}, false, {6.4, 4.8}},
        {"equal aspect narrows", {0, 0.8}, {0, 0.85}, true, {6.4, 4.8}},
        {"equal aspect shortens", {-100, 100}, {-20, 20}, true, {6.3, 6.3}},
        {"reversed x", {1, -1}, {0, 2}, true, {6.3, 6.3}},
        {"far from zero", {1e6, 1e6 + 3}, {-5e-6, 5e-6}, false, {5, 4}},
    };
    for (const Case& c : cases)
        for (const double dpi : {100.0, 400.0}) {
            const std::string what = std::string(c.name) + " at " + std::to_string(dpi) + " dpi";
            const FigureRenderer r(std::make_shared<const DiagramFigure>(figure_over(c.x, c.y, c.equal_aspect)));
            const auto m = r.axis_map(c.size_in, dpi);
            ASSERT_TRUE(m.has_value()) << what;
            // The map has to use the rectangle plot_area reports, or a readout would be shifted
            // against the picture.
            EXPECT_EQ(m->area, r.plot_area(c.size_in, dpi)) << what;
            if (c.equal_aspect) {
                // One plot unit is as long across as up.
                EXPECT_NEAR(m->x_length_to_pixels(1), m->y_length_to_pixels(1), 1e-9 * m->x_length_to_pixels(1))
                    << what;
            }

            const double x_mid = (c.x.lo + c.x.hi) / 2, y_mid = (c.y.lo + c.y.hi) / 2;
            struct Point {
                PointF data;
                QPointF pixel;
            };
            const QRectF a = m->area;
            // Pixel rows grow downwards and data grows upwards, so the lo corner is at the bottom
            // left. With x from 1 to -1, the value 1 is still on the left.
            const Point points[] = {
                {{c.x.lo, c.y.lo}, a.bottomLeft()},
                {{x_mid, y_mid}, a.center()},
                {{c.x.hi, c.y.hi}, a.topRight()},
            };
            const double px_tol = 1e-9 * (a.width() + a.height());
            // The tolerance follows the length of each range: 2e-7 for 200 units, 1e-14 for the
            // range from -5e-6 to 5e-6. The absolute value keeps it positive for a reversed range.
            const double x_tol = 1e-9 * std::abs(c.x.hi - c.x.lo), y_tol = 1e-9 * std::abs(c.y.hi - c.y.lo);
            for (const Point& p : points) {
                const QPointF px = m->to_pixel(p.data);
                EXPECT_NEAR(px.x(), p.pixel.x(), px_tol) << what;
                EXPECT_NEAR(px.y(), p.pixel.y(), px_tol) << what;
                const PointF back = m->to_data(p.pixel);
                EXPECT_NEAR(back.x, p.data.x, x_tol) << what;
                EXPECT_NEAR(back.y, p.data.y, y_tol) << what;
                const QPointF again = m->to_pixel(m->to_data(p.pixel));
                EXPECT_NEAR(again.x(), p.pixel.x(), px_tol) << what;
                EXPECT_NEAR(again.y(), p.pixel.y(), px_tol) << what;
            }
        }
    // A cylinder figure has no flat area, so there is no map; the same holds for a renderer
    // without a figure, here also asked at zero width.
    EXPECT_FALSE(FigureRenderer(std::make_shared<const DiagramFigure>(build_HSV_cylinder(DiagramSettings{})))
                     .axis_map({6.3, 6.3}, 100)
                     .has_value());
    EXPECT_FALSE(FigureRenderer(nullptr).axis_map({0, 6.3}, 100).has_value());
}

TEST(AxisMap, ReadsBackWhatThePictureShowsThere)
{
    // A dot drawn at a data point sits at the pixel the map names, and that
    // pixel reads back as the point to within one pixel's worth of data.
    DiagramFigure f = build_Yxy_diagram(DiagramSettings{});
    FlatPlot& plot = std::get<FlatPlot>(f.plot);
    const PointF at{0.3, 0.7};
    DotMarker dot;
    dot.centre = at;
    // At 100 dpi, 4 pt are about 5.6 pixels, so the pixel under the centre is covered completely
    // and has no blended edge colour.
    dot.diameter_pt = 4;
    dot.fill = dot.edge = RGB{1, 0, 0};
    plot.elements.push_back(dot);
    // plot refers into f, so the dot has to be added before f is moved away.
    const FigureRenderer r(std::make_shared<const DiagramFigure>(std::move(f)));
    const QSizeF size(6.3, 6.3);
    const auto m = r.axis_map(size, 100);
    ASSERT_TRUE(m.has_value());

    // 6.3 inches at 100 dpi give 630 pixels.
    QImage img(630, 630, QImage::Format_RGB32);
    QPainter p(&img);
    r.paint(p, size, 100);
    p.end();
    const QPointF centre = m->to_pixel(at);
    EXPECT_EQ(img.pixel(static_cast<int>(centre.x()), static_cast<int>(centre.y())), qRgb(255, 0, 0));
    // Reads at the middle of the pixel that holds the dot's centre: 200.3 is read at 200.5. That
    // is at most half a pixel off in each direction, so a tolerance of 0.8 pixel, turned into data
    // units, leaves some slack.
    const PointF read = m->to_data(QPointF(std::floor(centre.x()) + 0.5, std::floor(centre.y()) + 0.5));
    EXPECT_NEAR(read.x, at.x, 0.8 / m->x_length_to_pixels(1));
    EXPECT_NEAR(read.y, at.y, 0.8 / m->y_length_to_pixels(1));
}
