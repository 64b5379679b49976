// The chromaticity diagrams for the CIE 1964 10-degree observer: the locus
// outline and the marks from the observer's own table, the coloured region
// bounded by that locus, and the titles.

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "colour/spectral_locus.h"
#include "csv_rows.h"
#include "diagrams/builders.h"
#include "diagrams/figure_options.h"
#include "diagrams/overlays.h"
#include "diagrams/sample_grid.h"
#include "figure_parts.h"
#include "settings/diagram_system.h"
#include "support/settings_fixtures.h"

using namespace virelle;
using virelle::testing::flat_plot;
using virelle::testing::read_numeric_csv;
using virelle::testing::small_settings;

namespace {

struct Chromaticity {
    int nm;
    PointF xy, uv;
};

// The 10-degree table's chromaticities, worked out here from the CSV file
// as read plainly: x = X / (X + Y + Z), u' = 4x / (-2x + 12y + 3).
std::vector<Chromaticity> table_chromaticities()
{
    std::vector<Chromaticity> out;
    for (const auto& row : read_numeric_csv(VIRELLE_CIE1964_CSV)) {
        const double sum = row[1] + row[2] + row[3];
        const double x = row[1] / sum, y = row[2] / sum, d = -2 * x + 12 * y + 3;
        out.push_back({static_cast<int>(row[0]), {x, y}, {4 * x / d, 9 * y / d}});
    }
    return out;
}

const Chromaticity& at_nm(const std::vector<Chromaticity>& table, int nm)
{
    for (const auto& c : table)
        if (c.nm == nm)
            return c;
    throw std::out_of_range("no such wavelength");
}

DiagramFigure build_with(const DiagramSettings& s, Observer observer)
{
    FigureOptions options;
    options.observer = observer;
    return build_diagram(s, options);
}

template <typename T>
std::vector<T> elements_of(const DiagramFigure& f)
{
    std::vector<T> out;
    for (const auto& e : flat_plot(f).elements)
        if (const auto* p = std::get_if<T>(&e))
            out.push_back(*p);
    return out;
}

void expect_near(PointF got, PointF want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 1e-12) << what;
    EXPECT_NEAR(got.y, want.y, 1e-12) << what;
}

} // namespace

// The outline runs from 360 nm to 701 nm, where the 10-degree locus turns
// back on itself, and closes on 360 nm; the 520 nm dot sits on the table's
// 520 nm chromaticity. Both planes.
TEST(ObserverFigures, TheTenDegreeOutlineAndMarksAreTheTablesOwn)
{
    const auto table = table_chromaticities();
    ASSERT_EQ(table.front().nm, 360);
    for (const int code : {1, 3}) {
        SCOPED_TRACE(code);
        const bool xy = code == 1;
        const auto pick = [&](int nm) { return xy ? at_nm(table, nm).xy : at_nm(table, nm).uv; };
        const DiagramFigure f = build_with(small_settings(code, 50), Observer::CIE1964_10);

        const auto lines = elements_of<FigureLine>(f);
        ASSERT_EQ(lines.size(), 1u);
        const auto& outline = lines.front().points;
        ASSERT_EQ(outline.size(), 701u - 360u + 2u);
        expect_near(outline.front(), pick(360), "first point");
        expect_near(outline[outline.size() - 2], pick(701), "last point before closing");
        EXPECT_EQ(outline.back(), outline.front());
        // 702 nm lies back towards the locus: not on the outline.
        const PointF beyond = pick(702);
        for (const PointF& p : outline)
            EXPECT_FALSE(p == beyond);

        const auto dots = elements_of<DotMarker>(f);
        const auto labels = elements_of<FigureText>(f);
        ASSERT_EQ(dots.size(), 12u);
        ASSERT_EQ(labels.size(), 12u);
        EXPECT_EQ(labels[4].text, "520");
        expect_near(dots[4].centre, pick(520), "the 520 nm dot");

        // The 2-degree figure is another one: 472 points, another 520 nm dot.
        const DiagramFigure two = build_with(small_settings(code, 50), Observer::CIE1931_2);
        EXPECT_EQ(elements_of<FigureLine>(two).front().points.size(), 472u);
        EXPECT_GT(std::abs(elements_of<DotMarker>(two)[4].centre.x - dots[4].centre.x), 1e-3);
    }
}

// A point inside one observer's locus and outside the other's is coloured
// in one figure and white in the other; a point inside both has the same
// colour in both (the colours do not depend on the observer).
TEST(ObserverFigures, TheColouredRegionIsThatOfTheObserversLocus)
{
    struct Case {
        int code;
        PointF inside_2_only; // inside the 2-degree locus, outside the 10-degree one
        PointF inside_both;
    };
    const Case cases[] = {
        {1, {0.075, 0.825}, {0.3127, 0.329}}, // under the 2-degree locus's peak, above the 10-degree one's
        {1, {0.30, 0.07}, {0.45, 0.41}}, // between the two lines of purples
        {3, {0.30, 0.09}, {0.2, 0.45}},
    };
    constexpr int kN = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // At half the luminance no sample inside the locus packs to white
        // (at full luminance the white point itself does).
        DiagramSettings s = small_settings(c.code, kN);
        s.bright_Y = 50;
        const DiagramFigure two = build_with(s, Observer::CIE1931_2);
        const DiagramFigure ten = build_with(s, Observer::CIE1964_10);
        const ColourRaster& r2 = flat_plot(two).raster;
        const ColourRaster& r10 = flat_plot(ten).raster;
        ASSERT_EQ(r2.pixels.size(), r10.pixels.size());
        const auto xs = sample_axis(r2.x_first, r2.x_last, kN), ys = sample_axis(r2.y_first, r2.y_last, kN);
        const auto nearest = [&](PointF p) {
            const int col = static_cast<int>(std::lround(p.x / (r2.x_last - r2.x_first) * (kN - 1)));
            const int row = static_cast<int>(std::lround(p.y / (r2.y_last - r2.y_first) * (kN - 1)));
            EXPECT_NEAR(xs[static_cast<size_t>(col)], p.x, 0.002);
            EXPECT_NEAR(ys[static_cast<size_t>(row)], p.y, 0.002);
            return std::pair(row, col);
        };
        const auto [row, col] = nearest(c.inside_2_only);
        EXPECT_NE(r2.colour(row, col), kWhite);
        EXPECT_EQ(r10.colour(row, col), kWhite);
        const auto [brow, bcol] = nearest(c.inside_both);
        EXPECT_NE(r2.colour(brow, bcol), kWhite);
        EXPECT_EQ(r2.pixel(brow, bcol), r10.pixel(brow, bcol));
    }
}

// The title names the 10-degree observer; the 2-degree titles are as they
// always were. The other systems have no observer: their figures are the
// builders' whatever it says.
TEST(ObserverFigures, TitlesNameTheTenDegreeObserver)
{
    struct Case {
        int code;
        int bright_Y;
        Observer observer;
        const char* title;
    };
    const Case cases[] = {
        {1, 100, Observer::CIE1931_2, "Yxy Diagram (Y=100)"},
        {1, 100, Observer::CIE1964_10, "Yxy Diagram (Y=100, 10\u00b0)"},
        {1, 50, Observer::CIE1964_10, "Yxy Diagram (Y=50, 10\u00b0)"},
        {3, 100, Observer::CIE1931_2, "u'v' Diagram"},
        {3, 30, Observer::CIE1964_10, "u'v' Diagram (10\u00b0)"},
    };
    for (const Case& c : cases) {
        DiagramSettings s = small_settings(c.code, 20);
        s.bright_Y = c.bright_Y;
        EXPECT_EQ(build_with(s, c.observer).title, c.title);
        EXPECT_EQ(build_for_observer(s, c.observer).title, c.title);
    }
    for (const int code : {2, 4, 5, 6}) {
        DiagramSettings s = small_settings(code, 20, 10);
        const DiagramFigure built = builder_for(code)(s);
        const DiagramFigure ten = build_with(s, Observer::CIE1964_10);
        EXPECT_EQ(ten.title, built.title);
        if (const FlatPlot* flat = built.flat()) {
            EXPECT_EQ(flat_plot(ten).raster.pixels, flat->raster.pixels) << code;
        }
    }
}
