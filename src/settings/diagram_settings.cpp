/*
 * Ties the name of each setting to the DiagramSettings members that hold its value and its
 * remembered text, so that code can reach a setting by name. The entries hold member pointers, not
 * values, so one constant table serves every settings record. Lookups return pointers into that
 * table, which stay valid until the program ends.
 */
#include "settings/diagram_settings.h"

namespace virelle {

namespace {
using S = DiagramSettings;
// The pointer for the other kind stays null, so a reader must look at kind before following either
// one.
constexpr ParameterField integer(std::string_view name, IntParam S::*v, std::string S::*last)
{
    return {name, FieldKind::Integer, v, nullptr, last};
}
constexpr ParameterField real(std::string_view name, double S::*v, std::string S::*last)
{
    return {name, FieldKind::Real, nullptr, v, last};
}

// The three mentions in an entry must name the same setting: us_min and us_max have the same type,
// so the compiler accepts a mix-up.
const std::array<ParameterField, 21> kFields = {{
    integer("bright_Y", &S::bright_Y, &S::bright_Y_last),
    integer("xy_resolution", &S::xy_resolution, &S::xy_resolution_last),
    integer("L", &S::L, &S::L_last),
    integer("us_min", &S::us_min, &S::us_min_last),
    integer("us_max", &S::us_max, &S::us_max_last),
    integer("vs_min", &S::vs_min, &S::vs_min_last),
    integer("vs_max", &S::vs_max, &S::vs_max_last),
    integer("usvs_resolution", &S::usvs_resolution, &S::usvs_resolution_last),
    integer("uv_resolution", &S::uv_resolution, &S::uv_resolution_last),
    integer("a_min", &S::a_min, &S::a_min_last),
    integer("a_max", &S::a_max, &S::a_max_last),
    integer("b_min", &S::b_min, &S::b_min_last),
    integer("b_max", &S::b_max, &S::b_max_last),
    integer("ab_resolution", &S::ab_resolution, &S::ab_resolution_last),
    real("V", &S::V, &S::V_last),
    integer("HS_resolution", &S::HS_resolution, &S::HS_resolution_last),
    real("start_angle", &S::start_angle, &S::start_angle_last),
    real("end_angle", &S::end_angle, &S::end_angle_last),
    integer("theta_resolution", &S::theta_resolution, &S::theta_resolution_last),
    integer("r_resolution", &S::r_resolution, &S::r_resolution_last),
    integer("z_resolution", &S::z_resolution, &S::z_resolution_last),
}};
} // namespace

const std::array<ParameterField, 21>& parameter_fields()
{
    return kFields;
}

const ParameterField* find_parameter(std::string_view name)
{
    for (const auto& f : kFields)
        if (f.name == name)
            return &f;
    return nullptr;
}

} // namespace virelle
