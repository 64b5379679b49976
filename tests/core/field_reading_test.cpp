/*
 * Follows a setting from typed text to drawing. The first tests read texts into a value and a
 * canonical text, the next store both in a DiagramSettings, then the range rules judge the values
 * of one system, and the last tests choose between current and last accepted settings. Reading and
 * judging are separate steps: a text such as 1e999 reads well, as infinity, and is refused only by
 * the range rule. The tests reach the settings through the parameter table's member pointers or
 * directly by member, and each starts from fresh defaults.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/diagram_settings.h"
#include "settings/diagram_system.h"
#include "settings/field_reading.h"
#include "settings/range_rules.h"

using namespace virelle;

namespace {

constexpr IntParam kMaxInt = std::numeric_limits<IntParam>::max();
constexpr IntParam kMinInt = std::numeric_limits<IntParam>::min();
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Thirty digits, well past the nineteen of the largest 64-bit integer, so the value must saturate
// while the text can still be kept whole.
const std::string kThirtyDigits = "123456789012345678901234567890";

// Both values and remembered texts of every parameter; NaN equals NaN here.
void expect_same_parameters(const DiagramSettings& a, const DiagramSettings& b, const std::string& where)
{
    // Walking the table means that a parameter added to it is compared without a change here.
    // Settings that the table does not list are not compared.
    for (const ParameterField* f : parameter_fields()) {
        if (f->kind == FieldKind::Integer) {
            EXPECT_EQ(a.*f->int_value, b.*f->int_value) << where << ": " << f->name;
        } else {
            const double x = a.*f->real_value, y = b.*f->real_value;
            // NaN differs from itself under ==, so it needs its own clause. Zero and minus zero
            // count as equal here; the texts compared below can still tell them apart.
            EXPECT_TRUE(x == y || (std::isnan(x) && std::isnan(y))) << where << ": " << f->name;
        }
        EXPECT_EQ(a.*f->last, b.*f->last) << where << ": " << f->name << "_last";
    }
}

// Sets the value alone and leaves the remembered text as it was, so it suits tests of the range
// rules, which are about values. An integer setting gets its value through a double, so only
// numbers that survive the cast may be passed. A failed assertion returns from this helper only;
// the calling test runs on.
void set_value(DiagramSettings& s, std::string_view name, double value)
{
    const ParameterField* f = find_parameter(name);
    ASSERT_NE(f, nullptr) << name;
    if (f->kind == FieldKind::Integer)
        s.*f->int_value = static_cast<IntParam>(value);
    else
        s.*f->real_value = value;
}

} // namespace

// ---------------------------------------------------------------- integers

TEST(IntegerField, ReadsTheGrammar)
{
    struct Case {
        std::string text;
        IntParam value;
        std::string canonical;
    };
    // The canonical text drops blanks, a plus sign, leading zeros and underscores, and the sign of
    // zero: " 50 " gives 50, "-1_2_0" gives -120, "-0" gives 0. It is built from the digits and
    // not from the value, or the saturated rows would all print the same limit.
    const std::vector<Case> cases = {
        {"50", 50, "50"},
        {" 50 ", 50, "50"},
        {"\t 600\r\n", 600, "600"},
        {"+7", 7, "7"},
        {"-120", -120, "-120"},
        {"-0", 0, "0"},
        {"+0", 0, "0"},
        {"050", 50, "50"},
        {"000", 0, "0"},
        {"1_000", 1000, "1000"},
        {"-1_2_0", -120, "-120"},
        {"0_0_7", 7, "7"},
        {"9223372036854775807", kMaxInt, "9223372036854775807"},
        {"-9223372036854775808", kMinInt, "-9223372036854775808"},
        // Beyond 64 bits: the value saturates, the digits stay exact.
        {"9223372036854775808", kMaxInt, "9223372036854775808"},
        {"-9223372036854775809", kMinInt, "-9223372036854775809"},
        {kThirtyDigits, kMaxInt, kThirtyDigits},
        {"-" + kThirtyDigits, kMinInt, "-" + kThirtyDigits},
        {"000" + kThirtyDigits, kMaxInt, kThirtyDigits},
        {"1_000_000_000_000_000_000_000", kMaxInt, "1000000000000000000000"},
    };
    for (const auto& c : cases) {
        const IntegerReading r = read_integer_field("xy_resolution", c.text);
        // A text that does not read has no value worth comparing, so the test stops there and
        // shows the reader's own message.
        ASSERT_TRUE(r.ok) << "\"" << c.text << "\": " << r.error;
        EXPECT_EQ(r.value, c.value) << c.text;
        EXPECT_EQ(r.canonical, c.canonical) << c.text;
        EXPECT_TRUE(r.error.empty()) << c.text;
    }
}

TEST(IntegerField, RefusesEverythingElseNamingFieldAndText)
{
    // A decimal point or exponent is refused even when the number is whole, as in 600.0 or 1e3. An
    // underscore must stand singly between two digits, and digits outside ASCII do not count as
    // digits.
    const std::vector<std::string> texts = {
        "",      "   ", "600.0", "600.", ".5",
        "1e3",   "1E3", "1__0",  "_1",   "1_",
        "-_1",   "+",   "-",     "+-1",  "--1",
        "1 0",   "- 5", "0x10",  "12a",  "a12",
        "1,000", "inf", "nan",   "½",    "\xd9\xa1\xd9\xa2",
        "1\n2",  "5%",
    };
    for (const auto& t : texts) {
        const IntegerReading r = read_integer_field("bright_Y", t);
        EXPECT_FALSE(r.ok) << "\"" << t << "\" read as " << r.value;
        EXPECT_NE(r.error.find("bright_Y"), std::string::npos) << r.error;
        // One of the texts contains a line break, so a message that quoted it raw would spread
        // over two lines.
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << "one line: " << r.error;
    }
    EXPECT_NE(read_integer_field("xy_resolution", "600.0").error.find("\"600.0\""), std::string::npos);
}

// ---------------------------------------------------------------- reals

TEST(RealField, ReadsTheGrammar)
{
    struct Case {
        std::string text;
        double value;
        std::string canonical;
    };
    // The canonical text of a finite value always shows a decimal point, so 1 becomes 1.0. The row
    // with 500 zeros shows that point and exponent must be weighed together: the digits alone mean
    // 1e-501, and the exponent 501 brings that back to 1. A reader that cut off long digit runs,
    // or judged the exponent by itself, would get zero or infinity.
    const std::vector<Case> cases = {
        {"1", 1.0, "1.0"},
        {"1.0", 1.0, "1.0"},
        {" 0.5 ", 0.5, "0.5"},
        {".5", 0.5, "0.5"},
        {"5.", 5.0, "5.0"},
        {"-0.25", -0.25, "-0.25"},
        {"+1.6", 1.6, "1.6"},
        {"0", 0.0, "0.0"},
        {"-0", -0.0, "-0.0"},
        {"1e3", 1000.0, "1000.0"},
        {"1E-2", 0.01, "0.01"},
        {"2.5e+1", 25.0, "25.0"},
        {".5e1", 5.0, "5.0"},
        {"1_0.2_5", 10.25, "10.25"},
        {"1e1_0", 1e10, "10000000000.0"},
        {"0.1", 0.1, "0.1"},
        {"00001.50000", 1.5, "1.5"},
        {"inf", kInf, "inf"},
        {"INF", kInf, "inf"},
        {"+Infinity", kInf, "inf"},
        {"-iNfInItY", -kInf, "-inf"},
        {"  -inf\t", -kInf, "-inf"},
        // Beyond the double range: infinity above, zero below.
        {"1e999", kInf, "inf"},
        {"-1e999", -kInf, "-inf"},
        {"1.7976931348623157e308", 1.7976931348623157e308, "1.7976931348623157e+308"},
        {"1.7976931348623159e308", kInf, "inf"},
        {"1e99999999999999999999999", kInf, "inf"},
        {"1e-999", 0.0, "0.0"},
        {"-1e-999", -0.0, "-0.0"},
        {"5e-324", 5e-324, "5.0e-324"},
        {"0e999999999999", 0.0, "0.0"},
        {"0." + std::string(500, '0') + "1e501", 1.0, "1.0"},
        {std::string(400, '0') + "2", 2.0, "2.0"},
    };
    for (const auto& c : cases) {
        const RealReading r = read_real_field("V", c.text);
        ASSERT_TRUE(r.ok) << "\"" << c.text << "\": " << r.error;
        EXPECT_EQ(r.value, c.value) << c.text;
        // Comparing values does not tell -0.0 from 0.0, so the sign is checked apart. It must
        // survive for "-0" and also for "-1e-999", which underflows to minus zero.
        EXPECT_EQ(std::signbit(r.value), std::signbit(c.value)) << c.text;
        EXPECT_EQ(r.canonical, c.canonical) << c.text;
    }
    // NaN has its own loop because it is unequal even to itself and would fail the value
    // comparison above. Its sign and letter case are lost in the canonical text.
    for (const std::string t : {"nan", "NaN", "-nan", "+NAN", " nan "}) {
        const RealReading r = read_real_field("V", t);
        ASSERT_TRUE(r.ok) << t;
        EXPECT_TRUE(std::isnan(r.value)) << t;
        EXPECT_EQ(r.canonical, "nan") << t;
    }
}

TEST(RealField, RefusesEverythingElseNamingFieldAndText)
{
    // Several of these are forms that C or C++ would take in source or through strtod, such as
    // 0x1p3 and 1.5f, so the C library's verdict alone is not enough. Underscores need a digit on
    // both sides here too, which rules out 1_.5, 1._5 and 1e_5.
    const std::vector<std::string> texts = {
        "",     " ",    ".",      "-.",   "e5",    ".e5",  "1e",      "1e+",       "1e-",  "1.2.3", "1_.5",  "1._5",
        "_1.0", "1.0_", "1__0.0", "1e_5", "1e5_",  "in f", "infinit", "infinityy", "nana", "in_f",  "0x1p3", "1,5",
        "- 1",  "1 .5", "1e5.0",  "++1",  "+-inf", "1d5",  "1.5f",    "∞",         "π",    "\n",
    };
    for (const auto& t : texts) {
        const RealReading r = read_real_field("start_angle", t);
        EXPECT_FALSE(r.ok) << "\"" << t << "\" read as " << r.value;
        EXPECT_NE(r.error.find("start_angle"), std::string::npos) << r.error;
    }
}

TEST(RealField, ErrorIsOneLineEvenForPastedBreaks)
{
    const RealReading r = read_real_field("V", "1\n2");
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
    // The expected piece is a backslash and the letter n, so the break stays visible in the
    // message instead of vanishing.
    EXPECT_NE(r.error.find("1\\n2"), std::string::npos) << r.error;
}

// ---------------------------------------------------------------- storing

TEST(StoreField, StoresValueAndCanonicalTextByKind)
{
    // One record takes all the stores in turn, and after each both halves are checked: the value
    // used for judging and drawing, and the remembered text. For L, " 070 " must leave 70 in both.
    DiagramSettings s;
    EXPECT_TRUE(store_field(s, "L", " 070 ").ok);
    EXPECT_EQ(s.L, 70);
    EXPECT_EQ(s.L_last, "70");
    EXPECT_TRUE(store_field(s, "start_angle", "0").ok);
    EXPECT_EQ(s.start_angle, 0.0);
    EXPECT_EQ(s.start_angle_last, "0.0");
    EXPECT_TRUE(store_field(s, "V", "1e999").ok);
    EXPECT_EQ(s.V, kInf);
    EXPECT_EQ(s.V_last, "inf");
    // After saturation the value no longer tells what was typed; only the remembered text does.
    // Code that rebuilt the text from the value would lose the thirty digits.
    EXPECT_TRUE(store_field(s, "xy_resolution", kThirtyDigits).ok);
    EXPECT_EQ(s.xy_resolution, kMaxInt);
    EXPECT_EQ(s.xy_resolution_last, kThirtyDigits);
    // A real text in an integer field does not read; an integer text in a
    // real field does.
    EXPECT_TRUE(store_field(s, "end_angle", "2").ok);
    EXPECT_EQ(s.end_angle_last, "2.0");
}

TEST(StoreField, UnreadableTextChangesNothing)
{
    DiagramSettings s;
    const DiagramSettings before = s;
    // The refused texts all go to the same record, so the one comparison at the end covers every
    // refusal, including any half-done store of value or text. Each message must name the field
    // and quote the text, even when that text is empty.
    for (const auto& [field, text] : std::vector<std::pair<std::string, std::string>>{
             {"xy_resolution", "600.0"}, {"V", "one"}, {"us_max", ""}, {"start_angle", "1__0"}}) {
        const StoreOutcome out = store_field(s, field, text);
        EXPECT_FALSE(out.ok) << field;
        EXPECT_NE(out.error.find(field), std::string::npos) << out.error;
        EXPECT_NE(out.error.find("\"" + text + "\""), std::string::npos) << out.error;
    }
    // A name that is no setting must come back as an ordinary refusal with a message, and it too
    // must leave the record alone.
    const StoreOutcome unknown = store_field(s, "Z", "1");
    EXPECT_FALSE(unknown.ok);
    EXPECT_FALSE(unknown.error.empty());
    expect_same_parameters(s, before, "after refused texts");
}

// ---------------------------------------------------------------- ranges

namespace {

// One row for each setting of a system. Low and high are themselves accepted values, and doubles
// hold the small integer bounds exactly, so one table serves both kinds.
struct Bounds {
    int system;
    std::string_view field;
    double low;
    double high;
};

// The accepted values, written out here independently of the program.
const Bounds kBounds[] = {
    {1, "bright_Y", 0, 100},
    {1, "xy_resolution", 10, 800},
    {2, "L", 0, 100},
    {2, "us_min", -120, 0},
    {2, "us_max", 0, 120},
    {2, "vs_min", -120, 0},
    {2, "vs_max", 0, 120},
    {2, "usvs_resolution", 10, 800},
    {3, "uv_resolution", 10, 800},
    {4, "L", 0, 100},
    {4, "a_min", -128, 0},
    {4, "a_max", 0, 128},
    {4, "b_min", -128, 0},
    {4, "b_max", 0, 128},
    {4, "ab_resolution", 10, 800},
    {5, "V", 0, 1.0},
    {5, "HS_resolution", 10, 800},
    {6, "start_angle", 0, 2},
    {6, "end_angle", 0, 2},
    {6, "theta_resolution", 10, 180},
    {6, "r_resolution", 10, 50},
    {6, "z_resolution", 10, 50},
};

// Defaults, with the last hue angle at the top so that the first one can
// reach its upper bound without breaking the order.
DiagramSettings base_record()
{
    // With the default last angle of 1.6, trying the first angle at its upper bound of 2 would
    // break the order rule and hide whether the bound itself is accepted.
    DiagramSettings s;
    s.end_angle = 2.0;
    return s;
}

} // namespace

TEST(RangeRule, DefaultsPassForEverySystem)
{
    const DiagramSettings s;
    for (int system = 1; system <= 6; ++system)
        EXPECT_TRUE(passes_range_rule(system, s)) << "system " << system;
}

TEST(RangeRule, EveryBoundIsInclusiveAndTheNextValueIsRefused)
{
    for (const auto& b : kBounds) {
        const bool real = find_parameter(b.field)->kind == FieldKind::Real;
        // The probe is the nearest value outside the bound: the adjacent double for a real
        // setting, the next whole number for an integer one. A resolution from 10 to 800 is thus
        // tried at 9 and 801, and V just above 1.0 at about 1.0000000000000002.
        const double below = real ? std::nextafter(b.low, -kInf) : b.low - 1;
        const double above = real ? std::nextafter(b.high, kInf) : b.high + 1;
        const struct {
            double value;
            bool passes;
        } probes[] = {{b.low, true}, {below, false}, {b.high, true}, {above, false}};
        for (const auto& p : probes) {
            // A fresh record for each probe leaves a single setting off its base value, so the
            // breach found can be traced to that setting.
            DiagramSettings s = base_record();
            set_value(s, b.field, p.value);
            EXPECT_EQ(passes_range_rule(b.system, s), p.passes)
                << "system " << b.system << ", " << b.field << " = " << p.value;
            // A refusal names the setting and its bounds as the broken rule.
            const auto breach = find_range_breach(*find_system(b.system), s);
            // Ties the two functions together: a breach must be found exactly when the yes-or-no
            // rule refuses. The assertion also stops the test before a missing breach could be
            // read.
            ASSERT_EQ(breach.has_value(), !p.passes) << b.field << " = " << p.value;
            if (breach) {
                EXPECT_EQ(breach->field->name, b.field) << p.value;
                // The last angle just below 0 also falls below the first angle, which is 0, and so
                // breaks the order rule as well. Bounds must be the one reported.
                EXPECT_EQ(breach->rule, RangeRule::Bounds) << b.field << " = " << p.value;
            }
        }
    }
}

TEST(RangeRule, PairsAndSpecialValues)
{
    struct Case {
        const char* what;
        int system;
        std::vector<std::pair<std::string_view, double>> values;
        bool passes;
    };
    // NaN makes every ordered comparison false, so a rule that only looked for values below low or
    // above high would let it pass. Minus zero compares equal to the lower bound 0 and passes. A
    // range of one point is allowed, so u* from 0 to 0 and hue from 1 to 1 are accepted.
    const std::vector<Case> cases = {
        {"V 1.01", 5, {{"V", 1.01}}, false},
        {"u* 0 to 0", 2, {{"us_min", 0}, {"us_max", 0}}, true},
        {"u* 10 to 50", 2, {{"us_min", 10}, {"us_max", 50}}, false},
        {"v* -50 to -10", 2, {{"vs_min", -50}, {"vs_max", -10}}, false},
        {"a* 0 to 0", 4, {{"a_min", 0}, {"a_max", 0}}, true},
        {"b* 5 to 6", 4, {{"b_min", 5}, {"b_max", 6}}, false},
        {"hue 1 to 1", 6, {{"start_angle", 1}, {"end_angle", 1}}, true},
        {"hue 1.5 to 1", 6, {{"start_angle", 1.5}, {"end_angle", 1}}, false},
        {"hue 0 to 2", 6, {{"start_angle", 0}, {"end_angle", 2}}, true},
        {"V nan", 5, {{"V", kNaN}}, false},
        {"start nan", 6, {{"start_angle", kNaN}}, false},
        {"end nan", 6, {{"end_angle", kNaN}}, false},
        {"both nan", 6, {{"start_angle", kNaN}, {"end_angle", kNaN}}, false},
        {"V inf", 5, {{"V", kInf}}, false},
        {"end -inf", 6, {{"end_angle", -kInf}}, false},
        {"V -0", 5, {{"V", -0.0}}, true},
    };
    for (const auto& c : cases) {
        DiagramSettings s;
        for (const auto& [field, value] : c.values)
            set_value(s, field, value);
        EXPECT_EQ(passes_range_rule(c.system, s), c.passes) << c.what;
    }

    DiagramSettings huge;
    // Assigned directly, not with set_value: as a double the largest 64-bit integer rounds up to
    // 2^63, which no longer fits when cast back.
    huge.xy_resolution = kMaxInt;
    EXPECT_FALSE(passes_range_rule(1, huge));
    huge = {};
    huge.us_min = kMinInt;
    EXPECT_FALSE(passes_range_rule(2, huge));
}

TEST(RangeRule, LooksOnlyAtItsOwnSystem)
{
    // The record breaks systems 1, 5 and 6 at once, so a rule that looked beyond its own system
    // would refuse 2, 3 or 4 too. L then shows the opposite case: one bad value that must fail
    // both systems using it.
    DiagramSettings s;
    s.bright_Y = 150;
    s.V = 2.0;
    s.start_angle = 1.9; // above end_angle 1.6
    EXPECT_FALSE(passes_range_rule(1, s));
    EXPECT_TRUE(passes_range_rule(2, s));
    EXPECT_TRUE(passes_range_rule(3, s));
    EXPECT_TRUE(passes_range_rule(4, s));
    EXPECT_FALSE(passes_range_rule(5, s));
    EXPECT_FALSE(passes_range_rule(6, s));
    s.L = 101; // shared by L*u*v* and L*a*b*
    EXPECT_FALSE(passes_range_rule(2, s));
    EXPECT_FALSE(passes_range_rule(4, s));
}

TEST(RangeRule, UnknownSystemIsRefused)
{
    const DiagramSettings s;
    // The codes lie just outside 1 to 6 at both ends, and below zero. They must be refused without
    // any setting being looked at as the cause, since the record holds passing defaults.
    for (int code : {0, 7, -1})
        EXPECT_FALSE(passes_range_rule(code, s)) << code;
}

TEST(RangeRule, NamesTheBrokenRule)
{
    struct Case {
        int system;
        std::vector<std::pair<std::string_view, double>> values;
        std::string_view field;
        RangeRule rule;
        std::string words;
    };
    // The words are compared in full, so a change of wording, dash or symbol in a rule has to be
    // made here as well. A NaN first angle fails the order too but must be reported as Bounds. The
    // last row sets the resolution before L and still expects L, so the order of the rules
    // decides, not the order in which the values were set.
    const std::vector<Case> cases = {
        {1, {{"bright_Y", 150}}, "bright_Y", RangeRule::Bounds, "Y: 0 ~ 100"},
        {1, {{"xy_resolution", 9}}, "xy_resolution", RangeRule::Bounds, "x,y resolution: 10 ~ 800"},
        {5, {{"V", kNaN}}, "V", RangeRule::Bounds, "V: 0 ~ 1.0"},
        // Either end of a coordinate range outside the span, or the range
        // missing zero, is one rule of the row.
        {2, {{"us_min", -121}}, "us_min", RangeRule::Bounds, "u* range: \u2212120 ~ 120, and the range must contain 0"},
        {2,
         {{"us_min", 10}, {"us_max", 50}},
         "us_min",
         RangeRule::Bounds,
         "u* range: \u2212120 ~ 120, and the range must contain 0"},
        {4, {{"b_max", -1}}, "b_max", RangeRule::Bounds, "b* range: \u2212128 ~ 128, and the range must contain 0"},
        {6, {{"end_angle", 2.5}}, "end_angle", RangeRule::Bounds, "H range: 0 ~ 2 \u03c0"},
        {6, {{"start_angle", 1.5}, {"end_angle", 1}}, "start_angle", RangeRule::Order, "H: first \u2264 last"},
        {6, {{"start_angle", kNaN}}, "start_angle", RangeRule::Bounds, "H range: 0 ~ 2 \u03c0"},
        {6, {{"z_resolution", 51}}, "z_resolution", RangeRule::Bounds, "V resolution: 10 ~ 50"},
        // The first rule broken in reading order.
        {2, {{"usvs_resolution", 5}, {"L", 101}}, "L", RangeRule::Bounds, "L*: 0 ~ 100"},
    };
    for (const auto& c : cases) {
        DiagramSettings s;
        for (const auto& [field, value] : c.values)
            set_value(s, field, value);
        const auto breach = find_range_breach(*find_system(c.system), s);
        ASSERT_TRUE(breach.has_value()) << c.words;
        EXPECT_EQ(breach->field->name, c.field) << c.words;
        EXPECT_EQ(breach->rule, c.rule) << c.words;
        EXPECT_EQ(breach->words, c.words);
    }
}

// ---------------------------------------------------------------- drawing

TEST(SystemFields, CopyTakesExactlyTheSystemsSettings)
{
    // The source differs from the defaults inside system 2, through L and us_max, and outside it,
    // so a copy that took too little or too much would show.
    DiagramSettings from;
    ASSERT_TRUE(store_field(from, "L", "70").ok);
    ASSERT_TRUE(store_field(from, "us_max", "110").ok);
    ASSERT_TRUE(store_field(from, "a_max", "20").ok);
    ASSERT_TRUE(store_field(from, "bright_Y", "5").ok);
    from.WL = WL_Off;
    from.System_No = 2;

    DiagramSettings to;
    copy_system_fields(2, from, to);
    EXPECT_EQ(to.L, 70);
    EXPECT_EQ(to.L_last, "70");
    EXPECT_EQ(to.us_max, 110);
    EXPECT_EQ(to.us_max_last, "110");
    // Not of system 2: untouched.
    EXPECT_EQ(to.a_max, 60);
    EXPECT_EQ(to.bright_Y, 100);
    EXPECT_EQ(to.bright_Y_last, "100");
    EXPECT_EQ(to.WL, WL_On);
    EXPECT_EQ(to.System_No, 1);

    DiagramSettings untouched;
    // An unknown system has no settings to copy, so the target must still equal a default record.
    copy_system_fields(9, from, untouched);
    expect_same_parameters(untouched, DiagramSettings{}, "unknown system");
}

TEST(SettingsToDraw, PassingValuesAreDrawnAsTheyAre)
{
    // V differs between the two records, 0.25 against 1.0, so a needless fallback to the accepted
    // one would show in the result.
    DiagramSettings current;
    current.System_No = 5;
    ASSERT_TRUE(store_field(current, "V", "0.25").ok);
    const DiagramSettings accepted; // defaults: V = 1.0
    const DiagramSettings drawn = settings_to_draw(current, accepted);
    expect_same_parameters(drawn, current, "passing record");
    EXPECT_EQ(drawn.V, 0.25);
    EXPECT_EQ(drawn.System_No, 5);
}

TEST(SettingsToDraw, RefusedSystemFallsBackToItsLastAcceptedValues)
{
    DiagramSettings accepted;
    DiagramSettings current;
    current.System_No = 2;
    // An earlier accepted RUN of L*u*v* with L = 30.
    ASSERT_TRUE(store_field(current, "L", "30").ok);
    // Stands in for an accepted run: only the settings of system 2 enter the accepted record, so
    // everything else in it is still at its default.
    copy_system_fields(2, current, accepted);
    // Now a refused one: u* from 10 to 50, and an unrelated Yxy change.
    ASSERT_TRUE(store_field(current, "L", "80").ok);
    ASSERT_TRUE(store_field(current, "us_min", "10").ok);
    ASSERT_TRUE(store_field(current, "us_max", "50").ok);
    ASSERT_TRUE(store_field(current, "bright_Y", "40").ok);
    current.GL = GL_Off;
    current.outfile = "L*u*v*_Diagram";
    ASSERT_FALSE(passes_range_rule(2, current));

    // The system falls back as a whole. L = 80 is within its own bounds, yet it returns to 30
    // because u* from 10 to 50 breaks a rule of the same system. Settings outside that system,
    // such as bright_Y, GL and outfile, come from the current record even though the accepted one
    // holds other values.
    const DiagramSettings drawn = settings_to_draw(current, accepted);
    EXPECT_TRUE(passes_range_rule(2, drawn));
    EXPECT_EQ(drawn.L, 30);
    EXPECT_EQ(drawn.us_min, -100);
    EXPECT_EQ(drawn.us_max, 100);
    EXPECT_EQ(drawn.bright_Y, 40);
    EXPECT_EQ(drawn.GL, GL_Off);
    EXPECT_EQ(drawn.System_No, 2);
    EXPECT_EQ(drawn.outfile, "L*u*v*_Diagram");
    // The record itself keeps the refused values for the next panel.
    EXPECT_EQ(current.us_min_last, "10");
}

TEST(SettingsToDraw, RefusedNaNNeverReachesTheDrawing)
{
    // The system number has to be set before the call, since it decides which rule judges the
    // record; a NaN angle matters only to system 6.
    DiagramSettings current;
    current.System_No = 6;
    ASSERT_TRUE(store_field(current, "start_angle", "nan").ok);
    const DiagramSettings drawn = settings_to_draw(current, DiagramSettings{});
    EXPECT_FALSE(std::isnan(drawn.start_angle));
    EXPECT_EQ(drawn.start_angle, 0.0);
    // The text falls back together with the value. The default is remembered as 0, while storing a
    // typed 0 would leave 0.0, so this text can only have come from the accepted record.
    EXPECT_EQ(drawn.start_angle_last, "0");
}
