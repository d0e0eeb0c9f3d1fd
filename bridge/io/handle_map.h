// A hash map from handles to values for the reader's object registries: open addressing in one
// array (no node per entry), linear probing, and removal that shifts the run back, so lookups
// never meet a tombstone. A slot is its key and value alone: key 0 marks a free slot, and an
// entry of key 0 is kept beside the array. Enumeration order is the array's, not insertion order.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace ostrel::io {

template <class V> class HandleMap {
public:
    // The value of key, or null.
    V *Find(uint64_t key)
    {
        if (key == 0) return zero_.get();
        const size_t i = position(key);
        return i == npos ? nullptr : &slots_[i].Value;
    }
    const V *Find(uint64_t key) const { return const_cast<HandleMap *>(this)->Find(key); }
    bool Contains(uint64_t key) const { return key == 0 ? zero_ != nullptr : position(key) != npos; }
    // Starts loading the slot where a lookup of key begins (a loop asks a few keys ahead).
    void Prefetch(uint64_t key) const
    {
        if (!slots_.empty()) __builtin_prefetch(&slots_[home(key)]);
    }
    size_t Size() const { return size_ + (zero_ ? 1 : 0); }

    // Inserts key unless present; whether it was inserted.
    bool Emplace(uint64_t key, V value)
    {
        if (key == 0) {
            if (zero_) return false;
            zero_ = std::make_unique<V>(std::move(value));
            return true;
        }
        if ((size_ + 1) * 4 > slots_.size() * 3) grow();
        size_t i = home(key);
        for (; slots_[i].Key != 0; i = next(i))
            if (slots_[i].Key == key) return false;
        slots_[i].Key = key;
        slots_[i].Value = std::move(value);
        ++size_;
        return true;
    }

    // The value of a new key, default-made; null (and nothing inserted) when key is present.
    V *Insert(uint64_t key)
    {
        if (key == 0) {
            if (zero_) return nullptr;
            zero_ = std::make_unique<V>();
            return zero_.get();
        }
        if ((size_ + 1) * 4 > slots_.size() * 3) grow();
        size_t i = home(key);
        for (; slots_[i].Key != 0; i = next(i))
            if (slots_[i].Key == key) return nullptr;
        slots_[i].Key = key;
        ++size_;
        return &slots_[i].Value;
    }

    // Removes key; whether it was there.
    bool Erase(uint64_t key)
    {
        if (key == 0) {
            const bool had = zero_ != nullptr;
            zero_.reset();
            return had;
        }
        size_t hole = position(key);
        if (hole == npos) return false;
        // Moves later members of the run into the hole while their home allows it.
        for (size_t i = next(hole);; i = next(i)) {
            if (slots_[i].Key == 0) break;
            const size_t h = home(slots_[i].Key);
            const bool movable = hole <= i ? (h <= hole || h > i) : (h <= hole && h > i);
            if (!movable) continue;
            slots_[hole].Key = slots_[i].Key;
            slots_[hole].Value = std::move(slots_[i].Value);
            hole = i;
        }
        slots_[hole].Key = 0;
        slots_[hole].Value = V();
        --size_;
        return true;
    }

    // Calls f(key, value) for every entry.
    template <class F> void ForEach(F &&f) const
    {
        if (zero_) f(uint64_t(0), *zero_);
        for (const Slot &s : slots_)
            if (s.Key != 0) f(s.Key, s.Value);
    }

    HandleMap() = default;
    HandleMap(HandleMap &&) noexcept = default;
    HandleMap &operator=(HandleMap &&) noexcept = default;
    HandleMap(const HandleMap &other) : slots_(other.slots_), size_(other.size_), runShift_(other.runShift_)
    {
        if (other.zero_) zero_ = std::make_unique<V>(*other.zero_);
    }
    HandleMap &operator=(const HandleMap &other)
    {
        if (this != &other) *this = HandleMap(other);
        return *this;
    }

private:
    struct Slot {
        uint64_t Key = 0;
        V Value{};
    };
    static constexpr size_t npos = size_t(-1);
    static constexpr unsigned kRunBits = 3;

    size_t mask() const { return slots_.size() - 1; }
    size_t next(size_t i) const { return (i + 1) & mask(); }
    // Files number their objects mostly in order: runs of 8 consecutive handles take
    // consecutive slots, so a walk over handles in order stays in few cache lines. The runs are
    // placed by Fibonacci hashing (the top bits of the run times 2^64 / golden ratio), which
    // spreads consecutive runs evenly over the array, so dense handles rarely meet a taken slot.
    size_t home(uint64_t key) const
    {
        const uint64_t run = (key >> kRunBits) * 0x9E3779B97F4A7C15ull;
        return size_t(((run >> runShift_) << kRunBits) | (key & ((1u << kRunBits) - 1)));
    }
    // The slot of a key other than 0, or npos.
    size_t position(uint64_t key) const
    {
        if (slots_.empty()) return npos;
        for (size_t i = home(key); slots_[i].Key != 0; i = next(i))
            if (slots_[i].Key == key) return i;
        return npos;
    }
    void grow()
    {
        std::vector<Slot> old(slots_.empty() ? 64 : slots_.size() * 2);
        old.swap(slots_);
        runShift_ = unsigned(64 + kRunBits - std::countr_zero(slots_.size()));
        for (Slot &s : old) {
            if (s.Key == 0) continue;
            size_t i = home(s.Key);
            while (slots_[i].Key != 0) i = next(i);
            slots_[i].Key = s.Key;
            slots_[i].Value = std::move(s.Value);
        }
    }

    std::vector<Slot> slots_;
    size_t size_ = 0;
    // 64 less the bits of a run's position (the array holds 2^n slots, 2^(n-3) runs).
    unsigned runShift_ = 64;
    std::unique_ptr<V> zero_;
};

} // namespace ostrel::io
