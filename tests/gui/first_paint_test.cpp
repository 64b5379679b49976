// Work that waits for a window to be on screen runs once, after its first
// paint, and the one asked for last runs first.

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "form/first_paint.h"

using namespace virelle;

TEST(FirstPaint, RunsOnceAfterTheFirstPaintLastAskedFirst)
{
    QWidget w;
    w.resize(80, 60);
    std::string order;
    after_first_paint(&w, [&] { order += 'a'; });
    after_first_paint(&w, [&] { order += 'b'; });
    QCoreApplication::processEvents();
    EXPECT_EQ(order, "") << "nothing before the window is painted";

    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTRY_COMPARE(order, std::string("ba"));
    w.repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(order, "ba") << "once only";
}

TEST(FirstPaint, NothingForAWidgetThatGoesFirst)
{
    int calls = 0;
    {
        QWidget w;
        after_first_paint(&w, [&] { ++calls; });
    }
    after_first_paint(nullptr, [&] { ++calls; });
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
}
