#pragma once
// The start of Qt's platform, the window system the windows open on. When it
// cannot start (no X display, QT_QPA_PLATFORM naming a platform Qt does not
// have or one that finds no screen), Qt ends the process with abort() after
// a few lines of its own; the program ends instead with one line naming the
// cause and the variable to set, and status 1.

#include <optional>
#include <string>

#include <QByteArray>
#include <QStringList>

namespace virelle {

// Watches the construction of the QApplication: made just before it, it
// holds what Qt says meanwhile, and when Qt gives up on the platform (a fatal
// message) it writes the program's line to standard error and ends the
// process with status 1 at once, no core dump, no window. One at a time.
class PlatformStart {
public:
    PlatformStart();
    ~PlatformStart();
    PlatformStart(const PlatformStart&) = delete;
    PlatformStart& operator=(const PlatformStart&) = delete;

    // Call once the QApplication is made: stops watching. A platform that
    // started without any screen would end the process at the first window;
    // then the line to write is returned. Otherwise what Qt said is passed on
    // as it would have been, and nothing is returned.
    std::optional<std::string> finish();
};

// What the line is made from: what Qt said while starting its platform, and
// the variables that chose it.
struct PlatformAttempt {
    QStringList messages;
    QByteArray qpa_platform; // QT_QPA_PLATFORM
    QByteArray display; // DISPLAY
    bool no_screen = false; // started, but found no screen
};

// "virelle: no window can open: <cause>; <what to set>", one line, no newline.
std::string platform_failure_line(const PlatformAttempt& attempt);

} // namespace virelle
