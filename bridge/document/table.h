// The generic symbol table: records by name without regard to case, default records that stay,
// and references from other objects that follow renames and removals.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/reference_handler.h"
#include "document/table_entry.h"
#include "io/cad_exception.h"
#include "io/slot_map.h"
#include "io/strings.h"

namespace ostrel::document {

// An assign action for UpdateReference that follows one reference: the first call stores the
// record; a later one (the record was removed) passes the replacement to replace, but only
// while the owner still refers to the record it was bound to, so a registration left under a
// record the owner no longer uses re-points nothing.
template <class T, class Current, class Store, class Replace>
std::function<void(std::shared_ptr<T>)> FollowingAssign(Current current, Store store,
                                                        Replace replace)
{
    struct State {
        std::weak_ptr<T> held;
        bool bound = false;
    };
    auto state = std::make_shared<State>();
    return [state, current, store, replace](std::shared_ptr<T> value) {
        if (!state->bound) {
            state->bound = true;
            state->held = value;
            store(std::move(value));
            return;
        }
        if (current() != state->held.lock()) return;
        state->held = value;
        replace(std::move(value));
    };
}

// The same where a replacement is stored like the first record.
template <class T, class Current, class Store>
std::function<void(std::shared_ptr<T>)> FollowingAssign(Current current, Store store)
{
    return FollowingAssign<T>(current, store, store);
}

template <class T>
class Table : public CadObject, public IObservableCadCollection {
public:
    Table() = default;
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;
    // Records that outlive the table no longer name it nor report their renames to it.
    ~Table() override
    {
        for (auto &[key, entry] : entries_) {
            if (auto it = subscriptions_.find(entry.get()); it != subscriptions_.end())
                entry->OnNameChanged.Unsubscribe(it->second);
            if (entry->Owner() == this) entry->SetOwner(nullptr);
        }
    }

    std::string ObjectName() const override { return "TABLE"; }
    std::string SubclassMarker() const override { return "AcDbSymbolTable"; }

    size_t Count() const { return entries_.Size(); }

    // The record of a name; key not found when absent.
    std::shared_ptr<T> operator[](const std::string &name) const
    {
        const std::shared_ptr<T> *e = entries_.Find(name);
        if (!e) throw keyNotFound(name);
        return *e;
    }

    bool Contains(const std::string &name) const { return entries_.Contains(name); }

    bool TryGetValue(const std::string &name, std::shared_ptr<T> &entry) const
    {
        const std::shared_ptr<T> *e = entries_.Find(name);
        entry = e ? *e : nullptr;
        return e != nullptr;
    }

    // The records in enumeration order.
    std::vector<std::shared_ptr<T>> Entries() const
    {
        std::vector<std::shared_ptr<T>> out;
        out.reserve(entries_.Size());
        for (const auto &[key, entry] : entries_) out.push_back(entry);
        return out;
    }

    std::vector<std::shared_ptr<CadObject>> Items() const override
    {
        std::vector<std::shared_ptr<CadObject>> out;
        out.reserve(entries_.Size());
        for (const auto &[key, entry] : entries_) out.push_back(entry);
        return out;
    }

    // Adds a record; an empty name becomes "unnamed0", "unnamed1", ... A taken name is a
    // duplicate key and nothing changes.
    virtual void Add(std::shared_ptr<T> entry)
    {
        if (!entry) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "item");
        if (entry->Name().empty()) entry->SetName(createName("unnamed"));
        std::string key = entry->Name();
        add(key, std::move(entry));
    }

    void AddRange(const std::vector<std::shared_ptr<T>> &entries)
    {
        for (const auto &e : entries) Add(e);
    }

    // The record of the entry's name when there is one; otherwise adds the entry.
    std::shared_ptr<T> TryAdd(std::shared_ptr<T> entry)
    {
        if (!entry) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "item");
        if (const std::shared_ptr<T> *e = entries_.Find(entry->Name())) return *e;
        Add(entry);
        return entry;
    }

    // Removes a record and re-points its referrers at the default record (or null). Default
    // records and unknown names give null and nothing changes.
    std::shared_ptr<T> Remove(const std::string &name)
    {
        if (isDefaultName(name)) return nullptr;
        const std::string *key = entries_.FindKey(name);
        if (!key) return nullptr;
        std::string storedKey = *key;
        std::shared_ptr<T> entry = *entries_.Find(storedKey);
        eraseKey(storedKey);
        entry->SetOwner(nullptr);
        CollectionChangedEventArgs e(entry);
        OnRemove.Raise(e);
        unsubscribe(*entry);

        // A table whose default record is gone re-points the referrers at null.
        std::shared_ptr<T> replacement;
        try {
            replacement = GetDefaultEntry();
        } catch (const CadException &ex) {
            if (ex.Kind() != ErrorKind::KeyNotFound) throw;
        }
        references_.RemoveReference(entry->Name(), replacement);
        return entry;
    }

    // Adds every default record that is missing, in order.
    void CreateDefaultEntries()
    {
        for (const std::string &name : getDefaultEntries())
            if (!entries_.Contains(name)) Add(std::make_shared<T>(name));
    }

    // The record objects fall back to when theirs is removed; null for tables without one.
    virtual std::shared_ptr<T> GetDefaultEntry() const { return nullptr; }
    // The names of the records the table always holds.
    virtual std::vector<std::string> getDefaultEntries() const { return {}; }

    // The objects registered as referring to the exact name.
    std::vector<std::shared_ptr<CadObject>> GetReferences(const std::string &name) const
    {
        return references_.GetReferences(name);
    }

    // Drops the owner's latest registration under the name.
    void RemoveReference(const std::string &name, const CadObject &owner)
    {
        if (!name.empty()) references_.RemoveReference(name, owner);
    }

    // Points owner at the table's record of the entry's name (adding the entry when there is
    // none), keeps the reference registered so it follows renames and removals, and stores it
    // through assign.
    std::shared_ptr<T> UpdateReference(CadObject &owner, std::shared_ptr<T> entry,
                                       std::function<void(std::shared_ptr<T>)> assign)
    {
        if (!entry) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "entry");
        if (!assign)
            throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "assignValue");
        std::shared_ptr<T> result = referencedRecord(owner, std::move(entry));
        references_.Bind(result->Name(), owner, result, std::move(assign));
        return result;
    }

    // The same for a field of the owner that follows the record (FollowingAssign's rule: a
    // replacement lands only while the field still holds the bound record; with keepOnRemove a
    // null one leaves it), without a function object.
    std::shared_ptr<T> UpdateReference(CadObject &owner, std::shared_ptr<T> entry, std::shared_ptr<T> &slot,
                                       bool keepOnRemove)
    {
        std::shared_ptr<T> result = referencedRecord(owner, std::move(entry));
        references_.BindSlot(result->Name(), owner, result, slot, keepOnRemove);
        return result;
    }

    // The same for a field that is its own registration: binding allocates nothing.
    void UpdateReference(CadObject &owner, std::shared_ptr<T> entry, ReferenceLink<std::shared_ptr<T>> &link,
                         bool keepOnRemove)
    {
        std::shared_ptr<T> result = referencedRecord(owner, std::move(entry));
        const std::string &name = result->Name();
        references_.BindLink(name, owner, std::move(result), link, keepOnRemove);
    }

    // UpdateReference for the record the link holds, done in place when that is the table's own
    // record of its name and owner is of the table's document (an entity joining the document
    // with its records resolved); false, with nothing changed, otherwise.
    bool BindHeld(CadObject &owner, ReferenceLink<std::shared_ptr<T>> &link, bool keepOnRemove)
    {
        const std::shared_ptr<T> &held = link.Get();
        if (!held || held->Owner() != this || owner.Document() != Document() || !keyedByName()) return false;
        // An object of the table's document is registered, so a shared pointer holds it.
        references_.BindHeldLink(held->NameRef(), owner, link, keepOnRemove, Document() != nullptr);
        return true;
    }

protected:
    // Whether every record is stored under its own name (a table that stores some under
    // another key says no).
    virtual bool keyedByName() const { return true; }

    // TryAdd for a reference: a record of this table is its own record of its name.
    std::shared_ptr<T> ownRecord(std::shared_ptr<T> entry)
    {
        if (entry->Owner() == this && keyedByName()) return entry;
        return TryAdd(std::move(entry));
    }

    // The record a reference of owner binds to: entry checked (present, owner in the table's
    // document), then its own record of its name.
    std::shared_ptr<T> referencedRecord(const CadObject &owner, std::shared_ptr<T> entry)
    {
        if (!entry) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "entry");
        if (owner.Document() != Document())
            throw CadException(ErrorKind::InvalidArgument,
                               "The reference must belong to the same document as the table.",
                               "owner");
        return ownRecord(std::move(entry));
    }

    // Inserts under key, makes the table the owner, follows renames and raises OnAdd; a
    // listener that refuses the record undoes the add.
    void add(const std::string &key, std::shared_ptr<T> entry)
    {
        if (!entries_.Insert(key, entry)) throw duplicateKey(key);
        attach(entry);
        CollectionChangedEventArgs e(entry);
        try {
            OnAdd.Raise(e);
        } catch (...) {
            eraseKey(key);
            detach(*entry);
            throw;
        }
    }

    // Adds under "{Handle}:{Name}", the handle being given by the document on OnAdd.
    void addHandlePrefix(std::shared_ptr<T> entry)
    {
        attach(entry);
        CollectionChangedEventArgs e(entry);
        try {
            OnAdd.Raise(e);
        } catch (...) {
            detach(*entry);
            throw;
        }
        std::string key = std::to_string(entry->Handle()) + ":" + entry->Name();
        if (!entries_.Insert(key, entry)) {
            CollectionChangedEventArgs removed(entry);
            detach(*entry);
            OnRemove.Raise(removed);
            throw duplicateKey(key);
        }
    }

    // The prefix followed by the first number (0, 1, ...) that gives a free name. The numbers
    // found taken are remembered until a key leaves the table, so that many records named in
    // turn cost one look each.
    std::string createName(const std::string &prefix) const
    {
        uint64_t &i = takenBelow_[prefix];
        for (;; ++i) {
            std::string name = prefix + std::to_string(i);
            if (!entries_.Contains(name)) return name;
        }
    }

    void eraseKey(const std::string &key)
    {
        entries_.Erase(key);
        takenBelow_.clear();
    }

    bool isDefaultName(const std::string &name) const
    {
        for (const std::string &d : getDefaultEntries())
            if (io::EqualsIgnoreCase(d, name)) return true;
        return false;
    }

    // The record of a name, or null.
    std::shared_ptr<T> find(const std::string &name) const
    {
        const std::shared_ptr<T> *e = entries_.Find(name);
        return e ? *e : nullptr;
    }

    static CadException keyNotFound(const std::string &key)
    {
        return CadException(ErrorKind::KeyNotFound,
                            "The given key '" + key + "' was not present in the dictionary.");
    }
    static CadException duplicateKey(const std::string &key)
    {
        return CadException(ErrorKind::DuplicateKey,
                            "An item with the same key has already been added. Key: " + key);
    }

private:
    void attach(const std::shared_ptr<T> &entry)
    {
        entry->SetOwner(this);
        T *raw = entry.get();
        subscriptions_[raw] = entry->OnNameChanged.Subscribe(
            [this, raw](OnNameChangedArgs &args) { onEntryNameChanged(*raw, args); });
    }

    void detach(T &entry)
    {
        entry.SetOwner(nullptr);
        unsubscribe(entry);
    }

    void unsubscribe(T &entry)
    {
        if (auto it = subscriptions_.find(&entry); it != subscriptions_.end()) {
            entry.OnNameChanged.Unsubscribe(it->second);
            subscriptions_.erase(it);
        }
    }

    // The key a record is stored under: its name, or "{Handle}:{Name}" for a record that
    // shares its name with another.
    std::string keyOf(const T &entry, const std::string &name) const
    {
        if (const std::shared_ptr<T> *e = entries_.Find(name); e && e->get() == &entry)
            return *entries_.FindKey(name);
        for (const auto &[key, e] : entries_)
            if (e.get() == &entry) return key;
        return name;
    }

    void onEntryNameChanged(T &entry, OnNameChangedArgs &args)
    {
        if (isDefaultName(args.OldName))
            throw CadException(ErrorKind::InvalidArgument,
                               "The name " + args.OldName + " belongs to a default entry.");
        std::string oldKey = keyOf(entry, args.OldName);
        const std::shared_ptr<T> *held = entries_.Find(oldKey);
        if (!held) return;
        std::shared_ptr<T> keep = *held;
        if (!entries_.Insert(args.NewName, keep)) throw duplicateKey(args.NewName);
        eraseKey(oldKey);
        references_.ChangeKey(args.OldName, args.NewName);
    }

    io::SlotMap<std::string, std::shared_ptr<T>, io::NameHash, io::NameEqual> entries_;
    mutable std::unordered_map<std::string, uint64_t> takenBelow_;
    std::unordered_map<const T *, io::EventToken> subscriptions_;
    CadObjectReferenceHandler<std::string, std::shared_ptr<T>> references_;
};

} // namespace ostrel::document
