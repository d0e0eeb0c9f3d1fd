#include "io/templates/object_templates.h"

#include "entities/entity.h"

#include <algorithm>
#include "io/cad_document_builder.h"

namespace ostrel::io {

void CadUnknownNonGraphicalObjectTemplate::build(CadDocumentBuilder &builder)
{
    CadTemplate::build(builder);
    auto *object = static_cast<document::UnknownNonGraphicalObject *>(CadObject.get());
    if (!object->RawRecord)
        return;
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
