// virelle-render as a process under limits on threads and on address space:
// it paints on its own thread alone (plot/painting_thread.h), so a limit that
// leaves no room for another thread changes nothing, and running out of
// memory is a message and status 1, never a hang or an abort.

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/file_helpers.h"
#include "support/process_runner.h"

using virelle::testing::Command;
using virelle::testing::command;
using virelle::testing::files_in;
using virelle::testing::read_file;
using virelle::testing::run;
using virelle::testing::RunResult;
using virelle::testing::write_file;

namespace {

constexpr uid_t kNobody = 65534;
// The status of a child that could not be confined as asked.
constexpr int kNotConfined = 121;
// A run that has not ended by then waits for something that never comes.
constexpr int kPatienceMs = 60000;

// The renderer, confined by `confine` in the child before it starts.
RunResult render_confined(const QStringList& args, const std::function<void()>& confine)
{
    Command c = command(QStringLiteral(VIRELLE_RENDER_BINARY), args);
    c.in_child = confine;
    c.patience_ms = kPatienceMs;
    return run(c);
}

// Tasks (threads) that Linux counts against `uid`'s RLIMIT_NPROC: those
// whose real user it is.
rlim_t tasks_of(uid_t uid)
{
    rlim_t n = 0;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!pid.front().isDigit())
            continue;
        const QDir tasks(proc.filePath(pid + QStringLiteral("/task")));
        for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile status(tasks.filePath(tid + QStringLiteral("/status")));
            if (!status.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("Uid:")) {
                    const auto ids = line.mid(4).simplified().split(' ');
                    n += !ids.isEmpty() && ids.front().toUInt() == uid;
                    break;
                }
        }
    }
    return n;
}

// No thread can be started: the child runs as nobody with room for the
// processes nobody has and itself, no more.
std::function<void()> as_nobody_without_threads()
{
    const rlim_t limit = tasks_of(kNobody) + 1;
    return [limit] {
        const rlimit r{limit, limit};
        if (setrlimit(RLIMIT_NPROC, &r) != 0 || setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 ||
            setuid(kNobody) != 0)
            _exit(kNotConfined);
    };
}

// No thread can be started: a thread's stack (as large as the stack limit)
// would need more address space than the process may have.
std::function<void()> without_room_for_a_thread()
{
    return [] {
        const rlimit stack{rlim_t{4} << 30, rlim_t{4} << 30};
        const rlimit space{rlim_t{3} << 30, rlim_t{3} << 30};
        if (setrlimit(RLIMIT_STACK, &stack) != 0 || setrlimit(RLIMIT_AS, &space) != 0)
            _exit(kNotConfined);
    };
}

// Address space of `mb` MB, too little for some runs.
std::function<void()> address_space(rlim_t mb)
{
    return [mb] {
        rlimit r{};
        getrlimit(RLIMIT_AS, &r);
        r.rlim_cur = mb << 20;
        if (setrlimit(RLIMIT_AS, &r) != 0)
            _exit(kNotConfined);
    };
}

constexpr bool kSanitized =
#if defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif

// Pictures whose fills Qt would hand to its thread pool (translucent panes
// and thick strokes of 96 spans and more), in a raster format each.
struct Picture {
    const char* name;
    QStringList args;
    const char* ext;
};

const Picture kPictures[] = {
    {"cylinder", {"hsv3d", "--dpi", "100"}, "png"},
    {"cylinder", {"hsv3d", "--dpi", "100"}, "jpg"},
    {"Yxy with overlays", {"yxy", "--gamut", "srgb", "--planckian"}, "png"},
    {"Yxy with overlays", {"yxy", "--gamut", "srgb", "--planckian"}, "jpg"},
};

} // namespace

TEST(RenderLimits, WithNoThreadToSpareThePicturesAreWrittenAsEver)
{
    struct Confinement {
        const char* name;
        std::function<void()> confine;
    };
    std::vector<Confinement> confinements;
    if (geteuid() == 0)
        confinements.push_back({"as nobody, no process to spare", as_nobody_without_threads()});
    if (!kSanitized) // AddressSanitizer reserves terabytes: a limit on address space means nothing there
        confinements.push_back({"no address space for a thread's stack", without_room_for_a_thread()});
    if (confinements.empty())
        GTEST_SKIP() << "only root can run a child as another user, and the sanitizers leave no address limit";

    for (const Picture& picture : kPictures) {
        QTemporaryDir dir;
        const QString reference = dir.filePath(QStringLiteral("reference.") + picture.ext);
        const RunResult plain = render_confined(picture.args + QStringList{"-o", reference}, [] {});
        ASSERT_EQ(plain.status, 0) << picture.name << ": " << plain.err.toStdString();
        for (const Confinement& c : confinements) {
            const std::string what = std::string(picture.name) + " " + picture.ext + ", " + c.name;
            QTemporaryDir out;
            ASSERT_EQ(chown(QFile::encodeName(out.path()).constData(), kNobody, kNobody), 0) << std::strerror(errno);
            const QString target = out.filePath(QStringLiteral("p.") + picture.ext);
            const RunResult r = render_confined(picture.args + QStringList{"-o", target}, c.confine);
            ASSERT_TRUE(r.ended) << what << ": still painting after " << kPatienceMs / 1000 << " s";
            ASSERT_NE(r.status, kNotConfined) << what << ": the child could not be confined";
            EXPECT_EQ(r.status, 0) << what << ": " << r.err.toStdString();
            EXPECT_EQ(read_file(target), read_file(reference)) << what;
        }
    }
}

TEST(RenderLimits, InLittleAddressSpaceThePictureIsWrittenOrTheOldFileKept)
{
    if (kSanitized)
        GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space; a limit on it means nothing here";
    for (const Picture& picture : kPictures) {
        QTemporaryDir dir;
        const QString reference = dir.filePath(QStringLiteral("reference.") + picture.ext);
        ASSERT_EQ(render_confined(picture.args + QStringList{"-o", reference}, [] {}).status, 0) << picture.name;
        const QString target = dir.filePath(QStringLiteral("p.") + picture.ext);
        for (const rlim_t mb : {rlim_t{100}, rlim_t{120}, rlim_t{150}}) {
            const std::string what =
                std::string(picture.name) + " " + picture.ext + " in " + std::to_string(mb) + " MB";
            ASSERT_TRUE(write_file(target, "OLD\n"));
            const RunResult r = render_confined(picture.args + QStringList{"-o", target}, address_space(mb));
            ASSERT_TRUE(r.ended) << what << ": still painting after " << kPatienceMs / 1000 << " s";
            ASSERT_NE(r.status, kNotConfined) << what << ": the child could not be confined";
            if (r.status == 0) {
                EXPECT_EQ(read_file(target), read_file(reference)) << what;
            } else {
                EXPECT_EQ(r.status, 1) << what << ": " << r.err.toStdString();
                EXPECT_TRUE(r.err.contains(QStringLiteral("not enough memory")) ||
                            r.err.contains(QStringLiteral("could not be loaded")))
                    << what << ": " << r.err.toStdString();
                EXPECT_EQ(read_file(target), QByteArray("OLD\n")) << what;
            }
            EXPECT_EQ(files_in(dir.path()).size(), 2) << what << ": " << files_in(dir.path()).join(' ').toStdString();
        }
    }
}

TEST(RenderLimits, RunningOutOfMemoryWritingAVectorFileKeepsTheOldOne)
{
    // Qt's PDF and SVG writers hold the whole file in memory and compress or
    // copy it at the end; the largest cylinder runs out there in these limits
    // (the SVG needs more), before or while the painter ends.
    if (kSanitized)
        GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space; a limit on it means nothing here";
    const QStringList cylinder{"hsv3d",           "--set", "theta_resolution=180", "--set",
                               "r_resolution=50", "--set", "z_resolution=50"};
    struct Case {
        const char* ext;
        const char* told;
        rlim_t mb;
    };
    const Case cases[] = {
        {"pdf", "not enough memory to write the PDF file", 150},
        {"pdf", "not enough memory to write the PDF file", 180},
        {"svg", "not enough memory to write the SVG file", 200},
        {"svg", "not enough memory to write the SVG file", 230},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const std::string what = std::string(c.ext) + " in " + std::to_string(c.mb) + " MB";
        const QString target = dir.filePath(QStringLiteral("c.") + c.ext);
        const QByteArray old = QByteArray("%OLD ") + c.ext + "\n";
        ASSERT_TRUE(write_file(target, old));
        const RunResult r = render_confined(cylinder + QStringList{"-o", target}, address_space(c.mb));
        ASSERT_TRUE(r.ended) << what;
        EXPECT_EQ(r.status, 1) << what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("cannot write \"") + target + "\": " + c.told))
            << what << ": " << r.err.toStdString();
        EXPECT_EQ(read_file(target), old) << what;
        EXPECT_EQ(files_in(dir.path()), QStringList{QStringLiteral("c.") + c.ext}) << what;
        QFile::remove(target);
    }
}
