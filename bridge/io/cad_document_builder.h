// The document builder: collects the templates of a read by handle, then builds them into one
// document, resolving references by handle or by name.
#pragma once

#include <cstdint>
#include <exception>
#include <typeinfo>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/acad_version.h"
#include "document/app_id.h"
#include "document/block_record.h"
#include "document/cad_dictionary.h"
#include "document/cad_document.h"
#include "document/dimension_style.h"
#include "document/object_cycles.h"
#include "document/release_in_parts.h"
#include "document/layer.h"
#include "document/line_type.h"
#include "document/tables.h"
#include "document/text_style.h"
#include "document/ucs.h"
#include "document/view.h"
#include "document/vport.h"
#include "io/cached_cast.h"
#include "io/cad_exception.h"
#include "io/file_data_storage.h"
#include "io/handle_map.h"
#include "io/prefault.h"
#include "io/notification.h"
#include "io/templates/cad_template.h"

namespace ostrel::io {

// The entries a table last gave for a few names: a name asked again skips the table's search
// while its entry is still the table's, under the name it had, and the table holds as many
// entries.
template <class T>
class RecentNameLookup {
public:
    bool Find(const document::Table<T> &table, const std::string &name, std::shared_ptr<T> &out)
    {
        return lookup(table, name, out) != nullptr;
    }
    // The same for a shared name: an entry made for the very same stored name is taken without
    // comparing the texts.
    bool Find(const document::Table<T> &table, const SharedName &name, std::shared_ptr<T> &out)
    {
        sync(table);
        for (Entry &e : entries_) {
            if (!e.Record || !e.Shared.SameAs(name)) continue;
            if (current(e, table)) {
                out = e.Record;
                return true;
            }
            break;
        }
        Entry *e = lookup(table, name.str(), out);
        if (!e) return false;
        e->Shared = name;
        return true;
    }

private:
    static constexpr size_t kSize = 8;
    struct Entry {
        std::string Name;
        // Empty, or a stored name of the text Name.
        SharedName Shared;
        std::shared_ptr<T> Record;
        std::string RecordName;
    };

    void sync(const document::Table<T> &table)
    {
        if (table_ != &table || count_ != table.Count()) {
            for (Entry &e : entries_) e = Entry();
            table_ = &table;
            count_ = table.Count();
        }
    }
    // Whether the entry's record is still the table's, under the name it had.
    static bool current(const Entry &e, const document::Table<T> &table)
    {
        return e.Record->Owner() == static_cast<const document::IHandledCadObject *>(&table) &&
               e.Record->Name() == e.RecordName;
    }
    // The entry that gave out, or null when the table has no such name.
    Entry *lookup(const document::Table<T> &table, const std::string &name, std::shared_ptr<T> &out)
    {
        sync(table);
        Entry *slot = nullptr;
        for (Entry &e : entries_) {
            if (!e.Record || e.Name != name) continue;
            if (current(e, table)) {
                out = e.Record;
                return &e;
            }
            slot = &e;
            break;
        }
        if (!table.TryGetValue(name, out)) {
            if (slot) *slot = Entry();
            return nullptr;
        }
        if (!slot) {
            slot = &entries_[next_];
            next_ = (next_ + 1) % kSize;
        }
        Entry &e = *slot;
        e.Name = name;
        e.Shared = SharedName();
        e.Record = out;
        e.RecordName = out->Name();
        return &e;
    }

    const document::Table<T> *table_ = nullptr;
    size_t count_ = 0;
    Entry entries_[kSize];
    size_t next_ = 0;
};

class CadDocumentBuilder {
    // Ends after everything else the builder holds, templates included: the dictionaries it
    // built that are then held only by each other are freed.
    document::CycleWatch cycles_;

public:
    CadDocumentBuilder(document::ACadVersion version, document::CadDocument &document);
    virtual ~CadDocumentBuilder();

    NotificationEventHandler OnNotification;
    ProgressEventHandler OnProgress;

    document::ACadVersion Version() const { return version_; }
    document::CadDocument &DocumentToBuild() const { return document_; }
    uint64_t InitialHandSeed = 0;

    std::shared_ptr<document::AppIdsTable> AppIds;
    std::shared_ptr<document::BlockRecordsTable> BlockRecords;
    std::shared_ptr<document::DimensionStylesTable> DimensionStyles;
    std::shared_ptr<document::LayersTable> Layers;
    std::shared_ptr<document::LineTypesTable> LineTypesTable;
    std::shared_ptr<document::TextStylesTable> TextStyles;
    std::shared_ptr<document::UCSTable> UCSs;
    std::shared_ptr<document::ViewsTable> Views;
    std::shared_ptr<document::VPortsTable> VPorts;
    std::shared_ptr<CadFileDataStorage> DataStorage;
    // Whether the file was to hold the tables and the root dictionary: a missing one is
    // reported only then (a DXF file of entities alone has neither).
    bool TablesExpected = true;
    bool RootDictionaryExpected = true;

    virtual bool IgnoreProxyGraphics() const = 0;
    virtual bool KeepUnknownEntities() const = 0;
    virtual bool KeepUnknownNonGraphicalObjects() const = 0;
    // Whether a failing template build is reported and its object dropped instead of ending
    // the read.
    virtual bool Failsafe() const { return true; }

    // Read phase.
    void AddTemplate(std::shared_ptr<ICadObjectTemplate> tmpl);
    // Whether AddTemplate files the template in the object list (not a table, table entry or
    // dictionary); asked on any thread.
    static bool IsObjectTemplate(const ICadObjectTemplate &tmpl);
    // AddTemplate of such a template whose object is not null and has the given handle, for a
    // reader that reports no progress (OnProgress empty): the handle the object has afterwards,
    // 0 when it waits for one.
    uint64_t AddObjectTemplate(std::shared_ptr<ICadObjectTemplate> &&tmpl, uint64_t handle);
    // Room for count more templates in the object list.
    void ReserveObjectTemplates(size_t count)
    {
        if (cadObjectsTemplates_.capacity() < cadObjectsTemplates_.size() + count)
            cadObjectsTemplates_.reserve(cadObjectsTemplates_.size() + count);
    }
    // Room made ahead, on several threads, for the object templates of the n handles handle(i)
    // (in increasing order) that a reader is about to add: the object list and the registry's
    // pages for them.
    template <class Handle> void PrepareObjectTemplates(size_t n, const Handle &handle)
    {
        ReserveObjectTemplates(n);
        io::PrefaultSpare(cadObjectsTemplates_);
        registered_.PreparePages(n, handle, [](size_t count, const auto &part) { document::InThreads(count, 8, part); });
    }

    // Build phase.
    virtual void BuildDocument();
    void RegisterTables();
    void BuildTables();
    void BuildDataStorage();

    // Lookups.
    template <class T>
    bool TryGetCadObject(std::optional<uint64_t> handle, std::shared_ptr<T> &out) const
    {
        out = nullptr;
        auto object = findObject(handle);
        if (!object) return false;
        out = CachedCast<T>(object);
        return out != nullptr;
    }
    // TryGetCadObject with the template registered under the same handle (null when it is
    // not a T), in one lookup.
    template <class T, class U>
    bool TryGetCadObject(uint64_t handle, std::shared_ptr<T> &out, std::shared_ptr<U> &tmpl) const
    {
        out = nullptr;
        tmpl = nullptr;
        if (handle == 0) return false;
        const Registered *r = registered_.Find(handle);
        document::CadObject *object = r ? objectOf(*r) : nullptr;
        if (!object || !keptObject(*object)) return false;
        T *typed = CachedCast<T>(object);
        if (!typed) return false;
        out = std::shared_ptr<T>(object->shared_from_this(), typed);
        tmpl = CachedCast<U>(r->Template);
        return true;
    }
    // The same without sharing ownership: the builder keeps both alive.
    template <class T, class U>
    bool TryGetCadObject(uint64_t handle, T *&out, U *&tmpl) const
    {
        out = nullptr;
        tmpl = nullptr;
        if (handle == 0) return false;
        const Registered *r = registered_.Find(handle);
        document::CadObject *object = r ? objectOf(*r) : nullptr;
        if (!object || !keptObject(*object)) return false;
        out = CachedCast<T>(object);
        if (!out) return false;
        tmpl = CachedCast<U>(r->Template.get());
        return true;
    }
    // The same keeping no answer for the next call: threads may ask at once while nothing is
    // added to the builder.
    template <class T, class U>
    bool FindCadObject(uint64_t handle, T *&out, U *&tmpl) const
    {
        out = nullptr;
        tmpl = nullptr;
        if (handle == 0) return false;
        const Registered *r = registered_.Find(handle);
        document::CadObject *object = r ? objectOf(*r) : nullptr;
        if (!object || !(KeepUnknownNonGraphicalObjects() || typeid(*object) != typeid(document::UnknownNonGraphicalObject)))
            return false;
        out = CachedCast<T>(object);
        if (!out) return false;
        tmpl = CachedCast<U>(r->Template.get());
        return true;
    }
    // Starts loading the registry's entry of a handle a loop will ask for soon.
    void PrefetchObject(uint64_t handle) const { registered_.Prefetch(handle); }
    // The next steps of such a lookup, each a few keys after the one before: the template of a
    // handle whose entry is near, then the object of one whose template is near.
    void PrefetchTemplate(uint64_t handle) const
    {
        if (const Registered *r = registered_.Find(handle)) {
            const char *t = reinterpret_cast<const char *>(r->Template.get());
            __builtin_prefetch(t);
            __builtin_prefetch(t + 64);
        }
    }
    void PrefetchTemplateObject(uint64_t handle) const
    {
        if (const Registered *r = registered_.Find(handle)) __builtin_prefetch(objectOf(*r));
    }
    // Whether a template the builder holds under its object's handle still has its object (not
    // dropped): what TryGetCadObject finds for an entity template's handle, without the lookup.
    static bool HasObject(const CadTemplate &tmpl) { return !tmpl.dropped_ && tmpl.CadObject; }
    template <class T>
    bool TryGetObjectTemplate(std::optional<uint64_t> handle, std::shared_ptr<T> &out) const
    {
        out = nullptr;
        if (!handle || *handle == 0) return false;
        const Registered *r = registered_.Find(*handle);
        if (!r) return false;
        out = CachedCast<T>(r->Template);
        return out != nullptr;
    }
    // TryGetObjectTemplate of any template, without sharing it.
    bool HasObjectTemplate(uint64_t handle) const
    {
        if (handle == 0) return false;
        const Registered *r = registered_.Find(handle);
        return r && r->Template;
    }
    // Null when the handle has no template; a template of another kind is an invalid cast.
    template <class T>
    std::shared_ptr<T> GetObjectTemplate(uint64_t handle) const
    {
        const Registered *r = registered_.Find(handle);
        if (!r) return nullptr;
        auto typed = std::dynamic_pointer_cast<T>(r->Template);
        if (!typed) throw CadException(ErrorKind::InvalidCast, "The template of handle " + std::to_string(handle) + " is of another kind.");
        return typed;
    }
    template <class T>
    bool TryGetTableEntry(const std::string &name, std::shared_ptr<T> &out) const
    {
        out = nullptr;
        if (name.empty()) return false;
        if constexpr (std::is_same_v<T, document::AppId>) return AppIds && AppIds->TryGetValue(name, out);
        else if constexpr (std::is_same_v<T, document::Layer>) return Layers && lastLayer_.Find(*Layers, name, out);
        else if constexpr (std::is_same_v<T, document::LineType>) return LineTypesTable && lastLineType_.Find(*LineTypesTable, name, out);
        else if constexpr (std::is_same_v<T, document::UCS>) return UCSs && UCSs->TryGetValue(name, out);
        else if constexpr (std::is_same_v<T, document::View>) return Views && Views->TryGetValue(name, out);
        else if constexpr (std::is_same_v<T, document::DimensionStyle>) return DimensionStyles && DimensionStyles->TryGetValue(name, out);
        else if constexpr (std::is_same_v<T, document::TextStyle>) return TextStyles && TextStyles->TryGetValue(name, out);
        else if constexpr (std::is_same_v<T, document::VPort>) return VPorts && VPorts->TryGetValue(name, out);
        else if constexpr (std::is_same_v<T, document::BlockRecord>) return BlockRecords && BlockRecords->TryGetValue(name, out);
        else return false;
    }

    // TryGetTableEntry of a layer under a shared name.
    bool TryGetTableEntry(const SharedName &name, std::shared_ptr<document::Layer> &out) const
    {
        out = nullptr;
        if (name.empty()) return false;
        return Layers && lastLayer_.Find(*Layers, name, out);
    }

    // A dictionary that may hold itself or its holders, looked at when the builder ends.
    void WatchForCycles(const std::shared_ptr<document::CadObject> &dictionary) { cycles_.Watch(dictionary); }
    void Notify(const std::string &message, NotificationType type, std::exception_ptr exception = nullptr);
    void NotifyProgress(ReadStage stage, const ICadObjectTemplate &tmpl);

protected:
    // The templates that are neither tables, table entries nor dictionaries, in arrival order.
    const std::vector<ICadObjectTemplate *> &objectTemplates() const
    {
        return cadObjectsTemplates_;
    }
    void createMissingHandles();
    // Gives back the room the list of object templates grew beyond its size, for a build that
    // files no more templates.
    void releaseSpareRoom() { cadObjectsTemplates_.shrink_to_fit(); }
    void buildDictionaries();
    // Builds one template; under Failsafe a failure is an Error and the object is dropped.
    void buildTemplate(ICadObjectTemplate &tmpl);

private:
    // Registers the template under handle; false (and the template waits for a handle) when
    // the handle is 0 or already registered.
    bool addToMap(uint64_t handle, std::shared_ptr<ICadObjectTemplate> tmpl, document::CadObject &object);
    std::shared_ptr<document::CadObject> findObject(std::optional<uint64_t> handle) const;
    // Whether findObject gives out a registered object (unknown non-graphical ones only when kept).
    bool keptObject(const document::CadObject &object) const;
    bool hasObject(uint64_t handle) const
    {
        const Registered *r = registered_.Find(handle);
        return r && objectOf(*r);
    }
    void buildTable(document::CadObject &table);
    void dropObject(const ICadObjectTemplate &tmpl);
    // Frees the templates of built entities of the document on several threads.
    void releaseBuiltEntityTemplates();

    document::ACadVersion version_;
    document::CadDocument &document_;

    // The template of each handle read; the template holds the object, which it no longer
    // replaces once registered.
    struct Registered {
        std::shared_ptr<ICadObjectTemplate> Template;
    };
    // The object of a registered template, null once dropped.
    static document::CadObject *objectOf(const Registered &r)
    {
        const auto &tmpl = static_cast<const CadTemplate &>(*r.Template);
        return tmpl.dropped_ ? nullptr : tmpl.CadObject.get();
    }
    HandleMap<Registered> registered_;
    InsertionMap<uint64_t, std::shared_ptr<ICadObjectTemplate>> tableTemplates_;
    InsertionMap<uint64_t, std::shared_ptr<ICadObjectTemplate>> tableEntryTemplates_;
    InsertionMap<uint64_t, std::shared_ptr<ICadObjectTemplate>> dictionaryTemplates_;
    // In arrival order; the registry above keeps its handles unique and its templates alive.
    std::vector<ICadObjectTemplate *> cadObjectsTemplates_;
    std::vector<std::shared_ptr<ICadObjectTemplate>> unassignedObjects_;
    // Most entities name a layer and line type an entity shortly before named.
    mutable RecentNameLookup<document::Layer> lastLayer_;
    mutable RecentNameLookup<document::LineType> lastLineType_;
    // The class of the template filed last and the list it joined.
    const std::type_info *lastTemplateType_ = nullptr;
    uint8_t lastTemplateKind_ = 0;
    // The class keptObject answered for last, and its answer.
    mutable const std::type_info *lastKeptType_ = nullptr;
    mutable bool lastKept_ = false;
    // Set once BuildDocument went through the object templates.
    bool objectsBuilt_ = false;
};

template <class T>
bool CadTemplate::getTableReference(CadDocumentBuilder &builder, std::optional<uint64_t> handle,
                                    const std::string &name, std::shared_ptr<T> &entry)
{
    if (builder.TryGetCadObject<T>(handle, entry)) return true;
    if (builder.TryGetTableEntry<T>(name, entry)) return true;
    if (builder.TablesExpected && (!name.empty() || (handle && *handle != 0))) {
        T probe;
        notifyUnresolvedTableReference(builder, probe.QualifiedName(), handle, name);
    }
    return false;
}

} // namespace ostrel::io
