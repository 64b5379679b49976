// The sample count every builder takes from its resolution settings.

#include <limits>

#include <gtest/gtest.h>

#include "diagrams/sample_grid.h"

using namespace virelle;

TEST(SampleCount, TheSettingHeldWithinZeroAndItsUpperBound)
{
    constexpr IntParam kHuge = std::numeric_limits<IntParam>::max();
    constexpr IntParam kLeast = std::numeric_limits<IntParam>::min();
    struct Case {
        IntParam DiagramSettings::*resolution;
        int most; // the largest value the range test accepts
    };
    const Case cases[] = {
        {&DiagramSettings::xy_resolution, 800},   {&DiagramSettings::uv_resolution, 800},
        {&DiagramSettings::usvs_resolution, 800}, {&DiagramSettings::ab_resolution, 800},
        {&DiagramSettings::HS_resolution, 800},   {&DiagramSettings::theta_resolution, 180},
        {&DiagramSettings::r_resolution, 50},     {&DiagramSettings::z_resolution, 50},
    };
    for (const Case& c : cases) {
        // Below the form's minimum the count is taken as it is: the builders
        // draw degenerate grids without complaint.
        const struct {
            IntParam requested;
            int count;
        } probes[] = {{0, 0},          {1, 1},  {7, 7},     {10, 10}, {c.most, c.most}, {c.most + 1, c.most},
                      {kHuge, c.most}, {-1, 0}, {kLeast, 0}};
        for (const auto& p : probes) {
            DiagramSettings s;
            s.*c.resolution = p.requested;
            EXPECT_EQ(sample_count(s, c.resolution), p.count) << c.most << ": " << p.requested;
        }
    }
}
