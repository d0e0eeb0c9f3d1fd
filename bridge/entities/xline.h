// The infinite construction line.
#pragma once

#include "entities/entity.h"

namespace ostrel::entities {

// A line through a world point along a direction, unbounded both ways (XLINE, marker
// AcDbXline).
class XLine : public Entity {
public:
    XLine() = default;

    math::XYZ FirstPoint() const { return firstPoint_; }
    void SetFirstPoint(const math::XYZ &p) { firstPoint_ = p; }
    math::XYZ Direction() const { return direction_; }
    void SetDirection(const math::XYZ &d) { direction_ = d; }

    std::string ObjectName() const override { return "XLINE"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::XLINE; }
    std::string SubclassMarker() const override { return "AcDbXline"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.XLine"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<XLine>(new XLine(*this));
    }

    // The point as a point; the direction through the linear part, its length kept.
    void ApplyTransform(const math::Transform &transform) override;
    math::BoundingBox GetBoundingBox() const override { return math::BoundingBox::Infinite; }

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    XLine(const XLine &) = default;

private:
    math::XYZ firstPoint_{0, 0, 0};
    math::XYZ direction_{0, 0, 0};
};

} // namespace ostrel::entities
