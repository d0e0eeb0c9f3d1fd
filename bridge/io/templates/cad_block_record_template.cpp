#include "io/templates/cad_block_record_template.h"

#include "document/layout.h"
#include "entities/block.h"
#include "entities/unknown_entity.h"
#include "io/cached_cast.h"
#include "io/strings.h"
#include "io/templates/cad_entity_template.h"

namespace ostrel::io {

namespace {

// A cast whose answer is kept for the dynamic class last asked about.
template <class T, class U>
class RunCast {
public:
    T *operator()(U *p)
    {
        const std::type_info &type = typeid(*p);
        if (&type != type_) {
            T *cast = CachedCast<T>(p);
            type_ = &type;
            null_ = cast == nullptr;
            offset_ = cast ? reinterpret_cast<char *>(cast) - reinterpret_cast<char *>(p) : 0;
            return cast;
        }
        return null_ ? nullptr : reinterpret_cast<T *>(reinterpret_cast<char *>(p) + offset_);
    }

private:
    const std::type_info *type_ = nullptr;
    bool null_ = true;
    std::ptrdiff_t offset_ = 0;
};

} // namespace

void CadBlockRecordTemplate::build(CadDocumentBuilder &builder)
{
    CadTemplate::build(builder);
    auto record = Typed();

    std::shared_ptr<document::Layout> layout;
    if (builder.TryGetCadObject(LayoutHandle, layout)) record->SetLayout(layout);

    // Each member with the template registered under its handle (null when unknown). The
    // builder and the chain below keep both alive.
    struct Member {
        entities::Entity *Entity = nullptr;
        CadEntityTemplate *Template = nullptr;
    };
    std::vector<std::shared_ptr<entities::Entity>> chain;
    const bool chained = FirstEntityHandle && *FirstEntityHandle != 0;
    if (chained) {
        chain = getEntitiesCollection<entities::Entity>(builder, *FirstEntityHandle, LastEntityHandle.value_or(0));
    } else if (BlockEntityTemplate) {
        for (uint64_t handle : BlockEntityTemplate->OwnedObjectsHandlers()) ownedObjectsHandlers_.Add(handle);
    }
    const uint64_t *handles = chained ? nullptr : ownedObjectsHandlers_.Data();
    const size_t count = chained ? 0 : ownedObjectsHandlers_.Count();
    const size_t members = chained ? 0 : MemberTemplates.size();
    // At most this many join; the room is made once.
    const size_t most = chain.size() + count + members + ReferenceTemplates.size();

    // The records an entity without a line type or a layer takes on joining, found once.
    std::shared_ptr<document::LineType> byLayer;
    std::shared_ptr<document::Layer> defaultLayer;
    if (record->Document()) {
        if (auto lineTypes = record->Document()->LineTypes()) lineTypes->TryGetValue(document::LineType::ByLayerName, byLayer);
        if (auto layers = record->Document()->Layers()) layers->TryGetValue(document::Layer::DefaultName, defaultLayer);
        builder.DocumentToBuild().ReserveObjects(most);
    }
    record->Entities().Reserve(most);

    // A member that names its layer by a stored name alone (no handles, no line type) finds
    // what a member of the same stored name found while neither table changed size.
    struct ByName {
        SharedName Name;
        bool Found = false;
        std::shared_ptr<document::Layer> Layer;
    };
    constexpr size_t kNames = 8;
    ByName byName[kNames];
    // Likewise a member that names them by handles alone, as records of a DWG file do.
    struct ByHandle {
        bool Used = false;
        std::optional<uint64_t> Layer, LineType;
        std::optional<uint8_t> Flags;
        bool Found = false;
        std::shared_ptr<document::Layer> LayerRecord;
        std::shared_ptr<document::LineType> LineTypeRecord;
    };
    ByHandle byHandle[kNames];
    size_t nextName = 0, nextHandle = 0, layerCount = 0, lineTypeCount = 0;
    auto find = [&](const CadEntityTemplate &member, std::shared_ptr<document::Layer> &layer,
                    std::shared_ptr<document::LineType> &lineType) {
        const bool tables = builder.Layers && builder.LineTypesTable;
        const bool nameAlone = tables && !member.LayerName.empty() && !member.LayerHandle && !member.LtypeFlags &&
                               member.LineTypeName.empty() && !member.LineTypeHandle;
        const bool handlesAlone = tables && member.LayerName.empty() && member.LineTypeName.empty();
        if (!nameAlone && !handlesAlone) return member.FindLayerAndLineType(builder, layer, lineType);
        const size_t layers = builder.Layers->Count(), lineTypes = builder.LineTypesTable->Count();
        if (layers != layerCount || lineTypes != lineTypeCount) {
            for (ByName &e : byName) e = ByName();
            for (ByHandle &e : byHandle) e = ByHandle();
            layerCount = layers;
            lineTypeCount = lineTypes;
        }
        if (handlesAlone) {
            const std::optional<uint64_t> layerHandle = member.LayerHandle, lineTypeHandle = member.LineTypeHandle;
            for (const ByHandle &e : byHandle) {
                if (!e.Used || e.Layer != layerHandle || e.LineType != lineTypeHandle || e.Flags != member.LtypeFlags)
                    continue;
                layer = e.LayerRecord;
                lineType = e.LineTypeRecord;
                return e.Found;
            }
            const bool found = member.FindLayerAndLineType(builder, layer, lineType);
            ByHandle &e = byHandle[nextHandle];
            nextHandle = (nextHandle + 1) % kNames;
            e = {true, layerHandle, lineTypeHandle, member.LtypeFlags, found, layer, lineType};
            return found;
        }
        for (const ByName &e : byName) {
            if (!e.Name.SameAs(member.LayerName)) continue;
            layer = e.Layer;
            lineType = nullptr;
            return e.Found;
        }
        const bool found = member.FindLayerAndLineType(builder, layer, lineType);
        ByName &e = byName[nextName];
        nextName = (nextName + 1) % kNames;
        e.Name = member.LayerName;
        e.Found = found;
        e.Layer = layer;
        return found;
    };
    // Members come in runs of one class: each cast is answered once for the run.
    RunCast<entities::Entity, document::CadObject> asEntity;
    RunCast<entities::UnknownEntity, entities::Entity> asUnknown;
    const bool keepUnknown = builder.KeepUnknownEntities();
    auto &collection = record->Entities();
    // The document registers each entity itself while it is the only listener (joining adds none).
    document::CadDocument *const registrar =
        record->Document() && record->Document()->ObservesAlone(collection) ? record->Document() : nullptr;
    auto join = [&](const Member &m) {
        entities::Entity *entity = m.Entity;
        if (!keepUnknown && asUnknown(entity)) return;
        // Its own layer and line type first, so joining binds them once; a failure is left
        // to the entity's own build, which reports it.
        CadEntityTemplate *member = m.Template;
        std::shared_ptr<CadEntityTemplate> found;
        if (!entity->Document() && !member && builder.TryGetObjectTemplate(entity->Handle(), found)) member = found.get();
        // Only records the builder has are bound early: a record made for a missing name still
        // comes after the entity, as the entity's own build makes it.
        std::shared_ptr<document::Layer> layer;
        std::shared_ptr<document::LineType> lineType;
        if (!entity->Document() && member && member->CadObject.get() == entity && find(*member, layer, lineType)) {
            // One that names no layer is bound to the default record as it joins.
            if (!layer) layer = defaultLayer;
            try {
                member->BindLayerAndLineType(*entity, std::move(layer), std::move(lineType));
                if (byLayer && member->EffectiveLineTypeName().empty() && !(member->LineTypeHandle && *member->LineTypeHandle != 0))
                    entity->SetLineType(byLayer);
            } catch (const std::exception &) {
            }
        }
        const auto shared = std::static_pointer_cast<entities::Entity>(entity->shared_from_this());
        if (registrar)
            collection.Add(shared, [registrar](document::CollectionChangedEventArgs &e) { registrar->RegisterAdded(e); });
        else
            collection.Add(shared);
    };
    // Members are looked up and joined a batch at a time: the registry's entries are asked for
    // a few handles ahead, and the entity and template a few members ahead.
    constexpr size_t kBatch = 256;
    Member batch[kBatch];
    document::CadDocument *document = record->Document();
    auto joinBatch = [&](size_t n) {
        constexpr size_t kAhead = 4, kEntryAhead = 2;
        for (size_t i = 0; i < n; ++i) {
            if (i + kAhead < n) {
                __builtin_prefetch(batch[i + kAhead].Entity);
                __builtin_prefetch(batch[i + kAhead].Template);
            }
            // The document's registry entry, once the entity's handle is near.
            if (document && i + kEntryAhead < n) document->PrefetchObject(batch[i + kEntryAhead].Entity->Handle());
            join(batch[i]);
        }
    };
    for (const auto &entity : chain) join({entity.get(), nullptr});
    constexpr size_t kAhead = 16;
    // A handle's entry, its template and its entity are each loaded a few handles before the next.
    constexpr size_t kEntry = 24, kTemplate = 16, kObject = 8;
    for (size_t i = 0; i < count;) {
        size_t n = 0;
        for (; i < count && n < kBatch; ++i) {
            if (i + kEntry < count) builder.PrefetchObject(handles[i + kEntry]);
            if (i + kTemplate < count) builder.PrefetchTemplate(handles[i + kTemplate]);
            if (i + kObject < count) builder.PrefetchTemplateObject(handles[i + kObject]);
            Member m;
            if (!builder.TryGetCadObject(handles[i], m.Entity, m.Template)) continue;
            if (m.Entity->Handle() != handles[i]) m.Template = nullptr;
            batch[n++] = m;
        }
        joinBatch(n);
    }
    // The member templates are their handles' own: their entities join as a lookup of the
    // handle would find them.
    for (size_t i = 0; i < members;) {
        size_t n = 0;
        for (; i < members && n < kBatch; ++i) {
            if (i + kAhead < members) __builtin_prefetch(MemberTemplates[i + kAhead]);
            CadEntityTemplate *tmpl = MemberTemplates[i];
            if (!CadDocumentBuilder::HasObject(*tmpl)) continue;
            batch[n++] = {asEntity(tmpl->CadObject.get()), tmpl};
        }
        joinBatch(n);
    }
    if (members) std::vector<CadEntityTemplate *>().swap(MemberTemplates);
    for (const auto &tmpl : ReferenceTemplates) join({tmpl->Typed().get(), nullptr});
}

void CadBlockRecordTemplate::SetBlockToRecord(
    CadDocumentBuilder &builder, const std::unordered_map<std::string, std::optional<uint64_t>> &headerHandles)
{
    auto record = Typed();
    std::shared_ptr<entities::Block> block;
    if (builder.TryGetCadObject(BeginBlockHandle, block)) {
        if (auto *owner = dynamic_cast<document::BlockRecord *>(block->Owner()); owner && !owner->Name().empty())
            record->SetName(owner->Name());
        if (auto current = record->BlockEntity()) {
            block->SetFlags(current->Flags());
            block->SetBasePoint(current->BasePoint());
            block->SetXRefPath(current->XRefPath());
            block->SetComments(current->Comments());
            block->SetIsUnloaded(current->IsUnloaded());
        }
        record->SetBlockEntity(block);
    }
    std::shared_ptr<entities::BlockEnd> end;
    if (builder.TryGetCadObject(EndBlockHandle, end)) record->SetBlockEnd(end);

    auto handleOf = [&](const char *name) -> std::optional<uint64_t> {
        auto it = headerHandles.find(name);
        return it == headerHandles.end() ? std::nullopt : it->second;
    };
    ensureCorrectNaming(builder, handleOf("MODEL_SPACE"), document::BlockRecord::ModelSpaceName);
    ensureCorrectNaming(builder, handleOf("PAPER_SPACE"), document::BlockRecord::PaperSpaceName);
}

void CadBlockRecordTemplate::ensureCorrectNaming(CadDocumentBuilder &builder, std::optional<uint64_t> handle,
                                                 const char *expected)
{
    auto record = Typed();
    if (!handle || *handle != record->Handle() || EqualsIgnoreCase(record->Name(), expected)) return;
    builder.Notify("Invalid name for " + record->Name() + " changed to " + expected, NotificationType::Warning);
    record->SetName(expected);
}

} // namespace ostrel::io
