// Build step: draws the program's icon from its SVG at every size windows
// carry, into raw premultiplied ARGB32 pictures (SIZE.argb) that the program
// compiles in. Drawing them at every start took longer than the rest of
// showing the first window.
//
//   render_icons ICON.svg OUT_DIR

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include "form/app_icon.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: render_icons ICON.svg OUT_DIR\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qt_argc = 1;
    QGuiApplication app(qt_argc, argv);
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "render_icons: cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    for (const int size : virelle::kIconSizes) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        svg.render(&painter);
        painter.end();
        QFile f(out.filePath(QStringLiteral("%1.argb").arg(size)));
        const auto bytes = static_cast<qint64>(size) * size * 4;
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(reinterpret_cast<const char*>(image.constBits()), bytes) != bytes || !f.flush()) {
            std::fprintf(stderr, "render_icons: cannot write %s\n", qPrintable(f.fileName()));
            return 1;
        }
    }
    return 0;
}
