/*
 * Reads the text of an entry as a whole number or a real and stores the result in a settings
 * record. Both readers trim blanks, take a sign, then move one position through the text with the
 * take_ helpers; whatever is left over at the end makes the text unreadable. The digits are
 * collected without underscores and turned into a value that saturates instead of overflowing, and
 * into canonical text. store_field picks the reader by the field's kind and writes to the record
 * after a successful read, without testing the range.
 */
#include "settings/field_reading.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

#include "settings/canonical_text.h"
#include "settings/printable_text.h"

namespace virelle {

namespace {

bool is_blank(char c)
{
    // Spelled out instead of using std::isspace, which depends on the locale and is undefined for
    // negative char values.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view trim_blanks(std::string_view t)
{
    while (!t.empty() && is_blank(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && is_blank(t.back()))
        t.remove_suffix(1);
    return t;
}

// Digits from t[pos] on, with single underscores between two digits; appends
// the digits alone. False when t[pos] is not a digit. Stops (without taking
// it) at an underscore that is not followed by a digit.
bool take_digits(std::string_view t, std::size_t& pos, std::string& digits)
{
    if (pos >= t.size() || !is_digit(t[pos]))
        return false;
    while (pos < t.size()) {
        if (is_digit(t[pos]))
            digits.push_back(t[pos++]);
        else if (t[pos] == '_' && pos + 1 < t.size() && is_digit(t[pos + 1]))
            ++pos;
        else
            break;
    }
    return true;
}

bool take_sign(std::string_view t, std::size_t& pos)
{
    // True means a minus; a plus and no sign both give false, and pos moves past a sign if there
    // is one.
    if (pos < t.size() && (t[pos] == '+' || t[pos] == '-'))
        return t[pos++] == '-';
    return false;
}

bool equals_ignoring_case(std::string_view a, std::string_view lower)
{
    // Folds ASCII letters of the first text alone, so the second must already be in lower case.
    if (a.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char c = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (c != lower[i])
            return false;
    }
    return true;
}

template <typename T>
FieldReading<T> refusal(std::string_view field, std::string_view text, std::string_view what)
{
    FieldReading<T> r;
    // Quotes the text as it was given, blanks included, with control characters escaped. The error
    // is the reason with the field's name in front, so the two cannot disagree.
    r.reason = in_quotes(text) + " is not " + std::string(what);
    r.error = std::string(field) + ": " + r.reason;
    return r;
}

// Whole digit string (no underscores, no sign) to the nearest IntParam.
IntParam saturated_value(bool negative, std::string_view digits)
{
    using U = std::uint64_t;
    // The negative side reaches one further: 2^63 against 2^63 - 1.
    const U limit = negative ? U{1} << 63 : static_cast<U>(std::numeric_limits<IntParam>::max());
    U value = 0;
    for (char c : digits) {
        const U d = static_cast<U>(c - '0');
        // Tests whether value * 10 + d would pass the limit before computing it, since unsigned
        // arithmetic would wrap unnoticed. With the positive limit 9223372036854775807 and value
        // 922337203685477580, a 7 still fits, but an 8 makes the right side 922337203685477579 and
        // the value saturates.
        if (value > (limit - d) / 10) {
            value = limit;
            break;
        }
        value = value * 10 + d;
    }
    if (!negative)
        return static_cast<IntParam>(value);
    // 2^63 has no positive IntParam, so the minimum is returned directly instead of being reached
    // by negation, which would overflow.
    return value == limit ? std::numeric_limits<IntParam>::min() : -static_cast<IntParam>(value);
}

// Decimal exponent digits to a number, held far outside the double range
// when longer than that range needs.
std::int64_t saturated_exponent(bool negative, std::string_view digits)
{
    // Value is at most the cap before each step, so the multiplication stays near 10^13, and the
    // caller can still subtract the fraction's length without overflow.
    constexpr std::int64_t cap = 1'000'000'000'000;
    std::int64_t value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        if (value > cap) {
            value = cap;
            break;
        }
    }
    return negative ? -value : value;
}

// digits × 10^exponent with the sign, rounded to the nearest double;
// infinity above the double range, zero below it.
double decimal_value(bool negative, std::string digits, std::int64_t exponent)
{
    const double inf = std::numeric_limits<double>::infinity();
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return negative ? -0.0 : 0.0;
    digits.erase(0, first);
    // Moves trailing zeros into the exponent: "1500" with exponent 0 becomes "15" with exponent 2.
    // The loop ends because a nonzero digit is known to be in front.
    while (digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    // Position of the leading digit: d.ddd × 10^scientific.
    const std::int64_t scientific = exponent + static_cast<std::int64_t>(digits.size()) - 1;
    // Finite nonzero doubles lie roughly between 10^-324 and 10^308, so anything beyond 400 either
    // way is settled here. The test uses the leading digit's position, not the written exponent,
    // because a long run of digits can offset a large exponent.
    if (scientific > 400)
        return negative ? -inf : inf;
    if (scientific < -400)
        return negative ? -0.0 : 0.0;

    std::string clean = (negative ? "-" : "") + digits + "e" + std::to_string(exponent);
    double value = 0.0;
    const auto res = std::from_chars(clean.data(), clean.data() + clean.size(), value);
    // std::from_chars leaves value unchanged here and reports overflow and underflow alike, so the
    // leading digit's position tells them apart: 1e309 becomes infinity, 1e-330 zero.
    if (res.ec == std::errc::result_out_of_range)
        value = scientific >= 0 ? (negative ? -inf : inf) : (negative ? -0.0 : 0.0);
    return value;
}

} // namespace

IntegerReading read_integer_field(std::string_view field, std::string_view text)
{
    const std::string_view body = trim_blanks(text);
    std::size_t pos = 0;
    const bool negative = take_sign(body, pos);
    std::string digits;
    // The second test refuses leftovers: "600.0" stops at the point and "12_" at the underscore.
    // Blank text fails the first test, having no digit.
    if (!take_digits(body, pos, digits) || pos != body.size())
        return refusal<IntParam>(field, text, "a whole number");

    IntegerReading r;
    r.ok = true;
    r.value = saturated_value(negative, digits);
    r.canonical = canonical_integer_text(negative, digits);
    return r;
}

RealReading read_real_field(std::string_view field, std::string_view text)
{
    const std::string_view body = trim_blanks(text);
    std::size_t pos = 0;
    const bool negative = take_sign(body, pos);
    const std::string_view rest = body.substr(pos);

    RealReading r;
    // The words are compared with all that follows the sign, so "-INF" reads but "- inf" does not.
    // A sign before "nan" is accepted and has no effect.
    if (equals_ignoring_case(rest, "inf") || equals_ignoring_case(rest, "infinity")) {
        r.ok = true;
        r.value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    } else if (equals_ignoring_case(rest, "nan")) {
        r.ok = true;
        r.value = std::numeric_limits<double>::quiet_NaN();
    } else {
        std::string whole, fraction, exponent_digits;
        const bool has_whole = take_digits(body, pos, whole);
        bool has_fraction = false;
        if (pos < body.size() && body[pos] == '.') {
            ++pos;
            has_fraction = take_digits(body, pos, fraction);
        }
        // One side of the point is enough, so "5." and ".5" both read, but a lone "." does not.
        if (!has_whole && !has_fraction)
            return refusal<double>(field, text, "a number");
        bool exponent_negative = false;
        if (pos < body.size() && (body[pos] == 'e' || body[pos] == 'E')) {
            ++pos;
            exponent_negative = take_sign(body, pos);
            if (!take_digits(body, pos, exponent_digits))
                return refusal<double>(field, text, "a number");
        }
        if (pos != body.size())
            return refusal<double>(field, text, "a number");

        // Whole and fraction are joined into one integer, so each fraction digit lowers the
        // exponent by one: "1.25e3" becomes 125 with exponent 3 - 2 = 1, which is 1250.
        const std::int64_t exponent =
            saturated_exponent(exponent_negative, exponent_digits) - static_cast<std::int64_t>(fraction.size());
        r.ok = true;
        r.value = decimal_value(negative, whole + fraction, exponent);
    }
    r.canonical = canonical_real_text(r.value);
    return r;
}

StoreOutcome store_field(DiagramSettings& settings, const ParameterField& field, std::string_view text)
{
    // Value and remembered text are written together, after the read has succeeded, so they keep
    // describing the same number. For a whole number past 64 bits the value is the saturated limit
    // while the text keeps all digits.
    if (field.kind == FieldKind::Integer) {
        const IntegerReading r = read_integer_field(field.name, text);
        if (!r.ok)
            return {false, r.error, r.reason};
        settings.*field.int_value = r.value;
        settings.*field.last = r.canonical;
    } else {
        const RealReading r = read_real_field(field.name, text);
        if (!r.ok)
            return {false, r.error, r.reason};
        settings.*field.real_value = r.value;
        settings.*field.last = r.canonical;
    }
    return {true, {}, {}};
}

StoreOutcome store_field(DiagramSettings& settings, std::string_view name, std::string_view text)
{
    const ParameterField* field = find_parameter(name);
    if (!field)
        return {false, "no setting is called " + in_quotes(name), in_quotes(name) + " is not a setting"};
    return store_field(settings, *field, text);
}

} // namespace virelle
