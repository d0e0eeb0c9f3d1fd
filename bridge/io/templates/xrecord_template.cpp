/*
 * Replaces the handles in an extended record's entries with the objects they name, and breaks the
 * record's links when it ends up in no document. Entries are registered through AddHandleReference
 * and resolved later in build.
 */
#include "io/templates/xrecord_template.h"

#include "document/record_links.h"
#include "io/cad_document_builder.h"
#include "io/templates/object_templates.h"

namespace ostrel::io {

CadXRecordTemplate::~CadXRecordTemplate()
{
    if (!CadObject || CadObject->Document()) return;
    // Whatever ReleaseLinks puts here is freed after the call returns, when the vector goes out of
    // scope.
    std::vector<document::DxfObject> released;
    document::ReleaseLinks(static_cast<document::XRecord &>(*CadObject), released);
}

void CadXRecordTemplate::build(CadDocumentBuilder &builder)
{
    CadTemplate::build(builder);
    const std::string recordHandle = std::to_string(CadObject->Handle());
    // These point at entries inside the record, so an entry must keep its address from
    // AddHandleReference until this loop ends.
    for (auto *entry : references_) {
        const uint64_t *handle = entry->Value().TryGet<uint64_t>();
        // A null reference stays as it was read.
        if (!handle || *handle == 0) continue;
        std::shared_ptr<document::CadObject> object;
        std::shared_ptr<CadTemplate> found;
        if (builder.TryGetCadObject(*handle, object, found)) {
            // An object the record owns that no collection holds is written with it.
            if (entry->Code() >= 360 && entry->Code() <= 369 && found && !object->Owner() &&
                found->OwnerHandle.value_or(0) == CadObject->Handle() && object.get() != CadObject.get() &&
                dynamic_cast<const document::NonGraphicalObject *>(object.get()))
                AdoptOwnedObject(builder, *CadObject, object);
            // The handle is overwritten by the object itself; unresolved entries keep the handle
            // they were read with.
            entry->SetValue(document::DxfObject(object));
        } else
            builder.Notify("XRecord with handle " + recordHandle + " reference with handle " +
                               std::to_string(*handle) + " not found.",
                           NotificationType::Warning);
    }
}

} // namespace ostrel::io
