#include "io/block_pool.h"

namespace ostrel::io {

// A chunk starts with its count; the blocks follow on the next cache line. While a thread bumps
// through it the count is kOwned less the blocks freed; the thread then adds the blocks it made
// less kOwned, and the count is the blocks alive: whoever brings it to 0 frees the chunk.
struct ThreadArena::Chunk {
    static constexpr int64_t kOwned = int64_t(1) << 62;
    static constexpr size_t kHeader = 64;
    std::atomic<int64_t> Count{kOwned};
};

struct ThreadArena::Current {
    Chunk *Where = nullptr;
    std::byte *Next = nullptr;
    std::byte *End = nullptr;
    int64_t Made = 0;
};

namespace {

// Set once the thread's current chunk is gone (the thread is ending): a block then takes a chunk
// of its own.
thread_local bool arenaEnded = false;

std::byte *alignUp(std::byte *p, size_t align)
{
    const uintptr_t a = uintptr_t(align);
    return reinterpret_cast<std::byte *>((reinterpret_cast<uintptr_t>(p) + a - 1) & ~(a - 1));
}

} // namespace

ThreadArena::Chunk *ThreadArena::newChunk()
{
    return new (::operator new(kChunkSize, std::align_val_t(kChunkSize))) Chunk;
}

void ThreadArena::release(Chunk *chunk, int64_t count) noexcept
{
    if (chunk->Count.fetch_sub(count, std::memory_order_acq_rel) != count) return;
    chunk->~Chunk();
    ::operator delete(chunk, std::align_val_t(kChunkSize));
}

void ThreadArena::retire(Current &current) noexcept
{
    if (!current.Where) return;
    release(current.Where, Chunk::kOwned - current.Made);
    current.Where = nullptr;
    current.Next = current.End = nullptr;
    current.Made = 0;
}

void *ThreadArena::Allocate(size_t size, size_t align)
{
    if (arenaEnded) {
        Chunk *chunk = newChunk();
        chunk->Count.store(1, std::memory_order_relaxed);
        return reinterpret_cast<std::byte *>(chunk) + Chunk::kHeader;
    }
    thread_local struct Owner {
        Current Here;
        ~Owner()
        {
            retire(Here);
            arenaEnded = true;
        }
    } owner;
    Current &c = owner.Here;
    std::byte *p = c.Where ? alignUp(c.Next, align) : nullptr;
    if (!p || p > c.End || size_t(c.End - p) < size) {
        // A chunk whose blocks are all freed again is taken from its start; no other thread
        // can free into it then.
        if (c.Where && c.Where->Count.load(std::memory_order_acquire) == Chunk::kOwned - c.Made) {
            c.Made = 0;
            c.Where->Count.store(Chunk::kOwned, std::memory_order_relaxed);
        } else {
            retire(c);
            c.Where = newChunk();
        }
        c.Next = reinterpret_cast<std::byte *>(c.Where) + Chunk::kHeader;
        c.End = reinterpret_cast<std::byte *>(c.Where) + kChunkSize;
        p = alignUp(c.Next, align);
    }
    c.Next = p + size;
    ++c.Made;
    return p;
}

void ThreadArena::Deallocate(void *p) noexcept
{
    release(reinterpret_cast<Chunk *>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(kChunkSize - 1)), 1);
}

} // namespace ostrel::io
