// The line that replaces Qt's abort when no window system can start, from
// what Qt said while trying (the program run as a process: startup_test.cpp).

#include <QStringList>

#include <gtest/gtest.h>

#include "app/platform_start.h"

using namespace virelle;

// Qt's own words, as its platforms say them.
TEST(PlatformStart, TheLineNamesTheCauseAndWhatToSet)
{
    // Several cases share this text. Its last sentence lists the platforms, and the "bogus" case
    // expects them back as "(minimal, offscreen, xcb)", without the closing full stop and newline.
    const QString fatal = QStringLiteral(
        "This application failed to start because no Qt platform plugin could be initialized. Reinstalling the "
        "application may fix this problem.\n\nAvailable platform plugins are: minimal, offscreen, xcb.\n");
    struct Case {
        const char* name;
        // Filled by position: what Qt said, in order, then the value of QT_QPA_PLATFORM, then that
        // of DISPLAY. The fourth value, a flag, is given by the "no screen" case alone.
        PlatformAttempt attempt;
        // Compared whole, so a change to the wording or punctuation of platform_failure_line must
        // be made here too.
        std::string expected;
    };
    // Where Qt gave a particular reason beside the general fatal text, the line is built on the
    // reason: "could not connect to display :5" gives the display ":5". With no message and no
    // variable the line falls back to "Qt's default platform could not start".
    const Case cases[] = {
        {"no display",
         {{"could not connect to display ",
           "Could not load the Qt platform plugin \"xcb\" in \"\" even though it was found.", fatal},
          "",
          ""},
         "virelle: no window can open: no X display (DISPLAY is not set); start virelle in a desktop session, or set "
         "DISPLAY to a running X server's display, or QT_QPA_PLATFORM to a platform that can open windows here"},
        {"a display that does not answer",
         {{"could not connect to display :5", fatal}, "", ":5"},
         "virelle: no window can open: the X display \":5\" (DISPLAY) does not answer; start virelle in a desktop "
         "session, or set DISPLAY to a running X server's display, or QT_QPA_PLATFORM to a platform that can open "
         "windows here"},
        {"a platform Qt does not have",
         {{"Could not find the Qt platform plugin \"bogus\" in \"\"", fatal}, "bogus", ""},
         "virelle: no window can open: Qt has no platform \"bogus\" (named by QT_QPA_PLATFORM); set QT_QPA_PLATFORM "
         "to one it has (minimal, offscreen, xcb), or unset it"},
        {"no compositor",
         {{"Failed to create wl_display (No such file or directory)",
           "Could not load the Qt platform plugin \"wayland\" in \"\" even though it was found.", fatal},
          "wayland",
          ""},
         "virelle: no window can open: no Wayland compositor answers (the platform \"wayland\"); set DISPLAY to a "
         "running X server's display, or QT_QPA_PLATFORM to a platform that can open windows here"},
        // The variable's options are not the platform's name; the runtime
        // folder's note is not the cause.
        {"no screen",
         {{"QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'",
           "Failed to open framebuffer /dev/fb7 (No such file or directory)", "linuxfb: Failed to initialize screen"},
          "linuxfb:fb=/dev/fb7",
          "",
          true},
         "virelle: no window can open: the platform \"linuxfb\" found no screen (Failed to open framebuffer /dev/fb7 "
         "(No such file or directory)); set DISPLAY to a running X server's display, or QT_QPA_PLATFORM to a "
         "platform that can open windows here"},
        // A line of Qt's with a control character stays one line.
        {"a fatal message of a platform's own",
         {{"QStandardPaths: XDG_RUNTIME_DIR not set", "Could not find DRM device!\nsecond line"}, "eglfs", ""},
         "virelle: no window can open: the platform \"eglfs\" could not start (Could not find DRM device!); set "
         "DISPLAY to a running X server's display, or QT_QPA_PLATFORM to a platform that can open windows here"},
        {"nothing said, no variable",
         {{}, "", ""},
         "virelle: no window can open: Qt's default platform could not start; set DISPLAY to a running X server's "
         "display, or QT_QPA_PLATFORM to a platform that can open windows here"},
    };
    // EXPECT_EQ lets the remaining cases run after a mismatch, and the name tells which one
    // differed.
    for (const Case& c : cases)
        EXPECT_EQ(platform_failure_line(c.attempt), c.expected) << c.name;
}

namespace {

// At file scope because a Qt message handler is a plain function pointer and cannot capture a
// local list.
QStringList g_passed_on;

void note(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    // The category is kept to show that the context arrives along with the text: a plain qWarning
    // has the category "default", hence "default: said after".
    g_passed_on << QString::fromLatin1(context.category) + QStringLiteral(": ") + text;
}

} // namespace

// When the platform starts, what Qt said meanwhile is passed on to the
// handler that was there before, as it was said.
TEST(PlatformStart, AStartedPlatformPassesOnWhatQtSaid)
{
    g_passed_on.clear();
    // Installed before the PlatformStart is made, so that note is the earlier handler the held
    // messages must reach.
    const QtMessageHandler before = qInstallMessageHandler(note);
    {
        // The inner block destroys watch before the outer handler is put back, so nothing its
        // destructor does can undo that.
        PlatformStart watch;
        qWarning("held while the platform starts");
        EXPECT_TRUE(g_passed_on.isEmpty());
        EXPECT_EQ(watch.finish(), std::nullopt) << "the offscreen platform has a screen";
        qWarning("said after");
    }
    qInstallMessageHandler(before);
    // Comparing the whole list catches a message lost, repeated or out of order: the held one must
    // come before the one sent after finish().
    EXPECT_EQ(g_passed_on, (QStringList{"default: held while the platform starts", "default: said after"}));
}
