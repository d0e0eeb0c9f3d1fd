// Fixed-size blocks for many small objects of one kind made and freed by one owner: blocks come
// from large chunks and go back to a free list, so a make or a free is a few instructions and
// a teardown frees the chunks, not each object. A pool serves one thread at a time, like the
// document that owns it.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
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

} // namespace ostrel::io
