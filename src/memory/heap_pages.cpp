#include "memory/heap_pages.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define VIRELLE_HEAP_PAGES 1
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "memory/large_blocks.h"

namespace virelle::memory {

#if defined(VIRELLE_HEAP_PAGES)

namespace {

// glibc's chunk layout on 64-bit systems: a block's chunk starts 16 bytes
// before it, chunks are multiples of 16 and at least 32 bytes.
constexpr std::uintptr_t kHeader = 16;
// Below the allocator's mmap threshold (at least 128 KiB), so that these
// come from the heap.
constexpr std::size_t kPiece = std::size_t{64} << 10;
constexpr std::size_t kMostPieces = 64;
constexpr int kDefaultTopPad = 128 << 10; // glibc's own
constexpr int kDefaultMmapThreshold = 128 << 10; // glibc's first

std::uintptr_t address(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p);
}

std::uintptr_t heap_end()
{
    return address(sbrk(0));
}

// A request whose chunk is exactly `chunk` bytes (a multiple of 16, at least 32).
std::size_t request_for(std::size_t chunk)
{
    return chunk - sizeof(std::size_t);
}

// Held for the life of the process: freed, it would be the heap's next
// blocks again, below the boundary.
void* gap_block = nullptr;

void* arrange()
{
    // Room for a whole aligned stretch beyond the heap's end, whatever its
    // alignment, when the heap next grows (by this less what its top held).
    if (mallopt(M_TOP_PAD, static_cast<int>(2 * kHugePage + 8 * kPiece)) != 1)
        return nullptr;
    const auto give_up = [] {
        mallopt(M_TOP_PAD, kDefaultTopPad);
        return nullptr;
    };
    const std::uintptr_t end_before = heap_end();
    std::array<void*, kMostPieces> pieces{};
    std::size_t taken = 0;
    while (taken < kMostPieces && heap_end() == end_before) {
        pieces[taken] = std::malloc(kPiece);
        if (!pieces[taken])
            break;
        ++taken;
    }
    const bool grew = heap_end() != end_before;
    // The pieces carved from the top lie side by side up to the last one;
    // given back, they are the top again, from the lowest of them. Past the
    // last one the allocator wrote the top's header: the highest page touched.
    std::uintptr_t top = 0, touched = 0;
    if (grew && taken > 0) {
        std::array<void*, kMostPieces> by_address = pieces;
        const auto last = by_address.begin() + static_cast<std::ptrdiff_t>(taken);
        std::sort(by_address.begin(), last, [](void* a, void* b) { return address(a) < address(b); });
        std::size_t low = taken - 1;
        // An in-use chunk's usable size is its size less one size field.
        while (low > 0 &&
               address(by_address[low - 1]) + malloc_usable_size(by_address[low - 1]) + sizeof(std::size_t) ==
                   address(by_address[low]))
            --low;
        top = address(by_address[low]) - kHeader;
        touched = address(by_address[taken - 1]) + malloc_usable_size(by_address[taken - 1]) + kHeader;
    }
    for (std::size_t i = taken; i-- > 0;)
        std::free(pieces[i]);
    if (!grew || top == 0)
        return give_up();

    // A huge page can only come to a stretch none of whose pages is there
    // yet: it starts past the heap's end before it grew (the top below may
    // hold pages used before) and past every page touched since; a block
    // over the gap below it makes the next block start on it.
    const std::uintptr_t fresh = std::max({top, touched, end_before});
    const std::uintptr_t stretch = (fresh + 2 * 4096 + kHugePage - 1) & ~(kHugePage - 1);
    if (stretch + kHugePage > heap_end())
        return give_up();
    // One block, never touched, holds the gap: taken from the heap with the
    // mmap threshold raised for it, and set back to glibc's first value
    // (after the top pad it would not rise any more anyway).
    const std::size_t gap = stretch - kHeader - top;
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(gap + kHugePage));
    gap_block = std::malloc(request_for(gap));
    mallopt(M_MMAP_THRESHOLD, kDefaultMmapThreshold);
    if (!gap_block || address(gap_block) - kHeader != top) { // not from the top: the heap is not as expected
        std::free(gap_block);
        gap_block = nullptr;
        return give_up();
    }
    void* start = reinterpret_cast<void*>(stretch);
    if (madvise(start, kHugePage, MADV_HUGEPAGE) != 0) { // a kernel without huge pages
        std::free(gap_block);
        gap_block = nullptr;
        return give_up();
    }
    // The top may now shrink to one stretch beyond its start, no further.
    mallopt(M_TOP_PAD, static_cast<int>(kHugePage + kPiece));
    return start;
}

} // namespace

void* start_heap_on_huge_page() noexcept
{
    static bool done = false;
    if (done)
        return nullptr;
    done = true;
    return arrange();
}

#else

void* start_heap_on_huge_page() noexcept
{
    return nullptr;
}

#endif

} // namespace virelle::memory
