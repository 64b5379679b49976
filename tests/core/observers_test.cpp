// The 10-degree observer: its table, its loci (with the long-wave end that
// runs back over itself), inside tests and wavelength marks, next to the
// 2-degree ones, which must not change.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "colour/observers.h"
#include "colour/spectral_locus.h"
#include "core/csv_rows.h"

using namespace virelle;
using virelle::testing::read_numeric_csv;

namespace {

// The chromaticity of a CSV row, computed here from the file itself.
ChromaPoint xy_of_row(const std::vector<double>& row)
{
    const double sum = row[1] + row[2] + row[3];
    return {row[1] / sum, row[2] / sum};
}

ChromaPoint uv_of(const ChromaPoint& xy)
{
    const double d = -2 * xy.x + 12 * xy.y + 3;
    return {4 * xy.x / d, 9 * xy.y / d};
}

CmfSample at(int wavelength, double x, double y)
{
    return {wavelength, x, y, 1.0 - x - y};
}

// A sample on the line x + y = 1, where z-bar is exactly 0.
CmfSample red(int wavelength, double x)
{
    return {wavelength, x, 1.0 - x, 0.0};
}

bool inside(const SpectralLocus& locus, ChromaPoint p)
{
    return inside_points(locus, {&p, 1})[0] == 1;
}

} // namespace

TEST(Cie1964Table, CompiledTableEqualsTheCsv)
{
    const auto csv = read_numeric_csv(VIRELLE_CIE1964_CSV);
    const auto t = cmfs(Observer::CIE1964_10);
    ASSERT_EQ(csv.size(), 471u);
    ASSERT_EQ(t.size(), csv.size());
    double sx = 0, sy = 0, sz = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        ASSERT_EQ(t[i].wavelength, 360 + static_cast<int>(i));
        EXPECT_EQ(t[i].wavelength, static_cast<int>(csv[i][0])) << "row " << i;
        EXPECT_EQ(t[i].x_bar, csv[i][1]) << "row " << i;
        EXPECT_EQ(t[i].y_bar, csv[i][2]) << "row " << i;
        EXPECT_EQ(t[i].z_bar, csv[i][3]) << "row " << i;
        sx += t[i].x_bar;
        sy += t[i].y_bar;
        sz += t[i].z_bar;
    }
    // The column sums the CIE publishes with the dataset.
    EXPECT_NEAR(sx, 116.648519508908, 1e-9);
    EXPECT_NEAR(sy, 116.661877102312, 1e-9);
    EXPECT_NEAR(sz, 116.673980514647, 1e-9);
    EXPECT_EQ(t[557 - 360].y_bar, 1.0);
}

TEST(Cie1964Table, ObserversAndNames)
{
    EXPECT_EQ(cmfs(Observer::CIE1931_2).data(), cmfs().data());
    EXPECT_NE(cmfs(Observer::CIE1964_10).data(), cmfs().data());
    EXPECT_EQ(observer_name(Observer::CIE1931_2), "CIE 1931 2\u00b0");
    EXPECT_EQ(observer_name(Observer::CIE1964_10), "CIE 1964 10\u00b0");
}

TEST(ObserverLoci, TwoDegreeLociAreTheOnesOfOld)
{
    for (auto plane : {ChromaticityPlane::xy, ChromaticityPlane::uvprime}) {
        const auto& two = spectral_locus(plane, Observer::CIE1931_2);
        EXPECT_EQ(&two, &spectral_locus(plane));
        // Every sample on the outline, as before: the tail's wandering of
        // about 1e-7 is kept.
        ASSERT_EQ(two.closed.size(), 472u);
        EXPECT_EQ(two.closed[470], two.vertices[470]);
    }
    EXPECT_EQ(long_wave_end(cmfs()), 470u);
}

TEST(ObserverLoci, TenDegreeEndsAnd520nmFromTheFile)
{
    const auto csv = read_numeric_csv(VIRELLE_CIE1964_CSV);
    const auto& xy = spectral_locus(ChromaticityPlane::xy, Observer::CIE1964_10);
    const auto& uv = spectral_locus(ChromaticityPlane::uvprime, Observer::CIE1964_10);
    ASSERT_EQ(xy.vertices.size(), 471u);
    ASSERT_EQ(uv.vertices.size(), 471u);
    for (size_t i : {size_t{0}, size_t{520 - 360}, size_t{470}}) {
        const ChromaPoint expected = xy_of_row(csv[i]);
        EXPECT_EQ(xy.wavelengths[i], static_cast<int>(csv[i][0]));
        EXPECT_NEAR(xy.vertices[i].x, expected.x, 1e-15) << xy.wavelengths[i];
        EXPECT_NEAR(xy.vertices[i].y, expected.y, 1e-15) << xy.wavelengths[i];
        EXPECT_NEAR(uv.vertices[i].x, uv_of(expected).x, 1e-15) << xy.wavelengths[i];
        EXPECT_NEAR(uv.vertices[i].y, uv_of(expected).y, 1e-15) << xy.wavelengths[i];
    }
    // The ends as the ISO table's chromaticity columns print them.
    EXPECT_NEAR(xy.vertices.front().x, 0.18222, 5e-6);
    EXPECT_NEAR(xy.vertices.front().y, 0.01998, 5e-6);
    EXPECT_NEAR(xy.vertices.back().x, 0.71152, 5e-6);
    EXPECT_NEAR(xy.vertices.back().y, 0.28848, 5e-6);
}

TEST(ObserverLoci, TenDegreeOutlineStopsWhereTheLocusTurnsBack)
{
    const auto table = cmfs(Observer::CIE1964_10);
    const size_t end = long_wave_end(table);
    ASSERT_EQ(table[end].wavelength, 701);
    for (auto plane : {ChromaticityPlane::xy, ChromaticityPlane::uvprime}) {
        const auto& locus = spectral_locus(plane, Observer::CIE1964_10);
        ASSERT_EQ(locus.closed.size(), end + 2);
        for (size_t i = 0; i <= end; ++i)
            ASSERT_EQ(locus.closed[i], locus.vertices[i]);
        EXPECT_EQ(locus.closed.back(), locus.closed.front());
        // 701 nm reaches furthest: every later sample lies back on the
        // outline between 640 and 701 nm, on the line x + y = 1 (in xy).
        if (plane == ChromaticityPlane::xy) {
            const ChromaPoint tip = locus.vertices[end];
            for (size_t i = end + 1; i < locus.vertices.size(); ++i) {
                const ChromaPoint p = locus.vertices[i];
                EXPECT_NEAR(p.x + p.y, 1.0, 1e-15) << locus.wavelengths[i];
                EXPECT_LT(p.x, tip.x) << locus.wavelengths[i];
                EXPECT_GT(p.x, locus.vertices[640 - 360].x) << locus.wavelengths[i];
            }
        }
    }
    // Closing from 830 nm instead would leave the sliver between the two
    // lines of purples outside; its centre must be inside.
    const auto& xy = spectral_locus(ChromaticityPlane::xy, Observer::CIE1964_10);
    const ChromaPoint a = xy.vertices.front(), b = xy.vertices[end], c = xy.vertices.back();
    EXPECT_TRUE(inside(xy, {(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3}));
}

TEST(ObserverLoci, LongWaveEndOnSyntheticTables)
{
    // Up the left side, over the top, down the line x + y = 1 to x = 0.7,
    // then back along it: z is 0 for the last four samples.
    auto table = std::vector<CmfSample>{at(400, 0.2, 0.05), at(500, 0.1, 0.8), red(600, 0.5),
                                        red(650, 0.65),     red(700, 0.7),     red(750, 0.68)};
    EXPECT_EQ(long_wave_end(table), 4u) << "runs back by 0.02";
    const auto locus = build_spectral_locus(table, ChromaticityPlane::xy);
    EXPECT_EQ(locus.closed.size(), 6u);
    EXPECT_EQ(locus.vertices.size(), 6u);

    table.back() = red(750, 0.7 - 1e-6);
    EXPECT_EQ(long_wave_end(table), 5u) << "a retrace within rounding is kept";

    table.back() = red(750, 0.55);
    EXPECT_EQ(long_wave_end(table), 4u) << "still within the run from 600 nm";
    table.back() = red(750, 0.45);
    EXPECT_EQ(long_wave_end(table), 5u) << "beyond where the run began: not a retrace";

    // z not 0: the tail is not on one line, so nothing is cut.
    const std::vector<CmfSample> hexagon = {at(450, 0.2, 0.3), at(470, 0.2, 0.5), at(490, 0.4, 0.6),
                                            at(560, 0.6, 0.5), at(630, 0.6, 0.3), at(650, 0.4, 0.2)};
    EXPECT_EQ(long_wave_end(hexagon), 5u);
    EXPECT_EQ(long_wave_end({}), 0u);
    EXPECT_EQ(long_wave_end(std::span(hexagon).first(1)), 0u);
}

TEST(ObserverLoci, InsideOneLocusAndOutsideTheOther)
{
    struct Case {
        ChromaticityPlane plane;
        ChromaPoint p;
        bool in_2, in_10;
        const char* what;
    };
    // The 10-degree line of purples runs higher (its short-wave end is at
    // y = 0.020 against 0.005), its red end stops at x = 0.720 against 0.735,
    // and its green top reaches y = 0.81 against 0.83. In xy it lies within
    // the 2-degree locus all round (no point of a 0.002 grid is inside it and
    // outside the other), so the cases go one way.
    const Case cases[] = {
        {ChromaticityPlane::xy, {0.30, 0.07}, true, false, "between the two lines of purples"},
        {ChromaticityPlane::xy, {0.725, 0.272}, true, false, "beyond the 10-degree red end"},
        {ChromaticityPlane::xy, {1.0 / 3, 1.0 / 3}, true, true, "equal-energy point"},
        {ChromaticityPlane::xy, {0.30, 0.04}, false, false, "below both"},
        {ChromaticityPlane::xy, {0.08, 0.825}, true, false, "above the 10-degree top"},
        {ChromaticityPlane::uvprime, {4.0 / 19, 9.0 / 19}, true, true, "equal-energy point"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(inside(spectral_locus(c.plane, Observer::CIE1931_2), c.p), c.in_2) << c.what << " (2 degrees)";
        EXPECT_EQ(inside(spectral_locus(c.plane, Observer::CIE1964_10), c.p), c.in_10) << c.what << " (10 degrees)";
    }
    // The same decisions in u'v', the plane's own image of the points.
    for (const auto& c : cases) {
        if (c.plane != ChromaticityPlane::xy)
            continue;
        const ChromaPoint uv = uv_of(c.p);
        EXPECT_EQ(inside(spectral_locus(ChromaticityPlane::uvprime, Observer::CIE1931_2), uv), c.in_2) << c.what;
        EXPECT_EQ(inside(spectral_locus(ChromaticityPlane::uvprime, Observer::CIE1964_10), uv), c.in_10) << c.what;
    }
}

TEST(ObserverLoci, TenDegreeMarksOnTheOutlineLabelsOutside)
{
    for (auto [plane, offset] :
         {std::pair{ChromaticityPlane::xy, kXyLabelOffset}, std::pair{ChromaticityPlane::uvprime, kUvLabelOffset}}) {
        const auto& locus = spectral_locus(plane, Observer::CIE1964_10);
        const auto marks = build_wavelength_marks(locus, offset);
        ASSERT_EQ(marks.size(), 12u);
        std::vector<ChromaPoint> labels;
        for (const auto& m : marks) {
            EXPECT_EQ(locus.wavelengths[m.sample_index], m.target_wavelength);
            ASSERT_LT(m.sample_index + 1, locus.closed.size() - 1) << m.label << " lies past the outline's end";
            EXPECT_EQ(m.dot, locus.closed[m.sample_index]);
            labels.push_back(m.label_position);
            // Clear of the outline: the label is offset from its own dot and
            // no nearer than half that to any outline point.
            double nearest = 1e9;
            for (const auto& p : locus.closed)
                nearest = std::min(nearest, std::hypot(p.x - m.label_position.x, p.y - m.label_position.y));
            EXPECT_GT(nearest, 0.5 * offset) << m.label;
        }
        const auto in = inside_points(locus, labels);
        for (size_t k = 0; k < in.size(); ++k)
            EXPECT_EQ(in[k], 0) << marks[k].label << " label inside the 10-degree locus";
    }
}
