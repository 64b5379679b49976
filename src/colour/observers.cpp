#include "colour/observers.h"

#include <iterator>

namespace virelle {

namespace {
// The CIE writes z-bar-10 as 0 from 560 nm on (its zero extrapolation); the
// table keeps those zeros.
constexpr CmfSample kTable1964[] = {
#include "cie1964_table.inc"
};
static_assert(std::size(kTable1964) == kCmfRows, "the CIE 1964 table must run from 360 to 830 nm at 1 nm");
} // namespace

std::span<const CmfSample> cmfs(Observer observer)
{
    return observer == Observer::CIE1964_10 ? std::span<const CmfSample>(kTable1964) : cmfs();
}

std::string_view observer_name(Observer observer)
{
    return observer == Observer::CIE1964_10 ? "CIE 1964 10\u00b0" : "CIE 1931 2\u00b0";
}

} // namespace virelle
