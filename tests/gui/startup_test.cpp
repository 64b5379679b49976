// The program run as a process: the licence notice at start.

#include <functional>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/file_helpers.h"
#include "support/process_runner.h"

using virelle::testing::Command;
using virelle::testing::command;
using virelle::testing::run;
using virelle::testing::run_until;
using virelle::testing::RunResult;
using virelle::testing::write_file;

namespace {

// A copy of the program in a fresh folder, so each case controls what lies
// beside it.
struct ProgramCopy {
    QTemporaryDir dir;
    QString program;

    ProgramCopy()
    {
        program = dir.filePath(QStringLiteral("virelle"));
        if (!QFile::copy(QStringLiteral(VIRELLE_BINARY), program))
            ADD_FAILURE() << "cannot copy " << VIRELLE_BINARY;
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString licence() const { return dir.filePath(QStringLiteral("LICENSE.txt")); }
};

// The environment of a headless run, with the timing probe as given (off
// unless asked for).
QProcessEnvironment headless(const QString& timing = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("VIRELLE_TIMING"));
    if (!timing.isEmpty())
        env.insert(QStringLiteral("VIRELLE_TIMING"), timing);
    return env;
}

// Runs the program headless from `cwd` and waits for it to stop by itself.
RunResult run_to_end(const QString& program, const QString& cwd, const QStringList& args = {},
                     const QString& timing = {})
{
    Command c = command(program, args);
    c.env = headless(timing);
    c.cwd = cwd;
    c.patience_ms = 20000;
    const RunResult r = run(c);
    if (!r.ended)
        ADD_FAILURE() << "the program did not stop";
    return r;
}

} // namespace

TEST(Startup, UnreadableNoticeStopsBeforeAnyOutput)
{
    struct Case {
        const char* name;
        std::function<void(const QString& licence)> prepare;
        const char* reason; // part of the message
    };
    const Case cases[] = {
        {"missing", [](const QString&) {}, "No such file"},
        {"a directory", [](const QString& licence) { ASSERT_TRUE(QDir().mkdir(licence)); }, "Is a directory"},
        {"not UTF-8",
         [](const QString& licence) { ASSERT_TRUE(write_file(licence, "MIT License\n\xff\xfe caf\xe9\n")); },
         "not valid UTF-8"},
        {"a broken link",
         [](const QString& licence) { ASSERT_TRUE(QFile::link(licence + QStringLiteral(".gone"), licence)); },
         "No such file"},
        // Neither blocks the start nor reads without end.
        {"a FIFO", [](const QString& licence) { ASSERT_EQ(::mkfifo(licence.toLocal8Bit().constData(), 0600), 0); },
         "not a regular file"},
        {"a link to /dev/zero",
         [](const QString& licence) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), licence)); },
         "not a regular file"},
        {"larger than 1 MiB",
         [](const QString& licence) { ASSERT_TRUE(write_file(licence, QByteArray(1024 * 1024 + 1, 'a'))); },
         "larger than 1 MiB"},
    };
    for (const Case& c : cases) {
        ProgramCopy copy;
        c.prepare(copy.licence());
        QTemporaryDir elsewhere; // the notice is looked for beside the program, not here
        ASSERT_TRUE(write_file(elsewhere.filePath(QStringLiteral("LICENSE.txt")), "decoy\n"));
        const RunResult r = run_to_end(copy.program, elsewhere.path());
        EXPECT_EQ(r.signal, 0) << c.name;
        EXPECT_NE(r.status, 0) << c.name;
        EXPECT_TRUE(r.out_bytes.isEmpty()) << c.name << ": " << r.out_bytes.toStdString();
        EXPECT_TRUE(r.err_bytes.contains("LICENSE.txt")) << c.name << ": " << r.err_bytes.toStdString();
        EXPECT_TRUE(r.err_bytes.contains(c.reason)) << c.name << ": " << r.err_bytes.toStdString();
    }
}

// With a good notice the program writes it and goes on to its windows, which
// wait for a user; the test reads the output, sees the program still running,
// and stops it.
TEST(Startup, NoticeIsWrittenThenTheWindowsOpen)
{
    const QByteArray text = "Virelle test notice\nsecond line: caf\xc3\xa9 \xe2\x88\x92 \xf0\x9f\x8e\xa8\n";
    struct Case {
        const char* name;
        bool through_link; // started through a symbolic link in another folder
    };
    for (const Case c : {Case{"direct", false}, Case{"through a link", true}}) {
        ProgramCopy copy;
        ASSERT_TRUE(write_file(copy.licence(), text));
        QTemporaryDir link_dir;
        QString start = copy.program;
        if (c.through_link) {
            start = link_dir.filePath(QStringLiteral("virelle"));
            ASSERT_TRUE(QFile::link(copy.program, start));
        }

        Command program = command(start);
        program.env = headless();
        program.cwd = link_dir.path();
        program.patience_ms = 20000;
        const QByteArray expected = text + "\n";
        // Nothing more follows while the diagram window waits.
        const RunResult r =
            run_until(program, [&](const QByteArray& out, const QByteArray&) { return out.size() >= expected.size(); });
        ASSERT_TRUE(r.started) << c.name;

        EXPECT_EQ(r.out_bytes, expected) << c.name;
        EXPECT_FALSE(r.ended) << c.name << ": " << r.err_bytes.toStdString();
        // The timing probe is off unless asked for.
        EXPECT_FALSE(r.err_bytes.contains("virelle-timing")) << c.name;
    }
}

// VIRELLE_TIMING=run: the program presses RUN by itself once the parameter
// window is up, quits once the diagram is painted, and says when, in order.
TEST(Startup, TimingProbeDrivesOneRunAndReportsEachMoment)
{
    ProgramCopy copy;
    ASSERT_TRUE(write_file(copy.licence(), "notice\n"));
    const RunResult r = run_to_end(copy.program, copy.dir.path(), {}, QStringLiteral("run"));
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 0) << r.err_bytes.toStdString();
    const char* moments[] = {"main", "parameter-window-shown", "run-pressed", "diagram-painted"};
    double last_ms = -1;
    qsizetype from = 0;
    for (const char* moment : moments) {
        const QByteArray head = QByteArray("virelle-timing: ") + moment + ' ';
        const qsizetype at = r.err_bytes.indexOf(head, from);
        ASSERT_GE(at, 0) << moment << " missing or out of order in: " << r.err_bytes.toStdString();
        const qsizetype end = r.err_bytes.indexOf('\n', at);
        const QList<QByteArray> fields = r.err_bytes.mid(at + head.size(), end - at - head.size()).split(' ');
        ASSERT_EQ(fields.size(), 2) << moment;
        bool ms_ok = false, epoch_ok = false;
        const double ms = fields[0].toDouble(&ms_ok);
        EXPECT_TRUE(ms_ok && ms >= last_ms) << moment << ": " << fields[0].toStdString();
        EXPECT_GT(fields[1].toDouble(&epoch_ok), 1e9) << moment;
        EXPECT_TRUE(epoch_ok) << moment;
        last_ms = ms;
        from = end;
    }
}

// --help and --version answer on standard output and stop: no window, and
// no licence notice needed (none lies beside this copy).
TEST(Startup, HelpAndVersionNeedNoNoticeAndOpenNoWindow)
{
    ProgramCopy copy;
    QTemporaryDir cwd;
    struct Case {
        QStringList args;
        const char* starts;
    };
    const Case cases[] = {
        {{"--version"}, "virelle " VIRELLE_VERSION "\n"},
        {{"--version", "--help"}, "virelle " VIRELLE_VERSION "\n"}, // the first one decides
        {{"stray", "--version"}, "virelle " VIRELLE_VERSION "\n"},
        {{"--help"}, "usage: virelle [--help | --version]\n"},
        {{"-h", "--version"}, "usage: virelle [--help | --version]\n"},
    };
    for (const Case& c : cases) {
        const std::string what = c.args.join(' ').toStdString();
        const RunResult r = run_to_end(copy.program, cwd.path(), c.args);
        EXPECT_EQ(r.signal, 0) << what;
        EXPECT_EQ(r.status, 0) << what;
        EXPECT_TRUE(r.out_bytes.startsWith(c.starts)) << what << ": " << r.out_bytes.toStdString();
        EXPECT_TRUE(r.err_bytes.isEmpty()) << what << ": " << r.err_bytes.toStdString();
    }
    EXPECT_EQ(run_to_end(copy.program, cwd.path(), {"--version"}).out_bytes,
              QByteArray("virelle " VIRELLE_VERSION "\n"));

    // The help says what the program is, that it takes nothing else, and
    // where virelle-render lies when it lies beside the program.
    const QByteArray alone = run_to_end(copy.program, cwd.path(), {"--help"}).out_bytes;
    EXPECT_TRUE(alone.contains("colour-science diagrams")) << alone.toStdString();
    EXPECT_TRUE(alone.contains("takes no other arguments")) << alone.toStdString();
    // The probe that drives the program itself is named, with its values.
    EXPECT_TRUE(alone.contains("VIRELLE_TIMING=1")) << alone.toStdString();
    EXPECT_TRUE(alone.contains("VIRELLE_TIMING=run")) << alone.toStdString();
    EXPECT_TRUE(alone.contains("virelle-render\n(installed beside virelle)")) << alone.toStdString();
    const QString render = copy.dir.filePath(QStringLiteral("virelle-render"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VIRELLE_RENDER_BINARY), render));
    const QByteArray beside = run_to_end(copy.program, cwd.path(), {"--help"}).out_bytes;
    EXPECT_TRUE(beside.contains("virelle-render\n(" + render.toUtf8() + ")")) << beside.toStdString();
}

// Any other argument is ignored with one line on standard error, and none
// reaches Qt: "-platform nosuch" would otherwise stop the start.
TEST(Startup, OtherArgumentsAreIgnoredWithANoteAndNeverReachQt)
{
    ProgramCopy copy;
    ASSERT_TRUE(write_file(copy.licence(), "notice\n"));
    QTemporaryDir cwd;

    Command program = command(copy.program, {"-platform", "nosuch", "--style=fusion", "picture.png", "tab\there"});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.env = env;
    program.cwd = cwd.path();
    program.patience_ms = 20000;
    // The windows wait for a user.
    const RunResult r = run_until(program, [](const QByteArray&, const QByteArray& err) { return err.contains('\n'); });
    ASSERT_TRUE(r.started);
    const QByteArray& err = r.err_bytes;

    EXPECT_FALSE(r.ended) << err.toStdString();
    EXPECT_EQ(r.out_bytes, QByteArray("notice\n\n"));
    const QList<QByteArray> lines = err.split('\n');
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.front(),
              QByteArray("virelle: ignoring the arguments \"-platform\" \"nosuch\" \"--style=fusion\" "
                         "\"picture.png\" \"tab\\there\" (virelle takes no arguments but --help "
                         "and --version)"))
        << err.toStdString();
}

// Without a window system that can start, the program writes its notice, then
// one line naming the cause and the variable to set, and ends with status 1:
// no abort (status 134), no core dump, no window.
TEST(Startup, NoWindowSystemEndsWithOneLineNamingTheCause)
{
    ProgramCopy copy;
    const QByteArray kms_config = copy.dir.filePath(QStringLiteral("kms.json")).toUtf8();
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> set; // unset when the value is null
        std::vector<const char*> says; // parts of the line
    };
    const Case cases[] = {
        {"no DISPLAY",
         {{"QT_QPA_PLATFORM", nullptr}, {"DISPLAY", nullptr}},
         {"no X display", "DISPLAY is not set", "set DISPLAY", "QT_QPA_PLATFORM"}},
        {"an X display that does not answer",
         {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":97"}},
         {"the X display \":97\" (DISPLAY) does not answer", "set DISPLAY", "QT_QPA_PLATFORM"}},
        {"a platform Qt does not have",
         {{"QT_QPA_PLATFORM", "bogus"}},
         {"Qt has no platform \"bogus\"", "set QT_QPA_PLATFORM to one it has (", "offscreen", "xcb"}},
        // Without its plugin Qt has no such platform; with it, no compositor
        // answers: either way the line says so.
        {"wayland without a compositor",
         {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "virelle-test-no-such-compositor"}},
         {"wayland", "QT_QPA_PLATFORM"}},
        // linuxfb starts without a screen; the program stops before Qt would
        // abort at the first window.
        {"linuxfb without a framebuffer",
         {{"QT_QPA_PLATFORM", "linuxfb:fb=/nonexistent/fb0"}},
         {"the platform \"linuxfb\" found no screen", "/nonexistent/fb0", "set DISPLAY", "QT_QPA_PLATFORM"}},
        // Pointed at a device that is not there, whatever the machine has.
        {"eglfs without a display device",
         {{"QT_QPA_PLATFORM", "eglfs"},
          {"QT_QPA_EGLFS_INTEGRATION", "eglfs_kms"},
          {"QT_QPA_EGLFS_KMS_CONFIG", kms_config.constData()}},
         {"the platform \"eglfs\" could not start", "/nonexistent/dri/card0", "set DISPLAY", "QT_QPA_PLATFORM"}},
    };
    ASSERT_TRUE(write_file(copy.licence(), "notice\n"));
    ASSERT_TRUE(write_file(QString::fromUtf8(kms_config), R"({ "device": "/nonexistent/dri/card0" })"));
    for (const Case& c : cases) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"VIRELLE_TIMING", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":96")); // none answers there, should Qt look
        for (const auto& [name, value] : c.set) {
            if (value)
                env.insert(QString::fromLatin1(name), QString::fromLatin1(value));
            else
                env.remove(QString::fromLatin1(name));
        }
        Command program = command(copy.program);
        program.env = env;
        program.cwd = copy.dir.path();
        program.patience_ms = 20000;
        const RunResult r = run(program);
        if (!r.ended) {
            ADD_FAILURE() << c.name << ": the program did not stop";
            continue;
        }
        const QByteArray &out = r.out_bytes, &err = r.err_bytes;
        EXPECT_EQ(r.signal, 0) << c.name << ": " << err.toStdString();
        EXPECT_EQ(r.status, 1) << c.name << ": " << err.toStdString();
        EXPECT_EQ(out, QByteArray("notice\n\n")) << c.name;
        // One line, and it is the program's.
        EXPECT_EQ(err.count('\n'), 1) << c.name << ": " << err.toStdString();
        EXPECT_TRUE(err.endsWith('\n')) << c.name;
        EXPECT_TRUE(err.startsWith("virelle: no window can open: ")) << c.name << ": " << err.toStdString();
        for (const char* part : c.says)
            EXPECT_TRUE(err.contains(part)) << c.name << ": no \"" << part << "\" in " << err.toStdString();
        EXPECT_TRUE(QDir(copy.dir.path()).entryList({QStringLiteral("core*")}, QDir::Files).isEmpty()) << c.name;
    }
}
