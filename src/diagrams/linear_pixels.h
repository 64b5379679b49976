#pragma once
// Raster pixels straight from linear sRGB, for colours shown clipped channel
// by channel: to the bit the pixel raster_pixel gives for the colour encoded
// (srgb_encode) and clipped to 0..1, without computing the encoding's power
// for each channel, which bounds the speed of the flat diagrams' builders.
//
// A channel's level is read off a straight line through the encoding curve,
// one line to each 1/2048 of 0..1. A value whose level on the line lies
// within the line's error of an edge between two levels takes the encoding
// itself, so that neither the line nor rounding ever shows.

#include <cstdint>
#include <span>

#include "colour/types.h"

namespace virelle {

// raster_pixel(clip_unit(srgb_encode of each channel)): kNoColour when a
// channel is NaN; below 0 (and -inf) is level 0, 1 and above (and +inf) 255.
std::uint32_t raster_pixel_from_linear(const RGB& linear);

// raster_pixel_from_linear of each colour, in order; the spans are of one
// length. Four colours at a time with AVX2 where the processor has it: a
// plane is hundreds of thousands of colours, and one at a time this was
// half of building it.
void raster_pixels_from_linear(std::span<const RGB> linear, std::span<std::uint32_t> pixels);

// The two ways, for the tests: one colour at a time on any processor, and
// with AVX2 (false, writing nothing, on a processor without it).
void raster_pixels_from_linear_portable(std::span<const RGB> linear, std::span<std::uint32_t> pixels);
bool raster_pixels_from_linear_avx2(std::span<const RGB> linear, std::span<std::uint32_t> pixels);

} // namespace virelle
