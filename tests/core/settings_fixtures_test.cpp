// The tests' settings fixture: the resolutions it finds in the parameter
// table are every system's own, and it sets them as asked, within bounds,
// touching nothing else.

#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "settings/diagram_settings.h"
#include "settings/diagram_system.h"
#include "support/settings_fixtures.h"

using namespace virelle;
using virelle::testing::resolutions_of;
using virelle::testing::set_resolutions;
using virelle::testing::small_settings;
using virelle::testing::system_named;

namespace {

using ResolutionMember = IntParam DiagramSettings::*;

// The bounds checks below expect one value for all five, so these must share a lower bound of 10
// and an upper bound of 800.
const ResolutionMember kFlatResolutions[] = {&DiagramSettings::xy_resolution, &DiagramSettings::usvs_resolution,
                                             &DiagramSettings::uv_resolution, &DiagramSettings::ab_resolution,
                                             &DiagramSettings::HS_resolution};
const ResolutionMember kSolidResolutions[] = {&DiagramSettings::theta_resolution, &DiagramSettings::r_resolution,
                                              &DiagramSettings::z_resolution};

// The settings with the resolutions put back to the defaults', to compare
// everything else.
DiagramSettings with_default_resolutions(DiagramSettings s)
{
    const DiagramSettings defaults;
    // Only the numbers are put back. The remembered texts stay as they came, so a fixture that
    // changed one would still show up in same_settings.
    for (const ResolutionMember m : kFlatResolutions)
        s.*m = defaults.*m;
    for (const ResolutionMember m : kSolidResolutions)
        s.*m = defaults.*m;
    return s;
}

// Walks the parameter table for values and remembered texts, then compares the remaining members
// by name. A setting added outside the table needs its own comparison here, or a change to it goes
// unseen.
bool same_settings(const DiagramSettings& a, const DiagramSettings& b)
{
    for (const ParameterField* f : parameter_fields())
        if (value_of(a, *f) != value_of(b, *f) || a.*f->last != b.*f->last)
            return false;
    return a.System_No == b.System_No && a.WL == b.WL && a.GL == b.GL && a.outfile == b.outfile &&
        a.RetryFlag == b.RetryFlag;
}

} // namespace

TEST(SettingsFixtures, FindEachSystemsOwnResolutionsInPanelOrder)
{
    const std::map<int, std::vector<ResolutionMember>> expected = {
        {1, {&DiagramSettings::xy_resolution}},
        {2, {&DiagramSettings::usvs_resolution}},
        {3, {&DiagramSettings::uv_resolution}},
        {4, {&DiagramSettings::ab_resolution}},
        {5, {&DiagramSettings::HS_resolution}},
        {6, {&DiagramSettings::theta_resolution, &DiagramSettings::r_resolution, &DiagramSettings::z_resolution}},
    };
    // The counts must agree first: at() below throws for a system the map lacks, but would not
    // notice an expected one missing from the table.
    ASSERT_EQ(diagram_systems().size(), expected.size());
    for (const DiagramSystem& sys : diagram_systems()) {
        std::vector<ResolutionMember> found;
        for (const ParameterField* f : resolutions_of(sys))
            found.push_back(f->int_value);
        EXPECT_EQ(found, expected.at(sys.code)) << sys.radio_text;
    }
    EXPECT_EQ(&system_named("hsv3d"), find_system(6));
    EXPECT_THROW(system_named("hsv4d"), std::invalid_argument);
}

TEST(SettingsFixtures, SetFlatAndSolidResolutionsWithinTheirBoundsAndNothingElse)
{
    const DiagramSettings defaults;
    struct Case {
        int code;
        IntParam flat;
        std::optional<IntParam> solid;
        IntParam want_flat;
        IntParam want_theta, want_rz; // the solid's
    };
    constexpr IntParam kHuge = std::numeric_limits<IntParam>::max();
    // Without a solid value, theta, r and z keep their defaults, whatever the flat value is. In
    // the last row 24 lies within both solid ranges, so nothing is clipped.
    const Case cases[] = {
        {4, 60, 10, 60, 10, 10},         {2, 40, std::nullopt, 40, defaults.theta_resolution, defaults.r_resolution},
        {6, kHuge, kHuge, 800, 180, 50}, // the upper bounds
        {1, -5, 0, 10, 10, 10}, // the lower bounds
        {5, 91, 24, 91, 24, 24},
    };
    for (const Case& c : cases) {
        const DiagramSettings s = small_settings(c.code, c.flat, c.solid);
        EXPECT_EQ(s.System_No, c.code);
        // All five flat resolutions take the value, even when the chosen system is the solid one:
        // code 6 with kHuge gives 800 in each.
        for (const ResolutionMember m : kFlatResolutions)
            EXPECT_EQ(s.*m, c.want_flat) << c.code;
        EXPECT_EQ(s.theta_resolution, c.want_theta) << c.code;
        EXPECT_EQ(s.r_resolution, c.want_rz) << c.code;
        EXPECT_EQ(s.z_resolution, c.want_rz) << c.code;
        DiagramSettings rest = with_default_resolutions(s);
        // The system number is the one other member small_settings is meant to change; with it put
        // back, everything left has to equal the defaults.
        rest.System_No = defaults.System_No;
        EXPECT_TRUE(same_settings(rest, defaults)) << c.code;
    }
}

TEST(SettingsFixtures, OneSystemsResolutionsInPanelOrderTheLastRepeated)
{
    DiagramSettings s;
    // Two values for three resolutions: theta takes 24, r takes 10, and z, having no value of its
    // own, repeats the 10.
    set_resolutions(s, system_named("hsv3d"), {24, 10});
    EXPECT_EQ(s.theta_resolution, 24);
    EXPECT_EQ(s.r_resolution, 10);
    EXPECT_EQ(s.z_resolution, 10);
    // This system has a single resolution, so 33 is used and the surplus 99 goes nowhere.
    set_resolutions(s, system_named("lab"), {33, 99});
    EXPECT_EQ(s.ab_resolution, 33);
    EXPECT_TRUE(same_settings(with_default_resolutions(s), DiagramSettings{}));
    const DiagramSettings before = s;
    // An empty list has no last value to repeat and must leave the resolution as it was.
    set_resolutions(s, system_named("yxy"), {});
    EXPECT_TRUE(same_settings(s, before));
    EXPECT_EQ(s.xy_resolution, before.xy_resolution);
}
