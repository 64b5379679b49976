// White points of the standard illuminants for both observers, the spectral
// data and formulas some are computed from, and the RGB gamut table.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "colour/conversions.h"
#include "colour/illuminants.h"
#include "colour/rgb_gamuts.h"
#include "core/csv_rows.h"

using namespace virelle;
using virelle::testing::read_numeric_csv;

namespace {

constexpr Observer k2 = Observer::CIE1931_2;
constexpr Observer k10 = Observer::CIE1964_10;

// Published five-decimal values: equal once rounded.
void expect_rounds_to(const xyChroma& got, double x, double y, const std::string& what)
{
    EXPECT_NEAR(got.x, x, 5e-6) << what;
    EXPECT_NEAR(got.y, y, 5e-6) << what;
}

// Illuminant A straight from its definition and the 10-degree CSV, summed
// here without the program's tables.
xyChroma illuminant_A_from_csv(const char* path)
{
    double X = 0, Y = 0, Z = 0;
    for (const auto& row : read_numeric_csv(path)) {
        const double l = row[0];
        const double S =
            100 * std::pow(560 / l, 5) * (std::exp(1.435e7 / (2848 * 560)) - 1) / (std::exp(1.435e7 / (2848 * l)) - 1);
        X += S * row[1];
        Y += S * row[2];
        Z += S * row[3];
    }
    return {X / (X + Y + Z), Y / (X + Y + Z)};
}

} // namespace

TEST(StandardIlluminants, TwoDegreeWhitePointsAsPrinted)
{
    struct Case {
        const char* name;
        double x, y;
    };
    const Case cases[] = {{"A", 0.44757, 0.40745},   {"D50", 0.34567, 0.35850}, {"D55", 0.33242, 0.34743},
                          {"D65", 0.31271, 0.32902}, {"D75", 0.29902, 0.31485}, {"E", 1.0 / 3, 1.0 / 3}};
    const auto table = standard_illuminants();
    ASSERT_EQ(table.size(), std::size(cases));
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].name, cases[i].name);
        EXPECT_EQ(table[i].cie1931_2.x, cases[i].x) << cases[i].name;
        EXPECT_EQ(table[i].cie1931_2.y, cases[i].y) << cases[i].name;
        EXPECT_EQ(white_point(table[i], k2).x, cases[i].x);
        EXPECT_EQ(white_point(table[i], k10).x, table[i].cie1964_10.x);
    }
}

TEST(StandardIlluminants, TenDegreeWhitePoints)
{
    expect_rounds_to(*white_point("D65", k10), 0.31382, 0.33100, "D65 (CIE D65 1 nm table)");
    // The sums of the 10-degree table, as its data notes give them.
    const xyChroma e = *white_point("E", k10);
    EXPECT_NEAR(e.x, 0.333296, 5e-7);
    EXPECT_NEAR(e.y, 0.333335, 5e-7);
    EXPECT_EQ(e.x, equal_energy_xy(k10).x);
    // A from its formula, summed independently from the CSV.
    const xyChroma a = *white_point("A", k10);
    const xyChroma a_csv = illuminant_A_from_csv(VIRELLE_CIE1964_CSV);
    EXPECT_NEAR(a.x, a_csv.x, 1e-12);
    EXPECT_NEAR(a.y, a_csv.y, 1e-12);
    // D50, D55, D75 from the daylight components, the way that reproduces
    // the printed 2-degree values (DaylightSeries below).
    for (const auto& [name, nominal] : {std::pair{"D50", 5000.0}, {"D55", 5500.0}, {"D75", 7500.0}}) {
        const xyChroma w = *white_point(name, k10);
        const xyChroma d = daylight_xy(nominal * 1.4388 / 1.4380, k10);
        EXPECT_EQ(w.x, d.x) << name;
        EXPECT_EQ(w.y, d.y) << name;
        // The 10-degree field sees daylight a little more yellow-green.
        EXPECT_GT(w.x, white_point(name, k2)->x) << name;
        EXPECT_GT(w.y, white_point(name, k2)->y) << name;
    }
}

TEST(StandardIlluminants, FormulasReproduceThePrintedTwoDegreeValues)
{
    // A from its definition at 1 nm: the printed value comes from 5 nm
    // sums and differs by 1e-5 in y.
    const xyChroma a = illuminant_A_xy(k2);
    EXPECT_NEAR(a.x, 0.44757, 2e-5);
    EXPECT_NEAR(a.y, 0.40745, 2e-5);
    // The sums of the 2-degree table miss the defined 1/3 by under 5e-5.
    const xyChroma e = equal_energy_xy(k2);
    EXPECT_NEAR(e.x, 1.0 / 3, 5e-5);
    EXPECT_NEAR(e.y, 1.0 / 3, 5e-5);
}

TEST(StandardIlluminants, LookupIgnoresCase)
{
    for (const char* name : {"D65", "d65", "A", "a", "e", "D50", "d55", "D75"}) {
        const StandardIlluminant* found = find_illuminant(name);
        ASSERT_NE(found, nullptr) << name;
        EXPECT_EQ(found->name.size(), std::string(name).size());
    }
    EXPECT_EQ(find_illuminant("d65"), find_illuminant("D65"));
    for (const char* name : {"", "D6", "D650", "D60", "F2", " D65", "C"})
        EXPECT_EQ(find_illuminant(name), nullptr) << '"' << name << '"';
    EXPECT_FALSE(white_point("D60", k2).has_value());
}

TEST(DaylightSeries, ComponentsAreTheCiesFile)
{
    const auto csv = read_numeric_csv(VIRELLE_DAYLIGHT_CSV);
    const auto t = daylight_components();
    ASSERT_EQ(t.size(), 107u);
    ASSERT_EQ(csv.size(), t.size());
    double s[4] = {};
    for (size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(t[i].wavelength, 300 + 5 * static_cast<int>(i));
        EXPECT_EQ(t[i].wavelength, static_cast<int>(csv[i][0]));
        EXPECT_EQ(t[i].S0, csv[i][1]);
        EXPECT_EQ(t[i].S1, csv[i][2]);
        EXPECT_EQ(t[i].S2, csv[i][3]);
        s[0] += t[i].wavelength;
        s[1] += t[i].S0;
        s[2] += t[i].S1;
        s[3] += t[i].S2;
    }
    // The column sums and the sample row of the CIE's metadata.
    EXPECT_EQ(s[0], 60455);
    EXPECT_NEAR(s[1], 8715.51, 1e-9);
    EXPECT_NEAR(s[2], 890.13, 1e-9);
    EXPECT_NEAR(s[3], 374.95, 1e-9);
    EXPECT_EQ(t[29].wavelength, 445);
    EXPECT_EQ(t[29].S0, 119.75);
    EXPECT_EQ(t[29].S1, 36.30);
    EXPECT_EQ(t[29].S2, -2.75);
}

TEST(DaylightSeries, ReproducesThePrintedTwoDegreeWhitePoints)
{
    // D50, D55 and D75 are defined by the daylight formula; computed here
    // they must round to the printed values. (D65 is defined by its own
    // table instead, which the formula meets within 1.2e-5.)
    const double scale = 1.4388 / 1.4380;
    expect_rounds_to(daylight_xy(5000 * scale, k2), 0.34567, 0.35850, "D50");
    expect_rounds_to(daylight_xy(5500 * scale, k2), 0.33242, 0.34743, "D55");
    expect_rounds_to(daylight_xy(7500 * scale, k2), 0.29902, 0.31485, "D75");
    const xyChroma d65 = daylight_xy(6500 * scale, k2);
    EXPECT_NEAR(d65.x, 0.31271, 1.2e-5);
    EXPECT_NEAR(d65.y, 0.32902, 1.2e-5);
    // The daylight locus itself: x_D at 6504 K, and y_D from x_D.
    const xyChroma xd = CCT_to_xy_CIE_D(6500 * scale);
    EXPECT_NEAR(xd.x, 0.31272, 1e-5);
    EXPECT_NEAR(xd.y, -3.0 * xd.x * xd.x + 2.87 * xd.x - 0.275, 1e-15);
    // The two cubics meet at 7000 K.
    EXPECT_NEAR(CCT_to_xy_CIE_D(7000).x, CCT_to_xy_CIE_D(std::nextafter(7000.0, 8000.0)).x, 1e-5);
}

TEST(RgbGamuts, TableAsPrinted)
{
    struct Row {
        const char* name;
        const char* legend;
        double r[2], g[2], b[2], w[2];
    };
    const Row rows[] = {
        {"srgb", "sRGB", {0.640, 0.330}, {0.300, 0.600}, {0.150, 0.060}, {0.3127, 0.3290}},
        {"display-p3", "Display P3", {0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, {0.3127, 0.3290}},
        {"dci-p3", "DCI-P3", {0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, {0.314, 0.351}},
        {"rec2020", "Rec. 2020", {0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}, {0.3127, 0.3290}},
        {"adobe-rgb", "Adobe RGB (1998)", {0.640, 0.330}, {0.210, 0.710}, {0.150, 0.060}, {0.3127, 0.3290}},
        {"prophoto", "ProPhoto RGB", {0.7347, 0.2653}, {0.1596, 0.8404}, {0.0366, 0.0001}, {0.3457, 0.3585}},
    };
    const auto gamuts = rgb_gamuts();
    ASSERT_EQ(gamuts.size(), std::size(rows));
    for (size_t i = 0; i < gamuts.size(); ++i) {
        const RgbGamut& g = gamuts[i];
        const Row& r = rows[i];
        EXPECT_EQ(g.name, r.name);
        EXPECT_EQ(g.legend, r.legend);
        const xyChroma got[4] = {g.red, g.green, g.blue, g.white};
        const double* want[4] = {r.r, r.g, r.b, r.w};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(got[k].x, want[k][0]) << r.name << " corner " << k;
            EXPECT_EQ(got[k].y, want[k][1]) << r.name << " corner " << k;
        }
        EXPECT_FALSE(g.source.empty());
        EXPECT_FALSE(g.white_name.empty());
        EXPECT_EQ(find_rgb_gamut(r.name), &g);
    }
}

TEST(RgbGamuts, LookupAndTriangles)
{
    EXPECT_EQ(find_rgb_gamut("sRGB"), find_rgb_gamut("srgb"));
    EXPECT_EQ(find_rgb_gamut("REC2020"), find_rgb_gamut("rec2020"));
    for (const char* name : {"", "rec709", "p3", "adobe rgb", "srgb "})
        EXPECT_EQ(find_rgb_gamut(name), nullptr) << '"' << name << '"';

    for (const RgbGamut& g : rgb_gamuts()) {
        const auto xy = gamut_triangle(g, ChromaticityPlane::xy);
        const auto uv = gamut_triangle(g, ChromaticityPlane::uvprime);
        EXPECT_EQ(xy.front(), xy.back());
        EXPECT_EQ(uv.front(), uv.back());
        const xyChroma corners[3] = {g.red, g.green, g.blue};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(xy[static_cast<size_t>(k)], (ChromaPoint{corners[k].x, corners[k].y}));
            const uvChroma c = xy_to_uvprime(corners[k]);
            EXPECT_EQ(uv[static_cast<size_t>(k)], (ChromaPoint{c.u, c.v}));
        }
    }
    // The sRGB triangle is the program's own display gamut: its corners at
    // their luminance in white are exactly on the edge of the gamut check.
    const RgbGamut& s = *find_rgb_gamut("srgb");
    EXPECT_TRUE(xyY_to_sRGB_checked({s.white.x, s.white.y, 1.0}).inside);
    EXPECT_FALSE(xyY_to_sRGB_checked({s.white.x, s.white.y, 1.001}).inside);
}
