#pragma once
// The passes of a run: parameter window, then diagram window, again while
// "ReTry" asks for it.

#include <memory>

#include "app/run_choices.h"
#include "figure/figure.h"
#include "settings/diagram_settings.h"

namespace virelle {

// The figure of the selected system, built from settings. An unknown code or
// a builder that fails gives a figure whose title says so, never a crash.
std::shared_ptr<const DiagramFigure> build_figure(const DiagramSettings& settings);

// Runs passes while RetryFlag is 1; returns when a pass ends with it at 0.
// The figure choices (overlays) last from pass to pass; the first form
// keeps its own for the run.
void run_passes(DiagramSettings& settings, DiagramSettings& accepted);
void run_passes(DiagramSettings& settings, DiagramSettings& accepted, RunChoices& choices);

} // namespace virelle
