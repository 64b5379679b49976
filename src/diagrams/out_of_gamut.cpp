/*
 * Turns linear colours into pixels by one of two routes: Clip converts directly, while Grey and
 * White encode first, swap each out-of-gamut colour for one shared replacement, then clip.
 */
#include "diagrams/out_of_gamut.h"

#include "colour/conversions.h"
#include "colour/srgb_gamut.h"
#include "diagrams/linear_pixels.h"
#include "diagrams/system_registry.h"
#include "figure/figure.h"

namespace virelle {

bool takes_out_of_gamut(int system_code)
{
    const SystemEntry* system = registered_system(system_code);
    return system && takes(*system, SystemOption::OutOfGamut);
}

RGB out_of_gamut_colour(OutOfGamut choice, double Y)
{
    if (choice == OutOfGamut::White)
        return kWhite;
    // Equal linear channels of Y have luminance Y, so one encoding serves all three: Y = 0.5 gives
    // about 0.735.
    const double level = srgb_encode(Y);
    return {level, level, level};
}

void finish_colours(std::span<RGB> display, OutOfGamut choice, double Y)
{
    if (choice != OutOfGamut::Clip) {
        const RGB replacement = out_of_gamut_colour(choice, Y);
        for (RGB& c : display)
            if (outside_srgb_display(c))
                c = replacement;
    }
    // Must follow the replacement: once clipped, a colour no longer shows that it was out of
    // range.
    clip_unit(display);
}

void shown_pixels(std::span<RGB> linear, OutOfGamut choice, double Y, std::span<std::uint32_t> pixels)
{
    if (choice == OutOfGamut::Clip) {
        raster_pixels_from_linear(linear, pixels);
        return;
    }
    srgb_encode_in_place(linear);
    finish_colours(linear, choice, Y);
    raster_pixels(linear, pixels);
}

} // namespace virelle
