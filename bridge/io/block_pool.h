// Fixed-size blocks for many small objects of one kind made and freed by one owner: blocks come
// from large chunks and go back to a free list, so a make or a free is a few instructions and
// a teardown frees the chunks, not each object. A pool serves one thread at a time, like the
// document that owns it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace ostrel::io {

class BlockPool {
public:
    BlockPool() = default;
    BlockPool(const BlockPool &) = delete;
    BlockPool &operator=(const BlockPool &) = delete;

    // A block of `size` bytes; the first request fixes the pool's block size, other sizes go
    // to the global allocator.
    void *Allocate(size_t size)
    {
        if (blockSize_ == 0) blockSize_ = roundUp(size);
        if (roundUp(size) != blockSize_) return ::operator new(size);
        if (free_) {
            Free *f = free_;
            free_ = f->Next;
            return f;
        }
        if (left_ == 0) {
            chunks_.push_back(std::make_unique_for_overwrite<std::byte[]>(blockSize_ * kBlocksPerChunk));
            next_ = chunks_.back().get();
            left_ = kBlocksPerChunk;
        }
        void *p = next_;
        next_ += blockSize_;
        --left_;
        return p;
    }

    void Deallocate(void *p, size_t size) noexcept
    {
        if (roundUp(size) != blockSize_) {
            ::operator delete(p);
            return;
        }
        Free *f = static_cast<Free *>(p);
        f->Next = free_;
        free_ = f;
    }

private:
    struct Free {
        Free *Next;
    };
    static constexpr size_t kBlocksPerChunk = 1024;
    static constexpr size_t roundUp(size_t size)
    {
        constexpr size_t a = alignof(std::max_align_t);
        return (size + a - 1) / a * a;
    }

    std::vector<std::unique_ptr<std::byte[]>> chunks_;
    Free *free_ = nullptr;
    std::byte *next_ = nullptr;
    size_t left_ = 0;
    size_t blockSize_ = 0;
};

// A standard allocator over a BlockPool (for std::allocate_shared); the pool outlives every
// object made through it.
template <class T> class PoolAllocator {
public:
    using value_type = T;
    explicit PoolAllocator(BlockPool &pool) noexcept : pool_(&pool) {}
    template <class U> PoolAllocator(const PoolAllocator<U> &other) noexcept : pool_(other.pool_) {}

    T *allocate(size_t n)
    {
        if (n != 1) return static_cast<T *>(::operator new(n * sizeof(T)));
        return static_cast<T *>(pool_->Allocate(sizeof(T)));
    }
    void deallocate(T *p, size_t n) noexcept
    {
        if (n != 1) ::operator delete(p);
        else pool_->Deallocate(p, sizeof(T));
    }

    template <class U> bool operator==(const PoolAllocator<U> &other) const noexcept { return pool_ == other.pool_; }

private:
    template <class U> friend class PoolAllocator;
    BlockPool *pool_;
};

// Blocks for objects a thread makes in great numbers and any thread may free (the templates of a
// read and the entities they make): a thread bumps through a chunk of its own, without a header
// per block, and a chunk goes back once the thread has left it and its last block is freed. A
// freed block is not reused on its own, so an object that lives long keeps its chunk. Objects
// that die together take one lane, those that outlive them the other, so a chunk is not kept
// by a few long-lived neighbours. Chunks come from large mapped slabs, handed back to the
// system whole.
enum class ArenaLane : uint8_t { Passing, Lasting };

class ThreadArena {
public:
    static constexpr size_t kChunkSize = size_t(1) << 16;
    // Larger blocks are not taken from chunks.
    static constexpr size_t kLargest = 1024;

    // A block of size bytes (at most kLargest) aligned to align (at most 64).
    static void *Allocate(size_t size, size_t align, ArenaLane lane = ArenaLane::Passing);
    // Frees a block of Allocate, on any thread.
    static void Deallocate(void *p) noexcept;

private:
    struct Chunk;
    struct Current;
    static Chunk *newChunk();
    static void retire(Current &current) noexcept;
    static void release(Chunk *chunk, int64_t count) noexcept;
};

// A standard allocator over the ThreadArena (for std::allocate_shared): it holds nothing, so a
// shared object's control block is as small as with make_shared.
template <class T, ArenaLane Lane = ArenaLane::Passing> class ArenaAllocator {
public:
    using value_type = T;
    template <class U> struct rebind {
        using other = ArenaAllocator<U, Lane>;
    };
    ArenaAllocator() noexcept = default;
    template <class U> ArenaAllocator(const ArenaAllocator<U, Lane> &) noexcept {}

    T *allocate(size_t n)
    {
        if (!fits(n)) return static_cast<T *>(::operator new(n * sizeof(T)));
        return static_cast<T *>(ThreadArena::Allocate(sizeof(T), alignof(T), Lane));
    }
    void deallocate(T *p, size_t n) noexcept
    {
        if (!fits(n)) ::operator delete(p);
        else ThreadArena::Deallocate(p);
    }

    template <class U> bool operator==(const ArenaAllocator<U, Lane> &) const noexcept { return true; }

private:
    static constexpr bool fits(size_t n) { return n == 1 && sizeof(T) <= ThreadArena::kLargest && alignof(T) <= 64; }
};

// std::make_shared with the object and its control block in the ThreadArena.
template <class T, ArenaLane Lane = ArenaLane::Passing, class... Args> std::shared_ptr<T> MakeArenaShared(Args &&...args)
{
    return std::allocate_shared<T>(ArenaAllocator<T, Lane>(), std::forward<Args>(args)...);
}

} // namespace ostrel::io
