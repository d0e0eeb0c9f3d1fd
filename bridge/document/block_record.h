// Block records: the least a block-record table needs (name, anonymous flag); the entities,
// the BLOCK and ENDBLK and the layout link join when the block classes exist.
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
    std::shared_ptr<CadObject> Clone() const override
    {
        return std::make_shared<BlockRecord>(*this);
    }

    // Whether the block is anonymous (a name the table may replace by "*A{n}").
    bool IsAnonymous() const { return anonymous_; }
    void SetIsAnonymous(bool anonymous) { anonymous_ = anonymous; }

private:
    bool anonymous_ = false;
};

} // namespace ostrel::document
