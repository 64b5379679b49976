#include "memory/large_blocks.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <sys/mman.h>

namespace virelle::memory {

namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kUnits = kHugePage / kPoolUnit; // units of a pool chunk
static_assert(kUnits == 128, "a chunk's units are two 64-bit words");

// A 2 MiB chunk of huge pages shared by pooled blocks, each a run of units.
struct Chunk {
    unsigned char* base = nullptr;
    std::uint64_t used[2] = {0, 0}; // one bit per unit
    std::uint8_t length[kUnits] = {}; // at a block's first unit, its units
    int blocks = 0;
    Chunk* next = nullptr; // in the pool's list

    bool unit_used(std::size_t u) const { return (used[u / 64] >> (u % 64)) & 1u; }
    void mark(std::size_t first, std::size_t count, bool on)
    {
        for (std::size_t u = first; u < first + count; ++u) {
            const std::uint64_t bit = std::uint64_t{1} << (u % 64);
            used[u / 64] = on ? used[u / 64] | bit : used[u / 64] & ~bit;
        }
    }
    // The first run of `count` free units, or kUnits when there is none.
    std::size_t find_free(std::size_t count) const
    {
        std::size_t run = 0;
        for (std::size_t u = 0; u < kUnits; ++u) {
            run = unit_used(u) ? 0 : run + 1;
            if (run == count)
                return u + 1 - count;
        }
        return kUnits;
    }
};

// What starts at a 2 MiB boundary: a large block mapped on its own, or a
// pool chunk.
struct Entry {
    std::uintptr_t key = 0; // the boundary; 0: a free slot
    void* base = nullptr; // the mapping, for munmap
    std::size_t length = 0;
    Chunk* chunk = nullptr; // null for a large block
};

// Everything held, looked up by 2 MiB boundary. A program run holds a few
// dozen entries; when the table is full, blocks come from malloc as before.
struct Table {
    std::mutex lock;
    std::array<Entry, 1024> rows{}; // open addressing, linear probing
    std::size_t count = 0;
    // The pool, oldest first, linked through the chunks themselves: nothing
    // done under the lock may allocate, since operator new and delete come
    // back here and would wait on the lock this thread holds.
    Chunk* first = nullptr;
    Chunk* last = nullptr;
    Chunk* spare = nullptr; // one empty chunk kept, so one block freed and made again costs no mapping
    // Every address ever held lies in [lo, hi): a pointer outside is the C
    // library's without taking the lock.
    std::atomic<std::uintptr_t> lo{UINTPTR_MAX}, hi{0};

    void append(Chunk* c)
    {
        c->next = nullptr;
        (last ? last->next : first) = c;
        last = c;
    }
    void unlink(Chunk* c)
    {
        Chunk* before = nullptr;
        for (Chunk* at = first; at; before = at, at = at->next)
            if (at == c) {
                (before ? before->next : first) = c->next;
                if (last == c)
                    last = before;
                c->next = nullptr;
                return;
            }
    }

    static std::size_t home(std::uintptr_t key)
    {
        return static_cast<std::size_t>(((key >> 21) * 0x9E3779B97F4A7C15ull) >> 54);
    }
    Entry* find(std::uintptr_t key)
    {
        for (std::size_t i = home(key), n = 0; n < rows.size(); i = (i + 1) % rows.size(), ++n) {
            if (rows[i].key == key)
                return &rows[i];
            if (rows[i].key == 0)
                return nullptr;
        }
        return nullptr;
    }
    bool insert(const Entry& e)
    {
        if (count + 1 > rows.size() / 2)
            return false;
        std::size_t i = home(e.key);
        while (rows[i].key != 0)
            i = (i + 1) % rows.size();
        rows[i] = e;
        ++count;
        const auto from = reinterpret_cast<std::uintptr_t>(e.base);
        if (from < lo.load(std::memory_order_relaxed))
            lo.store(from, std::memory_order_relaxed);
        if (from + e.length > hi.load(std::memory_order_relaxed))
            hi.store(from + e.length, std::memory_order_relaxed);
        return true;
    }
    // Removal with the following entries of the probe run moved back, so
    // that every lookup still finds its entry.
    void erase(Entry* e)
    {
        std::size_t i = static_cast<std::size_t>(e - rows.data());
        rows[i] = Entry{};
        --count;
        for (std::size_t j = (i + 1) % rows.size(); rows[j].key != 0; j = (j + 1) % rows.size()) {
            const std::size_t h = home(rows[j].key);
            // Entry j may fill the hole at i when its home is not within (i, j].
            const bool stays = i < j ? (h > i && h <= j) : (h > i || h <= j);
            if (!stays) {
                rows[i] = rows[j];
                rows[j] = Entry{};
                i = j;
            }
        }
    }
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

// A new mapping of `used` bytes starting at a 2 MiB boundary, its first
// `huge` bytes advised to take huge pages.
struct Mapping {
    void* base = nullptr;
    std::size_t length = 0;
    unsigned char* start = nullptr;
};
Mapping map_aligned(std::size_t used, std::size_t huge)
{
    const std::size_t length = used + kHugePage; // room to align the start
    void* base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return {};
    auto* start = reinterpret_cast<unsigned char*>(round_up(reinterpret_cast<std::uintptr_t>(base), kHugePage));
    if (huge > 0)
        ::madvise(start, huge, MADV_HUGEPAGE);
    return {base, length, start};
}

void* allocate_own(Table& t, std::size_t bytes)
{
    // A tail of half a huge page or more is worth a huge page of its own;
    // a shorter one stays in small pages, so the block holds at most what
    // it touches.
    const std::size_t whole = bytes / kHugePage * kHugePage;
    const std::size_t huge = bytes - whole >= kHugePage / 2 ? whole + kHugePage : whole;
    const Mapping m = map_aligned(std::max(huge, round_up(bytes, kPage)), huge);
    if (!m.start)
        return nullptr;
    const std::lock_guard<std::mutex> hold(t.lock);
    if (!t.insert({reinterpret_cast<std::uintptr_t>(m.start), m.base, m.length, nullptr})) {
        ::munmap(m.base, m.length);
        return nullptr;
    }
    return m.start;
}

// Called with the lock held.
Chunk* new_chunk(Table& t)
{
    if (t.spare) {
        Chunk* c = t.spare;
        t.spare = nullptr;
        return c;
    }
    const Mapping m = map_aligned(kHugePage, kHugePage);
    if (!m.start)
        return nullptr;
    auto* c = new (std::malloc(sizeof(Chunk))) Chunk;
    if (!c || !t.insert({reinterpret_cast<std::uintptr_t>(m.start), m.base, m.length, c})) {
        std::free(c);
        ::munmap(m.base, m.length);
        return nullptr;
    }
    c->base = m.start;
    return c;
}

void* allocate_pooled(Table& t, std::size_t bytes)
{
    const std::size_t units = round_up(bytes, kPoolUnit) / kPoolUnit;
    const std::lock_guard<std::mutex> hold(t.lock);
    Chunk* chunk = nullptr;
    std::size_t first = kUnits;
    for (Chunk* c = t.first; c; c = c->next)
        if ((first = c->find_free(units)) < kUnits) {
            chunk = c;
            break;
        }
    if (!chunk) {
        chunk = new_chunk(t);
        if (!chunk)
            return nullptr;
        t.append(chunk);
        first = 0;
    }
    chunk->mark(first, units, true);
    chunk->length[first] = static_cast<std::uint8_t>(units);
    ++chunk->blocks;
    return chunk->base + first * kPoolUnit;
}

// A mapping taken out of the table, to be given back once the lock is let go
// (munmap may take a while; other threads need not wait for it).
struct Unmapping {
    void* base = nullptr;
    std::size_t length = 0;
    void operator()() const
    {
        if (base)
            ::munmap(base, length);
    }
};

Unmapping take_out(Table& t, Entry* e)
{
    const Unmapping u{e->base, e->length};
    t.erase(e);
    return u;
}

} // namespace

void* allocate_large(std::size_t bytes) noexcept
{
    if (bytes < kPooledBlock || bytes > (std::size_t{1} << 46))
        return nullptr;
    Table& t = table();
    return bytes >= kLargeBlock ? allocate_own(t, bytes) : allocate_pooled(t, bytes);
}

bool free_large(void* block) noexcept
{
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    Table& t = table();
    if (at < t.lo.load(std::memory_order_relaxed) || at >= t.hi.load(std::memory_order_relaxed))
        return false;
    Unmapping unmap;
    {
        const std::lock_guard<std::mutex> hold(t.lock);
        Entry* e = t.find(at & ~(kHugePage - 1));
        if (!e)
            return false;
        if (!e->chunk) {
            if (at != e->key)
                return false;
            unmap = take_out(t, e);
        } else {
            Chunk* c = e->chunk;
            const std::size_t offset = at - e->key;
            const std::size_t unit = offset / kPoolUnit;
            if (offset % kPoolUnit != 0 || c->length[unit] == 0)
                return false;
            c->mark(unit, c->length[unit], false);
            c->length[unit] = 0;
            if (--c->blocks == 0) {
                t.unlink(c);
                if (!t.spare) {
                    t.spare = c;
                } else {
                    unmap = take_out(t, e);
                    std::free(c);
                }
            }
        }
    }
    unmap();
    return true;
}

bool release_kept_chunk() noexcept
{
    Table& t = table();
    Unmapping unmap;
    {
        const std::lock_guard<std::mutex> hold(t.lock);
        Chunk* c = t.spare;
        if (!c)
            return false;
        t.spare = nullptr;
        if (Entry* e = t.find(reinterpret_cast<std::uintptr_t>(c->base)))
            unmap = take_out(t, e);
        std::free(c);
    }
    unmap();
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
    if (depth <= 0 || bytes < static_cast<double>(kPooledBlock) || bytes > 0x7fffffff)
        return QImage(size, format);
    void* block = allocate_large(static_cast<std::size_t>(bytes));
    if (!block)
        return QImage(size, format);
    return QImage(
        static_cast<uchar*>(block), size.width(), size.height(), line, format, [](void* b) { free_large(b); }, block);
}

} // namespace virelle::memory

// Every C++ allocation of a block from kPooledBlock up takes the way above;
// the rest goes to malloc as it would anyway. Sanitizer builds keep their own
// allocator.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

void* operator new(std::size_t bytes)
{
    if (bytes >= virelle::memory::kPooledBlock)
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
