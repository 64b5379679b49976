/*
 * Reads the mode from the environment and, unless it is off, writes timed lines to standard error.
 * start() sets the clock origin and the mode that the other functions read, so it must run first.
 * The window hook chains a first-paint callback to a zero-delay timer that presses the buttons.
 */
#include "app/timing_probe.h"

#include <chrono>
#include <cstdio>

#include <QByteArray>
#include <QPushButton>
#include <QTimer>

#include "form/first_paint.h"
#include "form/start_window.h"

namespace virelle::timing {

namespace {

enum class Mode { Off, Marks, Drive };

Mode g_mode = Mode::Off;
std::chrono::steady_clock::time_point g_start;

} // namespace

void start()
{
    g_start = std::chrono::steady_clock::now();
    const QByteArray v = qgetenv("VIRELLE_TIMING");
    if (v.isEmpty() || v == "0")
        return;
    // Values other than "run", such as "1", only mark. The mode must be set before mark(), which
    // writes nothing while it is Off.
    g_mode = v == "run" ? Mode::Drive : Mode::Marks;
    mark("main");
}

bool enabled()
{
    return g_mode != Mode::Off;
}

bool drives_itself()
{
    return g_mode == Mode::Drive;
}

void mark(const char* what)
{
    if (!enabled())
        return;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_start).count();
    const double epoch = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::fprintf(stderr, "virelle-timing: %s %.3f %.6f\n", what, ms, epoch);
    std::fflush(stderr);
}

void after_first_paint(QWidget* widget, const char* what, std::function<void()> then)
{
    // Only the pointer is captured, so the text must outlive the paint, as string literals do.
    if (enabled())
        virelle::after_first_paint(widget, [what, then = std::move(then)] {
            mark(what);
            if (then)
                then();
        });
}

void watch_start_window(StartWindow& window)
{
    StartWindow* shown = &window;
    after_first_paint(shown, "parameter-window-shown", [shown] {
        if (!drives_itself())
            return;
        // Pressed as a user would: when the program is next idle, after what
        // it does while waiting for the user.
        QTimer::singleShot(0, shown, [shown] {
            shown->ok_button()->click();
            // Written before the click, so the work RUN starts falls after this line.
            mark("run-pressed");
            if (QPushButton* run = shown->run_button())
                run->click();
        });
    });
}

} // namespace virelle::timing
