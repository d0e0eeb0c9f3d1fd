// The half-infinite ray.
#pragma once

#include "entities/entity.h"

namespace ostrel::entities {

// A ray from a world point along a direction (RAY, marker AcDbRay).
class Ray : public Entity {
public:
    Ray() = default;

    math::XYZ StartPoint() const { return startPoint_; }
    void SetStartPoint(const math::XYZ &p) { startPoint_ = p; }
    math::XYZ Direction() const { return direction_; }
    void SetDirection(const math::XYZ &d) { direction_ = d; }

    std::string ObjectName() const override { return "RAY"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::RAY; }
    std::string SubclassMarker() const override { return "AcDbRay"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.Ray"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<Ray>(new Ray(*this));
    }

    // The start as a point; the direction through the linear part, its length kept.
    void ApplyTransform(const math::Transform &transform) override;
    math::BoundingBox GetBoundingBox() const override { return math::BoundingBox::Infinite; }

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    Ray(const Ray &) = default;

private:
    math::XYZ startPoint_{0, 0, 0};
    math::XYZ direction_{0, 0, 0};
};

} // namespace ostrel::entities
