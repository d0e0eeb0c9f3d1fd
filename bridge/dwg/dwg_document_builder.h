// The document builder of the DWG reader: the block records read with their BLOCK and ENDBLK
// entities, the entities read per space, and the header's handle variables resolved at the end.
#pragma once

#include "dwg/dwg_header_handles.h"
#include "dwg/dwg_reader.h"
#include "entities/entity.h"
#include "io/cad_document_builder.h"
#include "io/templates/cad_block_record_template.h"

#include <memory>
#include <vector>

namespace ostrel::dwg {

class DwgDocumentBuilder : public io::CadDocumentBuilder {
public:
    DwgDocumentBuilder(document::ACadVersion version, document::CadDocument &document,
                       DwgReaderConfiguration configuration);

    DwgReaderConfiguration Configuration;
    std::shared_ptr<DwgHeaderHandlesCollection> HeaderHandles;
    // Every block record template read, in reading order.
    std::vector<std::shared_ptr<io::CadBlockRecordTemplate>> BlockRecordTemplates;
    std::vector<std::shared_ptr<entities::Entity>> PaperSpaceEntities;
    std::vector<std::shared_ptr<entities::Entity>> ModelSpaceEntities;

    bool KeepUnknownEntities() const override { return Configuration.KeepUnknownEntities; }
    bool KeepUnknownNonGraphicalObjects() const override { return Configuration.KeepUnknownNonGraphicalObjects; }
    bool IgnoreProxyGraphics() const override { return Configuration.IgnoreProxyGraphics; }
    bool Failsafe() const override { return Configuration.Failsafe; }

    void BuildDocument() override;
};

} // namespace ostrel::dwg
