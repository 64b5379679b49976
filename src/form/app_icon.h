#pragma once
// The program's icon, drawn from its SVG when the program is built, for every
// window.

#include <QIcon>

namespace virelle {

// The sizes windows carry, in pixels: title bars, task bars and window
// switchers. Larger pictures come from the installed SVG, which the desktop
// entry names. Each window sends all of them to the X server when it is
// created; a 256 px picture alone would be 72% of those bytes and about 8 ms
// of showing each window.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128};

// At every size of kIconSizes, once while the application lasts; needs a
// QGuiApplication. Never null.
QIcon application_icon();

} // namespace virelle
