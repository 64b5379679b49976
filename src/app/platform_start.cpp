/*
 * Holds back what Qt logs while the application object is created and turns a failed start into
 * one line for the user. PlatformStart installs a message handler, and finish(), called once the
 * application object exists, takes it out again and either replays the held messages or returns
 * the failure line. If Qt logs a fatal message in between, the handler prints the line and ends
 * the process itself, so finish() is not reached. platform_failure_line works out the cause and
 * the advice from the messages and the environment variables.
 */
#include "app/platform_start.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>

#include "settings/printable_text.h"

namespace virelle {

namespace {

// A message held while the platform starts, with what its context pointed
// to (the pointers need not outlive the call).
struct Held {
    QtMsgType type;
    // QByteArray copies the text; a null pointer gives a null array, which finish() turns back
    // into nullptr for the replay.
    QByteArray file, function, category;
    int line;
    QString text;
};

struct Watch {
    bool active = false;
    QtMessageHandler previous = nullptr;
    std::vector<Held> held;
};

Watch& watch()
{
    // Qt's message handler is a plain function and cannot carry an object, so the state is a
    // single static one, and just one PlatformStart may be active at a time.
    static Watch w;
    return w;
}

PlatformAttempt attempt_so_far()
{
    PlatformAttempt a;
    for (const Held& h : watch().held)
        a.messages << h.text;
    a.qpa_platform = qgetenv("QT_QPA_PLATFORM");
    a.display = qgetenv("DISPLAY");
    return a;
}

void hold_message(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Stored before the type is checked, so the line for a fatal message can draw on that message
    // too.
    watch().held.push_back({type, context.file, context.function, context.category, context.line, text});
    if (type != QtFatalMsg)
        return;
    // Qt would abort() once this returns: the line instead, and a plain exit.
    const std::string line = platform_failure_line(attempt_so_far()) + '\n';
    std::fputs(line.c_str(), stderr);
    // _Exit runs no destructors or exit handlers and need not flush streams, so the line is
    // flushed here.
    std::fflush(stderr);
    std::_Exit(1);
}

std::string text_of(const QString& s)
{
    return printable(s.toStdString());
}

// What Qt said that says more than "it failed": the first such line.
QString detail_of(const QStringList& messages)
{
    static const char* const kNoise[] = {
        "QStandardPaths:", // a note about the session's runtime folder, not the cause
        "This application failed to start because",
        "Could not load the Qt platform plugin",
        "Could not find the Qt platform plugin",
        "Available platform plugins",
        "no screens available, assuming",
    };
    for (const QString& m : messages) {
        // Just the first line of a message counts, and one final full stop is cut because the text
        // goes into brackets: "Cannot open device.\nTry again" gives "Cannot open device".
        const QString first = m.section(QLatin1Char('\n'), 0, 0).trimmed();
        bool noise = first.isEmpty();
        for (const char* n : kNoise)
            noise = noise || first.contains(QLatin1String(n));
        if (!noise)
            return first.endsWith(QLatin1Char('.')) ? first.chopped(1) : first;
    }
    return {};
}

} // namespace

PlatformStart::PlatformStart()
{
    Watch& w = watch();
    // The state is made ready before the handler goes in, because a message may arrive as soon as
    // it is installed.
    w.held.clear();
    w.active = true;
    w.previous = qInstallMessageHandler(hold_message);
}

PlatformStart::~PlatformStart()
{
    // Puts the previous handler back when nobody called finish().
    if (watch().active)
        finish();
}

std::optional<std::string> PlatformStart::finish()
{
    Watch& w = watch();
    if (!w.active)
        return std::nullopt;
    // Cleared first, so that a second call returns at once and the destructor does not finish
    // again.
    w.active = false;
    qInstallMessageHandler(w.previous);
    if (QGuiApplication::instance() && QGuiApplication::screens().isEmpty()) {
        // Copies the held messages before the list is cleared, as the line may quote one of them
        // as its detail.
        PlatformAttempt a = attempt_so_far();
        a.no_screen = true;
        w.held.clear();
        return platform_failure_line(a);
    }
    // Started: what Qt said goes out as if nobody had listened.
    for (const Held& h : w.held) {
        const QMessageLogContext context(h.file.isNull() ? nullptr : h.file.constData(), h.line,
                                         h.function.isNull() ? nullptr : h.function.constData(),
                                         h.category.isNull() ? nullptr : h.category.constData());
        w.previous(h.type, context, h.text);
    }
    w.held.clear();
    return std::nullopt;
}

// The first case that fits names the cause: a missing plugin, an X display, a Wayland compositor,
// then anything else. no_screen changes the wording of that last case alone.
std::string platform_failure_line(const PlatformAttempt& a)
{
    static const QRegularExpression named(QStringLiteral("Qt platform plugin \"([^\"]*)\""));
    // The lazy group leaves a final full stop outside, so "Available platform plugins are: xcb,
    // wayland." gives "xcb, wayland".
    static const QRegularExpression available(QStringLiteral("Available platform plugins are: ([^\\n]*?)\\.?\\s*$"),
                                              QRegularExpression::MultilineOption);
    bool missing = false;
    QString platform, plugins;
    for (const QString& m : a.messages) {
        // The first name found in the messages stays and ranks above the variable's choice, which
        // serves just when no message names a platform.
        if (const auto match = named.match(m); match.hasMatch() && platform.isEmpty())
            platform = match.captured(1);
        missing = missing || m.contains(QLatin1String("Could not find the Qt platform plugin"));
        if (const auto match = available.match(m); match.hasMatch())
            plugins = match.captured(1).trimmed();
    }
    // The variable's first choice, without its options ("linuxfb:fb=/dev/fb1").
    const QString chosen = QString::fromLocal8Bit(a.qpa_platform)
                               .section(QLatin1Char(';'), 0, 0)
                               .section(QLatin1Char(':'), 0, 0)
                               .trimmed();
    if (platform.isEmpty())
        platform = chosen;
    const std::string name =
        platform.isEmpty() ? std::string("Qt's default platform") : "the platform " + in_quotes(platform.toStdString());

    std::string cause, advice;
    const auto said = [&](const char* text) {
        for (const QString& m : a.messages)
            if (m.contains(QLatin1String(text)))
                return true;
        return false;
    };
    const std::string also = "set DISPLAY to a running X server's display, or QT_QPA_PLATFORM to a platform that "
                             "can open windows here";
    if (missing) {
        cause = "Qt has no platform " + in_quotes(platform.toStdString());
        // The variable is blamed just when its first choice is the missing platform: with
        // "foo;xcb" and foo reported missing, the note is added.
        if (!chosen.isEmpty() && chosen == platform)
            cause += " (named by QT_QPA_PLATFORM)";
        advice = "set QT_QPA_PLATFORM to one it has";
        if (!plugins.isEmpty())
            advice += " (" + text_of(plugins) + ")";
        advice += ", or unset it";
    } else if (said("could not connect to display")) {
        cause = a.display.isEmpty()
            ? std::string("no X display (DISPLAY is not set)")
            : "the X display " + in_quotes(a.display.toStdString()) + " (DISPLAY) does not answer";
        advice = "start virelle in a desktop session, or " + also;
    } else if (said("wl_display")) {
        cause = "no Wayland compositor answers (" + name + ")";
        advice = also;
    } else {
        cause = name + (a.no_screen ? " found no screen" : " could not start");
        if (const QString detail = detail_of(a.messages); !detail.isEmpty())
            cause += " (" + text_of(detail) + ")";
        advice = also;
    }
    return "virelle: no window can open: " + cause + "; " + advice;
}

} // namespace virelle
