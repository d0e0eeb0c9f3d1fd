// The circular arc and the conversions between polyline bulges and arcs.
#pragma once

#include "entities/circle.h"

namespace ostrel::entities {

// A circle from a start to an end angle, counter-clockwise about the normal (ARC, markers
// AcDbCircle then AcDbArc). Angles are radians in the plane of the normal.
class Arc : public Circle {
public:
    // The upper half of the unit circle about the origin.
    Arc() = default;
    Arc(const math::XYZ &center, double radius, double startAngle, double endAngle);
    // The arc about a world centre through a start and towards an end point: the radius is
    // the distance to the start, the angles those of the two points in the normal's plane.
    Arc(const math::XYZ &center, const math::XYZ &start, const math::XYZ &end,
        const math::XYZ &normal = math::XYZ::AxisZ);

    double StartAngle() const { return startAngle_; }
    void SetStartAngle(double a) { startAngle_ = a; }
    double EndAngle() const { return endAngle_; }
    void SetEndAngle(double a) { endAngle_ = a; }
    // The counter-clockwise angle from start to end, within one turn for angles within one.
    double Sweep() const;

    // precision points from the start to the end angle, both included.
    std::vector<math::XYZ> PolygonalVertexes(int precision) const override;
    // The world points at the start and end angles.
    void GetEndVertices(math::XYZ &start, math::XYZ &end) const;
    math::Arc2D ToArc2D() const;

    // The arc of a polyline segment from p1 to p2 with the given bulge (tan of a quarter of
    // the sweep, positive counter-clockwise). A zero bulge is a line and fails with argument
    // out of range; equal points fail the radius check.
    static std::shared_ptr<Arc> CreateFromBulge(const math::XY &p1, const math::XY &p2,
                                                double bulge);
    static math::XY GetCenter(const math::XY &start, const math::XY &end, double bulge);
    static math::XY GetCenter(const math::XY &start, const math::XY &end, double bulge,
                              double &radius);
    static double GetBulge(const math::XY &center, const math::XY &start, const math::XY &end,
                           bool clockwise);
    static double GetBulgeFromAngle(double angle) { return std::tan(angle / 4); }

    std::string ObjectName() const override { return "ARC"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::ARC; }
    std::string SubclassMarker() const override { return "AcDbArc"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.Arc"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<Arc>(new Arc(*this));
    }

    // The circle part, then both angles carried into the new plane (swapped by a
    // reflection); the angles come out in (-pi, pi].
    void ApplyTransform(const math::Transform &transform) override;
    math::BoundingBox GetBoundingBox() const override;

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    Arc(const Arc &) = default;

private:
    double startAngle_ = 0;
    double endAngle_ = 3.141592653589793;
};

} // namespace ostrel::entities
