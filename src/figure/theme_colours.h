#pragma once
// The paper and ink of each theme: what the plotting layer paints the canvas,
// texts and frame in, and what the dark theme turns a figure's black lines
// into. Part of the figure model, so that painters and builders share it.

#include "colour/types.h"
#include "figure/figure.h"

namespace virelle {

// Paper: the canvas, and the samples a builder masks. Ink: the builder's
// black lines and dots that lie on the paper (the spectral locus and its
// wavelength dots, the colour wheel's rim and ticks).
struct ThemeColours {
    RGB paper;
    RGB ink;
};

inline constexpr ThemeColours kLightColours{{1, 1, 1}, {0, 0, 0}};
// Near-black paper (#141414) and light grey ink (#e6e6e6): projectors
// wash out pure black, and pure white lines glare on it.
inline constexpr ThemeColours kDarkColours{{20 / 255.0, 20 / 255.0, 20 / 255.0},
                                           {230 / 255.0, 230 / 255.0, 230 / 255.0}};

constexpr const ThemeColours& theme_colours(Theme theme)
{
    return theme == Theme::Dark ? kDarkColours : kLightColours;
}

} // namespace virelle
