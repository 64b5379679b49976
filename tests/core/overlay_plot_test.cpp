// The plotting layer's overlay elements: markers (stamped on pixel devices,
// shapes elsewhere), labels that give way, and the legend.

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "figure/figure.h"
#include "figure_parts.h"
#include "plot/figure_renderer.h"
#include "plot/markers.h"

using namespace virelle;
using virelle::testing::flat_plot;
using namespace virelle::plot;

namespace {

DiagramFigure plain_figure(RGB colour = kWhite)
{
    DiagramFigure f;
    f.title = "Overlays";
    FlatPlot& plot = flat_plot(f);
    plot.x_label = "x";
    plot.y_label = "y";
    plot.raster.rows = plot.raster.cols = 4;
    plot.raster.pixels.assign(16, raster_pixel(colour));
    plot.equal_aspect = true;
    return f;
}

QImage paint(const FigureRenderer& r, QSizeF size_in = {6.3, 6.3}, double dpi = 100)
{
    QImage img(static_cast<int>(std::ceil(size_in.width() * dpi)), static_cast<int>(std::ceil(size_in.height() * dpi)),
               QImage::Format_RGB32);
    QPainter p(&img);
    r.paint(p, size_in, dpi);
    return img;
}

int channel_difference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

std::vector<TextBox> texts_of(const FigureRenderer& r, TextRole role, QSizeF size_in = {6.3, 6.3}, double dpi = 100)
{
    std::vector<TextBox> out;
    for (const TextBox& t : r.texts(size_in, dpi))
        if (t.role == role)
            out.push_back(t);
    return out;
}

const TextBox* find_text(const std::vector<TextBox>& texts, const char* text)
{
    for (const TextBox& t : texts)
        if (t.text == QString::fromUtf8(text))
            return &t;
    return nullptr;
}

} // namespace

// Stamps with their culling must paint what the shapes paint: a marker left
// out wrongly, misplaced or miscoloured shows as a patch of wrong pixels.
TEST(OverlayMarkers, StampsPaintWhatTheShapesPaint)
{
    struct Case {
        const char* name;
        int count;
        double spread; // plot units about the centre
        double dpr;
        QPointF shift; // of the painter, as a saved file's crop does
    };
    const Case cases[] = {
        {"sparse", 60, 0.45, 1, {0, 0}},
        {"dense, mostly hidden", 3000, 0.08, 1, {0, 0}},
        {"device pixel ratio 2", 201, 0.3, 2, {0, 0}},
        {"shifted by a fraction", 200, 0.3, 1, {-3.4, -7.7}},
    };
    const MarkerShape shapes[] = {MarkerShape::Circle, MarkerShape::Square, MarkerShape::Triangle, MarkerShape::Plus,
                                  MarkerShape::Cross};
    for (const Case& c : cases) {
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> pos(0.5 - c.spread, 0.5 + c.spread), unit(0, 1), size(2, 14);
        std::vector<ShapeMarker> markers;
        for (int i = 0; i < c.count; ++i) {
            ShapeMarker m;
            m.centre = {pos(rng), pos(rng)};
            m.shape = shapes[i % 5];
            m.size_pt = size(rng);
            m.fill = {unit(rng), unit(rng), unit(rng)};
            m.edge = i % 7 == 0 ? RGB{unit(rng), 0, 1} : kBlack;
            m.edge_width_pt = i % 3 == 0 ? 1.0 : 0.5;
            markers.push_back(m);
        }
        std::vector<const ShapeMarker*> list;
        for (const auto& m : markers)
            list.push_back(&m);
        AxisMap map;
        map.area = QRectF(20, 20, 360, 360);
        map.x = {0, 1};
        map.y = {0, 1};

        const auto draw = [&](MarkerMethod method) {
            QImage img(static_cast<int>(400 * c.dpr), static_cast<int>(400 * c.dpr), QImage::Format_RGB32);
            img.setDevicePixelRatio(c.dpr);
            img.fill(Qt::white);
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.translate(c.shift);
            p.setClipRect(map.area);
            draw_markers(p, list, map, 100.0 / 72.0, plot::paint_target(p), method);
            return img;
        };
        const QImage stamped = draw(MarkerMethod::Automatic), shapes_only = draw(MarkerMethod::Shapes);
        int worst = 0;
        for (int y = 0; y < stamped.height(); ++y)
            for (int x = 0; x < stamped.width(); ++x)
                worst = std::max(worst, channel_difference(stamped.pixel(x, y), shapes_only.pixel(x, y)));
        // A stamp sits within an eighth of a pixel of its marker: only the
        // anti-aliased rims differ, by at most about an eighth of full
        // scale. A marker left out, misplaced or miscoloured differs by more.
        EXPECT_LE(worst, 64) << c.name;
        // Something was drawn at all.
        QImage blank(stamped.size(), QImage::Format_RGB32);
        blank.fill(Qt::white);
        blank.setDevicePixelRatio(c.dpr);
        EXPECT_NE(stamped, blank) << c.name;
    }
}

// Each label takes its first spot that is inside the plot area and clear of
// every earlier text and every marker; with none it is left out.
TEST(OverlayLabels, TakeTheFirstFreeSpotOrGiveWay)
{
    DiagramFigure f = plain_figure();
    FlatPlot& plot = flat_plot(f);
    const auto label = [](const char* text, std::vector<LabelSpot> spots) {
        OverlayLabel l;
        l.text = text;
        l.size_pt = 8;
        l.spots = std::move(spots);
        return l;
    };
    const LabelSpot right_of_centre{{0.5, 0.5}, 3, 0, HAlign::Left, VAlign::Center};
    const LabelSpot left_of_centre{{0.5, 0.5}, -3, 0, HAlign::Right, VAlign::Center};
    ShapeMarker marker;
    marker.centre = {0.2, 0.2};
    marker.size_pt = 30;
    plot.elements.emplace_back(marker);
    FigureText builder_text;
    builder_text.position = {0.5, 0.8};
    builder_text.text = "builder";
    builder_text.size_pt = 8;
    plot.elements.emplace_back(builder_text);
    plot.elements.emplace_back(label("first", {right_of_centre}));
    plot.elements.emplace_back(label("second", {right_of_centre}));
    plot.elements.emplace_back(label("third", {right_of_centre, left_of_centre}));
    plot.elements.emplace_back(label("beyond", {{{0.99, 0.5}, 0, 0, HAlign::Left, VAlign::Center}}));
    plot.elements.emplace_back(label("on marker", {{{0.2, 0.2}, 0, 0, HAlign::Center, VAlign::Center}}));
    plot.elements.emplace_back(label("on text", {{{0.5, 0.8}, 0, 0, HAlign::Center, VAlign::Center}}));
    plot.elements.emplace_back(
        label("below",
              {{{0.99, 0.5}, 0, 0, HAlign::Left, VAlign::Center}, {{0.5, 0.2}, 0, -4, HAlign::Center, VAlign::Top}}));

    const FigureRenderer r(std::make_shared<const DiagramFigure>(f));
    const auto labels = texts_of(r, TextRole::Label);
    ASSERT_NE(find_text(labels, "first"), nullptr);
    ASSERT_NE(find_text(labels, "third"), nullptr);
    ASSERT_NE(find_text(labels, "below"), nullptr);
    for (const char* gone : {"second", "beyond", "on marker", "on text"})
        EXPECT_EQ(find_text(labels, gone), nullptr) << gone;
    EXPECT_EQ(labels.size(), 3u);

    const AxisMap m = *r.axis_map({6.3, 6.3}, 100);
    const QPointF centre = m.to_pixel({0.5, 0.5});
    EXPECT_NEAR(find_text(labels, "first")->box.left(), centre.x() + 3 * 100 / 72.0, 1e-6);
    EXPECT_NEAR(find_text(labels, "third")->box.right(), centre.x() - 3 * 100 / 72.0, 1e-6);
    EXPECT_NEAR(find_text(labels, "below")->box.top(), m.to_pixel({0.5, 0.2}).y() + 4 * 100 / 72.0, 1e-6);
    for (const TextBox& t : labels) {
        EXPECT_TRUE(m.area.contains(t.box)) << t.text.toStdString();
        for (const TextBox& o : r.texts({6.3, 6.3}, 100))
            if (o.text != t.text) {
                EXPECT_GE(clearance(t.box, o.box), 1.5 * 100 / 72.0 - 1e-9) << t.text.toStdString();
            }
    }
}

// The legend: a white box in the top right corner of the plot area, each
// entry's key in its colour before its text; over the elements and under
// the figure's own texts.
TEST(OverlayLegend, ABoxOfKeysAndNamesInTheTopRightCorner)
{
    const RGB red{1, 0, 0};
    DiagramFigure f = plain_figure(red);
    FlatPlot& plot = flat_plot(f);
    plot.legend.entries = {{"short", {0, 0, 1}, 2, {}}, {"a longer name", {0, 0.6, 0}, 2, {}}};
    const FigureRenderer r(std::make_shared<const DiagramFigure>(f));
    const QImage img = paint(r);
    const AxisMap m = *r.axis_map({6.3, 6.3}, 100);
    const auto legend = texts_of(r, TextRole::Legend);
    ASSERT_EQ(legend.size(), 2u);
    const TextBox* longer = find_text(legend, "a longer name");
    const TextBox* shorter = find_text(legend, "short");
    ASSERT_TRUE(longer && shorter);
    EXPECT_LT(shorter->box.bottom(), longer->box.top()); // in their order, top down
    const double k = 100 / 72.0;
    const PlotStyle style;
    EXPECT_NEAR(longer->box.right(), m.area.right() - (style.legend_inset_pt + style.legend_pad_pt) * k, 1e-6);
    EXPECT_NEAR(shorter->box.top(), m.area.top() + (style.legend_inset_pt + style.legend_pad_pt) * k,
                0.5 * shorter->box.height());

    // White box where the raster would be red: beyond the short text.
    const QPoint inside_box(static_cast<int>(longer->box.right() - 2), static_cast<int>(shorter->box.center().y()));
    EXPECT_EQ(img.pixel(inside_box) & 0xffffff, 0xffffffu);
    // Keys before the texts, in their colours.
    for (const auto& [t, want] : {std::pair{shorter, QColor(0, 0, 255)}, std::pair{longer, QColor(0, 153, 0)}}) {
        const QPoint key(
            static_cast<int>(t->box.left() - (style.legend_key_gap_pt + style.legend_key_length_pt / 2) * k),
            static_cast<int>(std::lround(t->box.center().y() - 0.5)));
        EXPECT_LE(channel_difference(img.pixel(key), want.rgb()), 40) << t->text.toStdString();
    }

    // A figure's own text over the legend is drawn over it.
    FigureText over;
    over.position = m.to_data(inside_box);
    over.text = "\u2588"; // a full block: solid ink at its centre
    over.size_pt = 12;
    plot.elements.emplace_back(over);
    const FigureRenderer r2(std::make_shared<const DiagramFigure>(f));
    EXPECT_EQ(paint(r2).pixel(inside_box) & 0xffffff, 0u);

    // No entries, no box: the raster shows.
    plot.legend.entries.clear();
    plot.elements.clear();
    const FigureRenderer r3(std::make_shared<const DiagramFigure>(f));
    EXPECT_TRUE(texts_of(r3, TextRole::Legend).empty());
    EXPECT_EQ(paint(r3).pixel(inside_box) & 0xffffff, 0xff0000u);
}

// Sizes a file may give that no figure means (beyond any canvas, not a
// number, not positive): left out, on pixel and vector devices alike, and
// the markers beside them are drawn as ever.
TEST(OverlayMarkers, SizesBeyondReasonAreLeftOut)
{
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    DiagramFigure f = plain_figure();
    ShapeMarker normal;
    normal.centre = {0.5, 0.5};
    normal.fill = {1, 0, 0};
    flat_plot(f).elements.emplace_back(normal);
    const FigureRenderer plain(std::make_shared<const DiagramFigure>(f));
    for (const double size : {1e9, 1e300, kNaN, 0.0, -4.0, std::numeric_limits<double>::infinity()}) {
        for (const MarkerShape shape : {MarkerShape::Circle, MarkerShape::Triangle, MarkerShape::Cross}) {
            DiagramFigure g = f;
            ShapeMarker odd;
            odd.centre = {0.3, 0.3};
            odd.shape = shape;
            odd.size_pt = size;
            flat_plot(g).elements.emplace_back(odd);
            const FigureRenderer r(std::make_shared<const DiagramFigure>(g));
            EXPECT_EQ(paint(r), paint(plain)) << size;
            QImage vector_like(630, 630, QImage::Format_RGB32);
            QPainter p(&vector_like);
            p.rotate(0.5); // not a scale and a shift: every marker as a shape
            r.paint(p, {6.3, 6.3}, 100);
        }
    }
    // Small but real: drawn.
    DiagramFigure g = f;
    ShapeMarker small;
    small.centre = {0.3, 0.3};
    small.size_pt = 0.5;
    small.fill = {0, 0, 1};
    flat_plot(g).elements.emplace_back(small);
    EXPECT_NE(paint(FigureRenderer(std::make_shared<const DiagramFigure>(g))), paint(plain));
}
