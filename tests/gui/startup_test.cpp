// The program run as a process: the licence notice at start.

#include <functional>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

void write_file(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

struct Finished {
    int status = -1;
    bool crashed = false;
    QByteArray out, err;
};

// Runs the program headless from `cwd` and waits for it to stop by itself.
Finished run_to_end(const QString& program, const QString& cwd, const QStringList& args = {},
                    const QString& timing = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("VIRELLE_TIMING"));
    if (!timing.isEmpty())
        env.insert(QStringLiteral("VIRELLE_TIMING"), timing);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(cwd);
    p.start(program, args);
    Finished r;
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "the program did not stop";
    }
    r.status = p.exitCode();
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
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
        {"not UTF-8", [](const QString& licence) { write_file(licence, "MIT License\n\xff\xfe caf\xe9\n"); },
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
        {"larger than 1 MiB", [](const QString& licence) { write_file(licence, QByteArray(1024 * 1024 + 1, 'a')); },
         "larger than 1 MiB"},
    };
    for (const Case& c : cases) {
        ProgramCopy copy;
        c.prepare(copy.licence());
        QTemporaryDir elsewhere; // the notice is looked for beside the program, not here
        write_file(elsewhere.filePath(QStringLiteral("LICENSE.txt")), "decoy\n");
        const Finished r = run_to_end(copy.program, elsewhere.path());
        EXPECT_FALSE(r.crashed) << c.name;
        EXPECT_NE(r.status, 0) << c.name;
        EXPECT_TRUE(r.out.isEmpty()) << c.name << ": " << r.out.toStdString();
        EXPECT_TRUE(r.err.contains("LICENSE.txt")) << c.name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.reason)) << c.name << ": " << r.err.toStdString();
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
        write_file(copy.licence(), text);
        QTemporaryDir link_dir;
        QString start = copy.program;
        if (c.through_link) {
            start = link_dir.filePath(QStringLiteral("virelle"));
            ASSERT_TRUE(QFile::link(copy.program, start));
        }

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("VIRELLE_TIMING"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(link_dir.path());
        p.start(start, {});
        ASSERT_TRUE(p.waitForStarted()) << c.name;

        const QByteArray expected = text + "\n";
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        while (out.size() < expected.size() && clock.elapsed() < 20000 && p.state() == QProcess::Running) {
            p.waitForReadyRead(200);
            out += p.readAllStandardOutput();
        }
        // Nothing more follows while the diagram window waits.
        p.waitForFinished(1000);
        const bool still_running = p.state() == QProcess::Running;
        p.kill();
        p.waitForFinished();
        out += p.readAllStandardOutput();

        EXPECT_EQ(out, expected) << c.name;
        const QByteArray err = p.readAllStandardError();
        EXPECT_TRUE(still_running) << c.name << ": " << err.toStdString();
        // The timing probe is off unless asked for.
        EXPECT_FALSE(err.contains("virelle-timing")) << c.name;
    }
}

// VIRELLE_TIMING=run: the program presses RUN by itself once the parameter
// window is up, quits once the diagram is painted, and says when, in order.
TEST(Startup, TimingProbeDrivesOneRunAndReportsEachMoment)
{
    ProgramCopy copy;
    write_file(copy.licence(), "notice\n");
    const Finished r = run_to_end(copy.program, copy.dir.path(), {}, QStringLiteral("run"));
    EXPECT_FALSE(r.crashed);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    const char* moments[] = {"main", "parameter-window-shown", "run-pressed", "diagram-painted"};
    double last_ms = -1;
    qsizetype from = 0;
    for (const char* moment : moments) {
        const QByteArray head = QByteArray("virelle-timing: ") + moment + ' ';
        const qsizetype at = r.err.indexOf(head, from);
        ASSERT_GE(at, 0) << moment << " missing or out of order in: " << r.err.toStdString();
        const qsizetype end = r.err.indexOf('\n', at);
        const QList<QByteArray> fields = r.err.mid(at + head.size(), end - at - head.size()).split(' ');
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
        const Finished r = run_to_end(copy.program, cwd.path(), c.args);
        EXPECT_FALSE(r.crashed) << what;
        EXPECT_EQ(r.status, 0) << what;
        EXPECT_TRUE(r.out.startsWith(c.starts)) << what << ": " << r.out.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << what << ": " << r.err.toStdString();
    }
    EXPECT_EQ(run_to_end(copy.program, cwd.path(), {"--version"}).out, QByteArray("virelle " VIRELLE_VERSION "\n"));

    // The help says what the program is, that it takes nothing else, and
    // where virelle-render lies when it lies beside the program.
    const QByteArray alone = run_to_end(copy.program, cwd.path(), {"--help"}).out;
    EXPECT_TRUE(alone.contains("colour-science diagrams")) << alone.toStdString();
    EXPECT_TRUE(alone.contains("takes no other arguments")) << alone.toStdString();
    // The probe that drives the program itself is named, with its values.
    EXPECT_TRUE(alone.contains("VIRELLE_TIMING=1")) << alone.toStdString();
    EXPECT_TRUE(alone.contains("VIRELLE_TIMING=run")) << alone.toStdString();
    EXPECT_TRUE(alone.contains("virelle-render\n(installed beside virelle)")) << alone.toStdString();
    const QString render = copy.dir.filePath(QStringLiteral("virelle-render"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VIRELLE_RENDER_BINARY), render));
    const QByteArray beside = run_to_end(copy.program, cwd.path(), {"--help"}).out;
    EXPECT_TRUE(beside.contains("virelle-render\n(" + render.toUtf8() + ")")) << beside.toStdString();
}

// Any other argument is ignored with one line on standard error, and none
// reaches Qt: "-platform nosuch" would otherwise stop the start.
TEST(Startup, OtherArgumentsAreIgnoredWithANoteAndNeverReachQt)
{
    ProgramCopy copy;
    write_file(copy.licence(), "notice\n");
    QTemporaryDir cwd;

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(cwd.path());
    p.start(copy.program, {"-platform", "nosuch", "--style=fusion", "picture.png", "tab\there"});
    ASSERT_TRUE(p.waitForStarted());
    QByteArray err;
    QElapsedTimer clock;
    clock.start();
    while (!err.contains('\n') && clock.elapsed() < 20000 && p.state() == QProcess::Running) {
        p.waitForReadyRead(200);
        err += p.readAllStandardError();
    }
    p.waitForFinished(1000); // the windows wait for a user
    const bool still_running = p.state() == QProcess::Running;
    p.kill();
    p.waitForFinished();
    const QByteArray out = p.readAllStandardOutput();
    err += p.readAllStandardError();

    EXPECT_TRUE(still_running) << err.toStdString();
    EXPECT_EQ(out, QByteArray("notice\n\n"));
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
    write_file(copy.licence(), "notice\n");
    write_file(QString::fromUtf8(kms_config), R"({ "device": "/nonexistent/dri/card0" })");
    for (const Case& c : cases) {
        QProcess p;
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
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(copy.dir.path());
        p.start(copy.program, {});
        if (!p.waitForFinished(20000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << c.name << ": the program did not stop";
            continue;
        }
        const QByteArray out = p.readAllStandardOutput(), err = p.readAllStandardError();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.name << ": " << err.toStdString();
        EXPECT_EQ(p.exitCode(), 1) << c.name << ": " << err.toStdString();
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
