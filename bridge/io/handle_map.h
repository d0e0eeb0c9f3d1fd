// A hash map from handles to values for the reader's object registries: open addressing in one
// array (no node per entry), linear probing, and removal that shifts the run back, so lookups
// never meet a tombstone. Enumeration order is the array's, not insertion order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace ostrel::io {

template <class V> class HandleMap {
public:
    using Entry = std::pair<uint64_t, V>;

    // The value of key, or null.
    V *Find(uint64_t key)
    {
        const size_t i = position(key);
        return i == npos ? nullptr : &slots_[i].Item.second;
    }
    const V *Find(uint64_t key) const { return const_cast<HandleMap *>(this)->Find(key); }
    bool Contains(uint64_t key) const { return position(key) != npos; }
    // Starts loading the slot where a lookup of key begins (a loop asks a few keys ahead).
    void Prefetch(uint64_t key) const
    {
        if (!slots_.empty()) __builtin_prefetch(&slots_[home(key)]);
    }
    size_t Size() const { return size_; }

    // Inserts key unless present; whether it was inserted.
    bool Emplace(uint64_t key, V value)
    {
        if ((size_ + 1) * 4 > slots_.size() * 3) grow();
        size_t i = home(key);
        for (; slots_[i].Used; i = next(i))
            if (slots_[i].Item.first == key) return false;
        slots_[i].Used = true;
        slots_[i].Item = Entry(key, std::move(value));
        ++size_;
        return true;
    }

    // Removes key; whether it was there.
    bool Erase(uint64_t key)
    {
        size_t hole = position(key);
        if (hole == npos) return false;
        // Moves later members of the run into the hole while their home allows it.
        for (size_t i = next(hole);; i = next(i)) {
            if (!slots_[i].Used) break;
            const size_t h = home(slots_[i].Item.first);
            const bool movable = hole <= i ? (h <= hole || h > i) : (h <= hole && h > i);
            if (!movable) continue;
            slots_[hole].Item = std::move(slots_[i].Item);
            hole = i;
        }
        slots_[hole].Used = false;
        slots_[hole].Item = Entry();
        --size_;
        return true;
    }

    // Calls f(key, value) for every entry.
    template <class F> void ForEach(F &&f) const
    {
        for (const Slot &s : slots_)
            if (s.Used) f(s.Item.first, s.Item.second);
    }

private:
    struct Slot {
        Entry Item{};
        bool Used = false;
    };
    static constexpr size_t npos = size_t(-1);

    size_t mask() const { return slots_.size() - 1; }
    size_t next(size_t i) const { return (i + 1) & mask(); }
    // Files number their objects mostly in order: runs of 16 consecutive handles take
    // consecutive slots, so a walk over handles in order stays in few cache lines; the runs
    // are spread by a mix of the other bits.
    size_t home(uint64_t key) const
    {
        uint64_t run = key >> 4;
        run ^= run >> 33;
        run *= 0xFF51AFD7ED558CCDull;
        run ^= run >> 33;
        return size_t((run << 4) ^ key) & mask();
    }
    size_t position(uint64_t key) const
    {
        if (slots_.empty()) return npos;
        for (size_t i = home(key); slots_[i].Used; i = next(i))
            if (slots_[i].Item.first == key) return i;
        return npos;
    }
    void grow()
    {
        std::vector<Slot> old(slots_.empty() ? 64 : slots_.size() * 2);
        old.swap(slots_);
        for (Slot &s : old) {
            if (!s.Used) continue;
            size_t i = home(s.Item.first);
            while (slots_[i].Used) i = next(i);
            slots_[i].Used = true;
            slots_[i].Item = std::move(s.Item);
        }
    }

    std::vector<Slot> slots_;
    size_t size_ = 0;
};

} // namespace ostrel::io
