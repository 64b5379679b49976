#include "colour/srgb_gamut.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "colour/conversions.h"

namespace virelle {

namespace {

double channel_excess(double c)
{
    if (!std::isfinite(c))
        return std::numeric_limits<double>::infinity();
    return std::max(c - 1.0, -c);
}

} // namespace

double srgb_excess(const RGB& linear)
{
    return std::max({channel_excess(linear.r), channel_excess(linear.g), channel_excess(linear.b)});
}

void srgb_excess(std::span<const RGB> linear, std::span<double> out)
{
    assert(linear.size() == out.size());
    for (size_t i = 0; i < linear.size(); ++i)
        out[i] = srgb_excess(linear[i]);
}

bool outside_srgb_display(const RGB& display)
{
    // The encoding keeps 0 and 1 where they are, so a channel within 0..1
    // needs no decoding; only those beyond are weighed in linear terms.
    for (const double c : {display.r, display.g, display.b}) {
        if (c >= 0.0 && c <= 1.0)
            continue;
        if (!(channel_excess(srgb_decode(c)) <= kSrgbRounding))
            return true;
    }
    return false;
}

} // namespace virelle
