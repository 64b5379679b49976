// User text in diagnostics: escaped where it would not print as itself.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/field_reading.h"
#include "settings/printable_text.h"

using namespace virelle;

// Checks how user text is made fit for a message, from the bottom up. printable escapes what would
// not show as itself, in_quotes adds quotes and also escapes quotes and backslashes inside, and
// the field readers put that quoted form into their refusals. The tables compare exact output, and
// a sweep over byte values checks what must hold for all of them.
TEST(PrintableText, EscapesWhatWouldNotPrintAndKeepsTheRest)
{
    struct Case {
        const char* what;
        std::string text;
        std::string printed;
    };
    const std::vector<Case> cases = {
        {"plain ASCII", "600.0", "600.0"},
        {"letters of other scripts", "caf\xc3\xa9 \xe2\x88\x92 \xef\xbc\x96\xef\xbc\x90 \xf0\x9f\x8e\xa8",
         "caf\xc3\xa9 \xe2\x88\x92 \xef\xbc\x96\xef\xbc\x90 \xf0\x9f\x8e\xa8"},
        {"line breaks and tabs", "1\n2\r\t3", "1\\n2\\r\\t3"},
        {"an escape sequence", "\x1b[31mred", "\\x1b[31mred"},
        {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        {"a C1 control (NEL)", "a\xc2\x85z", "a\\u0085z"},
        {"a line separator", "a\xe2\x80\xa8z", "a\\u2028z"},
        {"a right-to-left override", "\xe2\x80\xaegnp.exe", "\\u202egnp.exe"},
        {"a byte-order mark",
         "\xef\xbb\xbf"
         "5",
         "\\ufeff5"},
        {"Latin-1", "caf\xe9", "caf\\xe9"},
        {"a stray continuation byte", "a\x80z", "a\\x80z"},
        {"a byte that starts nothing", "\xff\xfe", "\\xff\\xfe"},
        {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
        {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"a character cut off at the end", "1\xe2\x82", "1\\xe2\\x82"},
        {"a cut-off character before a good one",
         "\xe2\x82"
         "A",
         "\\xe2\\x82A"},
        {"quotes and backslashes stay", "a\"b\\c", "a\"b\\c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printable(c.text), c.printed) << c.what;
}

TEST(PrintableText, QuotedEscapesItsOwnQuotes)
{
    EXPECT_EQ(in_quotes("600.0"), "\"600.0\"");
    EXPECT_EQ(in_quotes("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(in_quotes("\x1b\xff"), "\"\\x1b\\xff\"");
    EXPECT_EQ(in_quotes(""), "\"\"");
}

// Every byte value, alone and after a lead byte, comes out as printable
// UTF-8 on one line.
TEST(PrintableText, OutputIsAlwaysOneLineOfUtf8)
{
    // -1 stands for no second byte. The others are a line feed, the lowest and highest
    // continuation bytes, and 0xc0, which is never valid in UTF-8.
    for (int a = 0; a < 256; ++a)
        for (int b : {-1, 0x0a, 0x80, 0xbf, 0xc0}) {
            std::string text(1, static_cast<char>(a));
            if (b >= 0)
                text.push_back(static_cast<char>(b));
            const std::string out = in_quotes(text);
            for (char ch : out) {
                const auto u = static_cast<unsigned char>(ch);
                EXPECT_FALSE(u < 0x20 || u == 0x7f) << a << "," << b;
            }
            // printable leaves backslashes alone, so finished escapes pass through unchanged; a
            // leftover invalid byte would be escaped now and show as a difference.
            EXPECT_EQ(printable(out), out) << "escaping again changes nothing: " << a << "," << b;
        }
}

TEST(PrintableText, FieldRefusalsEchoTheTextEscaped)
{
    const IntegerReading r = read_integer_field("xy_resolution", "6\x1b[2J\xff");
    ASSERT_FALSE(r.ok);
    // error carries the field's name in front; reason is the same sentence without it.
    EXPECT_EQ(r.error, "xy_resolution: \"6\\x1b[2J\\xff\" is not a whole number");
    EXPECT_EQ(r.reason, "\"6\\x1b[2J\\xff\" is not a whole number");
    const RealReading v = read_real_field("V",
                                          "\xe2\x80\xae"
                                          "1");
    ASSERT_FALSE(v.ok);
    EXPECT_EQ(v.reason, "\"\\u202e1\" is not a number");
}
