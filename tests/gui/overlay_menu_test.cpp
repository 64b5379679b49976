// The overlays of the diagram window: the context menu of a chromaticity
// diagram's canvas, what its entries change, and loading sample points.

#include <memory>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/diagram_window.h"
#include "app/figure_canvas.h"
#include "app/overlay_menu.h"
#include "app/retry_loop.h"
#include "settings/diagram_system.h"
#include "support/file_helpers.h"
#include "support/settings_fixtures.h"

using namespace virelle;
using virelle::testing::small_settings;

namespace {

QImage grab_canvas(DiagramWindow& w)
{
    return w.canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool has_legend_entry(const DiagramFigure& f, const std::string& text)
{
    const FlatPlot* flat = f.flat();
    if (!flat)
        return false;
    for (const LegendEntry& e : flat->legend.entries)
        if (e.text == text)
            return true;
    return false;
}

size_t markers_in(const DiagramFigure& f)
{
    size_t n = 0;
    for (const FigureElement& e : f.flat()->elements)
        n += std::holds_alternative<ShapeMarker>(e);
    return n;
}

// The path of a file written in dir.
QString written_file(const QTemporaryDir& dir, const char* name, const QByteArray& text)
{
    EXPECT_TRUE(virelle::testing::write_file(dir.filePath(name), text)) << name;
    return dir.filePath(name);
}

} // namespace

// Right click on the canvas (and the Menu key) opens the canvas's menu, over
// the canvas only: on Yxy and u'v' the overlay menu, on the other systems a
// menu with the dark theme's entry alone. A right click outside the canvas
// opens nothing.
TEST(OverlayMenu, OnlyTheChromaticityDiagramsHaveIt)
{
    for (const DiagramSystem& sys : diagram_systems()) {
        DiagramSettings s = small_settings(sys.code, 40);
        FigureOptions options;
        DiagramWindow w(s, build_figure(s));
        w.offer_overlays(s, options);
        std::vector<QPoint> popped; // global positions
        w.set_menu_runner([&](QMenu& menu, const QPoint& at) {
            EXPECT_EQ(&menu, w.canvas_menu());
            popped.push_back(at);
        });
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        const bool chromaticity = sys.code == 1 || sys.code == 3;
        ASSERT_EQ(w.overlay_menu() != nullptr, chromaticity) << sys.radio_text;
        ASSERT_NE(w.canvas_menu(), nullptr) << sys.radio_text;
        if (chromaticity) {
            EXPECT_EQ(w.canvas_menu(), w.overlay_menu());
        }

        // As Qt delivers them: to the widget under the mouse, or to the one
        // with the focus for the Menu key, and on to its parents.
        const QPoint on(100, 120);
        QContextMenuEvent on_canvas(QContextMenuEvent::Mouse, on, w.canvas()->mapToGlobal(on));
        QApplication::sendEvent(w.canvas(), &on_canvas);
        const QPoint below(5, w.save_button()->height() / 2);
        QContextMenuEvent on_button(QContextMenuEvent::Mouse, below, w.save_button()->mapToGlobal(below));
        QApplication::sendEvent(w.save_button(), &on_button);
        QContextMenuEvent menu_key(QContextMenuEvent::Keyboard, QPoint(0, 0),
                                   w.save_button()->mapToGlobal(QPoint(0, 0)));
        QApplication::sendEvent(w.save_button(), &menu_key);

        ASSERT_EQ(popped.size(), 2u) << sys.radio_text << ": the canvas and the Menu key, not the button";
        EXPECT_EQ(popped[0], w.canvas()->mapToGlobal(on));
        EXPECT_TRUE(QRect(w.canvas()->mapToGlobal(QPoint(0, 0)), w.canvas()->size()).contains(popped[1]));

        EXPECT_NE(w.canvas_menu()->findChild<QAction*>("dark-theme"), nullptr) << sys.radio_text;
        if (!chromaticity) {
            // The planes: the gamut boundary, the "Out of gamut" submenu and
            // the dark theme; the HSV diagrams the dark theme alone.
            const bool plane = sys.code == 2 || sys.code == 4;
            EXPECT_EQ(w.canvas_menu()->actions().size(), plane ? 3 : 1) << sys.radio_text;
            for (const char* name : {"gamut-boundary", "out-of-gamut:clip", "out-of-gamut:grey", "out-of-gamut:white"})
                EXPECT_EQ(w.canvas_menu()->findChild<QAction*>(name) != nullptr, plane) << sys.radio_text << name;
            EXPECT_EQ(w.canvas_menu()->findChild<QAction*>("observer:1964"), nullptr) << sys.radio_text;
            continue;
        }
        for (const char* name : {"gamut:srgb", "gamut:prophoto", "white-point:D65", "white-point:E", "planckian",
                                 "macadam", "load-points", "clear-points", "observer:1931", "observer:1964",
                                 "out-of-gamut:clip", "out-of-gamut:grey", "out-of-gamut:white", "dark-theme"})
            EXPECT_NE(w.overlay_menu()->entry(QString::fromLatin1(name)), nullptr) << name;
        EXPECT_EQ(w.overlay_menu()->entry("gamut-boundary"), nullptr);
    }
    // A notice in place of a figure has no menu.
    DiagramSettings s = small_settings(1, 40);
    s.System_No = 42;
    FigureOptions options;
    DiagramWindow w(s, build_figure(s));
    w.offer_overlays(s, options);
    EXPECT_EQ(w.canvas_menu(), nullptr);
}

// An entry changes the run's choice and the figure at once; turned off
// again, the figure is the builder's.
TEST(OverlayMenu, AnEntryRedrawsAtOnce)
{
    DiagramSettings s = small_settings(3, 40);
    FigureOptions options;
    DiagramWindow w(s, build_figure(s));
    w.offer_overlays(s, options);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QImage plain = grab_canvas(w);
    const auto plain_figure = w.figure();

    QAction* srgb = w.overlay_menu()->entry("gamut:srgb");
    QAction* rec2020 = w.overlay_menu()->entry("gamut:rec2020");
    rec2020->trigger();
    srgb->trigger();
    EXPECT_TRUE(srgb->isChecked());
    EXPECT_EQ(options.overlays.gamuts, (std::vector<std::string>{"srgb", "rec2020"})); // the table's order
    EXPECT_TRUE(has_legend_entry(*w.figure(), "sRGB"));
    EXPECT_TRUE(has_legend_entry(*w.figure(), "Rec. 2020"));
    EXPECT_EQ(&w.canvas()->renderer().figure(), w.figure().get());
    EXPECT_NE(grab_canvas(w), plain);
    // The 10° observer: the triangles stay in CIE 1931 xy, and their legend says so.
    w.overlay_menu()->entry("observer:1964")->trigger();
    EXPECT_TRUE(has_legend_entry(*w.figure(), "sRGB (CIE 1931 xy)"));
    EXPECT_TRUE(has_legend_entry(*w.figure(), "Rec. 2020 (CIE 1931 xy)"));
    EXPECT_FALSE(has_legend_entry(*w.figure(), "sRGB"));
    w.overlay_menu()->entry("observer:1931")->trigger();
    EXPECT_TRUE(has_legend_entry(*w.figure(), "sRGB"));

    w.overlay_menu()->entry("white-point:D65")->trigger();
    EXPECT_EQ(options.overlays.white_points, (std::vector<std::string>{"D65"}));
    w.overlay_menu()->entry("planckian")->trigger();
    w.overlay_menu()->entry("macadam")->trigger();
    EXPECT_TRUE(options.overlays.planckian && options.overlays.macadam);
    EXPECT_TRUE(has_legend_entry(*w.figure(), "Planckian locus"));

    for (const char* name : {"gamut:srgb", "gamut:rec2020", "white-point:D65", "planckian", "macadam"})
        w.overlay_menu()->entry(name)->trigger();
    EXPECT_FALSE(options.overlays.any());
    EXPECT_EQ(grab_canvas(w), plain);
    EXPECT_EQ(w.figure()->flat()->elements.size(), plain_figure->flat()->elements.size());
}

// "Load sample points…": a good file shows its points; a bad one is
// refused whole in a box naming its line and column, and what was shown
// stays; "Clear sample points" takes them away.
TEST(OverlayMenu, SamplePointsLoadAndClear)
{
    QTemporaryDir dir;
    const QString good = written_file(dir, "lamps.csv", "x,y,label,marker\n0.45,0.41,A lamp,s\n0.31,0.33,,o\n");
    const QString bad = written_file(dir, "bad.csv", "x,y\n0.3,0.3\n0.31,abc\n");
    DiagramSettings s = small_settings(1, 40);
    FigureOptions options;
    DiagramWindow w(s, build_figure(s));
    w.offer_overlays(s, options);
    OverlayMenu& menu = *w.overlay_menu();
    EXPECT_FALSE(menu.entry("clear-points")->isEnabled());

    QString answer;
    bool asked = false;
    menu.set_points_dialog_runner([&](QFileDialog& dialog) {
        asked = true;
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
        return answer;
    });
    QString refused_text;
    int refusals = 0;
    menu.set_message_box_runner([&](QMessageBox& box) {
        ++refusals;
        refused_text = box.text() + "\n" + box.informativeText();
    });

    answer.clear(); // cancelled
    menu.entry("load-points")->trigger();
    EXPECT_TRUE(asked);
    EXPECT_EQ(options.overlays.points, nullptr);

    answer = good;
    menu.entry("load-points")->trigger();
    ASSERT_NE(options.overlays.points, nullptr);
    EXPECT_EQ(options.overlays.points->points.size(), 2u);
    EXPECT_EQ(markers_in(*w.figure()), 2u);
    EXPECT_TRUE(menu.entry("clear-points")->isEnabled());
    EXPECT_TRUE(menu.entry("clear-points")->text().contains("lamps.csv"));
    const auto shown = w.figure();

    answer = bad;
    menu.entry("load-points")->trigger();
    EXPECT_EQ(refusals, 1);
    EXPECT_TRUE(refused_text.contains("bad.csv")) << refused_text.toStdString();
    EXPECT_TRUE(refused_text.contains("line 3, column \"y\"")) << refused_text.toStdString();
    EXPECT_EQ(options.overlays.points->points.size(), 2u); // the good file's, still
    EXPECT_EQ(w.figure(), shown);

    menu.entry("clear-points")->trigger();
    EXPECT_EQ(options.overlays.points, nullptr);
    EXPECT_EQ(markers_in(*w.figure()), 0u);
    EXPECT_FALSE(menu.entry("clear-points")->isEnabled());
}

// "sRGB gamut boundary" (planes) and "Out of gamut" (planes and chromaticity
// diagrams) change the run's choice and the figure at once; back at their
// defaults the figure is the builder's. A later window of the run starts
// with the choice, its marks following it.
TEST(OverlayMenu, GamutEntriesRedrawAtOnceAndLastForTheRun)
{
    for (const int code : {4, 2, 1, 3}) {
        const bool plane = code == 2 || code == 4;
        DiagramSettings s = small_settings(code, 40);
        s.bright_Y = 50;
        FigureOptions options;
        DiagramWindow w(s, build_figure(s));
        w.offer_overlays(s, options);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        const QImage plain = grab_canvas(w);
        const auto plain_figure = w.figure();
        QMenu& menu = *w.canvas_menu();
        const auto entry = [&](const char* name) { return menu.findChild<QAction*>(name); };
        ASSERT_NE(entry("out-of-gamut:grey"), nullptr) << code;
        EXPECT_TRUE(entry("out-of-gamut:clip")->isChecked()) << code;

        entry("out-of-gamut:grey")->trigger();
        EXPECT_EQ(options.out_of_gamut, OutOfGamut::Grey) << code;
        EXPECT_TRUE(entry("out-of-gamut:grey")->isChecked() && !entry("out-of-gamut:clip")->isChecked()) << code;
        EXPECT_NE(w.figure()->flat()->raster.pixels, plain_figure->flat()->raster.pixels) << code;
        EXPECT_NE(grab_canvas(w), plain) << code;
        const auto grey_colours = w.figure()->flat()->raster.pixels;
        entry("out-of-gamut:white")->trigger();
        EXPECT_EQ(options.out_of_gamut, OutOfGamut::White) << code;
        EXPECT_NE(w.figure()->flat()->raster.pixels, grey_colours) << code;

        if (plane) {
            entry("gamut-boundary")->trigger();
            EXPECT_TRUE(options.gamut_boundary);
            EXPECT_GT(w.figure()->flat()->elements.size(), plain_figure->flat()->elements.size());
        }

        // The next pass of the run: a new window, the same choices.
        DiagramWindow next(s, build_figure(s));
        next.offer_overlays(s, options);
        EXPECT_EQ(next.figure()->flat()->raster.pixels, w.figure()->flat()->raster.pixels) << code;
        EXPECT_EQ(next.figure()->flat()->elements.size(), w.figure()->flat()->elements.size()) << code;
        QMenu& next_menu = *next.canvas_menu();
        emit next_menu.aboutToShow();
        EXPECT_TRUE(next_menu.findChild<QAction*>("out-of-gamut:white")->isChecked()) << code;
        if (plane) {
            EXPECT_TRUE(next_menu.findChild<QAction*>("gamut-boundary")->isChecked());
            entry("gamut-boundary")->trigger();
            EXPECT_FALSE(options.gamut_boundary);
        }
        entry("out-of-gamut:clip")->trigger();
        EXPECT_EQ(options.out_of_gamut, OutOfGamut::Clip);
        EXPECT_EQ(grab_canvas(w), plain) << code;
        EXPECT_EQ(w.figure()->flat()->elements.size(), plain_figure->flat()->elements.size()) << code;
    }
}

namespace {

// A click on an entry of a menu on screen, as the mouse gives it.
void click_entry(QMenu& menu, QAction* entry)
{
    const QPoint at = menu.actionGeometry(entry).center();
    QTest::mouseMove(&menu, at);
    QTest::mouseClick(&menu, Qt::LeftButton, {}, at);
}

} // namespace

// A checkable entry toggles in place: the menu stays open for the next one,
// and the figure is drawn again at once beneath it. Four overlays take one
// right click. Other entries close the menu as ever.
TEST(OverlayMenu, CheckableEntriesToggleWithTheMenuLeftOpen)
{
    DiagramSettings s = small_settings(1, 40);
    FigureOptions options;
    DiagramWindow w(s, build_figure(s));
    w.offer_overlays(s, options);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    OverlayMenu& menu = *w.overlay_menu();
    menu.popup(w.canvas()->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));

    // Clicked, one after the other.
    for (const char* name : {"gamut:srgb", "gamut:rec2020", "planckian", "macadam"}) {
        const auto before = w.figure();
        click_entry(menu, menu.entry(name));
        EXPECT_TRUE(menu.isVisible()) << name;
        EXPECT_TRUE(menu.entry(name)->isChecked()) << name;
        EXPECT_NE(w.figure(), before) << name << ": drawn again at once";
    }
    EXPECT_EQ(options.overlays.gamuts, (std::vector<std::string>{"srgb", "rec2020"}));
    EXPECT_TRUE(options.overlays.planckian && options.overlays.macadam);
    EXPECT_TRUE(has_legend_entry(*w.figure(), "Planckian locus"));
    // Clicked again: off, the menu still open.
    click_entry(menu, menu.entry("planckian"));
    EXPECT_TRUE(menu.isVisible());
    EXPECT_FALSE(options.overlays.planckian);

    // In a submenu: the submenu and its menu stay open.
    QMenu* whites = nullptr;
    for (QAction* a : menu.actions())
        if (a->menu() && a->text() == QStringLiteral("White points"))
            whites = a->menu();
    ASSERT_NE(whites, nullptr);
    for (QAction* a : menu.actions())
        if (a->menu() == whites)
            click_entry(menu, a);
    QTRY_VERIFY(whites->isVisible());
    click_entry(*whites, menu.entry("white-point:D65"));
    EXPECT_TRUE(whites->isVisible());
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(options.overlays.white_points, (std::vector<std::string>{"D65"}));
    whites->hide();

    // From the keyboard: Space and Return toggle the entry in place.
    menu.setActiveAction(menu.entry("dark-theme"));
    QTest::keyClick(&menu, Qt::Key_Space);
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(options.theme, Theme::Dark);
    QTest::keyClick(&menu, Qt::Key_Return);
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(options.theme, Theme::Light);

    // An entry that is no toggle closes the menu as before.
    menu.set_points_dialog_runner([](QFileDialog&) { return QString(); });
    click_entry(menu, menu.entry("load-points"));
    EXPECT_FALSE(menu.isVisible());

    // The planes' menu too.
    DiagramSettings lab = small_settings(4, 40);
    FigureOptions lab_options;
    DiagramWindow plane(lab, build_figure(lab));
    plane.offer_overlays(lab, lab_options);
    plane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plane));
    QMenu& plane_menu = *plane.canvas_menu();
    plane_menu.popup(plane.canvas()->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plane_menu));
    for (const char* name : {"gamut-boundary", "dark-theme"}) {
        click_entry(plane_menu, plane_menu.findChild<QAction*>(name));
        EXPECT_TRUE(plane_menu.isVisible()) << name;
    }
    EXPECT_TRUE(lab_options.gamut_boundary);
    EXPECT_EQ(lab_options.theme, Theme::Dark);
    plane_menu.hide();
}
