// The diagram window driven in-process: its buttons, its loop and its layout.

#include <functional>
#include <memory>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/desktop_conventions.h"
#include "app/diagram_window.h"
#include "app/figure_canvas.h"
#include "app/retry_loop.h"
#include "diagrams/builders.h"
#include "settings/diagram_system.h"
#include "support/settings_fixtures.h"

using namespace virelle;

namespace {

// A green raster with equal aspect: its middle shows where the figure lies.
std::shared_ptr<const DiagramFigure> green_figure()
{
    DiagramFigure f;
    f.title = "Green";
    FlatPlot green;
    green.raster.rows = green.raster.cols = 4;
    // Sixteen pixels fill the 4 by 4 raster, so this count has to change together with rows and
    // cols. Full green here is what the tests read back from the canvas as qRgb(0, 255, 0).
    green.raster.pixels.assign(16, raster_pixel(RGB{0, 1, 0}));
    green.equal_aspect = true;
    f.plot = std::move(green);
    return std::make_shared<const DiagramFigure>(std::move(f));
}

QImage grab_canvas(DiagramWindow& w)
{
    // RGB32 gives every pixel an alpha of 0xff, so pixel() can be compared directly with qRgb().
    return w.canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Each case starts with the flag at the opposite of the value it expects, so a way out that leaves
// the record untouched fails. QUIT, for instance, starts at 1 and must bring it to 0.
TEST(DiagramWindow, EachWayOutEndsTheLoopWithItsFlag)
{
    struct Case {
        const char* name;
        int flag_before;
        std::function<void(DiagramWindow&)> act;
        int flag_after;
    };
    const Case cases[] = {
        {"ReTry", 0, [](DiagramWindow& w) { QTest::mouseClick(w.retry_button(), Qt::LeftButton); }, 1},
        {"QUIT", 1, [](DiagramWindow& w) { QTest::mouseClick(w.quit_button(), Qt::LeftButton); }, 0},
        {"closed", 1, [](DiagramWindow& w) { w.close(); }, 0},
    };
    for (const Case& c : cases) {
        DiagramSettings s;
        s.RetryFlag = c.flag_before;
        DiagramWindow w(s, green_figure());
        bool acted = false;
        // Posted before exec() and run by the window's own event loop, since exec() blocks until
        // something ends it. The captured locals outlive the call because exec() returns within
        // the same scope.
        QTimer::singleShot(0, &w, [&] {
            ASSERT_TRUE(w.isVisible()) << c.name;
            acted = true;
            c.act(w);
        });
        w.exec();
        // Guards against a loop that returns before the action was tried, in which case the flag
        // would say nothing about it.
        EXPECT_TRUE(acted) << c.name;
        EXPECT_EQ(s.RetryFlag, c.flag_after) << c.name;
        EXPECT_FALSE(w.isVisible()) << c.name;
    }
}

TEST(DiagramWindow, SaveLeavesTheWindowRunning)
{
    DiagramSettings s;
    s.RetryFlag = 0;
    DiagramWindow w(s, green_figure());
    bool asked = false;
    // Takes the place of running the dialog, which would otherwise wait for a user inside the
    // click on Save.
    w.set_save_dialog_runner([&](QFileDialog&) {
        asked = true;
        return QString(); // cancelled
    });
    bool still_open = false;
    QTimer::singleShot(0, &w, [&] { QTest::mouseClick(w.save_button(), Qt::LeftButton); });
    // Fires after the click on Save has been handled. Visibility has to be noted before QUIT is
    // pressed, because the window is hidden by the time exec() returns.
    QTimer::singleShot(20, &w, [&] {
        still_open = w.isVisible();
        QTest::mouseClick(w.quit_button(), Qt::LeftButton);
    });
    w.exec();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(still_open);
    EXPECT_EQ(s.RetryFlag, 0);
    EXPECT_EQ(s.System_No, 1); // nothing else in the record changed
}

TEST(DiagramWindow, GeometryButtonsAndTheirLook)
{
    DiagramSettings s;
    DiagramWindow w(s, green_figure());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Diagram"));
    EXPECT_EQ(w.size(), QSize(700, 700));
    EXPECT_EQ(w.pos(), QPoint(70, 40));
    // The canvas takes 0.9 of each side and starts at 0.05 of the width: 0.05 * 700 = 35 and 0.9 *
    // 700 = 630.
    EXPECT_EQ(w.canvas()->geometry(), QRect(35, 0, 630, 630));

    struct Button {
        QPushButton* button;
        const char* text;
        QPoint at;
    };
    const Button buttons[] = {{w.save_button(), "Save", {470, 650}},
                              {w.retry_button(), "ReTry", {540, 650}},
                              {w.quit_button(), "QUIT", {610, 650}}};
    w.show();
    for (const Button& b : buttons) {
        EXPECT_EQ(b.button->text(), QString::fromLatin1(b.text));
        EXPECT_EQ(b.button->pos(), b.at) << b.text;
        // Comparing with the first button demands one common width, whatever the length of the
        // text.
        EXPECT_EQ(b.button->width(), buttons[0].button->width()) << b.text;
        const QFont f = b.button->font();
        EXPECT_EQ(f.family(), QStringLiteral("Times New Roman")) << b.text;
        EXPECT_EQ(f.pointSize(), 12) << b.text;
        EXPECT_TRUE(f.bold()) << b.text;
        // Five characters wide, and the text fits.
        const int zero = b.button->fontMetrics().horizontalAdvance(QLatin1Char('0'));
        EXPECT_GE(b.button->width(), 5 * zero) << b.text;
        // The 12 pixels leave room for frame and padding. With a zero 9 pixels wide, the button
        // may measure from 45 to 57 pixels.
        EXPECT_LE(b.button->width(), 5 * zero + 12) << b.text;
        EXPECT_GE(b.button->width(), b.button->fontMetrics().horizontalAdvance(b.button->text())) << b.text;
        // Green face with red letters.
        const QImage face = b.button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The face is matched by its exact colour and must cover over half the button. The letters
        // are matched by a range, since smoothed edges blend red into green, and a handful of
        // pixels is enough to show them.
        int green = 0, red = 0;
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < face.width(); ++x) {
                green += face.pixel(x, y) == qRgb(0x8c, 0xff, 0xa5);
                const QRgb c = face.pixel(x, y);
                red += qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 100;
            }
        EXPECT_GT(green, face.width() * face.height() / 2) << b.text;
        EXPECT_GT(red, 10) << b.text;
    }
    // All three lie below the canvas.
    for (const Button& b : buttons)
        EXPECT_GE(b.button->y(), w.canvas()->geometry().bottom()) << b.text;
}

TEST(DiagramWindow, CanvasFollowsResizesAndButtonsStay)
{
    DiagramSettings s;
    DiagramWindow w(s, green_figure());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QImage before = grab_canvas(w);
    EXPECT_EQ(before.pixel(before.width() / 2, before.height() / 2), qRgb(0, 255, 0));

    struct Size {
        int w, h;
    };
    // Wider and taller than it opens; the smallest size has its own test.
    for (Size sz : {Size{900, 720}, Size{720, 900}, Size{700, 700}}) {
        w.resize(sz.w, sz.h);
        // Lets pending resize and layout events reach the canvas before its geometry is read.
        QCoreApplication::processEvents();
        // At 900 by 720 this gives x 45 and a canvas of 810 by 648; at 720 by 900 it gives x 36
        // and 648 by 810.
        const QRect expected(qRound(0.05 * sz.w), 0, qRound(0.9 * sz.w), qRound(0.9 * sz.h));
        EXPECT_EQ(w.canvas()->geometry(), expected) << sz.w << "x" << sz.h;
        // The buttons keep their pixel positions while the canvas scales with the window.
        EXPECT_EQ(w.save_button()->pos(), QPoint(470, 650));
        EXPECT_EQ(w.retry_button()->pos(), QPoint(540, 650));
        EXPECT_EQ(w.quit_button()->pos(), QPoint(610, 650));
        // The canvas reports its size in inches at 100 pixels each, so 810 pixels are 8.1 inches.
        EXPECT_DOUBLE_EQ(w.canvas()->size_in().width(), expected.width() / 100.0);
        // The figure is laid out again at the new size: the raster is still in
        // the middle and the edges of the canvas are white margin.
        const QImage img = grab_canvas(w);
        ASSERT_EQ(img.size(), expected.size());
        EXPECT_EQ(img.pixel(img.width() / 2, img.height() / 2), qRgb(0, 255, 0));
        EXPECT_EQ(img.pixel(2, 2), qRgb(255, 255, 255));
        // The mirror image of pixel (2, 2): in an image 810 wide, x = 807 is two pixels in from
        // the last column, 809.
        EXPECT_EQ(img.pixel(img.width() - 3, img.height() - 3), qRgb(255, 255, 255));
    }
}

TEST(DiagramWindow, EverySystemGivesItsOwnFigureAndUnknownCodesANotice)
{
    DiagramSettings s;
    for (const DiagramSystem& sys : diagram_systems()) {
        s.System_No = sys.code;
        const auto fig = build_figure(s);
        ASSERT_TRUE(fig) << sys.code;
        // builder_for() returns a pointer that the next line calls, so a null one has to stop the
        // test here.
        ASSERT_NE(builder_for(sys.code), nullptr) << sys.code;
        EXPECT_EQ(fig->title, builder_for(sys.code)(s).title) << sys.code;
    }
    // The systems are numbered 1 to 6, so 0 and 7 are the nearest codes outside them, and -1
    // covers negative values.
    for (int code : {0, 7, -1}) {
        s.System_No = code;
        const auto fig = build_figure(s);
        ASSERT_TRUE(fig) << code;
        EXPECT_FALSE(fig->title.empty()) << code;
        // And it can be shown.
        DiagramWindow w(s, fig);
        // grab() renders the canvas without the window being shown, so the notice goes through the
        // same painting as a figure.
        EXPECT_FALSE(grab_canvas(w).isNull());
    }
}

// At its smallest the window still holds its three buttons, and every
// system's figure, titles and axis labels included, still fits its canvas.
TEST(DiagramWindow, NeverSmallerThanItsButtonsNeed)
{
    DiagramSettings s = virelle::testing::small_settings(1, 20);
    DiagramWindow w(s, build_figure(s));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QSize smallest = w.minimumSize();
    EXPECT_LE(smallest.width(), 700);
    EXPECT_LE(smallest.height(), 700);
    EXPECT_EQ(w.size(), QSize(700, 700)); // it still opens at its own size

    // Asks for less than the minimum on both sides, so the size that results is the one the window
    // enforces.
    w.resize(300, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.size(), smallest);
    // Only the right and bottom edges move inwards, as the margin is required on those two sides.
    const QRect inside = w.rect().adjusted(0, 0, -kButtonMargin, -kButtonMargin);
    for (QPushButton* b : {w.save_button(), w.retry_button(), w.quit_button()}) {
        EXPECT_TRUE(b->isVisible()) << b->text().toStdString();
        EXPECT_TRUE(inside.contains(b->geometry())) << b->text().toStdString();
    }
    // The smallest size is no larger than the buttons make it.
    EXPECT_EQ(smallest.width(), w.quit_button()->geometry().right() + 1 + kButtonMargin);
    // QRect::bottom() is y + height - 1, hence the + 1: a button at y 650 and 30 high has its
    // bottom at 679 and ends at 680, to which the margin is added. The width above is worked out
    // the same way.
    EXPECT_EQ(smallest.height(), w.quit_button()->geometry().bottom() + 1 + kButtonMargin);

    for (const DiagramSystem& sys : diagram_systems()) {
        s.System_No = sys.code;
        DiagramWindow small(s, build_figure(s));
        // A hidden widget applies its minimum within resize() itself, so the size can be checked
        // without showing the window or processing events.
        small.resize(1, 1);
        EXPECT_EQ(small.size(), smallest) << sys.code;
        const QRectF canvas(QPointF(0, 0), QSizeF(small.canvas()->size()));
        // The bounds are asked for in inches and dots per inch but compared in pixels with the
        // canvas rectangle, which starts at its own origin.
        const QRectF drawn = small.canvas()->renderer().drawn_bounds(small.canvas()->size_in(), FigureCanvas::kDpi);
        EXPECT_TRUE(canvas.contains(drawn))
            << sys.code << ": drawn " << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x" << drawn.height();
    }
}

// Ctrl+S, Ctrl+R, Ctrl+Q and Ctrl+W do what the buttons do, and the buttons'
// tooltips name them.
TEST(DiagramWindow, KeysDoWhatTheButtonsDo)
{
    struct Case {
        const char* name;
        QKeySequence key;
        bool saves;
        bool ends;
        int flag_after;
    };
    const Case cases[] = {
        {"Ctrl+S", QKeySequence(Qt::CTRL | Qt::Key_S), true, false, 7},
        {"Ctrl+R", QKeySequence(Qt::CTRL | Qt::Key_R), false, true, 1},
        {"Ctrl+Q", QKeySequence(Qt::CTRL | Qt::Key_Q), false, true, 0},
        {"Ctrl+W", QKeySequence(Qt::CTRL | Qt::Key_W), false, true, 0},
    };
    for (const Case& c : cases) {
        DiagramSettings s;
        s.RetryFlag = 7; // neither value: shows whether the key set it
        DiagramWindow w(s, green_figure());
        bool saved = false;
        w.set_save_dialog_runner([&](QFileDialog&) {
            saved = true;
            return QString();
        });
        bool ended_by_key = false;
        QTimer::singleShot(0, &w, [&] {
            // Qt delivers shortcuts only to the active window, so the key must wait for the
            // activation.
            QApplication::setActiveWindow(&w);
            // A failure is recorded without returning: the lambda must go on to the lines that end
            // the loop, or exec() would never return.
            if (!QTest::qWaitForWindowActive(&w))
                ADD_FAILURE() << c.name << ": the window did not become active";
            QTest::keySequence(&w, c.key);
            // Noted before the fallback below, which hides the window as well and would make each
            // key look as if it ended the loop.
            ended_by_key = !w.isVisible();
            if (w.isVisible())
                w.end(); // the key did not end it: end the loop anyway
        });
        w.exec();
        EXPECT_EQ(saved, c.saves) << c.name;
        EXPECT_EQ(ended_by_key, c.ends) << c.name;
        // After Ctrl+S it is the fallback that ends the loop and not the key, so the flag is
        // compared only for the keys meant to end it.
        if (c.ends) {
            EXPECT_EQ(s.RetryFlag, c.flag_after) << c.name;
        }
    }

    DiagramSettings s;
    DiagramWindow w(s, green_figure());
    EXPECT_TRUE(w.save_button()->toolTip().contains(QStringLiteral("Ctrl+S")))
        << w.save_button()->toolTip().toStdString();
    EXPECT_TRUE(w.retry_button()->toolTip().contains(QStringLiteral("Ctrl+R")));
    EXPECT_TRUE(w.quit_button()->toolTip().contains(QStringLiteral("Ctrl+Q")));
    EXPECT_TRUE(w.quit_button()->toolTip().contains(QStringLiteral("Ctrl+W")));
}

// The desktop matches the windows with the installed desktop entry: by the
// window class on X11 (the entry's StartupWMClass) and by the desktop file
// name (the application's id) on Wayland.
TEST(DiagramWindow, TheWindowsCarryTheDesktopEntrysClassAndId)
{
    QFile entry(QStringLiteral(VIRELLE_DESKTOP_ENTRY));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    QString wm_class;
    // Keeps what follows the 15 characters of "StartupWMClass="; trimmed() drops stray blanks or a
    // carriage return. If the key occurs more than once, the last one counts.
    for (const QByteArray& line : entry.readAll().split('\n'))
        if (line.startsWith("StartupWMClass="))
            wm_class = QString::fromUtf8(line.mid(15)).trimmed();
    ASSERT_FALSE(wm_class.isEmpty()) << "the desktop entry names no window class";

    // Both names are global to the process and shared with the other tests, so they are saved here
    // and put back at the end. The checks in between are EXPECTs, which let the restoring lines
    // run even after a failure.
    const QString name_before = QCoreApplication::applicationName();
    const QString file_before = QGuiApplication::desktopFileName();
    set_application_identity();
    EXPECT_EQ(QCoreApplication::applicationName(), wm_class);
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral(VIRELLE_APP_ID));
    QCoreApplication::setApplicationName(name_before);
    QGuiApplication::setDesktopFileName(file_before);
}
