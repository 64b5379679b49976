#include "form/app_icon.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace virelle {

QIcon application_icon()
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

} // namespace virelle
