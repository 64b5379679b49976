/*
 * Holds the included rows in a constant array and lends out a view valid until exit.
 */
#include "colour/cie1931.h"

#include <iterator>

namespace virelle {

namespace {
constexpr CmfSample kTable[] = {
#include "cie1931_table.inc"
};
static_assert(std::size(kTable) == kCmfRows, "the CIE table must run from 360 to 830 nm at 1 nm");
} // namespace

std::span<const CmfSample> cmfs()
{
    return kTable;
}

} // namespace virelle
