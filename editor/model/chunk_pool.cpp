// Full-size entity chunks come from slabs mapped with their pages already present: an edit that
// copies thousands of chunks (MOVE of a large selection) takes its pages in a few large steps
// instead of a fault per page, and chunks freed by dropped undo steps are used again.
#include "model/chunk_pool.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "model/memory.h"

namespace {

struct Slab;

// Each block is preceded by the slab it belongs to; a free block holds the next free one.
struct Slot {
    Slab *slab;
    uint64_t pad;
};

struct Slab {
    Slab *prev, *next;  // in the list of slabs with free blocks
    void *free;         // first free block
    uint64_t used;      // blocks handed out
    uint64_t bytes;     // mapped
};

constexpr size_t kSlabTarget = size_t(2) << 20;
constexpr uint64_t kKeepEmpty = uint64_t(64) << 20;  // bytes of empty slabs kept for the next edit

struct Pool {
    std::mutex lock;
    Slab *open = nullptr;      // slabs with a free block
    uint64_t mapped = 0;       // bytes of every slab
    uint64_t empty_bytes = 0;  // bytes of slabs with no block handed out
    size_t slot = 0, per_slab = 0, slab_bytes = 0;
};

Pool &pool()
{
    static Pool *p = new Pool;  // never destroyed: chunks may be freed during exit
    return *p;
}

void layout(Pool &p)
{
    if (p.slot)
        return;
    p.slot = (sizeof(Slot) + kChunkPoolBlockBytes + 63) & ~size_t(63);
    const size_t head = (sizeof(Slab) + 63) & ~size_t(63);
    p.per_slab = (kSlabTarget - head) / p.slot;
    if (p.per_slab == 0)
        p.per_slab = 1;
    const size_t page = size_t(sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096);
    p.slab_bytes = (head + p.per_slab * p.slot + page - 1) / page * page;
}

char *slot_at(const Pool &p, Slab *s, size_t i)
{
    const size_t head = (sizeof(Slab) + 63) & ~size_t(63);
    return reinterpret_cast<char *>(s) + head + i * p.slot;
}

void unlink(Pool &p, Slab *s)
{
    if (s->prev)
        s->prev->next = s->next;
    else
        p.open = s->next;
    if (s->next)
        s->next->prev = s->prev;
    s->prev = s->next = nullptr;
}

void push_open(Pool &p, Slab *s)
{
    s->prev = nullptr;
    s->next = p.open;
    if (p.open)
        p.open->prev = s;
    p.open = s;
}

Slab *slab_new(Pool &p)
{
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_POPULATE
    flags |= MAP_POPULATE;
#endif
    void *m = mmap(nullptr, p.slab_bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (m == MAP_FAILED)
        return nullptr;
    Slab *s = static_cast<Slab *>(m);
    s->prev = s->next = nullptr;
    s->used = 0;
    s->bytes = p.slab_bytes;
    s->free = nullptr;
    for (size_t i = p.per_slab; i-- > 0;) {
        Slot *slot = reinterpret_cast<Slot *>(slot_at(p, s, i));
        slot->slab = s;
        void *block = slot + 1;
        *static_cast<void **>(block) = s->free;
        s->free = block;
    }
    p.mapped += s->bytes;
    p.empty_bytes += s->bytes;
    return s;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHeapOnly = true;  // the sanitizer watches every chunk on its own heap
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kHeapOnly = true;
#else
constexpr bool kHeapOnly = false;
#endif
#else
constexpr bool kHeapOnly = false;
#endif

void *chunk_pool_take()
{
    Pool &p = pool();
    std::unique_lock<std::mutex> guard(p.lock);
    layout(p);
    Slab *s = p.open;
    if (!s) {
        s = kHeapOnly ? nullptr : slab_new(p);
        if (!s) {
            // No mapping to be had: the ordinary heap, marked by a null slab. Taken without the
            // lock: a failing allocation may give chunks back to the pool first.
            guard.unlock();
            Slot *slot = static_cast<Slot *>(mem_alloc_checked(sizeof(Slot) + kChunkPoolBlockBytes));
            slot->slab = nullptr;
            return slot + 1;
        }
        push_open(p, s);
    }
    void *block = s->free;
    s->free = *static_cast<void **>(block);
    if (s->used++ == 0)
        p.empty_bytes -= s->bytes;
    if (!s->free)
        unlink(p, s);
    return block;
}

void chunk_pool_give(void *block)
{
    if (!block)
        return;
    Slot *slot = static_cast<Slot *>(block) - 1;
    Slab *s = slot->slab;
    if (!s) {
        free(slot);
        return;
    }
    Pool &p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    if (!s->free)
        push_open(p, s);
    *static_cast<void **>(block) = s->free;
    s->free = block;
    if (--s->used > 0)
        return;
    // Empty: kept for the next edit up to kKeepEmpty in all, else given back.
    if (p.empty_bytes + s->bytes <= kKeepEmpty) {
        p.empty_bytes += s->bytes;
        return;
    }
    unlink(p, s);
    p.mapped -= s->bytes;
    munmap(s, s->bytes);
}

uint64_t chunk_pool_bytes()
{
    Pool &p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    return p.mapped;
}
