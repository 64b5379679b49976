// The tests' process runner: how a program ended (by its status, by a
// signal, or ended for running past the patience) and what it wrote, with
// the input, environment, folder and limits it was given.

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/file_helpers.h"
#include "support/process_runner.h"

using virelle::testing::Command;
using virelle::testing::command;
using virelle::testing::files_in;
using virelle::testing::read_file;
using virelle::testing::run;
using virelle::testing::run_in_child;
using virelle::testing::run_until;
using virelle::testing::RunResult;
using virelle::testing::write_file;

namespace {

// Runs small shell scripts and functions in child processes and checks what the runner reports
// about them. A Command carries the program with its input, environment, folder and limits; run,
// run_until and run_in_child each return a RunResult that tells whether it started, whether it
// ended by itself, its status or signal, and its output. The scripts are chosen so that each such
// answer can be told from the others. A last test covers the file helpers that the runner tests
// also use.
Command shell_command(const QString& script)
{
    return command(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
}

} // namespace

TEST(ProcessRunner, TellsHowAProgramEndedAndWhatItWrote)
{
    struct Case {
        const char* script;
        bool ended;
        int status, signal;
        QByteArray out, err;
    };
    // $$ is the shell's own process id, so the script kills itself. A program ended by a signal
    // has no exit status, which is reported as -1; one that exits normally has signal 0.
    const Case cases[] = {
        {"printf 'a\\nb'; printf 'c' >&2", true, 0, 0, "a\nb", "c"},
        {"echo out; exit 3", true, 3, 0, "out\n", ""},
        {"echo before; kill -TERM $$", true, -1, SIGTERM, "before\n", ""},
        {"kill -KILL $$", true, -1, SIGKILL, "", ""},
    };
    for (const Case& c : cases) {
        const RunResult r = run(shell_command(QString::fromLatin1(c.script)));
        EXPECT_TRUE(r.started) << c.script;
        EXPECT_EQ(r.ended, c.ended) << c.script;
        EXPECT_EQ(r.status, c.status) << c.script;
        EXPECT_EQ(r.signal, c.signal) << c.script;
        EXPECT_EQ(r.out_bytes, c.out) << c.script;
        EXPECT_EQ(r.err_bytes, c.err) << c.script;
        EXPECT_EQ(r.out, QString::fromUtf8(c.out)) << c.script;
    }
    // A program that cannot be found counts as not started, which keeps it apart from one that ran
    // and failed.
    const RunResult missing = run(command(QStringLiteral("/nonexistent/program")));
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.ended);
    EXPECT_EQ(missing.status, -1);
}

TEST(ProcessRunner, GivesInputEnvironmentFolderAndLimits)
{
    QTemporaryDir dir;
    // cat reads until its input ends, so the later commands run only if the runner closes the
    // input after writing it.
    Command c = shell_command(QStringLiteral("cat; printf \"[$RUNNER_CHECK]\"; pwd; ulimit -n"));
    c.input = QByteArray("typed\n");
    // Starts from the test's own environment, so that PATH is still there for the shell to find
    // cat.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RUNNER_CHECK"), QStringLiteral("set"));
    c.env = env;
    c.cwd = dir.path();
    // Runs in the child, so the test process keeps its own limit. Resource limits survive exec,
    // and ulimit -n in the script then prints 37.
    c.in_child = [] {
        const rlimit r{37, 37};
        setrlimit(RLIMIT_NOFILE, &r);
    };
    const RunResult r = run(c);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // The canonical path is compared, so a symbolic link in the temporary folder's path makes no
    // difference.
    EXPECT_EQ(r.out, QStringLiteral("typed\n[set]%1\n37\n").arg(QDir(dir.path()).canonicalPath()));

    Command to_file = shell_command(QStringLiteral("echo kept"));
    to_file.stdout_file = dir.filePath(QStringLiteral("out.txt"));
    const RunResult written = run(to_file);
    EXPECT_EQ(written.status, 0);
    EXPECT_TRUE(written.out_bytes.isEmpty());
    EXPECT_EQ(read_file(to_file.stdout_file), QByteArray("kept\n"));
}

// A program that does not stop is ended, and said not to have ended; one
// watched until it has written enough is ended there, and one that stops by
// itself meanwhile is said to have.
TEST(ProcessRunner, EndsWhatRunsPastItsPatience)
{
    // exec puts sleep in the place of the shell, so ending the started process ends the sleep too
    // and leaves no child holding the output open.
    Command c = shell_command(QStringLiteral("echo started; exec sleep 30"));
    c.patience_ms = 1000;
    const RunResult r = run(c);
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.ended);
    EXPECT_EQ(r.status, -1);
    // The signal the runner uses to end the program is not reported as the program's own.
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.out_bytes, QByteArray("started\n"));

    // Long enough that the line in the output, not the patience, ends the run.
    c.patience_ms = 20000;
    const auto has_line = [](const QByteArray& out, const QByteArray&) { return out.contains('\n'); };
    const RunResult waiting = run_until(c, has_line, 100);
    EXPECT_TRUE(waiting.started);
    EXPECT_FALSE(waiting.ended);
    EXPECT_EQ(waiting.out_bytes, QByteArray("started\n"));

    // has_line looks only at standard output, and this script writes to standard error, so the
    // condition is never met and the program gets to exit with 4.
    const RunResult stopping = run_until(shell_command(QStringLiteral("echo done >&2; exit 4")), has_line, 5000);
    EXPECT_TRUE(stopping.ended);
    EXPECT_EQ(stopping.status, 4);
    EXPECT_EQ(stopping.err_bytes, QByteArray("done\n"));
}

TEST(ProcessRunner, RunsAFunctionInAChildProcess)
{
    EXPECT_EQ(run_in_child([] { return 5; }).status, 5);
    const RunResult crashed = run_in_child([] {
        std::raise(SIGABRT);
        return 0;
    });
    EXPECT_TRUE(crashed.ended);
    EXPECT_EQ(crashed.signal, SIGABRT);
    const RunResult hung = run_in_child(
        [] {
            // pause waits for a signal, so the child does not return by itself within the 200
            // allowed below.
            pause();
            return 0;
        },
        200);
    EXPECT_TRUE(hung.started);
    EXPECT_FALSE(hung.ended);
}

TEST(FileHelpers, ReadWriteAndListWhatIsThere)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.txt")), hidden = dir.filePath(QStringLiteral(".b"));
    ASSERT_TRUE(write_file(a, "first, longer"));
    // Shorter than the first text, so a write that did not empty the file first would leave its
    // tail behind.
    ASSERT_TRUE(write_file(a, "second"));
    ASSERT_TRUE(write_file(hidden, QByteArray()));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    // The link points to a file that does not exist, and the listings below must still name it.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone")), dir.filePath(QStringLiteral("broken"))));
    EXPECT_EQ(read_file(a), QByteArray("second"));
    EXPECT_EQ(read_file(a.toStdString()), "second");
    EXPECT_TRUE(read_file(hidden).isEmpty());
    // What cannot be read equals neither an empty file nor another missing one.
    const QByteArray missing = read_file(dir.filePath(QStringLiteral("none")));
    EXPECT_FALSE(missing.isEmpty());
    EXPECT_NE(missing, read_file(dir.filePath(QStringLiteral("other"))));
    EXPECT_EQ(files_in(dir.path()), (QStringList{".b", "a.txt", "broken"}));
    EXPECT_EQ(virelle::testing::entries_in(dir.path()), (QStringList{".b", "a.txt", "broken", "sub"}));
    // The folder sub/none does not exist, and write_file must report failure instead of creating
    // it.
    EXPECT_FALSE(write_file(dir.filePath(QStringLiteral("sub/none/x")), "x"));
}
