#pragma once
// The theme of a figure: light (as the builders draw it) or dark, for
// slides. The plotting layer paints the canvas, texts, frame, ticks and grid
// in the theme's colours (plot::style_for); what lies in the figure itself
// is changed here: the samples that show no colour of their own take the
// paper's colour, and the lines that lie on the paper take its ink.

#include <cstdint>
#include <vector>

#include "colour/observers.h"
#include "colour/types.h"
#include "diagrams/system_registry.h"
#include "figure/figure.h"
#include "figure/theme_colours.h"

namespace virelle {

struct DiagramSettings;
struct FigureOptions;

// The samples of a builder's raster that it masked (made white whatever
// their colour), 1 each, row by row as the raster, as the plane's masking
// says (diagrams/system_registry.h): outside the spectral locus of
// `observer` on the chromaticity diagrams, outside the unit circle on the
// colour wheel. Worked out again from the raster's own sample axes with the
// builders' tests, so it is exact; empty for a plane that masks nothing.
std::vector<std::uint8_t> masked_samples(const ColourRaster& raster, Plane plane, Observer observer);
// The same for the system of that code; empty for a code outside the table.
std::vector<std::uint8_t> masked_samples(const ColourRaster& raster, int system_code, Observer observer);

// The figure that the builder of settings.System_No made for
// options.observer, in options.theme: the figure records its theme, and for
// the dark one its masked samples take the paper's colour and its black
// lines, circles and dots the ink (reference lines, which lie over the
// colours, keep theirs). Called before add_overlays, whose lines lie over
// the colours and keep their own. The light theme changes nothing.
void apply_theme(DiagramFigure& figure, const DiagramSettings& settings, const FigureOptions& options);

} // namespace virelle
