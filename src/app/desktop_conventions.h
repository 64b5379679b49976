#pragma once
// What the diagram window has of a desktop program beyond its three buttons:
// the program's icon, keyboard shortcuts named in the buttons' tooltips, and
// a smallest size that keeps the buttons inside it. And what the program
// tells the desktop, so that its windows are matched with its desktop entry.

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

// The window class every window carries on X11 (WM_CLASS), whatever the
// program's file is called: the desktop entry's StartupWMClass.
inline constexpr const char* kWindowClass = "virelle";

// Sets the application's name to kWindowClass and its desktop file name to
// the application's id (kAppId, the desktop entry's name without
// ".desktop"), which Wayland compositors get as the windows' app id. Called
// once the QApplication is made, before any window.
void set_application_identity();

} // namespace virelle
