#pragma once
// The plot area of a figure whose kind a test knows. A figure of the other
// kind throws, which the test reports as a failure.

#include <variant>

#include "figure/figure.h"

namespace virelle::testing {

inline const FlatPlot& flat_plot(const DiagramFigure& f)
{
    return std::get<FlatPlot>(f.plot);
}
inline FlatPlot& flat_plot(DiagramFigure& f)
{
    return std::get<FlatPlot>(f.plot);
}
inline const SolidPlot& solid_plot(const DiagramFigure& f)
{
    return std::get<SolidPlot>(f.plot);
}
inline SolidPlot& solid_plot(DiagramFigure& f)
{
    return std::get<SolidPlot>(f.plot);
}

} // namespace virelle::testing
