// Storing a file's bytes: what replaces what, what is refused, and what a
// failure leaves behind (the old file, and no temporary).

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "export/file_store.h"
#include "support/file_helpers.h"

using virelle::exporting::kReadOnlyFile;
using virelle::exporting::store_file;
using virelle::exporting::target_problem;
using virelle::testing::entries_in;
using virelle::testing::read_file;
using virelle::testing::write_file;

namespace {

// The span leaves out the terminating null and owns nothing, so the argument has to outlive it, as
// the string literals passed here do.
std::span<const char> text(const char* s)
{
    return {s, std::strlen(s)};
}

// File type of the path itself. lstat does not follow a final symbolic link, so a link answers
// S_IFLNK whatever it leads to, and a path that cannot be examined answers 0, which matches no
// type.
mode_t kind(const std::string& path)
{
    struct stat st { };
    return lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// A file size limit for this process while it lives; writing past it fails
// with EFBIG instead of a signal.
struct SizeLimit {
    explicit SizeLimit(rlim_t bytes)
    {
        // The old limits are read first because the new ones are a copy with just the soft limit
        // changed. Keeping the hard limit lets the destructor raise the soft one again without
        // privileges. SIGXFSZ is ignored before the limit drops, since its default action would
        // end the test process.
        getrlimit(RLIMIT_FSIZE, &old);
        handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = old;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~SizeLimit()
    {
        // Undone in reverse: the limit goes back up before the signal regains its old handler.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, handler);
    }
    SizeLimit(const SizeLimit&) = delete;
    SizeLimit& operator=(const SizeLimit&) = delete;
    rlimit old{};
    void (*handler)(int) = nullptr;
};

} // namespace

TEST(FileStore, ReplacesTheFileAndLeavesNothingElse)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("f.png").toStdString();
    ASSERT_TRUE(write_file(path, "old"));
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    EXPECT_EQ(store_file(path, text("new contents")), std::nullopt);
    EXPECT_EQ(read_file(path), "new contents");
    struct stat st { };
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "a replaced file keeps its permissions";
    EXPECT_EQ(entries_in(dir.path()), QStringList{"f.png"});

    // A new file gets what the umask allows.
    const mode_t mask = umask(027);
    const std::string fresh = dir.filePath("fresh.png").toStdString();
    EXPECT_EQ(store_file(fresh, text("x")), std::nullopt);
    // The umask belongs to the whole process, so it goes back before an assertion can leave the
    // test early.
    umask(mask);
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    // The usual 0666 for a new file, with the bits of 027 cleared, comes to 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(FileStore, TargetsThatAreNotRegularFilesAreRefusedAndLeftAlone)
{
    QTemporaryDir dir;
    const auto at = [&](const char* name) { return dir.filePath(name).toStdString(); };
    // A blocking open of a pipe for writing waits for a reader, and this one has none, so a store
    // that opened its target outright would hang here.
    ASSERT_EQ(mkfifo(at("pipe.png").c_str(), 0644), 0);
    ASSERT_EQ(symlink("pipe.png", at("to-pipe.png").c_str()), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.png"));
    // A device node: our own as root (so nothing real is at stake), else the
    // system's null device, which only root could replace.
    std::string device = "/dev/null";
    if (geteuid() == 0 && mknod(at("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        device = at("null");
    ASSERT_EQ(symlink(device.c_str(), at("to-device.png").c_str()), 0);
    // Taken once all the nodes exist, so the comparison at the end shows both leftovers and
    // losses.
    const QStringList before = entries_in(dir.path());

    struct Case {
        const char* name;
        const char* cause;
        // Type that the path itself keeps. For the links it is S_IFLNK, while the cause names what
        // they lead to.
        mode_t still;
    };
    const Case cases[] = {
        {"pipe.png", "Not a regular file (a named pipe)", S_IFIFO},
        {"to-pipe.png", "Not a regular file (a named pipe)", S_IFLNK},
        {"to-device.png", "Not a regular file (a device)", S_IFLNK},
        {"folder.png", "Is a directory", S_IFDIR},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store_file(at(c.name), text("new")), std::string(c.cause)) << c.name;
        EXPECT_EQ(kind(at(c.name)), c.still) << c.name;
    }
    // The loop looked at the links without following them; these two check that the pipe and the
    // device behind them also survived.
    EXPECT_EQ(kind(at("pipe.png")), static_cast<mode_t>(S_IFIFO));
    EXPECT_EQ(kind(device), static_cast<mode_t>(S_IFCHR));
    EXPECT_EQ(entries_in(dir.path()), before);
}

TEST(FileStore, ALinkToAFileKeepsTheLinkAndUpdatesTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
    const std::string real = dir.filePath("real/fig.png").toStdString();
    const std::string link = dir.filePath("fig.png").toStdString();
    ASSERT_TRUE(write_file(real, "old"));
    ASSERT_EQ(symlink("real/fig.png", link.c_str()), 0);
    EXPECT_EQ(store_file(link, text("new")), std::nullopt);
    EXPECT_EQ(kind(link), static_cast<mode_t>(S_IFLNK));
    EXPECT_EQ(read_file(real), "new");
    EXPECT_EQ(entries_in(dir.filePath("real")), QStringList{"fig.png"});

    // A link to a file not yet there makes it there, as writing through it would.
    const std::string ghost = dir.filePath("ghost.png").toStdString();
    ASSERT_EQ(symlink("real/made.png", ghost.c_str()), 0);
    EXPECT_EQ(store_file(ghost, text("made")), std::nullopt);
    EXPECT_EQ(kind(ghost), static_cast<mode_t>(S_IFLNK));
    EXPECT_EQ(read_file(dir.filePath("real/made.png").toStdString()), "made");
}

TEST(FileStore, FailuresNameTheCauseAndKeepTheOldFile)
{
    QTemporaryDir dir;
    const std::string target = dir.filePath("keep.png").toStdString();
    ASSERT_TRUE(write_file(target, "old contents"));
    // Longer than the 40960 bytes of the largest limit below, so that limit is met part of the way
    // through the data.
    const std::string big(100000, 'x');
    struct Case {
        std::string path;
        rlim_t limit; // 0: none
        const char* cause;
    };
    const Case cases[] = {
        {dir.filePath("missing/f.png").toStdString(), 0, "Folder does not exist"},
        {dir.filePath("keep.png/f.png").toStdString(), 0, "Not a directory"},
        {"", 0, "No file name"},
        {target, 1, "File too large"}, // not even the first byte fits
        {target, 40 * 1024, "File too large"}, // the disk fills up half-way
    };
    for (const Case& c : cases) {
        std::optional<std::string> cause;
        {
            // Built in place because SizeLimit cannot be copied, and gone at the closing brace, so
            // the checks below run under the normal limit.
            std::optional<SizeLimit> limit;
            // Since 0 already means no limit, the table writes 1 for a limit of zero bytes; 40960
            // goes through unchanged.
            if (c.limit)
                limit.emplace(c.limit == 1 ? 0 : c.limit);
            cause = store_file(c.path, std::span<const char>(big.data(), big.size()));
        }
        EXPECT_EQ(cause, std::string(c.cause)) << c.path;
        EXPECT_EQ(read_file(target), "old contents") << c.path;
        EXPECT_EQ(entries_in(dir.path()), QStringList{"keep.png"}) << c.path;
    }
}

TEST(FileStore, AReadOnlyFileIsRefusedUnlessItsReplacementIsAskedFor)
{
    QTemporaryDir dir;
    const std::string target = dir.filePath("locked.png").toStdString();
    ASSERT_TRUE(write_file(target, "old contents"));
    ASSERT_EQ(chmod(target.c_str(), 0444), 0);
    const std::string bytes = "new contents";
    const std::span<const char> span(bytes.data(), bytes.size());

    // Refused to root as well: the file has no write bit for anyone.
    EXPECT_EQ(target_problem(target), std::string(kReadOnlyFile));
    EXPECT_EQ(store_file(target, span), std::string(kReadOnlyFile));
    EXPECT_EQ(read_file(target), "old contents");
    EXPECT_EQ(entries_in(dir.path()), QStringList{"locked.png"});

    // With true, the missing write bits no longer count as a problem; the mode itself survives the
    // replacement, as the last check shows.
    EXPECT_EQ(target_problem(target, true), std::nullopt);
    EXPECT_EQ(store_file(target, span, true), std::nullopt);
    EXPECT_EQ(read_file(target), "new contents");
    struct stat st { };
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}
