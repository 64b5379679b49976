/*
 * Holds the fixed table of diagram systems and gives it out whole as a span or one row at a time
 * by code. Each row ties a code to its names, its setting fields and the function that builds its
 * diagram. The table has static storage, so the span and the row pointers stay valid after the
 * call and the caller frees nothing.
 */
#include "diagrams/builders.h"
#include "settings/diagram_system.h"

namespace virelle {

namespace {
using namespace std::string_view_literals;

constexpr std::string_view kYxyFields[] = {"bright_Y"sv, "xy_resolution"sv};
constexpr std::string_view kLuvFields[] = {"L"sv, "us_min"sv, "us_max"sv, "vs_min"sv, "vs_max"sv, "usvs_resolution"sv};
constexpr std::string_view kUvFields[] = {"uv_resolution"sv};
constexpr std::string_view kLabFields[] = {"L"sv, "a_min"sv, "a_max"sv, "b_min"sv, "b_max"sv, "ab_resolution"sv};
constexpr std::string_view kWheelFields[] = {"V"sv, "HS_resolution"sv};
constexpr std::string_view kCylinderFields[] = {"start_angle"sv, "end_angle"sv, "theta_resolution"sv, "r_resolution"sv,
                                                "z_resolution"sv};

const DiagramSystem kSystems[] = {
    {1, "Yxy", "Yxy_Diagram", kYxyFields, true, true, build_Yxy_diagram},
    {2, "L*u*v*", "L*u*v*_Diagram", kLuvFields, false, true, build_Luv_diagram},
    {3, "u'v'", "u'v'_Diagram", kUvFields, true, true, build_uvprime_diagram},
    {4, "L*a*b*", "L*a*b*_Diagram", kLabFields, false, true, build_Lab_diagram},
    {5, "HSV(2d)", "HSV(2d)_Diagram", kWheelFields, false, false, build_HSV_wheel},
    {6, "HSV(3d)", "HSV(3d)_Diagram", kCylinderFields, false, false, build_HSV_cylinder},
};
} // namespace

std::span<const DiagramSystem> diagram_systems()
{
    return kSystems;
}

const DiagramSystem* find_system(int code)
{
    // Codes start at 1 and array places at 0, so the code is searched for, not used as an index: 3
    // finds the u'v' row.
    for (const auto& s : kSystems)
        if (s.code == code)
            return &s;
    // Codes such as 0 or 7 end here, so callers must test for null.
    return nullptr;
}

} // namespace virelle
