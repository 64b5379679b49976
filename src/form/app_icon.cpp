#include "form/app_icon.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace virelle {

namespace {

QIcon render_icon()
{
    // Drawn here rather than left to Qt's SVG icon plugin, so that the icon
    // does not depend on a plugin being installed.
    QSvgRenderer svg(QStringLiteral(":/virelle/icons/virelle.svg"));
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        if (svg.isValid()) {
            QPainter painter(&image);
            svg.render(&painter);
        }
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

// The icon, drawn once while the application lasts (the program and each
// of its windows ask for it); it goes with the application.
QIcon* g_icon = nullptr;

} // namespace

QIcon application_icon()
{
    if (!g_icon) {
        g_icon = new QIcon(render_icon());
        qAddPostRoutine([] {
            delete g_icon;
            g_icon = nullptr;
        });
    }
    return *g_icon;
}

} // namespace virelle
