/*
 * Checks that make_ticks turns axis limits and a bin count into evenly stepped labels, plus a
 * scale text for very large or small ranges, and that tick_bins derives such a count from an axis
 * length.
 */
#include <gtest/gtest.h>

#include "plot/ticks.h"

using namespace virelle::plot;

TEST(Ticks, NiceStepsAndSharedFormat)
{
    struct Case {
        double lo, hi;
        int nbins;
        // Compared character for character: minus signs are U+2212, not the ASCII hyphen.
        std::vector<std::string> labels;
    };
    // Ticks stay inside the limits: 0..0.85 stops at 0.8. For -0.05..1.05, steps of 0.1 would need
    // ten intervals, over the nine bins, so 0.2 is expected.
    const Case cases[] = {
        {0, 0.8, 9, {"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8"}},
        {0, 0.85, 9, {"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8"}},
        {-0.05, 1.05, 9, {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
        {-100, 100, 9, {"\u2212100", "\u221275", "\u221250", "\u221225", "0", "25", "50", "75", "100"}},
        {-0.5, 255.5, 9, {"0", "50", "100", "150", "200", "250"}},
        {-1.25, 1.25, 5, {"\u22121.0", "\u22120.5", "0.0", "0.5", "1.0"}},
        {0, 0.7, 9, {"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7"}},
        {-60, 60, 9, {"\u221260", "\u221240", "\u221220", "0", "20", "40", "60"}},
    };
    for (const auto& c : cases) {
        const auto t = make_ticks(c.lo, c.hi, c.nbins);
        EXPECT_EQ(t.labels, c.labels) << c.lo << ".." << c.hi;
        EXPECT_EQ(t.visible.size(), t.labels.size());
    }
}

TEST(Ticks, LargeAndSmallRangesGetAScale)
{
    const auto big = make_ticks(0, 5e6, 9);
    EXPECT_EQ(big.offset_text, "1e6");
    EXPECT_EQ(big.labels.front(), "0");
    // Label times scale gives the value: 5 x 1e6 = 5e6.
    EXPECT_EQ(big.labels.back(), "5");
    const auto small = make_ticks(0, 1e-5, 9);
    EXPECT_EQ(small.offset_text, "1e\u22125");
    EXPECT_EQ(small.labels.back(), "1.0");
}

TEST(Ticks, DegenerateLimitsNeverFail)
{
    EXPECT_GE(make_ticks(0, 0, 9).visible.size(), 2u);
    EXPECT_GE(make_ticks(5, 5, 9).visible.size(), 2u);
    // Non-finite limits yield no ticks, whereas zero-width ones above still get two or more.
    EXPECT_TRUE(make_ticks(0, std::numeric_limits<double>::quiet_NaN(), 9).visible.empty());
    EXPECT_TRUE(make_ticks(0, std::numeric_limits<double>::infinity(), 9).visible.empty());
    const auto reversed = make_ticks(1, 0, 9);
    // Labels ascend even when the limits descend.
    EXPECT_EQ(reversed.labels.front(), "0.0");
}

TEST(Ticks, BinsFollowAxisLength)
{
    EXPECT_EQ(tick_bins(496 * 0.72, 10, false), 9);
    EXPECT_EQ(tick_bins(60, 10, false), 2);
    EXPECT_EQ(tick_bins(60, 10, true), 3);
    // An axis too short for one label still gets a bin, not zero.
    EXPECT_EQ(tick_bins(5, 10, true), 1);
}
