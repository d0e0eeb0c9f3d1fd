/*
 * Implements the two entities that bracket a block record. A block's name and extents are looked
 * up through its owner, so an owned block stores neither. A clone of a named block gets a record
 * of its own, which it keeps alive until adoptedBy hands it to another record.
 */
#include "entities/block.h"

#include "document/block_record.h"

namespace ostrel::entities {

Block::Block(document::BlockRecord *record) { SetOwner(record); }

// detachedRecord_ is not copied, since the copy would then hold the source's record; Clone
// supplies a new one.
Block::Block(const Block &other)
    : Entity(other), name_(other.name_), basePoint_(other.basePoint_), flags_(other.flags_),
      isUnloaded_(other.isUnloaded_), xrefPath_(other.xrefPath_), comments_(other.comments_)
{
}

document::BlockRecord *Block::BlockOwner() const
{
    return dynamic_cast<document::BlockRecord *>(Owner());
}

std::string Block::Name() const
{
    if (const document::BlockRecord *record = BlockOwner()) return record->Name();
    return name_;
}

void Block::SetName(const std::string &name)
{
    if (document::BlockRecord *record = BlockOwner())
        record->SetName(name);
    else
        name_ = name;
}

std::shared_ptr<document::CadObject> Block::Clone() const
{
    auto copy = std::shared_ptr<Block>(new Block(*this));
    // Asks Name() rather than name_, which is empty once a record has adopted the block.
    std::string name = Name();
    if (!name.empty()) {
        copy->detachedRecord_ = std::make_shared<document::BlockRecord>(name);
        // The owner is a plain pointer, so detachedRecord_ is what keeps the new record alive.
        copy->SetOwner(copy->detachedRecord_.get());
    } else {
        copy->name_.clear();
    }
    return copy;
}

math::BoundingBox Block::GetBoundingBox() const
{
    // Also the result for a record without entities.
    math::BoundingBox box = math::BoundingBox::Null;
    if (const document::BlockRecord *record = BlockOwner())
        for (const auto &e : record->Entities().Elements()) box = box.Merge(e->GetBoundingBox());
    return box;
}

void Block::adoptedBy(document::BlockRecord *record)
{
    if (record) name_.clear();
    SetOwner(record);
    // Released only after the owner has changed, so the owner pointer never refers to a destroyed
    // record.
    detachedRecord_.reset();
}

BlockEnd::BlockEnd(document::BlockRecord *record) { SetOwner(record); }

BlockEnd::BlockEnd(const BlockEnd &other) : Entity(other) {}

std::shared_ptr<document::CadObject> BlockEnd::Clone() const
{
    auto copy = std::shared_ptr<BlockEnd>(new BlockEnd(*this));
    if (const auto *record = dynamic_cast<const document::BlockRecord *>(Owner());
        record && !record->Name().empty()) {
        copy->detachedRecord_ = std::make_shared<document::BlockRecord>(record->Name());
        copy->SetOwner(copy->detachedRecord_.get());
    }
    return copy;
}

void BlockEnd::adoptedBy(document::BlockRecord *record)
{
    SetOwner(record);
    detachedRecord_.reset();
}

} // namespace ostrel::entities
