// Records which objects point at a named entry, so each reference can be re-pointed when the
// entry is renamed or goes away.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <type_traits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "document/cad_object.h"
#include "io/block_pool.h"

namespace ostrel::document {

template <class TKey, class TValue>
class CadObjectReferenceHandler {
public:
    CadObjectReferenceHandler() = default;
    // Holders live in the handler's pool.
    CadObjectReferenceHandler(const CadObjectReferenceHandler &) = delete;
    CadObjectReferenceHandler &operator=(const CadObjectReferenceHandler &) = delete;

    // One referencing object and how to store a new entry into it (64 bytes: one is kept per
    // reference of every entity).
    struct ReferenceHolder {
        std::weak_ptr<CadObject> Owner;
        // The field form (no AssignTo): the entry the owner's field was bound to.
        std::weak_ptr<const void> Held;
        std::unique_ptr<std::function<void(TValue)>> AssignTo;
        // The field form: the owner's field that follows the entry.
        TValue *Slot = nullptr;
        // The key of the list that holds it; valid while listed.
        const TKey *Key = nullptr;
        bool Listed = true; // false once forgotten (left in the list until it is compacted)
        // The field form: whether a missing replacement leaves the field as it is.
        bool KeepOnRemove = false;
    };

    // Records that owner refers to the entry of key.
    void AddReference(const TKey &key, const std::shared_ptr<CadObject> &owner,
                      std::function<void(TValue)> assign)
    {
        add(key, owner, std::move(assign));
    }

    // Re-registers owner's reference under key (an empty key is not tracked), so it follows
    // renames and removals, then stores entry into owner through assign.
    void Bind(const TKey &key, CadObject &owner, TValue entry, std::function<void(TValue)> assign)
    {
        if (key != TKey{}) {
            RemoveReference(key, owner);
            if (auto self = owner.weak_from_this().lock()) {
                const std::shared_ptr<ReferenceHolder> holder = add(key, self, std::move(assign));
                (*holder->AssignTo)(std::move(entry));
                return;
            }
        }
        assign(std::move(entry));
    }

    // Bind for a field of the owner: stores entry into slot and, while the field still holds
    // the entry it was bound to, later replacements too (a null one only without keepOnRemove).
    // Needs no function object, so a binding costs one holder.
    void BindSlot(const TKey &key, CadObject &owner, TValue entry, TValue &slot, bool keepOnRemove)
    {
        if (key != TKey{}) {
            RemoveReference(key, owner);
            if (auto self = owner.weak_from_this().lock()) {
                auto holder = makeHolder();
                holder->Owner = self;
                holder->Slot = &slot;
                holder->KeepOnRemove = keepOnRemove;
                if constexpr (std::is_constructible_v<std::weak_ptr<const void>, const TValue &>) holder->Held = entry;
                slot = std::move(entry);
                List &list = listOf(key);
                holder->Key = lastKey_;
                list.Holders.push_back(holder);
                byOwner_.Set(self.get(), std::move(holder));
                return;
            }
        }
        slot = std::move(entry);
    }

    // Forgets the owner's latest reference to key. Constant time: the holder is only marked, and a
    // list is compacted once most of it is forgotten.
    void RemoveReference(const TKey &key, const CadObject &owner)
    {
        ReferenceHolder *latest = byOwner_.Find(&owner);
        if (!latest || !latest->Listed || !(*latest->Key == key)) return;
        auto set = references_.find(key);
        if (set == references_.end()) return;
        latest->Listed = false;
        List &list = set->second;
        if (++list.Forgotten == list.Holders.size()) {
            forgetList();
            references_.erase(set);
        } else if (list.Forgotten > kCompactAfter && list.Forgotten * 2 > list.Holders.size()) {
            std::erase_if(list.Holders, [](const std::shared_ptr<ReferenceHolder> &h) { return !h->Listed; });
            list.Forgotten = 0;
        }
    }

    // Forgets key and re-points every object that referred to it at the replacement.
    void RemoveReference(const TKey &key, TValue replacement)
    {
        auto set = references_.find(key);
        if (set == references_.end()) return;
        std::vector<std::shared_ptr<ReferenceHolder>> holders = std::move(set->second.Holders);
        forgetList();
        references_.erase(set);
        for (const auto &h : holders) {
            if (!h->Listed) continue;
            h->Listed = false;
            if (h->Owner.expired()) continue;
            if (h->Slot) assignSlot(*h, replacement);
            else if (h->AssignTo && *h->AssignTo) (*h->AssignTo)(replacement);
        }
    }

    // Moves the references of the old key to the new key.
    void ChangeKey(const TKey &oldKey, const TKey &newKey)
    {
        auto set = references_.find(oldKey);
        if (set == references_.end()) return;
        std::vector<std::shared_ptr<ReferenceHolder>> holders = std::move(set->second.Holders);
        forgetList();
        references_.erase(set);
        std::erase_if(holders, [](const std::shared_ptr<ReferenceHolder> &h) { return !h->Listed; });
        auto old = references_.find(newKey);
        if (old != references_.end())
            for (const auto &h : old->second.Holders) h->Listed = false;  // replaced, as before
        auto target = references_.insert_or_assign(newKey, List{std::move(holders), 0}).first;
        for (const auto &h : target->second.Holders) h->Key = &target->first;
    }

    // Room for n more referring objects without regrowing the owner index.
    void Reserve(size_t n) { byOwner_.Reserve(n); }
    // Starts loading the owner's index entry, for a loop that binds many owners in turn.
    void Prefetch(const CadObject &owner) const { byOwner_.Prefetch(&owner); }

    // The objects that refer to key.
    std::vector<std::shared_ptr<CadObject>> GetReferences(const TKey &key) const
    {
        std::vector<std::shared_ptr<CadObject>> out;
        auto set = references_.find(key);
        if (set == references_.end()) return out;
        for (const auto &h : set->second.Holders)
            if (h->Listed)
                if (auto o = h->Owner.lock()) out.push_back(o);
        return out;
    }

private:
    // A replacement for a field binding: only while the field holds what it was bound to.
    static void assignSlot(ReferenceHolder &h, const TValue &replacement)
    {
        if constexpr (std::is_constructible_v<std::weak_ptr<const void>, const TValue &>) {
            if (static_cast<const void *>(h.Slot->get()) != h.Held.lock().get()) return;
            h.Held = replacement;
            if (!replacement && h.KeepOnRemove) return;
        }
        *h.Slot = replacement;
    }

    std::shared_ptr<ReferenceHolder> add(const TKey &key, const std::shared_ptr<CadObject> &owner,
                                         std::function<void(TValue)> assign)
    {
        auto holder = makeHolder();
        holder->Owner = owner;
        holder->AssignTo = std::make_unique<std::function<void(TValue)>>(std::move(assign));
        List &list = listOf(key);
        holder->Key = lastKey_;
        list.Holders.push_back(holder);
        byOwner_.Set(owner.get(), holder);
        return holder;
    }

    std::shared_ptr<ReferenceHolder> makeHolder()
    {
        return std::allocate_shared<ReferenceHolder>(io::PoolAllocator<ReferenceHolder>(pool_));
    }

    static constexpr size_t kCompactAfter = 32;
    struct List {
        std::vector<std::shared_ptr<ReferenceHolder>> Holders;
        size_t Forgotten = 0;  // holders in the list that are no longer listed
    };

    // The list of key, made when missing; the last one asked for is remembered (referrers come
    // in runs of one key).
    List &listOf(const TKey &key)
    {
        if (lastList_ && *lastKey_ == key) return *lastList_;
        auto it = references_.try_emplace(key).first;
        lastKey_ = &it->first;
        lastList_ = &it->second;
        return it->second;
    }
    // Called before a list is erased or moved.
    void forgetList() { lastList_ = nullptr; }

    // The latest holder of each owner: open addressing over owner addresses, entries are only
    // set or replaced.
    class OwnerIndex {
    public:
        ReferenceHolder *Find(const CadObject *owner) const
        {
            if (slots_.empty()) return nullptr;
            for (size_t i = hash(owner) & mask();; i = (i + 1) & mask()) {
                const Slot &s = slots_[i];
                if (s.Owner == owner) return s.Holder.get();
                if (!s.Owner) return nullptr;
            }
        }
        void Set(const CadObject *owner, std::shared_ptr<ReferenceHolder> holder)
        {
            if (!fits(used_ + 1, slots_.size())) grow();
            Slot &s = probe(owner);
            if (!s.Owner) {
                s.Owner = owner;
                ++used_;
            }
            s.Holder = std::move(holder);
        }

        void Prefetch(const CadObject *owner) const
        {
            if (!slots_.empty()) __builtin_prefetch(&slots_[hash(owner) & mask()]);
        }
        void Reserve(size_t n)
        {
            size_t size = slots_.empty() ? 16 : slots_.size();
            while (!fits(used_ + n, size)) size *= 2;
            if (size != slots_.size()) regrow(size);
        }

    private:
        // Filled up to three quarters: one index entry is kept for every entity of a document.
        static bool fits(size_t used, size_t size) { return used * 4 <= size * 3; }
        struct Slot {
            const CadObject *Owner = nullptr;
            std::shared_ptr<ReferenceHolder> Holder;
        };
        static size_t hash(const CadObject *p)
        {
            auto v = reinterpret_cast<uintptr_t>(p);
            v ^= v >> 29;
            v *= 0xBF58476D1CE4E5B9ull;
            return size_t(v ^ (v >> 32));
        }
        size_t mask() const { return slots_.size() - 1; }
        Slot &probe(const CadObject *owner)
        {
            for (size_t i = hash(owner) & mask();; i = (i + 1) & mask())
                if (slots_[i].Owner == owner || !slots_[i].Owner) return slots_[i];
        }
        void grow() { regrow(slots_.empty() ? 16 : slots_.size() * 2); }
        void regrow(size_t size)
        {
            std::vector<Slot> old(size);
            old.swap(slots_);
            for (Slot &s : old)
                if (s.Owner) {
                    Slot &t = probe(s.Owner);
                    t.Owner = s.Owner;
                    t.Holder = std::move(s.Holder);
                }
        }
        std::vector<Slot> slots_;
        size_t used_ = 0;
    };

    io::BlockPool pool_;  // first member: destroyed after every holder
    std::map<TKey, List> references_;
    const TKey *lastKey_ = nullptr;
    List *lastList_ = nullptr;
    OwnerIndex byOwner_;
};

} // namespace ostrel::document
