#pragma once
// The two CIE standard colorimetric observers: the 1931 2-degree one of every
// diagram so far and the 1964 10-degree one, each with its colour-matching
// functions compiled in from data/ (1 nm, 360 to 830 nm).

#include <array>
#include <span>
#include <string_view>

#include "colour/cie1931.h"

namespace virelle {

enum class Observer {
    CIE1931_2, // CIE 1931 standard colorimetric observer, 2-degree field
    CIE1964_10, // CIE 1964 supplementary standard colorimetric observer, 10-degree field
};

inline constexpr std::array<Observer, 2> kObservers = {Observer::CIE1931_2, Observer::CIE1964_10};

// The observer's table, kCmfRows samples at 1 nm from 360 to 830 nm, ascending;
// for CIE1931_2 the very table of cmfs(). ISO/CIE 11664-1:2019, Tables 1 and 2.
std::span<const CmfSample> cmfs(Observer observer);

// "CIE 1931 2°" or "CIE 1964 10°" (UTF-8), for legends and read-outs.
std::string_view observer_name(Observer observer);

} // namespace virelle
