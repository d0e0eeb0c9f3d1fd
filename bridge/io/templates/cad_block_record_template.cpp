#include "io/templates/cad_block_record_template.h"

#include <memory>

#include "document/layout.h"
#include "document/release_in_parts.h"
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
    // The kept answers are dropped once either table changes size.
    auto refresh = [&] {
        const size_t layers = builder.Layers->Count(), lineTypes = builder.LineTypesTable->Count();
        if (layers == layerCount && lineTypes == lineTypeCount) return;
        for (ByName &e : byName) e = ByName();
        for (ByHandle &e : byHandle) e = ByHandle();
        layerCount = layers;
        lineTypeCount = lineTypes;
    };
    // Which of layer handle, line-type handle and flags a template sets, as bits 1, 2 and 4.
    auto keysOf = [](const CadEntityTemplate &t) {
        return uint8_t((t.LayerHandle ? 1 : 0) | (t.LineTypeHandle ? 2 : 0) | (t.LtypeFlags ? 4 : 0));
    };
    // The kept answer for members naming these handles and flags (those keysOf gives), if one
    // is kept.
    auto keptByHandles = [&](uint8_t keys, uint64_t layerHandle, uint64_t lineTypeHandle, uint8_t flags,
                             std::shared_ptr<document::Layer> &layer,
                             std::shared_ptr<document::LineType> &lineType) -> std::optional<bool> {
        auto same = [](const auto &kept, bool set, auto value) { return kept.has_value() == set && (!set || *kept == value); };
        for (const ByHandle &e : byHandle) {
            if (!e.Used || !same(e.Layer, keys & 1, layerHandle) || !same(e.LineType, keys & 2, lineTypeHandle) ||
                !same(e.Flags, keys & 4, flags))
                continue;
            layer = e.LayerRecord;
            lineType = e.LineTypeRecord;
            return e.Found;
        }
        return std::nullopt;
    };
    auto find = [&](const CadEntityTemplate &member, std::shared_ptr<document::Layer> &layer,
                    std::shared_ptr<document::LineType> &lineType) {
        const bool tables = builder.Layers && builder.LineTypesTable;
        const bool nameAlone = tables && !member.LayerName.empty() && !member.LayerHandle && !member.LtypeFlags &&
                               member.LineTypeName.empty() && !member.LineTypeHandle;
        const bool handlesAlone = tables && member.LayerName.empty() && member.LineTypeName.empty();
        if (!nameAlone && !handlesAlone) return member.FindLayerAndLineType(builder, layer, lineType);
        refresh();
        if (handlesAlone) {
            const std::optional<uint64_t> layerHandle = member.LayerHandle, lineTypeHandle = member.LineTypeHandle;
            if (const std::optional<bool> kept =
                    keptByHandles(keysOf(member), layerHandle.value_or(0), lineTypeHandle.value_or(0),
                                  member.LtypeFlags.value_or(0), layer, lineType))
                return *kept;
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
    RunCast<entities::UnknownEntity, entities::Entity> asUnknown;
    const bool keepUnknown = builder.KeepUnknownEntities();
    auto &collection = record->Entities();
    // Joins a run of members in order: each as the collection's Add of it, through the
    // document's run while the record belongs to one. ready(k) readies the k-th member and
    // gives it, or null when it does not join.
    auto joinRun = [&](size_t count, auto &&ready) {
        if (document::CadDocument *document = record->Document()) return document->AddRun(collection, count, ready);
        for (size_t k = 0; k < count; ++k)
            if (entities::Entity *entity = ready(k))
                collection.Add(std::static_pointer_cast<entities::Entity>(entity->shared_from_this()));
    };
    // Readies a member to join: its layer and line type bound; null when it does not join.
    auto join = [&](const Member &m) -> entities::Entity * {
        entities::Entity *entity = m.Entity;
        if (!keepUnknown && asUnknown(entity)) return nullptr;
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
        return entity;
    };
    joinRun(chain.size(), [&](size_t k) { return join({chain[k].get(), nullptr}); });

    // The members of the owned handles and the member templates, in that order, are looked up
    // on several threads first (nothing is added to the builder meanwhile), each with what its
    // join asks of its template; they then join in order on this thread, reading no template
    // in the usual case.
    struct Prepared {
        entities::Entity *Entity;
        CadEntityTemplate *Template;
        // The stored layer name of the template.
        const void *Name;
        uint64_t Handle;
        bool Unknown;
        // The template is the entity's own and names its layer by a stored name alone (the
        // case find keeps answers for), or names neither a layer nor a line type.
        bool NameAlone, NamesNothing;
        // Or it names them by handles alone, as records of a DWG file do: the handles and flags
        // find keeps answers by (Keys says which are set), and whether the by-layer line type
        // follows the binding.
        bool HandlesAlone, ByLayerAfter;
        uint8_t Flags, Keys;
        uint64_t LayerHandle, LineTypeHandle;
        bool Resolved;
        // The join bound the layer; the template is marked so after the joins.
        bool Bound;
    };
    const size_t total = count + members;
    auto prepared = std::make_unique_for_overwrite<Prepared[]>(total);
    document::InParts(total, 8, [&](size_t begin, size_t end) {
        // A handle's entry, its template and its entity are each loaded a few handles before
        // the next.
        constexpr size_t kEntry = 24, kTemplate = 16, kObject = 8, kAhead = 16;
        const size_t handlesEnd = std::min(end, count);
        for (size_t k = begin; k < end; ++k) {
            Prepared &p = prepared[k];
            p = Prepared{};
            if (k < count) {
                if (k + kEntry < handlesEnd) builder.PrefetchObject(handles[k + kEntry]);
                if (k + kTemplate < handlesEnd) builder.PrefetchTemplate(handles[k + kTemplate]);
                if (k + kObject < handlesEnd) builder.PrefetchTemplateObject(handles[k + kObject]);
                if (!builder.FindCadObject(handles[k], p.Entity, p.Template)) {
                    p.Entity = nullptr;
                    continue;
                }
                if (p.Entity->Handle() != handles[k]) p.Template = nullptr;
            } else {
                if (k + kAhead < end) __builtin_prefetch(MemberTemplates[k + kAhead - count]);
                CadEntityTemplate *tmpl = MemberTemplates[k - count];
                if (!CadDocumentBuilder::HasObject(*tmpl)) continue;
                p.Entity = CachedCast<entities::Entity>(tmpl->CadObject.get());
                p.Template = tmpl;
            }
            p.Handle = p.Entity->Handle();
            p.Unknown = CachedCast<entities::UnknownEntity>(p.Entity) != nullptr;
            const CadEntityTemplate *t = p.Template;
            if (!t || t->CadObject.get() != p.Entity) continue;
            p.NameAlone = !t->LayerName.empty() && !t->LayerHandle && !t->LtypeFlags && t->LineTypeName.empty() &&
                          !t->LineTypeHandle;
            p.NamesNothing = t->LayerName.empty() && !(t->LayerHandle && *t->LayerHandle != 0) && !t->LtypeFlags &&
                             t->LineTypeName.empty() && !(t->LineTypeHandle && *t->LineTypeHandle != 0);
            p.Name = t->LayerName.Identity();
            p.Resolved = t->LayerAndLineTypeResolved();
            p.HandlesAlone = !p.NamesNothing && t->LayerName.empty() && t->LineTypeName.empty();
            if (p.HandlesAlone) {
                p.ByLayerAfter = t->EffectiveLineTypeName().empty() && !(t->LineTypeHandle && *t->LineTypeHandle != 0);
                p.Keys = keysOf(*t);
                p.LayerHandle = t->LayerHandle ? *t->LayerHandle : 0;
                p.LineTypeHandle = t->LineTypeHandle ? *t->LineTypeHandle : 0;
                p.Flags = t->LtypeFlags ? *t->LtypeFlags : 0;
            }
        }
    });
    // find for a member that names its layer by a stored name alone, from what was prepared.
    auto findByName = [&](const Prepared &p, std::shared_ptr<document::Layer> &layer) {
        refresh();
        for (const ByName &e : byName) {
            if (e.Name.Identity() != p.Name) continue;
            layer = e.Layer;
            return e.Found;
        }
        std::shared_ptr<document::LineType> lineType;
        return find(*p.Template, layer, lineType);
    };
    // find for a member that names them by handles alone: a kept answer without the template.
    auto findByHandles = [&](const Prepared &p, std::shared_ptr<document::Layer> &layer,
                             std::shared_ptr<document::LineType> &lineType) {
        refresh();
        if (const std::optional<bool> kept =
                keptByHandles(p.Keys, p.LayerHandle, p.LineTypeHandle, p.Flags, layer, lineType))
            return *kept;
        return find(*p.Template, layer, lineType);
    };
    // join, for those cases without the template.
    auto joinPrepared = [&](Prepared &p) -> entities::Entity * {
        entities::Entity *entity = p.Entity;
        if (!keepUnknown && p.Unknown) return nullptr;
        const bool tables = builder.Layers && builder.LineTypesTable;
        const bool byName = p.NameAlone && tables;
        if (!entity->Document() && p.HandlesAlone && tables) {
            // As join binds it, the template marked after the joins.
            std::shared_ptr<document::Layer> layer;
            std::shared_ptr<document::LineType> lineType;
            if (!findByHandles(p, layer, lineType)) return entity;
            if (!layer) layer = defaultLayer;
            try {
                if (!p.Resolved) {
                    if (layer) entity->SetLayer(std::move(layer));
                    if (lineType) entity->SetLineType(std::move(lineType));
                    p.Bound = true;
                }
                if (byLayer && p.ByLayerAfter) entity->SetLineType(byLayer);
            } catch (const std::exception &) {
            }
            return entity;
        }
        if (entity->Document() || !(byName || p.NamesNothing)) return join({entity, p.Template});
        std::shared_ptr<document::Layer> layer;
        if (!byName || findByName(p, layer)) {
            if (!layer) layer = defaultLayer;
            try {
                if (!p.Resolved) {
                    if (layer) entity->SetLayer(std::move(layer));
                    p.Bound = true;
                }
                if (byLayer) entity->SetLineType(byLayer);
            } catch (const std::exception &) {
            }
        }
        return entity;
    };
    auto markBound = [&] {
        document::InParts(total, 8, [&](size_t begin, size_t end) {
            for (size_t k = begin; k < end; ++k)
                if (prepared[k].Entity && prepared[k].Bound) prepared[k].Template->MarkLayerAndLineTypeResolved();
        });
    };
    try {
        // The entity a few members ahead, and its document's registry entry.
        constexpr size_t kAhead = 6, kEntryAhead = 3;
        document::CadDocument *document = record->Document();
        joinRun(total, [&](size_t k) -> entities::Entity * {
            if (k + kAhead < total)
                if (const char *e = reinterpret_cast<const char *>(prepared[k + kAhead].Entity)) {
                    // The shared count just before it (where make_shared puts it) and the four
                    // lines it spans, all written on joining.
                    __builtin_prefetch(reinterpret_cast<const void *>(reinterpret_cast<uintptr_t>(e) - 16), 1);
                    __builtin_prefetch(e, 1);
                    __builtin_prefetch(e + 64, 1);
                    __builtin_prefetch(e + 128, 1);
                    __builtin_prefetch(e + 192, 1);
                }
            if (document && k + kEntryAhead < total && prepared[k + kEntryAhead].Entity)
                document->PrefetchObject(prepared[k + kEntryAhead].Handle);
            return prepared[k].Entity ? joinPrepared(prepared[k]) : nullptr;
        });
    } catch (...) {
        markBound();
        throw;
    }
    markBound();
    if (members) std::vector<CadEntityTemplate *>().swap(MemberTemplates);
    joinRun(ReferenceTemplates.size(), [&](size_t k) { return join({ReferenceTemplates[k]->Typed().get(), nullptr}); });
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
