#include "settings/range_rules.h"

#include "settings/diagram_system.h"

namespace virelle {

namespace {

struct FieldRange {
    std::string_view name;
    double low; // inclusive; every integer bound is exact in a double
    double high; // inclusive
    std::string_view words;
};

constexpr FieldRange kRanges[] = {
    {"bright_Y", 0, 100, "0 to 100"},
    {"xy_resolution", 10, 800, "10 to 800"},
    {"L", 0, 100, "0 to 100"},
    {"us_min", -120, 0, "-120 to 0"},
    {"us_max", 0, 120, "0 to 120, not below us_min"},
    {"vs_min", -120, 0, "-120 to 0"},
    {"vs_max", 0, 120, "0 to 120, not below vs_min"},
    {"usvs_resolution", 10, 800, "10 to 800"},
    {"uv_resolution", 10, 800, "10 to 800"},
    {"a_min", -128, 0, "-128 to 0"},
    {"a_max", 0, 128, "0 to 128, not below a_min"},
    {"b_min", -128, 0, "-128 to 0"},
    {"b_max", 0, 128, "0 to 128, not below b_min"},
    {"ab_resolution", 10, 800, "10 to 800"},
    {"V", 0, 1.0, "0 to 1.0"},
    {"HS_resolution", 10, 800, "10 to 800"},
    {"start_angle", 0, 2, "0 to 2, not above end_angle"},
    {"end_angle", 0, 2, "0 to 2, not below start_angle"},
    {"theta_resolution", 10, 180, "10 to 180"},
    {"r_resolution", 10, 50, "10 to 50"},
    {"z_resolution", 10, 50, "10 to 50"},
};

// Pairs whose lower setting may not exceed the upper one. The coordinate
// pairs are in order whenever both lie in range (they enclose zero); the
// hue angles are not.
struct OrderedPair {
    std::string_view lower;
    std::string_view upper;
};

constexpr OrderedPair kOrderedPairs[] = {
    {"us_min", "us_max"}, {"vs_min", "vs_max"}, {"a_min", "a_max"}, {"b_min", "b_max"}, {"start_angle", "end_angle"},
};

const FieldRange* find_range(std::string_view name)
{
    for (const auto& r : kRanges)
        if (r.name == name)
            return &r;
    return nullptr;
}

// Integers compare as doubles: every bound is exact, and saturated values lie
// far outside every range either way.
double value_of(const DiagramSettings& s, const ParameterField& f)
{
    return f.kind == FieldKind::Integer ? static_cast<double>(s.*f.int_value) : s.*f.real_value;
}

bool uses(const DiagramSystem& sys, std::string_view name)
{
    for (std::string_view f : sys.fields)
        if (f == name)
            return true;
    return false;
}

} // namespace

bool passes_range_rule(int system, const DiagramSettings& settings)
{
    const DiagramSystem* sys = find_system(system);
    if (!sys)
        return false;
    // Every test is written as acceptance, so a not-a-number, which compares
    // false with everything, is refused.
    for (std::string_view name : sys->fields) {
        const ParameterField* f = find_parameter(name);
        const FieldRange* r = find_range(name);
        if (!f || !r)
            return false;
        const double v = value_of(settings, *f);
        if (!(r->low <= v && v <= r->high))
            return false;
    }
    for (const auto& pair : kOrderedPairs) {
        if (!uses(*sys, pair.lower) || !uses(*sys, pair.upper))
            continue;
        const double lower = value_of(settings, *find_parameter(pair.lower));
        const double upper = value_of(settings, *find_parameter(pair.upper));
        if (!(lower <= upper))
            return false;
    }
    return true;
}

bool field_in_range(std::string_view field, const DiagramSettings& settings)
{
    const ParameterField* f = find_parameter(field);
    const FieldRange* r = find_range(field);
    if (!f || !r)
        return false;
    const double v = value_of(settings, *f);
    if (!(r->low <= v && v <= r->high))
        return false;
    for (const auto& pair : kOrderedPairs) {
        if (pair.lower != field && pair.upper != field)
            continue;
        const double lower = value_of(settings, *find_parameter(pair.lower));
        const double upper = value_of(settings, *find_parameter(pair.upper));
        if (!(lower <= upper))
            return false;
    }
    return true;
}

std::string accepted_range(std::string_view field)
{
    const FieldRange* r = find_range(field);
    return r ? std::string(r->words) : std::string();
}

void copy_system_fields(int system, const DiagramSettings& from, DiagramSettings& to)
{
    const DiagramSystem* sys = find_system(system);
    if (!sys)
        return;
    for (std::string_view name : sys->fields) {
        const ParameterField* f = find_parameter(name);
        if (!f)
            continue;
        if (f->kind == FieldKind::Integer)
            to.*f->int_value = from.*f->int_value;
        else
            to.*f->real_value = from.*f->real_value;
        to.*f->last = from.*f->last;
    }
}

DiagramSettings settings_to_draw(const DiagramSettings& current, const DiagramSettings& accepted)
{
    if (passes_range_rule(current.System_No, current))
        return current;
    DiagramSettings drawn = current;
    copy_system_fields(current.System_No, accepted, drawn);
    return drawn;
}

} // namespace virelle
