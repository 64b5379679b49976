#pragma once
// The range test of every system, one check for the parameter window and the
// command line alike, and what a pass draws from when the stored values were
// refused.

#include <optional>
#include <string>

#include "settings/diagram_settings.h"
#include "settings/diagram_system.h"

namespace virelle {

enum class RangeRule {
    Bounds, // a value outside its field's bounds
    Order, // the lower end of a range above the upper one
};

// The first rule that a system's settings break, in the order a RUN reads
// them, so that a refusal can say what is wrong.
struct RangeBreach {
    const ParameterField* field; // the setting that breaks it; for Order, the lower end
    RangeRule rule;
    // The rule in words, as the row that shows the field names it:
    // "Y: 0 ~ 100", "u* range: −120 ~ 120, and the range must contain 0",
    // "H range: 0 ~ 2 π", "H: first ≤ last".
    std::string words;
};

// Every bound is inclusive and every test is written as acceptance, so a
// not-a-number, which compares false with everything, is refused.
std::optional<RangeBreach> find_range_breach(const DiagramSystem& system, const DiagramSettings& settings);

// True when the settings of the system of that code break no rule; a code
// outside the system table is refused.
bool passes_range_rule(int system, const DiagramSettings& settings);

// Copies the settings of system (values and remembered texts) from one record
// to the other; nothing else changes. Unknown codes copy nothing.
void copy_system_fields(int system, const DiagramSettings& from, DiagramSettings& to);

// The record a pass draws from: current when its selected system passes the
// range rule, otherwise current with that system's settings taken from
// accepted (the last values of that system that passed).
DiagramSettings settings_to_draw(const DiagramSettings& current, const DiagramSettings& accepted);

} // namespace virelle
