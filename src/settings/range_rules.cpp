/*
 * Tests a system's stored settings against the bounds and the order of its parameter rows, and
 * chooses the record a pass draws from. find_range_breach walks the rows and stops at the first
 * breach, which passes_range_rule reduces to yes or no. settings_to_draw acts on that answer and
 * on a refusal overlays the accepted values through copy_system_fields.
 */
#include "settings/range_rules.h"

namespace virelle {

namespace {

bool within(const DiagramSettings& s, const ParameterField& f)
{
    const FieldBounds b = bounds_of(f);
    const double v = value_of(s, f);
    return b.low <= v && v <= b.high;
}

// A bound as a message shows it: with a true minus sign.
std::string shown(std::string_view number)
{
    std::string out;
    if (!number.empty() && number.front() == '-') {
        out = "\u2212";
        number.remove_prefix(1);
    }
    return out.append(number);
}

// A row without a second field serves as its own upper end. H gets no "must contain" clause,
// because its first field ends at 2 while its second starts at 0.
std::string bounds_words(const ParameterRow& row)
{
    const ParameterField& upper = row.second ? *row.second : *row.first;
    std::string words(row.label);
    words.append(row.second ? " range: " : ": ").append(shown(row.first->low)).append(" ~ ").append(shown(upper.high));
    if (!row.unit.empty())
        words.append(" ").append(row.unit);
    // A coordinate range whose lower end stops where the upper one starts
    // must hold that point.
    if (row.second && bounds_of(*row.first).high == bounds_of(*row.second).low)
        words.append(", and the range must contain ").append(shown(row.first->high));
    return words;
}

} // namespace

std::optional<RangeBreach> find_range_breach(const DiagramSystem& system, const DiagramSettings& settings)
{
    for (const ParameterRow* row : system.rows) {
        // Both ends are tested against their bounds before their order, so a value that breaks
        // both rules is reported as Bounds.
        for (const ParameterField* f : {row->first, row->second})
            if (f && !within(settings, *f))
                return RangeBreach{f, RangeRule::Bounds, bounds_words(*row)};
        // Equal ends pass.
        if (row->second && !(value_of(settings, *row->first) <= value_of(settings, *row->second)))
            return RangeBreach{row->first, RangeRule::Order, std::string(row->label).append(": first \u2264 last")};
    }
    return std::nullopt;
}

bool passes_range_rule(int system, const DiagramSettings& settings)
{
    const DiagramSystem* sys = find_system(system);
    return sys && !find_range_breach(*sys, settings);
}

void copy_system_fields(int system, const DiagramSettings& from, DiagramSettings& to)
{
    const DiagramSystem* sys = find_system(system);
    if (!sys)
        return;
    for (const ParameterField* f : fields_of(*sys)) {
        // The member pointer of the other kind is null, so kind must be tested before either is
        // followed.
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
    // For a code outside the system table the copy does nothing, and current comes back unchanged.
    DiagramSettings drawn = current;
    copy_system_fields(current.System_No, accepted, drawn);
    return drawn;
}

} // namespace virelle
