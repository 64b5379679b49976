#include "form/app_icon.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QResource>

namespace virelle {

namespace {

// The pictures made at build time (form/icon_tool), compiled in uncompressed
// as raw premultiplied ARGB32: no SVG to draw, nothing to decode, and the
// pixels are read where they lie, copied once into each pixmap.
QIcon load_icon()
{
    QIcon icon;
    for (const int size : kIconSizes) {
        const QResource pixels(QStringLiteral(":/virelle/icons/%1.argb").arg(size));
        if (!pixels.isValid() || pixels.compressionAlgorithm() != QResource::NoCompression ||
            pixels.size() != static_cast<qint64>(size) * size * 4)
            continue;
        const QImage image(pixels.data(), size, size, size * 4, QImage::Format_ARGB32_Premultiplied);
        // Pixels of 32 bits are read a word at a time: on a word boundary
        // only, which resource data are not promised to be.
        const bool aligned = reinterpret_cast<quintptr>(pixels.data()) % alignof(quint32) == 0;
        icon.addPixmap(QPixmap::fromImage(aligned ? image : image.copy()));
    }
    return icon;
}

// The icon, made once while the application lasts (the program and each
// of its windows ask for it); it goes with the application.
QIcon* g_icon = nullptr;

} // namespace

QIcon application_icon()
{
    if (!g_icon) {
        g_icon = new QIcon(load_icon());
        qAddPostRoutine([] {
            delete g_icon;
            g_icon = nullptr;
        });
    }
    return *g_icon;
}

} // namespace virelle
