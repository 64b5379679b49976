/*
 * Turns a flat figure, or a single raster pixel, into a gtest result that carries the offending
 * value when it fails. finite_figure goes through the raster's size, pixels and extent, then the
 * axis limits, then the elements, and returns at the first fault, so a failure says nothing about
 * what comes later. It hands coordinates and colours to finite_point and finite_colour and adds
 * the element's index to their messages. pixel_near stands apart and compares one packed pixel
 * with an expected colour.
 */
#pragma once
// Checks that every number a flat figure hands to the painter is finite and
// every raster sample has a colour: a NaN anywhere would reach the screen as
// garbage or break the layout. And a raster pixel against a colour known in
// full precision.

#include <cmath>
#include <cstdint>
#include <ios>
#include <ostream>
#include <utility>
#include <type_traits>
#include <variant>

#include <gtest/gtest.h>

#include "figure/figure.h"

namespace virelle {

// So that failure messages show colours.
inline std::ostream& operator<<(std::ostream& os, const RGB& c)
{
    // Channels print as fractions at the stream's precision, six digits by default, so colours
    // that differ further down look alike in a message.
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

} // namespace virelle

namespace virelle::testing {

inline ::testing::AssertionResult finite_colour(const RGB& c)
{
    // Both ends of the range pass, while 1.2 fails although it is finite. The isfinite test is
    // needed for NaN, which is neither below 0 nor above 1.
    for (double v : {c.r, c.g, c.b})
        if (!std::isfinite(v) || v < 0.0 || v > 1.0)
            return ::testing::AssertionFailure() << "colour (" << c.r << ", " << c.g << ", " << c.b << ")";
    return ::testing::AssertionSuccess();
}

// A raster pixel as close to `want` as 8 bits allow: each level within half
// a step of the channel times 255, `tolerance` (in channel units) more for
// a colour computed another way, whose ties may round either way.
inline ::testing::AssertionResult pixel_near(std::uint32_t pixel, const RGB& want, double tolerance)
{
    if (!pixel_has_colour(pixel))
        return ::testing::AssertionFailure() << "pixel " << std::hex << pixel << std::dec << " has no colour";
    const RGB got = pixel_colour(pixel);
    // A wanted 0.5 is 127.5 in levels, so with no tolerance both 127 and 128 pass, half a step
    // away, and 126 fails at 1.5 steps. The 1e-9 absorbs rounding at such ties, and the negated
    // comparison makes a NaN difference fail.
    for (const auto& [g, w] : {std::pair{got.r, want.r}, std::pair{got.g, want.g}, std::pair{got.b, want.b}})
        if (!(std::abs(g - w) * 255.0 <= 0.5 + tolerance * 255.0 + 1e-9))
            return ::testing::AssertionFailure() << "pixel " << got << " for " << want;
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult finite_point(const PointF& p)
{
    if (std::isfinite(p.x) && std::isfinite(p.y))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "point (" << p.x << ", " << p.y << ")";
}

inline ::testing::AssertionResult finite_figure(const DiagramFigure& figure)
{
    if (!figure.flat())
        return ::testing::AssertionFailure() << "not a flat figure";
    const FlatPlot& fig = *figure.flat();
    const ColourRaster& r = fig.raster;
    // The counts are widened before they are multiplied, so the product is not computed in a
    // narrower type. A raster of no rows and no pixels passes.
    if (r.pixels.size() != static_cast<size_t>(r.rows) * static_cast<size_t>(r.cols))
        return ::testing::AssertionFailure()
            << "raster holds " << r.pixels.size() << " pixels for " << r.rows << " x " << r.cols;
    for (size_t k = 0; k < r.pixels.size(); ++k)
        if (!pixel_has_colour(r.pixels[k]))
            return ::testing::AssertionFailure()
                << "pixel " << std::hex << r.pixels[k] << std::dec << " without colour at raster index " << k;
    // Just finiteness counts here: the first value may lie above the last or equal it.
    for (double v : {r.x_first, r.x_last, r.y_first, r.y_last})
        if (!std::isfinite(v))
            return ::testing::AssertionFailure() << "raster extent " << v;
    // Limits that are not set are skipped. Set ones must rise strictly, so 2 .. 2 fails.
    for (const auto* lim : {&fig.x_limits, &fig.y_limits})
        if (*lim && (!std::isfinite((*lim)->lo) || !std::isfinite((*lim)->hi) || !((*lim)->lo < (*lim)->hi)))
            return ::testing::AssertionFailure() << "limits " << (*lim)->lo << " .. " << (*lim)->hi;
    for (size_t k = 0; k < fig.elements.size(); ++k) {
        auto ok = std::visit(
            [](const auto& e) -> ::testing::AssertionResult {
                using T = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<T, FigureLine>) {
                    for (const auto& p : e.points)
                        if (auto pk = finite_point(p); !pk)
                            return pk;
                    return finite_colour(e.colour);
                } else if constexpr (std::is_same_v<T, ReferenceLine>) {
                    if (!std::isfinite(e.at))
                        return ::testing::AssertionFailure() << "reference line at " << e.at;
                    return finite_colour(e.colour);
                } else if constexpr (std::is_same_v<T, DotMarker>) {
                    if (auto pk = finite_point(e.centre); !pk)
                        return pk;
                    return finite_colour(e.fill);
                } else if constexpr (std::is_same_v<T, FigureText>) {
                    return finite_point(e.position);
                } else if constexpr (std::is_same_v<T, PolygonOutline>) {
                    for (const auto& p : e.points)
                        if (auto pk = finite_point(p); !pk)
                            return pk;
                    return finite_colour(e.colour);
                } else if constexpr (std::is_same_v<T, ShapeMarker>) {
                    if (auto pk = finite_point(e.centre); !pk)
                        return pk;
                    // The negated comparison refuses zero, negative sizes and NaN; infinity passes
                    // it and is caught by isfinite.
                    if (!(e.size_pt > 0) || !std::isfinite(e.size_pt))
                        return ::testing::AssertionFailure() << "marker size " << e.size_pt;
                    if (auto ck = finite_colour(e.fill); !ck)
                        return ck;
                    return finite_colour(e.edge);
                } else if constexpr (std::is_same_v<T, OverlayLabel>) {
                    for (const auto& spot : e.spots)
                        if (auto pk = finite_point(spot.at); !pk)
                            return pk;
                    return ::testing::AssertionSuccess();
                } else {
                    // An element type without a branch of its own ends up here and stops the
                    // build, so it cannot go unchecked.
                    static_assert(std::is_same_v<T, CircleOutline>);
                    if (auto pk = finite_point(e.centre); !pk)
                        return pk;
                    // Zero and negative radii pass, unlike a marker's size.
                    if (!std::isfinite(e.radius))
                        return ::testing::AssertionFailure() << "radius " << e.radius;
                    return finite_colour(e.colour);
                }
            },
            fig.elements[k]);
        // The index is appended to the message already there, as in "point (nan, 2) in element 3".
        if (!ok)
            return ok << " in element " << k;
    }
    return ::testing::AssertionSuccess();
}

} // namespace virelle::testing
