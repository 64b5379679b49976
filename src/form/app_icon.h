#pragma once
// The program's icon, drawn from the SVG compiled into it, for every window.

#include <QIcon>

namespace virelle {

// Rendered at the usual icon sizes from 16 to 256 pixels, once while the
// application lasts; needs a QGuiApplication. Never null.
QIcon application_icon();

} // namespace virelle
