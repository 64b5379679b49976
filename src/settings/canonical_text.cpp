/*
 * Turns numbers into the text shown for them. A whole number goes through std::to_string or, when
 * given as digits, has its leading zeros cut off. A real is written by std::to_chars as its
 * shortest scientific digits, then taken apart and laid out again in plain or exponent form. The
 * functions keep no state.
 */
#include "settings/canonical_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace virelle {

std::string canonical_text(IntParam value)
{
    return std::to_string(value);
}

std::string canonical_integer_text(bool negative, std::string_view digits)
{
    // With no nonzero digit the sign goes too: "-000" gives "0", while "-007" gives "-7".
    const auto first = digits.find_first_not_of('0');
    if (first == std::string_view::npos)
        return "0";
    std::string out = negative ? "-" : "";
    out.append(digits.substr(first));
    return out;
}

std::string canonical_real_text(double value)
{
    // Not-a-number and the infinities have no exponent part, which the search for 'e' below relies
    // on.
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";

    // Shortest round-trip digits in scientific form: d[.ddd]e±XX.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    std::string sign;
    if (!sci.empty() && sci[0] == '-') {
        sign = "-";
        sci.erase(0, 1);
    }
    const auto epos = sci.find('e');
    const std::string mantissa = sci.substr(0, epos);
    const int exponent = std::atoi(sci.c_str() + epos + 1);
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits.push_back(c);

    if (value != 0.0 && (exponent < -4 || exponent >= 16)) {
        std::string m = digits.substr(0, 1) + "." + (digits.size() > 1 ? digits.substr(1) : "0");
        char ebuf[16];
        std::snprintf(ebuf, sizeof ebuf, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return sign + m + ebuf;
    }

    // Plain notation: place the decimal point exponent+1 digits in.
    std::string out;
    // 1.6 has digits 16 and point 1, giving "1.6"; 0.05 has digits 5 and point -1, giving "0.05";
    // 600 has digits 6 and point 3, giving "600.0".
    const int point = exponent + 1; // digits before the point
    if (point <= 0) {
        out = "0." + std::string(static_cast<size_t>(-point), '0') + digits;
    } else if (static_cast<size_t>(point) >= digits.size()) {
        out = digits + std::string(static_cast<size_t>(point) - digits.size(), '0') + ".0";
    } else {
        out = digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
    }
    return sign + out;
}

} // namespace virelle
