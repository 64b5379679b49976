// Every system's figure at its defaults, painted on a larger image around
// the canvas: everything it paints lies inside the bounds it reports (the
// crop of every saved file), and at the window's size on the canvas itself.

#include <algorithm>
#include <memory>
#include <string>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "diagrams/builders.h"
#include "figure/figure.h"
#include "plot/figure_renderer.h"
#include "settings/diagram_settings.h"
#include "settings/diagram_system.h"

using namespace virelle;

namespace {

struct Painted {
    QImage image; // the canvas with `margin` pixels of room on every side
    int margin = 0;
};

Painted paint_with_room(const plot::FigureRenderer& r, QSizeF size_in, double dpi, int margin)
{
    const QSize canvas(static_cast<int>(std::ceil(size_in.width() * dpi)),
                       static_cast<int>(std::ceil(size_in.height() * dpi)));
    Painted p{QImage(canvas + QSize(2 * margin, 2 * margin), QImage::Format_RGB32), margin};
    p.image.fill(Qt::white);
    QPainter painter(&p.image);
    painter.translate(margin, margin);
    r.paint(painter, size_in, dpi);
    return p;
}

// Box of the pixels that are not white, in canvas pixels.
QRect ink_box(const Painted& p)
{
    QRect box;
    for (int y = 0; y < p.image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(p.image.constScanLine(y));
        for (int x = 0; x < p.image.width(); ++x)
            if ((line[x] & 0xffffff) != 0xffffff)
                box |= QRect(x - p.margin, y - p.margin, 1, 1);
    }
    return box;
}

} // namespace

TEST(FigureBounds, EverySystemPaintsInsideItsBoundsAndOnTheCanvas)
{
    struct Case {
        QSizeF size_in;
        double dpi;
        bool window; // the window's canvas: everything must be on it
    };
    const Case cases[] = {
        {{6.3, 6.3}, 100, true},
        {{6.3, 6.3}, 400, true},
        {{9.0, 4.5}, 100, false},
        {{4.0, 5.5}, 150, false},
    };
    for (const DiagramSystem& sys : diagram_systems()) {
        const auto figure = std::make_shared<const DiagramFigure>(builder_for(sys.code)(DiagramSettings{}));
        const plot::FigureRenderer r(figure);
        for (const Case& c : cases) {
            const std::string what = std::string(sys.radio_text) + ", " + std::to_string(c.size_in.width()) + " x " +
                std::to_string(c.size_in.height()) + " in at " + std::to_string(c.dpi) + " dpi";
            const QRectF bounds = r.drawn_bounds(c.size_in, c.dpi);
            const QRect ink = ink_box(paint_with_room(r, c.size_in, c.dpi, 60));
            ASSERT_FALSE(ink.isEmpty()) << what;
            EXPECT_TRUE(bounds.contains(QRectF(ink)))
                << what << ": bounds " << bounds.left() << "," << bounds.top() << " " << bounds.right() << ","
                << bounds.bottom() << ", ink " << ink.left() << "," << ink.top() << " " << ink.right() + 1 << ","
                << ink.bottom() + 1;
            for (const plot::TextBox& t : r.texts(c.size_in, c.dpi))
                EXPECT_TRUE(bounds.contains(t.box)) << what << ": \"" << t.text.toStdString() << "\"";
            if (c.window) {
                const QRectF canvas(QPointF(0, 0), c.size_in * c.dpi);
                EXPECT_TRUE(canvas.contains(bounds)) << what;
                EXPECT_TRUE(canvas.contains(QRectF(ink))) << what;
            }
        }
    }
}
