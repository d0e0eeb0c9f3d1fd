// The ellipse and the elliptic arc.
#pragma once

#include "entities/entity.h"
#include "math/geometry.h"

namespace ostrel::entities {

// An ellipse about a world centre, given by the major semi-axis vector, the ratio of the
// minor to the major axis and the start and end parameters (ELLIPSE, marker AcDbEllipse).
class Ellipse : public Entity, public math::ICurve {
public:
    Ellipse() = default;

    double EndParameter() const { return endParameter_; }
    void SetEndParameter(double p) { endParameter_ = p; }
    double StartParameter() const { return startParameter_; }
    void SetStartParameter(double p) { startParameter_ = p; }
    double Thickness() const { return thickness_; }
    void SetThickness(double t) { thickness_ = t; }
    double RadiusRatio() const override { return radiusRatio_; }
    // Argument out of range "Radius ratio must be a value between 0 (not included) and 1."
    // outside (0, 1].
    void SetRadiusRatio(double ratio);
    math::XYZ Center() const override { return center_; }
    void SetCenter(const math::XYZ &c) { center_ = c; }
    // The major semi-axis as a vector from the centre.
    math::XYZ MajorAxisEndPoint() const { return majorAxisEndPoint_; }
    void SetMajorAxisEndPoint(const math::XYZ &v) { majorAxisEndPoint_ = v; }
    math::XYZ Normal() const { return normal_; }
    void SetNormal(const math::XYZ &n) { normal_ = n; }

    // Start exactly 0 and end exactly 2 pi.
    bool IsFullEllipse() const;
    double MajorAxis() const;
    double MinorAxis() const { return MajorAxis() * radiusRatio_; }
    // The minor semi-axis as a vector from the centre.
    math::XYZ MinorAxisEndPoint() const;
    // The world angle of the major axis in the XY plane.
    double Rotation() const { return std::atan2(majorAxisEndPoint_.Y, majorAxisEndPoint_.X); }

    // The world point at a parameter.
    math::XYZ PolarCoordinateRelativeToCenter(double parameter) const override;
    // precision points from the start to the end parameter (a full ellipse does not repeat
    // its first point). Fewer than two fail with "The precision must be equal or greater
    // than two.".
    std::vector<math::XYZ> PolygonalVertexes(int precision) const override;
    void GetEndVertices(math::XYZ &start, math::XYZ &end) const;

    // Also false, with a note, when the normal and the major axis are not perpendicular.
    bool IsValid(document::CadFileFormat format, document::ACadVersion version,
                 std::vector<std::string> &messages) const override;
    using CadObject::IsValid;

    std::string ObjectName() const override { return "ELLIPSE"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::ELLIPSE; }
    std::string SubclassMarker() const override { return "AcDbEllipse"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.Ellipse"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<Ellipse>(new Ellipse(*this));
    }

    // The centre as a point and both semi-axes through the linear part; the axes of the
    // carried curve are found again, so a swap of major and minor or a shear of a
    // non-uniform scale keeps the same points (the parameters shift with the axes).
    void ApplyTransform(const math::Transform &transform) override;
    math::BoundingBox GetBoundingBox() const override;

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    Ellipse(const Ellipse &) = default;
    bool holdsValuesOnly() const override { return true; }
    bool HasZeroNormal() const override { return normal_ == math::XYZ::Zero; }

private:
    double endParameter_ = 6.283185307179586;
    double startParameter_ = 0;
    double thickness_ = 0;
    double radiusRatio_ = 1.0;
    math::XYZ center_{0, 0, 0};
    math::XYZ majorAxisEndPoint_{1, 0, 0};
    math::XYZ normal_{0, 0, 1};
};

} // namespace ostrel::entities
