// Typed views over the named dictionaries of the root dictionary (groups, scales, styles,
// materials, definitions, variables), with references that fall back to a default entry.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/annotation_objects.h"
#include "document/book_color.h"
#include "document/cad_dictionary.h"
#include "document/material.h"
#include "document/mline_style.h"
#include "document/raster_objects.h"
#include "document/reference_handler.h"
#include "io/cad_exception.h"

namespace ostrel::document {

template <class T>
class ObjectDictionaryCollection {
public:
    using ItemType = T;

    explicit ObjectDictionaryCollection(std::shared_ptr<CadDictionary> dictionary)
        : dictionary_(std::move(dictionary))
    {
        if (!dictionary_)
            throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "dictionary");
    }
    virtual ~ObjectDictionaryCollection() = default;

    const std::shared_ptr<CadDictionary> &Dictionary() const { return dictionary_; }
    CadDocument *Document() const { return dictionary_->Document(); }
    uint64_t Handle() const { return dictionary_->Handle(); }
    io::Event<CollectionChangedEventArgs> &OnAdd() { return dictionary_->OnAdd; }
    io::Event<CollectionChangedEventArgs> &OnRemove() { return dictionary_->OnRemove; }

    // The entry of a name; key not found when there is no such entry of this type.
    std::shared_ptr<T> operator[](const std::string &name) const
    {
        std::shared_ptr<T> entry = GetEntry(name);
        if (!entry)
            throw CadException(ErrorKind::KeyNotFound,
                               "The given key '" + name + "' was not present in the dictionary.");
        return entry;
    }

    virtual void Add(std::shared_ptr<T> item)
    {
        if (!item) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "item");
        dictionary_->Add(item->Name(), item);
    }

    // The entry of the item's name when there is one of this type; otherwise adds the item.
    std::shared_ptr<T> TryAdd(std::shared_ptr<T> item)
    {
        if (!item) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "item");
        if (std::shared_ptr<T> held = GetEntry(item->Name())) return held;
        Add(item);
        return item;
    }

    bool ContainsKey(const std::string &name) const { return dictionary_->ContainsKey(name); }
    std::shared_ptr<T> GetEntry(const std::string &name) const
    {
        return dictionary_->GetEntry<T>(name);
    }
    bool TryGet(const std::string &name, std::shared_ptr<T> &entry) const
    {
        entry = GetEntry(name);
        return entry != nullptr;
    }
    // The entries of this type, in order.
    std::vector<std::shared_ptr<T>> Items() const
    {
        std::vector<std::shared_ptr<T>> out;
        for (const auto &e : dictionary_->Entries())
            if (auto t = std::dynamic_pointer_cast<T>(e)) out.push_back(std::move(t));
        return out;
    }
    void Clear() { dictionary_->Clear(); }

    // Removes the entry and re-points its referrers at the default entry.
    virtual bool Remove(const std::string &name, std::shared_ptr<T> &entry)
    {
        entry = nullptr;
        std::shared_ptr<NonGraphicalObject> removed;
        if (!dictionary_->Remove(name, removed)) return false;
        entry = std::dynamic_pointer_cast<T>(removed);
        references_.RemoveReference(removed->Name(), getDefaultEntry());
        return true;
    }
    bool Remove(const std::string &name)
    {
        std::shared_ptr<T> dropped;
        return Remove(name, dropped);
    }

    // Points owner at the collection's entry of the entry's name (adding it when missing),
    // records the reference and stores it through assign.
    std::shared_ptr<T> UpdateReference(CadObject &owner, std::shared_ptr<T> entry,
                                       std::function<void(std::shared_ptr<T>)> assign)
    {
        if (!entry) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "entry");
        if (!assign)
            throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "assignValue");
        if (owner.Document() != Document())
            throw CadException(ErrorKind::InvalidArgument,
                               "The reference must belong to the same document as the table.",
                               "owner");
        std::shared_ptr<T> result = TryAdd(std::move(entry));
        references_.Bind(result->Name(), owner, result, std::move(assign));
        return result;
    }
    void RemoveReference(const std::string &name, const CadObject &owner)
    {
        if (!name.empty()) references_.RemoveReference(name, owner);
    }
    std::vector<std::shared_ptr<CadObject>> GetReferences(const std::string &name) const
    {
        return references_.GetReferences(name);
    }

protected:
    // Adds a default entry unless its name is taken, also by an entry of another kind (an
    // object of a class read as unknown keeps its place).
    void addDefault(std::shared_ptr<T> item)
    {
        if (!ContainsKey(item->Name())) Add(std::move(item));
    }
    // The entry referrers fall back to; none in the base.
    virtual std::shared_ptr<T> getDefaultEntry() const { return nullptr; }
    // Re-points every referrer of the name at the default entry and forgets the name.
    void assignToDefault(const std::string &name)
    {
        references_.RemoveReference(name, getDefaultEntry());
    }

private:
    std::shared_ptr<CadDictionary> dictionary_;
    CadObjectReferenceHandler<std::string, std::shared_ptr<T>> references_;
};

class GroupCollection : public ObjectDictionaryCollection<Group> {
public:
    using ObjectDictionaryCollection::ObjectDictionaryCollection;
    using ObjectDictionaryCollection::Remove;

    // Entities of another document are refused; an unnamed group becomes "*D{n}", n past the
    // largest number in the names of the unnamed groups present.
    void Add(std::shared_ptr<Group> group) override;
    std::shared_ptr<Group> CreateGroup(const std::vector<std::shared_ptr<entities::Entity>> &entities)
    {
        return CreateGroup("", entities);
    }
    std::shared_ptr<Group> CreateGroup(const std::string &name,
                                       const std::vector<std::shared_ptr<entities::Entity>> &entities);
};

class ScaleCollection : public ObjectDictionaryCollection<Scale> {
public:
    using ObjectDictionaryCollection::ObjectDictionaryCollection;
    // The 17 standard scales, "1:1" to "100:1".
    void CreateDefaults();

protected:
    std::shared_ptr<Scale> getDefaultEntry() const override { return GetEntry("1:1"); }
};

class MLineStyleCollection : public ObjectDictionaryCollection<MLineStyle> {
public:
    using ObjectDictionaryCollection::ObjectDictionaryCollection;
    void CreateDefaults() { addDefault(MLineStyle::Default()); }

protected:
    std::shared_ptr<MLineStyle> getDefaultEntry() const override
    {
        return GetEntry(MLineStyle::DefaultName);
    }
};

class MaterialCollection : public ObjectDictionaryCollection<Material> {
public:
    using ObjectDictionaryCollection::ObjectDictionaryCollection;
    // "Global", "ByLayer" and "ByBlock".
    void CreateDefaults();
};

class ImageDefinitionCollection : public ObjectDictionaryCollection<ImageDefinition> {
public:
    using ObjectDictionaryCollection::ObjectDictionaryCollection;
};

class PdfDefinitionCollection : public ObjectDictionaryCollection<PdfUnderlayDefinition> {
public:
    using ObjectDictionaryCollection::ObjectDictionaryCollection;
};

class ColorCollection : public ObjectDictionaryCollection<BookColor> {
public:
    using ObjectDictionaryCollection::ObjectDictionaryCollection;
};

class DictionaryVariableCollection : public ObjectDictionaryCollection<DictionaryVariable> {
public:
    using ObjectDictionaryCollection::ObjectDictionaryCollection;

    // Does nothing when the name is present.
    void AddVariable(const std::string &name, const std::string &value);
    void AddOrUpdateVariable(const std::string &name, const std::string &value);
    std::optional<std::string> GetValue(const std::string &name) const;
    // The six standard variables, each when missing.
    void CreateDefaults();
};

} // namespace ostrel::document
