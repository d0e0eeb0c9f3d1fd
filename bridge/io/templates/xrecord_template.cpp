#include "io/templates/xrecord_template.h"

#include "document/record_links.h"
#include "io/cad_document_builder.h"

namespace ostrel::io {

CadXRecordTemplate::~CadXRecordTemplate()
{
    if (!CadObject || CadObject->Document()) return;
    std::vector<document::DxfObject> released;
    document::ReleaseLinks(static_cast<document::XRecord &>(*CadObject), released);
}

void CadXRecordTemplate::build(CadDocumentBuilder &builder)
{
    CadTemplate::build(builder);
    const std::string recordHandle = std::to_string(CadObject->Handle());
    for (auto *entry : references_) {
        const uint64_t *handle = entry->Value().TryGet<uint64_t>();
        // A null reference stays as it was read.
        if (!handle || *handle == 0) continue;
        std::shared_ptr<document::CadObject> object;
        if (builder.TryGetCadObject(*handle, object))
            entry->SetValue(document::DxfObject(object));
        else
            builder.Notify("XRecord with handle " + recordHandle + " reference with handle " +
                               std::to_string(*handle) + " not found.",
                           NotificationType::Warning);
    }
}

} // namespace ostrel::io
