/*
 * Builds and caches the tables that lead from a DXF code to a property, for one subclass section
 * (DxfClassMap) and for a whole object (DxfMap). Create asks a MapCache, which builds a missing
 * map from the type's ClassDescriptor and keeps copies per thread. Maps share data and detach it
 * before a change: DxfPropertyMap::own does so for tables and properties, MutableSubClass for the
 * class maps of a DxfMap. Values read from an object live in the properties themselves, so copying
 * a DxfClassMap drops them and the class map cache holds none.
 */
#include "document/dxf_map.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "document/dxf_descriptors.h"
#include "io/cad_exception.h"
#include "io/number_format.h"

namespace ostrel::document {

// ---- DxfPropertyMap -------------------------------------------------------------------------

const DxfPropertyMap::Entry *DxfPropertyMap::search(int32_t code) const
{
    // Index is sorted by code and gives the position in Entries, which keeps the order of
    // insertion.
    const auto &index = data_->Index;
    auto it = std::lower_bound(index.begin(), index.end(), code,
                               [](const auto &e, int32_t c) { return e.first < c; });
    if (it == index.end() || it->first != code) return nullptr;
    return &data_->Entries[it->second];
}

const DxfProperty &DxfPropertyMap::At(int32_t code) const
{
    if (const DxfProperty *p = Find(code)) return *p;
    throw CadException(ErrorKind::KeyNotFound, "The given key '" + io::FormatInt(code) +
                                                   "' was not present in the dictionary.");
}

// Gives this map data it may change, on two levels: the table is copied when another map shares
// it, and the properties are cloned only on request. Changes to the table alone pass false and
// save the clones.
DxfPropertyMap::Data &DxfPropertyMap::own(bool cloneProperties)
{
    if (!data_) {
        data_ = std::make_shared<Data>();
        data_->OwnsProperties = true;
    } else if (data_.use_count() > 1) {
        data_ = std::make_shared<Data>(*data_);
        // The copied table points at the same property objects as the old one, so they do not
        // count as owned until they are cloned.
        data_->OwnsProperties = false;
    }
    if (cloneProperties && !data_->OwnsProperties) {
        for (Entry &e : data_->Entries) e.second = std::make_shared<DxfProperty>(*e.second);
        data_->OwnsProperties = true;
    }
    return *data_;
}

DxfProperty *DxfPropertyMap::FindMutable(int32_t code)
{
    // A missing code returns before anything is copied.
    if (!find(code)) return nullptr;
    Data &d = own(true);
    // Set even if the caller only reads, since a value may be stored through the returned pointer;
    // WithoutStoredValues relies on it.
    d.Touched = true;
    // Looked up again because own() may have replaced both the table and the property.
    return const_cast<DxfProperty *>(Find(code));
}

void DxfPropertyMap::Add(int32_t code, std::shared_ptr<DxfProperty> property)
{
    // Checked before own(), so a duplicate leaves the map as it was.
    if (find(code))
        throw CadException(ErrorKind::DuplicateKey,
                           "An item with the same key has already been added. Key: " +
                               io::FormatInt(code));
    // Has to be read before own() creates the data.
    bool fresh = !data_;
    Data &d = own(false);
    // A property made for this map is owned by it; one taken from elsewhere is shared.
    if (!fresh && d.OwnsProperties && property.use_count() > 1) d.OwnsProperties = false;
    auto it = std::lower_bound(d.Index.begin(), d.Index.end(), code,
                               [](const auto &e, int32_t c) { return e.first < c; });
    // The new entry's position is the size before the append, so this comes before emplace_back.
    // Adding 62 to the codes 5, 8 and 100 puts {62, 3} in front of 100.
    d.Index.insert(it, {code, static_cast<uint32_t>(d.Entries.size())});
    d.Entries.emplace_back(code, std::move(property));
    // The unsigned comparison also turns away negative codes, which wrap to large values. A slot
    // holds the position plus one, because 0 means absent, and is capped at kFarSlot to fit a
    // byte.
    if (static_cast<uint32_t>(code) < static_cast<uint32_t>(kSlotCodes))
        d.Slots[code] = static_cast<uint8_t>(std::min<size_t>(d.Entries.size(), kFarSlot));
}

void DxfPropertyMap::fillSlots(Data &d)
{
    // Slots of removed codes must return to 0, so all are cleared before the index is read.
    d.Slots.fill(0);
    for (const auto &[code, index] : d.Index)
        if (static_cast<uint32_t>(code) < static_cast<uint32_t>(kSlotCodes))
            d.Slots[code] = static_cast<uint8_t>(std::min<size_t>(index + 1, kFarSlot));
}

bool DxfPropertyMap::Remove(int32_t code)
{
    if (!find(code)) return false;
    Data &d = own(false);
    auto pos = std::find_if(d.Entries.begin(), d.Entries.end(),
                            [code](const Entry &e) { return e.first == code; });
    // Erasing shifts the later entries: with 5, 8 and 62, removing 8 moves 62 from position 2 to
    // 1. Index and slots are therefore rebuilt, the slots last because they are filled from the
    // index.
    d.Entries.erase(pos);
    d.Index.clear();
    for (uint32_t i = 0; i < d.Entries.size(); ++i) d.Index.emplace_back(d.Entries[i].first, i);
    std::sort(d.Index.begin(), d.Index.end());
    fillSlots(d);
    return true;
}

std::vector<int32_t> DxfPropertyMap::Keys() const
{
    std::vector<int32_t> keys;
    for (const Entry &e : *this) keys.push_back(e.first);
    return keys;
}

DxfPropertyMap DxfPropertyMap::WithoutStoredValues() const
{
    DxfPropertyMap copy;
    if (!data_) return copy;
    // Nothing was handed out for writing, so there is no value to clear and the data can be shared
    // as it is.
    if (!data_->Touched) {
        copy.data_ = data_;
        return copy;
    }
    copy.data_ = std::make_shared<Data>(*data_);
    copy.data_->Touched = false;
    copy.data_->OwnsProperties = true;
    for (Entry &e : copy.data_->Entries) {
        // Cloned before clearing, as the original map still needs its values.
        e.second = std::make_shared<DxfProperty>(*e.second);
        e.second->SetStoredValue({});
    }
    return copy;
}

DxfPropertyMap DxfPropertyMap::ShallowClone() const
{
    DxfPropertyMap copy;
    if (!data_) return copy;
    // A table of its own over the same properties; with OwnsProperties false, the first
    // FindMutable clones them.
    copy.data_ = std::make_shared<Data>(*data_);
    copy.data_->Touched = false;
    copy.data_->OwnsProperties = false;
    return copy;
}

// ---- DxfMapBase -----------------------------------------------------------------------------

void DxfMapBase::addClassProperties(const ClassDescriptor &type, const CadObject *object)
{
    for (const PropertyDescriptor &row : type.Properties) {
        if (!row.HasCodeValue()) continue;
        // Each code gets a property of its own: a row with three codes makes three. A code that is
        // already in the map, from this class or one added before, makes Add throw.
        for (int32_t code : row.Codes) {
            auto property = std::make_shared<DxfProperty>(row, code);
            if (object) property->SetStoredValue(property->GetRawValue(code, *object));
            properties_.Add(code, std::move(property));
            // The value was set before Add, so this call is what marks the map as touched. Without
            // it WithoutStoredValues would share the data, values included.
            if (object) properties_.FindMutable(code);
        }
    }
}

// ---- caches ---------------------------------------------------------------------------------

namespace {

// The process-wide cache of one map kind. Each thread keeps its own copies of the maps it
// asked for (own tables over the same properties), so requests from many threads share no
// reference counts; ClearCache moves the generation on and the thread copies are dropped.
template <class M> class MapCache {
public:
    // A copy of the cached map of a type, building and storing it with `build` when missing.
    template <class Build, class Copy>
    M Get(const ClassDescriptor *type, Build &&build, Copy &&threadCopy)
    {
        struct Local {
            const ClassDescriptor *type;
            uint64_t generation;
            M map;
        };
        // Belongs to the thread and to this instantiation of Get, not to one cache object; this
        // works because mapCache and classMapCache each hold the only cache of their map kind.
        thread_local std::vector<Local> local;
        // Read before the shared map is looked up. If Clear runs in between, the copy carries the
        // old generation and is dropped on the next request; read afterwards, an outdated map
        // could pass as current.
        uint64_t generation = generation_.load(std::memory_order_acquire);
        for (auto it = local.begin(); it != local.end(); ++it) {
            if (it->type != type) continue;
            if (it->generation == generation) return it->map;
            // A type has at most one entry, so the search can stop here, and the erased iterator
            // is not used again.
            local.erase(it);
            break;
        }
        std::shared_ptr<const M> cached = Find(type);
        // Builds without holding the lock, so two threads may build the same type; both go on with
        // the map that was stored first. If the build throws, nothing is stored.
        if (!cached) cached = Store(type, std::make_shared<const M>(build()));
        local.push_back({type, generation, threadCopy(*cached)});
        return local.back().map;
    }

    std::shared_ptr<const M> Find(const ClassDescriptor *type)
    {
        // Readers do not block one another, and the returned pointer keeps the map alive if Clear
        // runs afterwards.
        std::shared_lock lock(mutex_);
        auto it = maps_.find(type);
        return it == maps_.end() ? nullptr : it->second;
    }
    // Stores the map unless another one was stored first; returns the one that stays.
    std::shared_ptr<const M> Store(const ClassDescriptor *type, std::shared_ptr<const M> map)
    {
        std::unique_lock lock(mutex_);
        return maps_.try_emplace(type, std::move(map)).first->second;
    }
    void Clear()
    {
        // Empties the shared table at once, while a thread drops its own copy of a type only when
        // it next asks for that type. The generation moves under the lock, so a thread that sees
        // the new one cannot find an old map.
        std::unique_lock lock(mutex_);
        maps_.clear();
        generation_.fetch_add(1, std::memory_order_acq_rel);
    }
    size_t Count()
    {
        std::shared_lock lock(mutex_);
        return maps_.size();
    }

private:
    std::atomic<uint64_t> generation_{0};
    std::shared_mutex mutex_;
    std::unordered_map<const ClassDescriptor *, std::shared_ptr<const M>> maps_;
};

MapCache<DxfMap> &mapCache()
{
    // Created on first use, which the language makes safe across threads and independent of the
    // order of static initialization.
    static MapCache<DxfMap> cache;
    return cache;
}

MapCache<DxfClassMap> &classMapCache()
{
    static MapCache<DxfClassMap> cache;
    return cache;
}

[[noreturn]] void throwDuplicateMarker(const std::string &marker)
{
    throw CadException(ErrorKind::DuplicateKey,
                       "An item with the same key has already been added. Key: " + marker);
}

} // namespace

// ---- DxfClassMap ----------------------------------------------------------------------------

DxfClassMap::DxfClassMap(const DxfClassMap &other) : DxfMapBase()
{
    name_ = other.name_;
    // Values read from an object stay with the original; if there are none, the two maps share
    // their data.
    properties_ = other.properties_.WithoutStoredValues();
}

DxfClassMap &DxfClassMap::operator=(const DxfClassMap &other)
{
    if (this != &other) {
        name_ = other.name_;
        properties_ = other.properties_.WithoutStoredValues();
    }
    return *this;
}

DxfClassMap DxfClassMap::Create(const ClassDescriptor &type, std::string_view name,
                                const CadObject *object)
{
    // The class's own marker, empty if it has none. A given name takes precedence over it in the
    // map returned.
    std::string own = type.SubClass && type.SubClass->ClassName ? type.SubClass->ClassName : "";
    auto build = [&](const CadObject *from) {
        if (!type.SubClass && name.empty())
            throw CadException(ErrorKind::InvalidArgument,
                               std::string(type.QualifiedName) + " is not a dxf subclass");
        DxfClassMap map;
        map.name_ = name.empty() ? own : std::string(name);
        map.addClassProperties(type, from);
        // An empty direct base has its properties listed in this section, so they join the same
        // map; a class directly based on TableEntry gets codes 70 and 2 this way.
        if (const ClassDescriptor *base = type.BaseDescriptor();
            base && base->SubClass && base->SubClass->IsEmpty)
            map.addClassProperties(*base, from);
        return map;
    };
    auto threadCopy = [](const DxfClassMap &m) { return m.threadCopy(); };

    if (!object) {
        // The cache holds the class's own marker; a given name applies to this copy only.
        DxfClassMap copy = classMapCache().Get(
            &type,
            [&] {
                DxfClassMap map = build(nullptr);
                if (type.SubClass) map.name_ = own;
                return map;
            },
            threadCopy);
        if (!name.empty()) copy.name_ = std::string(name);
        return copy;
    }

    // Values differ from object to object, so this map is built anew on each call and only a
    // stripped copy may enter the cache.
    DxfClassMap map = build(object);
    if (!classMapCache().Find(&type)) {
        // Never with stored values.
        auto stored = std::make_shared<DxfClassMap>(map);
        if (type.SubClass) stored->name_ = own;
        classMapCache().Store(&type, std::move(stored));
    }
    return map;
}

void DxfClassMap::ClearCache() { classMapCache().Clear(); }
size_t DxfClassMap::CacheCount() { return classMapCache().Count(); }

DxfClassMap DxfClassMap::threadCopy() const
{
    DxfClassMap copy;
    copy.name_ = name_;
    // Not the copy constructor, which could share the table itself with the cached map.
    copy.properties_ = properties_.ShallowClone();
    return copy;
}


// ---- DxfMap ---------------------------------------------------------------------------------

const std::vector<DxfMap::SubClass> &DxfMap::SubClasses() const
{
    static const std::vector<SubClass> none;
    return subClasses_ ? *subClasses_ : none;
}

const DxfClassMap *DxfMap::FindSubClass(std::string_view marker) const
{
    if (!subClasses_) return nullptr;
    // Markers share their first letters ("AcDb"): the length and the last letter tell most apart.
    // Markers of 8 to 16 letters are compared as two overlapping words, without a call.
    const size_t n = marker.size();
    // The two words cover all letters between 8 and 16: for 12 letters they are bytes 0 to 7 and 4
    // to 11, for 16 they just meet, and 17 would leave a gap. The tail is compared first because
    // the heads are often alike.
    if (n >= 8 && n <= 16) {
        uint64_t head, tail;
        std::memcpy(&head, marker.data(), 8);
        std::memcpy(&tail, marker.data() + n - 8, 8);
        for (const SubClass &s : *subClasses_) {
            const std::string &key = s.first;
            if (key.size() != n) continue;
            uint64_t keyTail, keyHead;
            std::memcpy(&keyTail, key.data() + n - 8, 8);
            if (keyTail != tail) continue;
            std::memcpy(&keyHead, key.data(), 8);
            if (keyHead == head) return s.second.get();
        }
        return nullptr;
    }
    for (const SubClass &s : *subClasses_) {
        const std::string &key = s.first;
        if (key.size() != n) continue;
        // The test of n keeps back() away from empty strings; an empty marker matches an empty
        // key.
        if (n && (key.back() != marker.back() || std::memcmp(key.data(), marker.data(), n) != 0)) continue;
        return s.second.get();
    }
    return nullptr;
}

bool DxfMap::RemoveSubClass(std::string_view marker)
{
    if (!FindSubClass(marker)) return false;
    // Decided before the list is copied. If no other map holds the old list, it goes away below
    // and the class maps remain this map's own; otherwise both lists point at the same class maps.
    ownsSubClasses_ = ownsSubClasses_ && subClasses_.use_count() == 1;
    auto copy = std::make_shared<std::vector<SubClass>>(*subClasses_);
    copy->erase(std::find_if(copy->begin(), copy->end(),
                             [&](const SubClass &s) { return s.first == marker; }));
    subClasses_ = std::move(copy);
    return true;
}

bool DxfMap::TryAddSubClass(std::string marker, DxfClassMap map)
{
    if (FindSubClass(marker)) return false;
    // The list may be shared with another map, so it is replaced and not appended to in place.
    auto copy = subClasses_ ? std::make_shared<std::vector<SubClass>>(*subClasses_)
                            : std::make_shared<std::vector<SubClass>>();
    copy->emplace_back(std::move(marker), std::make_shared<const DxfClassMap>(std::move(map)));
    subClasses_ = std::move(copy);
    // The new class map may share its properties with the cache.
    ownsSubClasses_ = false;
    return true;
}

DxfClassMap *DxfMap::MutableSubClass(std::string_view marker)
{
    if (!FindSubClass(marker)) return nullptr;
    // Ownership is tracked for the list as a whole, so all class maps are cloned, not just the one
    // asked for. Later calls find the list owned and return the same object, with earlier changes
    // in it.
    if (!ownsSubClasses_ || subClasses_.use_count() > 1) {
        auto copy = std::make_shared<std::vector<SubClass>>();
        for (const SubClass &s : *subClasses_)
            copy->emplace_back(s.first, std::make_shared<DxfClassMap>(s.second->threadCopy()));
        subClasses_ = std::move(copy);
        ownsSubClasses_ = true;
    }
    // The cast is valid because an owned list holds only class maps created above as non-const
    // objects.
    for (const SubClass &s : *subClasses_)
        if (s.first == marker) return const_cast<DxfClassMap *>(s.second.get());
    return nullptr;
}

DxfMap DxfMap::build(const ClassDescriptor &type, std::string_view name)
{
    DxfMap map;
    map.name_ = !name.empty() ? std::string(name) : type.DxfName ? type.DxfName : "";

    const ClassDescriptor *cadObject = &CadObjectDescriptor();
    const ClassDescriptor *dimensionStyle = &DimensionStyleDescriptor();
    bool isDimensionStyle = false;
    // Markers in walk order: the class itself first.
    std::vector<std::pair<std::string, std::shared_ptr<DxfClassMap>>> walk;
    auto addMarker = [&](const char *marker) {
        std::string m = marker ? marker : "";
        // Markers key the sections, so a repeated one is an error; a null marker counts as an
        // empty string.
        for (const auto &s : walk)
            if (s.first == m) throwDuplicateMarker(m);
        walk.emplace_back(m, std::make_shared<DxfClassMap>(m));
        return walk.back().second;
    };

    // Goes from the class up to CadObject, whose properties belong to the map itself and not to a
    // section, and stops there.
    for (const ClassDescriptor *c = &type; c; c = c->BaseDescriptor()) {
        if (c == dimensionStyle) isDimensionStyle = true;
        if (c == cadObject) {
            map.addClassProperties(*c, nullptr);
            break;
        }
        if (c->SubClass && c->SubClass->IsEmpty) {
            if (walk.empty())
                throw CadException(ErrorKind::InvalidOperation,
                                   std::string(c->QualifiedName) +
                                       " is an empty subclass without a subclass after it.");
            // An empty subclass gives its properties to the section added last, and only then is
            // its own marker added, because that changes walk.back(). For TableEntry, 70 and 2
            // land in the derived class's section and AcDbSymbolTableRecord becomes a section of
            // its own without them.
            walk.back().second->addClassProperties(*c, nullptr);
            if (c->SubClass->ClassName) addMarker(c->SubClass->ClassName);
        } else if (c->SubClass) {
            addMarker(c->SubClass->ClassName)->addClassProperties(*c, nullptr);
        }
    }

    // The handle of a DIMSTYLE record is written on 105.
    if (isDimensionStyle) {
        const DxfPropertyMap &own = map.properties_;
        if (!own.ContainsKey(5))
            throw CadException(ErrorKind::KeyNotFound,
                               "The given key '5' was not present in the dictionary.");
        // Holds the property while its entry under 5 is removed; the same object then goes back in
        // under 105.
        std::shared_ptr<DxfProperty> handle;
        for (const auto &e : own)
            if (e.first == 5) handle = e.second;
        map.properties_.Remove(5);
        map.properties_.Add(105, std::move(handle));
    }

    // The walk ran from the class to its bases, so it is reversed: sections found as C, B, A are
    // listed as A, B, C, the base first.
    auto subs = std::make_shared<std::vector<SubClass>>();
    for (auto it = walk.rbegin(); it != walk.rend(); ++it) subs->emplace_back(it->first, it->second);
    map.subClasses_ = std::move(subs);
    return map;
}

DxfMap DxfMap::Create(const ClassDescriptor &type, std::string_view name)
{
    // Built under the type's default name; a given name is set on the returned copy only and does
    // not reach later requests.
    DxfMap copy = mapCache().Get(
        &type, [&] { return build(type, {}); }, [](const DxfMap &m) { return m.threadCopy(); });
    if (!name.empty()) copy.name_ = std::string(name);
    return copy;
}

DxfMap DxfMap::threadCopy() const
{
    DxfMap copy;
    copy.name_ = name_;
    copy.properties_ = properties_.ShallowClone();
    // Copies the list but not the class maps in it, which stay shared with the source.
    if (subClasses_) copy.subClasses_ = std::make_shared<const std::vector<SubClass>>(*subClasses_);
    return copy;
}

void DxfMap::ClearCache() { mapCache().Clear(); }
size_t DxfMap::CacheCount() { return mapCache().Count(); }

} // namespace ostrel::document
