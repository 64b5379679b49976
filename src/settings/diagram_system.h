#pragma once
// The system table: the one list of the six diagram systems, as plain data.
// Radio texts, save names, command-line names, the rows of each panel and its
// toggles all come from here; the builders are looked up by code in
// diagrams/.

#include <span>
#include <string_view>
#include <vector>

#include "settings/parameters.h"

namespace virelle {

struct DiagramSystem {
    int code; // 1..6, the value of the system's radio button
    std::string_view radio_text; // "Yxy", "L*u*v*", ...
    std::string_view output_name; // suggested save name, no extension
    std::string_view alias; // short command-line name: "yxy", "luv", ...
    std::span<const ParameterRow* const> rows; // as the panel shows them, top to bottom
    bool wavelength_toggle; // panel shows the WL On/Off pair
    bool grid_toggle; // panel shows the GL On/Off pair
};

std::span<const DiagramSystem> diagram_systems();

// nullptr for a code outside 1..6.
const DiagramSystem* find_system(int code);

// By its radio text ("L*a*b*"), its code in digits ("4") or its alias in any
// letter case ("lab", "LAB"); nullptr for anything else.
const DiagramSystem* find_system(std::string_view name);

// The system's settings in the order a RUN reads them: row by row, the lower
// end of a range before the upper.
std::vector<const ParameterField*> fields_of(const DiagramSystem& system);

bool has_field(const DiagramSystem& system, const ParameterField& field);

} // namespace virelle
