#include "form/push_button.h"

#include <QFont>
#include <QFontMetrics>
#include <QPushButton>

namespace virelle {

QPushButton* make_push_button(QWidget* parent, const QString& text, int x, int y)
{
    auto* button = new QPushButton(text, parent);
    button->setFont(QFont(QStringLiteral("Times New Roman"), 12, QFont::Bold));
    // The darker green border gives the flat colours some relief, so the
    // buttons read as pressable.
    button->setStyleSheet(QStringLiteral("QPushButton { color: #ff0335; background-color: #8cffa5;"
                                         " border: 2px outset #4caf6a; padding: 1px 2px; }"
                                         "QPushButton:pressed { border-style: inset; }"));
    // Five characters of text plus the border and padding around them.
    const int width = 5 * button->fontMetrics().horizontalAdvance(QLatin1Char('0')) + 8;
    button->setGeometry(x, y, width, button->sizeHint().height());
    return button;
}

} // namespace virelle
