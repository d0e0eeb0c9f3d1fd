// Run-time DXF maps built from the class descriptions: the whole record of a class (DxfMap)
// and one subclass marker with its codes (DxfClassMap). Built maps are cached per class;
// callers always receive copies. A copy shares the built data and copies it only when it is
// changed (copy-on-write), so asking for a map per record costs no rebuild.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/class_descriptor.h"
#include "document/dxf_property.h"

namespace ostrel::document {

// Group code to property, in insertion order; copy-on-write.
class DxfPropertyMap {
public:
    using Entry = std::pair<int32_t, std::shared_ptr<DxfProperty>>;

    size_t Count() const { return data_ ? data_->Entries.size() : 0; }
    bool Empty() const { return Count() == 0; }
    bool ContainsKey(int32_t code) const { return find(code) != nullptr; }
    // The property of a code, or null.
    const DxfProperty *Find(int32_t code) const
    {
        const Entry *e = find(code);
        return e ? e->second.get() : nullptr;
    }
    // The property of a code; a missing code raises key not found.
    const DxfProperty &At(int32_t code) const;
    // The property of a code for changing its stored value (this map gets its own copy of the
    // properties first when it shares them), or null.
    DxfProperty *FindMutable(int32_t code);

    // A code already present raises duplicate key.
    void Add(int32_t code, std::shared_ptr<DxfProperty> property);
    bool Remove(int32_t code);

    // The codes in order.
    std::vector<int32_t> Keys() const;
    const Entry *begin() const { return data_ ? data_->Entries.data() : nullptr; }
    const Entry *end() const { return data_ ? data_->Entries.data() + data_->Entries.size() : nullptr; }

    // A copy with new properties whose stored values are empty (shares the data when no
    // property of it was ever handed out for change).
    DxfPropertyMap WithoutStoredValues() const;
    // A copy with its own table holding the same properties.
    DxfPropertyMap ShallowClone() const;

private:
    // Codes below this are found through Data::Slots without a search.
    static constexpr int32_t kSlotCodes = 512;
    // A slot of a code whose entry is too far in Entries for a slot: it is searched in Index.
    static constexpr uint8_t kFarSlot = 255;
    struct Data {
        std::vector<Entry> Entries;
        // (code, index into Entries), sorted by code.
        std::vector<std::pair<int32_t, uint32_t>> Index;
        // For each code below kSlotCodes: 0 when absent, else its index into Entries plus one
        // (kFarSlot for an index of kFarSlot - 1 or more).
        std::array<uint8_t, kSlotCodes> Slots{};
        // Whether a property was handed out for change or given a stored value.
        bool Touched = false;
        // Whether the properties were made for this data (not shared with another map).
        bool OwnsProperties = false;
    };
    const Entry *find(int32_t code) const
    {
        if (!data_) return nullptr;
        if (static_cast<uint32_t>(code) < static_cast<uint32_t>(kSlotCodes)) {
            const uint8_t slot = data_->Slots[code];
            if (slot != kFarSlot) return slot ? &data_->Entries[slot - 1] : nullptr;
        }
        return search(code);
    }
    // find through Index.
    const Entry *search(int32_t code) const;
    Data &own(bool cloneProperties);
    // Slots again from Index.
    static void fillSlots(Data &d);

    std::shared_ptr<Data> data_;
};

// What the two maps share: the name and the codes.
class DxfMapBase {
public:
    virtual ~DxfMapBase() = default;

    const std::string &Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    const DxfPropertyMap &DxfProperties() const { return properties_; }
    DxfPropertyMap &DxfProperties() { return properties_; }

    virtual std::string ToString() const = 0;

protected:
    DxfMapBase() = default;
    DxfMapBase(const DxfMapBase &) = default;
    DxfMapBase &operator=(const DxfMapBase &) = default;

    // Adds the declared properties of a class, one per code (duplicate key on a code already
    // present); with an object, each takes the object's raw value for its code.
    void addClassProperties(const ClassDescriptor &type, const CadObject *object);

    std::string name_;
    DxfPropertyMap properties_;
};

// One subclass marker with the codes of the properties written under it.
class DxfClassMap : public DxfMapBase {
public:
    DxfClassMap() = default;
    explicit DxfClassMap(std::string name) { name_ = std::move(name); }
    // A copy has new properties with empty stored values.
    DxfClassMap(const DxfClassMap &other);
    DxfClassMap &operator=(const DxfClassMap &other);
    DxfClassMap(DxfClassMap &&) = default;
    DxfClassMap &operator=(DxfClassMap &&) = default;

    // The map of a class's own marker (or `name` when given); a class without a subclass entry
    // raises invalid argument "{qualified name} is not a dxf subclass". With an object, the
    // properties carry the object's raw values and the map is not a copy of the cache.
    static DxfClassMap Create(const ClassDescriptor &type, std::string_view name = {},
                              const CadObject *object = nullptr);
    template <class T> static DxfClassMap Create() { return Create(T::DxfDescriptor()); }
    template <class T> static DxfClassMap Create(const T &object)
    {
        return Create(T::DxfDescriptor(), {}, &object);
    }
    static void ClearCache();
    // The number of cached class maps.
    static size_t CacheCount();

    // "DxfClassMap:{Name}".
    std::string ToString() const override { return "DxfClassMap:" + name_; }

private:
    friend class DxfMap;
    DxfClassMap threadCopy() const;
};

// The whole record of a class: its DXF name, the CadObject codes and one class map per marker,
// base class first.
class DxfMap : public DxfMapBase {
public:
    using SubClass = std::pair<std::string, std::shared_ptr<const DxfClassMap>>;

    DxfMap() = default;
    // A copy shares the markers and class maps until one of them is changed.
    DxfMap(const DxfMap &other)
        : DxfMapBase(other), subClasses_(other.subClasses_), ownsSubClasses_(false) {}
    DxfMap &operator=(const DxfMap &other)
    {
        DxfMapBase::operator=(other);
        subClasses_ = other.subClasses_;
        ownsSubClasses_ = false;
        return *this;
    }
    DxfMap(DxfMap &&) = default;
    DxfMap &operator=(DxfMap &&) = default;

    // The map of a class, named `name` when given, else the class's DXF name.
    static DxfMap Create(const ClassDescriptor &type, std::string_view name = {});
    template <class T> static DxfMap Create() { return Create(T::DxfDescriptor()); }
    static void ClearCache();
    static size_t CacheCount();

    // The markers in record order with their class maps.
    const std::vector<SubClass> &SubClasses() const;
    // The class map of a marker (compared exactly), or null.
    const DxfClassMap *FindSubClass(std::string_view marker) const;
    size_t SubClassCount() const { return subClasses_ ? subClasses_->size() : 0; }
    bool RemoveSubClass(std::string_view marker);
    // Appends a marker with its class map; false, and nothing changed, when the marker is there.
    bool TryAddSubClass(std::string marker, DxfClassMap map);
    // The class map of a marker for changing it (removing codes): this map gets its own table
    // of markers and its own copy of that class map first, over the same properties; or null.
    DxfClassMap *MutableSubClass(std::string_view marker);

    // "DxfMap:{Name}".
    std::string ToString() const override { return "DxfMap:" + name_; }

private:
    static DxfMap build(const ClassDescriptor &type, std::string_view name);
    // A copy for one thread's cache: its own tables, the same properties and class maps.
    DxfMap threadCopy() const;

    std::shared_ptr<const std::vector<SubClass>> subClasses_;
    // Whether subClasses_ and every class map in it belong to this map alone.
    bool ownsSubClasses_ = false;
};

} // namespace ostrel::document
