#pragma once
// The system table: the one list of the diagram systems, as plain data.
// Radio texts, save names, command-line names, the rows of each panel, its
// toggles and its place among the window's system buttons all come from
// here. What a system draws and which options it takes is its row of the
// system registry (diagrams/system_registry.h), which refers to this one by
// code.

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "settings/parameters.h"

namespace virelle {

// A place among the parameter window's system buttons: rows from the top,
// columns from the left, both from 0.
struct ButtonPlace {
    int row = 0;
    int column = 0;
    friend bool operator==(const ButtonPlace&, const ButtonPlace&) = default;
};

inline constexpr int kButtonColumns = 5;

struct DiagramSystem {
    int code; // the value of the system's radio button, and settings.System_No
    std::string_view radio_text; // "Yxy", "L*u*v*", ...
    std::string_view output_name; // suggested save name, no extension
    std::string_view alias; // short command-line name: "yxy", "luv", ...
    std::span<const ParameterRow* const> rows; // as the panel shows them, top to bottom
    bool wavelength_toggle; // panel shows the WL On/Off pair
    bool grid_toggle; // panel shows the GL On/Off pair
    // Where its button stands; none: the next free place from the second
    // row on (button_place).
    std::optional<ButtonPlace> button = std::nullopt;
};

std::span<const DiagramSystem> diagram_systems();

// nullptr for a code outside the table.
const DiagramSystem* find_system(int code);

// By its radio text ("L*a*b*"), its code in digits ("4") or its alias in any
// letter case ("lab", "LAB"); nullptr for anything else.
const DiagramSystem* find_system(std::string_view name);

// The system's settings in the order a RUN reads them: row by row, the lower
// end of a range before the upper.
std::vector<const ParameterField*> fields_of(const DiagramSystem& system);

bool has_field(const DiagramSystem& system, const ParameterField& field);

// Where the system's button stands: its own place, or, for a system without
// one, the free places from the second row on, left to right, taken in the
// table's order. `table` holds `system` (diagram_systems() in the first form).
ButtonPlace button_place(const DiagramSystem& system);
ButtonPlace button_place(const DiagramSystem& system, std::span<const DiagramSystem> table);

} // namespace virelle
