// The field grammars under a bounded stream of random texts: seeded, so every
// run reads the same texts. Each text must read exactly when the grammar's
// regular expression says so, to the value the C library gives, and its
// canonical text must read back to the same value. A text that once broke
// this becomes a case of the table below.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "field_grammar_check.h"

using namespace virelle;
using virelle::testing::check_integer_text;
using virelle::testing::check_real_text;

namespace {

// Pieces that the grammars care about, and some that they must refuse.
const std::vector<std::string>& pieces()
{
    static const std::vector<std::string> p = {
        "0",
        "1",
        "5",
        "9",
        "7",
        "00",
        "123",
        "_",
        "__",
        "+",
        "-",
        ".",
        "..",
        "e",
        "E",
        "e+",
        "e-",
        "E-",
        " ",
        "\t",
        "\n",
        "inf",
        "INF",
        "Infinity",
        "nan",
        "NaN",
        "in",
        "f",
        "x",
        "0x",
        "p",
        ",",
        "\xef\xbc\x96" /* full-width 6 */,
        "\xcf\x80" /* pi */,
        "\xe2\x88\x92" /* minus sign */,
        "\xd9\xa1" /* Arabic-Indic 1 */,
        std::string(1, '\0'),
        "\xff",
        "\xc3",
        "308",
        "324",
        "999",
        "1e308",
        "4.9e-324",
        "1.7976931348623157",
        "9223372036854775807",
        "9223372036854775808",
        "18446744073709551616",
    };
    return p;
}

std::string random_text(std::mt19937_64& rng)
{
    std::uniform_int_distribution<int> count(0, 8), kind(0, 9);
    std::uniform_int_distribution<std::size_t> which(0, pieces().size() - 1);
    std::uniform_int_distribution<int> byte(0, 255), digit('0', '9'), run(20, 420);
    std::string text;
    for (int n = count(rng); n > 0; --n) {
        const int k = kind(rng);
        if (k < 7) {
            text += pieces()[which(rng)];
        } else if (k < 9) {
            text.push_back(static_cast<char>(byte(rng)));
        } else {
            // A long run of digits: beyond 64 bits, and past the double range
            // once an exponent follows.
            for (int i = run(rng); i > 0; --i)
                text.push_back(static_cast<char>(digit(rng)));
        }
    }
    return text;
}

// Random texts that mostly follow the real grammar, so that accepted texts
// and their values are tested as often as refusals.
std::string random_number(std::mt19937_64& rng)
{
    std::uniform_int_distribution<int> coin(0, 1), len(1, 20), digit('0', '9'), exp(0, 400), blanks(0, 2);
    auto digits = [&](int n) {
        std::string d;
        for (int i = 0; i < n; ++i) {
            if (i > 0 && coin(rng) && coin(rng) && coin(rng))
                d.push_back('_');
            d.push_back(static_cast<char>(digit(rng)));
        }
        return d;
    };
    std::string text(static_cast<std::size_t>(blanks(rng)), ' ');
    if (coin(rng))
        text.push_back(coin(rng) ? '-' : '+');
    text += digits(len(rng));
    if (coin(rng))
        text.append(".").append(digits(len(rng) - 1));
    if (coin(rng))
        text += std::string(coin(rng) ? "e" : "E") + (coin(rng) ? "-" : "") + std::to_string(exp(rng));
    text.append(static_cast<std::size_t>(blanks(rng)), '\t');
    return text;
}

} // namespace

// Texts that once went wrong, and the edges of the grammars.
TEST(FieldFuzz, FixedCases)
{
    const std::vector<std::string> texts = {
        "",
        "_",
        "-_1",
        "1_",
        "0e999999999999999999999999",
        "1e-99999999999999999999999",
        "-0",
        "-0.0e5",
        "9223372036854775807",
        "-9223372036854775808",
        "-9223372036854775809",
        std::string(400, '9'),
        std::string(".").append(400, '0').append("1"),
        "4.9406564584124654e-324",
        "2.4703282292062327e-324",
        "2.4703282292062328e-324",
        "1.7976931348623158e308",
        "infinityinf",
        "+nan",
        std::string("1\0", 2),
        "\xef\xbc\x96\xef\xbc\x90\xef\xbc\x90",
    };
    for (const std::string& t : texts) {
        EXPECT_EQ(check_integer_text(t), "") << "integer field, text \"" << t << "\"";
        EXPECT_EQ(check_real_text(t), "") << "real field, text \"" << t << "\"";
    }
}

TEST(FieldFuzz, RandomTextsReadAsTheGrammarsSay)
{
    constexpr int kTexts = 60000;
    std::mt19937_64 rng(20260611);
    int failures = 0, integers_read = 0, reals_read = 0;
    for (int i = 0; i < kTexts && failures < 20; ++i) {
        const std::string text = i % 2 ? random_text(rng) : random_number(rng);
        const std::string integer = check_integer_text(text);
        const std::string real = check_real_text(text);
        if (!integer.empty()) {
            ++failures;
            ADD_FAILURE() << "integer field, text \"" << text << "\": " << integer;
        }
        if (!real.empty()) {
            ++failures;
            ADD_FAILURE() << "real field, text \"" << text << "\": " << real;
        }
        integers_read += read_integer_field("f", text).ok;
        reals_read += read_real_field("f", text).ok;
    }
    // The stream reaches both sides of both grammars.
    EXPECT_GT(integers_read, kTexts / 20);
    EXPECT_GT(reals_read, kTexts / 4);
    EXPECT_LT(reals_read, kTexts * 9 / 10);
}
