/*
 * Checks the settings layer: the canonical text of numbers, the default settings, the table of
 * parameters and the table of diagram systems. Expected texts and bounds are written out by hand,
 * while random doubles are turned to text and parsed back. The parameter table refers to settings
 * through pointers to members, so one entry leads a test to the value, its remembered text and its
 * bounds. The systems' rows point to those same entries, so comparing addresses tells whether two
 * lookups reached one parameter. The tests share no changing state and can run in any order.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "settings/canonical_text.h"
#include "settings/diagram_settings.h"
#include "settings/diagram_system.h"
#include "settings/parameters.h"

using namespace virelle;

TEST(CanonicalText, RealsAreShortestWithADecimalPoint)
{
    struct Case {
        double value;
        const char* text;
    };
    // In these cases plain notation holds from 0.0001 up to 1e15, while 1e-5 and 1e16 take an
    // exponent of at least two digits. The point is there even for a whole mantissa, so 5e-324
    // reads 5.0e-324. The sum 0.1 + 0.2 needs 17 digits to be told from 0.3.
    const Case cases[] = {
        {1.0, "1.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.6, "1.6"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0.5, "0.5"},
        {2.0, "2.0"},
        {-1.25, "-1.25"},
        {100.0, "100.0"},
        {123456789.0, "123456789.0"},
        {0.0001, "0.0001"},
        {1e-5, "1.0e-05"},
        {1.5e-7, "1.5e-07"},
        {1e15, "1000000000000000.0"},
        {1e16, "1.0e+16"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {5e-324, "5.0e-324"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(canonical_real_text(c.value), c.text) << "value " << c.value;
    // Values that are not finite have no digits, so they are the exception to the decimal point
    // rule.
    EXPECT_EQ(canonical_real_text(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(canonical_real_text(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(canonical_real_text(std::numeric_limits<double>::quiet_NaN()), "nan");
}

TEST(CanonicalText, RealsReadBackExactly)
{
    std::mt19937_64 rng(20261215);
    // Random bit patterns spread over the whole range of exponents, tiny and huge numbers alike,
    // which a uniform range of values would hardly do.
    std::uniform_int_distribution<std::uint64_t> bits;
    for (int i = 0; i < 200000; ++i) {
        double v;
        const std::uint64_t b = bits(rng);
        std::memcpy(&v, &b, sizeof v);
        // NaN never equals itself and the texts of infinities have no point, so both would fail
        // the checks below.
        if (!std::isfinite(v))
            continue;
        const std::string t = canonical_real_text(v);
        ASSERT_NE(t.find('.'), std::string::npos) << t;
        EXPECT_EQ(std::strtod(t.c_str(), nullptr), v) << t;
    }
    // Everyday sizes must stay in plain notation. A value nearer to zero than 0.0001 may take an
    // exponent, about one draw in ten million here, so the fixed seed matters: other draws could
    // include one.
    std::uniform_real_distribution<double> everyday(-1000.0, 1000.0);
    for (int i = 0; i < 100000; ++i) {
        const double v = everyday(rng);
        const std::string t = canonical_real_text(v);
        EXPECT_EQ(std::strtod(t.c_str(), nullptr), v) << t;
        EXPECT_EQ(t.find('e'), std::string::npos) << t;
    }
}

TEST(CanonicalText, IntegersOfAnyLength)
{
    EXPECT_EQ(canonical_text(IntParam{0}), "0");
    EXPECT_EQ(canonical_text(IntParam{-120}), "-120");
    // The digits come as text with the sign apart, so no integer type limits their length: the
    // 30-digit case would overflow 64 bits. Leading zeros go, and a zero loses its minus, unlike
    // the real -0.0.
    EXPECT_EQ(canonical_integer_text(false, "050"), "50");
    EXPECT_EQ(canonical_integer_text(true, "000"), "0");
    EXPECT_EQ(canonical_integer_text(true, "7"), "-7");
    EXPECT_EQ(canonical_integer_text(false, "000123456789012345678901234567890"), "123456789012345678901234567890");
}

TEST(DiagramSettings, DefaultsMatchTheTables)
{
    const DiagramSettings s;
    EXPECT_EQ(s.System_No, 1);
    EXPECT_EQ(s.WL, 7);
    EXPECT_EQ(s.GL, 9);
    EXPECT_EQ(s.outfile, "Yxy_Diagram");
    EXPECT_EQ(s.RetryFlag, 1);
    EXPECT_EQ(s.start_angle_last, "0");
    EXPECT_EQ(s.V_last, "1.0");
    // Every parameter's remembered text is the text of its value (start_angle
    // excepted, whose default text has no decimal point).
    for (const ParameterField* f : parameter_fields()) {
        const std::string expected =
            f->kind == FieldKind::Integer ? canonical_text(s.*f->int_value) : canonical_real_text(s.*f->real_value);
        if (f->name != "start_angle") {
            EXPECT_EQ(s.*f->last, expected) << f->name;
        }
    }
}

// The parameter table against the texts the panels and the command line
// have always shown, written out here by hand.
TEST(ParameterTable, GivesTheHintsAndRangeWords)
{
    struct Field {
        std::string_view name;
        FieldKind kind;
        double low, high;
        const char* words;
    };
    const Field fields[] = {
        {"bright_Y", FieldKind::Integer, 0, 100, "0 to 100"},
        {"xy_resolution", FieldKind::Integer, 10, 800, "10 to 800"},
        {"L", FieldKind::Integer, 0, 100, "0 to 100"},
        {"us_min", FieldKind::Integer, -120, 0, "-120 to 0"},
        {"us_max", FieldKind::Integer, 0, 120, "0 to 120, not below us_min"},
        {"vs_min", FieldKind::Integer, -120, 0, "-120 to 0"},
        {"vs_max", FieldKind::Integer, 0, 120, "0 to 120, not below vs_min"},
        {"usvs_resolution", FieldKind::Integer, 10, 800, "10 to 800"},
        {"uv_resolution", FieldKind::Integer, 10, 800, "10 to 800"},
        {"a_min", FieldKind::Integer, -128, 0, "-128 to 0"},
        {"a_max", FieldKind::Integer, 0, 128, "0 to 128, not below a_min"},
        {"b_min", FieldKind::Integer, -128, 0, "-128 to 0"},
        {"b_max", FieldKind::Integer, 0, 128, "0 to 128, not below b_min"},
        {"ab_resolution", FieldKind::Integer, 10, 800, "10 to 800"},
        {"V", FieldKind::Real, 0, 1.0, "0 to 1.0"},
        {"HS_resolution", FieldKind::Integer, 10, 800, "10 to 800"},
        {"start_angle", FieldKind::Real, 0, 2, "0 to 2, not above end_angle"},
        {"end_angle", FieldKind::Real, 0, 2, "0 to 2, not below start_angle"},
        {"theta_resolution", FieldKind::Integer, 10, 180, "10 to 180"},
        {"r_resolution", FieldKind::Integer, 10, 50, "10 to 50"},
        {"z_resolution", FieldKind::Integer, 10, 50, "10 to 50"},
    };
    // The loop indexes the table by position, so the test must stop here if the lengths differ.
    ASSERT_EQ(parameter_fields().size(), std::size(fields));
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        const ParameterField& f = *parameter_fields()[i];
        const Field& want = fields[i];
        EXPECT_EQ(f.name, want.name);
        EXPECT_EQ(f.kind, want.kind) << want.name;
        EXPECT_EQ(bounds_of(f).low, want.low) << want.name;
        EXPECT_EQ(bounds_of(f).high, want.high) << want.name;
        EXPECT_EQ(accepted_range(f), want.words) << want.name;
        EXPECT_EQ(find_parameter(want.name), &f);
    }

    struct Row {
        int system;
        const char* caption; // the label as the panel's caption shows it
        std::vector<std::string_view> fields;
        const char* hint;
    };
    // A row with two fields shows one range, from the first one's low to the second one's high:
    // us_min from -120 to 0 and us_max from 0 to 120 give -120 ~ 120. L belongs to both system 2
    // and system 4.
    const Row rows[] = {
        {1, "Y =", {"bright_Y"}, "( 0 ~ 100 )"},
        {1, "x,y resolution =", {"xy_resolution"}, "( 10 ~ 800 )"},
        {2, "L* =", {"L"}, "( 0 ~ 100 )"},
        {2, "u* =", {"us_min", "us_max"}, "( -120 ~ 120 )"},
        {2, "v* =", {"vs_min", "vs_max"}, "( -120 ~ 120 )"},
        {2, "u*, v* resolution =", {"usvs_resolution"}, "( 10 ~ 800 )"},
        {3, "u', v' resolution =", {"uv_resolution"}, "( 10 ~ 800 )"},
        {4, "L* =", {"L"}, "( 0 ~ 100 )"},
        {4, "a* =", {"a_min", "a_max"}, "( -128 ~ 128 )"},
        {4, "b* =", {"b_min", "b_max"}, "( -128 ~ 128 )"},
        {4, "a*, b* resolution =", {"ab_resolution"}, "( 10 ~ 800 )"},
        {5, "V =", {"V"}, "( 0 ~ 1.0 )"},
        {5, "H, S resolution =", {"HS_resolution"}, "( 10 ~ 800 )"},
        {6, "H =", {"start_angle", "end_angle"}, "( 0 ~ 2 ) \u03c0"},
        {6, "H resolution =", {"theta_resolution"}, "( 10 ~ 180 )"},
        {6, "S resolution =", {"r_resolution"}, "( 10 ~ 50 )"},
        {6, "V resolution =", {"z_resolution"}, "( 10 ~ 50 )"},
    };
    // Rows taken so far for each system, indexed by its code. Codes start at 1, so slot 0 stays
    // unused.
    std::size_t next[7] = {};
    for (const Row& want : rows) {
        const DiagramSystem& sys = *find_system(want.system);
        // Has to stop the test before the index below runs past the system's rows.
        ASSERT_LT(next[want.system], sys.rows.size()) << want.caption;
        const ParameterRow& row = *sys.rows[next[want.system]++];
        EXPECT_EQ(std::string(row.label) + " =", want.caption);
        EXPECT_EQ(range_hint(row), want.hint) << want.caption;
        std::vector<std::string_view> names{row.first->name};
        if (row.second)
            names.push_back(row.second->name);
        EXPECT_EQ(names, want.fields) << want.caption;
    }
    // Every row must have been taken by now, or the table holds one that the list above does not
    // expect.
    for (const DiagramSystem& sys : diagram_systems())
        EXPECT_EQ(next[sys.code], sys.rows.size()) << sys.radio_text;
}

TEST(ParameterTable, FindsResolutionsByMember)
{
    EXPECT_EQ(find_parameter(&DiagramSettings::z_resolution)->name, "z_resolution");
    EXPECT_EQ(find_parameter(&DiagramSettings::us_min)->name, "us_min");
    EXPECT_EQ(find_parameter("Z"), nullptr);
}

TEST(DiagramSystem, FoundByCodeRadioTextOrAlias)
{
    struct Case {
        const char* name;
        int code; // 0: none
    };
    // Letter case does not matter for YXY or Uv, yet l*a*b* finds nothing although lab does.
    const Case cases[] = {
        {"Yxy", 1},     {"1", 1},  {"yxy", 1},    {"YXY", 1}, {"L*u*v*", 2},  {"luv", 2},
        {"u'v'", 3},    {"Uv", 3}, {"4", 4},      {"lab", 4}, {"HSV(2d)", 5}, {"hsv2d", 5},
        {"HSV(3d)", 6}, {"6", 6},  {"l*a*b*", 0}, {"7", 0},   {"", 0},        {"cmyk", 0},
    };
    for (const Case& c : cases) {
        const DiagramSystem* sys = find_system(std::string_view(c.name));
        EXPECT_EQ(sys ? sys->code : 0, c.code) << c.name;
    }
}

TEST(DiagramSystem, TableNamesEveryParameter)
{
    ASSERT_EQ(diagram_systems().size(), 6u);
    int code = 1;
    // A set counts a parameter once however many systems use it, as with L, which two share. Its
    // size falls short of the table's if some parameter has no system.
    std::set<const ParameterField*> used;
    for (const auto& sys : diagram_systems()) {
        EXPECT_EQ(sys.code, code++);
        EXPECT_EQ(std::string(sys.output_name), std::string(sys.radio_text) + "_Diagram");
        for (const ParameterField* f : fields_of(sys))
            used.insert(f);
    }
    EXPECT_EQ(used.size(), parameter_fields().size());
    EXPECT_FALSE(has_field(*find_system(1), *find_parameter("L")));
    // The codes just outside 1 to 6 give null, not a neighbouring entry.
    EXPECT_EQ(find_system(0), nullptr);
    EXPECT_EQ(find_system(7), nullptr);
    EXPECT_EQ(find_system(3)->radio_text, "u'v'");
}
