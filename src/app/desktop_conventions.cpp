/*
 * Gives the diagram window its icon, shortcuts and minimum size, and the application its names.
 * Each key list feeds one call of bind, which makes the shortcuts and writes the same keys into
 * the button's tooltip, so the two stay in step. The buttons need their final geometry first,
 * because the minimum size is computed from it once.
 */
#include "app/desktop_conventions.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QShortcut>

#include "app/diagram_window.h"
#include "form/app_icon.h"
#include "version.h"

namespace virelle {

QList<QKeySequence> save_keys()
{
    return {QKeySequence(Qt::CTRL | Qt::Key_S)};
}

QList<QKeySequence> retry_keys()
{
    return {QKeySequence(Qt::CTRL | Qt::Key_R)};
}

QList<QKeySequence> quit_keys()
{
    return {QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence(Qt::CTRL | Qt::Key_W)};
}

namespace {

// The window owns the shortcuts and is the context of their connections, so both end with it and a
// handler may hold a reference to it.
template <typename Handler>
void bind(DiagramWindow& window, QPushButton* button, const QList<QKeySequence>& keys, const QString& what,
          Handler handler)
{
    QStringList names;
    for (const QKeySequence& key : keys) {
        auto* shortcut = new QShortcut(key, &window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, &window, handler);
        names << key.toString(QKeySequence::NativeText);
    }
    button->setToolTip(QStringLiteral("%1 (%2)").arg(what, names.join(QStringLiteral(", "))));
}

} // namespace

void apply_desktop_conventions(DiagramWindow& window)
{
    window.setWindowIcon(application_icon());

    bind(window, window.save_button(), save_keys(), QStringLiteral("Save the diagram as a picture"),
         [&window] { window.save(); });
    bind(window, window.retry_button(), retry_keys(), QStringLiteral("Choose another diagram"),
         [&window] { window.retry(); });
    bind(window, window.quit_button(), quit_keys(), QStringLiteral("Quit Virelle"), [&window] { window.end(); });

    // The buttons keep their pixel positions whatever the size, so the
    // window may not shrink past them; the canvas, 0.9 of the window, then
    // stays large enough for the figure's titles and axis labels.
    QRect buttons;
    for (const QPushButton* b : {window.save_button(), window.retry_button(), window.quit_button()})
        buttons |= b->geometry();
    // QRect::right() is left + width - 1, hence the + 1: a rightmost button at x 610, 60 wide,
    // would give 669 + 1 + 10 = 680.
    window.setMinimumSize(buttons.right() + 1 + kButtonMargin, buttons.bottom() + 1 + kButtonMargin);
}

void set_application_identity()
{
    // Left unset, Qt's application name would follow the executable's file name.
    QCoreApplication::setApplicationName(QString::fromLatin1(kWindowClass));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kAppId));
}

} // namespace virelle
