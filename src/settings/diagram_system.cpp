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

constexpr DiagramSystem kSystems[] = {
    {1, "Yxy", "Yxy_Diagram", "yxy", kYxyFields, true, true},
    {2, "L*u*v*", "L*u*v*_Diagram", "luv", kLuvFields, false, true},
    {3, "u'v'", "u'v'_Diagram", "uv", kUvFields, true, true},
    {4, "L*a*b*", "L*a*b*_Diagram", "lab", kLabFields, false, true},
    {5, "HSV(2d)", "HSV(2d)_Diagram", "hsv2d", kWheelFields, false, false},
    {6, "HSV(3d)", "HSV(3d)_Diagram", "hsv3d", kCylinderFields, false, false},
};
} // namespace

std::span<const DiagramSystem> diagram_systems()
{
    return kSystems;
}

const DiagramSystem* find_system(int code)
{
    for (const auto& s : kSystems)
        if (s.code == code)
            return &s;
    return nullptr;
}

} // namespace virelle
