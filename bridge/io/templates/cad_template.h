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

// An owning pointer whose copies copy what it points at.
template <class T>
class CopyingPtr : public std::unique_ptr<T> {
public:
    using std::unique_ptr<T>::unique_ptr;
    using std::unique_ptr<T>::operator=;
    CopyingPtr() = default;
    CopyingPtr(const CopyingPtr &other) : std::unique_ptr<T>(other ? std::make_unique<T>(*other) : nullptr) {}
    CopyingPtr &operator=(const CopyingPtr &other)
    {
        if (this != &other) *this = other ? std::make_unique<T>(*other) : nullptr;
        return *this;
    }
    CopyingPtr(CopyingPtr &&) noexcept = default;
    CopyingPtr &operator=(CopyingPtr &&) noexcept = default;
};

// A string member that holds no storage while empty, for names few templates are given.
class RareString {
public:
    RareString() = default;
    RareString &operator=(std::string value)
    {
        if (value.empty()) value_.reset();
        else if (value_) *value_ = std::move(value);
        else value_ = std::make_unique<std::string>(std::move(value));
        return *this;
    }
    RareString &operator=(const char *value) { return *this = std::string(value); }
    bool empty() const { return !value_; }
    const std::string &str() const
    {
        static const std::string none;
        return value_ ? *value_ : none;
    }
    operator const std::string &() const { return str(); }
    friend bool operator==(const RareString &a, const std::string &b) { return a.str() == b; }
    friend bool operator==(const RareString &a, const char *b) { return a.str() == b; }

private:
    CopyingPtr<std::string> value_;
};

// An optional member that holds one pointer while absent, for values few templates are given.
template <class T>
class RareOptional {
public:
    RareOptional() = default;
    RareOptional &operator=(T value)
    {
        if (value_) *value_ = std::move(value);
        else value_ = std::make_unique<T>(std::move(value));
        return *this;
    }
    RareOptional &operator=(std::nullopt_t)
    {
        value_.reset();
        return *this;
    }
    RareOptional &operator=(const std::optional<T> &value)
    {
        if (value) *this = *value;
        else value_.reset();
        return *this;
    }
    bool has_value() const { return value_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    const T &operator*() const { return *value_; }
    T &operator*() { return *value_; }
    const T *operator->() const { return value_.get(); }
    T *operator->() { return value_.get(); }
    const T &value() const
    {
        if (!value_) throw std::bad_optional_access();
        return *value_;
    }
    T value_or(T other) const { return value_ ? *value_ : std::move(other); }
    void reset() { value_.reset(); }
    operator std::optional<T>() const { return value_ ? std::optional<T>(*value_) : std::nullopt; }
    friend bool operator==(const RareOptional &a, const std::optional<T> &b)
    {
        return a.has_value() == b.has_value() && (!b || *a == *b);
    }

private:
    CopyingPtr<T> value_;
};

// A set of handles that keeps insertion order and ignores repeats. An empty set holds no
// storage. Handles mostly come in increasing order, and one above all the others is new without
// a search; a small set is searched in order, and a larger one keeps an index that catches up
// with the list only when a search needs it.
class HandleSet {
public:
    bool Add(uint64_t handle)
    {
        if (!data_) data_ = std::make_unique<Store>();
        Store &d = *data_;
        if (!d.Order.empty() && handle <= d.Max && Contains(handle)) return false;
        d.Order.push_back(handle);
        if (d.Order.size() == 1 || handle > d.Max) d.Max = handle;
        return true;
    }
    bool Contains(uint64_t handle) const
    {
        if (!data_ || data_->Order.empty() || handle > data_->Max) return false;
        const Store &d = *data_;
        if (d.Order.size() <= kLinearSize) {
            for (uint64_t h : d.Order)
                if (h == handle) return true;
            return false;
        }
        for (; d.Indexed < d.Order.size(); ++d.Indexed) d.Index.Emplace(d.Order[d.Indexed], true);
        return d.Index.Contains(handle);
    }
    size_t Count() const { return data_ ? data_->Order.size() : 0; }
    // Room for count handles in all, so adding that many does not grow the list.
    void Reserve(size_t count)
    {
        if (count == 0) return;
        if (!data_) data_ = std::make_unique<Store>();
        data_->Order.reserve(count);
    }
    const uint64_t *Data() const { return data_ ? data_->Order.data() : nullptr; }
    const uint64_t *begin() const { return Data(); }
    const uint64_t *end() const { return data_ ? data_->Order.data() + data_->Order.size() : nullptr; }

private:
    static constexpr size_t kLinearSize = 16;
    struct Store {
        std::vector<uint64_t> Order;
        uint64_t Max = 0;
        // The index holds the first Indexed handles of the list.
        mutable HandleMap<bool> Index;
        mutable size_t Indexed = 0;
    };
    CopyingPtr<Store> data_;
};

// A map that enumerates in insertion order. An empty map holds no storage; a small one is
// searched in order and an index is made once it grows.
template <class K, class V>
class InsertionMap {
public:
    using Item = std::pair<K, V>;

    V &operator[](const K &key)
    {
        if (const size_t i = indexOf(key); i != npos) return data_->Items[i].second;
        return append(key, V{});
    }
    bool Contains(const K &key) const { return indexOf(key) != npos; }
    const V *Find(const K &key) const
    {
        const size_t i = indexOf(key);
        return i != npos ? &data_->Items[i].second : nullptr;
    }
    size_t Count() const { return data_ ? data_->Items.size() : 0; }
    const Item *begin() const { return data_ ? data_->Items.data() : nullptr; }
    const Item *end() const { return data_ ? data_->Items.data() + data_->Items.size() : nullptr; }
    // Adds a new key; a key already present is a duplicate-key error.
    void Add(const K &key, V value)
    {
        if (Contains(key))
            throw CadException(ErrorKind::DuplicateKey, "An item with the same key has already been added.");
        append(key, std::move(value));
    }

private:
    static constexpr bool kHandleKeys = std::is_same_v<K, uint64_t>;
    static constexpr size_t kLinearSize = 8;
    using Index = std::conditional_t<kHandleKeys, HandleMap<size_t>, std::unordered_map<K, size_t>>;
    struct Store {
        std::vector<Item> Items;
        Index Positions;
        bool Indexed = false;
    };
    static constexpr size_t npos = size_t(-1);

    // The position of a key, or npos.
    size_t indexOf(const K &key) const
    {
        if (!data_) return npos;
        if (!data_->Indexed) {
            for (size_t i = 0; i < data_->Items.size(); ++i)
                if (data_->Items[i].first == key) return i;
            return npos;
        }
        if constexpr (kHandleKeys) {
            const size_t *i = data_->Positions.Find(key);
            return i ? *i : npos;
        } else {
            auto it = data_->Positions.find(key);
            return it == data_->Positions.end() ? npos : it->second;
        }
    }
    void addIndex(const K &key, size_t i)
    {
        if constexpr (kHandleKeys) data_->Positions.Emplace(key, i);
        else data_->Positions.emplace(key, i);
    }
    V &append(const K &key, V value)
    {
        if (!data_) data_ = std::make_unique<Store>();
        const size_t i = data_->Items.size();
        data_->Items.emplace_back(key, std::move(value));
        if (data_->Indexed) addIndex(key, i);
        else if (data_->Items.size() > kLinearSize) {
            for (size_t j = 0; j < data_->Items.size(); ++j) addIndex(data_->Items[j].first, j);
            data_->Indexed = true;
        }
        return data_->Items.back().second;
    }

    CopyingPtr<Store> data_;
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
    std::optional<uint64_t> OwnerHandle;
    RareOptional<uint64_t> XDictHandle;
    // Last, so the small members of a derived template fill the padding after them.
    bool HasBeenBuilt = false;
    bool HasDsBinaryData = false;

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
