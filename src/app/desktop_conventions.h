#pragma once
// What the diagram window has of a desktop program beyond its three buttons:
// the program's icon, keyboard shortcuts named in the buttons' tooltips, and
// a smallest size that keeps the buttons inside it.

#include <QKeySequence>
#include <QList>

namespace virelle {

class DiagramWindow;

// Ctrl+S saves, Ctrl+R is "ReTry", Ctrl+Q and Ctrl+W quit as "QUIT" does.
QList<QKeySequence> save_keys();
QList<QKeySequence> retry_keys();
QList<QKeySequence> quit_keys();

// Gap kept between the buttons and the window's right and bottom edges at
// its smallest size.
inline constexpr int kButtonMargin = 10;

// Called once the window's buttons exist.
void apply_desktop_conventions(DiagramWindow& window);

} // namespace virelle
