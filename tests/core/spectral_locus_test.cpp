/*
 * Checks a chain in which colour-matching samples become locus outlines in the xy and u'v' planes,
 * and those outlines then answer inside tests and anchor wavelength marks. The tests stand alone
 * and can run in any order. What they share is the kept outline behind spectral_locus(), held by
 * const reference, so a test that needs a damaged outline copies it first. Expected values come
 * from the CSV, from formulas worked out again here, or from small shapes that can be checked by
 * hand. Copied values are compared exactly, computed ones mostly within 1e-15.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "colour/cie1931.h"
#include "colour/conversions.h"
#include "colour/spectral_locus.h"

using namespace virelle;

namespace {

// Returns an empty vector if the file cannot be opened, so a caller should compare the row count
// before indexing.
std::vector<CmfSample> read_csv(const char* path)
{
    std::vector<CmfSample> rows;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        // A line holding just a carriage return or blanks must be skipped here, because std::stoi
        // throws when it finds no digits.
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        std::stringstream fields(line);
        std::string w, x, y, z;
        std::getline(fields, w, ',');
        std::getline(fields, x, ',');
        std::getline(fields, y, ',');
        std::getline(fields, z, ',');
        // The two parsers fail differently: std::stoi throws on a bad wavelength, while strtod
        // turns an empty or missing field into 0.0. strtod also stops at the first character that
        // is not part of the number, so a trailing carriage return does no harm.
        rows.push_back({std::stoi(w), std::strtod(x.c_str(), nullptr), std::strtod(y.c_str(), nullptr),
                        std::strtod(z.c_str(), nullptr)});
    }
    return rows;
}

// A sample whose chromaticity is exactly (x, y): the three values sum to 1.
CmfSample at(int wavelength, double x, double y)
{
    return {wavelength, x, y, 1.0 - x - y};
}

// A small table that runs clockwise round a hexagon about (0.4, 0.4), with
// samples that miss most targets: 460 lies halfway between 450 and 470, 480
// between 470 and 490, 640 between 630 and 650; 440 is nearest to the first
// sample and 660 to the last.
std::vector<CmfSample> synthetic_table()
{
    // Clockwise order keeps the interior on the right of the direction of travel, so a left-hand
    // normal points outward. The label checks depend on this.
    return {at(450, 0.2, 0.3), at(470, 0.2, 0.5), at(490, 0.4, 0.6),
            at(560, 0.6, 0.5), at(630, 0.6, 0.3), at(650, 0.4, 0.2)};
}

} // namespace

TEST(CieTable, ShapeAndKnownRows)
{
    const auto t = cmfs();
    // One row per nanometre from 360 to 830 inclusive gives 830 - 360 + 1 = 471. The assertion
    // stops the test before front(), back() or an index touches a table of the wrong size.
    ASSERT_EQ(t.size(), 471u);
    EXPECT_EQ(t.front().wavelength, 360);
    EXPECT_EQ(t.front().x_bar, 0.0001299);
    EXPECT_EQ(t.front().y_bar, 0.000003917);
    EXPECT_EQ(t.front().z_bar, 0.0006061);
    EXPECT_EQ(t.back().wavelength, 830);
    EXPECT_EQ(t.back().x_bar, 0.000001251141);
    EXPECT_EQ(t.back().y_bar, 0.00000045181);
    EXPECT_EQ(t.back().z_bar, 0.0);
    for (size_t i = 0; i < t.size(); ++i)
        ASSERT_EQ(t[i].wavelength, 360 + static_cast<int>(i)) << "row " << i;
    EXPECT_EQ(t[555 - 360].y_bar, 1.0);
    // 555 nm is the peak of y-bar.
    for (const auto& r : t)
        EXPECT_LE(r.y_bar, 1.0) << r.wavelength;
}

TEST(CieTable, CompiledTableEqualsTheCsv)
{
    const auto csv = read_csv(VIRELLE_CIE_CSV);
    const auto t = cmfs();
    // Fatal on purpose: the loop indexes both tables with one counter, and an unreadable CSV
    // arrives here as zero rows.
    ASSERT_EQ(csv.size(), t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(t[i].wavelength, csv[i].wavelength) << "row " << i;
        // Exact equality works because the same decimal text should round to the same double
        // whether it is compiled in or read by strtod. A tolerance would hide a mistyped last
        // digit.
        EXPECT_EQ(t[i].x_bar, csv[i].x_bar) << "row " << i;
        EXPECT_EQ(t[i].y_bar, csv[i].y_bar) << "row " << i;
        EXPECT_EQ(t[i].z_bar, csv[i].z_bar) << "row " << i;
    }
}

TEST(SpectralLocus, OutlinesOfBothPlanes)
{
    const auto& xy = spectral_locus(ChromaticityPlane::xy);
    const auto& uv = spectral_locus(ChromaticityPlane::uvprime);
    EXPECT_EQ(xy.plane, ChromaticityPlane::xy);
    EXPECT_EQ(uv.plane, ChromaticityPlane::uvprime);
    for (const auto* l : {&xy, &uv}) {
        ASSERT_EQ(l->vertices.size(), 471u);
        ASSERT_EQ(l->wavelengths.size(), 471u);
        // The closed outline repeats its first vertex at the end, hence 471 + 1 points.
        ASSERT_EQ(l->closed.size(), 472u);
        EXPECT_EQ(l->closed.back(), l->closed.front());
        for (size_t i = 0; i < 471; ++i) {
            EXPECT_EQ(l->wavelengths[i], cmfs()[i].wavelength);
            EXPECT_EQ(l->closed[i], l->vertices[i]);
        }
    }
    // Addresses are compared, not contents: the shortcuts must refer to the closed outline inside
    // the kept locus, and a returned copy would fail.
    EXPECT_EQ(&xy_closed(), &xy.closed);
    EXPECT_EQ(&uv_closed(), &uv.closed);
    // Kept, not rebuilt.
    EXPECT_EQ(&spectral_locus(ChromaticityPlane::xy), &xy);

    // The u'v' vertices are the xy ones mapped one by one, in the same order.
    for (size_t i = 0; i < 471; ++i) {
        const auto [x, y] = xy.vertices[i];
        // Shared denominator of the xy to u'v' mapping. For x = y = 1/3 it is -2/3 + 4 + 3 = 19/3,
        // which gives u' = 4/19 and v' = 9/19, the equal-energy point used in the inside tests.
        const double d = -2 * x + 12 * y + 3;
        EXPECT_NEAR(uv.vertices[i].x, 4 * x / d, 1e-15) << xy.wavelengths[i];
        EXPECT_NEAR(uv.vertices[i].y, 9 * y / d, 1e-15) << xy.wavelengths[i];
        const auto& s = cmfs()[i];
        const double sum = s.x_bar + s.y_bar + s.z_bar;
        EXPECT_NEAR(x, s.x_bar / sum, 1e-15);
        EXPECT_NEAR(y, s.y_bar / sum, 1e-15);
    }
    // A known vertex: 520 nm, about the top of the xy locus.
    EXPECT_NEAR(xy.vertices[520 - 360].x, 0.0743, 1e-4);
    EXPECT_NEAR(xy.vertices[520 - 360].y, 0.8338, 1e-4);
}

TEST(InsideTest, KnownPointsInBothPlanes)
{
    struct Case {
        ChromaticityPlane plane;
        ChromaPoint p;
        bool inside;
        const char* what;
    };
    const Case cases[] = {
        {ChromaticityPlane::xy, {1.0 / 3, 1.0 / 3}, true, "equal-energy point"},
        {ChromaticityPlane::xy, {0.3127, 0.3290}, true, "D65"},
        {ChromaticityPlane::xy, {0.45, 0.05}, false, "below the line of purples"},
        {ChromaticityPlane::xy, {0.45, 0.2}, true, "just above the line of purples"},
        {ChromaticityPlane::xy, {0.0, 0.0}, false, "origin"},
        {ChromaticityPlane::xy, {0.01, 0.4}, false, "left of the short-wave side"},
        {ChromaticityPlane::xy, {0.1, 0.5}, true, "right of the short-wave side"},
        {ChromaticityPlane::xy, {0.7, 0.5}, false, "beyond the long-wave end"},
        {ChromaticityPlane::xy, {0.08, 0.86}, false, "above the top"},
        {ChromaticityPlane::uvprime, {4.0 / 19, 9.0 / 19}, true, "equal-energy point"},
        {ChromaticityPlane::uvprime, {0.5, 0.1}, false, "below the line of purples"},
        {ChromaticityPlane::uvprime, {0.0, 0.0}, false, "origin"},
        {ChromaticityPlane::uvprime, {0.02, 0.4}, false, "left of the short-wave side"},
        {ChromaticityPlane::uvprime, {0.3, 0.5}, true, "middle"},
    };
    for (const auto& c : cases) {
        const auto& locus = spectral_locus(c.plane);
        EXPECT_EQ(inside_points(locus, {&c.p, 1})[0] == 1, c.inside) << c.what;
        // Axes of one element each make a 1 by 1 grid, so flag 0 belongs to the same point that
        // the list test just judged.
        const double xs[] = {c.p.x}, ys[] = {c.p.y};
        EXPECT_EQ(inside_grid(locus, xs, ys)[0] == 1, c.inside) << c.what << " (grid)";
    }
}

TEST(InsideTest, SquareAndConcaveOutlines)
{
    // A U shape (concave, clockwise) tests several runs per row; the open
    // ring (no repeated first point) must be closed implicitly.
    const std::vector<ChromaPoint> u_shape = {{0, 0}, {0, 3}, {1, 3}, {1, 1}, {2, 1}, {2, 3}, {3, 3}, {3, 0}};
    const double xs[] = {-0.5, 0.5, 1.5, 2.5, 3.5};
    const double ys[] = {-0.5, 0.5, 2.0, 3.5};
    // Flags are stored row by row, so sample (column, row) sits at row * 5 + column. In the row y
    // = 2.0 the outline is crossed at x = 0, 1, 2 and 3, giving the runs 0 to 1 and 2 to 3; 0.5
    // and 2.5 fall inside them and 1.5 falls in the gap.
    const std::uint8_t expected[] = {
        0, 0, 0, 0, 0, // below
        0, 1, 1, 1, 0, // through the base
        0, 1, 0, 1, 0, // through both arms, the gap outside
        0, 0, 0, 0, 0, // above
    };
    auto closed = u_shape;
    closed.push_back(u_shape.front());
    for (const std::vector<ChromaPoint>* outline : std::array<const std::vector<ChromaPoint>*, 2>{&u_shape, &closed}) {
        const auto flags = inside_grid(*outline, xs, ys);
        ASSERT_EQ(flags.size(), std::size(expected));
        for (size_t i = 0; i < flags.size(); ++i)
            EXPECT_EQ(flags[i], expected[i]) << "sample " << i << (outline == &closed ? " (closed)" : " (open)");
    }
}

TEST(InsideTest, GridAgreesWithPointListEverywhere)
{
    // The run-filling grid pass and the per-point test must decide every
    // sample alike, on the real outlines, including samples that fall
    // exactly on vertices and on the line y = 0.
    for (auto plane : {ChromaticityPlane::xy, ChromaticityPlane::uvprime}) {
        const auto& locus = spectral_locus(plane);
        std::vector<double> xs, ys;
        for (int i = 0; i < 300; ++i)
            xs.push_back(0.8 * i / 299);
        for (int j = 0; j < 300; ++j)
            ys.push_back(0.85 * j / 299);
        // Putting the coordinates of every seventh vertex on both axes makes the grid hit those
        // vertices exactly, and also lines up many other samples with a vertex in x or y alone.
        for (size_t v = 0; v < locus.vertices.size(); v += 7) {
            xs.push_back(locus.vertices[v].x);
            ys.push_back(locus.vertices[v].y);
        }
        // Columns must ascend for the run-filling pass to be the one tested. The rows are left
        // unsorted, with the vertex values after the regular steps, so row order is shown not to
        // matter.
        std::sort(xs.begin(), xs.end());
        std::vector<ChromaPoint> pts;
        // y is the outer loop so that the list has the same row-by-row order as the grid flags;
        // swapping the loops would compare different points.
        for (double y : ys)
            for (double x : xs)
                pts.push_back({x, y});

        const auto grid = inside_grid(locus, xs, ys);
        const auto list = inside_points(locus, pts);
        ASSERT_EQ(grid.size(), list.size());
        size_t inside = 0, mismatches = 0;
        for (size_t i = 0; i < grid.size(); ++i) {
            inside += grid[i];
            mismatches += grid[i] != list[i];
        }
        EXPECT_EQ(mismatches, 0u) << (plane == ChromaticityPlane::xy ? "xy" : "u'v'");
        // Guards against empty agreement: two tests that both called everything outside would also
        // have no mismatches.
        EXPECT_GT(inside, grid.size() / 5);

        // Shuffled columns take the per-point path inside the grid test.
        std::vector<double> shuffled = xs;
        // The fixed seed keeps the column order repeatable from run to run.
        std::mt19937 rng(5);
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        const auto g2 = inside_grid(locus, shuffled, ys);
        std::vector<ChromaPoint> pts2;
        for (double y : ys)
            for (double x : shuffled)
                pts2.push_back({x, y});
        EXPECT_EQ(g2, inside_points(locus, pts2));
    }
}

TEST(InsideTest, BadInputIsOutsideAndHarmless)
{
    const auto& locus = spectral_locus(ChromaticityPlane::xy);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double xs[] = {nan, 0.3, inf, -inf};
    const double ys[] = {nan, 0.3, inf, -inf};
    const auto flags = inside_grid(locus, xs, ys);
    // Four columns by four rows. Index 5 is row 1, column 1, the one sample where both coordinates
    // are finite.
    ASSERT_EQ(flags.size(), 16u);
    for (size_t i = 0; i < flags.size(); ++i)
        EXPECT_EQ(flags[i], i == 5 ? 1 : 0) << i; // only (0.3, 0.3)

    // An empty axis leaves no samples, so the result is empty; the outline without points below
    // still yields one flag for its one sample.
    EXPECT_TRUE(inside_grid(locus, {}, ys).empty());
    EXPECT_TRUE(inside_grid(locus, xs, {}).empty());
    const double one[] = {0.3};
    EXPECT_EQ(inside_grid(std::span<const ChromaPoint>{}, one, one), std::vector<std::uint8_t>{0});

    // A NaN vertex costs its two edges, nothing else.
    auto broken = locus.closed;
    // Index 200 is the 560 nm vertex, high on the outline. Its two edges lie well above the row y
    // = 0.3, so losing them must not change the answer there.
    broken[200].x = nan;
    EXPECT_EQ(inside_grid(broken, one, one), std::vector<std::uint8_t>{1});
}

TEST(WavelengthMarks, DotsOnTheirOwnVerticesLabelsOutside)
{
    struct PlaneCase {
        ChromaticityPlane plane;
        double offset;
        const char* name;
    };
    for (const auto& pc : {PlaneCase{ChromaticityPlane::xy, kXyLabelOffset, "xy"},
                           PlaneCase{ChromaticityPlane::uvprime, kUvLabelOffset, "u'v'"}}) {
        const auto& locus = spectral_locus(pc.plane);
        const auto marks = build_wavelength_marks(locus, pc.offset);
        // Targets run from 440 to 660 nm in steps of 20, so the last one is 440 + 20 * 11.
        ASSERT_EQ(marks.size(), 12u) << pc.name;
        std::vector<ChromaPoint> labels;
        for (size_t k = 0; k < marks.size(); ++k) {
            const auto& m = marks[k];
            const int target = 440 + 20 * static_cast<int>(k);
            EXPECT_EQ(m.target_wavelength, target);
            EXPECT_EQ(m.label, std::to_string(target));
            // The real table has a row for every nanometre, so the nearest sample is the target
            // itself. The assertion is fatal because the lines below index by sample_index.
            ASSERT_EQ(locus.wavelengths[m.sample_index], target) << pc.name;
            EXPECT_EQ(m.dot, locus.vertices[m.sample_index]);
            EXPECT_EQ(m.dot, locus.closed[static_cast<size_t>(target - 360)]);

            // offset along the left-hand normal of the central difference.
            const auto& prev = locus.vertices[m.sample_index - 1];
            // Both neighbours exist for these targets: 440 to 660 nm are rows 80 to 300 of 471.
            const auto& next = locus.vertices[m.sample_index + 1];
            const double dx = next.x - prev.x, dy = next.y - prev.y, len = std::hypot(dx, dy);
            // Turning the direction (dx, dy) a quarter turn to the left gives (-dy, dx); dividing
            // by len makes the label distance equal to the offset whatever the spacing of the
            // vertices.
            EXPECT_NEAR(m.label_position.x, m.dot.x - pc.offset * dy / len, 1e-15) << pc.name << " " << target;
            EXPECT_NEAR(m.label_position.y, m.dot.y + pc.offset * dx / len, 1e-15) << pc.name << " " << target;
            labels.push_back(m.label_position);
        }
        const auto in = inside_points(locus, labels);
        for (size_t k = 0; k < in.size(); ++k)
            EXPECT_EQ(in[k], 0) << pc.name << ": label " << marks[k].label << " inside the locus";
    }
}

TEST(WavelengthMarks, TiesAndTableEndsOnASyntheticTable)
{
    const auto table = synthetic_table();
    for (auto plane : {ChromaticityPlane::xy, ChromaticityPlane::uvprime}) {
        const auto locus = build_spectral_locus(table, plane);
        ASSERT_EQ(locus.closed.size(), table.size() + 1);
        const double offset = 0.05;
        const auto marks = build_wavelength_marks(locus, offset);
        ASSERT_EQ(marks.size(), 12u);

        // target -> expected sample wavelength
        const int expected_sample[12] = {450, 450, 470, 490, 490, 560, 560, 560, 630, 630, 630, 650};
        // Ties go to the shorter wavelength: 460 is 10 away from both 450 and 470 and takes 450.
        // Uneven gaps go to the nearer sample: 520 is 30 from 490 but 40 from 560, and 600 is 40
        // from 560 but 30 from 630.
        for (size_t k = 0; k < 12; ++k)
            EXPECT_EQ(locus.wavelengths[marks[k].sample_index], expected_sample[k]) << marks[k].label;

        // First and last sample: straight up, so the label sits `offset`
        // to the left of the dot.
        for (size_t k : {size_t{0}, size_t{1}, size_t{11}}) {
            // Marks 0 and 1 (440 and 460 nm) both land on the first sample and mark 11 (660 nm) on
            // the last. Neither sample has neighbours on both sides, so a fixed direction replaces
            // the central difference.
            const auto& m = marks[k];
            EXPECT_EQ(m.label_position.x, m.dot.x - offset) << m.label;
            EXPECT_EQ(m.label_position.y, m.dot.y) << m.label;
        }
        if (plane == ChromaticityPlane::xy) {
            // 480 nm takes 470 nm at (0.2, 0.5), whose neighbours give the
            // direction (0.2, 0.3): the label goes along (-0.3, 0.2).
            const double len = std::hypot(0.2, 0.3);
            // With len about 0.3606, the label lands near (0.158, 0.528).
            EXPECT_NEAR(marks[2].label_position.x, 0.2 - offset * 0.3 / len, 1e-15);
            EXPECT_NEAR(marks[2].label_position.y, 0.5 + offset * 0.2 / len, 1e-15);
            // 500 nm takes 490 nm at (0.4, 0.6), between (0.2, 0.5) and
            // (0.6, 0.5): direction +x, label straight up.
            EXPECT_NEAR(marks[3].label_position.x, 0.4, 1e-15);
            EXPECT_NEAR(marks[3].label_position.y, 0.6 + offset, 1e-15);
        }
    }
}

TEST(WavelengthMarks, DegenerateTables)
{
    // With no samples there is nothing to attach a mark to, so the list is empty instead of
    // holding 12 marks with an invalid index.
    EXPECT_TRUE(build_wavelength_marks(build_spectral_locus({}, ChromaticityPlane::xy), 0.025).empty());

    // One sample is both first and last.
    const CmfSample one[] = {at(500, 0.1, 0.7)};
    const auto marks = build_wavelength_marks(build_spectral_locus(one, ChromaticityPlane::xy), 0.025);
    ASSERT_EQ(marks.size(), 12u);
    for (const auto& m : marks) {
        // Every target, however far from 500 nm, takes the single sample, and the missing
        // neighbours again give the upward direction.
        EXPECT_EQ(m.sample_index, 0u);
        EXPECT_NEAR(m.label_position.x, 0.1 - 0.025, 1e-15);
    }

    // Neighbours on the same point give no direction: straight up, not NaN.
    const CmfSample folded[] = {at(480, 0.2, 0.3), at(500, 0.3, 0.6), at(520, 0.2, 0.3)};
    const auto f = build_wavelength_marks(build_spectral_locus(folded, ChromaticityPlane::xy), 0.025);
    // Mark 3 is 440 + 3 * 20 = 500 nm, the middle sample. Its neighbours coincide, so the
    // difference has length zero and dividing by it would give NaN.
    EXPECT_EQ(f[3].target_wavelength, 500);
    EXPECT_NEAR(f[3].label_position.x, 0.3 - 0.025, 1e-15);
    EXPECT_NEAR(f[3].label_position.y, 0.6, 1e-15);
}
