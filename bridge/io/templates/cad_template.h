// Templates: a freshly read object together with the handles and names it refers to, resolved
// by the document builder.
#pragma once

#include <atomic>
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
#include "io/prefault.h"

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

// An optional handle in one word. Handles below 2^63 are held in it; a larger one (only a
// damaged file gives one) is held on the heap.
class OptionalHandle {
public:
    OptionalHandle() = default;
    OptionalHandle(uint64_t handle) { set(handle); }
    OptionalHandle(std::nullopt_t) {}
    OptionalHandle(const std::optional<uint64_t> &handle)
    {
        if (handle) set(*handle);
    }
    OptionalHandle(const OptionalHandle &other)
    {
        if (other.has_value()) set(*other);
    }
    OptionalHandle(OptionalHandle &&other) noexcept : bits_(other.bits_) { other.bits_ = kAbsent; }
    OptionalHandle &operator=(const OptionalHandle &other)
    {
        if (this != &other) *this = std::optional<uint64_t>(other);
        return *this;
    }
    OptionalHandle &operator=(OptionalHandle &&other) noexcept
    {
        if (this != &other) {
            reset();
            bits_ = other.bits_;
            other.bits_ = kAbsent;
        }
        return *this;
    }
    OptionalHandle &operator=(uint64_t handle)
    {
        reset();
        set(handle);
        return *this;
    }
    OptionalHandle &operator=(std::nullopt_t)
    {
        reset();
        return *this;
    }
    OptionalHandle &operator=(const std::optional<uint64_t> &handle)
    {
        reset();
        if (handle) set(*handle);
        return *this;
    }
    ~OptionalHandle() { reset(); }

    bool has_value() const { return bits_ != kAbsent; }
    explicit operator bool() const { return has_value(); }
    uint64_t operator*() const { return boxed() ? *box() : bits_; }
    uint64_t value() const
    {
        if (!has_value()) throw std::bad_optional_access();
        return **this;
    }
    uint64_t value_or(uint64_t other) const { return has_value() ? **this : other; }
    void reset()
    {
        if (boxed()) delete box();
        bits_ = kAbsent;
    }
    operator std::optional<uint64_t>() const { return has_value() ? std::optional<uint64_t>(**this) : std::nullopt; }

    friend bool operator==(const OptionalHandle &a, const OptionalHandle &b)
    {
        return a.has_value() == b.has_value() && (!a || *a == *b);
    }
    friend bool operator==(const OptionalHandle &a, const std::optional<uint64_t> &b)
    {
        return a.has_value() == b.has_value() && (!b || *a == *b);
    }
    friend bool operator==(const OptionalHandle &a, uint64_t b) { return a && *a == b; }

private:
    // Absent is the top bit alone; the top two bits set hold the address of the boxed handle,
    // shifted right by two.
    static constexpr uint64_t kAbsent = uint64_t(1) << 63;
    static constexpr uint64_t kBoxed = uint64_t(3) << 62;
    bool boxed() const { return (bits_ & kBoxed) == kBoxed; }
    uint64_t *box() const { return reinterpret_cast<uint64_t *>(uintptr_t((bits_ & ~kBoxed) << 2)); }
    void set(uint64_t handle)
    {
        if (handle < kAbsent) bits_ = handle;
        else bits_ = kBoxed | (uint64_t(reinterpret_cast<uintptr_t>(new uint64_t(handle))) >> 2);
    }

    uint64_t bits_ = kAbsent;
};

// A shared pointer member that holds one word, for objects few templates are given.
template <class T>
class RareShared {
public:
    RareShared() = default;
    RareShared &operator=(std::shared_ptr<T> value)
    {
        if (!value) value_.reset();
        else if (value_) *value_ = std::move(value);
        else value_ = std::make_unique<std::shared_ptr<T>>(std::move(value));
        return *this;
    }
    explicit operator bool() const { return value_ != nullptr; }
    T *get() const { return value_ ? value_->get() : nullptr; }
    T *operator->() const { return get(); }
    T &operator*() const { return *get(); }
    operator std::shared_ptr<T>() const { return value_ ? *value_ : nullptr; }
    friend bool operator==(const RareShared &a, const std::shared_ptr<T> &b) { return a.get() == b.get(); }

private:
    CopyingPtr<std::shared_ptr<T>> value_;
};

// An immutable name shared by the templates given the same one in a row: a template holds one
// word, and names repeated across records (layer names) are stored once. Each thread keeps the
// last few names it made for reuse; they are shared, never changed.
class SharedName {
public:
    SharedName() = default;
    SharedName(const SharedName &other) : node_(other.node_) { retain(node_); }
    SharedName(SharedName &&other) noexcept : node_(other.node_) { other.node_ = nullptr; }
    SharedName &operator=(const SharedName &other)
    {
        retain(other.node_);
        release(node_);
        node_ = other.node_;
        return *this;
    }
    SharedName &operator=(SharedName &&other) noexcept
    {
        if (this != &other) {
            release(node_);
            node_ = other.node_;
            other.node_ = nullptr;
        }
        return *this;
    }
    SharedName &operator=(const std::string &value)
    {
        Node *node = value.empty() ? nullptr : intern(value);
        release(node_);
        node_ = node;
        return *this;
    }
    SharedName &operator=(const char *value) { return *this = std::string(value); }
    ~SharedName() { release(node_); }

    bool empty() const { return !node_; }
    // Whether both hold the very same stored name (then their texts are equal).
    bool SameAs(const SharedName &other) const { return node_ == other.node_; }
    // What SameAs compares, to compare later without the name (null when empty).
    const void *Identity() const { return node_; }
    const std::string &str() const
    {
        static const std::string none;
        return node_ ? node_->Text : none;
    }
    operator const std::string &() const { return str(); }
    friend bool operator==(const SharedName &a, const std::string &b) { return a.str() == b; }
    friend bool operator==(const SharedName &a, const char *b) { return a.str() == b; }

private:
    struct Node {
        explicit Node(const std::string &text) : Text(text) {}
        std::atomic<uint32_t> Refs{1};
        const std::string Text;
    };
    static void retain(Node *node)
    {
        if (node) node->Refs.fetch_add(1, std::memory_order_relaxed);
    }
    static void release(Node *node)
    {
        if (node && node->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete node;
    }
    // A node of the text (with a reference taken for the caller).
    static Node *intern(const std::string &text);

    Node *node_ = nullptr;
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
        if (!d.Index) d.Index = std::make_unique<HandleMap<bool>>();
        for (; d.Indexed < d.Order.size(); ++d.Indexed) d.Index->Emplace(d.Order[d.Indexed], true);
        return d.Index->Contains(handle);
    }
    size_t Count() const { return data_ ? data_->Order.size() : 0; }
    // Room for count handles in all, so adding that many does not grow the list.
    void Reserve(size_t count)
    {
        if (count == 0) return;
        if (!data_) data_ = std::make_unique<Store>();
        data_->Order.reserve(count);
        PrefaultSpare(data_->Order);
    }
    const uint64_t *Data() const { return data_ ? data_->Order.data() : nullptr; }
    const uint64_t *begin() const { return Data(); }
    const uint64_t *end() const { return data_ ? data_->Order.data() + data_->Order.size() : nullptr; }

private:
    static constexpr size_t kLinearSize = 16;
    struct Store {
        std::vector<uint64_t> Order;
        uint64_t Max = 0;
        // The index (made on the first search that needs it) holds the first Indexed handles of
        // the list.
        mutable CopyingPtr<HandleMap<bool>> Index;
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
        // Made once the map outgrows the search in order.
        CopyingPtr<Index> Positions;
    };
    static constexpr size_t npos = size_t(-1);

    // The position of a key, or npos.
    size_t indexOf(const K &key) const
    {
        if (!data_) return npos;
        if (!data_->Positions) {
            for (size_t i = 0; i < data_->Items.size(); ++i)
                if (data_->Items[i].first == key) return i;
            return npos;
        }
        if constexpr (kHandleKeys) {
            const size_t *i = data_->Positions->Find(key);
            return i ? *i : npos;
        } else {
            auto it = data_->Positions->find(key);
            return it == data_->Positions->end() ? npos : it->second;
        }
    }
    void addIndex(const K &key, size_t i)
    {
        if constexpr (kHandleKeys) data_->Positions->Emplace(key, i);
        else data_->Positions->emplace(key, i);
    }
    V &append(const K &key, V value)
    {
        if (!data_) data_ = std::make_unique<Store>();
        const size_t i = data_->Items.size();
        data_->Items.emplace_back(key, std::move(value));
        if (data_->Positions) addIndex(key, i);
        else if (data_->Items.size() > kLinearSize) {
            data_->Positions = std::make_unique<Index>();
            for (size_t j = 0; j < data_->Items.size(); ++j) addIndex(data_->Items[j].first, j);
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
    RareShared<document::DxfClass> DxfClass;
    InsertionMap<uint64_t, XDataRecords> EDataTemplate;
    InsertionMap<std::string, XDataRecords> EDataTemplateByAppName;
    HandleSet ReactorsHandles;
    OptionalHandle OwnerHandle;
    OptionalHandle XDictHandle;
    // Last, so the small members of a derived template fill the padding after them.
    bool HasBeenBuilt = false;
    bool HasDsBinaryData = false;

private:
    friend class CadDocumentBuilder;
    // Set by the builder when the build failed and the object is left out.
    bool dropped_ = false;

public:

    std::shared_ptr<document::CadObject> GetCadObject() const override { return CadObject; }
    // Builds once and reports progress.
    void Build(CadDocumentBuilder &builder) override;
    CadObjectData GetObjectData() const override;
    virtual std::string ToString() const;
    // Whether the template is a bare entity template (of no kind of its own): freeing it frees
    // its own members and drops one reference to its entity.
    virtual bool IsBareEntityTemplate() const { return false; }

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
