// The dark theme: what it changes in a figure (masked samples, the ink of
// the builders' lines) and on the pixels (background, texts, frame), and
// what it leaves alone (the colours of the samples, the overlays' legend).

#include <cmath>
#include <cstdlib>
#include <memory>
#include <variant>
#include <vector>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "colour/spectral_locus.h"
#include "diagrams/builders.h"
#include "diagrams/overlays.h"
#include "diagrams/theme.h"
#include "figure_parts.h"
#include "plot/figure_renderer.h"
#include "plot/style.h"
#include "settings/diagram_system.h"
#include "support/settings_fixtures.h"

using namespace virelle;
using virelle::testing::flat_plot;
using virelle::testing::small_settings;

namespace {

constexpr QSizeF kCanvas{6.3, 6.3};
constexpr double kDpi = 100;

FigureOptions themed(Theme theme, Observer observer = Observer::CIE1931_2)
{
    FigureOptions o;
    o.theme = theme;
    o.observer = observer;
    return o;
}

QImage paint(const plot::FigureRenderer& r)
{
    QImage img(static_cast<int>(std::ceil(kCanvas.width() * kDpi)),
               static_cast<int>(std::ceil(kCanvas.height() * kDpi)), QImage::Format_RGB32);
    img.fill(Qt::magenta); // the renderer must cover it
    QPainter p(&img);
    r.paint(p, kCanvas, kDpi);
    return img;
}

QRgb qrgb_of(const RGB& c)
{
    return plot::to_qrgb(c, c) | 0xff000000u;
}

// The device pixel under a point of the plot.
QPoint pixel_of(const plot::FigureRenderer& r, PointF p)
{
    const QPointF at = r.axis_map(kCanvas, kDpi)->to_pixel(p);
    return {static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y()))};
}

// Pixels of the box within `within` of the colour in every channel.
size_t count_of(const QImage& img, const QRectF& box, QRgb colour, int within = 0)
{
    size_t n = 0;
    const QRect r = box.toAlignedRect().intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            n += std::abs(qRed(p) - qRed(colour)) <= within && std::abs(qGreen(p) - qGreen(colour)) <= within &&
                std::abs(qBlue(p) - qBlue(colour)) <= within;
        }
    }
    return n;
}

QRectF box_of(const plot::FigureRenderer& r, plot::TextRole role)
{
    QRectF box;
    for (const plot::TextBox& t : r.texts(kCanvas, kDpi))
        if (t.role == role)
            box |= t.box;
    return box;
}

} // namespace

// The mask worked out again agrees with the builders: at luminance 0.5 no
// sample inside the locus (or the wheel at V 0.5) can be white, so the masked
// samples are exactly the white ones. For both observers.
TEST(Theme, MaskedSamplesAreTheOnesTheBuildersMasked)
{
    for (const int code : {1, 3, 5}) {
        for (const Observer observer : kObservers) {
            DiagramSettings s = small_settings(code, 120, 10);
            s.bright_Y = 50;
            s.V = 0.5;
            const DiagramFigure f = build_for_observer(s, observer);
            const ColourRaster& r = flat_plot(f).raster;
            const auto masked = masked_samples(r, code, observer);
            ASSERT_EQ(masked.size(), r.pixels.size()) << code;
            size_t count = 0;
            for (size_t i = 0; i < masked.size(); ++i) {
                EXPECT_EQ(masked[i] != 0, r.pixels[i] == raster_pixel(kWhite)) << code << " sample " << i;
                count += masked[i];
            }
            EXPECT_GT(count, 0u);
            EXPECT_LT(count, masked.size());
        }
    }
    for (const int code : {2, 4})
        EXPECT_TRUE(
            masked_samples(flat_plot(builder_for(code)(small_settings(code, 80, 10))).raster, code, Observer::CIE1931_2)
                .empty());
}

// Dark: masked samples take the paper's colour, every other sample keeps
// its own; the builders' black lines, circles and dots that lie on the
// paper take the ink, the planes' zero lines (over the colours) stay black.
// Light changes nothing.
TEST(Theme, DarkRecoloursTheMaskedSamplesAndTheInkOnly)
{
    const ThemeColours& dark = theme_colours(Theme::Dark);
    for (const DiagramSystem& sys : diagram_systems()) {
        SCOPED_TRACE(sys.radio_text);
        const DiagramSettings s = small_settings(sys.code, 80, 10);
        const DiagramFigure light = build_diagram(s, themed(Theme::Light));
        const DiagramFigure night = build_diagram(s, themed(Theme::Dark));
        EXPECT_EQ(light.theme, Theme::Light);
        EXPECT_EQ(night.theme, Theme::Dark);
        if (sys.code == 6) {
            EXPECT_EQ(std::get<SolidPlot>(night.plot).surfaces.size(), std::get<SolidPlot>(light.plot).surfaces.size());
            continue;
        }
        const FlatPlot& lp = flat_plot(light);
        const FlatPlot& dp = flat_plot(night);
        const auto masked = masked_samples(lp.raster, sys.code, Observer::CIE1931_2);
        ASSERT_EQ(dp.raster.pixels.size(), lp.raster.pixels.size());
        size_t recoloured = 0;
        for (size_t i = 0; i < lp.raster.pixels.size(); ++i) {
            if (i < masked.size() && masked[i]) {
                EXPECT_EQ(dp.raster.pixels[i], raster_pixel(dark.paper));
                ++recoloured;
            } else {
                EXPECT_EQ(dp.raster.pixels[i], lp.raster.pixels[i]);
            }
        }
        EXPECT_EQ(recoloured > 0, sys.code == 1 || sys.code == 3 || sys.code == 5);

        ASSERT_EQ(dp.elements.size(), lp.elements.size());
        for (size_t i = 0; i < lp.elements.size(); ++i) {
            if (const auto* line = std::get_if<FigureLine>(&lp.elements[i])) {
                EXPECT_EQ(std::get<FigureLine>(dp.elements[i]).colour,
                          line->colour == kBlack ? dark.ink : line->colour);
            } else if (std::get_if<DotMarker>(&lp.elements[i])) {
                EXPECT_EQ(std::get<DotMarker>(dp.elements[i]).fill, dark.ink);
            } else if (std::get_if<CircleOutline>(&lp.elements[i])) {
                EXPECT_EQ(std::get<CircleOutline>(dp.elements[i]).colour, dark.ink);
            } else if (std::get_if<ReferenceLine>(&lp.elements[i])) {
                EXPECT_EQ(std::get<ReferenceLine>(dp.elements[i]).colour, kBlack);
            }
        }
    }
}

// A dark render: the near-black background, light title and tick labels, no
// black text; the masked samples show the background, the others their own
// colours as in the light render.
TEST(Theme, ADarkRenderHasTheBackgroundTextAndColoursItShould)
{
    const plot::PlotStyle dark_style = plot::style_for(Theme::Dark);
    const QRgb paper = qrgb_of(theme_colours(Theme::Dark).paper);
    EXPECT_EQ(qrgb_of(dark_style.background), paper);
    EXPECT_EQ(qrgb_of(dark_style.text), qrgb_of(theme_colours(Theme::Dark).ink));

    struct Probe {
        int code;
        PointF masked; // a point whose sample is masked
        PointF coloured; // a point whose sample has its own colour
    };
    const Probe probes[] = {
        {1, {0.72, 0.66}, {0.3127, 0.329}}, // off the grid lines
        {3, {0.62, 0.23}, {0.21, 0.46}},
        {5, {0.95, 0.95}, {0.3, -0.2}},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.code);
        const DiagramSettings s = small_settings(p.code, 80, 10);
        const plot::FigureRenderer light(std::make_shared<const DiagramFigure>(build_diagram(s, themed(Theme::Light))));
        const plot::FigureRenderer dark(std::make_shared<const DiagramFigure>(build_diagram(s, themed(Theme::Dark))));
        EXPECT_EQ(qrgb_of(dark.style().background), paper);
        const QImage li = paint(light), di = paint(dark);

        EXPECT_EQ(di.pixel(0, 0), paper);
        EXPECT_EQ(di.pixel(di.width() - 1, di.height() - 1), paper);
        EXPECT_EQ(li.pixel(0, 0), qRgb(255, 255, 255));

        EXPECT_EQ(di.pixel(pixel_of(dark, p.masked)), paper);
        EXPECT_EQ(li.pixel(pixel_of(light, p.masked)), qRgb(255, 255, 255));
        const QPoint c = pixel_of(dark, p.coloured);
        EXPECT_EQ(di.pixel(c), li.pixel(c));
        EXPECT_NE(di.pixel(c), paper);

        const QRectF title = box_of(dark, plot::TextRole::Title);
        ASSERT_FALSE(title.isEmpty());
        EXPECT_GT(count_of(di, title, qrgb_of(dark_style.text)), 20u);
        EXPECT_EQ(count_of(di, title, qRgb(0, 0, 0)), 0u);
        EXPECT_GT(count_of(li, box_of(light, plot::TextRole::Title), qRgb(0, 0, 0)), 20u);
        if (p.code != 5) {
            const QRectF ticks = box_of(dark, plot::TextRole::TickLabel);
            EXPECT_GT(count_of(di, ticks, qrgb_of(dark_style.text)), 20u);
            EXPECT_EQ(count_of(di, ticks, qRgb(0, 0, 0)), 0u);
        }
    }
}

// The overlays on dark: the legend keeps its white box and black text (its
// keys are the overlays' black lines), a gamut's casing is the paper, and
// each label takes black over light colours and the light text on the paper.
TEST(Theme, OverlaysStayLegibleOnDark)
{
    const DiagramSettings s = small_settings(1, 200, 10);
    FigureOptions o = themed(Theme::Dark);
    o.overlays.gamuts = {"srgb"};
    o.overlays.planckian = true;
    const DiagramFigure f = build_diagram(s, o);
    size_t casings = 0;
    for (const FigureElement& e : flat_plot(f).elements)
        if (const auto* poly = std::get_if<PolygonOutline>(&e); poly && poly->dash.empty() && poly->width_pt > 1.5)
            casings += poly->colour == theme_colours(Theme::Dark).paper;
    EXPECT_EQ(casings, 1u);

    const plot::FigureRenderer r(std::make_shared<const DiagramFigure>(f));
    const QImage img = paint(r);
    const QRectF legend = box_of(r, plot::TextRole::Legend);
    ASSERT_FALSE(legend.isEmpty());
    EXPECT_GT(count_of(img, legend, qRgb(0, 0, 0), 60), 20u); // dark text
    EXPECT_GT(count_of(img, legend, qRgb(255, 255, 255)), 20u); // on white

    const plot::PlotStyle style = plot::style_for(Theme::Dark);
    const auto map = *r.axis_map(kCanvas, kDpi);
    const FlatPlot& plot = flat_plot(f);
    // Over the pale middle of the diagram, and over the paper beyond the locus.
    const QRectF on_colours(map.to_pixel({0.33, 0.36}), QSizeF(30, 10));
    const QRectF on_paper(map.to_pixel({0.6, 0.7}), QSizeF(30, 10));
    EXPECT_EQ(plot::label_colour(on_colours, plot, map, style), style.label_text);
    EXPECT_EQ(plot::label_colour(on_paper, plot, map, style), style.text);
    // The light theme writes every label in its one colour.
    const plot::PlotStyle light;
    EXPECT_EQ(plot::label_colour(on_paper, plot, map, light), light.label_text);
    EXPECT_EQ(light.label_text, light.text);
    EXPECT_EQ(light.legend_text, light.text);
}

// The overlays' black lines lie over the colours; on dark, the stretches
// that leave the locus (the upper ends of the low isotemperature lines) take
// the ink, cut where they cross it. On white they are whole and black.
TEST(Theme, OverlayLinesBeyondTheLocusTakeTheInk)
{
    const ThemeColours& dark = theme_colours(Theme::Dark);
    for (const int code : {1, 3}) {
        SCOPED_TRACE(code);
        const ChromaticityPlane plane = code == 1 ? ChromaticityPlane::xy : ChromaticityPlane::uvprime;
        const auto& closed = spectral_locus(plane).closed;
        const auto inside = [&](PointF p) {
            const ChromaPoint c{p.x, p.y};
            return inside_points(closed, {&c, 1}).front() != 0;
        };
        FigureOptions o = themed(Theme::Light);
        o.overlays.planckian = true;
        const DiagramSettings s = small_settings(code, 20, 10);
        const DiagramFigure light = build_diagram(s, o);
        o.theme = Theme::Dark;
        const DiagramFigure night = build_diagram(s, o);

        size_t light_lines = 0;
        for (const FigureElement& e : flat_plot(light).elements) {
            if (const auto* l = std::get_if<FigureLine>(&e)) {
                ++light_lines;
                EXPECT_EQ(l->colour, kBlack);
            }
        }
        EXPECT_EQ(light_lines, 1u + 1u + 8u); // the spectral locus, the Planckian one, the isotemperature lines

        size_t inked = 0, black = 0;
        for (const FigureElement& e : flat_plot(night).elements) {
            const auto* l = std::get_if<FigureLine>(&e);
            if (!l || (l->colour == dark.ink && l->points.size() > 100))
                continue; // the spectral locus's outline
            for (size_t i = 1; i < l->points.size(); ++i) {
                const PointF a = l->points[i - 1], b = l->points[i];
                const PointF mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
                EXPECT_EQ(inside(mid), l->colour == kBlack) << mid.x << "," << mid.y;
            }
            if (l->colour == dark.ink) {
                ++inked;
                // It starts on the locus: a hair inside along the line, then outside.
                const PointF a = l->points.front(), b = l->points.back();
                const double n = std::hypot(b.x - a.x, b.y - a.y);
                const PointF back{a.x - (b.x - a.x) / n * 1e-6, a.y - (b.y - a.y) / n * 1e-6};
                const PointF on{a.x + (b.x - a.x) / n * 1e-6, a.y + (b.y - a.y) / n * 1e-6};
                EXPECT_TRUE(inside(back));
                EXPECT_FALSE(inside(on));
            } else {
                black += l->colour == kBlack;
            }
        }
        EXPECT_GE(inked, 2u); // 1500 K and 2000 K at least
        EXPECT_GE(black, 9u);
    }
}

// A sample point drawn as strokes without a colour of its own is black over
// the colours and, on dark, the ink beyond the locus.
TEST(Theme, StrokeMarkersBeyondTheLocusTakeTheInk)
{
    auto set = std::make_shared<SamplePointSet>();
    SamplePoint in, out, coloured;
    in.xy = {0.33, 0.33};
    out.xy = {0.6, 0.6};
    coloured.xy = {0.6, 0.55};
    coloured.fill = {0, 0.5, 1};
    coloured.fill_from_file = true;
    for (SamplePoint* p : {&in, &out, &coloured})
        p->marker = PointMarker::Plus;
    set->points = {in, out, coloured};
    for (const Theme theme : {Theme::Light, Theme::Dark}) {
        FigureOptions o = themed(theme);
        o.overlays.points = set;
        const DiagramFigure f = build_diagram(small_settings(1, 20, 10), o);
        std::vector<RGB> edges;
        for (const FigureElement& e : flat_plot(f).elements) {
            if (const auto* m = std::get_if<ShapeMarker>(&e))
                edges.push_back(m->edge);
        }
        ASSERT_EQ(edges.size(), 3u);
        EXPECT_EQ(edges[0], kBlack);
        EXPECT_EQ(edges[1], theme == Theme::Dark ? theme_colours(Theme::Dark).ink : kBlack);
        EXPECT_EQ(edges[2], coloured.fill);
    }
}
