/*
 * Finds entries of the system table and works out what follows from one: its settings in row order
 * and the place of its button. Fields and systems are recognised by address, so callers must pass
 * the table's own objects, not copies. Every search is a linear scan in table order, and the first
 * match wins.
 */
#include "settings/diagram_system.h"

#include <algorithm>
#include <string>

#include "colour/ascii.h"

namespace virelle {

const DiagramSystem* find_system(int code)
{
    for (const auto& s : diagram_systems())
        if (s.code == code)
            return &s;
    return nullptr;
}

const DiagramSystem* find_system(std::string_view name)
{
    // The code must match as std::to_string writes it, so "4" finds system 4 but "04" does not.
    for (const auto& s : diagram_systems())
        if (name == s.radio_text || name == std::to_string(s.code) || equal_ignoring_case(name, s.alias))
            return &s;
    return nullptr;
}

std::vector<const ParameterField*> fields_of(const DiagramSystem& system)
{
    std::vector<const ParameterField*> out;
    for (const ParameterRow* row : system.rows) {
        out.push_back(row->first);
        if (row->second)
            out.push_back(row->second);
    }
    return out;
}

bool has_field(const DiagramSystem& system, const ParameterField& field)
{
    for (const ParameterRow* row : system.rows)
        if (row->first == &field || row->second == &field)
            return true;
    return false;
}

ButtonPlace button_place(const DiagramSystem& system)
{
    return button_place(system, diagram_systems());
}

ButtonPlace button_place(const DiagramSystem& system, std::span<const DiagramSystem> systems)
{
    if (system.button)
        return *system.button;
    const auto taken = [&](ButtonPlace p) {
        return std::any_of(systems.begin(), systems.end(), [&](const DiagramSystem& s) { return s.button == p; });
    };
    // The free places in reading order from the second row, one for each
    // system without a place of its own.
    ButtonPlace place{1, -1};
    // Column -1 makes the first step land on {1, 0}; after {1, 4} comes {2, 0}. Rows have no upper
    // limit, so a free place is found in the end.
    const auto next_free = [&] {
        do
            place = place.column + 1 < kButtonColumns ? ButtonPlace{place.row, place.column + 1}
                                                      : ButtonPlace{place.row + 1, 0};
        while (taken(place));
    };
    for (const DiagramSystem& s : systems) {
        if (s.button)
            continue;
        next_free();
        // Each system without a place uses up one free place, so the walk stops when it reaches
        // the one asked about.
        if (&s == &system)
            break;
    }
    return place;
}

} // namespace virelle
