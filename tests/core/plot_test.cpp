// Painting flat figures offscreen and reading the pixels back.

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QSvgGenerator>

#include <gtest/gtest.h>

#include "figure/figure.h"
#include "figure_parts.h"
#include "plot/figure_renderer.h"
#include "plot/paint_target.h"
#include "plot/style.h"

using namespace virelle;
using virelle::testing::flat_plot;
using namespace virelle::plot;

namespace {

// Channels are 0 or 1, so they become exactly 0 or 255 in eight bits and the tests can compare
// painted pixels with qRgb values without tolerance.
constexpr RGB kRed{1, 0, 0}, kBlue{0, 0, 1}, kGreen{0, 1, 0};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A figure as a builder would make it: a raster over `extent`, no elements.
DiagramFigure flat_figure(int rows, int cols, const std::function<RGB(int, int)>& colour, double x0 = 0, double x1 = 1,
                          double y0 = 0, double y1 = 1)
{
    // Pixels are appended row by row with the column running fastest, so the sample of a row and
    // column sits at index row * cols + col. Tests that overwrite single pixels rely on this
    // order. The extent may run backwards, with x0 greater than x1, since it is stored as given.
    DiagramFigure f;
    f.title = "Test Diagram";
    FlatPlot& plot = flat_plot(f);
    plot.x_label = "x";
    plot.y_label = "y";
    plot.raster.rows = rows;
    plot.raster.cols = cols;
    plot.raster.x_first = x0;
    plot.raster.x_last = x1;
    plot.raster.y_first = y0;
    plot.raster.y_last = y1;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i)
            plot.raster.pixels.push_back(raster_pixel(colour(j, i)));
    // With equal aspect the plot box takes the proportions of the data range, so the default 0..1
    // by 0..1 extent gives a square. Tests with very unequal ranges have to switch this off after
    // the call.
    plot.equal_aspect = true;
    return f;
}

DiagramFigure white_figure()
{
    // The samples have the same colour as the light canvas, so a pixel inside the plot area that
    // is not white must come from the frame, the grid or an element.
    return flat_figure(10, 10, [](int, int) { return kWhite; });
}

FigureText text_at(double x, double y, std::string s, double size_pt = 10)
{
    FigureText t;
    t.position = {x, y};
    t.text = std::move(s);
    t.size_pt = size_pt;
    return t;
}

// Paints onto a raster image of the size the renderer is told about. `dpi` is the layout
// resolution handed to paint(), while `device_dpi` only sets what the image reports about itself;
// the two are kept apart so that a test can show the second has no influence.
QImage render(FigureRenderer& r, QSizeF size_in, double dpi, int device_dpi = 96)
{
    // Fractional canvas sizes are rounded up, so the last partly covered column and row still
    // exist in the image. The casts need a finite size and resolution.
    QImage img(static_cast<int>(std::ceil(size_in.width() * dpi)), static_cast<int>(std::ceil(size_in.height() * dpi)),
               QImage::Format_RGB32);
    img.fill(Qt::gray); // paint() must cover the canvas with white itself
    // QImage stores its resolution as whole dots per metre: 96 dpi is 96 / 0.0254 = 3779.5,
    // rounded to 3780.
    const int dpm = static_cast<int>(std::lround(device_dpi / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    QPainter p(&img);
    r.paint(p, size_in, dpi);
    return img;
}

// The default size and dpi match those of area_of(). A test that passes its own values here must
// pass the same ones there, or the probe positions will not fit the picture.
QImage render(const DiagramFigure& f, QSizeF size_in = {6.3, 6.3}, double dpi = 100)
{
    FigureRenderer r(std::make_shared<const DiagramFigure>(f));
    return render(r, size_in, dpi);
}

QRectF area_of(const DiagramFigure& f, QSizeF size_in = {6.3, 6.3}, double dpi = 100)
{
    // The area comes from a fresh renderer that has painted nothing, so plot_area() has to work
    // without an earlier paint().
    FigureRenderer r(std::make_shared<const DiagramFigure>(f));
    return r.plot_area(size_in, dpi);
}

// Truncation picks the pixel that contains the point: x = 12.7 lies in pixel 12, which covers 12
// up to 13. The point must lie inside the image.
QRgb px(const QImage& img, double x, double y)
{
    return img.pixel(static_cast<int>(x), static_cast<int>(y));
}

bool is_white(QRgb c)
{
    return qRed(c) == 255 && qGreen(c) == 255 && qBlue(c) == 255;
}
bool is_dark(QRgb c)
{
    return qRed(c) < 100 && qGreen(c) < 100 && qBlue(c) < 100;
}
bool is_reddish(QRgb c)
{
    // The green and blue limits also reject weakly covered edge pixels. Pure red blended half and
    // half with white gives about (255, 128, 128), which does not count; a pixel needs somewhat
    // more than half red to pass.
    return qRed(c) > 150 && qGreen(c) < 120 && qBlue(c) < 120;
}

QRgb rgb8(const RGB& c)
{
    return qRgb(static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
                static_cast<int>(std::lround(c.b * 255)));
}

// Box of the pixels that satisfy `pick`, as a pixel rectangle; empty if none.
QRect box_of(const QImage& img, const std::function<bool(int, int)>& pick)
{
    // A default QRect is null, and uniting it with another rectangle returns that other one. The
    // first hit therefore sets the box without dragging in the origin, and no hit leaves it empty.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (pick(x, y))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

QRect ink_box(const QImage& img)
{
    return box_of(img, [&](int x, int y) { return !is_white(img.pixel(x, y)); });
}

// Pixels where two pictures of one canvas differ.
QRect diff_box(const QImage& a, const QImage& b)
{
    // `b` is read at the coordinates of `a`, so both pictures must have the same size.
    return box_of(a, [&](int x, int y) { return a.pixel(x, y) != b.pixel(x, y); });
}

} // namespace

TEST(FlatFigure, RowZeroIsTheBottomRow)
{
    const auto f = flat_figure(20, 20, [](int row, int) { return row == 0 ? kRed : kBlue; });
    const QImage img = render(f);
    const QRectF a = area_of(f);
    // Image y grows downwards, so row 0 is half a cell above a.bottom(), row 1 is one and a half
    // cells above it, and row 19 is half a cell below a.top().
    const double cell = a.height() / 20;
    for (double fx : {0.1, 0.5, 0.9}) {
        const double x = a.left() + fx * a.width();
        EXPECT_EQ(px(img, x, a.bottom() - 0.5 * cell), qRgb(255, 0, 0)) << fx;
        EXPECT_EQ(px(img, x, a.bottom() - 1.5 * cell), qRgb(0, 0, 255)) << fx;
        EXPECT_EQ(px(img, x, a.top() + 0.5 * cell), qRgb(0, 0, 255)) << fx;
    }
}

TEST(FlatFigure, RasterCellsAreEqualAndFollowTheirExtent)
{
    // The column sets red and the row sets green, each in steps of about 28 of 255, so the hundred
    // cells have distinct colours and a misplaced, swapped or mirrored cell is noticed.
    auto colour = [](int row, int col) { return RGB{col / 9.0, row / 9.0, 0.5}; };
    const auto f = flat_figure(10, 10, colour);
    const QImage img = render(f);
    const QRectF a = area_of(f);
    const double cw = a.width() / 10, ch = a.height() / 10;
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 10; ++col) {
            const double cx = a.left() + (col + 0.5) * cw, cy = a.bottom() - (row + 0.5) * ch;
            // A wrong centre ends the test at once; otherwise one misplaced raster would be
            // reported for a hundred cells and their borders.
            ASSERT_EQ(px(img, cx, cy), rgb8(colour(row, col))) << row << "," << col;
            // The cell reaches to within two pixels of its borders, no further.
            const double left = a.left() + col * cw, bottom = a.bottom() - row * ch;
            EXPECT_EQ(px(img, left + 2, cy), rgb8(colour(row, col))) << row << "," << col;
            EXPECT_EQ(px(img, cx, bottom - 2), rgb8(colour(row, col))) << row << "," << col;
            // Two pixels across the left border the neighbour's colour must already show. Column 0
            // has no neighbour there, just the frame and the canvas, and the same goes for row 0
            // below.
            if (col > 0) {
                EXPECT_EQ(px(img, left - 2, cy), rgb8(colour(row, col - 1))) << row << "," << col;
            }
            if (row > 0) {
                EXPECT_EQ(px(img, cx, bottom + 2), rgb8(colour(row - 1, col))) << row << "," << col;
            }
        }
}

// A sample without colour (a channel not a number, or a pixel that is not
// opaque) shows the background: white, or the dark theme's paper.
TEST(FlatFigure, SamplesWithoutColourShowTheBackground)
{
    for (const Theme theme : {Theme::Light, Theme::Dark}) {
        auto f = flat_figure(2, 2, [](int row, int col) { return row == 0 && col == 0 ? RGB{kNaN, 0, 0} : kRed; });
        // Index 3 is 1 * 2 + 1. The top byte is the alpha, here 0, while the colour bytes are not
        // zero, so paint that ignored the alpha would show up as a dark blue instead of the
        // background.
        flat_plot(f).raster.pixels[3] = 0x00123456u; // row 1, column 1
        f.theme = theme;
        const QImage img = render(f);
        const QRectF a = area_of(f);
        const RGB background = plot::style_for(theme).background;
        const QRgb paper = plot::to_qrgb(background, background);
        // The probes are the centres of the four cells. Row 0 is at the bottom, so the NaN sample
        // is expected at bottom left and the transparent one at top right.
        const double left = a.left() + 0.25 * a.width(), right = a.left() + 0.75 * a.width();
        const double top = a.top() + 0.25 * a.height(), bottom = a.top() + 0.75 * a.height();
        EXPECT_EQ(px(img, left, bottom), paper);
        EXPECT_EQ(px(img, right, top), paper);
        EXPECT_EQ(px(img, left, top), qRgb(255, 0, 0));
        EXPECT_EQ(px(img, right, bottom), qRgb(255, 0, 0));
        // If the dark theme's paper were white too, the dark round would prove nothing beyond the
        // light one.
        if (theme == Theme::Dark) {
            EXPECT_NE(paper, qRgb(255, 255, 255));
        }
    }
}

TEST(FlatFigure, NarrowLimitsShowOneCellEnlarged)
{
    // The raster spans a billion plot areas; the cell under the view fills it.
    auto colour = [](int row, int col) { return RGB{col / 9.0, row / 9.0, 0.5}; };
    auto f = flat_figure(10, 10, colour);
    flat_plot(f).equal_aspect = false;
    // The cells are 0.1 wide, so x = 0.41 falls in column 4 (0.4 to 0.5) and y = 0.72 in row 7
    // (0.7 to 0.8). Both ranges stay well inside that cell, which is why one colour is expected at
    // the centre and near two opposite corners.
    flat_plot(f).x_limits = AxisRange{0.41, 0.41 + 1e-9};
    flat_plot(f).y_limits = AxisRange{0.72, 0.72 + 1e-9};
    const QImage img = render(f);
    const QRectF a = area_of(f);
    for (QPointF p : {a.center(), a.topLeft() + QPointF(3, 3), a.bottomRight() - QPointF(3, 3)})
        EXPECT_EQ(px(img, p.x(), p.y()), rgb8(colour(7, 4)));
}

TEST(FlatFigure, ColumnZeroSitsAtXFirstEvenWhenTheExtentRunsBackwards)
{
    auto f = flat_figure(
        1, 2, [](int, int col) { return col == 0 ? kRed : kBlue; }, 1, 0, 0, 1);
    // The axis is fixed to run forwards, so only the raster is reversed. Column 0 then covers x
    // from 1 down to 0.5, the right half, and the probe at a quarter of the width must find column
    // 1.
    flat_plot(f).x_limits = AxisRange{0, 1};
    const QImage img = render(f);
    const QRectF a = area_of(f);
    EXPECT_EQ(px(img, a.left() + 0.25 * a.width(), a.center().y()), qRgb(0, 0, 255));
    EXPECT_EQ(px(img, a.left() + 0.75 * a.width(), a.center().y()), qRgb(255, 0, 0));
}

TEST(FlatFigure, RowZeroSitsAtYFirstEvenWhenTheExtentRunsBackwards)
{
    auto f = flat_figure(
        2, 1, [](int row, int) { return row == 0 ? kRed : kBlue; }, 0, 1, 1, 0);
    // With the axis running upwards as usual, row 0 covers y from 1 down to 0.5 and must appear in
    // the upper half of the picture.
    flat_plot(f).y_limits = AxisRange{0, 1};
    const QImage img = render(f);
    const QRectF a = area_of(f);
    EXPECT_EQ(px(img, a.center().x(), a.top() + 0.25 * a.height()), qRgb(255, 0, 0));
    EXPECT_EQ(px(img, a.center().x(), a.top() + 0.75 * a.height()), qRgb(0, 0, 255));
}

TEST(FlatFigure, EqualAspectNarrowsOrShortensTheBoxAboutItsCentre)
{
    // Canvas 6.4 x 4.8 in at 100 dpi: subplot box x 80..576, y 57.6..427.2 (from the top).
    struct Case {
        const char* name;
        double x1, y1;
        bool equal;
        QRectF expected;
    };
    // The box is 496 wide and 369.6 high. For "wide", 4 units across 496 pixels give 124 pixels
    // per unit and thus a height of 124; the spare 245.6 is split evenly, so the top is 57.6 +
    // 122.8 = 180.4. For "chromaticity" the height is the limit, and the width shrinks to 369.6 *
    // 0.8 / 0.85 = 347.9.
    const Case cases[] = {
        {"free aspect", 1, 1, false, QRectF(80, 57.6, 496, 369.6)},
        {"square", 1, 1, true, QRectF(80 + (496 - 369.6) / 2, 57.6, 369.6, 369.6)},
        {"wide", 4, 1, true, QRectF(80, 57.6 + (369.6 - 124) / 2, 496, 124)},
        {"chromaticity", 0.8, 0.85, true, QRectF(80 + (496 - 369.6 * 0.8 / 0.85) / 2, 57.6, 369.6 * 0.8 / 0.85, 369.6)},
    };
    for (const Case& c : cases) {
        auto f = flat_figure(
            4, 4, [](int, int) { return kGreen; }, 0, c.x1, 0, c.y1);
        flat_plot(f).equal_aspect = c.equal;
        const QRectF a = area_of(f, {6.4, 4.8});
        EXPECT_NEAR(a.left(), c.expected.left(), 1e-9) << c.name;
        EXPECT_NEAR(a.top(), c.expected.top(), 1e-9) << c.name;
        EXPECT_NEAR(a.width(), c.expected.width(), 1e-9) << c.name;
        EXPECT_NEAR(a.height(), c.expected.height(), 1e-9) << c.name;

        // The frame is painted on that box: its left and right columns are
        // dark all the way, the raster beside them is not.
        const QImage img = render(f, {6.4, 4.8});
        for (double edge : {c.expected.left(), c.expected.right()}) {
            int dark = 0, inside_dark = 0, rows = 0;
            // Three pixels towards the middle is past the frame line and on the green raster,
            // which does not count as dark. The sign depends on which edge is being walked.
            const double inward = edge == c.expected.left() ? 3 : -3;
            // The walk stops two pixels short of both ends so that the horizontal frame lines do
            // not count as dark pixels in the inner column. `rows` counts the steps, so `dark`
            // equals it only if the edge has no gap.
            for (double y = c.expected.top() + 2; y < c.expected.bottom() - 2; ++y, ++rows) {
                dark += is_dark(px(img, edge, y));
                inside_dark += is_dark(px(img, edge + inward, y));
            }
            EXPECT_EQ(dark, rows) << c.name << " edge " << edge;
            EXPECT_EQ(inside_dark, 0) << c.name << " edge " << edge;
        }
    }
    // Explicit limits are kept and decide the proportions, not the raster.
    auto wheel = flat_figure(
        4, 4, [](int, int) { return kGreen; }, -1, 1, -1, 1);
    // The limits span 2.5 by 5, so the box must be twice as high as wide. The raster's own extent
    // is 2 by 2 and would have given a square.
    flat_plot(wheel).x_limits = AxisRange{-1.25, 1.25};
    flat_plot(wheel).y_limits = AxisRange{-2.5, 2.5};
    const QRectF a = area_of(wheel, {6.4, 4.8});
    EXPECT_NEAR(a.height() / a.width(), 2.0, 1e-9);
}

TEST(FlatFigure, TextsAreDrawnInFullOutsideThePlotArea)
{
    auto base = white_figure();
    // The texts at y = 1.0 and 1.1 lie on and above the top edge, where a title's ink could merge
    // with theirs.
    base.title.clear();
    const QImage plain = render(base);
    const QRectF a = area_of(base);

    // Renders the figure again with one added text and keeps what changed against the plain
    // picture. This isolates the text's ink even where it crosses the frame, ticks or labels.
    auto ink_of_text = [&](double x, double y) {
        auto f = base;
        flat_plot(f).elements.push_back(text_at(x, y, "Wg", 20));
        return diff_box(render(f), plain);
    };
    const QRect inside = ink_of_text(0.5, 0.5);
    const QRect on_edge = ink_of_text(0.5, 1.0);
    const QRect beyond = ink_of_text(0.5, 1.1);
    // The size of this text is the yardstick for the other two. If nothing were drawn, empty boxes
    // could match each other and hide the failure.
    ASSERT_FALSE(inside.isEmpty());
    // Crossing the top edge: ink on both sides of the frame, the same size as inside.
    EXPECT_LT(on_edge.top(), a.top() - 3);
    EXPECT_GT(on_edge.bottom(), a.top() + 3);
    EXPECT_NEAR(on_edge.height(), inside.height(), 1);
    EXPECT_NEAR(on_edge.width(), inside.width(), 1);
    // Wholly above the frame: nothing cut away.
    EXPECT_LT(beyond.bottom(), a.top());
    EXPECT_EQ(beyond.size(), inside.size());
}

TEST(FlatFigure, TextsLieOverLinesDotsAndCircles)
{
    auto f = white_figure();
    flat_plot(f).elements.push_back(text_at(0.5, 0.5, "MMM", 30)); // added first, drawn last
    FigureLine band;
    band.points = {{0.2, 0.5}, {0.8, 0.5}};
    band.colour = kRed;
    // At 100 dpi the band is 40 * 100 / 72 = 55.6 pixels high and the dot below is 41.7 across,
    // both much taller than the 20 pixel region examined, so the region is solid red wherever no
    // letter covers it.
    band.width_pt = 40;
    flat_plot(f).elements.push_back(band);
    DotMarker dot;
    dot.centre = {0.5, 0.5};
    dot.diameter_pt = 30;
    dot.fill = dot.edge = kRed;
    flat_plot(f).elements.push_back(dot);
    const QImage img = render(f);
    const QRectF a = area_of(f);
    const QPointF c(a.left() + 0.5 * a.width(), a.top() + 0.5 * a.height());
    const QRect region = QRectF(c.x() - 30, c.y() - 10, 60, 20).toRect();
    int dark = 0, red = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            dark += is_dark(img.pixel(x, y));
            red += is_reddish(img.pixel(x, y));
        }
    EXPECT_GT(dark, 100); // the letters show through the band and the dot
    EXPECT_GT(red, 100); // and the band is there around them
}

TEST(FlatFigure, LinesDotsAndCirclesAreCutAtThePlotArea)
{
    auto f = white_figure();
    FigureLine line;
    // The elements are chosen to overrun the area on purpose: the line passes both sides, the dot
    // is centred on the right edge, and the circle of radius 0.6 about the middle reaches from
    // -0.1 to 1.1 in both directions.
    line.points = {{-1, 0.5}, {2, 0.5}};
    line.colour = kRed;
    line.width_pt = 3;
    flat_plot(f).elements.push_back(line);
    DotMarker dot;
    dot.centre = {1.0, 0.3};
    dot.diameter_pt = 20;
    dot.fill = dot.edge = kRed;
    flat_plot(f).elements.push_back(dot);
    CircleOutline circle;
    circle.centre = {0.5, 0.5};
    circle.radius = 0.6;
    circle.colour = kRed;
    circle.width_pt = 2;
    flat_plot(f).elements.push_back(circle);
    ReferenceLine ref;
    ref.orientation = ReferenceLine::Orientation::Vertical;
    ref.at = 0.25;
    ref.colour = kRed;
    ref.width_pt = 2;
    flat_plot(f).elements.push_back(ref);

    const QImage img = render(f);
    const QRectF a = area_of(f);
    // One box around the red of the whole picture is enough, because ink escaping on one side
    // pushes that side of the box outwards. The checks below allow about a pixel for smoothed
    // edges.
    const QRect red = box_of(img, [&](int x, int y) { return is_reddish(img.pixel(x, y)); });
    ASSERT_FALSE(red.isEmpty());
    EXPECT_GE(red.left(), std::floor(a.left()) - 1);
    EXPECT_LE(red.right(), std::ceil(a.right()) + 1);
    EXPECT_GE(red.top(), std::floor(a.top()) - 1);
    EXPECT_LE(red.bottom(), std::ceil(a.bottom()) + 1);
    // The line and the reference line reach the frame.
    EXPECT_LE(red.left(), a.left() + 2);
    EXPECT_GE(red.right(), a.right() - 2);
    EXPECT_LE(red.top(), a.top() + 2);
    EXPECT_GE(red.bottom(), a.bottom() - 2);
}

TEST(FlatFigure, HiddenAxesShowOnlyTitleRasterAndElements)
{
    auto f = flat_figure(
        10, 10, [](int, int) { return kGreen; }, -1, 1, -1, 1);
    // Limits wider than the raster leave a white margin inside the plot area, where a frame, tick
    // or grid line would be visible if it were still painted.
    flat_plot(f).x_limits = flat_plot(f).y_limits = AxisRange{-1.25, 1.25};
    flat_plot(f).axes_hidden = true;
    flat_plot(f).grid = true; // ignored with hidden axes
    f.title = "Hidden";
    DotMarker dot;
    dot.centre = {0, 0};
    flat_plot(f).elements.push_back(dot);
    flat_plot(f).elements.push_back(text_at(1.15, 0, "0°"));
    const QImage img = render(f);
    const QRectF a = area_of(f);
    FigureRenderer r(std::make_shared<const DiagramFigure>(f));
    const QRectF bounds = r.drawn_bounds({6.3, 6.3}, 100);

    // The raster covers -1 to 1 of an axis from -1.25 to 1.25, so it starts at 0.25 / 2.5 = 0.1 of
    // the area and ends at 0.9. The text at 1.15 sits at 2.4 / 2.5 = 0.96, in the margin to the
    // right.
    const QRectF raster_box(QPointF(a.left() + 0.1 * a.width(), a.top() + 0.1 * a.height()),
                            QPointF(a.left() + 0.9 * a.width(), a.top() + 0.9 * a.height()));
    const QRectF dot_box(a.center() - QPointF(8, 8), QSizeF(16, 16));
    // Each pixel is sorted by the first matching branch: above the area is title, the right margin
    // is the label, then raster interior, then the rest of the canvas. The ring of about a pixel
    // on either side of the raster's border falls in neither of the last two, as its colours may
    // be blended.
    int stray = 0, title_ink = 0, label_ink = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QPointF p(x + 0.5, y + 0.5);
            const QRgb c = img.pixel(x, y);
            if (p.y() < a.top()) {
                title_ink += !is_white(c);
            } else if (p.x() > raster_box.right() + 2 && p.x() < a.right()) {
                label_ink += !is_white(c); // the "0°" text
            } else if (raster_box.adjusted(1, 1, -1, -1).contains(p)) {
                if (!dot_box.contains(p) && c != qRgb(0, 255, 0))
                    ++stray; // a grid line or a frame
            } else if (!raster_box.adjusted(-1, -1, 1, 1).contains(p)) {
                if (!is_white(c))
                    ++stray; // frame, ticks, tick labels or axis labels
            }
        }
    EXPECT_EQ(stray, 0);
    EXPECT_GT(title_ink, 50);
    EXPECT_GT(label_ink, 10);
    EXPECT_TRUE(bounds.contains(ink_box(img)));
}

TEST(FlatFigure, GridLiesOverTheRasterAndUnderLines)
{
    auto f = flat_figure(10, 10, [](int, int) { return kBlue; });
    flat_plot(f).grid = true;
    FigureLine line;
    line.points = {{0, 0.55}, {1, 0.55}};
    line.colour = kRed;
    line.width_pt = 4;
    flat_plot(f).elements.push_back(line);
    const QImage with_grid = render(f);
    flat_plot(f).grid = false;
    const QImage without = render(f);
    const QRectF a = area_of(f);

    // Along the grid line at x = 0.6 (ticks go by 0.2) the blue is tinted
    // grey; without the grid it is not.
    const double x = a.left() + 0.6 * a.width();
    int tinted = 0;
    // Starts ten pixels below the top frame line and ends at 0.3 of the height, before the red
    // line, which lies 0.45 of the height below the top.
    for (int y = static_cast<int>(a.top() + 10); y < a.top() + 0.3 * a.height(); ++y) {
        const QRgb c = px(with_grid, x, y);
        EXPECT_EQ(px(without, x, y), qRgb(0, 0, 255));
        EXPECT_GT(qBlue(c), 200); // translucent: mostly the raster's blue
        // The raster has no red at all, so red in the pixel can only come from the grid. Just a
        // count is required, not a hit in each row, so a broken line would pass as well.
        tinted += qRed(c) > 20;
    }
    EXPECT_GT(tinted, 20);
    // Where the red line crosses the grid line it is pure red.
    EXPECT_EQ(px(with_grid, x, a.bottom() - 0.55 * a.height()), qRgb(255, 0, 0));

    // Ticks, tick labels and axis labels stay when the grid is off: outside
    // the plot area both pictures are the same.
    int differ = 0;
    // The one pixel rim around the area is left out because grid lines end there and may tint the
    // frame's edge.
    for (int y = 0; y < with_grid.height(); ++y)
        for (int xx = 0; xx < with_grid.width(); ++xx)
            if (!a.adjusted(-1, -1, 1, 1).contains(QPointF(xx + 0.5, y + 0.5)))
                differ += with_grid.pixel(xx, y) != without.pixel(xx, y);
    EXPECT_EQ(differ, 0);
    const QRect below =
        box_of(without, [&](int xx, int y) { return y > a.bottom() + 3 && !is_white(without.pixel(xx, y)); });
    EXPECT_GT(below.width(), 0.9 * a.width()); // tick labels from 0.0 to 1.0
}

TEST(FlatFigure, LayoutScalesWithResolutionAndIgnoresTheDevicesOwnDpi)
{
    auto f = flat_figure(
        50, 50,
        [](int j, int i) {
            return RGB{i / 49.0, j / 49.0, 0.3};
        },
        0, 0.8, 0, 0.85);
    f.title = "Yxy Diagram (Y=100)";
    flat_plot(f).grid = true;
    flat_plot(f).elements.push_back(text_at(0.0, 0.6, "500", 8));
    const auto shared = std::make_shared<const DiagramFigure>(f);
    // One renderer answers for several resolutions in turn, so a measurement kept from one and
    // wrongly used for another would break the ratios below.
    FigureRenderer r(shared);
    const QSizeF size(6.3, 6.3);

    const QRectF b100 = r.drawn_bounds(size, 100), b200 = r.drawn_bounds(size, 200);
    const QRectF b400 = r.drawn_bounds(size, 400);
    // Bounds are in pixels, so doubling the dpi should double each edge. The tolerance grows with
    // the factor: 4 pixels at 200 dpi and 8 at 400.
    for (auto [lo, hi, factor] : {std::tuple{b100, b200, 2.0}, std::tuple{b100, b400, 4.0}}) {
        // Within the pixel or two of rim that the bounds allow at each resolution.
        EXPECT_NEAR(hi.left(), lo.left() * factor, 2 * factor);
        EXPECT_NEAR(hi.top(), lo.top() * factor, 2 * factor);
        EXPECT_NEAR(hi.right(), lo.right() * factor, 2 * factor);
        EXPECT_NEAR(hi.bottom(), lo.bottom() * factor, 2 * factor);
    }
    const QRect ink100 = ink_box(render(r, size, 100)), ink200 = ink_box(render(r, size, 200));
    EXPECT_NEAR(ink200.left(), 2 * ink100.left(), 3);
    EXPECT_NEAR(ink200.top(), 2 * ink100.top(), 3);
    EXPECT_NEAR(ink200.width(), 2 * ink100.width(), 4);
    EXPECT_NEAR(ink200.height(), 2 * ink100.height(), 4);

    // The title alone: its ink grows with the resolution.
    const QRectF a100 = r.plot_area(size, 100), a200 = r.plot_area(size, 200);
    const QImage i100 = render(r, size, 100), i200 = render(r, size, 200);
    // (above the frame line, which is 0.8 pt wide)
    const QRect t100 = box_of(i100, [&](int x, int y) { return y < a100.top() - 2.8 && !is_white(i100.pixel(x, y)); });
    // The distance kept from the frame doubles with the resolution, from 2.8 to 5.6 pixels, so
    // both pictures are cut at the same height on the page and only the title remains.
    const QRect t200 = box_of(i200, [&](int x, int y) { return y < a200.top() - 5.6 && !is_white(i200.pixel(x, y)); });
    EXPECT_NEAR(t200.height(), 2.0 * t100.height(), 2);
    EXPECT_NEAR(t200.width(), 2.0 * t100.width(), 3);
    // 14 pt bold at 100 dpi: capitals about 0.72 em = 14 px high.
    EXPECT_NEAR(t100.height(), 14 * 100 / 72.0 * 0.93, 3); // "Yxy ... (Y=100)": cap height plus parentheses

    // A device's own logical dpi plays no part.
    const QImage at72 = render(r, size, 100, 72), at96 = render(r, size, 100, 96), at300 = render(r, size, 100, 300);
    // QImage equality compares size, format and pixels but not the stored dots per metre, so these
    // pictures are equal exactly when the painting is.
    EXPECT_EQ(at72, at96);
    EXPECT_EQ(at96, at300);
}

TEST(FlatFigure, DrawnBoundsHoldEverythingPaintedAndLittleMore)
{
    struct Case {
        const char* name;
        // Edits the standard 8 by 8 figure before it is handed to a renderer; the renderer then
        // holds a copy that no longer changes.
        std::function<void(DiagramFigure&)> change;
        bool tight; // the bounds' edges lie on ink
    };
    const Case cases[] = {
        {"plain", [](DiagramFigure&) {}, true},
        {"texts outside",
         [](DiagramFigure& f) {
             flat_plot(f).elements.push_back(text_at(-0.12, 0.5, "500"));
             flat_plot(f).elements.push_back(text_at(0.5, 1.13, "520"));
             flat_plot(f).elements.push_back(text_at(1.1, -0.1, "far corner"));
         },
         true},
        {"scaled ticks",
         [](DiagramFigure& f) {
             // Very large and very small ranges force the tick labels to cope with powers of ten.
             // The axes differ by a factor of 5e11, so equal aspect is switched off; otherwise the
             // box would shrink to a line.
             flat_plot(f).raster.x_last = 5e6;
             flat_plot(f).raster.y_first = -1e-5;
             flat_plot(f).raster.y_last = 0;
             flat_plot(f).equal_aspect = false;
         },
         true},
        {"hidden axes",
         [](DiagramFigure& f) {
             flat_plot(f).axes_hidden = true;
             flat_plot(f).elements.push_back(text_at(1.2, 0.5, "30°"));
         },
         false},
        {"no title or labels",
         [](DiagramFigure& f) {
             f.title.clear();
             flat_plot(f).x_label.clear();
             flat_plot(f).y_label.clear();
         },
         true},
    };
    for (const Case& c : cases)
        for (double dpi : {100.0, 400.0}) {
            // A new figure is built for each resolution as well, because `change` appends elements
            // and a reused figure would collect them twice.
            auto f = flat_figure(8, 8, [](int j, int i) { return RGB{i / 7.0, j / 7.0, 0.5}; });
            c.change(f);
            FigureRenderer r(std::make_shared<const DiagramFigure>(f));
            const QImage img = render(r, {6.4, 4.8}, dpi);
            const QRectF bounds = r.drawn_bounds({6.4, 4.8}, dpi);
            const QRect ink = ink_box(img);
            ASSERT_FALSE(ink.isEmpty()) << c.name;
            // QRect::right() is the last pixel inside, one less than the geometric edge.
            // Converting to QRectF keeps the width, so the comparison uses the outer edge, the
            // same value the message prints with + 1.
            EXPECT_TRUE(bounds.contains(QRectF(ink)))
                << c.name << " at " << dpi << ": bounds " << bounds.left() << "," << bounds.top() << " "
                << bounds.right() << "," << bounds.bottom() << " ink " << ink.left() << "," << ink.top() << " "
                << ink.right() + 1 << "," << ink.bottom() + 1;
            if (c.tight) {
                // A label's box reaches as high and low as "lp" does, so an
                // "x" leaves up to a quarter em of its box without ink.
                const double slack = 2 + 0.3 * 14 * dpi / 72;
                // The slack is 2 + 5.8 = 7.8 pixels at 100 dpi and 2 + 23.3 = 25.3 at 400.
                // Together with the containment check above, this stops the bounds from passing
                // simply by being huge.
                EXPECT_LT(ink.left() - bounds.left(), slack) << c.name << " at " << dpi;
                EXPECT_LT(ink.top() - bounds.top(), slack) << c.name << " at " << dpi;
                EXPECT_LT(bounds.right() - (ink.right() + 1), slack) << c.name << " at " << dpi;
                EXPECT_LT(bounds.bottom() - (ink.bottom() + 1), slack) << c.name << " at " << dpi;
            }
        }
}

TEST(FlatFigure, DegenerateFiguresPaintWithoutFault)
{
    auto line_through = [](std::vector<PointF> pts) {
        FigureLine l;
        l.points = std::move(pts);
        return l;
    };
    struct Case {
        const char* name;
        std::function<void(DiagramFigure&)> change;
    };
    const Case cases[] = {
        {"zero-width extent", [](DiagramFigure& f) { flat_plot(f).raster.x_first = flat_plot(f).raster.x_last = 0; }},
        {"zero-size extent",
         [](DiagramFigure& f) {
             flat_plot(f).raster.x_first = flat_plot(f).raster.x_last = 0;
             flat_plot(f).raster.y_first = flat_plot(f).raster.y_last = 0;
         }},
        {"zero-width explicit limits",
         [](DiagramFigure& f) {
             flat_plot(f).x_limits = AxisRange{3, 3};
         }},
        {"single row",
         [](DiagramFigure& f) {
             flat_plot(f).raster.rows = 1;
             // Shrinks the pixels to match the single row, so this is a valid raster of 1 by 6.
             // The "colours missing" case is the opposite: three pixels for a raster that claims
             // 36.
             flat_plot(f).raster.pixels.resize(static_cast<size_t>(flat_plot(f).raster.cols));
         }},
        {"single sample",
         [](DiagramFigure& f) {
             flat_plot(f).raster.rows = flat_plot(f).raster.cols = 1;
             flat_plot(f).raster.pixels.resize(1);
         }},
        {"no raster", [](DiagramFigure& f) { flat_plot(f).raster = ColourRaster{}; }},
        {"colours missing", [](DiagramFigure& f) { flat_plot(f).raster.pixels.resize(3); }},
        {"negative size", [](DiagramFigure& f) { flat_plot(f).raster.rows = -4; }},
        {"colours not numbers",
         [](DiagramFigure& f) {
             for (auto& p : flat_plot(f).raster.pixels)
                 p = raster_pixel(RGB{kNaN, kInf, -kInf});
         }},
        {"pixels not opaque",
         [](DiagramFigure& f) {
             // The alpha byte is 0x12, neither transparent nor opaque, which covers the values in
             // between.
             for (auto& p : flat_plot(f).raster.pixels)
                 p = 0x12345678u;
         }},
        {"extent not a number", [](DiagramFigure& f) { flat_plot(f).raster.x_last = kNaN; }},
        {"limits infinite",
         [](DiagramFigure& f) {
             flat_plot(f).y_limits = AxisRange{-kInf, kInf};
         }},
        {"limits beyond doubles",
         [](DiagramFigure& f) {
             // Both limits are finite, but their difference, 2e308, exceeds the largest double and
             // becomes infinite. A check of the end points alone would not catch it.
             flat_plot(f).x_limits = AxisRange{-1e308, 1e308};
         }},
        {"reversed limits",
         [](DiagramFigure& f) {
             flat_plot(f).x_limits = AxisRange{1, 0};
         }},
        {"tiny extent", [](DiagramFigure& f) { flat_plot(f).raster.x_last = 1e-300; }},
        {"elements not numbers",
         [&](DiagramFigure& f) {
             // Finite points lie on both sides of the bad ones, and (0.5, 0.5) stands alone
             // between two of them, so the line is broken into pieces that hold a single point.
             flat_plot(f).elements.push_back(line_through({{0, 0}, {kNaN, 0.5}, {0.5, 0.5}, {kInf, kInf}, {1, 1}}));
             flat_plot(f).elements.push_back(line_through({{kNaN, kNaN}}));
             flat_plot(f).elements.push_back(line_through({}));
             DotMarker d;
             d.centre = {kNaN, 0.5};
             flat_plot(f).elements.push_back(d);
             // The bad centre is put right before the diameter is spoiled, so each pushed element
             // carries one fault and is not skipped for another reason. The circle and the
             // reference line below follow the same pattern.
             d.centre = {0.5, 0.5};
             d.diameter_pt = kInf;
             flat_plot(f).elements.push_back(d);
             CircleOutline c;
             c.radius = kNaN;
             flat_plot(f).elements.push_back(c);
             c.radius = 0.3;
             c.centre = {-kInf, 0};
             flat_plot(f).elements.push_back(c);
             ReferenceLine r;
             r.at = kNaN;
             flat_plot(f).elements.push_back(r);
             r.at = 0.5;
             r.width_pt = kNaN;
             flat_plot(f).elements.push_back(r);
             flat_plot(f).elements.push_back(text_at(kNaN, 0.5, "lost"));
             flat_plot(f).elements.push_back(text_at(0.5, 0.5, "size", kNaN));
             flat_plot(f).elements.push_back(text_at(0.5, 0.5, "", 10));
         }},
        {"huge coordinates",
         [&](DiagramFigure& f) {
             // These values are finite, so a check for NaN or infinity lets them through, yet they
             // map to positions far beyond what pixel coordinates can hold.
             flat_plot(f).elements.push_back(line_through({{-1e300, 0.5}, {1e300, 0.6}}));
             CircleOutline c;
             // The lowest point of this circle is at y = 1e12 + 0.5 - 1e12 = 0.5, so an almost
             // straight piece of a gigantic outline crosses the middle of the plot.
             c.centre = {0.5, 1e12 + 0.5};
             c.radius = 1e12;
             flat_plot(f).elements.push_back(c);
             flat_plot(f).elements.push_back(text_at(1e200, 0.5, "far away"));
         }},
        {"bad typography",
         [](DiagramFigure& f) {
             f.typography.title.size_pt = kNaN;
             f.typography.tick_label.size_pt = 0;
             f.typography.axis_label.family = "No Such Family";
         }},
        {"invalid UTF-8 text", [](DiagramFigure& f) { f.title = "bad \xff\xfe title"; }},
    };
    for (const Case& c : cases) {
        auto f = flat_figure(6, 6, [](int, int) { return kWhite; });
        // Set before `change` runs, so the grid and its ticks are worked out for the spoiled
        // ranges too, while a case could still override it.
        flat_plot(f).grid = true;
        c.change(f);
        FigureRenderer r(std::make_shared<const DiagramFigure>(f));
        const QImage img = render(r, {6.4, 4.8}, 100);
        const QRectF bounds = r.drawn_bounds({6.4, 4.8}, 100);
        const QRectF area = r.plot_area({6.4, 4.8}, 100);
        // Checked first, and fatal, because the containment test that follows has no meaning with
        // bounds that are not finite.
        ASSERT_TRUE(std::isfinite(bounds.left()) && std::isfinite(bounds.right()) && std::isfinite(bounds.top()) &&
                    std::isfinite(bounds.bottom()))
            << c.name;
        const QRect ink = ink_box(img);
        EXPECT_TRUE(bounds.contains(QRectF(ink)))
            << c.name << ": bounds " << bounds.left() << "," << bounds.top() << " " << bounds.right() << ","
            << bounds.bottom() << " ink " << ink.left() << "," << ink.top() << " " << ink.right() + 1 << ","
            << ink.bottom() + 1;
        EXPECT_TRUE(area.left() >= 0 && area.right() <= 640 && area.top() >= 0 && area.bottom() <= 480) << c.name;
        // The sum is tested instead of each side, because an extent with no width may shrink the
        // equal-aspect box to a line and that is accepted.
        EXPECT_GT(area.width() + area.height(), 0) << c.name;
        // The frame is still there.
        EXPECT_TRUE(is_dark(px(img, area.center().x(), area.bottom()))) << c.name;

        // Vector output sees the same coordinates: none may be NaN or infinite.
        QBuffer svg;
        svg.open(QIODevice::WriteOnly);
        QSvgGenerator gen;
        gen.setOutputDevice(&svg);
        gen.setResolution(100);
        gen.setSize(QSize(640, 480));
        {
            // The painter has its own scope because QSvgGenerator completes the document when
            // painting ends; reading the buffer earlier would miss it.
            QPainter p(&gen);
            r.paint(p, {6.4, 4.8}, 100);
        }
        // Lower case catches spellings such as "NaN" and "INF". The search covers the whole
        // document, including any text written into it, so titles, labels and font names used in
        // the cases must not contain these letters.
        const QByteArray out = svg.data().toLower();
        EXPECT_FALSE(out.contains("nan")) << c.name;
        EXPECT_FALSE(out.contains("inf")) << c.name;
    }
}

TEST(FlatFigure, AllMaskedRasterKeepsItsDecorations)
{
    const auto f = white_figure();
    const QImage img = render(f);
    const QRectF a = area_of(f);
    // The area is drawn in by three pixels to skip the frame line. The raster is white and the
    // figure has neither grid nor elements, so nothing may remain inside.
    const QRect inside = box_of(img, [&](int x, int y) {
        return a.adjusted(3, 3, -3, -3).contains(QPointF(x + 0.5, y + 0.5)) && !is_white(img.pixel(x, y));
    });
    EXPECT_TRUE(inside.isEmpty());
    EXPECT_TRUE(is_dark(px(img, a.center().x(), a.top())));
    EXPECT_TRUE(is_dark(px(img, a.left(), a.center().y())));
    const QRect below = box_of(img, [&](int x, int y) { return y > a.bottom() + 3 && !is_white(img.pixel(x, y)); });
    const QRect above = box_of(img, [&](int x, int y) { return y < a.top() - 3 && !is_white(img.pixel(x, y)); });
    EXPECT_GT(below.width(), 0.9 * a.width()); // tick labels
    // Tick labels alone are one line of text; more than 20 pixels of ink height at 100 dpi needs
    // the axis label as well.
    EXPECT_GT(below.height(), 20); // and the axis label under them
    EXPECT_FALSE(above.isEmpty()); // title
}

TEST(FlatFigure, NothingToPaintOnAnEmptyCanvas)
{
    FigureRenderer r(std::make_shared<const DiagramFigure>(white_figure()));
    // The image is made by hand because render() derives its size from the canvas, and a NaN or
    // infinite size cannot be converted to an integer.
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::gray);
    QPainter p(&img);
    for (QSizeF s : {QSizeF(0, 0), QSizeF(-1, 3), QSizeF(kNaN, 1), QSizeF(kInf, kInf)}) {
        r.paint(p, s, 100);
        EXPECT_TRUE(r.drawn_bounds(s, 100).isEmpty());
    }
    // Here the size is good and the resolution is not, so each of the two arguments is shown to be
    // checked.
    r.paint(p, {1, 1}, kNaN);
    r.paint(p, {1, 1}, 0);
    EXPECT_TRUE(r.drawn_bounds({1, 1}, -5).isEmpty());
    p.end();
    // The pixel is still grey, so paint() returned before even its white background fill.
    EXPECT_EQ(img.pixel(5, 5), QColor(Qt::gray).rgb());

    // A renderer given no figure paints an empty one.
    FigureRenderer none(nullptr);
    // A null figure is allowed: the renderer falls back to one without content, which still has
    // bounds because a frame and ticks need no data.
    EXPECT_FALSE(none.drawn_bounds({2, 2}, 100).isEmpty());
}

TEST(PaintTarget, EveryDeviceIsClassifiedTheSameForEveryLayer)
{
    // Pixels only from the raster engine, with its picture for the raster's
    // straight write; text as text only in PDF and SVG, and outlines there
    // when asked for; a recording keeps shapes and gets outlines.
    QImage image(8, 8, QImage::Format_RGB32);
    QPicture picture;
    QBuffer svg_bytes, pdf_bytes;
    // The buffers are opened before painting starts, since the SVG and PDF devices write into
    // them. They are declared ahead of those devices and therefore outlive them.
    svg_bytes.open(QIODevice::WriteOnly);
    pdf_bytes.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&svg_bytes);
    svg.setSize(QSize(8, 8));
    QPdfWriter pdf(&pdf_bytes);
    struct Case {
        const char* name;
        QPaintDevice* device;
        TargetKind kind;
        TextOutput text;
    };
    const Case cases[] = {
        {"image", &image, TargetKind::Pixels, TextOutput::Outlines},
        {"picture", &picture, TargetKind::Picture, TextOutput::Outlines},
        {"svg", &svg, TargetKind::Svg, TextOutput::Text},
        {"pdf", &pdf, TargetKind::Pdf, TextOutput::Text},
    };
    for (const Case& c : cases) {
        // Each painter ends with its round of the loop. It must have begun successfully, hence the
        // check that follows, because the target is worked out from the active painter.
        QPainter p(c.device);
        ASSERT_TRUE(p.isActive()) << c.name;
        const PaintTarget target = paint_target(p);
        EXPECT_EQ(target.kind, c.kind) << c.name;
        EXPECT_EQ(target.pixels(), c.kind == TargetKind::Pixels) << c.name;
        EXPECT_EQ(target.text, c.text) << c.name;
        // The second argument asks for outlines. It changes the answer for SVG and PDF and leaves
        // it as it was for the image and the recording.
        EXPECT_EQ(paint_target(p, true).text, TextOutput::Outlines) << c.name;
        // For the image the target must point at the very object being painted, not at a copy, as
        // a direct write would otherwise be lost. For the other devices the pointer is null.
        EXPECT_EQ(static_cast<QPaintDevice*>(target.image), c.device == &image ? c.device : nullptr) << c.name;
    }
}
