// An entity of a class the readers do not know, kept when the reader is asked to keep unknown
// entities.
#pragma once

#include "document/dxf_class.h"
#include "entities/entity.h"

#include <memory>

namespace ostrel::entities {

class UnknownEntity : public Entity {
public:
    explicit UnknownEntity(std::shared_ptr<document::DxfClass> dxfClass) : dxfClass_(std::move(dxfClass)) {}

    const std::shared_ptr<document::DxfClass> &GetDxfClass() const { return dxfClass_; }

    // The class's DXF name, or "UNKNOWN" without a class.
    std::string ObjectName() const override { return dxfClass_ ? dxfClass_->DxfName : "UNKNOWN"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::UNDEFINED; }
    // The class's C++ class name, or "AcDbEntity" without a class.
    std::string SubclassMarker() const override { return dxfClass_ ? dxfClass_->CppClassName : "AcDbEntity"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.UnknownEntity"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<UnknownEntity>(new UnknownEntity(*this));
    }

    void ApplyTransform(const math::Transform &) override {}
    math::BoundingBox GetBoundingBox() const override { return math::BoundingBox::Null; }

protected:
    UnknownEntity(const UnknownEntity &) = default;

private:
    std::shared_ptr<document::DxfClass> dxfClass_;
};

} // namespace ostrel::entities
