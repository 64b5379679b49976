// The passes of a run driven in-process: whatever window is up gets answered
// as a user would, and the loop must end exactly when the user says so.

#include <functional>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVariant>

#include <gtest/gtest.h>

#include "app/diagram_window.h"
#include "app/figure_canvas.h"
#include "app/overlay_menu.h"
#include "app/retry_loop.h"
#include "export/write_figure.h"
#include "form/start_window.h"
#include "plot/figure_renderer.h"
#include "support/settings_fixtures.h"

using namespace virelle;
using virelle::testing::set_resolutions;

namespace {

// Answers each window as it comes up: the parameter window by closing it, the
// diagram window with the next action of the script. Records what it saw.
class Driver {
public:
    explicit Driver(std::vector<std::function<void(DiagramWindow&)>> diagram_actions) :
        actions_(std::move(diagram_actions))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poke(); });
        timer_.start(10);
    }

    std::vector<std::string> seen;

private:
    void poke()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // Marked on the widget itself: a new window may take a deleted one's address.
            if (!w->isVisible() || w->property("driver_seen").toBool())
                continue;
            if (auto* start = qobject_cast<StartWindow*>(w)) {
                w->setProperty("driver_seen", true);
                seen.push_back("parameters");
                start->close();
                return;
            }
            if (auto* diagram = qobject_cast<DiagramWindow*>(w)) {
                w->setProperty("driver_seen", true);
                seen.push_back("diagram: " + diagram->figure()->title);
                if (next_ < actions_.size())
                    actions_[next_++](*diagram);
                return;
            }
        }
    }

    std::vector<std::function<void(DiagramWindow&)>> actions_;
    size_t next_ = 0;
    QTimer timer_;
};

void click(QPushButton* b)
{
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace

TEST(RetryLoop, ReTryStartsAnotherPassAndQuitOrClosingEndsTheRun)
{
    struct Case {
        const char* name;
        std::vector<std::function<void(DiagramWindow&)>> actions;
        size_t passes;
    };
    const std::vector<Case> cases = {
        {"QUIT at once", {[](DiagramWindow& w) { click(w.quit_button()); }}, 1},
        {"closed at once", {[](DiagramWindow& w) { w.close(); }}, 1},
        {"ReTry twice, then QUIT",
         {[](DiagramWindow& w) { click(w.retry_button()); }, [](DiagramWindow& w) { click(w.retry_button()); },
          [](DiagramWindow& w) { click(w.quit_button()); }},
         3},
    };
    for (const auto& c : cases) {
        DiagramSettings settings, accepted;
        set_resolutions(settings, 20); // keep each pass quick
        Driver driver(c.actions);
        run_passes(settings, accepted);
        EXPECT_EQ(settings.RetryFlag, 0) << c.name;
        ASSERT_EQ(driver.seen.size(), 2 * c.passes) << c.name;
        for (size_t i = 0; i < c.passes; ++i) {
            EXPECT_EQ(driver.seen[2 * i], "parameters") << c.name;
            // A parameter window closed untouched draws the Yxy diagram of the defaults.
            EXPECT_EQ(driver.seen[2 * i + 1], "diagram: Yxy Diagram (Y=100)") << c.name;
        }
    }
}

// The overlays chosen in one pass's menu are there in the next pass, checked
// in its menu, and "Save" writes them as shown.
TEST(RetryLoop, OverlaysLastFromPassToPassAndAreSaved)
{
    QTemporaryDir dir;
    const QString saved = dir.filePath("saved.png");
    std::vector<std::string> legends;
    bool checked_in_second_pass = false;
    Driver driver({
        [](DiagramWindow& w) {
            ASSERT_NE(w.overlay_menu(), nullptr);
            w.overlay_menu()->entry("planckian")->trigger();
            w.overlay_menu()->entry("gamut:rec2020")->trigger();
            click(w.retry_button());
        },
        [&](DiagramWindow& w) {
            ASSERT_NE(w.overlay_menu(), nullptr);
            checked_in_second_pass = w.overlay_menu()->entry("planckian")->isChecked() &&
                w.overlay_menu()->entry("gamut:rec2020")->isChecked() &&
                !w.overlay_menu()->entry("macadam")->isChecked();
            for (const LegendEntry& e : w.figure()->flat()->legend.entries)
                legends.push_back(e.text);
            w.set_save_dialog_runner([&](QFileDialog&) { return saved; });
            click(w.save_button());
            // What the canvas shows, at the size of the saved file.
            const QImage written(saved);
            EXPECT_FALSE(written.isNull());
            DiagramSettings plain;
            set_resolutions(plain, 20);
            const plot::FigureRenderer plain_renderer(build_figure(plain));
            const auto without =
                exporting::write_figure(plain_renderer, dir.filePath("plain.png").toStdString(), w.canvas()->size_in());
            EXPECT_TRUE(without.ok);
            EXPECT_NE(written, QImage(dir.filePath("plain.png")));
            const auto with = exporting::write_figure(w.canvas()->renderer(), dir.filePath("shown.png").toStdString(),
                                                      w.canvas()->size_in());
            EXPECT_TRUE(with.ok);
            EXPECT_EQ(written, QImage(dir.filePath("shown.png")));
            click(w.quit_button());
        },
    });
    DiagramSettings settings, accepted;
    set_resolutions(settings, 20);
    RunChoices choices;
    run_passes(settings, accepted, choices);
    EXPECT_EQ(driver.seen.size(), 4u);
    EXPECT_TRUE(checked_in_second_pass);
    EXPECT_EQ(legends, (std::vector<std::string>{"Rec. 2020", "Planckian locus"}));
    EXPECT_TRUE(choices.figure_options.overlays.planckian);
    EXPECT_EQ(choices.figure_options.overlays.gamuts, (std::vector<std::string>{"rec2020"}));
}
