/*
 * Turns the handles held in templates into links between objects once the builder can look them
 * up. The build overrides run CadTemplate::build first and then resolve their own references.
 * Records kept as read go through ResolveKeptReferences, which resolves group by group and passes
 * unowned objects of the record to AdoptOwnedObject.
 */
#include "io/templates/object_templates.h"

#include "entities/entity.h"

#include <algorithm>
#include "io/cad_document_builder.h"

namespace ostrel::io {

// The owner is set before registration and stays set when AddCadObject throws; the failure becomes
// a warning, so callers go on as if the object was adopted.
void AdoptOwnedObject(CadDocumentBuilder &builder, document::CadObject &owner,
                      const std::shared_ptr<document::CadObject> &object)
{
    object->SetOwner(&owner);
    if (object->Document()) return;
    try {
        builder.DocumentToBuild().AddCadObject(object);
    } catch (const std::exception &) {
        builder.Notify(object->ObjectName() + " with handle " + std::to_string(object->Handle()) + " owned by " +
                           owner.ObjectName() + " could not be registered",
                       NotificationType::Warning, std::current_exception());
    }
}

// Both outputs are cleared first, so after a true result a null target means there was nothing to
// look up: the group is no reference, holds no handle, or holds handle 0.
bool ResolveKeptReference(CadDocumentBuilder &builder, document::DxfKeptGroup &group,
                          std::shared_ptr<document::CadObject> &target, std::shared_ptr<CadTemplate> &found)
{
    target = nullptr;
    found = nullptr;
    const uint64_t *handle = group.Reference ? group.Value.TryGet<uint64_t>() : nullptr;
    if (!handle || *handle == 0) return true;
    if (!builder.TryGetCadObject(*handle, target, found)) {
        group.Value = document::DxfValue(uint64_t(0));
        return false;
    }
    group.Target = target;
    return true;
}

void ResolveKeptReferences(CadDocumentBuilder &builder, document::CadObject &record, document::DxfKeptRecord &kept)
{
    size_t missing = 0;
    std::string first;
    for (auto &group : kept.Groups) {
        std::shared_ptr<document::CadObject> target;
        std::shared_ptr<CadTemplate> tmpl;
        // Copied before the lookup, because a failed one overwrites the group's value with 0 and
        // the warning needs the handle that was read.
        const uint64_t read = group.Value.TryGet<uint64_t>() ? group.Value.Get<uint64_t>() : 0;
        if (!ResolveKeptReference(builder, group, target, tmpl)) {
            if (!missing++) first = std::to_string(read);
            continue;
        }
        if (!target) continue;
        // Adoption asks that the target is not the record itself, that its template names the
        // record as owner, that it has no owner yet, and that it is non-graphical and not listed.
        // A second reference to an object adopted here stops at the Owner test.
        if (target.get() != &record && tmpl && tmpl->OwnerHandle.value_or(0) == record.Handle() && !target->Owner() &&
            dynamic_cast<const document::NonGraphicalObject *>(target.get()) &&
            std::find(kept.Owned.begin(), kept.Owned.end(), target) == kept.Owned.end()) {
            AdoptOwnedObject(builder, record, target);
            kept.Owned.push_back(std::move(target));
        }
    }
    // For handles 5, 7 and 9 with 7 and 9 unresolved, missing is 2 and first is 7, and one warning
    // covers the whole record.
    if (missing)
        builder.Notify(record.ObjectName() + " with handle " + std::to_string(record.Handle()) + ": " +
                           std::to_string(missing) + (missing == 1 ? " reference names" : " references name") +
                           " nothing (first " + first + "); written as null handles.",
                       NotificationType::Warning);
}

void CadUnknownNonGraphicalObjectTemplate::build(CadDocumentBuilder &builder)
{
    CadTemplate::build(builder);
    auto *object = static_cast<document::UnknownNonGraphicalObject *>(CadObject.get());
    ResolveKeptReferences(builder, *object, object->Kept);
    if (!object->RawRecord)
        return;
    // These objects are listed without setting an owner, so the search of Owned is what keeps a
    // repeated handle from being added twice. Objects adopted by ResolveKeptReferences above
    // already have an owner and are passed over.
    for (const auto &reference : object->RawRecord->References) {
        std::shared_ptr<document::UnknownNonGraphicalObject> owned;
        std::shared_ptr<CadTemplate> tmpl;
        if (reference.Handle != object->Handle() && reference.Handle != object->RawRecord->OwnerHandle &&
            builder.TryGetCadObject(reference.Handle, owned, tmpl) && tmpl &&
            tmpl->OwnerHandle.value_or(0) == object->Handle() && !owned->Owner() &&
            std::find(object->RawRecord->Owned.begin(), object->RawRecord->Owned.end(), owned) ==
                object->RawRecord->Owned.end())
            object->RawRecord->Owned.push_back(owned);
    }
}

void CadGroupTemplate::build(CadDocumentBuilder &builder)
{
    CadTemplate::build(builder);
    auto group = Typed();
    const std::string groupHandle = std::to_string(group->Handle());
    for (uint64_t handle : Handles) {
        std::shared_ptr<CadTemplate> member;
        std::shared_ptr<entities::Entity> entity;
        if (builder.TryGetObjectTemplate(handle, member) &&
            (entity = std::dynamic_pointer_cast<entities::Entity>(member->CadObject))) {
            // The member's template is built before its entity joins the group, which is why the
            // lookup asks for the template and not just the object. A handle that names something
            // other than an entity is reported like a missing one.
            member->Build(builder);
            try {
                group->Add(entity);
            } catch (const std::exception &) {
                builder.Notify("Entity with handle " + std::to_string(handle) + " could not be added to group " +
                                   groupHandle,
                               NotificationType::Error, std::current_exception());
            }
        } else {
            builder.Notify("Entity with handle " + std::to_string(handle) + " not found for group " + groupHandle,
                           NotificationType::Warning);
        }
    }
}

void CadSortensTableTemplate::build(CadDocumentBuilder &builder)
{
    CadTemplate::build(builder);
    auto table = Typed();
    const std::string tableHandle = std::to_string(table->Handle());
    std::shared_ptr<document::CadObject> owner;
    // An owner that is found but is no block ends the build with no entries added; an owner that
    // is not found only leaves the block unset, and the entries are still resolved.
    if (builder.TryGetCadObject(BlockOwnerHandle, owner)) {
        auto block = std::dynamic_pointer_cast<document::BlockRecord>(owner);
        if (!block) {
            builder.Notify("Block owner for SortEntitiesTable " + tableHandle + " is not a block " +
                               owner->QualifiedName() + " | " + std::to_string(owner->Handle()),
                           NotificationType::Warning);
            return;
        }
        table->SetBlockOwner(block);
    }
    for (const auto &[sortHandle, entityHandle] : Values) {
        std::shared_ptr<entities::Entity> entity;
        if (builder.TryGetCadObject(entityHandle, entity))
            table->Add(entity, sortHandle.value_or(0));
        else
            builder.Notify("Entity in SortEntitiesTable " + tableHandle + " not found " + FormatHandle(entityHandle),
                           NotificationType::Warning);
    }
}

void CadGeoDataTemplate::build(CadDocumentBuilder &builder)
{
    CadTemplate::build(builder);
    std::shared_ptr<document::BlockRecord> block;
    if (getTableReference(builder, HostBlockHandle, std::string(), block)) Typed()->SetHostBlock(block);
}

// Tries the handle, then the name, then the index, and stops at the first that applies; with none
// of them the element keeps its line type.
void CadMLineStyleTemplate::ElementTemplate::Build(CadDocumentBuilder &builder)
{
    std::shared_ptr<document::LineType> lineType;
    if (builder.TryGetCadObject(LineTypeHandle, lineType) || builder.TryGetTableEntry(LineTypeName, lineType)) {
        Element->SetLineType(lineType);
        return;
    }
    if (!LinetypeIndex) return;
    if (*LinetypeIndex == 32767 || *LinetypeIndex == 32766) {
        const char *name = *LinetypeIndex == 32767 ? document::LineType::ByLayerName : document::LineType::ByBlockName;
        if (builder.TryGetTableEntry(name, lineType)) Element->SetLineType(lineType);
        return;
    }
    try {
        auto entries = builder.LineTypesTable->Entries();
        // The sign is tested before the cast, as a negative index would turn into a huge size_t.
        // The exception goes to the catch below: with 3 entries, index 3 gives an error notice and
        // the line type stays as it was.
        if (*LinetypeIndex < 0 || size_t(*LinetypeIndex) >= entries.size())
            throw CadException(ErrorKind::ArgumentOutOfRange, "Index was out of range.", "index");
        Element->SetLineType(entries[size_t(*LinetypeIndex)]);
    } catch (const std::exception &) {
        builder.Notify("Linetype not assigned, index " + std::to_string(*LinetypeIndex), NotificationType::Error,
                       std::current_exception());
    }
}

void CadMLineStyleTemplate::build(CadDocumentBuilder &builder)
{
    CadTemplate::build(builder);
    for (auto &element : ElementTemplates) element.Build(builder);
}

} // namespace ostrel::io
