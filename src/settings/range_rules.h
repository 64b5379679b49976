#pragma once
// The accepted values of every system's settings, and what a pass draws from
// when the stored values were refused. No widgets: shared with the command
// line.

#include <string>
#include <string_view>

#include "settings/diagram_settings.h"

namespace virelle {

// True when every setting of system (code 1..6) lies within its inclusive
// bounds and each lower/upper pair is in order. A not-a-number real fails,
// as does an unknown system code.
bool passes_range_rule(int system, const DiagramSettings& settings);

// True when one setting lies within its bounds and in order with its partner
// (us_min with us_max, start_angle with end_angle, ...). Unknown names fail.
bool field_in_range(std::string_view field, const DiagramSettings& settings);

// The accepted range of one setting in words, for messages: "10 to 800",
// "0 to 120, not below us_min". Empty for an unknown name.
std::string accepted_range(std::string_view field);

// Copies the settings of system (values and remembered texts) from one record
// to the other; nothing else changes. Unknown codes copy nothing.
void copy_system_fields(int system, const DiagramSettings& from, DiagramSettings& to);

// The record a pass draws from: current when its selected system passes the
// range rule, otherwise current with that system's settings taken from
// accepted (the last values of that system that passed).
DiagramSettings settings_to_draw(const DiagramSettings& current, const DiagramSettings& accepted);

} // namespace virelle
