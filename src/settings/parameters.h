#pragma once
// The one parameter table: every setting that a panel edits, where it lives
// in DiagramSettings, how its entry reads, the name it goes by on screen and
// the bounds that the range test holds it to. The panels' hints, the words of
// a refusal and the command line's help are all formatted from here.

#include <span>
#include <string>
#include <string_view>

#include "settings/diagram_settings.h"

namespace virelle {

enum class FieldKind { Integer, Real };

// One parameter of the record, reachable by its own name. Exactly one of
// int_value and real_value is set, according to kind.
struct ParameterField {
    std::string_view name; // the setting's own name: "us_min"
    FieldKind kind;
    IntParam DiagramSettings::*int_value;
    double DiagramSettings::*real_value;
    std::string DiagramSettings::*last;
    // Inclusive bounds, written as the hints show them ("0", "-120", "1.0")
    // and read with the field's own grammar, so that one text serves both
    // the range test and every message about it.
    std::string_view low;
    std::string_view high;
};

// What one row of a panel edits: one setting ("Y": bright_Y), or the lower
// and upper end of one coordinate range ("u*": us_min ~ us_max).
struct ParameterRow {
    std::string_view label; // as the caption shows it, without " =": "Y", "u*", "x,y resolution"
    const ParameterField* first; // the setting, or the lower end of a range
    const ParameterField* second; // the upper end of a range; nullptr for one setting
    std::string_view unit; // after the hint, for values in units: "π" for the hue angles
};

// All 21 parameters, in the order of the settings table.
std::span<const ParameterField* const> parameter_fields();

// Every row of every panel, each once (the "L*" row serves two systems).
std::span<const ParameterRow* const> parameter_rows();

// nullptr when no parameter has that name, or lives in that member.
const ParameterField* find_parameter(std::string_view name);
const ParameterField* find_parameter(IntParam DiagramSettings::*member);

struct FieldBounds {
    double low; // inclusive; integer bounds are exact in a double
    double high;
};

// The bounds read from their texts. A text that does not read gives a
// not-a-number, which the range test refuses every value against.
FieldBounds bounds_of(const ParameterField& field);

// The value of a field as the range test compares it: integers as doubles
// (every bound is exact, and saturated values lie far outside every range).
double value_of(const DiagramSettings& settings, const ParameterField& field);

// The hint beside a row's entries: "( 0 ~ 100 )", "( -120 ~ 120 )" for a
// range (its lower end's low to its upper end's high), "( 0 ~ 2 ) π".
std::string range_hint(const ParameterRow& row);

// The accepted values of one setting in words, for the command line:
// "10 to 800", "0 to 120, not below us_min", "0 to 2, not above end_angle".
// The lower end of a range names the upper one only where its own bounds do
// not already keep it below (the hue angles).
std::string accepted_range(const ParameterField& field);

} // namespace virelle
