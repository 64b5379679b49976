#pragma once
// Work that waits until a window is on screen: run once the widget's first
// paint has been handed to the window system and the event loop is idle.

#include <functional>

class QWidget;

namespace virelle {

// Calls `then` once, after the first paint of `widget` (not at all if the
// widget goes first). Of several waiting on one widget, the one asked for last
// runs first.
void after_first_paint(QWidget* widget, std::function<void()> then);

} // namespace virelle
