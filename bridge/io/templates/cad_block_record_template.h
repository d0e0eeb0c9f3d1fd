// Template of block records: the entities of the block from their three sources, and for DWG
// the BLOCK and ENDBLK entities and the names of the two space records.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/block_record.h"
#include "io/templates/cad_entity_template.h"
#include "io/templates/cad_table_template.h"

namespace ostrel::io {

class CadBlockRecordTemplate : public CadTableEntryTemplate<document::BlockRecord>, public ICadOwnerTemplate {
public:
    CadBlockRecordTemplate() : CadBlockRecordTemplate(std::make_shared<document::BlockRecord>()) {}
    explicit CadBlockRecordTemplate(std::shared_ptr<document::BlockRecord> record)
        : CadTableEntryTemplate(std::move(record)) {}

    // The template of the record's BLOCK entity (its owned handles join this record's).
    std::shared_ptr<ICadOwnerTemplate> BlockEntityTemplate;
    std::vector<uint64_t> InsertHandles;
    // Entity templates read inside the block without an owner handle, in reading order.
    std::vector<std::shared_ptr<CadEntityTemplate>> ReferenceTemplates;
    // Entity templates the builder holds, joining after the entities of the owned handles in
    // this order (and, like them, not when the record is chained).
    std::vector<CadEntityTemplate *> MemberTemplates;
    std::optional<uint64_t> BeginBlockHandle;
    std::optional<uint64_t> EndBlockHandle;
    std::optional<uint64_t> FirstEntityHandle;
    std::optional<uint64_t> LastEntityHandle;
    std::optional<uint64_t> LayoutHandle;

    HandleSet &OwnedObjectsHandlers() override { return ownedObjectsHandlers_; }

    // DWG: joins the BLOCK and ENDBLK entities to the record and repairs the names of the
    // model-space and paper-space records; headerHandles holds "MODEL_SPACE" and "PAPER_SPACE".
    void SetBlockToRecord(CadDocumentBuilder &builder,
                          const std::unordered_map<std::string, std::optional<uint64_t>> &headerHandles);

protected:
    void build(CadDocumentBuilder &builder) override;

private:
    void ensureCorrectNaming(CadDocumentBuilder &builder, std::optional<uint64_t> handle, const char *expected);
    HandleSet ownedObjectsHandlers_;
};

} // namespace ostrel::io
