// Owned collections of child objects that set and clear the child's owner and notify the
// document: a block record's entities, an insert's attributes, a polyline's vertices.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "document/cad_object.h"
#include "document/release_in_parts.h"
#include "io/cad_exception.h"
#include "io/prefault.h"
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
// removals takes the position freed most recently). A child remembers its slot in the first
// collection that holds it, so joining and leaving need no search.
template <class T>
class CadObjectCollection : public IObservableCadCollection {
public:
    explicit CadObjectCollection(CadObject *owner) : owner_(owner) {}
    CadObjectCollection(const CadObjectCollection &) = delete;
    CadObjectCollection &operator=(const CadObjectCollection &) = delete;
    // Children that outlive the collection no longer name its owner. Each is let go right
    // after, while it is in the cache; in a large collection the children only it holds that
    // can be detached (see CadObject::detachForRelease) are destroyed afterwards in parts on
    // several threads.
    ~CadObjectCollection() override
    {
        constexpr size_t kAhead = 8;
        const bool inParts = slots_.size() >= kReleaseInPartsMinimum;
        for (size_t pos = 0; pos < slots_.size(); ++pos) {
            if (pos + kAhead < slots_.size()) __builtin_prefetch(slots_[pos + kAhead].get());
            std::shared_ptr<T> &item = slots_[pos];
            if (!item) continue;
            if (item->Owner() == owner_) item->SetOwner(nullptr);
            if (!inOthers(*item)) item->collectionSlot_ = CadObject::kNoSlot;
            if (!inParts || item.use_count() != 1 || !static_cast<CadObject &>(*item).detachForRelease())
                item.reset();
        }
        if (inParts) releaseInParts();
    }

    // Raised before a removal; a listener sets Cancel to keep the item.
    io::Event<CollectionChangedEventArgs> OnBeforeRemove;

    CadObject *Owner() const { return owner_; }
    size_t Count() const { return count_; }

    // The element at a position of the enumeration, or null.
    std::shared_ptr<T> operator[](size_t position) const
    {
        if (position >= count_) return nullptr;
        if (free_.empty()) return slots_[position];
        for (const auto &item : slots_) {
            if (!item) continue;
            if (position == 0) return item;
            --position;
        }
        return nullptr;
    }

    bool Contains(const T &item) const { return slotOf(item) != CadObject::kNoSlot; }

    // Room for n more items.
    void Reserve(size_t n)
    {
        if (count_ + n <= slots_.capacity()) return;
        slots_.reserve(count_ + n);
        io::PrefaultSpare(slots_);
    }

    std::vector<std::shared_ptr<CadObject>> Items() const override
    {
        std::vector<std::shared_ptr<CadObject>> out;
        out.reserve(count_);
        for (const auto &item : slots_)
            if (item) out.push_back(item);
        return out;
    }

    // The slots in enumeration order, null where an element was removed; valid until the
    // collection changes.
    std::span<const std::shared_ptr<T>> Slots() const { return slots_; }

    // The elements with their own type.
    std::vector<std::shared_ptr<T>> Elements() const
    {
        std::vector<std::shared_ptr<T>> out;
        out.reserve(count_);
        for (const auto &item : slots_)
            if (item) out.push_back(item);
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
        if (!insert(item))
            throw CadException(ErrorKind::InvalidArgument,
                               "Item " + item->QualifiedName() + " is already in the collection",
                               "item");
        item->SetOwner(owner_);
        CollectionChangedEventArgs e(item);
        try {
            notify(e);
        } catch (...) {
            // A listener refused the item (it belongs to another document): undo the add.
            erase(*item);
            item->SetOwner(nullptr);
            throw;
        }
    }

    // Add for a caller that registers the item itself as the only listener would: the item is
    // stored (moved in), given the owner and handed as stored to `registrar`; a registrar that
    // throws undoes the add. Raises no event.
    template <class Registrar>
    void AddStored(std::shared_ptr<T> item, Registrar &&registrar)
    {
        if (!item) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "item");
        if (item->Owner())
            throw CadException(ErrorKind::InvalidArgument,
                               "Item " + item->QualifiedName() + " already has an owner", "item");
        T &stored = *item;
        const std::shared_ptr<T> *slot = insert(std::move(item));
        if (!slot)
            throw CadException(ErrorKind::InvalidArgument,
                               "Item " + stored.QualifiedName() + " is already in the collection", "item");
        stored.SetOwner(owner_);
        try {
            registrar(*slot);
        } catch (...) {
            erase(stored);
            stored.SetOwner(nullptr);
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
        if (!erase(*keep)) return false;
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
        for (const auto &item : slots_)
            if (item) queue.push_back(item);
        while (!queue.empty()) {
            Remove(queue.front());
            queue.pop_front();
        }
    }

private:
    // Destroys the children left in the slots in parts on several threads, each part a
    // contiguous range of slots that only it reads and resets.
    void releaseInParts()
    {
        ReleaseInParts(slots_.size(), [this](size_t begin, size_t end) {
            for (size_t pos = begin; pos < end; ++pos) slots_[pos].reset();
        });
    }

    // Whether the item is held under others_, i.e. its own slot number is another collection's.
    bool inOthers(const CadObject &item) const { return others_ && others_->Contains(&item); }

    // The item's slot, or kNoSlot when the collection does not hold it.
    uint32_t slotOf(const CadObject &item) const
    {
        if (others_ && !others_->Empty())
            if (const uint32_t *pos = others_->Find(&item)) return *pos;
        const uint32_t pos = item.collectionSlot_;
        return pos < slots_.size() && slots_[pos].get() == &item ? pos : CadObject::kNoSlot;
    }

    // Stores a new item in the slot freed last, else at the end; the slot, or null when the
    // item is present (then nothing is taken from a moved item).
    template <class Item>
    const std::shared_ptr<T> *insert(Item &&item)
    {
        CadObject &object = *item;
        if (slotOf(object) != CadObject::kNoSlot) return nullptr;
        if (free_.empty() && slots_.size() >= CadObject::kNoSlot) throw std::length_error("The collection is full");
        if (object.collectionSlot_ != CadObject::kNoSlot && !others_)
            others_ = std::make_unique<io::SlotMap<const CadObject *, uint32_t>>();
        uint32_t pos;
        if (!free_.empty()) {
            pos = free_.back();
            free_.pop_back();
            slots_[pos] = std::forward<Item>(item);
        } else {
            pos = static_cast<uint32_t>(slots_.size());
            slots_.push_back(std::forward<Item>(item));
        }
        if (object.collectionSlot_ == CadObject::kNoSlot) object.collectionSlot_ = pos;
        else others_->Insert(&object, pos);
        ++count_;
        return &slots_[pos];
    }

    // Empties the item's slot; false when absent. The last slot goes while none is free.
    bool erase(CadObject &item)
    {
        uint32_t pos;
        if (std::optional<uint32_t> other = others_ ? others_->Take(&item) : std::nullopt) {
            pos = *other;
        } else {
            pos = item.collectionSlot_;
            if (pos >= slots_.size() || slots_[pos].get() != &item) return false;
            item.collectionSlot_ = CadObject::kNoSlot;
        }
        slots_[pos].reset();
        --count_;
        if (pos + 1 == slots_.size() && free_.empty())
            slots_.pop_back();
        else
            free_.push_back(pos);
        return true;
    }

    CadObject *owner_;
    // The items in enumeration order, null where one was removed; the freed positions are
    // reused last-freed first.
    std::vector<std::shared_ptr<T>> slots_;
    std::vector<uint32_t> free_;
    size_t count_ = 0;
    // The slots of items that another collection holds too (their own slot number is that
    // collection's); made when first needed.
    std::unique_ptr<io::SlotMap<const CadObject *, uint32_t>> others_;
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
