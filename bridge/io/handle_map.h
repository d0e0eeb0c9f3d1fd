// A hash map from handles to values for the reader's object registries. Files number their
// objects mostly densely, so a block of 4096 consecutive handles that holds many of them is kept
// in a page of its own: a value per handle and a bit of whether it is there, found by the handle
// without a search. Other handles are kept in an open-addressing array (no node per entry),
// linear probing, and removal that shifts the run back, so lookups never meet a tombstone; a slot
// there is its key and value alone: key 0 marks a free slot, and an entry of key 0 is kept beside
// the array. Enumeration order is the pages' and then the array's, not insertion order.
#pragma once

#include <algorithm>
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
        if (Page *page = pageOf(key)) return page->Has(key) ? &page->Values[key & kPageMask] : nullptr;
        const size_t i = position(key);
        return i == npos ? nullptr : &slots_[i].Value;
    }
    const V *Find(uint64_t key) const { return const_cast<HandleMap *>(this)->Find(key); }
    bool Contains(uint64_t key) const { return Find(key) != nullptr; }
    // Starts loading the slot where a lookup of key begins (a loop asks a few keys ahead).
    void Prefetch(uint64_t key) const
    {
        if (const Page *page = pageOf(key)) __builtin_prefetch(&page->Values[key & kPageMask]);
        else if (!slots_.empty()) __builtin_prefetch(&slots_[home(key)]);
    }
    size_t Size() const { return size_ + paged_ + (zero_ ? 1 : 0); }

    // Inserts key unless present; whether it was inserted.
    bool Emplace(uint64_t key, V value)
    {
        V *slot = Insert(key);
        if (!slot) return false;
        *slot = std::move(value);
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
        Page *page = pageOf(key);
        if (!page && followsFullPage(key)) page = openPage(key >> kPageBits);
        if (page) {
            if (!page->Add(key)) return nullptr;
            ++paged_;
            return &page->Values[key & kPageMask];
        }
        if ((size_ + 1) * 4 > slots_.size() * 3) {
            reorganize();
            if ((page = pageOf(key))) return Insert(key);
        }
        size_t i = home(key);
        for (; slots_[i].Key != 0; i = next(i))
            if (slots_[i].Key == key) return nullptr;
        slots_[i].Key = key;
        ++size_;
        return &slots_[i].Value;
    }

    // Makes ahead the pages that keys about to be inserted take a quarter of, as inserting them
    // would; key(i) gives the n keys in increasing order. The new pages are made by
    // make(count, part), which calls part(begin, end) over parts of [0, count) and may run the
    // parts on several threads.
    template <class Key, class Make> void PreparePages(size_t n, const Key &key, const Make &make)
    {
        std::vector<uint64_t> open;
        for (size_t i = 0; i < n;) {
            const uint64_t p = key(i) >> kPageBits;
            size_t j = i + 1;
            while (j < n && (key(j) >> kPageBits) == p) ++j;
            if (j - i >= kPageFill && !pageOf(p << kPageBits) && pageAllowed(p)) {
                open.push_back(p);
                ++openPages_;
            }
            i = j;
        }
        if (open.empty()) return;
        const uint64_t last = *std::max_element(open.begin(), open.end());
        if (last >= pages_.size()) pages_.resize(last + 1);
        try {
            make(open.size(), [this, &open](size_t begin, size_t end) {
                for (size_t k = begin; k < end; ++k) pages_[open[k]] = std::make_unique<Page>();
            });
        } catch (...) {
            // Only made ahead: a page that could not be made is made as keys come, or not.
            for (uint64_t p : open)
                if (!pages_[p]) --openPages_;
            while (!pages_.empty() && !pages_.back()) pages_.pop_back();
        }
        // The array's keys of the new pages move there.
        std::vector<uint64_t> moved;
        for (const Slot &slot : slots_)
            if (slot.Key != 0 && pageOf(slot.Key)) moved.push_back(slot.Key);
        for (uint64_t k : moved) {
            V value{};
            eraseSlot(k, &value);
            filePaged(*pageOf(k), k, std::move(value));
        }
    }

    // Removes key; whether it was there.
    bool Erase(uint64_t key)
    {
        if (key == 0) {
            const bool had = zero_ != nullptr;
            zero_.reset();
            return had;
        }
        if (Page *page = pageOf(key)) {
            if (!page->Remove(key)) return false;
            --paged_;
            if (page->Count == 0) closePage(key >> kPageBits);
            return true;
        }
        if (!eraseSlot(key, nullptr)) return false;
        return true;
    }

    // Calls f(key, value) for every entry.
    template <class F> void ForEach(F &&f) const
    {
        if (zero_) f(uint64_t(0), *zero_);
        for (size_t p = 0; p < pages_.size(); ++p) {
            const Page *page = pages_[p].get();
            if (!page) continue;
            for (size_t w = 0; w < kWords; ++w)
                for (uint64_t bits = page->Present[w]; bits != 0; bits &= bits - 1) {
                    const size_t i = w * 64 + size_t(std::countr_zero(bits));
                    f((uint64_t(p) << kPageBits) | i, page->Values[i]);
                }
        }
        for (const Slot &s : slots_)
            if (s.Key != 0) f(s.Key, s.Value);
    }

    HandleMap() = default;
    HandleMap(HandleMap &&) noexcept = default;
    HandleMap &operator=(HandleMap &&) noexcept = default;
    HandleMap(const HandleMap &other)
        : slots_(other.slots_), size_(other.size_), runShift_(other.runShift_), paged_(other.paged_),
          openPages_(other.openPages_)
    {
        pages_.resize(other.pages_.size());
        for (size_t p = 0; p < pages_.size(); ++p)
            if (other.pages_[p]) pages_[p] = std::make_unique<Page>(*other.pages_[p]);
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
    static constexpr unsigned kPageBits = 12;
    static constexpr size_t kPageSize = size_t(1) << kPageBits;
    static constexpr uint64_t kPageMask = kPageSize - 1;
    static constexpr size_t kWords = kPageSize / 64;
    // A page is made for a block of handles once a quarter of it is taken: at worst four values
    // per handle, about what the array spends at its lowest load.
    static constexpr size_t kPageFill = kPageSize / 4;

    struct Page {
        V Values[kPageSize]{};
        uint64_t Present[kWords]{};
        uint32_t Count = 0;

        bool Has(uint64_t key) const { return (Present[(key & kPageMask) >> 6] >> (key & 63)) & 1; }
        bool Add(uint64_t key)
        {
            uint64_t &word = Present[(key & kPageMask) >> 6];
            const uint64_t bit = uint64_t(1) << (key & 63);
            if (word & bit) return false;
            word |= bit;
            ++Count;
            return true;
        }
        bool Remove(uint64_t key)
        {
            uint64_t &word = Present[(key & kPageMask) >> 6];
            const uint64_t bit = uint64_t(1) << (key & 63);
            if (!(word & bit)) return false;
            word &= ~bit;
            Values[key & kPageMask] = V();
            --Count;
            return true;
        }
    };

    Page *pageOf(uint64_t key) const
    {
        const uint64_t p = key >> kPageBits;
        return p < pages_.size() ? pages_[p].get() : nullptr;
    }
    // Whether the list of pages may reach page p: the list, a pointer a block, stays no larger
    // than the pages it holds, so handles that start high in a file still take pages.
    bool pageAllowed(uint64_t p) const
    {
        return p < pages_.size() || (p + 1) * sizeof(std::unique_ptr<Page>) <= (openPages_ + 1) * sizeof(Page);
    }
    // Whether the page before key's is at least a quarter taken: handles numbered in order fill
    // the next page as they did that one.
    bool followsFullPage(uint64_t key) const
    {
        const uint64_t p = key >> kPageBits;
        if (p == 0 || !pageAllowed(p)) return false;
        const Page *before = p - 1 < pages_.size() ? pages_[p - 1].get() : nullptr;
        return before && before->Count >= kPageFill;
    }
    // A key moved from the array to its page.
    void filePaged(Page &page, uint64_t key, V &&value)
    {
        page.Add(key);
        page.Values[key & kPageMask] = std::move(value);
        ++paged_;
    }
    // Makes page p and moves the array's keys of it there.
    Page *openPage(uint64_t p)
    {
        if (p >= pages_.size()) pages_.resize(p + 1);
        pages_[p] = std::make_unique<Page>();
        Page *page = pages_[p].get();
        ++openPages_;
        if (size_ == 0) return page;
        const uint64_t first = p << kPageBits;
        for (uint64_t key = first == 0 ? 1 : first; key < first + kPageSize; ++key) {
            V value;
            if (!eraseSlot(key, &value)) continue;
            filePaged(*page, key, std::move(value));
        }
        return page;
    }
    void closePage(uint64_t p)
    {
        pages_[p].reset();
        --openPages_;
        while (!pages_.empty() && !pages_.back()) pages_.pop_back();
    }
    // Before the array grows: blocks of handles it holds a quarter of take pages, and the array
    // is remade for the keys left, at least doubled unless pages took many.
    void reorganize()
    {
        std::vector<uint64_t> blocks;
        blocks.reserve(size_);
        for (const Slot &s : slots_)
            if (s.Key != 0) blocks.push_back(s.Key >> kPageBits);
        std::sort(blocks.begin(), blocks.end());
        size_t left = size_;
        std::vector<uint64_t> open;
        for (size_t i = 0; i < blocks.size();) {
            size_t j = i;
            while (j < blocks.size() && blocks[j] == blocks[i]) ++j;
            if (j - i >= kPageFill && pageAllowed(blocks[i])) {
                open.push_back(blocks[i]);
                left -= j - i;
            }
            i = j;
        }
        for (uint64_t p : open) {
            if (p >= pages_.size()) pages_.resize(p + 1);
            pages_[p] = std::make_unique<Page>();
            ++openPages_;
        }
        size_t capacity = slots_.empty() ? 64 : slots_.size();
        while ((left + 1) * 4 > capacity * 3) capacity *= 2;
        std::vector<Slot> old(capacity);
        old.swap(slots_);
        runShift_ = unsigned(64 + kRunBits - std::countr_zero(slots_.size()));
        size_ = 0;
        for (Slot &s : old) {
            if (s.Key == 0) continue;
            if (Page *page = pageOf(s.Key)) {
                filePaged(*page, s.Key, std::move(s.Value));
                continue;
            }
            size_t i = home(s.Key);
            while (slots_[i].Key != 0) i = next(i);
            slots_[i].Key = s.Key;
            slots_[i].Value = std::move(s.Value);
            ++size_;
        }
    }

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
    // The slot of a key other than 0 in the array, or npos.
    size_t position(uint64_t key) const
    {
        if (slots_.empty()) return npos;
        for (size_t i = home(key); slots_[i].Key != 0; i = next(i))
            if (slots_[i].Key == key) return i;
        return npos;
    }
    // Removes key from the array, its value moved to out when given; whether it was there.
    bool eraseSlot(uint64_t key, V *out)
    {
        size_t hole = position(key);
        if (hole == npos) return false;
        if (out) *out = std::move(slots_[hole].Value);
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

    std::vector<Slot> slots_;
    size_t size_ = 0;
    // 64 less the bits of a run's position (the array holds 2^n slots, 2^(n-3) runs).
    unsigned runShift_ = 64;
    // Page p holds the handles p * 4096 to p * 4096 + 4095; a key of a page never is in the
    // array.
    std::vector<std::unique_ptr<Page>> pages_;
    size_t paged_ = 0;
    size_t openPages_ = 0;
    std::unique_ptr<V> zero_;
};

} // namespace ostrel::io
