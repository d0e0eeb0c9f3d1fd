// Owned collections of child objects that set and clear the child's owner and notify the
// document: a block record's entities, an insert's attributes, a polyline's vertices.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "document/cad_object.h"
#include "io/cad_exception.h"
#include "io/slot_map.h"

namespace ostrel::entities {
class Seqend;
}

namespace ostrel::document {

// A collection that stores an element or hands back the one it already holds.
template <class T>
class ICadCollection {
public:
    virtual ~ICadCollection() = default;
    virtual std::shared_ptr<T> TryAdd(std::shared_ptr<T> item) = 0;
};

// A set of children compared by identity, enumerated in insertion order (a child added after
// removals takes the position freed most recently).
template <class T>
class CadObjectCollection : public IObservableCadCollection {
public:
    explicit CadObjectCollection(CadObject *owner) : owner_(owner) {}
    CadObjectCollection(const CadObjectCollection &) = delete;
    CadObjectCollection &operator=(const CadObjectCollection &) = delete;
    // Children that outlive the collection no longer name its owner. Each is let go right
    // after, while it is in the cache.
    ~CadObjectCollection() override
    {
        constexpr int kAhead = 8;
        auto ahead = items_.begin();
        for (int i = 0; i < kAhead && ahead != items_.end(); ++i) ++ahead;
        for (auto &[key, item] : items_) {
            if (ahead != items_.end()) {
                __builtin_prefetch(ahead->second.get());
                ++ahead;
            }
            if (item->Owner() == owner_) item->SetOwner(nullptr);
            item.reset();
        }
    }

    // Raised before a removal; a listener sets Cancel to keep the item.
    io::Event<CollectionChangedEventArgs> OnBeforeRemove;

    CadObject *Owner() const { return owner_; }
    size_t Count() const { return items_.Size(); }

    // The element at a position of the enumeration, or null.
    std::shared_ptr<T> operator[](size_t position) const
    {
        const auto *entry = items_.At(position);
        return entry ? entry->second : nullptr;
    }

    bool Contains(const T &item) const { return items_.Contains(&item); }

    // Room for n more items.
    void Reserve(size_t n) { items_.Reserve(items_.Size() + n); }

    std::vector<std::shared_ptr<CadObject>> Items() const override
    {
        std::vector<std::shared_ptr<CadObject>> out;
        out.reserve(items_.Size());
        for (const auto &[key, item] : items_) out.push_back(item);
        return out;
    }

    // The elements with their own type.
    std::vector<std::shared_ptr<T>> Elements() const
    {
        std::vector<std::shared_ptr<T>> out;
        out.reserve(items_.Size());
        for (const auto &[key, item] : items_) out.push_back(item);
        return out;
    }

    // Takes the item, makes the collection's owner its owner and raises OnAdd.
    virtual void Add(std::shared_ptr<T> item)
    {
        Add(item, [this](CollectionChangedEventArgs &e) { OnAdd.Raise(e); });
    }

    // Add with `notify` run in place of raising OnAdd, for a caller that stands in for the only
    // listener while it adds many items.
    template <class Notify>
    void Add(const std::shared_ptr<T> &item, Notify &&notify)
    {
        if (!item) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "item");
        if (item->Owner())
            throw CadException(ErrorKind::InvalidArgument,
                               "Item " + item->QualifiedName() + " already has an owner", "item");
        if (!items_.Insert(item.get(), item))
            throw CadException(ErrorKind::InvalidArgument,
                               "Item " + item->QualifiedName() + " is already in the collection",
                               "item");
        item->SetOwner(owner_);
        CollectionChangedEventArgs e(item);
        try {
            notify(e);
        } catch (...) {
            // A listener refused the item (it belongs to another document): undo the add.
            items_.Erase(item.get());
            item->SetOwner(nullptr);
            throw;
        }
    }

    void AddRange(const std::vector<std::shared_ptr<T>> &items)
    {
        for (const auto &item : items) Add(item);
    }

    // Removes the item unless a before-remove listener vetoes; false when vetoed or absent.
    virtual bool Remove(const std::shared_ptr<T> &item)
    {
        if (!item) return false;
        if (OnBeforeRemove.HasHandlers()) {
            CollectionChangedEventArgs before(item);
            OnBeforeRemove.Raise(before);
            if (before.Cancel) return false;
        }
        std::shared_ptr<T> keep = item;
        if (!items_.Erase(item.get())) return false;
        keep->SetOwner(nullptr);
        CollectionChangedEventArgs e(keep);
        OnRemove.Raise(e);
        return true;
    }

    void Remove(const std::vector<std::shared_ptr<T>> &items)
    {
        for (const auto &item : items) Remove(item);
    }

    // Removes every item one by one, so every listener sees every removal.
    void Clear()
    {
        std::deque<std::shared_ptr<T>> queue;
        for (const auto &[key, item] : items_) queue.push_back(item);
        while (!queue.empty()) {
            Remove(queue.front());
            queue.pop_front();
        }
    }

private:
    CadObject *owner_;
    io::SlotMap<const CadObject *, std::shared_ptr<T>> items_;
};

// A collection closed by a SEQEND entity, visible (and registered) only while the collection
// has items. TSeqend is the SEQEND entity class.
template <class T, class TSeqend = entities::Seqend>
class SeqendCollection : public CadObjectCollection<T>, public ISeqendCollection {
    using Base = CadObjectCollection<T>;

public:
    explicit SeqendCollection(CadObject *owner) : Base(owner)
    {
        seqend_ = std::make_shared<TSeqend>();
        seqend_->SetOwner(owner);
    }

    // The SEQEND while the collection has items, else null.
    std::shared_ptr<CadObject> Seqend() const override
    {
        return Base::Count() > 0 ? std::static_pointer_cast<CadObject>(seqend_) : nullptr;
    }
    // Replaces the SEQEND; while it is visible the document registers the new one in place of
    // the old.
    void SetSeqend(std::shared_ptr<TSeqend> seqend)
    {
        if (seqend == seqend_) return;
        const bool visible = Base::Count() > 0;
        if (visible && seqend_) {
            CollectionChangedEventArgs e(seqend_);
            OnSeqendRemoved.Raise(e);
        }
        seqend_ = std::move(seqend);
        if (!seqend_) return;
        seqend_->SetOwner(Base::Owner());
        if (visible) {
            CollectionChangedEventArgs e(seqend_);
            OnSeqendAdded.Raise(e);
        }
    }

    void Add(std::shared_ptr<T> item) override
    {
        bool wasEmpty = Base::Count() == 0;
        Base::Add(std::move(item));
        if (wasEmpty && Base::Count() > 0) {
            CollectionChangedEventArgs e(seqend_);
            OnSeqendAdded.Raise(e);
        }
    }

    bool Remove(const std::shared_ptr<T> &item) override
    {
        if (!Base::Remove(item)) return false;
        if (Base::Count() == 0) {
            CollectionChangedEventArgs e(seqend_);
            OnSeqendRemoved.Raise(e);
        }
        return true;
    }

private:
    std::shared_ptr<TSeqend> seqend_;
};

} // namespace ostrel::document
