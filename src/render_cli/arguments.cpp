#include "render_cli/arguments.h"

#include <cstring>
#include <string_view>

namespace virelle::cli {

namespace {

constexpr char16_t kEscapeBase = 0xDC00; // U+DC80..U+DCFF carry the bytes 0x80..0xFF

// Length of the well-formed UTF-8 character at s[pos], or 0.
std::size_t utf8_length(std::string_view s, std::size_t pos)
{
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[pos + i]); };
    const unsigned char b0 = b(0);
    if (b0 < 0x80)
        return 1;
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF)
        n = 2;
    else if (b0 == 0xE0)
        n = 3, lo = 0xA0;
    else if (b0 == 0xED)
        n = 3, hi = 0x9F; // no surrogates
    else if (b0 >= 0xE1 && b0 <= 0xEF)
        n = 3;
    else if (b0 == 0xF0)
        n = 4, lo = 0x90;
    else if (b0 >= 0xF1 && b0 <= 0xF3)
        n = 4;
    else if (b0 == 0xF4)
        n = 4, hi = 0x8F;
    else
        return 0;
    if (pos + n > s.size() || b(1) < lo || b(1) > hi)
        return 0;
    for (std::size_t i = 2; i < n; ++i)
        if ((b(i) & 0xC0) != 0x80)
            return 0;
    return n;
}

} // namespace

QString argument_text(const char* argument)
{
    const std::string_view s(argument, std::strlen(argument));
    QString out;
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t n = utf8_length(s, pos);
        if (n == 0) {
            out.append(QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(s[pos]))));
            ++pos;
        } else {
            // Decoded by hand: QString::fromUtf8 (and fromUcs4) drop a
            // byte-order mark at the start of what they are given, and a
            // U+FEFF lost from a file name names another file.
            char32_t c = n == 1 ? static_cast<unsigned char>(s[pos])
                                : static_cast<unsigned char>(s[pos]) & (0x7F >> n);
            for (std::size_t i = 1; i < n; ++i)
                c = (c << 6) | (static_cast<unsigned char>(s[pos + i]) & 0x3F);
            if (QChar::requiresSurrogates(c)) {
                out.append(QChar(QChar::highSurrogate(c)));
                out.append(QChar(QChar::lowSurrogate(c)));
            } else {
                out.append(QChar(static_cast<char16_t>(c)));
            }
            pos += n;
        }
    }
    return out;
}

QStringList argument_texts(int argc, char** argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << argument_text(argv[i]);
    return args;
}

std::string argument_bytes(const QString& text)
{
    std::string out;
    qsizetype start = 0; // of the run of ordinary text not yet converted
    auto flush = [&](qsizetype end) { out += QStringView(text).mid(start, end - start).toUtf8().toStdString(); };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool lone_low = c >= 0xDC80 && c <= 0xDCFF && (i == 0 || !text[i - 1].isHighSurrogate());
        if (lone_low) {
            flush(i);
            out.push_back(static_cast<char>(c - kEscapeBase));
            start = i + 1;
        }
    }
    flush(text.size());
    return out;
}

} // namespace virelle::cli
