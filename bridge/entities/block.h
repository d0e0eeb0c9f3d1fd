// The two entities that open and close every block record: BLOCK and ENDBLK.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "entities/entity.h"

namespace ostrel::document {
class BlockRecord;
}

namespace ostrel::entities {

// The kind of a block definition (a bit set).
enum class BlockTypeFlags : int32_t {
    None = 0,
    Anonymous = 1,
    NonConstantAttributeDefinitions = 2,
    XRef = 4,
    XRefOverlay = 8,
    XRefDependent = 16,
    XRefResolved = 32,
    Referenced = 64,
};

constexpr BlockTypeFlags operator|(BlockTypeFlags a, BlockTypeFlags b)
{
    return static_cast<BlockTypeFlags>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
constexpr BlockTypeFlags operator&(BlockTypeFlags a, BlockTypeFlags b)
{
    return static_cast<BlockTypeFlags>(static_cast<int32_t>(a) & static_cast<int32_t>(b));
}
constexpr BlockTypeFlags operator~(BlockTypeFlags a)
{
    return static_cast<BlockTypeFlags>(~static_cast<int32_t>(a));
}

// BLOCK (marker AcDbBlockBegin): the base point and kind of the block its record holds.
class Block : public Entity {
public:
    // Without an owner (readers); the record attaches it.
    Block() = default;
    // Owned by the record it opens.
    explicit Block(document::BlockRecord *record);

    // The owning record's name; without a record the block keeps the name itself.
    std::string Name() const;
    void SetName(const std::string &name);

    math::XYZ BasePoint() const { return basePoint_; }
    void SetBasePoint(const math::XYZ &point) { basePoint_ = point; }
    BlockTypeFlags Flags() const { return flags_; }
    void SetFlags(BlockTypeFlags flags) { flags_ = flags; }
    bool IsUnloaded() const { return isUnloaded_; }
    void SetIsUnloaded(bool unloaded) { isUnloaded_ = unloaded; }
    std::optional<std::string> XRefPath() const { return xrefPath_; }
    void SetXRefPath(std::optional<std::string> path) { xrefPath_ = std::move(path); }
    std::optional<std::string> Comments() const { return comments_; }
    void SetComments(std::optional<std::string> comments) { comments_ = std::move(comments); }

    // The owner when it is a block record, else null.
    document::BlockRecord *BlockOwner() const;

    std::string ObjectName() const override { return "BLOCK"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::BLOCK; }
    std::string SubclassMarker() const override { return "AcDbBlockBegin"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.Block"; }
    // A copy owned by a new detached record of the source record's name.
    std::shared_ptr<document::CadObject> Clone() const override;

    void ApplyTransform(const math::Transform &) override {}
    // The merged boxes of the owning record's entities; null without a record.
    math::BoundingBox GetBoundingBox() const override;

    // Called by the record that takes the block: drops the record a clone was given.
    void adoptedBy(document::BlockRecord *record);

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    Block(const Block &other);

private:
    std::string name_;
    math::XYZ basePoint_{0, 0, 0};
    BlockTypeFlags flags_ = BlockTypeFlags::None;
    bool isUnloaded_ = false;
    std::optional<std::string> xrefPath_;
    std::optional<std::string> comments_;
    // The record a clone is owned by until a record adopts it.
    std::shared_ptr<document::BlockRecord> detachedRecord_;
};

// ENDBLK (marker AcDbBlockEnd): closes a block record; no fields of its own.
class BlockEnd : public Entity {
public:
    BlockEnd() = default;
    explicit BlockEnd(document::BlockRecord *record);

    std::string ObjectName() const override { return "ENDBLK"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::ENDBLK; }
    std::string SubclassMarker() const override { return "AcDbBlockEnd"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.BlockEnd"; }
    // A copy owned by a new detached record of the source record's name.
    std::shared_ptr<document::CadObject> Clone() const override;

    void ApplyTransform(const math::Transform &) override {}
    math::BoundingBox GetBoundingBox() const override { return math::BoundingBox::Null; }

    void adoptedBy(document::BlockRecord *record);

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    BlockEnd(const BlockEnd &other);

private:
    std::shared_ptr<document::BlockRecord> detachedRecord_;
};

} // namespace ostrel::entities
