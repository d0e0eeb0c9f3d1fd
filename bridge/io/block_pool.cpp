#include "io/block_pool.h"

#include <bit>
#include <mutex>
#include <unordered_map>

#include <sys/mman.h>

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

// Set once the thread's current chunks are gone (the thread is ending): a block then takes a
// chunk of its own.
thread_local bool arenaEnded = false;

// Chunks of every thread, cut from slabs of 32 mapped on a 2 MiB boundary (a huge page where the
// system gives them). A slab whose chunks are all back is unmapped, but for a couple kept for
// the next read.
class ChunkSource {
public:
    static constexpr size_t kSlabSize = size_t(2) << 20;
    static constexpr uint32_t kChunks = uint32_t(kSlabSize / ThreadArena::kChunkSize);
    static constexpr uint32_t kAll = kChunks == 32 ? ~uint32_t(0) : (uint32_t(1) << kChunks) - 1;
    static constexpr size_t kKeptEmpty = 2;

    void *Get()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        while (!open_.empty()) {
            Slab *slab = open_.back();
            if (slab->Free == 0) {
                slab->Listed = false;
                open_.pop_back();
                continue;
            }
            if (slab->Free == kAll) --empty_;
            return take(*slab);
        }
        std::byte *base = map();
        Slab &slab = slabs_[reinterpret_cast<uintptr_t>(base)];
        slab.Base = base;
        slab.Free = kAll;
        slab.Listed = true;
        open_.push_back(&slab);
        return take(slab);
    }

    void Put(void *chunk) noexcept
    {
        const uintptr_t at = reinterpret_cast<uintptr_t>(chunk);
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = slabs_.find(at & ~uintptr_t(kSlabSize - 1));
        Slab &slab = it->second;
        slab.Free |= uint32_t(1) << ((at - reinterpret_cast<uintptr_t>(slab.Base)) / ThreadArena::kChunkSize);
        if (slab.Free == kAll) {
            if (empty_ >= kKeptEmpty) {
                if (slab.Listed) std::erase(open_, &slab);
                ::munmap(slab.Base, kSlabSize);
                slabs_.erase(it);
                return;
            }
            ++empty_;
        }
        if (!slab.Listed) {
            slab.Listed = true;
            open_.push_back(&slab);
        }
    }

private:
    struct Slab {
        std::byte *Base = nullptr;
        uint32_t Free = 0; // a bit a chunk not handed out
        bool Listed = false; // in open_
    };

    static void *take(Slab &slab)
    {
        const int i = std::countr_zero(slab.Free);
        slab.Free &= slab.Free - 1;
        return slab.Base + size_t(i) * ThreadArena::kChunkSize;
    }

    // A slab on its own boundary: map twice its size and give back the ends.
    static std::byte *map()
    {
        void *p = ::mmap(nullptr, 2 * kSlabSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        const uintptr_t start = reinterpret_cast<uintptr_t>(p);
        const uintptr_t base = (start + kSlabSize - 1) & ~uintptr_t(kSlabSize - 1);
        if (base > start) ::munmap(p, base - start);
        if (const uintptr_t end = start + 2 * kSlabSize; end > base + kSlabSize)
            ::munmap(reinterpret_cast<void *>(base + kSlabSize), end - base - kSlabSize);
#ifdef MADV_HUGEPAGE
        ::madvise(reinterpret_cast<void *>(base), kSlabSize, MADV_HUGEPAGE);
#endif
        return reinterpret_cast<std::byte *>(base);
    }

    std::mutex mutex_;
    std::unordered_map<uintptr_t, Slab> slabs_;
    std::vector<Slab *> open_; // slabs that may have chunks to give; some may be full
    size_t empty_ = 0; // slabs with every chunk back, still mapped
};

// Never destroyed: threads may free their blocks after static destruction began.
ChunkSource &chunkSource()
{
    static ChunkSource *source = new ChunkSource;
    return *source;
}

std::byte *alignUp(std::byte *p, size_t align)
{
    const uintptr_t a = uintptr_t(align);
    return reinterpret_cast<std::byte *>((reinterpret_cast<uintptr_t>(p) + a - 1) & ~(a - 1));
}

} // namespace

ThreadArena::Chunk *ThreadArena::newChunk()
{
    return new (chunkSource().Get()) Chunk;
}

void ThreadArena::release(Chunk *chunk, int64_t count) noexcept
{
    if (chunk->Count.fetch_sub(count, std::memory_order_acq_rel) != count) return;
    chunk->~Chunk();
    chunkSource().Put(chunk);
}

void ThreadArena::retire(Current &current) noexcept
{
    if (!current.Where) return;
    release(current.Where, Chunk::kOwned - current.Made);
    current.Where = nullptr;
    current.Next = current.End = nullptr;
    current.Made = 0;
}

void *ThreadArena::Allocate(size_t size, size_t align, ArenaLane lane)
{
    if (arenaEnded) {
        Chunk *chunk = newChunk();
        chunk->Count.store(1, std::memory_order_relaxed);
        return reinterpret_cast<std::byte *>(chunk) + Chunk::kHeader;
    }
    thread_local struct Owner {
        Current Here[2];
        ~Owner()
        {
            for (Current &c : Here) retire(c);
            arenaEnded = true;
        }
    } owner;
    Current &c = owner.Here[lane == ArenaLane::Lasting ? 1 : 0];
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
