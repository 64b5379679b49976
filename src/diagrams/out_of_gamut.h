#pragma once
// What a sample outside sRGB shows on the planes and the chromaticity
// diagrams: its colour clipped channel by channel (as always), a neutral grey
// of the diagram's own luminance, or white. The builders hold each sample's
// colour in linear sRGB; shown_pixels makes it the pixel the diagram shows.

#include <cstdint>
#include <span>

#include "colour/types.h"

namespace virelle {

enum class OutOfGamut { Clip, Grey, White };

// Whether the system of that code takes the choice (takes(…,
// SystemOption::OutOfGamut), diagrams/system_registry.h); false for a code
// outside the table.
bool takes_out_of_gamut(int system_code);

// What replaces a sample outside sRGB at luminance Y (white 1): the neutral
// of that Y, encoded (Grey), or white. Clip has no replacement: it gives the
// grey, which it never uses.
RGB out_of_gamut_colour(OutOfGamut choice, double Y);

// Display sRGB colours (encoded, not yet clipped) of samples at luminance Y,
// made what the diagram shows, in place: each sample outside sRGB
// (outside_srgb_display) takes out_of_gamut_colour(choice, Y) unless the
// choice is Clip, then every channel is clipped to 0..1 (NaN stays NaN, as
// clip_unit leaves it). With Clip this is clip_unit itself.
void finish_colours(std::span<RGB> display, OutOfGamut choice, double Y);

// The raster pixels the diagram shows for linear sRGB colours of samples at
// luminance Y: raster_pixel of each colour encoded and finished
// (finish_colours). Clipped colours go straight from linear sRGB
// (linear_pixels.h); the others are encoded in place, so `linear` is
// scratch. The spans are of one length.
void shown_pixels(std::span<RGB> linear, OutOfGamut choice, double Y, std::span<std::uint32_t> pixels);

} // namespace virelle
