// The parameter table and the system table. Plain data: what each setting is
// and accepts, which rows each panel shows, and the systems.

#include "settings/diagram_system.h"
#include "settings/parameters.h"

namespace virelle {

namespace {

using S = DiagramSettings;

// Sets kind and the member pointer that goes with it together and leaves the other pointer null,
// which is what code branching on kind relies on. The bounds are texts because bounds_words puts
// them in messages as written, apart from the minus sign; "1.0" is shown as "1.0".
constexpr ParameterField integer(std::string_view name, IntParam S::*value, std::string S::*last, std::string_view low,
                                 std::string_view high)
{
    return {name, FieldKind::Integer, value, nullptr, last, low, high};
}

// Takes its arguments in the same order as integer, but fills the real pointer and leaves the
// integer one null.
constexpr ParameterField real(std::string_view name, double S::*value, std::string S::*last, std::string_view low,
                              std::string_view high)
{
    return {name, FieldKind::Real, nullptr, value, last, low, high};
}

// clang-format off
constexpr ParameterField bright_Y         = integer("bright_Y", &S::bright_Y, &S::bright_Y_last, "0", "100");
// 800 is also where the chromaticity builders cap their rasters, so raising this bound alone would
// accept counts that are not drawn in full.
constexpr ParameterField xy_resolution    = integer("xy_resolution", &S::xy_resolution, &S::xy_resolution_last, "10", "800");
constexpr ParameterField L                = integer("L", &S::L, &S::L_last, "0", "100");
// The lower end stops at 0 and the upper one starts there, so a pair within bounds is in order and
// contains 0. bounds_words recognises this by comparing the two bounds; changing one of the zeros
// alone removes that clause from the message.
constexpr ParameterField us_min           = integer("us_min", &S::us_min, &S::us_min_last, "-120", "0");
constexpr ParameterField us_max           = integer("us_max", &S::us_max, &S::us_max_last, "0", "120");
constexpr ParameterField vs_min           = integer("vs_min", &S::vs_min, &S::vs_min_last, "-120", "0");
constexpr ParameterField vs_max           = integer("vs_max", &S::vs_max, &S::vs_max_last, "0", "120");
constexpr ParameterField usvs_resolution  = integer("usvs_resolution", &S::usvs_resolution, &S::usvs_resolution_last, "10", "800");
constexpr ParameterField uv_resolution    = integer("uv_resolution", &S::uv_resolution, &S::uv_resolution_last, "10", "800");
constexpr ParameterField a_min            = integer("a_min", &S::a_min, &S::a_min_last, "-128", "0");
constexpr ParameterField a_max            = integer("a_max", &S::a_max, &S::a_max_last, "0", "128");
constexpr ParameterField b_min            = integer("b_min", &S::b_min, &S::b_min_last, "-128", "0");
constexpr ParameterField b_max            = integer("b_max", &S::b_max, &S::b_max_last, "0", "128");
constexpr ParameterField ab_resolution    = integer("ab_resolution", &S::ab_resolution, &S::ab_resolution_last, "10", "800");
constexpr ParameterField V                = real("V", &S::V, &S::V_last, "0", "1.0");
constexpr ParameterField HS_resolution    = integer("HS_resolution", &S::HS_resolution, &S::HS_resolution_last, "10", "800");
// Angles count in units of pi, as the H row shows, so 2 is a full turn. Both ends accept 0 to 2,
// so a start of 1.5 with an end of 0.5 passes the bounds and is refused by the order test alone.
constexpr ParameterField start_angle      = real("start_angle", &S::start_angle, &S::start_angle_last, "0", "2");
constexpr ParameterField end_angle        = real("end_angle", &S::end_angle, &S::end_angle_last, "0", "2");
constexpr ParameterField theta_resolution = integer("theta_resolution", &S::theta_resolution, &S::theta_resolution_last, "10", "180");
constexpr ParameterField r_resolution     = integer("r_resolution", &S::r_resolution, &S::r_resolution_last, "10", "50");
constexpr ParameterField z_resolution     = integer("z_resolution", &S::z_resolution, &S::z_resolution_last, "10", "50");

// Points at the same objects as the rows do, so a field has one address however it is reached. A
// new field has to be added here as well as to its row.
constexpr const ParameterField* kFields[] = {
    &bright_Y, &xy_resolution, &L, &us_min, &us_max, &vs_min, &vs_max, &usvs_resolution, &uv_resolution,
    &a_min, &a_max, &b_min, &b_max, &ab_resolution, &V, &HS_resolution, &start_angle, &end_angle,
    &theta_resolution, &r_resolution, &z_resolution,
};

// In each row the label comes first, then the field, then the upper field of a range or null for a
// single value, then the unit, which is empty for plain numbers.
constexpr ParameterRow kY         {"Y", &bright_Y, nullptr, {}};
constexpr ParameterRow kXyRes     {"x,y resolution", &xy_resolution, nullptr, {}};
constexpr ParameterRow kL         {"L*", &L, nullptr, {}};
constexpr ParameterRow kUs        {"u*", &us_min, &us_max, {}};
constexpr ParameterRow kVs        {"v*", &vs_min, &vs_max, {}};
constexpr ParameterRow kUsVsRes   {"u*, v* resolution", &usvs_resolution, nullptr, {}};
constexpr ParameterRow kUvRes     {"u', v' resolution", &uv_resolution, nullptr, {}};
constexpr ParameterRow kA         {"a*", &a_min, &a_max, {}};
constexpr ParameterRow kB         {"b*", &b_min, &b_max, {}};
constexpr ParameterRow kAbRes     {"a*, b* resolution", &ab_resolution, nullptr, {}};
constexpr ParameterRow kV         {"V", &V, nullptr, {}};
constexpr ParameterRow kHsRes     {"H, S resolution", &HS_resolution, nullptr, {}};
// The one row with a unit; bounds_words writes it once, after the upper bound.
constexpr ParameterRow kH         {"H", &start_angle, &end_angle, "\u03c0"};
constexpr ParameterRow kHRes      {"H resolution", &theta_resolution, nullptr, {}};
constexpr ParameterRow kSRes      {"S resolution", &r_resolution, nullptr, {}};
constexpr ParameterRow kVRes      {"V resolution", &z_resolution, nullptr, {}};
// clang-format on

constexpr const ParameterRow* kRows[] = {&kY, &kXyRes, &kL, &kUs,    &kVs, &kUsVsRes, &kUvRes, &kA,
                                         &kB, &kAbRes, &kV, &kHsRes, &kH,  &kHRes,    &kSRes,  &kVRes};

// The order of rows is also the order of checking: with bright_Y and xy_resolution both out of
// bounds, the message names Y.
constexpr const ParameterRow* kYxyRows[] = {&kY, &kXyRes};
constexpr const ParameterRow* kLuvRows[] = {&kL, &kUs, &kVs, &kUsVsRes};
constexpr const ParameterRow* kUvRows[] = {&kUvRes};
// kL is shared with the L*u*v* rows, so both systems use one L value, and copying the fields of
// either system changes it for the other.
constexpr const ParameterRow* kLabRows[] = {&kL, &kA, &kB, &kAbRes};
constexpr const ParameterRow* kWheelRows[] = {&kV, &kHsRes};
constexpr const ParameterRow* kCylinderRows[] = {&kH, &kHRes, &kSRes, &kVRes};

// The leading number is the code System_No holds and find_system is given. The chromaticity tests
// expect builder_for to bind 1 to Yxy and 3 to u'v', so renumbering here affects them.
constexpr DiagramSystem kSystems[] = {
    {1, "Yxy", "Yxy_Diagram", "yxy", kYxyRows, true, true, ButtonPlace{0, 0}},
    {2, "L*u*v*", "L*u*v*_Diagram", "luv", kLuvRows, false, true, ButtonPlace{0, 1}},
    {3, "u'v'", "u'v'_Diagram", "uv", kUvRows, true, true, ButtonPlace{0, 2}},
    {4, "L*a*b*", "L*a*b*_Diagram", "lab", kLabRows, false, true, ButtonPlace{0, 3}},
    {5, "HSV(2d)", "HSV(2d)_Diagram", "hsv2d", kWheelRows, false, false, ButtonPlace{0, 4}},
    {6, "HSV(3d)", "HSV(3d)_Diagram", "hsv3d", kCylinderRows, false, false, ButtonPlace{1, 4}},
};

} // namespace

// The span refers to arrays that live as long as the program, so field pointers taken from it, or
// from a RangeBreach found in this table, do not expire.
std::span<const ParameterField* const> parameter_fields()
{
    return kFields;
}

// Lists each row once, although kL belongs to two systems.
std::span<const ParameterRow* const> parameter_rows()
{
    return kRows;
}

std::span<const DiagramSystem> diagram_systems()
{
    return kSystems;
}

} // namespace virelle
