#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>

#include <gtest/gtest.h>

#include "diagrams/builders.h"
#include "figure_parts.h"
#include "plot/cell_raster.h"
#include "plot/solid_area.h"
#include "plot/style.h"

using namespace virelle;
using plot::PlotStyle;
using plot::SolidArea;
using plot::View3D;
using virelle::testing::solid_plot;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The canvas as the window paints it: white, then the plot area.
QImage render(SolidArea& area, int px = 630, double dpi = 100, View3D view = {})
{
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    area.paint(p, QRectF(0, 0, px, px), dpi, view);
    return img;
}

QImage render(const DiagramFigure& fig, int px = 630, double dpi = 100, View3D view = {})
{
    SolidArea area(fig);
    return render(area, px, dpi, view);
}

// A flat n x n grid of cells at height z over 0..1 x 0..1, one colour.
ColourSurface plane(double z, RGB colour, int n = 1)
{
    ColourSurface s;
    s.rows = s.cols = n + 1;
    std::vector<double> x, y;
    for (int r = 0; r <= n; ++r)
        for (int c = 0; c <= n; ++c) {
            x.push_back(static_cast<double>(c) / n);
            y.push_back(static_cast<double>(r) / n);
            s.z.push_back(z);
            s.colours.push_back(colour);
        }
    s.x = shared_values(std::move(x));
    s.y = shared_values(std::move(y));
    return s;
}

// Shared values with a change made to a copy of them.
template <typename Change>
SharedValues changed(const SharedValues& values, Change change)
{
    std::vector<double> copy = *values;
    change(copy);
    return shared_values(std::move(copy));
}

DiagramFigure solid(std::vector<ColourSurface> surfaces)
{
    DiagramFigure f;
    f.plot.emplace<SolidPlot>();
    f.title = "Solid";
    solid_plot(f).x_label = "X";
    solid_plot(f).y_label = "Y";
    solid_plot(f).z_label = "Z";
    solid_plot(f).surfaces = std::move(surfaces);
    return f;
}

DiagramSettings cylinder(double start, double end)
{
    DiagramSettings s;
    s.start_angle = start;
    s.end_angle = end;
    return s;
}

int count(const QImage& img, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixel(x, y) == colour;
    return n;
}

bool neutral(QRgb c)
{
    return std::abs(qRed(c) - qGreen(c)) <= 1 && std::abs(qGreen(c) - qBlue(c)) <= 1;
}

int chroma(QRgb c)
{
    return std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)});
}

// Light greys in the picture and how many pixels each covers: the panes.
std::map<int, int> pane_greys(const QImage& img)
{
    std::map<int, int> greys;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            if (neutral(c) && qRed(c) >= 240 && qRed(c) <= 250)
                ++greys[qRed(c)];
        }
    std::erase_if(greys, [](const auto& g) { return g.second < 2000; });
    return greys;
}

} // namespace

TEST(SolidArea, DefaultCylinderIsDrawnInItsBox)
{
    const DiagramFigure fig = build_HSV_cylinder(DiagramSettings{});
    SolidArea area(fig);
    const QImage img = render(area);

    int coloured = 0, dark = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            coloured += chroma(img.pixel(x, y)) > 100;
            dark += img.pixel(x, y) == qRgb(0, 0, 0);
        }
    EXPECT_GT(coloured, 630 * 630 / 20); // the discs
    EXPECT_GT(dark, 500); // axis lines, ticks, text, the black lowest disc
    EXPECT_EQ(pane_greys(img).size(), 3u) << "three shaded panes";

    // Everything drawn lies inside the reported bounds, which lie inside the canvas.
    const QRectF bounds = area.drawn_bounds(QRectF(0, 0, 630, 630), 100, {});
    EXPECT_TRUE(QRectF(0, 0, 630, 630).contains(bounds));
    const QRect inner = bounds.toAlignedRect();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (!inner.contains(x, y)) {
                ASSERT_EQ(img.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
            }
    // The square box fills the height of the subplot area (0.11..0.88 of the
    // canvas); the title sits above it.
    EXPECT_LT(bounds.top(), 0.12 * 630 - 6 * 100 / 72.0 - 8);
    EXPECT_GE(bounds.bottom(), 0.89 * 630 - 0.5);
}

TEST(SolidArea, NearerSurfaceHidesFartherOneWhateverTheirOrder)
{
    const RGB red{1, 0, 0}, blue{0, 0, 1};
    const QRgb pure_red = qRgb(255, 0, 0), pure_blue = qRgb(0, 0, 255);
    struct Case {
        double elevation;
        bool red_nearer;
        bool farther_hidden; // looking straight at the planes
    };
    const Case cases[] = {
        {90, true, true}, {60, true, false}, {25, true, false}, {-60, false, false}, {-90, false, true}};
    for (const Case& c : cases) {
        const View3D view{c.elevation, -60};
        for (int cells : {1, 6}) {
            const QImage up = render(solid({plane(1, red, cells), plane(0, blue, cells)}), 400, 100, view);
            const QImage down = render(solid({plane(0, blue, cells), plane(1, red, cells)}), 400, 100, view);
            EXPECT_TRUE(up == down) << "list order must not matter, elevation " << c.elevation;
            const QImage alone = render(solid({plane(c.red_nearer ? 1 : 0, c.red_nearer ? red : blue, cells),
                                               plane(c.red_nearer ? 0 : 1, RGB{1, 1, 1}, 1)}),
                                        400, 100, view);
            const QRgb near = c.red_nearer ? pure_red : pure_blue, far = c.red_nearer ? pure_blue : pure_red;
            EXPECT_GT(count(up, near), 1000) << c.elevation;
            // Every pixel the nearer plane covers alone, it still covers.
            EXPECT_EQ(count(up, near), count(alone, near)) << c.elevation;
            if (c.farther_hidden) {
                EXPECT_EQ(count(up, far), 0) << c.elevation;
            } else {
                EXPECT_GT(count(up, far), 100) << c.elevation;
            }
        }
    }
}

TEST(SolidArea, NeighbouringCellsLeaveNoSeams)
{
    // One plane drawn as a single cell and as 40 x 40 cells: every pixel
    // that the single cell covers fully must be fully covered by the grid too.
    const RGB green{0, 0.5, 0};
    const QRgb pure = qRgb(0, 128, 0);
    for (const View3D view : {View3D{}, View3D{25, 37}, View3D{70, -130}}) {
        for (double dpi : {100.0, 400.0}) {
            const int px = static_cast<int>(6.3 * dpi);
            const QImage one = render(solid({plane(0.5, green, 1)}), px, dpi, view);
            const QImage many = render(solid({plane(0.5, green, 40)}), px, dpi, view);
            int full = 0, broken = 0;
            for (int y = 0; y < px; ++y)
                for (int x = 0; x < px; ++x)
                    if (one.pixel(x, y) == pure) {
                        ++full;
                        broken += many.pixel(x, y) != pure;
                    }
            EXPECT_GT(full, px * px / 20);
            EXPECT_EQ(broken, 0) << "seams at dpi " << dpi << ", view " << view.elevation_deg;
        }
    }
}

TEST(SolidArea, EqualAnglesDrawTheEmptyBox)
{
    for (double angle : {0.0, 0.5, 1.0, 2.0}) {
        const DiagramFigure fig = build_HSV_cylinder(cylinder(angle, angle));
        const QImage img = render(fig);
        int colourful = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                colourful += !neutral(img.pixel(x, y));
        EXPECT_EQ(colourful, 0) << "cells without area draw nothing, angle " << angle;
        EXPECT_EQ(pane_greys(img).size(), 3u) << angle;
        EXPECT_GT(count(img, qRgb(0, 0, 0)), 200) << "axis lines and labels, angle " << angle;
    }
}

TEST(SolidArea, RepaintsMatchAfterViewAndSizeChanges)
{
    const DiagramFigure fig = build_HSV_cylinder(DiagramSettings{});
    SolidArea area(fig);
    const QImage first = render(area);
    EXPECT_TRUE(render(area) == first);
    const QImage turned = render(area, 630, 100, View3D{10, 30});
    EXPECT_FALSE(turned == first);
    EXPECT_TRUE(render(area, 500, 100) != first);
    EXPECT_TRUE(render(area) == first) << "back to the first view and size";
    SolidArea fresh(fig);
    EXPECT_TRUE(render(fresh, 630, 100, View3D{10, 30}) == turned);
}

TEST(SolidArea, LayoutScalesWithDpi)
{
    const DiagramFigure fig = build_HSV_cylinder(DiagramSettings{});
    SolidArea area(fig);
    const QRectF at100 = area.drawn_bounds(QRectF(0, 0, 630, 630), 100, {});
    const QRectF at400 = area.drawn_bounds(QRectF(0, 0, 2520, 2520), 400, {});
    EXPECT_NEAR(at400.left(), 4 * at100.left(), 8);
    EXPECT_NEAR(at400.top(), 4 * at100.top(), 8);
    EXPECT_NEAR(at400.right(), 4 * at100.right(), 8);
    EXPECT_NEAR(at400.bottom(), 4 * at100.bottom(), 8);
    // The picture itself: the same share of coloured pixels.
    const auto share = [](const QImage& img) {
        double n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += chroma(img.pixel(x, y)) > 100;
        return n / (static_cast<double>(img.width()) * img.height());
    };
    EXPECT_NEAR(share(render(area, 2520, 400)), share(render(area)), 0.005);
}

TEST(SolidArea, VectorTargetsGetShapes)
{
    const DiagramFigure fig = build_HSV_cylinder(DiagramSettings{});
    SolidArea area(fig);
    QPicture picture;
    {
        QPainter p(&picture);
        area.paint(p, QRectF(0, 0, 630, 630), 100, {});
    }
    QImage img(630, 630, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        picture.play(&p);
    }
    int coloured = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            coloured += chroma(img.pixel(x, y)) > 100;
    EXPECT_GT(coloured, 630 * 630 / 20);
}

TEST(SolidArea, BadInputNeverCrashes)
{
    ColourSurface holes = plane(0.5, {0.2, 0.4, 0.6}, 8);
    holes.x = changed(holes.x, [](std::vector<double>& x) { x[10] = kNaN; });
    holes.z[20] = std::numeric_limits<double>::infinity();
    holes.colours[30] = {kNaN, 0, 0};
    holes.colours[40] = {2, -1, 0.5}; // out of range: clipped when painted
    ColourSurface short_arrays = plane(0, {1, 0, 0}, 3);
    short_arrays.z.pop_back();
    ColourSurface one_row = plane(0, {1, 0, 0}, 3);
    one_row.rows = 1;
    one_row.cols = static_cast<int>(one_row.x->size());
    ColourSurface all_nan = plane(0, {1, 0, 0}, 2);
    all_nan.x = changed(all_nan.x, [](std::vector<double>& x) { std::fill(x.begin(), x.end(), kNaN); });
    ColourSurface huge = plane(0, {0, 1, 0}, 2);
    huge.x = changed(huge.x, [](std::vector<double>& x) { x[0] = 1e300; });
    huge.y = changed(huge.y, [](std::vector<double>& y) { y[4] = -1e300; });
    ColourSurface overflow = plane(0, {0, 1, 0}, 2);
    overflow.z[0] = std::numeric_limits<double>::max();
    overflow.z[1] = -std::numeric_limits<double>::max();

    const std::vector<DiagramFigure> figures = {
        solid({}),        solid({holes}),    solid({short_arrays}),
        solid({one_row}), solid({all_nan}),  solid({ColourSurface{}}),
        solid({huge}),    solid({overflow}), solid({holes, all_nan, one_row, short_arrays}),
    };
    for (size_t n = 0; n < figures.size(); ++n) {
        SolidArea area(figures[n]);
        const QImage img = render(area);
        EXPECT_EQ(pane_greys(img).size(), 3u) << "figure " << n;
        const QRectF b = area.drawn_bounds(QRectF(0, 0, 630, 630), 100, {});
        EXPECT_TRUE(std::isfinite(b.width()) && b.width() > 0) << "figure " << n;
        for (const View3D v : {View3D{kNaN, kNaN}, View3D{90, 0}, View3D{-90, 45}, View3D{180, 720}, View3D{0, 0}})
            render(area, 300, 100, v);
    }
    // A figure with holes still shows the rest of its cells.
    EXPECT_GT(count(render(solid({holes})), qRgb(51, 102, 153)), 1000);

    // Canvases without size and meaningless resolutions draw nothing.
    // The area keeps a reference to its figure, so the figure must outlive it.
    const DiagramFigure small = solid({plane(0, {1, 0, 0}, 2)});
    SolidArea area(small);
    QImage img(100, 100, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    for (const QRectF& canvas : {QRectF(0, 0, 0, 0), QRectF(0, 0, -5, 100), QRectF(0, 0, kNaN, 100)})
        area.paint(p, canvas, 100, {});
    for (double dpi : {0.0, -100.0, kNaN, std::numeric_limits<double>::infinity()})
        area.paint(p, QRectF(0, 0, 100, 100), dpi, {});
    p.end();
    EXPECT_EQ(count(img, qRgb(255, 255, 255)), 100 * 100);
    EXPECT_TRUE(area.drawn_bounds(QRectF(0, 0, 0, 0), 100, {}).isNull());
}

TEST(SolidArea, ScaledPainterGetsCellsAtDeviceResolution)
{
    // A HiDPI canvas: 630 logical pixels on 1260 device pixels must show what
    // a 1260-pixel canvas at twice the dpi shows, not an enlarged picture.
    const DiagramFigure fig = build_HSV_cylinder(DiagramSettings{});
    SolidArea area(fig);
    QImage hidpi(1260, 1260, QImage::Format_ARGB32_Premultiplied);
    hidpi.setDevicePixelRatio(2);
    hidpi.fill(Qt::white);
    {
        QPainter p(&hidpi);
        area.paint(p, QRectF(0, 0, 630, 630), 100, {});
    }
    const QImage direct = render(area, 1260, 200);
    int same = 0, cells = 0;
    for (int y = 0; y < 1260; ++y)
        for (int x = 0; x < 1260; ++x)
            if (chroma(direct.pixel(x, y)) > 30) {
                ++cells;
                same += hidpi.pixel(x, y) == direct.pixel(x, y);
            }
    EXPECT_GT(cells, 100000);
    EXPECT_GT(same, cells * 999 / 1000);
}

namespace {

// Room between two boxes; 0 when they touch or overlap.
double clearance(const QRectF& a, const QRectF& b)
{
    const double dx = std::max({0.0, a.left() - b.right(), b.left() - a.right()});
    const double dy = std::max({0.0, a.top() - b.bottom(), b.top() - a.bottom()});
    return std::hypot(dx, dy);
}

// Digits after the decimal point: one number format per axis.
qsizetype decimals(const QString& label)
{
    const qsizetype dot = label.indexOf(u'.');
    return dot < 0 ? 0 : label.size() - dot - 1;
}

} // namespace

TEST(SolidArea, TickLabelsNeverTouch)
{
    // Paper sizes and views a drag reaches: the labels of every axis keep
    // 0.3 em apart from each other and from the other axes' labels. An axis
    // seen end-on may lose its labels; every other keeps at least two.
    const DiagramFigure fig = build_HSV_cylinder(DiagramSettings{});
    SolidArea area(fig);
    struct Case {
        View3D view;
        std::array<int, 3> least_labels;
    };
    const Case cases[] = {
        {{}, {2, 2, 2}},         {{48, -85}, {2, 2, 2}}, {{10, 30}, {2, 2, 2}},
        {{60, -130}, {2, 2, 2}}, {{20, 160}, {2, 2, 2}}, {{-25, -20}, {2, 2, 2}},
        {{0, 0}, {0, 2, 2}},     {{0, -90}, {2, 0, 2}},  {{90, -60}, {2, 2, 0}},
    };
    for (const double inches : {4.0, 6.3, 9.0})
        for (const double dpi : {100.0, 400.0})
            for (const auto& [view, least_labels] : cases) {
                const int px = static_cast<int>(std::lround(inches * dpi));
                const QRectF canvas(0, 0, px, px);
                const auto labels = area.tick_labels(canvas, dpi, view);
                const std::string where = std::to_string(inches) + " in at " + std::to_string(dpi) + " dpi, view " +
                    std::to_string(view.elevation_deg) + "/" + std::to_string(view.azimuth_deg);

                // The boxes are those of the painted texts: at least as wide
                // as the ink of the text in the figure's font, and inside the
                // drawn bounds. Texts are drawn as outlines taken at a large
                // size and scaled (so that every resolution shows the same
                // proportions), so the ink is measured the same way.
                const double size_px = fig.typography.tick_label.size_pt * dpi / 72;
                QFont font(QString::fromStdString(fig.typography.tick_label.family));
                font.setHintingPreference(QFont::PreferNoHinting);
                font.setPixelSize(1000);
                const QRectF bounds = area.drawn_bounds(canvas, dpi, view);
                std::map<int, int> per_axis;
                std::map<int, std::set<qsizetype>> formats;
                for (const auto& l : labels) {
                    ++per_axis[l.axis];
                    formats[l.axis].insert(decimals(l.text));
                    QPainterPath ink;
                    ink.addText(0, 0, font, l.text);
                    EXPECT_GE(l.box.width(), ink.boundingRect().width() * size_px / 1000 - 0.05)
                        << l.text.toStdString() << ", " << where;
                    EXPECT_GE(l.box.height(), 0.9 * size_px) << where; // ascent and descent of "lp"
                    EXPECT_TRUE(bounds.contains(l.box)) << l.text.toStdString() << ", " << where;
                }
                for (int axis = 0; axis < 3; ++axis) {
                    EXPECT_GE(per_axis[axis], least_labels[axis]) << "axis " << axis << ", " << where;
                    EXPECT_LE(formats[axis].size(), 1u) << "axis " << axis << ", " << where;
                }

                const double gap = 0.3 * fig.typography.tick_label.size_pt * dpi / 72;
                for (size_t a = 0; a < labels.size(); ++a)
                    for (size_t b = a + 1; b < labels.size(); ++b)
                        EXPECT_GE(clearance(labels[a].box, labels[b].box), gap - 0.5)
                            << labels[a].text.toStdString() << " (axis " << labels[a].axis << ") and "
                            << labels[b].text.toStdString() << " (axis " << labels[b].axis << "), " << where;
            }
}

namespace {

using Role = plot::TextRole;

std::string describe(const plot::TextBox& t)
{
    static const char* const roles[] = {"tick label", "offset", "axis name", "title", "text"};
    return std::string(roles[static_cast<int>(t.role)]) + " \"" + t.text.toStdString() + "\" (axis " +
        std::to_string(t.axis) + ")";
}

} // namespace

TEST(SolidArea, TextBoxesHoldThePaintedText)
{
    // Texts in red, so that their ink can be told from lines and panes: each
    // box holds ink, and all the ink of the texts lies in their boxes. A
    // tilted blue plane spans 0 to 5e6 upwards (a scale text), the axis
    // names are long enough to turn along their axes, and the small canvases
    // make the layout move and shrink to fit.
    DiagramFigure fig = solid({plane(0, {0, 0, 1}, 4)});
    SolidPlot& plot = solid_plot(fig);
    for (size_t n = 0; n < plot.surfaces[0].z.size(); ++n)
        plot.surfaces[0].z[n] = 5e6 * (*plot.surfaces[0].x)[n];
    plot.x_label = "Saturation";
    plot.y_label = "Saturation";
    plot.z_label = "Value";
    PlotStyle style;
    style.text = RGB{1, 0, 0};
    SolidArea area(fig, style);
    const auto red = [](QRgb c) { return qRed(c) > qGreen(c) + 80 && qRed(c) > qBlue(c) + 80; };
    struct Case {
        View3D view;
        int px;
    };
    for (const auto& [view, px] :
         {Case{{}, 630}, Case{{48, -85}, 630}, Case{{-25, -20}, 400}, Case{{90, -60}, 400}, Case{{20, 160}, 300}}) {
        const std::string where = "view " + std::to_string(view.elevation_deg) + "/" +
            std::to_string(view.azimuth_deg) + ", " + std::to_string(px) + " px";
        const QImage img = render(area, px, 100, view);
        const auto texts = area.texts(QRectF(0, 0, px, px), 100, view);
        ASSERT_GE(texts.size(), 8u) << where;
        EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const auto& t) { return t.role == Role::Offset; }), 1)
            << where;
        for (const auto& t : texts) {
            const QRect r = t.box.toAlignedRect() & img.rect();
            int ink = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    ink += red(img.pixel(x, y));
            EXPECT_GT(ink, 5) << describe(t) << ", " << where;
        }
        int stray = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                if (!red(img.pixel(x, y)))
                    continue;
                const QRectF pixel(x, y, 1, 1);
                stray += std::none_of(texts.begin(), texts.end(),
                                      [&](const auto& t) { return t.box.adjusted(-1, -1, 1, 1).contains(pixel); });
            }
        EXPECT_EQ(stray, 0) << "text ink outside every text box, " << where;
    }
}

TEST(SolidArea, TheDevicesOwnDpiPlaysNoPart)
{
    // The same canvas at 100 dpi on images that report 72, 96 and 300 dots
    // per inch: the same picture.
    const DiagramFigure fig = build_HSV_cylinder(DiagramSettings{});
    SolidArea area(fig);
    const auto on_device = [&](int device_dpi) {
        QImage img(630, 630, QImage::Format_ARGB32_Premultiplied);
        const int dpm = static_cast<int>(std::lround(device_dpi / 0.0254));
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        img.fill(Qt::white);
        QPainter p(&img);
        area.paint(p, QRectF(0, 0, 630, 630), 100, {});
        return img;
    };
    const QImage at72 = on_device(72), at96 = on_device(96), at300 = on_device(300);
    EXPECT_EQ(at72.logicalDpiY(), 72);
    EXPECT_TRUE(at72 == at96);
    EXPECT_TRUE(at96 == at300);
}

TEST(SolidArea, TextsNeverTouchAndStayOnTheCanvas)
{
    // Views a drag reaches, end-on ones included, on small, usual and large
    // paper: tick labels, axis names and the title keep 0.3 em apart, lie on
    // the canvas (the window cuts everything beyond it) and inside the drawn
    // bounds, which hold every painted pixel.
    const DiagramFigure fig = build_HSV_cylinder(DiagramSettings{});
    SolidArea area(fig);
    const View3D views[] = {{},        {48, -85}, {90, -60}, {-25, -20}, {10, 30}, {60, -130},
                            {20, 160}, {0, 0},    {0, -90},  {-90, 30},  {90, 0},  {-60, 120}};
    for (const double inches : {4.0, 6.3, 9.0})
        for (const double dpi : {100.0, 400.0})
            for (const View3D& view : views) {
                const int px = static_cast<int>(std::lround(inches * dpi));
                const QRectF canvas(0, 0, px, px);
                const std::string where = std::to_string(inches) + " in at " + std::to_string(dpi) + " dpi, view " +
                    std::to_string(view.elevation_deg) + "/" + std::to_string(view.azimuth_deg);
                const auto texts = area.texts(canvas, dpi, view);
                const QRectF bounds = area.drawn_bounds(canvas, dpi, view);
                EXPECT_TRUE(canvas.contains(bounds)) << where;

                std::map<Role, int> per_role;
                for (const auto& t : texts) {
                    ++per_role[t.role];
                    EXPECT_TRUE(canvas.contains(t.box)) << describe(t) << " leaves the canvas, " << where;
                    EXPECT_TRUE(bounds.contains(t.box)) << describe(t) << ", " << where;
                }
                EXPECT_EQ(per_role[Role::Title], 1) << where;
                EXPECT_EQ(per_role[Role::AxisLabel], 3) << where;
                EXPECT_GE(per_role[Role::TickLabel], 4) << where;

                const double gap = 0.3 * fig.typography.tick_label.size_pt * dpi / 72;
                for (size_t a = 0; a < texts.size(); ++a)
                    for (size_t b = a + 1; b < texts.size(); ++b)
                        EXPECT_GE(clearance(texts[a].box, texts[b].box), gap - 0.5)
                            << describe(texts[a]) << " and " << describe(texts[b]) << ", " << where;

                if (dpi > 100)
                    continue; // the pixels once per view and paper
                const QImage img = render(area, px, dpi, view);
                const QRect inner = bounds.toAlignedRect();
                int outside = 0;
                for (int y = 0; y < img.height(); ++y)
                    for (int x = 0; x < img.width(); ++x)
                        outside += !inner.contains(x, y) && img.pixel(x, y) != qRgb(255, 255, 255);
                EXPECT_EQ(outside, 0) << "pixels drawn outside the bounds, " << where;
            }
}

TEST(SolidArea, VisibleCellsAreThoseNotWhollyUnderLaterOnes)
{
    // Painted in order on a 20 x 20 picture: A, then B inside it, then C over
    // the left half of everything, then D beyond the picture, then E, which
    // covers B exactly.
    const auto square = [](float x0, float y0, float x1, float y1) {
        return plot::CellQuad{{x0, x1, x1, x0}, {y0, y0, y1, y1}, 0xff000000u};
    };
    const std::vector<plot::CellQuad> cells = {
        square(0, 0, 20, 20), square(12, 4, 16, 8), square(0, 0, 10, 20), square(30, 30, 40, 40), square(12, 4, 16, 8),
    };
    const plot::CellVisibility v = plot::visible_cells(cells, plot::PlaneToPixels{}, QSize(20, 20));
    EXPECT_EQ(v.covered, (std::vector<std::uint32_t>{400, 16, 200, 0, 16}));
    EXPECT_EQ(v.shown, (std::vector<std::uint32_t>{184, 0, 200, 0, 16}));
    // So C and E have nothing over them, A shows in part, B and D not at all.
}

TEST(SolidArea, CellsHiddenByNearerOnesChangeNoPixel)
{
    // render_cells works from the nearest cell back and passes over cells
    // whose every sample is taken already. Against each cell rendered alone
    // and laid over the picture in order, at one sample a pixel: the same
    // picture, also where many cells lie under others, where cells cross
    // themselves and where they reach beyond the clip.
    std::uint32_t seed = 12345;
    const auto next = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    std::vector<plot::CellQuad> cells;
    for (int n = 0; n < 600; ++n) {
        const float cx = next(-5, 85), cy = next(-5, 65), r = next(0.5f, n < 60 ? 30.0f : 6.0f);
        plot::CellQuad q{};
        for (int k = 0; k < 4; ++k) {
            // Mostly convex; every tenth with its corners out of order.
            const float a = (n % 10 == 0 ? k * 2.4f : k * 1.5708f) + next(-0.3f, 0.3f);
            q.x[k] = cx + r * next(0.6f, 1.0f) * std::cos(a);
            q.y[k] = cy + r * next(0.6f, 1.0f) * std::sin(a);
        }
        q.colour = 0xff000000u | (seed & 0xffffffu);
        cells.push_back(q);
    }
    const plot::PlaneToPixels map{1.3f, 2.5f, -1.1f, 70.25f};
    const QSize size(100, 80);
    const QRectF clip(3.5, 2, 90, 70);
    const QImage all = plot::render_cells(cells, map, size, clip, 1);
    QImage laid(size, QImage::Format_ARGB32_Premultiplied);
    laid.fill(Qt::transparent);
    {
        QPainter p(&laid);
        for (const plot::CellQuad& q : cells)
            p.drawImage(0, 0, plot::render_cells({&q, 1}, map, size, clip, 1));
    }
    EXPECT_EQ(all, laid);
    // Some cells did lie wholly under others.
    const plot::CellVisibility v = plot::visible_cells(cells, map, size);
    EXPECT_GT(std::count(v.shown.begin(), v.shown.end(), 0u), 100);
}
