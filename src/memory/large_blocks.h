#pragma once
// Memory for the program's large arrays (sample grids, rasters, pictures,
// the 3-D cells), in 2 MiB pages where the kernel gives them.
//
// A run touches every page of these arrays once, and on virtual machines the
// first touch of each fresh 4 KiB page costs tens of microseconds: a 400 dpi
// picture is thousands of such pages. Blocks of kLargeBlock bytes or more are
// therefore mapped on their own, aligned to 2 MiB and marked for transparent
// huge pages (MADV_HUGEPAGE, which the kernel's "madvise" mode needs), so that
// one fault brings 512 pages at once. Only the whole 2 MiB stretches of a
// block are marked; its tail keeps small pages, so that a block never holds
// more memory than it touches. A block is given back to the system when it is
// freed.
//
// Every C++ allocation of that size goes this way (operator new is replaced in
// large_blocks.cpp); pictures get it through new_image().

#include <cstddef>

#include <QImage>
#include <QSize>

namespace virelle::memory {

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;
inline constexpr std::size_t kLargeBlock = kHugePage;

// A block of `bytes` (at least kLargeBlock) aligned to kHugePage, its pages
// not yet touched (they read as zeros); nullptr when there is no room for it
// or when too many are held already.
void* allocate_large(std::size_t bytes) noexcept;

// Gives back a block of allocate_large and returns true; false (and nothing
// done) for any other pointer.
bool free_large(void* block) noexcept;

// A new picture of `size` in `format`, its pixels not set. Large pictures
// take their memory from allocate_large. Null when there is no memory for it.
QImage new_image(QSize size, QImage::Format format);

} // namespace virelle::memory
