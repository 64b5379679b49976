/*
 * Makes arbitrary bytes fit to print in messages and breaks long text into lines. The escaping
 * decodes one UTF-8 character at a time: ordinary characters are copied, invisible controls become
 * escapes, and bytes that do not decode are shown as hex. printable and in_quotes share that loop
 * and differ in whether quotes and backslashes are escaped as well. Line breaking is separate and
 * does no escaping itself.
 */
#include "settings/printable_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace virelle {

namespace {

// The next character of text from pos, as a code point, and its length in
// bytes; length 0 when the bytes there are no well-formed UTF-8 (overlong
// forms, surrogates, values past U+10FFFF and cut-off sequences included).
struct Decoded {
    char32_t code = 0;
    std::size_t length = 0;
};

Decoded decode_one(std::string_view text, std::size_t pos)
{
    // Needs pos to be inside the text, since the first byte is read before any length test.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const unsigned char b0 = byte(0);
    if (b0 < 0x80)
        return {b0, 1};
    std::size_t length = 0;
    char32_t code = 0, minimum = 0;
    // 0xC0 and 0xC1 are left out because they could start nothing but overlong forms; 0xF5 and
    // above would pass U+10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2, code = b0 & 0x1Fu, minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3, code = b0 & 0x0Fu, minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4, code = b0 & 0x07u, minimum = 0x10000;
    } else {
        return {};
    }
    if (pos + length > text.size())
        return {};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return {};
        // Each continuation byte adds six bits: C3 A9 starts as 3, then 3 * 64 + 0x29 gives
        // U+00E9.
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    // The minimum catches overlong forms that the first byte lets through: E0 80 80 decodes to 0,
    // below 0x800.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {};
    return {code, length};
}

// Characters that print as nothing, or that move or reorder what follows.
bool is_invisible_control(char32_t c)
{
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
        c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

void append_escape(std::string& out, char32_t c)
{
    switch (c) {
    case '\n': out += "\\n"; return;
    case '\t': out += "\\t"; return;
    case '\r': out += "\\r"; return;
    default: break;
    }
    char buf[12];
    if (c < 0x80)
        std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(c));
    else
        std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
    out += buf;
}

std::string escaped(std::string_view text, bool quote_marks)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const Decoded d = decode_one(text, pos);
        // Skips a single byte, so reading resumes at the next one: C3 followed by "(" gives
        // "\xc3(" and the bracket is kept.
        if (d.length == 0) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(text[pos])));
            out += buf;
            ++pos;
            continue;
        }
        if (is_invisible_control(d.code))
            append_escape(out, d.code);
        else if (quote_marks && (d.code == '"' || d.code == '\\'))
            out.append(1, '\\').append(1, static_cast<char>(d.code));
        else
            out.append(text.substr(pos, d.length));
        pos += d.length;
    }
    return out;
}

} // namespace

std::string printable(std::string_view text)
{
    // Backslashes are left alone, so a typed \n and an escaped line break look the same here;
    // in_quotes doubles the typed backslash.
    return escaped(text, false);
}

std::string in_quotes(std::string_view text)
{
    std::string out(1, '"');
    out += escaped(text, true);
    out.push_back('"');
    return out;
}

std::size_t columns(const std::string& s)
{
    // Counts the bytes that are not UTF-8 continuation bytes, so each code point counts as one
    // column, even a wide or combining one.
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string wrapped(const std::string& text, std::size_t indent)
{
    std::string out, line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        // With indent 20, a line of 50 columns and a word of 9, the sum is 80 and the word moves
        // to a new line. A word too long for any line is not cut. The first line gets no indent in
        // the result, though its width counts it, so the caller must already stand at that column.
        if (!line.empty() && indent + columns(line) + 1 + columns(word) > 79) {
            out += line + "\n" + std::string(indent, ' ');
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    return out + line;
}

} // namespace virelle
