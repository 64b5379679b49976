#pragma once
// Choices about the figure that last for the whole run: the retry loop
// keeps them and hands them to each diagram window, whose context menu
// changes them. The diagram settings are not among them: those are the
// parameter window's.

#include "diagrams/figure_options.h"

namespace virelle {

struct FigureChoices {
    FigureOptions options; // overlays (and the observer of their white points and locus)
};

} // namespace virelle
