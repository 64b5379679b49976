#include "memory/large_blocks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <sys/mman.h>

namespace virelle::memory {

namespace {

// The blocks held, to tell them from the C library's at free time. A program
// run holds a few dozen at most; beyond the table's size blocks come from
// malloc as before.
struct Mapping {
    void* block = nullptr;
    void* base = nullptr;
    std::size_t length = 0;
};

struct Table {
    std::mutex lock;
    std::array<Mapping, 256> rows{};
};

Table& table()
{
    // Never destroyed: blocks may be freed by static destructors after main.
    static Table* t = new (std::malloc(sizeof(Table))) Table;
    return *t;
}

std::size_t round_up(std::size_t v, std::size_t to)
{
    return (v + to - 1) / to * to;
}

} // namespace

void* allocate_large(std::size_t bytes) noexcept
{
    if (bytes < kLargeBlock || bytes > (std::size_t{1} << 46))
        return nullptr;
    // A tail of half a huge page or more is worth a huge page of its own;
    // a shorter one stays in small pages, so the block holds at most what
    // it touches.
    const std::size_t whole = bytes / kHugePage * kHugePage;
    const std::size_t huge = bytes - whole >= kHugePage / 2 ? whole + kHugePage : whole;
    const std::size_t used = std::max(huge, round_up(bytes, 4096));
    const std::size_t length = used + kHugePage; // room to align the start
    void* base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return nullptr;
    const auto start = round_up(reinterpret_cast<std::uintptr_t>(base), kHugePage);
    void* block = reinterpret_cast<void*>(start);
    Table& t = table();
    {
        const std::lock_guard<std::mutex> hold(t.lock);
        Mapping* free_row = nullptr;
        for (Mapping& m : t.rows)
            if (!m.block) {
                free_row = &m;
                break;
            }
        if (!free_row) {
            ::munmap(base, length);
            return nullptr;
        }
        *free_row = {block, base, length};
    }
    ::madvise(block, huge, MADV_HUGEPAGE);
    return block;
}

bool free_large(void* block) noexcept
{
    if (!block || (reinterpret_cast<std::uintptr_t>(block) & (kHugePage - 1)) != 0)
        return false;
    Table& t = table();
    Mapping found;
    {
        const std::lock_guard<std::mutex> hold(t.lock);
        for (Mapping& m : t.rows)
            if (m.block == block) {
                found = m;
                m = Mapping{};
                break;
            }
    }
    if (!found.block)
        return false;
    ::munmap(found.base, found.length);
    return true;
}

QImage new_image(QSize size, QImage::Format format)
{
    if (size.isEmpty())
        return {};
    const QImage probe(1, 1, format);
    const int depth = probe.depth();
    const qsizetype line = (static_cast<qsizetype>(size.width()) * depth + 31) / 32 * 4;
    const double bytes = static_cast<double>(line) * size.height();
    if (depth <= 0 || bytes < static_cast<double>(kLargeBlock) || bytes > 0x7fffffff)
        return QImage(size, format);
    void* block = allocate_large(static_cast<std::size_t>(bytes));
    if (!block)
        return QImage(size, format);
    return QImage(
        static_cast<uchar*>(block), size.width(), size.height(), line, format, [](void* b) { free_large(b); }, block);
}

} // namespace virelle::memory

// Every C++ allocation of a large block takes the way above; the rest goes to
// malloc as it would anyway. Sanitizer builds keep their own allocator.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

void* operator new(std::size_t bytes)
{
    if (bytes >= virelle::memory::kLargeBlock)
        if (void* p = virelle::memory::allocate_large(bytes))
            return p;
    for (;;) {
        if (void* p = std::malloc(bytes ? bytes : 1))
            return p;
        const std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void* operator new[](std::size_t bytes)
{
    return ::operator new(bytes);
}

void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(bytes);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept
{
    return ::operator new(bytes, std::nothrow);
}

void operator delete(void* p) noexcept
{
    if (!virelle::memory::free_large(p))
        std::free(p);
}

void operator delete[](void* p) noexcept
{
    ::operator delete(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    ::operator delete(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    ::operator delete(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    ::operator delete(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    ::operator delete(p);
}

#endif
