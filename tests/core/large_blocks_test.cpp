// Large blocks: mapped on their own, aligned to 2 MiB and advised to take
// huge pages over their whole 2 MiB stretches; told apart from the C
// library's blocks when freed; pictures on them behave as any other. And the
// C library's heap, arranged to go on in a huge page.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include "memory/heap_pages.h"
#include "memory/large_blocks.h"
#include "support/process_runner.h"

using namespace virelle;
using memory::kHugePage;
using virelle::testing::Command;
using virelle::testing::command;
using virelle::testing::run;
using virelle::testing::run_in_child;
using virelle::testing::RunResult;

namespace {

// The line of /proc/self/smaps that starts with `field` ("VmFlags:") for
// the mapping that holds `at`.
std::string smaps_line_at(const void* at, const std::string& field)
{
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    const auto a = reinterpret_cast<std::uintptr_t>(at);
    while (std::getline(smaps, line)) {
        std::uintptr_t lo = 0, hi = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> lo >> dash >> hi && dash == '-') {
            inside = lo <= a && a < hi;
            continue;
        }
        if (inside && line.rfind(field, 0) == 0)
            return line;
    }
    return {};
}

bool advised_huge(const void* at)
{
    return smaps_line_at(at, "VmFlags:").find(" hg") != std::string::npos;
}

} // namespace

TEST(LargeBlocks, AreAlignedAdvisedOverWholeHugePagesAndGivenBack)
{
    struct Case {
        std::size_t bytes;
        std::size_t huge; // bytes from the start advised to take huge pages
    };
    // A tail of half a huge page or more gets one; a shorter one does not.
    const Case cases[] = {{kHugePage, kHugePage},
                          {kHugePage + kHugePage / 4, kHugePage},
                          {2 * kHugePage + kHugePage / 2, 3 * kHugePage},
                          {5 * kHugePage + 4096, 5 * kHugePage}};
    for (const Case& c : cases) {
        auto* block = static_cast<unsigned char*>(memory::allocate_large(c.bytes));
        ASSERT_NE(block, nullptr) << c.bytes;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kHugePage, 0u) << c.bytes;
        block[0] = 1;
        block[c.bytes - 1] = 2; // every byte asked for is there
        EXPECT_EQ(block[c.bytes / 2], 0) << c.bytes; // and reads as zero before it is written
        EXPECT_TRUE(advised_huge(block)) << c.bytes;
        EXPECT_TRUE(advised_huge(block + c.huge - 1)) << c.bytes;
        if (c.huge < c.bytes) {
            EXPECT_FALSE(advised_huge(block + c.huge)) << c.bytes;
        }
        EXPECT_TRUE(memory::free_large(block)) << c.bytes;
        EXPECT_FALSE(memory::free_large(block)) << c.bytes << ": freed twice";
    }
    EXPECT_EQ(memory::allocate_large(memory::kPooledBlock - 1), nullptr); // small blocks are the C library's
}

TEST(LargeBlocks, SmallerOnesShareChunksOfHugePagesAndAreReused)
{
    // Three blocks that fit one chunk side by side, without overlapping.
    const std::size_t sizes[] = {memory::kPooledBlock, 700 << 10, kHugePage - memory::kPooledBlock - (700 << 10)};
    std::vector<unsigned char*> blocks;
    for (const std::size_t bytes : sizes) {
        auto* b = static_cast<unsigned char*>(memory::allocate_large(bytes));
        ASSERT_NE(b, nullptr) << bytes;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % memory::kPoolUnit, 0u) << bytes;
        EXPECT_TRUE(advised_huge(b)) << bytes;
        std::fill(b, b + bytes, static_cast<unsigned char>(blocks.size() + 1));
        blocks.push_back(b);
    }
    for (std::size_t i = 0; i < blocks.size(); ++i)
        for (std::size_t j = 0; j < blocks.size(); ++j)
            if (i != j) {
                EXPECT_TRUE(blocks[j] + sizes[j] <= blocks[i] || blocks[i] + sizes[i] <= blocks[j]) << i << ", " << j;
            }
    for (std::size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(blocks[i][sizes[i] - 1], i + 1) << "block " << i << " was overwritten";
    // A block freed in the middle is the room for the next one of its size.
    EXPECT_FALSE(memory::free_large(blocks[1] + memory::kPoolUnit)); // not a block's start
    EXPECT_TRUE(memory::free_large(blocks[1]));
    EXPECT_FALSE(memory::free_large(blocks[1]));
    void* again = memory::allocate_large(sizes[1]);
    EXPECT_EQ(again, blocks[1]);
    for (void* b : {again, static_cast<void*>(blocks[0]), static_cast<void*>(blocks[2])})
        EXPECT_TRUE(memory::free_large(b));
}

TEST(LargeBlocks, TheKeptChunkIsGivenBackOnRequest)
{
    memory::release_kept_chunk(); // whatever was kept before
    // A block of a whole chunk fits only an empty one; freed, it leaves that
    // chunk empty and kept.
    auto* block = static_cast<unsigned char*>(memory::allocate_large(kHugePage - 1));
    ASSERT_NE(block, nullptr);
    block[0] = 1;
    ASSERT_TRUE(memory::free_large(block));
    unsigned char resident = 0;
    EXPECT_EQ(mincore(block, 4096, &resident), 0) << "the empty chunk is kept mapped";
    EXPECT_TRUE(memory::release_kept_chunk());
    errno = 0;
    EXPECT_EQ(mincore(block, 4096, &resident), -1) << "and unmapped once given back";
    EXPECT_EQ(errno, ENOMEM);
    EXPECT_FALSE(memory::release_kept_chunk()); // nothing kept now
}

TEST(LargeBlocks, OtherPointersAreNotTaken)
{
    void* small = std::malloc(64);
    // memalign can give a C library block on a 2 MiB boundary: still not ours.
    void* aligned = nullptr;
    ASSERT_EQ(posix_memalign(&aligned, kHugePage, 64), 0);
    EXPECT_FALSE(memory::free_large(small));
    EXPECT_FALSE(memory::free_large(aligned));
    EXPECT_FALSE(memory::free_large(nullptr));
    std::free(small);
    std::free(aligned);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Large C++ arrays, the builders' grids and rasters among them, take the
// same way without asking; small ones do not.
TEST(LargeBlocks, LargeCppAllocationsTakeHugePages)
{
    std::vector<double> large(kHugePage / sizeof(double) * 3);
    std::vector<double> small(1000);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(large.data()) % kHugePage, 0u);
    EXPECT_TRUE(advised_huge(large.data()));
    EXPECT_FALSE(advised_huge(small.data()));
    auto bytes = std::make_unique<unsigned char[]>(4 * kHugePage);
    EXPECT_TRUE(advised_huge(bytes.get()));
}
#endif

// The window program once hung here: a thread's first blocks grew the
// pool's list in that thread's own heap, which lies among the program's
// mappings; when the main thread grew the list again, freeing its old array
// came back to the pool while the pool's lock was held. Run in a child
// process, so that a hang fails the test instead of stopping the suite.
TEST(LargeBlocks, BlocksFromSeveralThreadsNeverWaitOnThemselves)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizer builds keep their own operator delete, which never comes back to the pool";
#endif
    const RunResult r = run_in_child(
        [] {
            // Mappings of the pool on both sides of the thread's heap: made
            // before it, they lie above it; large ones made after, below.
            std::vector<void*> held;
            for (const std::size_t pages : {1, 3, 8})
                held.push_back(memory::allocate_large(pages * kHugePage));
            bool arranged = false;
            std::thread([&held, &arranged] {
                void* first = std::malloc(64);
                const auto heap = reinterpret_cast<std::uintptr_t>(first);
                const auto at = [](void* b) { return reinterpret_cast<std::uintptr_t>(b); };
                const bool above = std::any_of(held.begin(), held.end(), [&](void* b) { return at(b) > heap; });
                bool below = false;
                for (int i = 0; i < 8 && !below; ++i) {
                    held.push_back(memory::allocate_large(256 * kHugePage)); // never touched
                    below = at(held.back()) < heap;
                }
                std::free(first);
                arranged = above && below;
                for (int i = 0; i < 7; ++i) // each a chunk of its own
                    held.push_back(memory::allocate_large(kHugePage - 1));
            }).join();
            if (!arranged)
                return 4;
            for (int i = 0; i < 40; ++i)
                held.push_back(memory::allocate_large(kHugePage - 1));
            bool all = true;
            for (void* b : held)
                all = memory::free_large(b) && all;
            return all ? 0 : 3;
        },
        20000);
    ASSERT_TRUE(r.started);
    if (!r.ended)
        FAIL() << "allocating from a second thread and then from the first hung";
    ASSERT_EQ(r.signal, 0);
    if (r.status == 4)
        GTEST_SKIP() << "the pool's mappings did not fall on both sides of the thread's heap";
    EXPECT_EQ(r.status, 0) << "a block was not taken back";
}

TEST(LargeBlocks, PicturesOnThemPaintCopyAndOutliveTheirCopies)
{
    for (const QSize size : {QSize(40, 30), QSize(1500, 1000)}) {
        QImage image = memory::new_image(size, QImage::Format_RGB32);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), size);
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.fillRect(QRect(10, 10, 5, 5), Qt::red);
        }
        QImage copy = image;
        image = QImage(); // the copy keeps the pixels alive
        EXPECT_EQ(copy.pixel(12, 12), qRgb(255, 0, 0));
        EXPECT_EQ(copy.pixel(size.width() - 1, size.height() - 1), qRgb(255, 255, 255));
        QImage detached = copy.copy();
        copy = QImage();
        EXPECT_EQ(detached.pixel(12, 12), qRgb(255, 0, 0));
    }
    EXPECT_TRUE(memory::new_image(QSize(0, 10), QImage::Format_RGB32).isNull());
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace {

std::uintptr_t heap_top()
{
    return reinterpret_cast<std::uintptr_t>(sbrk(0)) - mallinfo2().keepcost;
}

// Takes blocks from the heap until its top starts `below` bytes under a
// 2 MiB boundary (blocks that come from free ones elsewhere move nothing).
bool top_below_boundary(std::size_t below)
{
    for (int i = 0; i < 4000; ++i) {
        const std::uintptr_t top = heap_top();
        const std::uintptr_t target = ((top + below + kHugePage - 1) & ~(kHugePage - 1)) - below;
        std::size_t step = target - top;
        if (step == 0)
            return true;
        if (step < 64)
            step += kHugePage; // too short for a block: aim at the next boundary
        // Chunks of 16-byte multiples, never leaving less than a chunk to go.
        std::size_t chunk = std::min<std::size_t>(step, 64 << 10);
        if (step - chunk != 0 && step - chunk < 64)
            chunk -= 64;
        if (!std::malloc(chunk - sizeof(std::size_t)))
            return false;
    }
    return false;
}

std::string thp_setting()
{
    std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string s;
    std::getline(f, s);
    return s;
}

long vmstat(const std::string& name)
{
    std::ifstream f("/proc/vmstat");
    std::string key;
    long value = 0;
    while (f >> key >> value)
        if (key == name)
            return value;
    return -1;
}

long anon_huge_kib_at(const void* at)
{
    const std::string line = smaps_line_at(at, "AnonHugePages:");
    return line.empty() ? -1 : std::stol(line.substr(14));
}

// In a child process (the arrangement lasts for the process, and the
// suite's own heap should stay as it is): 0, or what went wrong.
int arranged_heap_check(std::size_t below)
{
    // Taken before: any block taken from the heap after the call lies in the
    // stretch.
    static unsigned char resident[kHugePage / 4096];
    if (!top_below_boundary(below))
        return 1;
    auto* stretch = static_cast<unsigned char*>(memory::start_heap_on_huge_page());
    if (!stretch)
        return 2;
    if (reinterpret_cast<std::uintptr_t>(stretch) % kHugePage != 0)
        return 3;
    // A huge page comes only where no page of the stretch is there yet.
    if (mincore(stretch, kHugePage, resident) != 0 ||
        std::any_of(std::begin(resident), std::end(resident), [](unsigned char r) { return r & 1; }))
        return 5;
    if (!advised_huge(stretch) || !advised_huge(stretch + kHugePage - 1) || advised_huge(stretch - 1) ||
        advised_huge(stretch + kHugePage))
        return 4;
    if (memory::start_heap_on_huge_page() != nullptr)
        return 6; // only the first call acts
    // The first block the heap's top gives starts the stretch (blocks before
    // it may come from free ones elsewhere), and blocks hold what is put in.
    const long fallbacks = vmstat("thp_fault_fallback");
    std::vector<unsigned char*> blocks;
    bool found = false;
    for (int i = 0; i < 64 && !found; ++i) {
        blocks.push_back(static_cast<unsigned char*>(std::malloc(100 << 10)));
        found = blocks.back() == stretch;
    }
    if (!found)
        return 7;
    for (std::size_t i = 0; i < blocks.size(); ++i)
        std::fill_n(blocks[i], 100 << 10, static_cast<unsigned char>(i + 1));
    for (std::size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i][0] != i + 1 || blocks[i][(100 << 10) - 1] != i + 1)
            return 8;
    // Where the kernel gives huge pages on advice and had one to give.
    if (thp_setting().find("[never]") == std::string::npos && vmstat("thp_fault_fallback") == fallbacks &&
        anon_huge_kib_at(stretch) <= 0)
        return 9;
    for (unsigned char* b : blocks)
        std::free(b);
    return 0;
}

} // namespace
#endif

TEST(HeapPages, TheHeapGoesOnFromAHugePage)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "only the C library's own allocator is arranged";
#else
    const char* const why[] = {"",
                               "the test could not move the heap's top",
                               "the heap was not arranged",
                               "the stretch is not on a 2 MiB boundary",
                               "the stretch is not what is advised",
                               "a page of the stretch is there already",
                               "a second call acted again",
                               "the heap's top did not give the stretch's start",
                               "blocks lost what was put in them",
                               "the stretch took no huge page"};
    // Each check runs in a fresh copy of this program that runs this test
    // alone: a heap that earlier tests have used (here, and so in a fork of
    // this process) may hold free blocks, on which the arrangement rightly
    // gives up.
    if (const char* asked = std::getenv("VIRELLE_HEAP_CHECK_BELOW"))
        _exit(arranged_heap_check(std::strtoull(asked, nullptr, 10)));
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    // The heap's top just under a boundary, where growing the heap touches
    // pages beyond it, and farther down.
    for (const std::size_t below : {std::size_t{4096}, std::size_t{40} << 10, std::size_t{100} << 10,
                                    std::size_t{200} << 10, std::size_t{1} << 20}) {
        Command check = command(self, {QStringLiteral("--gtest_filter=HeapPages.TheHeapGoesOnFromAHugePage")});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VIRELLE_HEAP_CHECK_BELOW"), QString::number(below));
        check.env = env;
        const RunResult r = run(check);
        ASSERT_TRUE(r.ended) << below;
        ASSERT_EQ(r.signal, 0) << below;
        const int code = r.status;
        EXPECT_EQ(code, 0) << "top " << below
                           << " bytes under a boundary: " << (code > 0 && code < 10 ? why[code] : "");
    }
#endif
}
