// The L*u*v* and L*a*b* planes: layout of the figure, where each sample lands,
// its colour against Little CMS, and the degenerate settings (L* = 0,
// zero-width ranges) that must still give a clean figure.

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <lcms2.h>

#include "colour/cie_constants.h"
#include "colour/conversions.h"
#include "diagrams/builders.h"
#include "diagrams/sample_grid.h"
#include "figure_parts.h"
#include "finite_figure.h"
#include "settings/diagram_system.h"

using namespace virelle;
using virelle::testing::finite_figure;
using virelle::testing::flat_plot;

namespace {

RGB clipped(RGB c)
{
    clip_unit(std::span<RGB>(&c, 1));
    return c;
}

double max_channel_error(const RGB& a, const RGB& b)
{
    return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
}

// The white both oracles use: D65 from its chromaticity, white Y = 1.
cmsCIEXYZ d65_white()
{
    const cmsCIExyY xyY{cie::kD65_x, cie::kD65_y, 1.0};
    cmsCIEXYZ w;
    cmsxyY2XYZ(&w, &xyY);
    return w;
}

// L*u*v* -> XYZ by the textbook route through the white's u'v' (a different
// algebra from the program's), so the plane is not checked against itself.
XYZ oracle_Luv_to_XYZ(double L, double us, double vs)
{
    const cmsCIEXYZ w = d65_white();
    const double den = w.X + 15.0 * w.Y + 3.0 * w.Z;
    const double u0 = 4.0 * w.X / den, v0 = 9.0 * w.Y / den;
    const double Y = L > cie::kKappa * cie::kEpsilon ? std::pow((L + 16.0) / 116.0, 3.0) : L / cie::kKappa;
    const double a = (52.0 * L / (us + 13.0 * L * u0) - 1.0) / 3.0;
    const double b = -5.0 * Y;
    const double c = -1.0 / 3.0;
    const double d = Y * (39.0 * L / (vs + 13.0 * L * v0) - 5.0);
    const double X = (d - b) / (a - c);
    return {X, Y, X * a + b};
}

XYZ oracle_Lab_to_XYZ(double L, double a, double b)
{
    const cmsCIEXYZ w = d65_white();
    const cmsCIELab lab{L, a, b};
    cmsCIEXYZ xyz;
    cmsLab2XYZ(&w, &xyz, &lab);
    return {xyz.X, xyz.Y, xyz.Z};
}

// Little CMS works in a D50 connection space and its sRGB profile reaches D65
// through a Bradford adaptation. Handing it our D65-relative XYZ adapted to
// D50 by that same Bradford matrix undoes the adaptation, so what remains is
// the plain sRGB matrix and encoding curve: the planes must agree with it to
// its float precision. (A D65 Lab profile instead would treat L*a*b* as
// D50-relative and differ from CIE L*a*b* relative to D65 by up to 0.25 in a
// display channel near the gamut edge.)
class LcmsDisplay {
public:
    LcmsDisplay() :
        xyz_(cmsCreateXYZProfile()), srgb_(cmsCreate_sRGBProfile()),
        transform_(cmsCreateTransform(xyz_, TYPE_XYZ_DBL, srgb_, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                      cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE))
    {
    }
    ~LcmsDisplay()
    {
        if (transform_)
            cmsDeleteTransform(transform_);
        cmsCloseProfile(srgb_);
        cmsCloseProfile(xyz_);
    }
    LcmsDisplay(const LcmsDisplay&) = delete;
    LcmsDisplay& operator=(const LcmsDisplay&) = delete;

    bool ready() const { return transform_ != nullptr; }

    RGB operator()(const XYZ& d65) const
    {
        const cmsCIEXYZ w = d65_white();
        const cmsCIEXYZ in{d65.X, d65.Y, d65.Z};
        cmsCIEXYZ d50;
        cmsAdaptToIlluminant(&d50, &w, cmsD50_XYZ(), &in);
        double out[3];
        cmsDoTransform(transform_, &d50, out, 1);
        return {out[0], out[1], out[2]};
    }

private:
    cmsHPROFILE xyz_, srgb_;
    cmsHTRANSFORM transform_;
};

// Little CMS evaluates its pipeline in single precision.
constexpr double kLcmsTol = 1e-5;

struct PlaneCase {
    const char* id; // test-name suffix
    const char* name;
    DiagramBuilder build;
    const char* x_label;
    const char* y_label;
    IntParam DiagramSettings::*x_min;
    IntParam DiagramSettings::*x_max;
    IntParam DiagramSettings::*y_min;
    IntParam DiagramSettings::*y_max;
    IntParam DiagramSettings::*resolution;
    XYZ (*oracle_xyz)(double, double, double);
    RGB (*unclipped)(double, double, double); // the program's own conversion, before the clip
};

void PrintTo(const PlaneCase& p, std::ostream* os)
{
    *os << p.name;
}

RGB unclipped_Luv(double L, double us, double vs)
{
    const Luv in{L, us, vs};
    XYZ xyz;
    Luv_to_XYZ(std::span<const Luv>(&in, 1), std::span<XYZ>(&xyz, 1));
    return XYZ_to_sRGB(xyz);
}

RGB unclipped_Lab(double L, double a, double b)
{
    const Lab in{L, a, b};
    RGB out;
    Lab_to_sRGB(std::span<const Lab>(&in, 1), std::span<RGB>(&out, 1));
    return out;
}

const PlaneCase kPlanes[] = {
    {"Luv", "L*u*v*", build_Luv_diagram, "u*", "v*", &DiagramSettings::us_min, &DiagramSettings::us_max,
     &DiagramSettings::vs_min, &DiagramSettings::vs_max, &DiagramSettings::usvs_resolution, oracle_Luv_to_XYZ,
     unclipped_Luv},
    {"Lab", "L*a*b*", build_Lab_diagram, "a*", "b*", &DiagramSettings::a_min, &DiagramSettings::a_max,
     &DiagramSettings::b_min, &DiagramSettings::b_max, &DiagramSettings::ab_resolution, oracle_Lab_to_XYZ,
     unclipped_Lab},
};

class Plane : public ::testing::TestWithParam<PlaneCase> {
protected:
    DiagramSettings settings(IntParam L, IntParam x0, IntParam x1, IntParam y0, IntParam y1, IntParam n) const
    {
        const PlaneCase& p = GetParam();
        DiagramSettings s;
        s.L = L;
        s.*p.x_min = x0;
        s.*p.x_max = x1;
        s.*p.y_min = y0;
        s.*p.y_max = y1;
        s.*p.resolution = n;
        return s;
    }
};

std::vector<ReferenceLine> reference_lines(const DiagramFigure& fig)
{
    std::vector<ReferenceLine> out;
    for (const auto& e : flat_plot(fig).elements)
        if (const auto* r = std::get_if<ReferenceLine>(&e))
            out.push_back(*r);
    return out;
}

TEST_P(Plane, DefaultsGiveTheWholeLayout)
{
    const PlaneCase& p = GetParam();
    const DiagramSettings s;
    const DiagramFigure fig = p.build(s);

    EXPECT_NE(fig.flat(), nullptr);
    EXPECT_EQ(fig.title, std::string(p.name) + " Diagram (L*=50)");
    EXPECT_EQ(flat_plot(fig).x_label, p.x_label);
    EXPECT_EQ(flat_plot(fig).y_label, p.y_label);
    EXPECT_TRUE(flat_plot(fig).grid);
    EXPECT_TRUE(flat_plot(fig).equal_aspect);
    EXPECT_FALSE(flat_plot(fig).axes_hidden);
    EXPECT_FALSE(flat_plot(fig).x_limits.has_value());
    EXPECT_FALSE(flat_plot(fig).y_limits.has_value());

    const ColourRaster& r = flat_plot(fig).raster;
    EXPECT_EQ(r.rows, 600);
    EXPECT_EQ(r.cols, 600);
    EXPECT_EQ(r.x_first, static_cast<double>(s.*p.x_min));
    EXPECT_EQ(r.x_last, static_cast<double>(s.*p.x_max));
    EXPECT_EQ(r.y_first, static_cast<double>(s.*p.y_min));
    EXPECT_EQ(r.y_last, static_cast<double>(s.*p.y_max));
    EXPECT_TRUE(finite_figure(fig));

    // Only the two zero lines, horizontal first, over the raster.
    ASSERT_EQ(flat_plot(fig).elements.size(), 2u);
    const auto lines = reference_lines(fig);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].orientation, ReferenceLine::Orientation::Horizontal);
    EXPECT_EQ(lines[1].orientation, ReferenceLine::Orientation::Vertical);
    for (const auto& l : lines) {
        EXPECT_EQ(l.at, 0.0);
        EXPECT_EQ(l.colour, kBlack);
        EXPECT_EQ(l.width_pt, 0.5);
    }

    // No sample sits on 0 with 600 samples; the four nearest are near-neutral
    // and close to the L* = 50 grey.
    const double grey = srgb_encode(std::pow(66.0 / 116.0, 3.0));
    for (int row : {299, 300})
        for (int col : {299, 300}) {
            const RGB c = r.colour(row, col);
            const double spread = std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
            EXPECT_LT(spread, 0.01) << "sample " << row << "," << col << " " << c;
            EXPECT_NEAR((c.r + c.g + c.b) / 3.0, grey, 0.01) << "sample " << row << "," << col;
        }
}

TEST_P(Plane, GridFollowsTheSwitchAndZeroLinesStay)
{
    struct Case {
        int GL;
        bool grid;
    };
    for (const Case c : {Case{GL_On, true}, Case{GL_Off, false}}) {
        DiagramSettings s = settings(50, -20, 20, -20, 20, 10);
        s.GL = c.GL;
        const DiagramFigure fig = GetParam().build(s);
        EXPECT_EQ(flat_plot(fig).grid, c.grid) << "GL " << c.GL;
        EXPECT_EQ(reference_lines(fig).size(), 2u) << "GL " << c.GL;
    }
}

TEST_P(Plane, TitleShowsLightnessAsAWholeNumber)
{
    struct Case {
        IntParam L;
        const char* suffix;
    };
    for (const Case c : {Case{0, " Diagram (L*=0)"}, Case{75, " Diagram (L*=75)"}, Case{100, " Diagram (L*=100)"}}) {
        const DiagramFigure fig = GetParam().build(settings(c.L, -10, 10, -10, 10, 10));
        EXPECT_EQ(fig.title, std::string(GetParam().name) + c.suffix);
    }
}

// Asymmetric ranges so that a swapped or flipped axis shows; every in-gamut
// sample must match the independent oracle where the grid puts it. The
// raster holds 8-bit pixels: each is the packed colour of the program's own
// conversion at that sample's coordinates, and that colour, in full
// precision, agrees with the oracle.
TEST_P(Plane, SamplesMatchLittleCmsWhereTheGridPutsThem)
{
    const PlaneCase& p = GetParam();
    const LcmsDisplay lcms;
    ASSERT_TRUE(lcms.ready());
    int compared = 0;
    double worst = 0.0;
    for (IntParam L : {20, 50, 80}) {
        const DiagramFigure fig = p.build(settings(L, -40, 100, -90, 20, 10));
        const ColourRaster& r = flat_plot(fig).raster;
        ASSERT_EQ(r.rows, 10);
        ASSERT_EQ(r.cols, 10);
        EXPECT_EQ(r.x_first, -40.0);
        EXPECT_EQ(r.x_last, 100.0);
        EXPECT_EQ(r.y_first, -90.0);
        EXPECT_EQ(r.y_last, 20.0);
        const auto xs = sample_axis(-40, 100, 10);
        const auto ys = sample_axis(-90, 20, 10);
        for (int j = 0; j < 10; ++j)
            for (int i = 0; i < 10; ++i) {
                const RGB want = lcms(p.oracle_xyz(static_cast<double>(L), xs[i], ys[j]));
                const bool in_gamut =
                    std::min({want.r, want.g, want.b}) >= 0.0 && std::max({want.r, want.g, want.b}) <= 1.0;
                if (!in_gamut)
                    continue;
                const RGB own = clipped(p.unclipped(static_cast<double>(L), xs[i], ys[j]));
                EXPECT_EQ(r.pixel(j, i), raster_pixel(own)) << "L* " << L << " at (" << xs[i] << ", " << ys[j] << ")";
                const double err = max_channel_error(own, want);
                worst = std::max(worst, err);
                EXPECT_LE(err, kLcmsTol) << "L* " << L << " at (" << xs[i] << ", " << ys[j] << "): got " << own
                                         << ", Little CMS " << want;
                ++compared;
            }
    }
    EXPECT_GE(compared, 40) << "too few in-gamut samples to mean anything";
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", worst);
    RecordProperty("largest_error", text);
    RecordProperty("samples_compared", compared);
}

TEST_P(Plane, CentreIsTheNeutralOfItsLightness)
{
    const PlaneCase& p = GetParam();
    struct Case {
        IntParam L;
        double expected;
    };
    const Case cases[] = {
        {100, 1.0}, {50, srgb_encode(std::pow(66.0 / 116.0, 3.0))}, {8, srgb_encode(8.0 / cie::kKappa)}};
    for (const Case c : cases) {
        const DiagramSettings s = settings(c.L, -100, 100, -100, 100, 11);
        ASSERT_EQ(sample_axis(-100, 100, 11)[5], 0.0);
        EXPECT_EQ(flat_plot(p.build(s)).raster.pixel(5, 5), raster_pixel({c.expected, c.expected, c.expected}))
            << "L* " << c.L;
        const RGB centre = clipped(p.unclipped(static_cast<double>(c.L), 0.0, 0.0));
        for (double v : {centre.r, centre.g, centre.b})
            EXPECT_NEAR(v, c.expected, 1e-12) << "L* " << c.L << " centre " << centre;
    }
}

TEST_P(Plane, OutOfGamutSamplesAreClippedNotWhitened)
{
    const PlaneCase& p = GetParam();
    const DiagramFigure fig = p.build(settings(50, -100, 100, -100, 100, 10));
    const ColourRaster& r = flat_plot(fig).raster;
    int out_of_gamut = 0;
    for (int row : {0, 9})
        for (int col : {0, 9}) {
            const RGB raw = p.unclipped(50.0, r.x_first + col * (r.x_last - r.x_first) / 9.0,
                                        r.y_first + row * (r.y_last - r.y_first) / 9.0);
            const std::uint32_t got = r.pixel(row, col);
            if (std::min({raw.r, raw.g, raw.b}) < 0.0 || std::max({raw.r, raw.g, raw.b}) > 1.0)
                ++out_of_gamut;
            EXPECT_EQ(got, raster_pixel(clipped(raw))) << "corner " << row << "," << col;
            EXPECT_NE(got, raster_pixel(kWhite)) << "corner " << row << "," << col;
        }
    EXPECT_EQ(out_of_gamut, 4) << "every corner of this plane lies outside the display's gamut";
}

// L* = 0: every colour on the raster is the clipped conversion, or white
// where that has no value; nothing that is not a number reaches the figure.
TEST_P(Plane, ZeroLightnessGivesAFiniteFigure)
{
    const PlaneCase& p = GetParam();
    const DiagramFigure fig = p.build(settings(0, -100, 100, -100, 100, 21));
    EXPECT_TRUE(finite_figure(fig));
    const auto xs = sample_axis(-100, 100, 21);
    int whitened = 0;
    for (int j = 0; j < 21; ++j)
        for (int i = 0; i < 21; ++i) {
            const RGB c = clipped(p.unclipped(0.0, xs[i], xs[j]));
            const bool nan = std::isnan(c.r) || std::isnan(c.g) || std::isnan(c.b);
            whitened += nan;
            const RGB want = nan ? kWhite : c;
            ASSERT_EQ(flat_plot(fig).raster.pixel(j, i), raster_pixel(want)) << "sample " << j << "," << i;
        }
    EXPECT_EQ(whitened, 0) << "no sample at L* = 0 lacks a colour";
    EXPECT_EQ(flat_plot(fig).raster.pixel(10, 10), raster_pixel(kBlack)) << "L* = 0 is black";
    const RGB centre = clipped(p.unclipped(0.0, xs[10], xs[10]));
    EXPECT_NEAR(std::max({centre.r, centre.g, centre.b}), 0.0, 1e-12) << "L* = 0 is black";
    if (p.build == build_Luv_diagram) {
        EXPECT_EQ(p.unclipped(0.0, xs[20], xs[0]), kBlack) << "L*u*v* at L* = 0 is black whatever u*, v*";
        EXPECT_EQ(flat_plot(fig).raster.pixel(0, 20), raster_pixel(kBlack));
    }
}

// A range with both ends 0: N equal values along that axis, a raster of no
// width or height, and a plot area that still spans something around 0.
TEST_P(Plane, ZeroWidthRangesStayDrawable)
{
    struct Case {
        bool x_zero, y_zero;
    };
    for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}})
        for (IntParam L : {0, 50}) {
            const std::string what =
                std::string(c.x_zero ? "x" : "") + (c.y_zero ? "y" : "") + " zero, L* " + std::to_string(L);
            const DiagramSettings s =
                settings(L, c.x_zero ? 0 : -80, c.x_zero ? 0 : 40, c.y_zero ? 0 : -30, c.y_zero ? 0 : 110, 10);
            const DiagramFigure fig = GetParam().build(s);
            const ColourRaster& r = flat_plot(fig).raster;
            EXPECT_TRUE(finite_figure(fig)) << what;
            ASSERT_EQ(r.rows, 10) << what;
            ASSERT_EQ(r.cols, 10) << what;
            EXPECT_EQ(reference_lines(fig).size(), 2u) << what;
            ASSERT_TRUE(flat_plot(fig).x_limits.has_value()) << what;
            ASSERT_TRUE(flat_plot(fig).y_limits.has_value()) << what;

            const auto check_axis = [&](bool zero, double first, double last, const AxisRange& lim, double other_span,
                                        const char* axis) {
                if (zero) {
                    EXPECT_EQ(first, 0.0) << what << " " << axis;
                    EXPECT_EQ(last, 0.0) << what << " " << axis;
                    EXPECT_EQ(lim.lo, -lim.hi) << what << " " << axis;
                    EXPECT_EQ(lim.hi, std::max(1.0, other_span / 20.0)) << what << " " << axis;
                } else {
                    EXPECT_EQ(lim.lo, first) << what << " " << axis;
                    EXPECT_EQ(lim.hi, last) << what << " " << axis;
                }
            };
            check_axis(c.x_zero, r.x_first, r.x_last, *flat_plot(fig).x_limits, r.y_last - r.y_first, "x");
            check_axis(c.y_zero, r.y_first, r.y_last, *flat_plot(fig).y_limits, r.x_last - r.x_first, "y");

            // The colour changes along the other axis only.
            for (int j = 0; j < 10; ++j)
                for (int i = 0; i < 10; ++i) {
                    if (c.x_zero) {
                        EXPECT_EQ(r.pixel(j, i), r.pixel(j, 0)) << what << " sample " << j << "," << i;
                    }
                    if (c.y_zero) {
                        EXPECT_EQ(r.pixel(j, i), r.pixel(0, i)) << what << " sample " << j << "," << i;
                    }
                }
        }
}

// Below the form's minimum of 10 samples: nothing to draw well, but nothing
// that breaks the figure either, and the view still holds the raster.
TEST_P(Plane, DegenerateResolutionsStayFinite)
{
    for (IntParam n : {0, 1, 2}) {
        const DiagramFigure fig = GetParam().build(settings(50, -70, 30, -20, 90, n));
        EXPECT_TRUE(finite_figure(fig)) << "N " << n;
        EXPECT_EQ(flat_plot(fig).raster.rows, n);
        EXPECT_EQ(flat_plot(fig).raster.cols, n);
        if (flat_plot(fig).x_limits) {
            EXPECT_LE(flat_plot(fig).x_limits->lo, flat_plot(fig).raster.x_first) << "N " << n;
            EXPECT_GE(flat_plot(fig).x_limits->hi, flat_plot(fig).raster.x_last) << "N " << n;
        }
        if (flat_plot(fig).y_limits) {
            EXPECT_LE(flat_plot(fig).y_limits->lo, flat_plot(fig).raster.y_first) << "N " << n;
            EXPECT_GE(flat_plot(fig).y_limits->hi, flat_plot(fig).raster.y_last) << "N " << n;
        }
    }
}

TEST_P(Plane, IsBoundInTheSystemTable)
{
    const PlaneCase& p = GetParam();
    const DiagramSystem* sys = find_system(p.build == build_Luv_diagram ? 2 : 4);
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(builder_for(sys->code), p.build);
    EXPECT_EQ(sys->radio_text, p.name);
}

INSTANTIATE_TEST_SUITE_P(Both, Plane, ::testing::ValuesIn(kPlanes),
                         [](const ::testing::TestParamInfo<PlaneCase>& param) { return std::string(param.param.id); });

// Nothing the L*a*b* conversion does may leave an invalid-operation flag (or
// a trap) behind for the caller, even at the extremes of the settings.
TEST(LabPlane, RaisesNoInvalidOperationForItsCaller)
{
    for (IntParam L : {0, 100}) {
        DiagramSettings s;
        s.L = L;
        s.a_min = -128;
        s.a_max = 128;
        s.b_min = -128;
        s.b_max = 128;
        s.ab_resolution = 33;
        std::feclearexcept(FE_ALL_EXCEPT);
        const DiagramFigure fig = build_Lab_diagram(s);
        EXPECT_FALSE(std::fetestexcept(FE_INVALID)) << "L* " << L;
        EXPECT_TRUE(finite_figure(fig)) << "L* " << L;
    }
}

} // namespace
