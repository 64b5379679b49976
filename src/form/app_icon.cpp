#include "form/app_icon.h"

#include <cstring>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPixmap>

namespace virelle {

namespace {

// The pictures made at build time (form/icon_tool), compiled in as raw
// premultiplied ARGB32: no SVG to draw and nothing to decode at start.
QIcon load_icon()
{
    QIcon icon;
    for (const int size : kIconSizes) {
        QFile f(QStringLiteral(":/virelle/icons/%1.argb").arg(size));
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        if (bytes.size() != static_cast<qsizetype>(size) * size * 4)
            continue;
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        std::memcpy(image.bits(), bytes.constData(), static_cast<size_t>(bytes.size()));
        icon.addPixmap(QPixmap::fromImage(std::move(image)));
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
