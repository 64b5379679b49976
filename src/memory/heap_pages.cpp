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
constexpr std::size_t kMinChunk = 32;
// Below the allocator's mmap threshold (at least 128 KiB), so that these
// come from the heap. Each block of the gap touches the page of its header:
// the larger they are, the fewer.
constexpr std::size_t kPiece = std::size_t{64} << 10;
constexpr std::size_t kGapPiece = std::size_t{120} << 10;
constexpr std::size_t kMostPieces = 64;
constexpr int kDefaultTopPad = 128 << 10; // glibc's own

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

// Held for the life of the process: freed, they would be the heap's next
// blocks again, below the boundary.
std::array<void*, 32> gap_blocks{};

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
    // hold pages used before) and past every page touched since, and the
    // blocks of the gap below it make the next block start on it.
    const std::uintptr_t fresh = std::max({top, touched, end_before});
    const std::uintptr_t stretch = (fresh + 2 * 4096 + kHugePage - 1) & ~(kHugePage - 1);
    if (stretch + kHugePage > heap_end())
        return give_up();
    std::uintptr_t at = top;
    std::size_t held = 0;
    bool placed = true;
    while (at < stretch - kHeader) {
        const std::size_t left = stretch - kHeader - at;
        const std::size_t pieces_left = (left + kGapPiece - 1) / kGapPiece;
        // Even pieces of 16-byte multiples, the last taking what remains, none
        // below the smallest chunk.
        const std::size_t chunk =
            pieces_left == 1 ? left : std::max<std::size_t>((left / pieces_left) & ~std::size_t{15}, kMinChunk);
        if (held == gap_blocks.size()) {
            placed = false;
            break;
        }
        void* block = std::malloc(request_for(chunk));
        if (!block) {
            placed = false;
            break;
        }
        gap_blocks[held++] = block;
        if (address(block) - kHeader != at) { // not from the top: the heap is not as expected
            placed = false;
            break;
        }
        at += chunk;
    }
    if (!placed) {
        while (held > 0)
            std::free(gap_blocks[--held]);
        return give_up();
    }
    // The top may now shrink to one stretch beyond its start, no further.
    mallopt(M_TOP_PAD, static_cast<int>(kHugePage + kPiece));
    void* start = reinterpret_cast<void*>(stretch);
    return madvise(start, kHugePage, MADV_HUGEPAGE) == 0 ? start : nullptr;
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
