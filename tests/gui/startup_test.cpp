// The program run as a process: the licence notice at start.

#include <functional>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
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
Finished run_to_end(const QString& program, const QString& cwd)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(cwd);
    p.start(program, {});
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
        EXPECT_TRUE(still_running) << c.name << ": " << p.readAllStandardError().toStdString();
    }
}
