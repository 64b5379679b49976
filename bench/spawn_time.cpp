// spawn-time ERR_FILE COMMAND [ARG...]
//
// Runs COMMAND once, its standard output to /dev/null and its standard error
// to ERR_FILE, and prints "WALL_MS START_EPOCH_US" on standard output: the
// wall time from just before the command is started to its end, and the
// clock when it was started. scripts/bench-process times whole runs with it.
//
// A shell's own `fork` is dear on our virtual machines (about 3 ms of copied
// page tables and faults, twice that with a `$(...)` for the clock), and a
// user's program does not pay it from `exec`: posix_spawn starts the command
// without copying this process, so the time is the command's own.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>

extern char** environ;

namespace {

double seconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: spawn-time ERR_FILE COMMAND [ARG...]\n");
        return 2;
    }
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);

    const double epoch = seconds(CLOCK_REALTIME);
    const double t0 = seconds(CLOCK_MONOTONIC);
    pid_t child = 0;
    const int failed = posix_spawnp(&child, argv[2], &files, nullptr, argv + 2, environ);
    posix_spawn_file_actions_destroy(&files);
    if (failed != 0) {
        std::fprintf(stderr, "spawn-time: %s: %s\n", argv[2], std::strerror(failed));
        return 127;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) {
            std::perror("spawn-time: waitpid");
            return 127;
        }
    const double t1 = seconds(CLOCK_MONOTONIC);
    std::printf("%.3f %.0f\n", (t1 - t0) * 1e3, epoch * 1e6);
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
