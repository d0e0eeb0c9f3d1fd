// The entity that closes the vertex list of a polyline and the attribute list of an insert.
#pragma once

#include "entities/entity.h"

namespace ostrel::entities {

// SEQEND: no fields and no marker of its own (it answers AcDbEntity).
class Seqend : public Entity {
public:
    Seqend() = default;
    // Owned by the polyline or insert whose sequence it closes.
    explicit Seqend(document::CadObject *owner) { SetOwner(owner); }

    std::string ObjectName() const override { return "SEQEND"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::SEQEND; }
    std::string QualifiedName() const override { return "Ostrel.Entities.Seqend"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<Seqend>(new Seqend(*this));
    }

    void ApplyTransform(const math::Transform &) override {}
    math::BoundingBox GetBoundingBox() const override { return math::BoundingBox::Null; }

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    Seqend(const Seqend &) = default;
};

} // namespace ostrel::entities
