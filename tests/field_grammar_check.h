#pragma once
// Checks one text against both field grammars with oracles of their own:
// a regular expression says whether the text should read, the C library's
// strtod (in the "C" locale) what a real reads as, from_chars what a whole
// number reads as; and every canonical text must read back to the same value
// and the same text. Shared by the bounded random test of the suite and the
// libFuzzer target.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <regex>
#include <string>
#include <string_view>

#include "settings/field_reading.h"

namespace virelle::testing {

// Longer texts are still read and round-tripped, but not matched against the
// regular expressions, whose matcher recurses once per character.
inline constexpr std::size_t kRegexLimit = 128;

inline const std::regex& integer_grammar()
{
    static const std::regex re(R"(^[ \t\n\v\f\r]*[+-]?[0-9](_?[0-9])*[ \t\n\v\f\r]*$)");
    return re;
}

inline const std::regex& real_grammar()
{
    static const std::regex re(
        R"(^[ \t\n\v\f\r]*[+-]?()"
        R"((([0-9](_?[0-9])*)(\.([0-9](_?[0-9])*)?)?|\.[0-9](_?[0-9])*)([eE][+-]?[0-9](_?[0-9])*)?)"
        R"(|inf|infinity|nan)[ \t\n\v\f\r]*$)",
        std::regex::icase);
    return re;
}

// The text without blanks around it and without underscores.
inline std::string cleaned(std::string_view text)
{
    std::string out;
    for (char c : text)
        if (c != '_' && !std::strchr(" \t\n\v\f\r", c))
            out.push_back(c);
    return out;
}

inline bool same_double(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

inline std::string exact(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

inline double c_locale_strtod(const std::string& text)
{
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return strtod_l(text.c_str(), nullptr, c_locale);
}

// An empty string when text reads as the integer grammar says, else what is wrong.
inline std::string check_integer_text(std::string_view text)
{
    const IntegerReading r = read_integer_field("f", text);
    if (text.size() <= kRegexLimit) {
        const bool should = std::regex_match(text.begin(), text.end(), integer_grammar());
        if (r.ok != should)
            return should ? "refused a whole number" : "read what is not a whole number";
    }
    if (!r.ok)
        return r.error.empty() ? "refused without a message" : "";
    // The value: exact when it fits, else saturated by sign.
    std::string digits = cleaned(text);
    const bool negative = digits[0] == '-';
    if (digits[0] == '-' || digits[0] == '+')
        digits.erase(0, 1);
    IntParam expected = 0;
    const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), expected);
    if (res.ec == std::errc::result_out_of_range)
        expected = negative ? std::numeric_limits<IntParam>::min() : std::numeric_limits<IntParam>::max();
    else if (negative)
        expected = expected == 0 ? 0 : -expected;
    if (r.value != expected)
        return "read as " + std::to_string(r.value) + ", not " + std::to_string(expected);
    const IntegerReading back = read_integer_field("f", r.canonical);
    if (!back.ok || back.value != r.value || back.canonical != r.canonical)
        return "canonical text \"" + r.canonical + "\" does not read back";
    return {};
}

// An empty string when text reads as the real grammar says, else what is wrong.
inline std::string check_real_text(std::string_view text)
{
    const RealReading r = read_real_field("f", text);
    if (text.size() <= kRegexLimit) {
        const bool should = std::regex_match(text.begin(), text.end(), real_grammar());
        if (r.ok != should)
            return should ? "refused a number" : "read what is not a number";
    }
    if (!r.ok)
        return r.error.empty() ? "refused without a message" : "";
    const double expected = c_locale_strtod(cleaned(text));
    if (!same_double(r.value, expected))
        return "read as " + exact(r.value) + ", not " + exact(expected);
    const RealReading back = read_real_field("f", r.canonical);
    if (!back.ok || !same_double(back.value, r.value) || back.canonical != r.canonical)
        return "canonical text \"" + r.canonical + "\" does not read back";
    return {};
}

} // namespace virelle::testing
