// Block records: the least a block-record table needs (name, anonymous flag, the BLOCK
// entity); the entities, the ENDBLK and the layout link join when the block classes exist.
#pragma once

#include "document/table_entry.h"

namespace ostrel::document {

class BlockRecord : public TableEntry {
public:
    static constexpr const char *ModelSpaceName = "*Model_Space";
    static constexpr const char *PaperSpaceName = "*Paper_Space";
    static constexpr const char *AnonymousPrefix = "*A";

    BlockRecord() = default;
    explicit BlockRecord(const std::string &name) : TableEntry(name, "BlockRecord") {}
    BlockRecord(const BlockRecord &other) = default;

    std::string ObjectName() const override { return "BLOCK_RECORD"; }
    ObjectType GetObjectType() const override { return ObjectType::BLOCK_HEADER; }
    std::string SubclassMarker() const override { return "AcDbBlockTableRecord"; }
    std::string QualifiedName() const override { return "Ostrel.Tables.BlockRecord"; }
    // A copy with a clone of the block entity.
    std::shared_ptr<CadObject> Clone() const override
    {
        auto copy = std::make_shared<BlockRecord>(*this);
        if (blockEntity_) copy->SetBlockEntity(blockEntity_->Clone());
        return copy;
    }

    // The BLOCK entity that opens the block (the entities of the block take ByBlock values
    // from it), owned by the record; null while none is set.
    std::shared_ptr<CadObject> BlockEntity() const { return blockEntity_; }
    void SetBlockEntity(std::shared_ptr<CadObject> block)
    {
        blockEntity_ = std::move(block);
        if (blockEntity_) blockEntity_->SetOwner(this);
    }

    // Whether the block is anonymous (a name the table may replace by "*A{n}").
    bool IsAnonymous() const { return anonymous_; }
    void SetIsAnonymous(bool anonymous) { anonymous_ = anonymous; }

private:
    bool anonymous_ = false;
    std::shared_ptr<CadObject> blockEntity_;
};

} // namespace ostrel::document
