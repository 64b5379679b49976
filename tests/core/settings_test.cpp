#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "settings/canonical_text.h"
#include "settings/diagram_settings.h"
#include "settings/diagram_system.h"

using namespace virelle;

TEST(CanonicalText, RealsAreShortestWithADecimalPoint)
{
    struct Case {
        double value;
        const char* text;
    };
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
    EXPECT_EQ(canonical_real_text(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(canonical_real_text(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(canonical_real_text(std::numeric_limits<double>::quiet_NaN()), "nan");
}

TEST(CanonicalText, RealsReadBackExactly)
{
    std::mt19937_64 rng(20261215);
    std::uniform_int_distribution<std::uint64_t> bits;
    for (int i = 0; i < 200000; ++i) {
        double v;
        const std::uint64_t b = bits(rng);
        std::memcpy(&v, &b, sizeof v);
        if (!std::isfinite(v))
            continue;
        const std::string t = canonical_real_text(v);
        ASSERT_NE(t.find('.'), std::string::npos) << t;
        EXPECT_EQ(std::strtod(t.c_str(), nullptr), v) << t;
    }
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
    for (const auto& f : parameter_fields()) {
        const std::string expected =
            f.kind == FieldKind::Integer ? canonical_text(s.*f.int_value) : canonical_real_text(s.*f.real_value);
        if (f.name != "start_angle") {
            EXPECT_EQ(s.*f.last, expected) << f.name;
        }
    }
}

TEST(DiagramSystem, TableNamesEveryParameterOnce)
{
    ASSERT_EQ(diagram_systems().size(), 6u);
    int code = 1;
    for (const auto& sys : diagram_systems()) {
        EXPECT_EQ(sys.code, code++);
        EXPECT_EQ(std::string(sys.output_name), std::string(sys.radio_text) + "_Diagram");
        for (auto name : sys.fields)
            EXPECT_NE(find_parameter(name), nullptr) << name;
    }
    EXPECT_EQ(find_system(0), nullptr);
    EXPECT_EQ(find_system(7), nullptr);
    EXPECT_EQ(find_system(3)->radio_text, "u'v'");
}
