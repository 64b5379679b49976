#pragma once
// The one look of every push button of the program ("OK ?", "RUN", "Save",
// "ReTry", "QUIT"): five characters wide, red "Times New Roman" 12 bold on green.

#include <QString>

class QPushButton;
class QWidget;

namespace virelle {

// A button at (x, y) in parent, sized to five characters of its own font.
QPushButton* make_push_button(QWidget* parent, const QString& text, int x, int y);

} // namespace virelle
