#pragma once
// Choices that last for one run of the program and no longer (nothing is
// kept between runs): owned by the retry loop and handed to the windows of
// every pass, which are made anew each time. The diagram settings are not
// among them: those are the parameter window's.

#include <QString>

#include "diagrams/figure_options.h"

namespace virelle {

struct RunChoices {
    // The folder of the last successful save; the save dialog opens there.
    // Empty until then: the first dialog opens where the platform puts it.
    QString save_folder;
    // What the diagram window's context menu chose: overlays (and the
    // observer of their white points and locus), what samples outside sRGB
    // show, the planes' gamut boundary, the theme.
    FigureOptions figure_options;
};

} // namespace virelle
