#pragma once
// The program's icon, drawn from its SVG when the program is built, for every
// window.

#include <QIcon>

namespace virelle {

// The sizes windows carry, in pixels.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// At every size of kIconSizes, once while the application lasts; needs a
// QGuiApplication. Never null.
QIcon application_icon();

} // namespace virelle
