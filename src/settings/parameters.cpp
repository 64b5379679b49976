/*
 * Answers questions about the parameter table: which field has a name or member, what its bounds
 * are, and how its range is put in words. Bounds are kept as text and go through the same readers
 * as an entry, giving doubles that can be compared with value_of for either kind of field.
 */
#include "settings/parameters.h"

#include <limits>

#include "settings/field_reading.h"

namespace virelle {

namespace {

double read_bound(const ParameterField& field, std::string_view text)
{
    if (field.kind == FieldKind::Integer) {
        const IntegerReading r = read_integer_field(field.name, text);
        return r.ok ? static_cast<double>(r.value) : std::numeric_limits<double>::quiet_NaN();
    }
    const RealReading r = read_real_field(field.name, text);
    return r.ok ? r.value : std::numeric_limits<double>::quiet_NaN();
}

// The row that edits field, among all systems' rows; nullptr when none does.
const ParameterRow* row_of(const ParameterField& field)
{
    // Compares addresses, so a copy of a table field belongs to no row, and accepted_range then
    // leaves out the other end of its range.
    for (const ParameterRow* row : parameter_rows())
        if (row->first == &field || row->second == &field)
            return row;
    return nullptr;
}

} // namespace

const ParameterField* find_parameter(std::string_view name)
{
    for (const ParameterField* f : parameter_fields())
        if (f->name == name)
            return f;
    return nullptr;
}

const ParameterField* find_parameter(IntParam DiagramSettings::*member)
{
    // The kind is tested first because real fields hold a null int_value, which a null member
    // would otherwise match.
    for (const ParameterField* f : parameter_fields())
        if (f->kind == FieldKind::Integer && f->int_value == member)
            return f;
    return nullptr;
}

FieldBounds bounds_of(const ParameterField& field)
{
    return {read_bound(field, field.low), read_bound(field, field.high)};
}

double value_of(const DiagramSettings& settings, const ParameterField& field)
{
    // Doubles hold integers exactly up to 2^53; a saturated maximum rounds to 2^63.
    return field.kind == FieldKind::Integer ? static_cast<double>(settings.*field.int_value)
                                            : settings.*field.real_value;
}

std::string range_hint(const ParameterRow& row)
{
    // A row with one setting takes both ends of the hint from that setting.
    const ParameterField& upper = row.second ? *row.second : *row.first;
    std::string hint = "( ";
    hint.append(row.first->low).append(" ~ ").append(upper.high).append(" )");
    if (!row.unit.empty())
        hint.append(" ").append(row.unit);
    return hint;
}

std::string accepted_range(const ParameterField& field)
{
    // If the lower end's high and the upper end's low are both 0, the plain words suffice. If both
    // ends run from 0 to 2, 2 <= 0 fails and the upper end's name is added. A bound that is
    // not-a-number fails the comparison too.
    std::string words = std::string(field.low) + " to " + std::string(field.high);
    const ParameterRow* row = row_of(field);
    if (!row || !row->second)
        return words;
    if (&field == row->second)
        return words + ", not below " + std::string(row->first->name);
    // The lower end of a coordinate range stops where the upper one starts
    // (at 0), so only ranges whose ends overlap need saying so.
    if (!(bounds_of(field).high <= bounds_of(*row->second).low))
        words += ", not above " + std::string(row->second->name);
    return words;
}

} // namespace virelle
