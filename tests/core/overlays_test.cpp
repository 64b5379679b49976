// Overlays of the chromaticity diagrams: where their marks land, in the
// figure and on the pixels, and what they leave alone.

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "colour/conversions.h"
#include "colour/illuminants.h"
#include "colour/macadam.h"
#include "colour/planckian.h"
#include "colour/rgb_gamuts.h"
#include "csv_rows.h"
#include "diagrams/builders.h"
#include "diagrams/overlays.h"
#include "ellipse_in_uv.h"
#include "figure_parts.h"
#include "finite_figure.h"
#include "plot/figure_renderer.h"
#include "settings/diagram_system.h"
#include "support/settings_fixtures.h"

using namespace virelle;
using virelle::testing::flat_plot;
using virelle::testing::small_settings;

namespace {

constexpr QSizeF kCanvas{6.3, 6.3};

// The u'v' of a chromaticity, written out here rather than taken from the
// program: u' = 4x / (-2x + 12y + 3), v' = 9y / (-2x + 12y + 3).
PointF to_uv(double x, double y)
{
    const double d = -2 * x + 12 * y + 3;
    return {4 * x / d, 9 * y / d};
}

struct Diagram {
    const char* name;
    int code;
    bool uv;
};
constexpr Diagram kDiagrams[] = {{"Yxy", 1, false}, {"u'v'", 3, true}};

PointF in_diagram(const Diagram& d, double x, double y)
{
    return d.uv ? to_uv(x, y) : PointF{x, y};
}

QImage paint(const plot::FigureRenderer& r, double dpi)
{
    QImage img(static_cast<int>(std::ceil(kCanvas.width() * dpi)), static_cast<int>(std::ceil(kCanvas.height() * dpi)),
               QImage::Format_RGB32);
    QPainter p(&img);
    r.paint(p, kCanvas, dpi);
    return img;
}

QRgb qrgb_of(const RGB& c)
{
    return qRgb(static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
                static_cast<int>(std::lround(c.b * 255)));
}

int difference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The colour nearest to `want` among the pixels within one pixel of p.
int nearest_difference(const QImage& img, QPointF p, QRgb want)
{
    int best = 255;
    const int cx = static_cast<int>(std::floor(p.x())), cy = static_cast<int>(std::floor(p.y()));
    for (int y = cy - 1; y <= cy + 1; ++y)
        for (int x = cx - 1; x <= cx + 1; ++x)
            if (img.rect().contains(x, y))
                best = std::min(best, difference(img.pixel(x, y), want));
    return best;
}

// The builder's figure with a grey raster and without its locus line: the
// overlays alone on a neutral ground.
DiagramFigure on_grey(DiagramSettings s, const FigureOptions& options)
{
    s.WL = WL_Off;
    s.GL = GL_Off;
    DiagramFigure f = build_diagram(s, options);
    FlatPlot& plot = flat_plot(f);
    std::fill(plot.raster.pixels.begin(), plot.raster.pixels.end(), raster_pixel(RGB{0.5, 0.5, 0.5}));
    std::erase_if(plot.elements, [](const FigureElement& e) {
        const auto* line = std::get_if<FigureLine>(&e);
        return line && line->points.size() > 400; // the spectral locus
    });
    return f;
}

template <typename T>
std::vector<const T*> elements_of(const DiagramFigure& f)
{
    std::vector<const T*> out;
    for (const FigureElement& e : flat_plot(f).elements)
        if (const auto* t = std::get_if<T>(&e))
            out.push_back(t);
    return out;
}

} // namespace

// Each gamut drawn alone: its corners on the pixels where the plot's own map
// puts the primaries (the line's colour there, the ground a little beyond),
// and its white point's marker in its colour at the white point.
TEST(Overlays, GamutCornersAndWhitePointsLandOnTheirPixels)
{
    constexpr double dpi = 200;
    const auto gamuts = rgb_gamuts();
    for (const Diagram& d : kDiagrams) {
        for (size_t i = 0; i < gamuts.size(); ++i) {
            const RgbGamut& g = gamuts[i];
            FigureOptions options;
            options.overlays.gamuts = {std::string(g.name)};
            const auto fig = std::make_shared<const DiagramFigure>(on_grey(small_settings(d.code, 60), options));
            ASSERT_TRUE(virelle::testing::finite_figure(*fig));
            const plot::FigureRenderer r(fig);
            const QImage img = paint(r, dpi);
            const auto map = r.axis_map(kCanvas, dpi);
            ASSERT_TRUE(map);
            const QRgb colour = qrgb_of(kOverlayPalette[i]);
            const std::string what = std::string(d.name) + " " + std::string(g.name);

            const PointF corners[3] = {in_diagram(d, g.red.x, g.red.y), in_diagram(d, g.green.x, g.green.y),
                                       in_diagram(d, g.blue.x, g.blue.y)};
            const PointF centroid{(corners[0].x + corners[1].x + corners[2].x) / 3,
                                  (corners[0].y + corners[1].y + corners[2].y) / 3};
            for (const PointF& c : corners) {
                const QPointF px = map->to_pixel(c);
                if (!map->area.adjusted(2, 2, -2, -2).contains(px))
                    continue; // ProPhoto's blue lies below the plot area
                EXPECT_LE(nearest_difference(img, px, colour), 24) << what << " corner " << c.x << ", " << c.y;
                // Eight pixels on, away from the triangle: no line there.
                const QPointF out = px - map->to_pixel(centroid);
                const QPointF beyond = px + out / std::hypot(out.x(), out.y()) * 8;
                if (map->area.contains(beyond)) {
                    EXPECT_GT(difference(img.pixel(beyond.toPoint()), colour), 60) << what << " beyond a corner";
                }
            }
            const QPointF white = map->to_pixel(in_diagram(d, g.white.x, g.white.y));
            EXPECT_LE(difference(img.pixel(white.toPoint()), colour), 8) << what << " white point";
            // The marker is 4.5 pt across: 8 px off its centre is the ground again.
            EXPECT_GT(difference(img.pixel((white + QPointF(0, 8)).toPoint()), colour), 60) << what;
        }
    }
}

// Illuminants: a plus at the white point of the chosen observer, in black,
// with the name beside it.
TEST(Overlays, IlluminantWhitePointsAreMarkedAndNamed)
{
    constexpr double dpi = 200;
    for (const Observer observer : kObservers) {
        for (const Diagram& d : kDiagrams) {
            FigureOptions options;
            options.observer = observer;
            options.overlays.white_points = {"a", "D65"}; // any letter case
            const auto fig = std::make_shared<const DiagramFigure>(on_grey(small_settings(d.code, 60), options));
            const auto markers = elements_of<ShapeMarker>(*fig);
            ASSERT_EQ(markers.size(), 2u) << d.name;
            const plot::FigureRenderer r(fig);
            const QImage img = paint(r, dpi);
            const auto map = *r.axis_map(kCanvas, dpi);
            std::vector<QString> names;
            for (const plot::TextBox& t : r.texts(kCanvas, dpi))
                if (t.role == plot::TextRole::Label)
                    names.push_back(t.text);
            EXPECT_EQ(names, (std::vector<QString>{"A", "D65"})) << d.name;
            const char* illuminants[] = {"A", "D65"};
            for (size_t k = 0; k < 2; ++k) {
                const xyChroma w = *white_point(illuminants[k], observer);
                const PointF want = in_diagram(d, w.x, w.y);
                EXPECT_NEAR(markers[k]->centre.x, want.x, 1e-12);
                EXPECT_NEAR(markers[k]->centre.y, want.y, 1e-12);
                EXPECT_EQ(markers[k]->shape, MarkerShape::Plus);
                const QPointF px = map.to_pixel(want);
                EXPECT_LE(nearest_difference(img, px, qRgb(0, 0, 0)), 40) << d.name << " " << illuminants[k];
                // A plus leaves its diagonals empty.
                EXPECT_LE(difference(img.pixel((px + QPointF(6, 6)).toPoint()), qRgb(128, 128, 128)), 2);
            }
        }
    }
    // The two observers put D65 apart.
    EXPECT_NE(white_point("D65", Observer::CIE1931_2)->x, white_point("D65", Observer::CIE1964_10)->x);
}

// The Planckian locus and its isotemperature lines: labels that would run
// into each other or into the wavelength labels are left out, none leaves
// the plot area, and on a canvas large enough every one is there.
TEST(Overlays, IsotemperatureLabelsGiveWayAndStayInsideThePlotArea)
{
    FigureOptions options;
    options.overlays.planckian = true;
    for (const Diagram& d : kDiagrams) {
        const auto fig = std::make_shared<const DiagramFigure>(build_diagram(small_settings(d.code, 60), options));
        const plot::FigureRenderer r(fig);
        struct Size {
            QSizeF canvas;
            bool all;
        };
        for (const Size& size : {Size{kCanvas, false}, Size{{30, 30}, true}}) {
            const auto map = *r.axis_map(size.canvas, 100);
            const auto texts = r.texts(size.canvas, 100);
            std::vector<const plot::TextBox*> labels;
            for (const auto& t : texts)
                if (t.role == plot::TextRole::Label)
                    labels.push_back(&t);
            if (size.all)
                EXPECT_EQ(labels.size(), kIsotemperatureCCTs.size()) << d.name;
            else
                EXPECT_LT(labels.size(), kIsotemperatureCCTs.size()) << d.name << ": some are crowded out";
            for (const auto* l : labels) {
                EXPECT_TRUE(map.area.contains(l->box)) << d.name << " " << l->text.toStdString();
                for (const auto& t : texts)
                    if (&t != l) {
                        EXPECT_GT(plot::clearance(l->box, t.box), 0)
                            << d.name << " " << l->text.toStdString() << " runs into " << t.text.toStdString();
                    }
                // Each label stands at an end of its own line.
                const double T = l->text.chopped(2).toDouble();
                const IsotemperatureLine iso = isotemperature_line(T, Observer::CIE1931_2);
                double nearest = 1e9;
                for (const xyChroma& end : {iso.below, iso.above}) {
                    const QPointF e = map.to_pixel(in_diagram(d, end.x, end.y));
                    nearest = std::min(nearest, plot::clearance(l->box, QRectF(e, e)));
                }
                EXPECT_LT(nearest, 4 * 100 / 72.0) << d.name << " " << l->text.toStdString();
            }
        }
    }
}

// The ellipses as drawn: in xy the enlarged outlines; in u'v' each centred
// on the u'v' of its published centre, on the ellipse that the map's
// derivative there makes of it, enlarged ten times, its outline starting at
// the end of the major axis.
TEST(Overlays, MacAdamEllipsesInXyAndInUv)
{
    const auto csv = virelle::testing::read_numeric_csv(VIRELLE_MACADAM_CSV);
    FigureOptions options;
    options.overlays.macadam = true;
    for (const Diagram& d : kDiagrams) {
        const DiagramFigure f = build_diagram(small_settings(d.code, 60), options);
        const auto outlines = elements_of<PolygonOutline>(f);
        ASSERT_EQ(outlines.size(), csv.size()) << d.name;
        for (size_t i = 0; i < csv.size(); ++i) {
            const auto& row = csv[i];
            const std::vector<PointF>& drawn = outlines[i]->points;
            const std::string what = std::string(d.name) + " ellipse " + std::to_string(i + 1);
            if (!d.uv) {
                const auto xy = macadam_ellipse_outline(macadam1942_ellipses()[i], 10.0);
                ASSERT_EQ(drawn.size(), xy.size());
                for (size_t k = 0; k < xy.size(); ++k) {
                    EXPECT_EQ(drawn[k].x, xy[k].x) << what;
                    EXPECT_EQ(drawn[k].y, xy[k].y) << what;
                }
                continue;
            }
            const auto want = virelle::testing::ellipse_in_uv(row[0], row[1], row[2], row[3], row[4]);
            ASSERT_GE(drawn.size(), 8u) << what;
            PointF mean{0, 0};
            for (const PointF& p : drawn) {
                mean.x += p.x / static_cast<double>(drawn.size());
                mean.y += p.y / static_cast<double>(drawn.size());
            }
            EXPECT_NEAR(mean.x, want.centre.u, 1e-6) << what;
            EXPECT_NEAR(mean.y, want.centre.v, 1e-6) << what;
            double far = 0, near = 1, far_deg = 0;
            for (const PointF& p : drawn) {
                const double du = p.x - want.centre.u, dv = p.y - want.centre.v;
                EXPECT_NEAR(want.form(du, dv), 100.0, 1e-4) << what << " off the ellipse";
                const double r = std::hypot(du, dv);
                if (r > far) {
                    far = r;
                    far_deg = std::atan2(dv, du) * 180 / std::numbers::pi;
                }
                near = std::min(near, r);
            }
            EXPECT_NEAR(far, 10 * want.a, 1e-6 * want.a) << what;
            EXPECT_NEAR(near, 10 * want.b, 1e-6 * want.b) << what;
            EXPECT_LT(virelle::testing::axis_difference_deg(far_deg, want.major_deg), 1e-4) << what;
        }
        ASSERT_EQ(flat_plot(f).legend.entries.size(), 1u);
        EXPECT_EQ(flat_plot(f).legend.entries[0].text, "MacAdam ellipses (\u00d710)");
    }
}

// Sample points: shape, size and the file's colour kept; a point without a
// colour takes its own at the diagram's luminance; labels beside them.
TEST(Overlays, SamplePointsKeepTheirMarkersAndTakeTheDiagramsLuminance)
{
    auto set = std::make_shared<SamplePointSet>();
    const auto read = read_points_csv("x,y,label,colour,marker,size\n"
                                      "0.3127,0.3290,white,,o,\n"
                                      "0.45,0.41,lamp,#ff8000,s,9\n"
                                      "0.2,0.3,,,x,4\n",
                                      1.0);
    ASSERT_FALSE(read.error);
    set->points = read.points;
    FigureOptions options;
    options.overlays.points = set;
    for (const Diagram& d : kDiagrams) {
        DiagramSettings s = small_settings(d.code, 60);
        s.bright_Y = 50;
        const DiagramFigure f = build_diagram(s, options);
        ASSERT_TRUE(virelle::testing::finite_figure(f));
        const auto markers = elements_of<ShapeMarker>(f);
        ASSERT_EQ(markers.size(), 3u) << d.name;
        constexpr double Y = 0.5; // bright_Y 50 for Yxy; always 0.5 for u'v'
        const RGB grey = xyY_to_sRGB_checked({0.3127, 0.3290, Y}).colour;
        EXPECT_NEAR(markers[0]->fill.r, grey.r, 1e-12);
        EXPECT_NEAR(markers[0]->fill.r, 0.7353569, 1e-3); // sRGB encoding of 0.5
        EXPECT_EQ(markers[0]->shape, MarkerShape::Circle);
        EXPECT_EQ(markers[0]->size_pt, kDefaultPointSize);
        EXPECT_EQ(markers[1]->shape, MarkerShape::Square);
        EXPECT_EQ(markers[1]->size_pt, 9);
        EXPECT_EQ(markers[1]->fill, (RGB{1, 128 / 255.0, 0}));
        EXPECT_EQ(markers[2]->shape, MarkerShape::Cross);
        EXPECT_EQ(markers[2]->edge, kBlack); // strokes of their own colour would vanish
        const PointF at = in_diagram(d, 0.45, 0.41);
        EXPECT_NEAR(markers[1]->centre.x, at.x, 1e-12);
        EXPECT_NEAR(markers[1]->centre.y, at.y, 1e-12);
        const auto labels = elements_of<OverlayLabel>(f);
        ASSERT_EQ(labels.size(), 2u);
        EXPECT_EQ(labels[0]->text, "white");
        EXPECT_EQ(labels[1]->text, "lamp");
        EXPECT_TRUE(flat_plot(f).legend.entries.empty()); // points are named one by one
    }
    // Yxy at full luminance: the same point is white, not grey.
    DiagramSettings s = small_settings(1, 60);
    const DiagramFigure full = build_diagram(s, options);
    const auto markers = elements_of<ShapeMarker>(full);
    EXPECT_NEAR(markers[0]->fill.r, 1.0, 1e-9);
}

// The legend names what the overlays draw, in the table's order.
TEST(Overlays, TheLegendNamesGamutsLocusAndEllipses)
{
    FigureOptions options;
    options.overlays.gamuts = {"rec2020", "SRGB"};
    options.overlays.white_points = {"D50"};
    options.overlays.planckian = true;
    options.overlays.macadam = true;
    const DiagramFigure f = build_diagram(small_settings(1, 60), options);
    std::vector<std::string> names;
    for (const LegendEntry& e : flat_plot(f).legend.entries)
        names.push_back(e.text);
    EXPECT_EQ(names, (std::vector<std::string>{"sRGB", "Rec. 2020", "MacAdam ellipses (\u00d710)", "Planckian locus"}));

    FigureOptions only_white;
    only_white.overlays.white_points = {"D50"};
    EXPECT_TRUE(flat_plot(build_diagram(small_settings(3, 60), only_white)).legend.entries.empty());
}

// The gamuts are defined in CIE 1931 xy and drawn there whatever the
// observer; with the 10° one, among its loci, each legend entry says so.
// The other entries, and the triangles, are the same with either.
TEST(Overlays, GamutLegendNamesCie1931XyUnderThe10DegreeObserver)
{
    struct Case {
        Observer observer;
        std::vector<std::string> legend;
    };
    const Case cases[] = {
        {Observer::CIE1931_2, {"sRGB", "Display P3", "Planckian locus"}},
        {Observer::CIE1964_10, {"sRGB (CIE 1931 xy)", "Display P3 (CIE 1931 xy)", "Planckian locus"}},
    };
    for (const Diagram& d : kDiagrams) {
        std::vector<std::vector<PointF>> triangles;
        for (const Case& c : cases) {
            FigureOptions options;
            options.observer = c.observer;
            options.overlays.gamuts = {"display-p3", "srgb"};
            options.overlays.planckian = true;
            const DiagramFigure f = build_diagram(small_settings(d.code, 60), options);
            std::vector<std::string> names;
            for (const LegendEntry& e : flat_plot(f).legend.entries)
                names.push_back(e.text);
            EXPECT_EQ(names, c.legend) << d.name;
            for (const PolygonOutline* t : elements_of<PolygonOutline>(f))
                triangles.push_back(t->points);
        }
        ASSERT_EQ(triangles.size(), 8u) << d.name; // casing and line of two gamuts, for each observer
        for (size_t k = 0; k < 4; ++k)
            for (size_t p = 0; p < 3; ++p) {
                EXPECT_EQ(triangles[k][p].x, triangles[k + 4][p].x) << d.name;
                EXPECT_EQ(triangles[k][p].y, triangles[k + 4][p].y) << d.name;
            }
    }
}

// Nothing chosen, or a system that is no chromaticity diagram: the figure is
// the builder's, pixel for pixel.
TEST(Overlays, LeaveEveryOtherFigureAsItsBuilderMadeIt)
{
    FigureOptions everything;
    everything.overlays.gamuts = {"srgb"};
    everything.overlays.white_points = {"D65"};
    everything.overlays.planckian = everything.overlays.macadam = true;
    for (const DiagramSystem& sys : diagram_systems()) {
        const DiagramSettings s = small_settings(sys.code, 60);
        const bool chromaticity = overlay_plane(sys.code).has_value();
        EXPECT_EQ(chromaticity, sys.code == 1 || sys.code == 3);
        const plot::FigureRenderer built(std::make_shared<const DiagramFigure>(builder_for(sys.code)(s)));
        const QImage want = paint(built, 100);
        for (const FigureOptions& options : {FigureOptions{}, everything}) {
            if (chromaticity && options.overlays.any())
                continue;
            const plot::FigureRenderer r(std::make_shared<const DiagramFigure>(build_diagram(s, options)));
            EXPECT_EQ(paint(r, 100), want) << sys.radio_text;
        }
    }
}
