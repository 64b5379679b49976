#pragma once
// Canonical text of values: what an entry shows after a RUN stored it, and
// what diagram titles print.

#include <string>
#include <string_view>

#include "settings/diagram_settings.h"

namespace virelle {

// Plain decimal, "-" for negatives, no leading zeros ("0" for zero).
std::string canonical_text(IntParam value);

// Canonical text of a whole number given as a digit string of any length
// (leading zeros allowed), so numbers beyond 64 bits keep their exact digits.
std::string canonical_integer_text(bool negative, std::string_view digits);

// Shortest text that reads back to the same double, always with a decimal
// point ("1.0", "0.0", "1.6"); exponent form ("1.0e-07", "1.0e+16") only for
// magnitudes below 1e-4 or from 1e16 on. Infinities give "inf"/"-inf",
// not-a-number "nan".
std::string canonical_real_text(double value);

} // namespace virelle
