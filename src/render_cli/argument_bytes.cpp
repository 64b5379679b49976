/*
 * Turns argument bytes into a QString and back. argument_text walks the bytes with utf8_at, which
 * validates and decodes in one pass, and gives each byte it rejects a low surrogate of its own;
 * argument_bytes undoes that and encodes ordinary characters with append_utf8. Both directions
 * must keep the same base, 0xDC00.
 */
#include "render_cli/argument_bytes.h"

namespace virelle {

namespace {

// Length of the valid UTF-8 sequence at s[i], and its code point; 0 when
// none starts there (a stray byte, a short, overlong or surrogate form).
int utf8_at(const std::string& s, size_t i, char32_t& cp)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    int n = 0;
    char32_t lo = 0;
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    // C0 and C1 are left out because they could only start overlong two-byte forms.
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2, cp = b & 0x1F, lo = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3, cp = b & 0x0F, lo = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4, cp = b & 0x07, lo = 0x10000;
    } else {
        return 0;
    }
    // The loop below reads up to s[i + n - 1], so a sequence cut off by the end, such as a final
    // E2 82, has to stop here.
    if (i + static_cast<size_t>(n) > s.size())
        return 0;
    for (int k = 1; k < n; ++k) {
        const unsigned char c = byte(i + static_cast<size_t>(k));
        if ((c & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // The minimum catches overlong forms: E0 80 80 decodes to 0, below 0x800.
    if (cp < lo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

void append_utf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

QString argument_text(const std::string& bytes)
{
    QString out;
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        if (const int n = utf8_at(bytes, i, cp)) {
            out += QString::fromUcs4(&cp, 1);
            i += static_cast<size_t>(n);
        } else {
            // A rejected byte is at least 0x80, so the result stays within DC80 to DCFF: 0xE9
            // becomes U+DCE9. Only one byte is consumed, as the next may start a valid character.
            out += QChar(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[i])));
            ++i;
        }
    }
    return out;
}

std::string argument_bytes(const QString& text)
{
    std::string out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Pairs are tested first because their low half can fall in the range of kept bytes:
        // U+1F4C9 is D83D DCC9, and that DCC9 must not turn into the byte 0xC9.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            append_utf8(out, QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else if (c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF) {
            out += static_cast<char>(c.unicode() - 0xDC00); // a byte kept as it was
        } else {
            append_utf8(out, c.unicode());
        }
    }
    return out;
}

} // namespace virelle
