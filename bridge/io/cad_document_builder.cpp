#include "io/cad_document_builder.h"

#include "document/block_record.h"
#include "document/cad_dictionary.h"
#include "document/release_in_parts.h"
#include "document/tables.h"
#include "document/type_test.h"
#include "entities/dimension.h"
#include "entities/insert.h"
#include "entities/modeler_geometry.h"
#include "io/cached_cast.h"
#include "io/templates/cad_entity_template.h"
#include "io/templates/cad_table_template.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ostrel::io {

namespace {

enum class TemplateKind : uint8_t { Dictionary, Table, TableEntry, Object };

// Which list a template joins. The casts give the same answer for every template of one
// class, so each thread asks them once per class.
TemplateKind kindOf(const ICadObjectTemplate &tmpl)
{
    thread_local std::vector<std::pair<const std::type_info *, TemplateKind>> known;
    const std::type_info &type = typeid(tmpl);
    for (const auto &[t, k] : known)
        if (t == &type) return k;
    TemplateKind kind = dynamic_cast<const ICadDictionaryTemplate *>(&tmpl)   ? TemplateKind::Dictionary
                        : dynamic_cast<const ICadTableTemplate *>(&tmpl)      ? TemplateKind::Table
                        : dynamic_cast<const ICadTableEntryTemplate *>(&tmpl) ? TemplateKind::TableEntry
                                                                              : TemplateKind::Object;
    known.emplace_back(&type, kind);
    return kind;
}

} // namespace

CadDocumentBuilder::~CadDocumentBuilder()
{
    if (objectsBuilt_) releaseBuiltEntityTemplates();
}

void CadDocumentBuilder::releaseBuiltEntityTemplates()
{
    // Freeing the templates of a large read is mostly waiting for memory: the bare entity
    // templates whose entity the document holds are freed on several threads. Each thread drops
    // only the registry's reference of a template nobody else holds, so no entity ends there.
    const size_t count = cadObjectsTemplates_.size();
    constexpr size_t kMinimum = 1 << 15;
    if (count < kMinimum) return;
    const document::CadDocument *document = &document_;
    document::InParts(count, 8, [this, document](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            if (i + 8 < end) __builtin_prefetch(cadObjectsTemplates_[i + 8]);
            ICadObjectTemplate *tmpl = cadObjectsTemplates_[i];
            const auto &held = static_cast<const CadTemplate &>(*tmpl);
            if (!held.CadObject || held.CadObject->Document() != document || !held.IsBareEntityTemplate()) continue;
            Registered *r = registered_.Find(held.CadObject->Handle());
            if (!r || r->Template.get() != tmpl || r->Template.use_count() != 1) continue;
            r->Template.reset();
        }
    });
}

CadDocumentBuilder::CadDocumentBuilder(document::ACadVersion version, document::CadDocument &document)
    : AppIds(std::make_shared<document::AppIdsTable>()),
      BlockRecords(std::make_shared<document::BlockRecordsTable>()),
      DimensionStyles(std::make_shared<document::DimensionStylesTable>()),
      Layers(std::make_shared<document::LayersTable>()),
      LineTypesTable(std::make_shared<document::LineTypesTable>()),
      TextStyles(std::make_shared<document::TextStylesTable>()),
      UCSs(std::make_shared<document::UCSTable>()),
      Views(std::make_shared<document::ViewsTable>()),
      VPorts(std::make_shared<document::VPortsTable>()),
      version_(version), document_(document)
{
}

void CadDocumentBuilder::Notify(const std::string &message, NotificationType type, std::exception_ptr exception)
{
    if (OnNotification.Empty()) return;
    OnNotification.Raise(this, NotificationEventArgs(message, type, std::move(exception)));
}

void CadDocumentBuilder::NotifyProgress(ReadStage stage, const ICadObjectTemplate &tmpl)
{
    if (OnProgress.Empty()) return;
    OnProgress.Raise(this, ProgressEventArgs(stage, tmpl.GetObjectData()));
}

void CadDocumentBuilder::AddTemplate(std::shared_ptr<ICadObjectTemplate> tmpl)
{
    // Every object template is a CadTemplate: its object is read without a copy of the pointer.
    document::CadObject *object = tmpl ? static_cast<CadTemplate &>(*tmpl).CadObject.get() : nullptr;
    if (!object) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "template");
    NotifyProgress(ReadStage::Read, *tmpl);
    const uint64_t handle = object->Handle();
    // Templates mostly come in runs of one class.
    const ICadObjectTemplate &filed = *tmpl;
    const std::type_info &type = typeid(filed);
    if (lastTemplateType_ != &type) {
        lastTemplateKind_ = uint8_t(kindOf(*tmpl));
        lastTemplateType_ = &type;
    }
    const auto kind = TemplateKind(lastTemplateKind_);
    ICadObjectTemplate *raw = tmpl.get();
    // The registry takes the template's pointer unless a list below needs its own.
    if (kind == TemplateKind::Object) {
        if (!addToMap(handle, std::move(tmpl), *object)) return;
        cadObjectsTemplates_.push_back(raw);
        return;
    }
    if (!addToMap(handle, tmpl, *object)) return;
    switch (kind) {
    case TemplateKind::Dictionary: dictionaryTemplates_[handle] = std::move(tmpl); break;
    case TemplateKind::Table: tableTemplates_[handle] = std::move(tmpl); break;
    case TemplateKind::TableEntry: tableEntryTemplates_[handle] = std::move(tmpl); break;
    case TemplateKind::Object: break;
    }
}

bool CadDocumentBuilder::IsObjectTemplate(const ICadObjectTemplate &tmpl)
{
    return kindOf(tmpl) == TemplateKind::Object;
}

uint64_t CadDocumentBuilder::AddObjectTemplate(std::shared_ptr<ICadObjectTemplate> &&tmpl, uint64_t handle)
{
    if (handle != 0)
        if (Registered *slot = registered_.Insert(handle)) {
            ICadObjectTemplate *raw = tmpl.get();
            slot->Template = std::move(tmpl);
            if (handle > InitialHandSeed) InitialHandSeed = handle;
            cadObjectsTemplates_.push_back(raw);
            return handle;
        }
    // A repeated handle or none: told of and left waiting as AddTemplate does.
    document::CadObject &object = *static_cast<CadTemplate &>(*tmpl).CadObject;
    addToMap(handle, std::move(tmpl), object);
    return 0;
}

bool CadDocumentBuilder::addToMap(uint64_t handle, std::shared_ptr<ICadObjectTemplate> tmpl,
                                  document::CadObject &object)
{
    if (handle == 0) {
        unassignedObjects_.push_back(std::move(tmpl));
        return false;
    }
    // One probe of the registry: a handle already there is not replaced. The template is moved
    // in only when the slot is free.
    Registered *slot = registered_.Insert(handle);
    if (!slot) {
        Notify("Repeated handle found " + std::to_string(handle) + ".", NotificationType::Warning);
        object.SetHandle(0);
        unassignedObjects_.push_back(std::move(tmpl));
        return false;
    }
    slot->Template = std::move(tmpl);
    if (handle > InitialHandSeed) InitialHandSeed = handle;
    return true;
}

void CadDocumentBuilder::createMissingHandles()
{
    // The seed never falls below a mapped handle, so every handle given here is free; a seed
    // lowered after mapping is raised back first.
    registered_.ForEach([this](uint64_t handle, const Registered &) {
        if (handle > InitialHandSeed) InitialHandSeed = handle;
    });
    std::vector<std::shared_ptr<ICadObjectTemplate>> waiting;
    waiting.swap(unassignedObjects_);
    for (const auto &tmpl : waiting) {
        tmpl->GetCadObject()->SetHandle(InitialHandSeed + 1);
        AddTemplate(tmpl);
    }
    unassignedObjects_.clear();
}

std::shared_ptr<document::CadObject> CadDocumentBuilder::findObject(std::optional<uint64_t> handle) const
{
    if (!handle || *handle == 0) return nullptr;
    const Registered *r = registered_.Find(*handle);
    document::CadObject *object = r ? objectOf(*r) : nullptr;
    if (!object || !keptObject(*object)) return nullptr;
    return object->shared_from_this();
}

bool CadDocumentBuilder::keptObject(const document::CadObject &object) const
{
    if (KeepUnknownNonGraphicalObjects()) return true;
    // Classes are compared by name; the answer for the class asked last is kept.
    const std::type_info *type = &typeid(object);
    if (type != lastKeptType_) {
        lastKeptType_ = type;
        lastKept_ = *type != typeid(document::UnknownNonGraphicalObject);
    }
    return lastKept_;
}

void CadDocumentBuilder::RegisterTables()
{
    document_.RegisterCollection(*AppIds);
    document_.RegisterCollection(*TextStyles);
    document_.RegisterCollection(*LineTypesTable);
    document_.RegisterCollection(*Layers);
    document_.RegisterCollection(*UCSs);
    document_.RegisterCollection(*Views);
    document_.RegisterCollection(*BlockRecords);
    document_.RegisterCollection(*DimensionStyles);
    document_.RegisterCollection(*VPorts);
}

void CadDocumentBuilder::buildTable(document::CadObject &table)
{
    if (const auto *tmpl = tableTemplates_.Find(table.Handle()); tmpl && table.Handle() != 0)
        buildTemplate(**tmpl);
    else if (TablesExpected)
        Notify("Table " + table.ObjectName() + " not found in the document", NotificationType::Warning);
}

void CadDocumentBuilder::BuildTables()
{
    buildTable(*AppIds);
    buildTable(*TextStyles);
    buildTable(*LineTypesTable);
    buildTable(*Layers);
    buildTable(*UCSs);
    buildTable(*Views);
    buildTable(*BlockRecords);
    buildTable(*DimensionStyles);
    buildTable(*VPorts);
}

void CadDocumentBuilder::buildDictionaries()
{
    for (const auto &[handle, tmpl] : dictionaryTemplates_) buildTemplate(*tmpl);

    if (!document_.RootDictionary()) {
        std::shared_ptr<document::CadObject> root;
        int candidates = 0;
        for (const auto &[handle, tmpl] : dictionaryTemplates_) {
            auto object = tmpl->GetCadObject();
            if (object->AsDictionary() && !object->Owner() && hasObject(handle)) {
                root = object;
                ++candidates;
            }
        }
        if (candidates == 1)
            document_.SetRootDictionary(root);
        else if (RootDictionaryExpected)
            Notify("The root dictionary could not be found.", NotificationType::Warning);
    }

    try {
        document_.UpdateCollections(true, false);
    } catch (const CadException &e) {
        if (e.Kind() != ErrorKind::NotImplemented) throw;
        Notify(e.Message(), NotificationType::NotImplemented, std::current_exception());
    }
}

namespace {

// Takes out of their blocks the inserts (and dimensions) whose block holds them, directly or
// through other blocks, each told of: walks of the drawing then end.
void RemoveBlockCycles(document::CadDocument &document, const std::function<void(const std::string &)> &notify)
{
    const auto records = document.BlockRecords();
    if (!records) return;
    const auto blockOf = [](const entities::Entity *entity) -> document::BlockRecord * {
        if (const auto *insert = CachedCast<entities::Insert>(entity)) return insert->GetBlock().get();
        if (const auto *dimension = CachedCast<entities::Dimension>(entity)) return dimension->GetBlock().get();
        return nullptr;
    };
    // The entities of a block that name a block, in their order, with the block they name; a
    // large block is looked through in parts on several threads, the parts' lists joined in order.
    struct Named {
        size_t index;
        document::BlockRecord *block;
    };
    const auto namedIn = [&blockOf](const document::BlockRecord &record) {
        const auto slots = record.Entities().Slots();
        const auto look = [&](size_t begin, size_t end, std::vector<Named> &out) {
            // Entities of a kind that names no block are passed over by their class alone.
            document::TypeTest<entities::Insert> isInsert;
            document::TypeTest<entities::Dimension> isDimension;
            for (size_t i = begin; i < end; ++i) {
                if (i + 8 < end) __builtin_prefetch(slots[i].get());
                const entities::Entity *entity = slots[i].get();
                if (!entity || !(isInsert(*entity) || isDimension(*entity))) continue;
                if (document::BlockRecord *block = blockOf(entity)) out.push_back({i, block});
            }
        };
        std::vector<Named> named;
        if (slots.size() < document::kReleaseInPartsMinimum) {
            look(0, slots.size(), named);
            return named;
        }
        const auto parts = document::InPartsWithStates<std::vector<Named>>(
            slots.size(), 8, [&](std::vector<Named> &out, size_t begin, size_t end) { look(begin, end, out); });
        for (const auto &part : parts) named.insert(named.end(), part.begin(), part.end());
        return named;
    };
    // A depth-first walk with its own stack: a block is open while the walk is inside it, and
    // an entity naming an open block closes a cycle.
    enum : uint8_t { Open = 1, Done = 2 };
    std::unordered_map<const document::BlockRecord *, uint8_t> state;
    struct Frame {
        document::BlockRecord *record;
        std::vector<Named> named;
        size_t next;
    };
    std::vector<Frame> stack;
    std::vector<std::pair<document::BlockRecord *, std::shared_ptr<entities::Entity>>> cycles;
    for (const auto &root : records->Entries()) {
        if (state[root.get()]) continue;
        state[root.get()] = Open;
        stack.push_back({root.get(), namedIn(*root), 0});
        while (!stack.empty()) {
            Frame &top = stack.back();
            document::BlockRecord *child = nullptr;
            while (!child && top.next < top.named.size()) {
                const Named &named = top.named[top.next++];
                uint8_t &seen = state[named.block];
                if (seen == Open) cycles.emplace_back(top.record, top.record->Entities().Slots()[named.index]);
                else if (!seen) child = named.block;
            }
            if (child) {
                state[child] = Open;
                stack.push_back({child, namedIn(*child), 0});
            } else {
                state[top.record] = Done;
                stack.pop_back();
            }
        }
    }
    for (const auto &[record, entity] : cycles) {
        const document::BlockRecord *block = blockOf(entity.get());
        notify("The " + entity->ObjectName() + " with handle " + std::to_string(entity->Handle()) + " in block " +
                   record->Name() + " was left out: block " + (block ? block->Name() : std::string()) +
                   " would contain itself.");
        record->Entities().Remove(entity);
    }
}

} // namespace

void CadDocumentBuilder::BuildDocument()
{
    for (const auto &[handle, tmpl] : tableEntryTemplates_) buildTemplate(*tmpl);
    // Bare entity templates left with nothing to build (their layer and line type bound as
    // they joined their block, no extended data, reactors, dictionary, colour, material or
    // graphics) are found on several threads and marked built there; the rest are built here
    // in order. Without progress listeners marking one early changes nothing a build sees.
    const size_t count = cadObjectsTemplates_.size();
    std::vector<uint8_t> done;
    if (OnProgress.Empty() && count >= document::kReleaseInPartsMinimum) {
        done.resize(count);
        document::InParts(count, 8, [this, &done](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                if (i + 8 < end) __builtin_prefetch(cadObjectsTemplates_[i + 8]);
                auto &tmpl = static_cast<CadTemplate &>(*cadObjectsTemplates_[i]);
                if (tmpl.HasBeenBuilt || !tmpl.CadObject || tmpl.DxfClass || tmpl.XDictHandle ||
                    tmpl.ReactorsHandles.Count() || tmpl.EDataTemplate.Count() || tmpl.EDataTemplateByAppName.Count() ||
                    !tmpl.IsBareEntityTemplate())
                    continue;
                const auto &entity = static_cast<const CadEntityTemplate &>(tmpl);
                if (!entity.LayerAndLineTypeResolved() || entity.ColorHandle || !entity.BookColorName.empty() ||
                    entity.MaterialHandle || entity.ProxyGraphics)
                    continue;
                tmpl.HasBeenBuilt = true;
                done[i] = 1;
            }
        });
    }
    // The templates and their objects were made on other cores: each is asked for a few
    // templates ahead, the object once its template is near.
    constexpr size_t kTemplateAhead = 8, kObjectAhead = 4;
    for (size_t i = 0; i < count; ++i) {
        if (!done.empty() && done[i]) continue;
        if (i + kTemplateAhead < count && (done.empty() || !done[i + kTemplateAhead])) {
            const char *t = reinterpret_cast<const char *>(cadObjectsTemplates_[i + kTemplateAhead]);
            __builtin_prefetch(t);
            __builtin_prefetch(t + 64);
            __builtin_prefetch(t + 128);
        }
        if (i + kObjectAhead < count)
            if (const document::CadObject *object = static_cast<const CadTemplate &>(*cadObjectsTemplates_[i + kObjectAhead]).CadObject.get()) {
                __builtin_prefetch(object);
                __builtin_prefetch(reinterpret_cast<const char *>(object) + 64);
            }
        buildTemplate(*cadObjectsTemplates_[i]);
    }
    objectsBuilt_ = true;
    RemoveBlockCycles(document_, [this](const std::string &message) { Notify(message, NotificationType::Warning); });
}

void CadDocumentBuilder::buildTemplate(ICadObjectTemplate &tmpl)
{
    if (!Failsafe()) {
        tmpl.Build(*this);
        return;
    }
    try {
        tmpl.Build(*this);
    } catch (const std::exception &) {
        auto object = tmpl.GetCadObject();
        Notify("The object " + object->ToString() + " could not be built and was left out",
               NotificationType::Error, std::current_exception());
        dropObject(tmpl);
    }
}

void CadDocumentBuilder::dropObject(const ICadObjectTemplate &tmpl)
{
    auto object = tmpl.GetCadObject();
    uint64_t handle = object->Handle();
    if (Registered *r = registered_.Find(handle); r && objectOf(*r) == object.get())
        static_cast<CadTemplate &>(*r->Template).dropped_ = true;
    // An object a dictionary already holds leaves it again.
    if (auto *owner = dynamic_cast<document::CadDictionary *>(object->Owner())) {
        if (auto *named = dynamic_cast<document::NonGraphicalObject *>(object.get())) {
            if (owner->GetEntry<document::CadObject>(named->Name()) == object) owner->Remove(named->Name());
        }
    }
}

void CadDocumentBuilder::BuildDataStorage()
{
    if (!DataStorage) return;
    for (const auto &record : DataStorage->Records) {
        const AcdsRecordColumn *id = record.Columns.Find(CadFileDataStorage::AcDbDsId);
        const AcdsRecordColumn *data = record.Columns.Find(CadFileDataStorage::AsmData);
        if (!id || !data) continue;
        std::shared_ptr<entities::ModelerGeometry> entity;
        if (document_.TryGetCadObject(id->Handle, entity))
            entity->SetAcisData(data->Data ? data->Data->ToArray() : std::vector<uint8_t>{});
        else
            Notify("ModelerGeometry with handle " + std::to_string(id->Handle) + " not found in the document",
                   NotificationType::Warning);
    }
}

} // namespace ostrel::io
