// The diagram window's readout under the canvas, and the observer and the
// dark theme chosen in the canvas's menu.

#include <cmath>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/desktop_conventions.h"
#include "app/diagram_window.h"
#include "app/figure_canvas.h"
#include "app/overlay_menu.h"
#include "app/retry_loop.h"
#include "diagrams/readout.h"
#include "diagrams/theme.h"
#include "settings/diagram_system.h"
#include "support/settings_fixtures.h"

using namespace virelle;
using virelle::testing::small_settings;

namespace {

void move_to(QWidget* w, QPointF at)
{
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
}

void leave(QWidget* w)
{
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
}

// The canvas pixel under a point of the plot.
QPointF pixel_of(DiagramWindow& w, PointF p)
{
    const auto map = w.canvas()->renderer().axis_map(w.canvas()->size_in(), FigureCanvas::kDpi);
    EXPECT_TRUE(map.has_value());
    const QPointF at = map->to_pixel(p);
    return {std::floor(at.x()), std::floor(at.y())};
}

double data_per_pixel(DiagramWindow& w)
{
    const auto map = w.canvas()->renderer().axis_map(w.canvas()->size_in(), FigureCanvas::kDpi);
    return std::abs(map->x_to_data(1) - map->x_to_data(0));
}

QImage grab_canvas(DiagramWindow& w)
{
    return w.canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// At the pixel of a known chromaticity the readout gives it, to as many
// decimals as a pixel tells apart, at every size of the window; over the
// title, and after leaving the canvas, it says nothing.
TEST(ReadoutWindow, FollowsThePointerAtEverySize)
{
    DiagramSettings s = small_settings(1, 60, 10);
    FigureOptions options;
    DiagramWindow w(s, build_figure(s));
    w.offer_overlays(s, options);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const PointF known{0.3127, 0.3290};
    for (const QSize size : {QSize(700, 700), QSize(1300, 1200), w.minimumSize()}) {
        w.resize(size);
        QCoreApplication::processEvents();
        SCOPED_TRACE(size.width());
        move_to(w.canvas(), pixel_of(w, known));
        const QString text = w.readout_text();
        const QRegularExpression re("^x ([0-9.]+)  y ([0-9.]+)  ");
        const auto m = re.match(text);
        ASSERT_TRUE(m.hasMatch()) << text.toStdString();
        const double step = data_per_pixel(w);
        const int decimals = decimals_for(step);
        EXPECT_EQ(m.captured(1).section('.', 1).size(), decimals) << text.toStdString();
        const double unit = std::pow(10.0, -decimals);
        EXPECT_NEAR(m.captured(1).toDouble(), known.x, step + unit / 2);
        EXPECT_NEAR(m.captured(2).toDouble(), known.y, step + unit / 2);
        EXPECT_TRUE(text.contains("  CCT 6")) << text.toStdString(); // a pixel moves it by tens of kelvin
        EXPECT_TRUE(text.contains("inside the locus")) << text.toStdString();
        // Shown whole in the strip, on three lines.
        const QString shown = w.readout_label()->text();
        EXPECT_EQ(shown.split('\n').size(), 3) << shown.toStdString();
        EXPECT_EQ(shown.split('\n').join(QStringLiteral("  \u00b7  ")), text) << shown.toStdString();

        // Over the title, outside the plot area: nothing.
        move_to(w.canvas(), QPointF(w.canvas()->width() / 2.0, 3));
        EXPECT_TRUE(w.readout_text().isEmpty());
        EXPECT_TRUE(w.readout_label()->text().isEmpty());
    }
    move_to(w.canvas(), pixel_of(w, {0.75, 0.7}));
    EXPECT_TRUE(w.readout_text().contains("outside the locus")) << w.readout_text().toStdString();
    leave(w.canvas());
    EXPECT_TRUE(w.readout_text().isEmpty());
    EXPECT_TRUE(w.readout_label()->text().isEmpty());
}

// The strip lies under the canvas and left of the buttons at every size,
// the smallest included, holds two lines there, and elides what is longer
// than it is wide.
TEST(ReadoutWindow, TheStripFitsUnderTheCanvasBesideTheButtons)
{
    DiagramSettings s = small_settings(3, 60, 10);
    FigureOptions options;
    DiagramWindow w(s, build_figure(s));
    w.offer_overlays(s, options);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The longest lines: a clipped colour, a complementary wavelength.
    const PointF purple{0.35, 0.2};
    for (const QSize size : {QSize(700, 700), w.minimumSize(), QSize(900, 1100)}) {
        w.resize(size);
        QCoreApplication::processEvents();
        const QRect strip = w.readout_label()->geometry();
        SCOPED_TRACE(size.height());
        EXPECT_GE(strip.top(), w.canvas()->geometry().bottom() + 1);
        EXPECT_TRUE(w.rect().contains(strip));
        for (const QPushButton* b : {w.save_button(), w.retry_button(), w.quit_button()})
            EXPECT_FALSE(strip.intersects(b->geometry())) << b->text().toStdString();
        EXPECT_GE(strip.height(), 3 * w.readout_label()->fontMetrics().height());

        move_to(w.canvas(), pixel_of(w, purple));
        const QString shown = w.readout_label()->text();
        ASSERT_EQ(shown.split('\n').size(), 3) << shown.toStdString();
        EXPECT_TRUE(w.readout_text().contains("clipped  \u00b7  CCT \u2014  \u00b7  complementary "))
            << w.readout_text().toStdString();
        // Whole, not elided, at every size.
        EXPECT_EQ(shown.split('\n').join(QStringLiteral("  \u00b7  ")), w.readout_text()) << shown.toStdString();
        for (const QString& line : shown.split('\n'))
            EXPECT_LE(w.readout_label()->fontMetrics().horizontalAdvance(line), strip.width()) << line.toStdString();
    }
    // A strip narrower than a line elides it; the clipboard keeps it whole.
    w.readout_label()->setFixedWidth(120);
    w.resize(w.size() + QSize(0, 1));
    QCoreApplication::processEvents();
    move_to(w.canvas(), pixel_of(w, purple));
    EXPECT_TRUE(w.readout_label()->text().contains(QChar(0x2026))) << w.readout_label()->text().toStdString();
    EXPECT_TRUE(w.readout_text().contains("complementary ")) << w.readout_text().toStdString();
}

// Ctrl+C copies the readout, on one line.
TEST(ReadoutWindow, CtrlCCopiesIt)
{
    DiagramSettings s = small_settings(1, 60, 10);
    DiagramWindow w(s, build_figure(s));
    QString copied;
    QString shown;
    QTimer::singleShot(0, &w, [&] {
        QApplication::setActiveWindow(&w);
        if (!QTest::qWaitForWindowActive(&w))
            ADD_FAILURE() << "the window did not become active";
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        move_to(w.canvas(), pixel_of(w, {0.45, 0.41}));
        shown = w.readout_text();
        QTest::keySequence(&w, QKeySequence(Qt::CTRL | Qt::Key_C));
        copied = QGuiApplication::clipboard()->text();
        w.end();
    });
    w.exec();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(copied, shown);
    EXPECT_FALSE(copied.contains('\n'));
    EXPECT_TRUE(copied.contains("CCT ")) << copied.toStdString();
}

// Dragging the 3-D figure shows its azimuth and elevation, as the view has
// them; moving over a flat figure's neighbour systems shows their terms.
TEST(ReadoutWindow, DraggingTheSolidFigureShowsTheView)
{
    DiagramSettings s = small_settings(6, 60, 10);
    DiagramWindow w(s, build_figure(s));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    FigureCanvas* canvas = w.canvas();
    move_to(canvas, QPointF(300, 300));
    EXPECT_TRUE(w.readout_text().isEmpty()); // no drag, nothing to read

    const QPointF from(300, 300), to(300 + canvas->width() / 4.0, 300 + canvas->height() / 10.0);
    QMouseEvent press(QEvent::MouseButtonPress, from, canvas->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &press);
    const plot::View3D start = canvas->renderer().view();
    EXPECT_EQ(w.readout_text().toStdString(), view_readout(start.azimuth_deg, start.elevation_deg));
    QMouseEvent move(QEvent::MouseMove, to, canvas->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &move);
    const plot::View3D turned = canvas->renderer().view();
    EXPECT_NE(turned, start);
    EXPECT_EQ(w.readout_text().toStdString(), view_readout(turned.azimuth_deg, turned.elevation_deg));
    EXPECT_TRUE(w.readout_label()->text().startsWith("azimuth ")) << w.readout_label()->text().toStdString();
    QMouseEvent release(QEvent::MouseButtonRelease, to, canvas->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &release);
    leave(canvas);
    EXPECT_TRUE(w.readout_text().isEmpty());

    struct Case {
        int code;
        PointF at;
        const char* starts;
    };
    for (const Case c : {Case{2, {10, -20}, "u* "}, Case{4, {10, -20}, "a* "}, Case{5, {0, 0.5}, "hue 90"}}) {
        DiagramSettings flat = small_settings(c.code, 60, 10);
        DiagramWindow fw(flat, build_figure(flat));
        fw.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fw));
        move_to(fw.canvas(), pixel_of(fw, c.at));
        EXPECT_TRUE(fw.readout_text().startsWith(c.starts)) << fw.readout_text().toStdString();
    }
}

// "Dark theme" on every system: the figure, the canvas and a saved file go
// dark at once, the readout names the background's colour outside the
// locus, and turning it off again gives the figure as it was.
TEST(ReadoutWindow, DarkThemeFromTheMenuOnEverySystem)
{
    const QRgb paper = qRgb(20, 20, 20);
    QTemporaryDir dir;
    for (const DiagramSystem& sys : diagram_systems()) {
        SCOPED_TRACE(sys.radio_text);
        DiagramSettings s = small_settings(sys.code, 60, 10);
        FigureOptions options;
        DiagramWindow w(s, build_figure(s));
        w.offer_overlays(s, options);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        const QImage light = grab_canvas(w);
        EXPECT_EQ(light.pixel(0, 0), qRgb(255, 255, 255));
        QAction* dark = w.canvas_menu()->findChild<QAction*>("dark-theme");
        ASSERT_NE(dark, nullptr);
        EXPECT_FALSE(dark->isChecked());
        dark->trigger();
        EXPECT_EQ(options.theme, Theme::Dark);
        EXPECT_EQ(w.figure()->theme, Theme::Dark);
        EXPECT_EQ(grab_canvas(w).pixel(0, 0), paper);

        const QString path = dir.filePath(QString("dark-%1.png").arg(sys.code));
        w.set_save_dialog_runner([&](QFileDialog&) { return path; });
        w.save();
        EXPECT_EQ(QImage(path).pixel(0, 0) & 0xffffffu, paper & 0xffffffu);

        if (sys.code == 1) {
            move_to(w.canvas(), pixel_of(w, {0.75, 0.7}));
            EXPECT_TRUE(w.readout_text().contains("#141414")) << w.readout_text().toStdString();
        }
        dark->trigger();
        EXPECT_EQ(options.theme, Theme::Light);
        EXPECT_EQ(grab_canvas(w), light);
    }
}

// The observer from the menu: the figure is built again for it (title,
// locus, coloured region), the overlays stay, the readout's CCT follows it;
// back to 2 degrees the figure is the builder's again. A window of the next
// pass starts with the run's observer.
TEST(ReadoutWindow, ObserverFromTheMenu)
{
    DiagramSettings s = small_settings(1, 60, 10);
    virelle::testing::set_resolutions(s, 400); // fine enough that (0.075, 0.825) lies between the two loci
    FigureOptions options;
    DiagramWindow w(s, build_figure(s));
    w.offer_overlays(s, options);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QImage two = grab_canvas(w);
    const auto two_figure = w.figure();
    w.overlay_menu()->entry("planckian")->trigger();
    EXPECT_TRUE(w.overlay_menu()->entry("observer:1931")->isChecked());

    w.overlay_menu()->entry("observer:1964")->trigger();
    EXPECT_EQ(options.observer, Observer::CIE1964_10);
    EXPECT_TRUE(w.overlay_menu()->entry("observer:1964")->isChecked());
    EXPECT_FALSE(w.overlay_menu()->entry("observer:1931")->isChecked());
    EXPECT_EQ(w.figure()->title, "Yxy Diagram (Y=100, 10\u00b0)");
    EXPECT_NE(w.figure()->flat()->raster.pixels, two_figure->flat()->raster.pixels);
    EXPECT_EQ(w.figure()->flat()->legend.entries.size(), 1u); // the Planckian locus, still
    EXPECT_EQ(&w.canvas()->renderer().figure(), w.figure().get());

    // The readout reads the 10-degree figure: inside its locus or not, as its raster shows.
    move_to(w.canvas(), pixel_of(w, {0.075, 0.825}));
    EXPECT_TRUE(w.readout_text().contains("outside the locus")) << w.readout_text().toStdString();

    w.overlay_menu()->entry("planckian")->trigger();
    w.overlay_menu()->entry("observer:1931")->trigger();
    EXPECT_EQ(w.figure()->title, "Yxy Diagram (Y=100)");
    EXPECT_EQ(w.figure()->flat()->raster.pixels, two_figure->flat()->raster.pixels);
    EXPECT_EQ(grab_canvas(w), two);
    move_to(w.canvas(), pixel_of(w, {0.075, 0.825}));
    EXPECT_TRUE(w.readout_text().contains("inside the locus")) << w.readout_text().toStdString();

    FigureOptions run;
    run.observer = Observer::CIE1964_10;
    DiagramSettings uv = small_settings(3, 60, 10);
    DiagramWindow next(uv, build_figure(uv));
    next.offer_overlays(uv, run);
    EXPECT_EQ(next.figure()->title, "u'v' Diagram (10\u00b0)");
    EXPECT_TRUE(next.overlay_menu()->entry("observer:1964")->isChecked());
}
