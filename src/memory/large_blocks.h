#pragma once
// Memory for the program's large arrays (sample grids, rasters, pictures,
// the 3-D cells, the PNG encoder's rows), in 2 MiB pages where the kernel
// gives them.
//
// A run touches every page of these arrays once, and on virtual machines the
// first touch of each fresh 4 KiB page costs tens of microseconds: a 400 dpi
// picture is thousands of such pages, a 1 MiB buffer hundreds. Marked for
// transparent huge pages (MADV_HUGEPAGE, which the kernel's "madvise" mode
// needs), one fault brings 512 pages at once, for a few hundred microseconds.
//
// Blocks of kLargeBlock bytes or more are mapped on their own, aligned to
// 2 MiB; only their whole 2 MiB stretches are marked (a tail of half a huge
// page or more counts as one), so that a block holds little memory it never
// touches, and a block goes back to the system when it is freed. Blocks from
// kPooledBlock up to kLargeBlock share 2 MiB chunks of huge pages, each a
// run of kPoolUnit units; an empty chunk goes back to the system, but for
// one kept for the next block.
//
// Every C++ allocation of that size goes this way (operator new is replaced in
// large_blocks.cpp); pictures get it through new_image().

#include <cstddef>

#include <QImage>
#include <QSize>

namespace virelle::memory {

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;
inline constexpr std::size_t kLargeBlock = kHugePage;
inline constexpr std::size_t kPooledBlock = std::size_t{128} << 10;
inline constexpr std::size_t kPoolUnit = std::size_t{16} << 10;

// A block of `bytes` (at least kPooledBlock); blocks of kLargeBlock or more
// start at a 2 MiB boundary and read as zeros. nullptr when there is no room
// for it or when too many are held already.
void* allocate_large(std::size_t bytes) noexcept;

// Gives back a block of allocate_large and returns true; false (and nothing
// done) for any other pointer.
bool free_large(void* block) noexcept;

// Gives the empty chunk kept for the next pooled block back to the system;
// true when there was one. The benchmarks call it between iterations so that
// each pays for fresh pages, as a new process does, instead of reusing pages
// the previous iteration touched.
bool release_kept_chunk() noexcept;

// A new picture of `size` in `format`, its pixels not set, its memory from
// allocate_large when it is that large. Null when there is no memory for it.
QImage new_image(QSize size, QImage::Format format);

} // namespace virelle::memory
