// Templates: a freshly read object together with the handles and names it refers to, resolved
// by the document builder.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/cad_object.h"
#include "document/dxf_class.h"
#include "document/extended_data.h"
#include "document/table.h"
#include "io/cached_cast.h"
#include "io/cad_exception.h"
#include "io/handle_map.h"
#include "io/notification.h"

namespace ostrel::io {

class CadDocumentBuilder;

// A set of handles that keeps insertion order and ignores repeats.
class HandleSet {
public:
    bool Add(uint64_t handle)
    {
        if (!index_.Emplace(handle, true)) return false;
        order_.push_back(handle);
        return true;
    }
    bool Contains(uint64_t handle) const { return index_.Contains(handle); }
    size_t Count() const { return order_.size(); }
    const uint64_t *Data() const { return order_.data(); }
    auto begin() const { return order_.begin(); }
    auto end() const { return order_.end(); }

private:
    std::vector<uint64_t> order_;
    HandleMap<bool> index_;
};

// A map that enumerates in insertion order.
template <class K, class V>
class InsertionMap {
public:
    V &operator[](const K &key)
    {
        if (const size_t *i = indexOf(key)) return items_[*i].second;
        addIndex(key, items_.size());
        items_.emplace_back(key, V{});
        return items_.back().second;
    }
    bool Contains(const K &key) const { return indexOf(key) != nullptr; }
    const V *Find(const K &key) const
    {
        const size_t *i = indexOf(key);
        return i ? &items_[*i].second : nullptr;
    }
    size_t Count() const { return items_.size(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    // Adds a new key; a key already present is a duplicate-key error.
    void Add(const K &key, V value)
    {
        if (Contains(key))
            throw CadException(ErrorKind::DuplicateKey, "An item with the same key has already been added.");
        addIndex(key, items_.size());
        items_.emplace_back(key, std::move(value));
    }

private:
    static constexpr bool kHandleKeys = std::is_same_v<K, uint64_t>;

    const size_t *indexOf(const K &key) const
    {
        if constexpr (kHandleKeys) {
            return index_.Find(key);
        } else {
            auto it = index_.find(key);
            return it == index_.end() ? nullptr : &it->second;
        }
    }
    void addIndex(const K &key, size_t i)
    {
        if constexpr (kHandleKeys) index_.Emplace(key, i);
        else index_.emplace(key, i);
    }

    std::vector<std::pair<K, V>> items_;
    std::conditional_t<kHandleKeys, HandleMap<size_t>, std::unordered_map<K, size_t>> index_;
};

using XDataRecords = std::vector<std::shared_ptr<document::ExtendedDataRecord>>;

class ICadTemplate {
public:
    virtual ~ICadTemplate() = default;
    virtual void Build(CadDocumentBuilder &builder) = 0;
};

class ICadObjectTemplate : public virtual ICadTemplate {
public:
    virtual std::shared_ptr<document::CadObject> GetCadObject() const = 0;
    virtual CadObjectData GetObjectData() const = 0;
};

class ICadTableTemplate {
public:
    virtual ~ICadTableTemplate() = default;
    virtual HandleSet &EntryHandles() = 0;
};

class ICadTableEntryTemplate {
public:
    virtual ~ICadTableEntryTemplate() = default;
    virtual std::string Type() const = 0;
    virtual std::string Name() const = 0;
};

class ICadDictionaryTemplate {
public:
    virtual ~ICadDictionaryTemplate() = default;
};

class ICadOwnerTemplate {
public:
    virtual ~ICadOwnerTemplate() = default;
    virtual HandleSet &OwnedObjectsHandlers() = 0;
};

class CadTemplate : public ICadObjectTemplate {
public:
    explicit CadTemplate(std::shared_ptr<document::CadObject> object) : CadObject(std::move(object)) {}

    std::shared_ptr<document::CadObject> CadObject;
    std::shared_ptr<document::DxfClass> DxfClass;
    InsertionMap<uint64_t, XDataRecords> EDataTemplate;
    InsertionMap<std::string, XDataRecords> EDataTemplateByAppName;
    HandleSet ReactorsHandles;
    bool HasBeenBuilt = false;
    bool HasDsBinaryData = false;
    std::optional<uint64_t> OwnerHandle;
    std::optional<uint64_t> XDictHandle;

    std::shared_ptr<document::CadObject> GetCadObject() const override { return CadObject; }
    // Builds once and reports progress.
    void Build(CadDocumentBuilder &builder) override;
    CadObjectData GetObjectData() const override;
    virtual std::string ToString() const;

protected:
    // The common object build: extension dictionary, reactors, extended data.
    virtual void build(CadDocumentBuilder &builder);

    // An entry of T by handle, else by name in the builder's table; a warning when neither
    // resolves though one was given.
    template <class T>
    bool getTableReference(CadDocumentBuilder &builder, std::optional<uint64_t> handle,
                           const std::string &name, std::shared_ptr<T> &entry);

    // The entities of a chain of entity templates (defined with the entity template).
    template <class T>
    std::vector<std::shared_ptr<T>> getEntitiesCollection(CadDocumentBuilder &builder, uint64_t firstHandle,
                                                          uint64_t endHandle);

    void notifyUnresolvedTableReference(CadDocumentBuilder &builder, const std::string &typeName,
                                        std::optional<uint64_t> handle, const std::string &name);
};

// A template whose object is a T.
template <class T>
class CadTemplateT : public CadTemplate {
public:
    explicit CadTemplateT(std::shared_ptr<T> object) : CadTemplate(std::move(object)) {}
    std::shared_ptr<T> Typed() const { return CachedCast<T>(CadObject); }
};

std::string FormatHandle(std::optional<uint64_t> handle);

// The class name of a template ("CadLayerTemplate"), with the namespace of the templates when
// qualified ("Ostrel.IO.Templates.CadLayerTemplate").
std::string TemplateTypeName(const ICadObjectTemplate &tmpl, bool qualified);

} // namespace ostrel::io
