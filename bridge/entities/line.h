// The line segment.
#pragma once

#include "entities/entity.h"
#include "math/geometry.h"

namespace ostrel::entities {

// A line segment between two world points (LINE, marker AcDbLine).
class Line : public Entity {
public:
    // Both points start at the origin, so a default line has zero length until they are set.
    Line() = default;
    Line(const math::XYZ &start, const math::XYZ &end) : startPoint_(start), endPoint_(end) {}
    // Both arguments must have the same vector type V. For two XYZ values the plain constructor
    // above is chosen.
    template <math::IVector V>
    Line(const V &start, const V &end)
        : startPoint_(math::VectorExtensions::Convert<math::XYZ>(start)),
          endPoint_(math::VectorExtensions::Convert<math::XYZ>(end))
    {
    }

    math::XYZ StartPoint() const { return startPoint_; }
    void SetStartPoint(const math::XYZ &p) { startPoint_ = p; }
    math::XYZ EndPoint() const { return endPoint_; }
    void SetEndPoint(const math::XYZ &p) { endPoint_ = p; }
    math::XYZ Normal() const { return planeNormal(); }
    // Normal and thickness live in the Entity base, not in this class, and are reached through its
    // plane accessors.
    void SetNormal(const math::XYZ &n) { setPlaneNormal(n); }
    double Thickness() const { return planeThickness(); }
    void SetThickness(double t) { setPlaneThickness(t); }

    // A segment built from the current points; later changes to the line do not reach it.
    math::Segment3D ToSegment3D() const { return math::Segment3D(startPoint_, endPoint_); }

    std::string ObjectName() const override { return "LINE"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::LINE; }
    std::string SubclassMarker() const override { return "AcDbLine"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.Line"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        // Plain new is used because the protected copy constructor is out of reach for
        // std::make_shared.
        return std::shared_ptr<Line>(new Line(*this));
    }

    // Both points as points, the normal turned by the rotation; the thickness stays.
    void ApplyTransform(const math::Transform &transform) override;
    // The box of the two points.
    math::BoundingBox GetBoundingBox() const override;

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    Line(const Line &) = default;
    // The members declared here are two coordinate triples, with no pointer to another object.
    bool holdsValuesOnly() const override { return true; }
    bool HasZeroNormal() const override;

private:
    math::XYZ startPoint_{0, 0, 0};
    math::XYZ endPoint_{0, 0, 0};
};

} // namespace ostrel::entities
