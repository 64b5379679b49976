#pragma once
// The C library's heap from one huge page.
//
// Everything small a run allocates (Qt's objects, fonts, the figure's
// vectors) comes from the C library's heap, which grows a 4 KiB page at a
// time. On the virtual machines we run on each such page costs 12-15 us at
// its first touch: the fixed-cost figure takes about 350 of them after
// main, the cylinder at its defaults about 670. A huge page of 2 MiB took
// 0.1-0.9 ms here, as much as 5 to 60 of them. So each program, first
// thing in main, has the heap's next 2 MiB start on a 2 MiB boundary and
// advises it to take a huge page (MADV_HUGEPAGE, which the kernel's
// "madvise" mode needs).
//
// With glibc's allocator only: it grows the heap once with a larger top
// pad (mallopt(M_TOP_PAD); the allocator then keeps its mmap threshold at
// 128 KiB instead of raising it as large blocks are freed), and holds a
// never-touched block below the boundary so that the next blocks start on
// it. Elsewhere (another C library, the sanitizers' allocators) it does
// nothing. It changes where blocks lie, never what they hold.

namespace virelle::memory {

// The start of the 2 MiB stretch the heap's next blocks come from, or
// nullptr when the heap could not be arranged (then the heap goes on as
// before, but for the mmap threshold). Only the first call does anything;
// call it first in main, before any other thread starts.
void* start_heap_on_huge_page() noexcept;

} // namespace virelle::memory
