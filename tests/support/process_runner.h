#pragma once
// Programs the tests run: one way to start them, wait for them with a
// patience that turns a hang into a failure, and read how they ended and
// what they wrote.

#include <csignal>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace virelle::testing {

// How a run ended and what it wrote.
struct RunResult {
    bool started = false;
    bool ended = false; // by itself; false when it was ended for running past the patience
    int status = -1; // its exit status; -1 unless it exited
    int signal = 0; // the signal that ended it; 0 when none did (or it was ended for running too long)
    QByteArray out_bytes, err_bytes;
    QString out, err; // the same, read as UTF-8
};

// A program to run, and how.
struct Command {
    QString program;
    QStringList args;
    std::optional<QProcessEnvironment> env; // unset: this process's own
    QString cwd; // empty: this process's own
    std::optional<QByteArray> input; // written to standard input, which is then closed
    QString stdout_file; // standard output goes to this file instead of being read
    std::function<void()> in_child; // run in the child before the program (limits, users)
    int patience_ms = 60000;
};

inline Command command(const QString& program, const QStringList& args = {})
{
    Command c;
    c.program = program;
    c.args = args;
    return c;
}

// Starts the command for a caller that watches it; finish() then waits.
// False when it could not start.
inline bool start(QProcess& p, const Command& c)
{
    if (c.env)
        p.setProcessEnvironment(*c.env);
    if (!c.cwd.isEmpty())
        p.setWorkingDirectory(c.cwd);
    if (!c.stdout_file.isEmpty())
        p.setStandardOutputFile(c.stdout_file);
    if (c.in_child)
        p.setChildProcessModifier(c.in_child);
    p.start(c.program, c.args);
    if (!p.waitForStarted())
        return false;
    if (c.input) {
        p.write(*c.input);
        p.closeWriteChannel();
    }
    return true;
}

// Waits for a process that start() started; one still running after
// patience_ms is killed.
inline RunResult finish(QProcess& p, int patience_ms = 60000)
{
    RunResult r;
    if (p.error() == QProcess::FailedToStart)
        return r;
    r.started = true;
    // waitForFinished() says false for a process that has already finished.
    r.ended = p.state() == QProcess::NotRunning || p.waitForFinished(patience_ms);
    if (!r.ended) {
        p.kill();
        p.waitForFinished();
    } else if (p.exitStatus() == QProcess::NormalExit) {
        r.status = p.exitCode();
    } else {
        r.signal = p.exitCode(); // on Unix, the signal of a crashed process
    }
    r.out_bytes = p.readAllStandardOutput();
    r.err_bytes = p.readAllStandardError();
    r.out = QString::fromUtf8(r.out_bytes);
    r.err = QString::fromUtf8(r.err_bytes);
    return r;
}

inline RunResult run(const Command& c)
{
    QProcess p;
    if (!start(p, c))
        return {};
    return finish(p, c.patience_ms);
}

// A program that is not meant to stop by itself: read until enough(out,
// err) holds (or the patience runs out), given settle_ms more to show
// whether it stops after all, then ended. `ended` tells whether it stopped
// by itself; the output is all it wrote until then.
inline RunResult run_until(const Command& c,
                           const std::function<bool(const QByteArray& out, const QByteArray& err)>& enough,
                           int settle_ms = 1000)
{
    QProcess p;
    if (!start(p, c))
        return {};
    QByteArray out, err;
    QElapsedTimer clock;
    clock.start();
    while (!enough(out, err) && clock.elapsed() < c.patience_ms && p.state() == QProcess::Running) {
        p.waitForReadyRead(200);
        out += p.readAllStandardOutput();
        err += p.readAllStandardError();
    }
    p.waitForFinished(settle_ms);
    const bool still_running = p.state() == QProcess::Running;
    RunResult r = finish(p, 0); // ends it if it still runs
    if (still_running) {
        r.ended = false;
        r.status = -1;
        r.signal = 0;
    }
    r.out_bytes = out + r.out_bytes;
    r.err_bytes = err + r.err_bytes;
    r.out = QString::fromUtf8(r.out_bytes);
    r.err = QString::fromUtf8(r.err_bytes);
    return r;
}

// A tool the tests check files with. A tool that is missing, or that runs
// past the patience, fails the test.
inline RunResult run_tool(const QString& tool, const QStringList& args, int patience_ms = 60000)
{
    if (QStandardPaths::findExecutable(tool).isEmpty()) {
        ADD_FAILURE() << tool.toStdString() << " is missing (scripts/setup installs it)";
        return {};
    }
    Command c = command(tool, args);
    c.patience_ms = patience_ms;
    const RunResult r = run(c);
    if (!r.ended)
        ADD_FAILURE() << tool.toStdString() << " did not finish";
    return r;
}

// Waits for a child of this process; one still running after patience_ms
// is killed.
inline RunResult wait_for_child(pid_t child, int patience_ms = 60000)
{
    RunResult r;
    if (child <= 0)
        return r;
    r.started = true;
    int status = 0;
    pid_t done = 0;
    QElapsedTimer clock;
    clock.start();
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && clock.elapsed() < patience_ms)
        usleep(10000);
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return r;
    }
    if (done != child)
        return r;
    r.ended = true;
    if (WIFEXITED(status))
        r.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        r.signal = WTERMSIG(status);
    return r;
}

// Runs body in a forked copy of this process, whose exit status is what
// body returns: a hang or a crash there fails the test instead of stopping
// the suite.
inline RunResult run_in_child(const std::function<int()>& body, int patience_ms = 60000)
{
    const pid_t child = fork();
    if (child == 0) {
        int status = 127;
        try {
            status = body();
        } catch (...) {
        }
        _exit(status);
    }
    return wait_for_child(child, patience_ms);
}

} // namespace virelle::testing
