#pragma once
// Settings for tests that want their pictures quick to build. The
// resolutions are found in the parameter table, so a new system's are set
// with the others and no test has to name them.

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "settings/diagram_settings.h"
#include "settings/diagram_system.h"
#include "settings/parameters.h"

namespace virelle::testing {

// A resolution: how many samples a picture takes along one of its axes.
inline bool is_resolution(const ParameterField& field)
{
    return field.kind == FieldKind::Integer && field.name.ends_with("_resolution");
}

// One system's resolutions, in the order its panel shows them.
inline std::vector<const ParameterField*> resolutions_of(const DiagramSystem& system)
{
    std::vector<const ParameterField*> out;
    for (const ParameterField* field : fields_of(system))
        if (is_resolution(*field))
            out.push_back(field);
    return out;
}

// A solid is sampled along several axes; a flat picture has one resolution
// for both of its axes.
inline bool draws_solid(const DiagramSystem& system)
{
    return resolutions_of(system).size() > 1;
}

// n held to the bounds the range test holds the field to, so that a value
// meant for a flat picture stays one the field accepts.
inline IntParam within_bounds(const ParameterField& field, IntParam n)
{
    const FieldBounds bounds = bounds_of(field);
    if (!(bounds.low <= bounds.high)) // the table's own test reports an unreadable bound
        return n;
    return std::clamp(n, static_cast<IntParam>(bounds.low), static_cast<IntParam>(bounds.high));
}

// The system by its radio text, code or alias; a name that is none throws,
// which fails the test that asked.
inline const DiagramSystem& system_named(std::string_view name)
{
    if (const DiagramSystem* system = find_system(name))
        return *system;
    throw std::invalid_argument("no system is named \"" + std::string(name) + "\"");
}

// Sets one system's resolutions, each held to its bounds: values in the
// panel's order, the last standing for any that follow ({24, 10} on the
// cylinder: 24 hues, 10 saturations, 10 values). Only the values: the
// remembered texts stay as they were.
inline void set_resolutions(DiagramSettings& s, const DiagramSystem& system, std::initializer_list<IntParam> values)
{
    if (values.size() == 0)
        return;
    std::size_t i = 0;
    for (const ParameterField* field : resolutions_of(system)) {
        const IntParam n = *(values.begin() + std::min(i++, values.size() - 1));
        s.*field->int_value = within_bounds(*field, n);
    }
}

// Every flat picture at `flat` samples a side and, when given, each axis of
// every solid at `solid` samples, held to their bounds; a solid's are left as
// they were when no value is given.
inline void set_resolutions(DiagramSettings& s, IntParam flat, std::optional<IntParam> solid = std::nullopt)
{
    for (const DiagramSystem& system : diagram_systems()) {
        if (!draws_solid(system))
            set_resolutions(s, system, {flat});
        else if (solid)
            set_resolutions(s, system, {*solid});
    }
}

// The defaults with system `code` chosen, and resolutions as
// set_resolutions(s, flat, solid) sets them.
inline DiagramSettings small_settings(int code, IntParam flat, std::optional<IntParam> solid = std::nullopt)
{
    DiagramSettings s;
    s.System_No = code;
    set_resolutions(s, flat, solid);
    return s;
}

} // namespace virelle::testing
