// Turning a 3-D figure by dragging in the canvas, and saving the view as it is.

#include <memory>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/diagram_window.h"
#include "app/figure_canvas.h"
#include "diagrams/builders.h"
#include "support/settings_fixtures.h"

using namespace virelle;

namespace {

// Only 6 yields the solid cylinder. Any other number gets the flat Yxy diagram, so figure_of(1)
// stands for the flat case.
std::shared_ptr<const DiagramFigure> figure_of(int system)
{
    const DiagramSettings s = virelle::testing::small_settings(system, 50, 10);
    return std::make_shared<const DiagramFigure>(system == 6 ? build_HSV_cylinder(s) : build_Yxy_diagram(s));
}

// sendEvent delivers each event before it returns, so the view has already changed when drag()
// comes back. The move names no button as its cause but keeps the left button in the held state,
// which is what marks it as a drag.
void drag(QWidget* w, QPointF from, QPointF to)
{
    QMouseEvent press(QEvent::MouseButtonPress, from, w->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, to, w->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, to, w->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &move);
    QCoreApplication::sendEvent(w, &release);
}

} // namespace

TEST(Rotate, DraggingTurnsASolidFigureAndSaveKeepsTheView)
{
    DiagramSettings s;
    DiagramWindow w(s, figure_of(6));
    w.show();
    FigureCanvas* canvas = w.canvas();
    const plot::View3D start = canvas->renderer().view();
    EXPECT_EQ(start, plot::View3D{});
    const QImage before = canvas->grab().toImage();

    QTemporaryDir dir;
    // The runner captures target by reference, so assigning a new path later redirects the next
    // save without setting another runner.
    QString target = dir.filePath("before.png");
    w.set_save_dialog_runner([&](QFileDialog&) { return target; });
    w.save();

    // A quarter of the width to the right, a tenth of the height down.
    drag(canvas, QPointF(300, 300), QPointF(300 + canvas->width() / 4.0, 300 + canvas->height() / 10.0));
    const plot::View3D turned = canvas->renderer().view();
    // A full width stands for 180 degrees: a quarter of it takes 45 off the azimuth. Height works
    // alike, a tenth adding 18 degrees of elevation.
    EXPECT_NEAR(turned.azimuth_deg, start.azimuth_deg - 45, 1e-9);
    EXPECT_NEAR(turned.elevation_deg, start.elevation_deg + 18, 1e-9);
    EXPECT_NE(canvas->grab().toImage(), before);

    target = dir.filePath("after.png");
    w.save();
    EXPECT_NE(QImage(dir.filePath("after.png")), QImage(dir.filePath("before.png")));

    // Elevation stops at straight down rather than flipping the picture over.
    drag(canvas, QPointF(10, 0), QPointF(10, canvas->height() * 3.0));
    // At 180 degrees per height, three heights down would add 540 degrees, so the limit of 90 must
    // have cut it.
    EXPECT_DOUBLE_EQ(canvas->renderer().view().elevation_deg, 90);
}

TEST(Rotate, FlatFiguresIgnoreDragging)
{
    DiagramSettings s;
    DiagramWindow w(s, figure_of(1));
    w.show();
    drag(w.canvas(), QPointF(100, 100), QPointF(400, 300));
    EXPECT_EQ(w.canvas()->renderer().view(), plot::View3D{});
}
