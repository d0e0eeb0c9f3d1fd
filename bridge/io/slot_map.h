// An insertion-ordered map whose freed positions are reused last-freed first.
//
// Elements live in slots enumerated in slot order. Erasing leaves a hole and pushes the slot on
// a free stack; the next insertion takes the slot freed most recently, so it is enumerated where
// the erased element stood. A hash index maps keys to slots.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ostrel::io {

template <class Key, class Value, class Hash = std::hash<Key>, class Eq = std::equal_to<Key>>
class SlotMap {
    struct Slot {
        std::optional<std::pair<Key, Value>> entry;
    };

public:
    using value_type = std::pair<Key, Value>;

    // Walks the occupied slots in slot order.
    template <bool Const>
    class Iter {
        using Vec = std::conditional_t<Const, const std::vector<Slot>, std::vector<Slot>>;
        using Ref = std::conditional_t<Const, const value_type &, value_type &>;
        using Ptr = std::conditional_t<Const, const value_type *, value_type *>;

    public:
        Iter(Vec *slots, size_t pos) : slots_(slots), pos_(pos) { skip(); }
        Ref operator*() const { return *(*slots_)[pos_].entry; }
        Ptr operator->() const { return &*(*slots_)[pos_].entry; }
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
            while (pos_ < slots_->size() && !(*slots_)[pos_].entry) ++pos_;
        }
        Vec *slots_;
        size_t pos_;
    };
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    SlotMap() = default;
    explicit SlotMap(Hash hash, Eq eq = Eq()) : index_(0, std::move(hash), std::move(eq)) {}

    size_t Size() const noexcept { return index_.size(); }
    bool Empty() const noexcept { return index_.empty(); }

    // Reserves room for n elements.
    void Reserve(size_t n)
    {
        slots_.reserve(n);
        index_.reserve(n);
    }

    // Inserts a new key; false (and nothing changes) when the key is present.
    bool Insert(const Key &key, Value value)
    {
        if (index_.find(key) != index_.end()) return false;
        size_t pos;
        if (!free_.empty()) {
            pos = free_.back();
            free_.pop_back();
            slots_[pos].entry.emplace(key, std::move(value));
        } else {
            pos = slots_.size();
            slots_.push_back(Slot{std::make_optional<value_type>(key, std::move(value))});
        }
        index_.emplace(key, pos);
        return true;
    }

    // Inserts the key or replaces the value of a present one (keeping its position).
    void InsertOrAssign(const Key &key, Value value)
    {
        auto it = index_.find(key);
        if (it != index_.end())
            slots_[it->second].entry->second = std::move(value);
        else
            Insert(key, std::move(value));
    }

    // Removes a key; false when absent.
    bool Erase(const Key &key)
    {
        auto it = index_.find(key);
        if (it == index_.end()) return false;
        size_t pos = it->second;
        index_.erase(it);
        slots_[pos].entry.reset();
        if (pos + 1 == slots_.size() && free_.empty()) {
            slots_.pop_back();
        } else {
            free_.push_back(pos);
        }
        return true;
    }

    // Removes the key and returns its value; none when absent.
    std::optional<Value> Take(const Key &key)
    {
        auto it = index_.find(key);
        if (it == index_.end()) return std::nullopt;
        std::optional<Value> v(std::move(slots_[it->second].entry->second));
        Erase(key);
        return v;
    }

    Value *Find(const Key &key)
    {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &slots_[it->second].entry->second;
    }
    const Value *Find(const Key &key) const
    {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &slots_[it->second].entry->second;
    }

    // The stored key equal to the given one (its original spelling for case-free keys).
    const Key *FindKey(const Key &key) const
    {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &slots_[it->second].entry->first;
    }

    bool Contains(const Key &key) const { return index_.find(key) != index_.end(); }

    // The element at a position of the enumeration; null outside.
    const value_type *At(size_t position) const
    {
        if (position >= index_.size()) return nullptr;
        for (const auto &s : slots_) {
            if (!s.entry) continue;
            if (position == 0) return &*s.entry;
            --position;
        }
        return nullptr;
    }

    void Clear()
    {
        slots_.clear();
        free_.clear();
        index_.clear();
    }

    iterator begin() { return iterator(&slots_, 0); }
    iterator end() { return iterator(&slots_, slots_.size()); }
    const_iterator begin() const { return const_iterator(&slots_, 0); }
    const_iterator end() const { return const_iterator(&slots_, slots_.size()); }

private:
    std::vector<Slot> slots_;
    std::vector<size_t> free_;
    std::unordered_map<Key, size_t, Hash, Eq> index_;
};

} // namespace ostrel::io
