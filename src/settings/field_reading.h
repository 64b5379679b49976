#pragma once
// The two grammars of an entry's text, and storing a read value with its
// remembered text. No widgets: the parameter window and the command line
// share these, so a text reads the same everywhere.
//
// Integer field: optional blanks, optional sign, decimal digits with single
// underscores allowed between two digits, optional blanks. Any length reads;
// the range test refuses what is too large.
//
// Real field: optional blanks, optional sign, then either a decimal number
// (digits with at most one point, at least one digit, optional exponent
// e/E with optional sign and digits) or one of the words "inf", "infinity",
// "nan" in any letter case, optional blanks. Single underscores are allowed
// between two digits. Beyond the double range a number reads as infinity
// (or zero, below it).

#include <string>
#include <string_view>

#include "settings/diagram_settings.h"
#include "settings/parameters.h"

namespace virelle {

template <typename T>
struct FieldReading {
    bool ok = false;
    T value{}; // when ok
    std::string canonical; // remembered text of value, when ok
    std::string error; // names the field and the text, when not ok
    // The error without the field's name: "\"600.0\" is not a whole number",
    // for messages that name the field in their own words.
    std::string reason;
};

// value saturates at the IntParam limits; canonical keeps every digit.
using IntegerReading = FieldReading<IntParam>;
using RealReading = FieldReading<double>;

IntegerReading read_integer_field(std::string_view field, std::string_view text);
RealReading read_real_field(std::string_view field, std::string_view text);

struct StoreOutcome {
    bool ok = false;
    std::string error; // when not ok
    std::string reason; // as in FieldReading, when not ok
};

// Reads text as the kind of field and, when it reads, stores the value and
// its canonical text in the parameter's `_last` companion. When it does not
// read, settings stay as they were.
StoreOutcome store_field(DiagramSettings& settings, const ParameterField& field, std::string_view text);

// The same for the parameter called name; an unknown name is refused.
StoreOutcome store_field(DiagramSettings& settings, std::string_view name, std::string_view text);

} // namespace virelle
