// The program's icon: drawn from its SVG at every usual size, and carried by
// both windows.

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include "app/diagram_window.h"
#include "form/app_icon.h"
#include "form/start_window.h"

using namespace virelle;

TEST(AppIcon, DrawnAtEveryUsualSizeWithTheHorseshoesColours)
{
    const QIcon icon = application_icon();
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    for (int side : {16, 24, 32, 48, 64, 128})
        EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
    // Every window sends each size to the X server as it opens; the desktop
    // takes larger pictures from the installed SVG.
    for (const QSize& size : sizes)
        EXPECT_LE(size.width(), 128) << size.width();

    for (int side : {16, 128}) {
        const QImage img = icon.pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(img.size(), QSize(side, side));
        // Rounded corners: the very corner is see-through.
        EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0) << side;
        // The horseshoe's colours: vivid greens, reds or magentas, and blues.
        int green = 0, red = 0, blue = 0, opaque = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const QColor c = QColor::fromRgba(img.pixel(x, y));
                opaque += c.alpha() == 255;
                if (c.alpha() < 255 || c.hsvSaturation() < 120 || c.value() < 120)
                    continue;
                const int hue = c.hsvHue();
                green += hue >= 90 && hue <= 150;
                red += hue <= 20 || hue >= 300;
                blue += hue >= 200 && hue <= 250;
            }
        EXPECT_GT(opaque, side * side / 2) << side;
        EXPECT_GT(green, 0) << side;
        EXPECT_GT(red, 0) << side;
        EXPECT_GT(blue, 0) << side;
    }
}

TEST(AppIcon, BothWindowsCarryIt)
{
    DiagramSettings settings, accepted;
    StartWindow start(settings, accepted);
    DiagramWindow diagram(settings, std::make_shared<const DiagramFigure>());
    const QImage expected = application_icon().pixmap(QSize(32, 32)).toImage();
    for (QWidget* w : {static_cast<QWidget*>(&start), static_cast<QWidget*>(&diagram)}) {
        ASSERT_FALSE(w->windowIcon().isNull()) << w->windowTitle().toStdString();
        EXPECT_EQ(w->windowIcon().pixmap(QSize(32, 32)).toImage(), expected) << w->windowTitle().toStdString();
    }
}
