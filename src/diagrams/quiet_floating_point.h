#pragma once
// A scope that holds every floating-point exception: nothing traps inside it,
// and on leaving it the caller's environment comes back, flags included, so
// nothing leaks out either.

#include <cfenv>

namespace virelle {

class QuietFloatingPoint {
public:
    QuietFloatingPoint() { std::feholdexcept(&saved_); }
    ~QuietFloatingPoint() { std::fesetenv(&saved_); }
    QuietFloatingPoint(const QuietFloatingPoint&) = delete;
    QuietFloatingPoint& operator=(const QuietFloatingPoint&) = delete;

private:
    std::fenv_t saved_;
};

} // namespace virelle
