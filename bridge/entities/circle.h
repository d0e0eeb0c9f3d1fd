// The circle.
#pragma once

#include "entities/entity.h"
#include "math/geometry.h"

namespace ostrel::entities {

// A circle in the plane of its normal (CIRCLE, marker AcDbCircle). The centre is in object
// coordinates of the normal, as DXF stores it.
class Circle : public Entity, public math::ICurve {
public:
    Circle() = default;
    // The radius goes through the validating setter.
    Circle(const math::XYZ &center, double radius);

    double Thickness() const { return planeThickness(); }
    void SetThickness(double t) { setPlaneThickness(t); }
    math::XYZ Center() const override { return center_; }
    void SetCenter(const math::XYZ &c) { center_ = c; }
    double Radius() const { return radius_; }
    // Argument out of range "The radius must be greater than 0." for a value <= 0.
    void SetRadius(double radius);
    math::XYZ Normal() const { return planeNormal(); }
    void SetNormal(const math::XYZ &n) { setPlaneNormal(n); }
    double RadiusRatio() const override { return 1.0; }

    // The world point of the circle at an angle of its plane.
    math::XYZ PolarCoordinateRelativeToCenter(double angle) const override;
    // precision points in world coordinates, the first at angle 0, none repeated. Fewer than
    // two fail with "The arc precision must be equal or greater than two.".
    std::vector<math::XYZ> PolygonalVertexes(int precision) const override;

    std::string ObjectName() const override { return "CIRCLE"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::CIRCLE; }
    std::string SubclassMarker() const override { return "AcDbCircle"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.Circle"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<Circle>(new Circle(*this));
    }

    // Centre, normal and radius follow the transform; the thickness stays.
    void ApplyTransform(const math::Transform &transform) override;
    // The world extent of the circle in its plane (the thickness is ignored).
    math::BoundingBox GetBoundingBox() const override;

    // The centre in world coordinates.
    math::XYZ WorldCenter() const;

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    Circle(const Circle &) = default;
    bool holdsValuesOnly() const override { return true; }
    bool HasZeroNormal() const override { return Normal() == math::XYZ::Zero; }
    static void checkPrecision(int precision);

    // The circle part of a transform; gives the linear part and the plane matrices that
    // carried the radius.
    void transformCircle(const math::Transform &transform, math::Matrix3 &linear,
                         math::Matrix3 &planeToWorld, math::Matrix3 &worldToPlane);

private:
    math::XYZ center_{0, 0, 0};
    double radius_ = 1.0;
};

} // namespace ostrel::entities
