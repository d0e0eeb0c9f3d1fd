// Templates of the entities that own a sequence closed by a SEQEND read from other records: an
// insert with its attributes, and the BLOCK entity of a block record.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "entities/block.h"
#include "entities/insert.h"
#include "io/templates/cad_entity_template.h"

namespace ostrel::io {

class CadInsertTemplate : public CadEntityTemplateT<entities::Insert>, public ICadOwnerTemplate {
public:
    CadInsertTemplate() = default;
    explicit CadInsertTemplate(std::shared_ptr<entities::Insert> insert) : CadEntityTemplateT(std::move(insert)) {}

    bool HasAtts = false;
    int32_t OwnedObjectsCount = 0;
    std::optional<uint64_t> BlockHeaderHandle;
    std::string BlockName;
    std::optional<uint64_t> FirstAttributeHandle;
    std::optional<uint64_t> EndAttributeHandle;
    std::optional<uint64_t> SeqendHandle;

    HandleSet &OwnedObjectsHandlers() override { return ownedObjectsHandlers_; }

protected:
    void build(CadDocumentBuilder &builder) override;

private:
    HandleSet ownedObjectsHandlers_;
};

// The BLOCK entity; the record's template merges the handles of the entities it owns.
class CadBlockEntityTemplate : public CadEntityTemplateT<entities::Block>, public ICadOwnerTemplate {
public:
    explicit CadBlockEntityTemplate(std::shared_ptr<entities::Block> block) : CadEntityTemplateT(std::move(block)) {}

    HandleSet &OwnedObjectsHandlers() override { return ownedObjectsHandlers_; }

private:
    HandleSet ownedObjectsHandlers_;
};

} // namespace ostrel::io
