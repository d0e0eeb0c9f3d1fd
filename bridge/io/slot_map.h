// An insertion-ordered map whose freed positions are reused last-freed first.
//
// Elements live in slots enumerated in slot order. Erasing leaves a hole (a default key and value,
// marked in a bit list) and pushes the slot on a free stack; the next insertion takes the slot
// freed most recently, so it is enumerated where the erased element stood. A flat open-addressing
// hash index (linear probing, backward-shift deletion) maps keys to slots.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "io/prefault.h"

namespace ostrel::io {

// Handles for a SlotMap: files number their objects mostly in order, so runs of 8 consecutive
// handles keep their low 3 bits and take adjacent buckets (one cache line); the runs are spread
// by Fibonacci hashing, whose top bits place consecutive runs evenly over the index.
struct HandleRunHash {
    using is_avalanching = void;  // taken as it is, not mixed again
    using spreads_runs = void;    // the index may be filled to 7/8: runs rarely meet
    size_t operator()(uint64_t handle) const noexcept
    {
        const uint64_t run = (handle >> 3) * 0x9E3779B97F4A7C15ull;
        return size_t((uint32_t(run >> 32) & ~uint32_t(7)) | uint32_t(handle & 7));
    }
};

template <class Key, class Value, class Hash = std::hash<Key>, class Eq = std::equal_to<Key>>
class SlotMap {
public:
    using value_type = std::pair<Key, Value>;

    // Walks the occupied slots in slot order.
    template <bool Const>
    class Iter {
        using Map = std::conditional_t<Const, const SlotMap, SlotMap>;
        using Ref = std::conditional_t<Const, const value_type &, value_type &>;
        using Ptr = std::conditional_t<Const, const value_type *, value_type *>;

    public:
        Iter(Map *map, size_t pos) : map_(map), pos_(pos) { skip(); }
        Ref operator*() const { return map_->slots_[pos_]; }
        Ptr operator->() const { return &map_->slots_[pos_]; }
        Iter &operator++()
        {
            ++pos_;
            skip();
            return *this;
        }
        bool operator==(const Iter &o) const { return pos_ == o.pos_; }
        bool operator!=(const Iter &o) const { return pos_ != o.pos_; }

    private:
        void skip()
        {
            if (map_->free_.empty()) return;
            while (pos_ < map_->slots_.size() && map_->isHole(pos_)) ++pos_;
        }
        Map *map_;
        size_t pos_;
    };
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    SlotMap() = default;
    explicit SlotMap(Hash hash, Eq eq = Eq()) : hash_(std::move(hash)), eq_(std::move(eq)) {}

    size_t Size() const noexcept { return size_; }
    bool Empty() const noexcept { return size_ == 0; }

    // Reserves room for n elements.
    void Reserve(size_t n)
    {
        if (n > slots_.capacity()) {
            // By half at least, so that many small reservations in turn stay linear; the room
            // asked for is made present ahead of being filled.
            slots_.reserve(std::max(n, slots_.capacity() + slots_.capacity() / 2));
            PrefaultForWrite(slots_.data() + slots_.size(), (n - slots_.size()) * sizeof(value_type));
        }
        if (overLoad(n)) rehash(capacityFor(n));
    }

    // Inserts a new key; false (and nothing changes) when the key is present.
    bool Insert(const Key &key, Value value)
    {
        size_t h = hashOf(key);
        // The index grows first, so the probe that finds no key ends at the bucket to take.
        if (overLoad(size_ + 1)) rehash(capacityFor(size_ + 1));
        size_t mask = buckets_.size() - 1;
        size_t b = home(static_cast<uint32_t>(h));
        for (; buckets_[b].slot != kEmpty; b = (b + 1) & mask)
            if (buckets_[b].hash == static_cast<uint32_t>(h) && eq_(slots_[buckets_[b].slot].first, key))
                return false;
        if (free_.empty() && slots_.size() >= kEmpty) throw std::length_error("SlotMap is full");
        size_t pos;
        if (!free_.empty()) {
            pos = free_.back();
            free_.pop_back();
            slots_[pos].first = key;
            slots_[pos].second = std::move(value);
            holes_[pos >> 6] &= ~(uint64_t(1) << (pos & 63));
        } else {
            pos = slots_.size();
            slots_.emplace_back(key, std::move(value));
        }
        buckets_[b] = Bucket{static_cast<uint32_t>(h), static_cast<uint32_t>(pos)};
        ++size_;
        return true;
    }

    // Inserts the key or replaces the value of a present one (keeping its position).
    void InsertOrAssign(const Key &key, Value value)
    {
        if (Value *v = Find(key))
            *v = std::move(value);
        else
            Insert(key, std::move(value));
    }

    // Removes a key; false when absent.
    bool Erase(const Key &key)
    {
        size_t b = findBucket(key, hashOf(key));
        if (b == kNone) return false;
        size_t pos = buckets_[b].slot;
        removeBucket(b);
        --size_;
        if (pos + 1 == slots_.size() && free_.empty()) {
            slots_.pop_back();
        } else {
            slots_[pos] = value_type();
            if (holes_.size() <= pos >> 6) holes_.resize((pos >> 6) + 1);
            holes_[pos >> 6] |= uint64_t(1) << (pos & 63);
            free_.push_back(pos);
        }
        return true;
    }

    // Removes the key and returns its value; none when absent.
    std::optional<Value> Take(const Key &key)
    {
        Value *v = Find(key);
        if (!v) return std::nullopt;
        std::optional<Value> out(std::move(*v));
        Erase(key);
        return out;
    }

    Value *Find(const Key &key)
    {
        size_t b = findBucket(key, hashOf(key));
        return b == kNone ? nullptr : &slots_[buckets_[b].slot].second;
    }
    const Value *Find(const Key &key) const
    {
        size_t b = findBucket(key, hashOf(key));
        return b == kNone ? nullptr : &slots_[buckets_[b].slot].second;
    }

    // The stored key equal to the given one (its original spelling for case-free keys).
    const Key *FindKey(const Key &key) const
    {
        size_t b = findBucket(key, hashOf(key));
        return b == kNone ? nullptr : &slots_[buckets_[b].slot].first;
    }

    bool Contains(const Key &key) const { return findBucket(key, hashOf(key)) != kNone; }

    // Asks for the index bucket a lookup or insert of the key starts at.
    void Prefetch(const Key &key) const
    {
        if (!buckets_.empty()) __builtin_prefetch(&buckets_[home(static_cast<uint32_t>(hashOf(key)))]);
    }

    // The element at a position of the enumeration; null outside.
    const value_type *At(size_t position) const
    {
        if (position >= size_) return nullptr;
        if (free_.empty()) return &slots_[position];
        for (size_t i = 0; i < slots_.size(); ++i) {
            if (isHole(i)) continue;
            if (position == 0) return &slots_[i];
            --position;
        }
        return nullptr;
    }

    // Whether the elements fill their slots without holes: At(position) is then the slot itself.
    bool Contiguous() const noexcept { return free_.empty(); }

    // Calls visit(element) for each element in slot order, after ahead(element) for the one
    // `distance` slots further on, so what the elements point at can be asked for meanwhile.
    // Neither may change the map.
    template <class Ahead, class Visit>
    void ForEachAhead(size_t distance, Ahead &&ahead, Visit &&visit) const
    {
        const size_t count = slots_.size();
        for (size_t pos = 0; pos < count; ++pos) {
            if (pos + distance < count && !isHole(pos + distance)) ahead(slots_[pos + distance]);
            if (!isHole(pos)) visit(slots_[pos]);
        }
    }

    // Closes up the holes and the elements keep(element) refuses, the others keeping their
    // order, and gives each kept element the key rekey(position, element) of its new position
    // (from 0); the new keys must differ. ahead(element) is called as in ForEachAhead. The
    // index is made anew, as if the elements had been inserted in order.
    template <class Ahead, class Keep, class Rekey>
    void Renumber(size_t distance, Ahead &&ahead, Keep &&keep, Rekey &&rekey)
    {
        const size_t count = slots_.size();
        size_t kept = 0;
        for (size_t pos = 0; pos < count; ++pos) {
            if (pos + distance < count && !isHole(pos + distance)) ahead(slots_[pos + distance]);
            if (isHole(pos)) continue;
            if (!keep(std::as_const(slots_[pos]))) {
                slots_[pos] = value_type();
                continue;
            }
            if (kept != pos) slots_[kept] = std::move(slots_[pos]);
            slots_[kept].first = rekey(kept, std::as_const(slots_[kept]));
            ++kept;
        }
        slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(kept), slots_.end());
        free_.clear();
        holes_.clear();
        size_ = kept;
        const size_t capacity = capacityFor(kept);
        buckets_.assign(capacity, Bucket{0, kEmpty});
        shift_ = unsigned(32 - std::countr_zero(capacity));
        // The buckets lie apart: the home of a key a few places on is asked for meanwhile.
        constexpr size_t kBucketsAhead = 16;
        for (size_t pos = 0; pos < kept; ++pos) {
            if (pos + kBucketsAhead < kept)
                __builtin_prefetch(&buckets_[home(static_cast<uint32_t>(hashOf(slots_[pos + kBucketsAhead].first)))], 1);
            place(Bucket{static_cast<uint32_t>(hashOf(slots_[pos].first)), static_cast<uint32_t>(pos)});
        }
    }

    // Gives each element the key of its position (from 0) and makes the index anew, in a map
    // without holes. inParts(count, part) calls part(begin, end) for contiguous parts covering
    // [0, count), on other threads or not, and returns when all are done; part never throws.
    // The keys are set by parts of the slots, and the index by parts of its buckets, each
    // placing the keys whose home lies in its part; a key whose probe would leave its part is
    // placed once all are done.
    template <class InParts>
    void KeyByPosition(const InParts &inParts)
    {
        if (!free_.empty()) throw std::logic_error("SlotMap has holes");
        const size_t count = slots_.size();
        inParts(count, [this](size_t begin, size_t end) {
            for (size_t pos = begin; pos < end; ++pos) slots_[pos].first = Key(pos);
        });
        const size_t capacity = capacityFor(count);
        buckets_.assign(capacity, Bucket{0, kEmpty});
        shift_ = unsigned(32 - std::countr_zero(capacity));
        std::mutex mutex;
        std::vector<Bucket> left;
        bool failed = false;
        inParts(capacity, [&](size_t begin, size_t end) {
            std::vector<Bucket> own;
            try {
                for (size_t pos = 0; pos < count; ++pos) {
                    const uint32_t h = static_cast<uint32_t>(hashOf(Key(pos)));
                    size_t i = home(h);
                    if (i < begin || i >= end) continue;
                    while (i < end && buckets_[i].slot != kEmpty) ++i;
                    if (i < end)
                        buckets_[i] = Bucket{h, static_cast<uint32_t>(pos)};
                    else
                        own.push_back(Bucket{h, static_cast<uint32_t>(pos)});
                }
                std::lock_guard<std::mutex> lock(mutex);
                left.insert(left.end(), own.begin(), own.end());
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex);
                failed = true;
            }
        });
        if (failed) {
            // Without room for the keys left over, the index is made in one pass.
            buckets_.assign(capacity, Bucket{0, kEmpty});
            for (size_t pos = 0; pos < count; ++pos)
                place(Bucket{static_cast<uint32_t>(hashOf(slots_[pos].first)), static_cast<uint32_t>(pos)});
            return;
        }
        std::sort(left.begin(), left.end(), [](const Bucket &a, const Bucket &b) { return a.slot < b.slot; });
        for (const Bucket &b : left) place(b);
    }

    void Clear()
    {
        slots_.clear();
        free_.clear();
        holes_.clear();
        buckets_.clear();
        size_ = 0;
    }

    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, slots_.size()); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, slots_.size()); }

private:
    static constexpr size_t kNone = ~size_t(0);
    static constexpr uint32_t kEmpty = ~uint32_t(0);
    // The low half of the hash (enough for the home bucket of up to 2^32 buckets) and the slot:
    // eight bytes for every element.
    struct Bucket {
        uint32_t hash;
        uint32_t slot; // kEmpty when the bucket is empty
    };

    size_t hashOf(const Key &key) const
    {
        uint64_t h = static_cast<uint64_t>(hash_(key));
        if constexpr (requires { typename Hash::is_avalanching; }) return static_cast<size_t>(h);
        // Mix the bits so aligned pointers and sequential numbers spread over the buckets.
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        return static_cast<size_t>(h);
    }

    // The home bucket of a stored hash: its top bits (a run of 8 buckets) and its low 3 bits
    // (the place within the run).
    size_t home(uint32_t h) const { return ((h >> shift_) & ~size_t(7)) | (h & 7); }

    // The index holds at most half its buckets, or 7/8 of them for hashes that spread runs of
    // keys evenly (probes then stay short).
    static constexpr bool kFull = requires { typename Hash::spreads_runs; };
    static bool overLoad(size_t n, size_t buckets) { return kFull ? n * 8 > buckets * 7 : n * 2 > buckets; }
    bool overLoad(size_t n) const { return overLoad(n, buckets_.size()); }
    static size_t capacityFor(size_t n)
    {
        size_t cap = 16;
        while (overLoad(n, cap)) cap *= 2;
        return cap;
    }
    bool isHole(size_t pos) const { return pos >> 6 < holes_.size() && (holes_[pos >> 6] >> (pos & 63)) & 1; }

    size_t findBucket(const Key &key, size_t h) const
    {
        if (buckets_.empty()) return kNone;
        size_t mask = buckets_.size() - 1;
        for (size_t i = home(static_cast<uint32_t>(h));; i = (i + 1) & mask) {
            const Bucket &b = buckets_[i];
            if (b.slot == kEmpty) return kNone;
            if (b.hash == static_cast<uint32_t>(h) && eq_(slots_[b.slot].first, key)) return i;
        }
    }

    void place(Bucket bucket)
    {
        size_t mask = buckets_.size() - 1;
        size_t i = home(bucket.hash);
        while (buckets_[i].slot != kEmpty) i = (i + 1) & mask;
        buckets_[i] = bucket;
    }

    void rehash(size_t capacity)
    {
        std::vector<Bucket> old = std::move(buckets_);
        buckets_ = std::vector<Bucket>();
        buckets_.reserve(capacity);
        PrefaultSpare(buckets_);
        buckets_.assign(capacity, Bucket{0, kEmpty});
        shift_ = unsigned(32 - std::countr_zero(capacity));
        for (const Bucket &b : old)
            if (b.slot != kEmpty) place(b);
    }

    void removeBucket(size_t i)
    {
        size_t mask = buckets_.size() - 1;
        size_t j = i;
        for (;;) {
            j = (j + 1) & mask;
            if (buckets_[j].slot == kEmpty) break;
            size_t at = home(buckets_[j].hash);
            // Move j back into the hole unless its home lies cyclically in (i, j].
            bool homeBetween = i <= j ? (at > i && at <= j) : (at > i || at <= j);
            if (!homeBetween) {
                buckets_[i] = buckets_[j];
                i = j;
            }
        }
        buckets_[i] = Bucket{0, kEmpty};
    }

    std::vector<value_type> slots_;
    std::vector<size_t> free_;
    // A bit for each slot that is a hole; only holes are set, and slots past the list are none.
    std::vector<uint64_t> holes_;
    std::vector<Bucket> buckets_;
    size_t size_ = 0;
    unsigned shift_ = 32;  // 32 less the bits of a bucket's position
    [[no_unique_address]] Hash hash_;
    [[no_unique_address]] Eq eq_;
};

} // namespace ostrel::io
