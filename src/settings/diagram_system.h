#pragma once
// The system table: the one list of the six diagram systems. Radio texts,
// save names, panel fields and builders all come from here.

#include <span>
#include <string_view>

namespace virelle {

struct DiagramSettings;
struct DiagramFigure;

using DiagramBuilder = DiagramFigure (*)(const DiagramSettings&);

struct DiagramSystem {
    int code; // 1..6, the value of the system's radio button
    std::string_view radio_text; // "Yxy", "L*u*v*", ...
    std::string_view output_name; // suggested save name, no extension
    std::span<const std::string_view> fields; // parameters in the order they are read
    bool wavelength_toggle; // panel shows the WL On/Off pair
    bool grid_toggle; // panel shows the GL On/Off pair
    DiagramBuilder builder; // nullptr until the diagram can be built
};

std::span<const DiagramSystem> diagram_systems();

// nullptr for a code outside 1..6.
const DiagramSystem* find_system(int code);

} // namespace virelle
