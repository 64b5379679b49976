#include "export/file_store.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace virelle::exporting {

namespace {

std::string os_words(int err)
{
    return std::strerror(err);
}

std::string folder_of(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char* kind_of(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a file";
}

// The path a write to `path` would reach: symbolic links on the last part
// followed (relative ones from their own folder), as open() would follow them.
std::optional<std::string> follow_links(std::string path, std::string& cause)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st { };
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n < 0) {
            cause = os_words(errno);
            return std::nullopt;
        }
        target.resize(static_cast<size_t>(n));
        path = (!target.empty() && target.front() == '/') ? target : folder_of(path) + "/" + target;
    }
    cause = os_words(ELOOP);
    return std::nullopt;
}

mode_t default_mode()
{
    // umask can only be read by setting it; one thread does all the saving.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool write_all(int fd, std::span<const char> bytes, int& err)
{
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, std::min<size_t>(left, size_t{1} << 30));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            return false;
        }
        if (n == 0) {
            err = ENOSPC; // write() made no progress: nothing more fits
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// The file a write to `path` reaches and the mode its replacement gets, or
// why it cannot be written.
struct Target {
    std::string path;
    mode_t mode = 0;
};

// The temporary file being written, for the signal handler: set only while
// it exists under this name.
std::array<char, 8192> g_temporary{};
volatile std::sig_atomic_t g_temporary_set = 0;

extern "C" void remove_temporary_and_end(int sig)
{
    if (g_temporary_set)
        unlink(g_temporary.data());
    // The handler was reset on entry (SA_RESETHAND): the signal, unblocked when
    // this returns, ends the process as it would have.
    raise(sig);
}

void note_temporary(const std::string& temp)
{
    if (temp.size() >= g_temporary.size())
        return; // too long to note: a signal may then leave it
    std::copy(temp.begin(), temp.end(), g_temporary.begin());
    g_temporary[temp.size()] = '\0';
    g_temporary_set = 1;
}

std::optional<Target> resolve_target(const std::string& path, std::string& cause, bool replace_read_only)
{
    if (path.empty()) {
        cause = "No file name";
        return std::nullopt;
    }
    const auto followed = follow_links(path, cause);
    if (!followed)
        return std::nullopt;
    Target t{*followed, default_mode()};
    bool locked = false;
    struct stat st { };
    if (stat(t.path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            cause = os_words(EISDIR);
            return std::nullopt;
        }
        if (!S_ISREG(st.st_mode)) {
            cause = std::string("Not a regular file (") + kind_of(st.st_mode) + ")";
            return std::nullopt;
        }
        t.mode = st.st_mode & 07777;
        locked = !replace_read_only && read_only_file(t.path);
    } else if (errno != ENOENT) {
        cause = os_words(errno);
        return std::nullopt;
    }
    struct stat dir { };
    if (stat(folder_of(t.path).c_str(), &dir) != 0) {
        cause = errno == ENOENT ? std::string("Folder does not exist") : os_words(errno);
        return std::nullopt;
    }
    if (!S_ISDIR(dir.st_mode)) {
        cause = os_words(ENOTDIR);
        return std::nullopt;
    }
    // Where the folder takes no new file the write fails for that reason,
    // which forcing would not change.
    if (locked && access(folder_of(t.path).c_str(), W_OK | X_OK) == 0) {
        cause = kReadOnlyFile;
        return std::nullopt;
    }
    return t;
}

} // namespace

bool read_only_file(const std::string& path)
{
    struct stat st { };
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return true;
    // As the user the program runs as (the effective ids).
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

std::optional<std::string> target_problem(const std::string& path, bool replace_read_only)
{
    std::string cause;
    if (!resolve_target(path, cause, replace_read_only))
        return cause;
    return std::nullopt;
}

void guard_writes_against_signals()
{
    std::signal(SIGXFSZ, SIG_IGN);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old { };
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
            continue;
        struct sigaction sa { };
        sa.sa_handler = remove_temporary_and_end;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND;
        sigaction(sig, &sa, nullptr);
    }
}

std::optional<std::string> store_file(const std::string& path, std::span<const char> bytes, bool replace_read_only)
{
    std::string cause;
    const auto target = resolve_target(path, cause, replace_read_only);
    if (!target)
        return cause;
    const std::string folder = folder_of(target->path);
    const mode_t mode = target->mode;

    // Hidden and beside the target, so the final rename stays on one file system.
    // Its name stays within the longest name a folder takes.
    std::string temp = folder + "/." + name_of(target->path).substr(0, 200) + ".XXXXXX";
    // The signals that remove the temporary file wait until it is noted, so
    // that none lands between its making and its noting.
    sigset_t removing, before;
    sigemptyset(&removing);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&removing, sig);
    pthread_sigmask(SIG_BLOCK, &removing, &before);
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    const int made_err = errno;
    if (fd >= 0)
        note_temporary(temp);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (fd < 0)
        return os_words(made_err);
    int err = 0;
    bool ok = write_all(fd, bytes, err);
    if (ok && fsync(fd) != 0) {
        err = errno;
        ok = false;
    }
    if (ok && fchmod(fd, mode) != 0) {
        err = errno;
        ok = false;
    }
    if (close(fd) != 0 && ok) {
        err = errno;
        ok = false;
    }
    if (ok && rename(temp.c_str(), target->path.c_str()) != 0) {
        err = errno;
        ok = false;
    }
    if (!ok)
        unlink(temp.c_str());
    g_temporary_set = 0;
    if (!ok)
        return os_words(err);
    // The folder is not synced as well: should the system stop before it
    // writes the new name, the name still holds a whole file, the old one.
    return std::nullopt;
}

} // namespace virelle::exporting
