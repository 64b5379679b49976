#pragma once
// The system table: the one list of the six diagram systems, as plain data.
// Radio texts, save names, command-line names, the fields of each panel and
// its toggles all come from here; the builders are looked up by code in
// diagrams/.

#include <span>
#include <string_view>

namespace virelle {

struct DiagramSystem {
    int code; // 1..6, the value of the system's radio button
    std::string_view radio_text; // "Yxy", "L*u*v*", ...
    std::string_view output_name; // suggested save name, no extension
    std::string_view alias; // short command-line name: "yxy", "luv", ...
    std::span<const std::string_view> fields; // parameters in the order they are read
    bool wavelength_toggle; // panel shows the WL On/Off pair
    bool grid_toggle; // panel shows the GL On/Off pair
};

std::span<const DiagramSystem> diagram_systems();

// nullptr for a code outside 1..6.
const DiagramSystem* find_system(int code);

} // namespace virelle
