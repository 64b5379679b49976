#pragma once
// One case per alternative of a variant (a figure's elements, its flat or
// solid plot): std::visit over an overload set. A dispatch written with
// match() names every alternative, so a new kind that a dispatch forgets
// fails to compile instead of being skipped without a word. Kinds that a
// dispatch leaves alone are named too, in an Ignore<...> case; no case
// takes `auto`, which would catch the kinds nobody thought of.

#include <utility>
#include <variant>

namespace virelle {

template <typename... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};
template <typename... Cases>
Overloaded(Cases...) -> Overloaded<Cases...>;

template <typename Kind>
struct IgnoreOne {
    void operator()(const Kind&) const { }
};

// A case that does nothing for each of the kinds named, and for no other.
template <typename... Kinds>
struct Ignore : IgnoreOne<Kinds>... {
    using IgnoreOne<Kinds>::operator()...;
};

// std::visit of `v` with these cases; every alternative needs one.
template <typename Variant, typename... Cases>
decltype(auto) match(Variant&& v, Cases&&... cases)
{
    return std::visit(Overloaded{std::forward<Cases>(cases)...}, std::forward<Variant>(v));
}

} // namespace virelle
