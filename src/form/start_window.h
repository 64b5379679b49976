#pragma once
// The parameter window of a pass.

#include "settings/diagram_settings.h"

namespace virelle {

// Builds the parameter window for settings, runs its own event loop and
// returns once the window is gone. Each passing RUN also copies that system's
// settings into accepted, the record a pass falls back on.
void run_start_window(DiagramSettings& settings, DiagramSettings& accepted);

} // namespace virelle
