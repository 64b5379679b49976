#pragma once
// A timing probe for measuring the window program from outside
// (scripts/bench-process): off unless the environment variable
// VIRELLE_TIMING is set when the program starts.
//
//   VIRELLE_TIMING=1    one line on standard error at each moment below
//   VIRELLE_TIMING=run  the same, and the program drives itself: once the
//                       parameter window is on screen it presses "OK ?" and
//                       "RUN" at the defaults, and once the diagram is on
//                       screen it quits
//
// Each line reads "virelle-timing: WHAT MS EPOCH": WHAT is main (the entry
// of main), parameter-window-shown, run-pressed or diagram-painted; MS the
// milliseconds since the entry of main; EPOCH the wall clock in seconds since
// 1970, so that a caller that noted when it started the program can add the
// time before main (loading the libraries). "Shown" and "painted" are taken
// when the event loop is next idle after the window's first paint, the
// picture then handed to the window system.

#include <functional>

class QWidget;

namespace virelle {
class StartWindow;
}

namespace virelle::timing {

// Notes the time; call first thing in main. Reads the variable.
void start();

// Whether the variable was set.
bool enabled();
// Whether the program is to press RUN and quit by itself.
bool drives_itself();

// Writes the line for `what` now, when enabled.
void mark(const char* what);

// After the first paint of `widget`, once the event loop is idle: the line
// for `what`, then `then` (when enabled; nothing otherwise).
void after_first_paint(QWidget* widget, const char* what, std::function<void()> then = {});

// Watches a parameter window about to be shown (run_start_window's hook):
// the line for parameter-window-shown after its first paint, and when the
// program drives itself, "OK ?" and RUN pressed, with the line for
// run-pressed.
void watch_start_window(StartWindow& window);

} // namespace virelle::timing
