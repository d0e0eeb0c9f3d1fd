// The point entity.
#pragma once

#include "entities/entity.h"

namespace ostrel::entities {

// A world point with a normal, thickness and rotation (POINT, marker AcDbPoint).
class Point : public Entity {
public:
    Point() = default;
    explicit Point(const math::XYZ &location) : location_(location) {}

    math::XYZ Location() const { return location_; }
    void SetLocation(const math::XYZ &p) { location_ = p; }
    math::XYZ Normal() const { return planeNormal(); }
    void SetNormal(const math::XYZ &n) { setPlaneNormal(n); }
    double Thickness() const { return planeThickness(); }
    void SetThickness(double t) { setPlaneThickness(t); }
    // Radians.
    double Rotation() const { return rotation_; }
    void SetRotation(double r) { rotation_ = r; }

    std::string ObjectName() const override { return "POINT"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::POINT; }
    std::string SubclassMarker() const override { return "AcDbPoint"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.Point"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<Point>(new Point(*this));
    }

    // The location as a point, the normal turned; rotation and thickness stay.
    void ApplyTransform(const math::Transform &transform) override;
    // A point box at the location.
    math::BoundingBox GetBoundingBox() const override { return math::BoundingBox(location_); }

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    Point(const Point &) = default;
    bool holdsValuesOnly() const override { return true; }
    bool HasZeroNormal() const override { return Normal() == math::XYZ::Zero; }

private:
    math::XYZ location_{0, 0, 0};
    double rotation_ = 0;
};

} // namespace ostrel::entities
