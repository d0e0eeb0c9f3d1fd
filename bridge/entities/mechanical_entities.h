// The entities of a mechanical vertical product, carried as data: a balloon, a part list and
// a part reference, each at a position.
#pragma once

#include "document/block_record.h"
#include "document/class_descriptor.h"
#include "entities/entity.h"

#include <memory>

namespace ostrel::entities {

// Common base that holds the position and supplies the transform and the bounding box. Its
// constructors are protected, so it serves only as a base; the derived classes add their names and
// their Clone.
class MechanicalEntity : public Entity {
public:
    math::XYZ Position() const { return position_; }
    void SetPosition(const math::XYZ &p) { position_ = p; }

    // The derived classes here share this one value, so it cannot tell them apart; ObjectName and
    // SubclassMarker can.
    document::ObjectType GetObjectType() const override { return document::ObjectType::UNLISTED; }
    // The position as a point, snapped within 1e-12.
    void ApplyTransform(const math::Transform &transform) override;
    // A point box at the position.
    math::BoundingBox GetBoundingBox() const override { return math::BoundingBox(position_); }

protected:
    MechanicalEntity() = default;
    MechanicalEntity(const MechanicalEntity &) = default;

private:
    // The origin until SetPosition is called.
    math::XYZ position_{0, 0, 0};
};

// ACMBALLOON, marker AcmBalloon.
class AcmBalloon : public MechanicalEntity {
public:
    AcmBalloon() = default;

    // Returns a reference to the member itself, so it follows a later SetBlock and is valid only
    // as long as the balloon lives. Copy the pointer to keep the record.
    const std::shared_ptr<document::BlockRecord> &Block() const { return block_; }
    // Taken by value and moved in; passing null clears the block.
    void SetBlock(std::shared_ptr<document::BlockRecord> b) { block_ = std::move(b); }

    std::string ObjectName() const override { return "ACMBALLOON"; }
    std::string SubclassMarker() const override { return "AcmBalloon"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.Mechanical.AcmBalloon"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        // The clone has its own position but points at the same block record, because the copy
        // constructor copies the shared pointer.
        return std::shared_ptr<AcmBalloon>(new AcmBalloon(*this));
    }
    static const document::ClassDescriptor &DxfDescriptor();

protected:
    AcmBalloon(const AcmBalloon &) = default;

private:
    // Null until SetBlock is called, so callers have to check it before use.
    std::shared_ptr<document::BlockRecord> block_;
};

// ACMPARTLIST, marker AcmPartList.
class AcmPartList : public MechanicalEntity {
public:
    AcmPartList() = default;
    std::string ObjectName() const override { return "ACMPARTLIST"; }
    std::string SubclassMarker() const override { return "AcmPartList"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.Mechanical.AcmPartList"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        // A part list adds no data of its own, so the position is all that this class hierarchy
        // section contributes to the copy.
        return std::shared_ptr<AcmPartList>(new AcmPartList(*this));
    }
    static const document::ClassDescriptor &DxfDescriptor();

protected:
    AcmPartList(const AcmPartList &) = default;
};

// ACMPARTREF, marker AcmPartRef.
class AcmPartRef : public MechanicalEntity {
public:
    AcmPartRef() = default;
    std::string ObjectName() const override { return "ACMPARTREF"; }
    std::string SubclassMarker() const override { return "AcmPartRef"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.Mechanical.AcmPartRef"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        // As with the part list, the members copied at this level come from MechanicalEntity.
        return std::shared_ptr<AcmPartRef>(new AcmPartRef(*this));
    }
    static const document::ClassDescriptor &DxfDescriptor();

protected:
    AcmPartRef(const AcmPartRef &) = default;
};

} // namespace ostrel::entities
