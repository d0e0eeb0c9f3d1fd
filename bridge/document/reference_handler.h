// Records which objects point at a named entry, so each reference can be re-pointed when the
// entry is renamed or goes away.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "document/cad_object.h"
#include "document/reference_link.h"
#include "io/block_pool.h"

namespace ostrel::document {

// The references of each key are a ring of nodes in the order they were made: holders made by
// the handler (an owner and how to store a new entry into it) and links, the reference fields
// that are their own registration (ReferenceLink).
template <class TKey, class TValue>
class CadObjectReferenceHandler {
public:
    CadObjectReferenceHandler() = default;
    CadObjectReferenceHandler(const CadObjectReferenceHandler &) = delete;
    CadObjectReferenceHandler &operator=(const CadObjectReferenceHandler &) = delete;
    // Links that outlive the handler are released; holders go with the pool.
    ~CadObjectReferenceHandler()
    {
        for (auto &[key, list] : references_) clear(list);
    }

    using Link = ReferenceLink<TValue>;

    // One referencing object and how to store a new entry into it.
    struct ReferenceHolder : ReferenceNode {
        ReferenceHolder() : ReferenceNode(NodeKind::Holder) {}
        std::weak_ptr<CadObject> Owner;
        const CadObject *OwnerAddress = nullptr;  // its key in the owner index
        // The field form (no AssignTo): the entry the owner's field was bound to.
        std::weak_ptr<const void> Held;
        std::unique_ptr<std::function<void(TValue)>> AssignTo;
        // The field form: the owner's field that follows the entry.
        TValue *Slot = nullptr;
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
                ReferenceHolder *holder = add(key, self, std::move(assign));
                (*holder->AssignTo)(std::move(entry));
                return;
            }
        }
        assign(std::move(entry));
    }

    // Bind for a field of the owner: stores entry into slot and, while the field still holds
    // the entry it was bound to, later replacements too (a null one only without keepOnRemove).
    // Needs no function object.
    void BindSlot(const TKey &key, CadObject &owner, TValue entry, TValue &slot, bool keepOnRemove)
    {
        if (key != TKey{}) {
            RemoveReference(key, owner);
            if (auto self = owner.weak_from_this().lock()) {
                ReferenceHolder *holder = makeHolder(self);
                holder->Slot = &slot;
                holder->SetKeepOnRemove(keepOnRemove);
                if constexpr (std::is_constructible_v<std::weak_ptr<const void>, const TValue &>) holder->Held = entry;
                slot = std::move(entry);
                list(*holder, listOf(key));
                byOwner_.Set(self.get(), holder);
                return;
            }
        }
        slot = std::move(entry);
    }

    // BindSlot for a field that is its own registration: no allocation. Binding it again under
    // the key it is listed under moves it to the end; under another key its old registration
    // stays listed there (as a holder that re-points nothing), like the other forms leave it.
    void BindLink(const TKey &key, CadObject &owner, TValue entry, Link &link, bool keepOnRemove)
    {
        unlistForBind(key, link);
        link.value_ = std::move(entry);
        listLink(key, owner, link, keepOnRemove);
    }
    // BindLink for the entry the link holds; ownerShared says the owner is known to be held by
    // a shared pointer, which then is not checked.
    void BindHeldLink(const TKey &key, CadObject &owner, Link &link, bool keepOnRemove, bool ownerShared = false)
    {
        unlistForBind(key, link);
        listLink(key, owner, link, keepOnRemove, ownerShared);
    }

    // Forgets the owner's latest holder if it is listed under key.
    void RemoveReference(const TKey &key, const CadObject &owner)
    {
        ReferenceHolder *latest = byOwner_.Find(&owner);
        if (!latest || !(*static_cast<List *>(latest->In())->Key == key)) return;
        List &in = *static_cast<List *>(latest->In());
        latest->Unlink();
        dropHolder(latest);
        if (in.Empty()) erase(*in.Key);
    }

    // Forgets key and re-points every object that referred to it at the replacement.
    void RemoveReference(const TKey &key, TValue replacement)
    {
        auto set = references_.find(key);
        if (set == references_.end()) return;
        // Taken out first: an assignment may register again under the key.
        const TKey taken = key;
        List pending;
        pending.Handler = this;
        pending.Key = &taken;
        splice(set->second, pending);
        erase(set);
        while (!pending.Empty()) {
            ReferenceNode *node = pending.Head.Next;
            node->Unlink();
            if (node->Kind() == ReferenceNode::NodeKind::Link) {
                Link &link = asLink(*node);
                link.SetIn(nullptr);
                if (link.owner_->weak_from_this().expired()) continue;
                if constexpr (requires { static_cast<bool>(replacement); })
                    if (!replacement && link.KeepOnRemove()) continue;
                link.value_ = replacement;
                continue;
            }
            auto *h = static_cast<ReferenceHolder *>(node);
            byOwner_.Forget(h);
            if (!h->Owner.expired()) {
                if (h->Slot) assignSlot(*h, replacement);
                else if (h->AssignTo && *h->AssignTo) (*h->AssignTo)(replacement);
            }
            freeHolder(h);
        }
    }

    // Moves the references of the old key to the new key; those of the new key are forgotten.
    void ChangeKey(const TKey &oldKey, const TKey &newKey)
    {
        auto from = references_.find(oldKey);
        if (from == references_.end() || oldKey == newKey) return;
        forgetList();
        auto [to, made] = references_.try_emplace(newKey);
        if (made) {
            to->second.Handler = this;
            to->second.Key = &to->first;
        } else {
            clear(to->second);
        }
        splice(from->second, to->second);
        references_.erase(from);
    }

    // The objects that refer to key.
    std::vector<std::shared_ptr<CadObject>> GetReferences(const TKey &key) const
    {
        std::vector<std::shared_ptr<CadObject>> out;
        auto set = references_.find(key);
        if (set == references_.end()) return out;
        for (const ReferenceNode *n = set->second.Head.Next; n != &set->second.Head; n = n->Next) {
            std::shared_ptr<CadObject> owner =
                n->Kind() == ReferenceNode::NodeKind::Link
                    ? asLink(const_cast<ReferenceNode &>(*n)).owner_->weak_from_this().lock()
                    : static_cast<const ReferenceHolder *>(n)->Owner.lock();
            if (owner) out.push_back(std::move(owner));
        }
        return out;
    }

private:
    struct List : ReferenceList {
        const TKey *Key = nullptr;
    };

    static Link &asLink(ReferenceNode &node) { return static_cast<Link &>(node); }
    static List &listed(const Link &link) { return *static_cast<List *>(link.In()); }

    // A replacement for a field binding: only while the field holds what it was bound to.
    static void assignSlot(ReferenceHolder &h, const TValue &replacement)
    {
        if constexpr (std::is_constructible_v<std::weak_ptr<const void>, const TValue &>) {
            if (static_cast<const void *>(h.Slot->get()) != h.Held.lock().get()) return;
            h.Held = replacement;
            if (!replacement && h.KeepOnRemove()) return;
        }
        *h.Slot = replacement;
    }

    ReferenceHolder *add(const TKey &key, const std::shared_ptr<CadObject> &owner,
                         std::function<void(TValue)> assign)
    {
        ReferenceHolder *holder = makeHolder(owner);
        holder->AssignTo = std::make_unique<std::function<void(TValue)>>(std::move(assign));
        list(*holder, listOf(key));
        byOwner_.Set(owner.get(), holder);
        return holder;
    }

    ReferenceHolder *makeHolder(const std::shared_ptr<CadObject> &owner)
    {
        auto *holder = new (pool_.Allocate(sizeof(ReferenceHolder))) ReferenceHolder();
        holder->Owner = owner;
        holder->OwnerAddress = owner.get();
        return holder;
    }
    void freeHolder(ReferenceHolder *holder)
    {
        holder->~ReferenceHolder();
        pool_.Deallocate(holder, sizeof(ReferenceHolder));
    }
    // Frees an unlisted holder that may be its owner's latest.
    void dropHolder(ReferenceHolder *holder)
    {
        byOwner_.Forget(holder);
        freeHolder(holder);
    }

    static void list(ReferenceHolder &holder, List &to)
    {
        holder.PutBefore(to.Head);
        holder.SetIn(&to);
    }

    // Before a link is bound under key: a registration under the same key leaves; one under
    // another key or handler is left behind as a holder (see leave).
    void unlistForBind(const TKey &key, Link &link)
    {
        if (!link.Listed()) return;
        if (link.In()->Handler == this && key != TKey{} && *listed(link).Key == key) link.Release();
        else static_cast<CadObjectReferenceHandler *>(const_cast<void *>(link.In()->Handler))->leave(link);
    }
    void listLink(const TKey &key, CadObject &owner, Link &link, bool keepOnRemove, bool ownerShared = false)
    {
        if (key == TKey{} || (!ownerShared && owner.weak_from_this().expired())) return;
        link.owner_ = &owner;
        link.SetKeepOnRemove(keepOnRemove);
        List &to = listOf(key);
        link.PutBefore(to.Head);
        link.SetIn(&to);
    }

    // A link's registration under another key or handler stays listed as a holder of the owner
    // (not its latest) that re-points nothing.
    void leave(Link &link)
    {
        ReferenceHolder *stale = makeHolder(link.owner_->weak_from_this().lock());
        stale->OwnerAddress = link.owner_;
        stale->SetIn(link.In());
        stale->Replace(link);
        link.SetIn(nullptr);
    }

    // Moves every node of from to the end of to.
    static void splice(List &from, List &to)
    {
        while (!from.Empty()) {
            ReferenceNode *node = from.Head.Next;
            node->Unlink();
            node->PutBefore(to.Head);
            if (node->Kind() == ReferenceNode::NodeKind::Link) asLink(*node).SetIn(&to);
            else static_cast<ReferenceHolder *>(node)->SetIn(&to);
        }
    }

    // Empties a list: links are released, holders freed.
    void clear(List &list)
    {
        while (!list.Empty()) {
            ReferenceNode *node = list.Head.Next;
            node->Unlink();
            if (node->Kind() == ReferenceNode::NodeKind::Link) asLink(*node).SetIn(nullptr);
            else dropHolder(static_cast<ReferenceHolder *>(node));
        }
    }

    using Lists = std::map<TKey, List>;

    // The list of key, made when missing; the last few asked for are remembered (referrers
    // come in runs of a few keys, such as the layers of a drawing).
    List &listOf(const TKey &key)
    {
        for (List *recent : recent_)
            if (recent && *recent->Key == key) return *recent;
        auto [it, made] = references_.try_emplace(key);
        if (made) {
            it->second.Handler = this;
            it->second.Key = &it->first;
        }
        recent_[nextRecent_] = &it->second;
        nextRecent_ = (nextRecent_ + 1) % recent_.size();
        return it->second;
    }
    void erase(const TKey &key)
    {
        if (auto it = references_.find(key); it != references_.end()) erase(it);
    }
    // The list must be empty.
    void erase(typename Lists::iterator it)
    {
        forgetList();
        references_.erase(it);
    }
    // Called before a list is erased.
    void forgetList() { recent_.fill(nullptr); }

    // The latest holder of each owner: open addressing over owner addresses, entries are only
    // set, replaced or emptied.
    class OwnerIndex {
    public:
        ReferenceHolder *Find(const CadObject *owner) const
        {
            if (slots_.empty()) return nullptr;
            for (size_t i = hash(owner) & mask();; i = (i + 1) & mask()) {
                const Slot &s = slots_[i];
                if (s.Owner == owner) return s.Holder;
                if (!s.Owner) return nullptr;
            }
        }
        void Set(const CadObject *owner, ReferenceHolder *holder)
        {
            if (!fits(used_ + 1, slots_.size())) grow();
            Slot &s = probe(owner);
            if (!s.Owner) {
                s.Owner = owner;
                ++used_;
            }
            s.Holder = holder;
        }
        // The holder is going: its owner has no latest one any more.
        void Forget(const ReferenceHolder *holder)
        {
            if (slots_.empty()) return;
            for (size_t i = hash(holder->OwnerAddress) & mask();; i = (i + 1) & mask()) {
                Slot &s = slots_[i];
                if (s.Owner == holder->OwnerAddress) {
                    if (s.Holder == holder) s.Holder = nullptr;
                    return;
                }
                if (!s.Owner) return;
            }
        }

    private:
        static bool fits(size_t used, size_t size) { return used * 4 <= size * 3; }
        struct Slot {
            const CadObject *Owner = nullptr;
            ReferenceHolder *Holder = nullptr;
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
        void grow()
        {
            std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
            old.swap(slots_);
            for (Slot &s : old)
                if (s.Owner) probe(s.Owner) = s;
        }
        std::vector<Slot> slots_;
        size_t used_ = 0;
    };

    io::BlockPool pool_;  // first member: destroyed after every holder
    Lists references_;
    std::array<List *, 8> recent_{};
    size_t nextRecent_ = 0;
    OwnerIndex byOwner_;
};

} // namespace ostrel::document
