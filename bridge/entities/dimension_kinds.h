// The eight dimension kinds: their points, measurements, transforms, boxes and blocks.
#pragma once

#include "document/dxf_class.h"
#include "entities/dimension.h"

namespace ostrel::entities {

// Aligned dimension (marker AcDbAlignedDimension): the distance between two points, the
// dimension line parallel to them through the definition point.
class DimensionAligned : public Dimension {
public:
    DimensionAligned();
    // Both points set; the definition point at the second (offset 0).
    DimensionAligned(const math::XYZ &firstPoint, const math::XYZ &secondPoint);

    math::XYZ FirstPoint() const { return firstPoint_; }
    void SetFirstPoint(const math::XYZ &p) { firstPoint_ = p; }
    math::XYZ SecondPoint() const { return secondPoint_; }
    void SetSecondPoint(const math::XYZ &p) { secondPoint_ = p; }
    double ExtLineRotation() const { return extLineRotation_; }
    void SetExtLineRotation(double value) { extLineRotation_ = value; }
    // The distance of the definition point from the second point (never negative); setting
    // it places the definition point across the measured segment.
    virtual double Offset() const;
    virtual void SetOffset(double value);

    double Measurement() const override;
    void UpdateBlock() override;

    std::string ObjectName() const override { return "DIMENSION"; }
    document::ObjectType GetObjectType() const override
    {
        return document::ObjectType::DIMENSION_ALIGNED;
    }
    std::string SubclassMarker() const override { return "AcDbAlignedDimension"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.DimensionAligned"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<DimensionAligned>(new DimensionAligned(*this));
    }

    void ApplyTransform(const math::Transform &transform) override;
    // The box of the two measured points.
    math::BoundingBox GetBoundingBox() const override;

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    // The subclasses: the base with that type, the definition point at the second point.
    explicit DimensionAligned(DimensionType type);
    DimensionAligned(const DimensionAligned &other) = default;

    // The distance of the definition point from the measured segment, signed along the side
    // the offset setter places it on.
    double signedOffset() const;

private:
    math::XYZ firstPoint_{0, 0, 0};
    math::XYZ secondPoint_{0, 0, 0};
    double extLineRotation_ = 0;
};

// Rotated (horizontal, vertical or rotated) dimension (marker AcDbRotatedDimension): the
// distance projected on the direction of Rotation.
class DimensionLinear : public DimensionAligned {
public:
    DimensionLinear();

    // Radians about the normal.
    double Rotation() const { return rotation_; }
    void SetRotation(double value) { rotation_ = value; }
    // Setting it places the definition point across the rotated direction.
    void SetOffset(double value) override;
    double Offset() const override { return DimensionAligned::Offset(); }

    double Measurement() const override;
    void UpdateBlock() override;

    document::ObjectType GetObjectType() const override
    {
        return document::ObjectType::DIMENSION_LINEAR;
    }
    std::string SubclassMarker() const override { return "AcDbRotatedDimension"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.DimensionLinear"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<DimensionLinear>(new DimensionLinear(*this));
    }

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    DimensionLinear(const DimensionLinear &other) = default;

private:
    double rotation_ = 0;
};

// Angular dimension between two lines (marker AcDb2LineAngularDimension): the first line
// from FirstPoint to SecondPoint, the second from AngleVertex to the definition point.
class DimensionAngular2Line : public Dimension {
public:
    DimensionAngular2Line();

    math::XYZ FirstPoint() const { return firstPoint_; }
    void SetFirstPoint(const math::XYZ &p) { firstPoint_ = p; }
    math::XYZ SecondPoint() const { return secondPoint_; }
    void SetSecondPoint(const math::XYZ &p) { secondPoint_ = p; }
    math::XYZ AngleVertex() const { return angleVertex_; }
    void SetAngleVertex(const math::XYZ &p) { angleVertex_ = p; }
    // A point on the dimension arc.
    math::XYZ GetDimensionArc() const { return dimensionArc_; }
    void SetDimensionArc(const math::XYZ &p) { dimensionArc_ = p; }
    // The intersection of the two lines; NaN for parallel lines or lines that do not meet.
    math::XYZ Center() const;
    double Offset() const;
    void SetOffset(double value);

    double Measurement() const override;
    // Draws nothing: the block is left as it is.
    void UpdateBlock() override {}

    std::string ObjectName() const override { return "DIMENSION"; }
    document::ObjectType GetObjectType() const override
    {
        return document::ObjectType::DIMENSION_ANG_2_Ln;
    }
    std::string SubclassMarker() const override { return "AcDb2LineAngularDimension"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.DimensionAngular2Line"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<DimensionAngular2Line>(new DimensionAngular2Line(*this));
    }

    void ApplyTransform(const math::Transform &transform) override;
    math::BoundingBox GetBoundingBox() const override;

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    DimensionAngular2Line(const DimensionAngular2Line &other) = default;

private:
    math::XYZ firstPoint_{0, 0, 0};
    math::XYZ secondPoint_{0, 0, 0};
    math::XYZ angleVertex_{0, 0, 0};
    math::XYZ dimensionArc_{0, 0, 0};
};

// Angular dimension from a vertex and a point on each leg (marker AcDb3PointAngularDimension).
class DimensionAngular3Pt : public Dimension {
public:
    DimensionAngular3Pt();

    math::XYZ AngleVertex() const { return angleVertex_; }
    void SetAngleVertex(const math::XYZ &p) { angleVertex_ = p; }
    math::XYZ FirstPoint() const { return firstPoint_; }
    void SetFirstPoint(const math::XYZ &p) { firstPoint_ = p; }
    math::XYZ SecondPoint() const { return secondPoint_; }
    void SetSecondPoint(const math::XYZ &p) { secondPoint_ = p; }

    // Radians; a leg of zero length fails with invalid operation.
    double Measurement() const override;
    // Leaves the block empty.
    void UpdateBlock() override { createBlock(); }

    std::string ObjectName() const override { return "DIMENSION"; }
    document::ObjectType GetObjectType() const override
    {
        return document::ObjectType::DIMENSION_ANG_3_Pt;
    }
    std::string SubclassMarker() const override { return "AcDb3PointAngularDimension"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.DimensionAngular3Pt"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<DimensionAngular3Pt>(new DimensionAngular3Pt(*this));
    }

    void ApplyTransform(const math::Transform &transform) override;
    math::BoundingBox GetBoundingBox() const override;

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    DimensionAngular3Pt(const DimensionAngular3Pt &other) = default;

private:
    math::XYZ angleVertex_{0, 0, 0};
    math::XYZ firstPoint_{0, 0, 0};
    math::XYZ secondPoint_{0, 0, 0};
};

// Arc-length dimension (ARC_DIMENSION, marker AcDbArcDimension).
class DimensionArc : public Dimension, public document::IDxfClassDefined {
public:
    DimensionArc();

    math::XYZ FirstPoint() const { return firstPoint_; }
    void SetFirstPoint(const math::XYZ &p) { firstPoint_ = p; }
    math::XYZ SecondPoint() const { return secondPoint_; }
    void SetSecondPoint(const math::XYZ &p) { secondPoint_ = p; }
    math::XYZ Center() const { return center_; }
    void SetCenter(const math::XYZ &p) { center_ = p; }
    math::XYZ LeaderPoint1() const { return leaderPoint1_; }
    void SetLeaderPoint1(const math::XYZ &p) { leaderPoint1_ = p; }
    math::XYZ LeaderPoint2() const { return leaderPoint2_; }
    void SetLeaderPoint2(const math::XYZ &p) { leaderPoint2_ = p; }
    double StartAngle() const { return startAngle_; }
    void SetStartAngle(double value) { startAngle_ = value; }
    double EndAngle() const { return endAngle_; }
    void SetEndAngle(double value) { endAngle_ = value; }
    bool IsPartial() const { return isPartial_; }
    void SetIsPartial(bool value) { isPartial_ = value; }
    bool HasLeader() const { return hasLeader_; }
    void SetHasLeader(bool value) { hasLeader_ = value; }

    // The arc length from the first to the second point about the centre.
    double Measurement() const override;
    // Leaves the block empty.
    void UpdateBlock() override { createBlock(); }

    std::string ObjectName() const override { return "ARC_DIMENSION"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::UNLISTED; }
    std::string SubclassMarker() const override { return "AcDbArcDimension"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.DimensionArc"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<DimensionArc>(new DimensionArc(*this));
    }
    std::shared_ptr<document::DxfClass> GetDxfClass() const override;

    void ApplyTransform(const math::Transform &transform) override;
    math::BoundingBox GetBoundingBox() const override;

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    DimensionArc(const DimensionArc &other) = default;
    // The arc length is a length.
    bool measuresAngle() const override { return false; }

private:
    math::XYZ firstPoint_{0, 0, 0};
    math::XYZ secondPoint_{0, 0, 0};
    math::XYZ center_{0, 0, 0};
    math::XYZ leaderPoint1_{0, 0, 0};
    math::XYZ leaderPoint2_{0, 0, 0};
    double startAngle_ = 0;
    double endAngle_ = 0;
    bool isPartial_ = false;
    bool hasLeader_ = false;
};

// Diameter dimension (marker AcDbDiametricDimension): the definition point and AngleVertex
// are opposite points of the curve.
class DimensionDiameter : public Dimension {
public:
    DimensionDiameter();

    math::XYZ AngleVertex() const { return angleVertex_; }
    void SetAngleVertex(const math::XYZ &p) { angleVertex_ = p; }
    double LeaderLength() const { return leaderLength_; }
    void SetLeaderLength(double value) { leaderLength_ = value; }
    // The midpoint of AngleVertex and the definition point.
    math::XYZ Center() const;

    double Measurement() const override;
    void UpdateBlock() override;

    std::string ObjectName() const override { return "DIMENSION"; }
    document::ObjectType GetObjectType() const override
    {
        return document::ObjectType::DIMENSION_DIAMETER;
    }
    std::string SubclassMarker() const override { return "AcDbDiametricDimension"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.DimensionDiameter"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<DimensionDiameter>(new DimensionDiameter(*this));
    }

    void ApplyTransform(const math::Transform &transform) override;
    // The box of the definition point and AngleVertex.
    math::BoundingBox GetBoundingBox() const override;

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    DimensionDiameter(const DimensionDiameter &other) = default;

private:
    math::XYZ angleVertex_{0, 0, 0};
    double leaderLength_ = 0;
};

// Radius dimension (marker AcDbRadialDimension): the definition point is the centre,
// AngleVertex a point on the curve.
class DimensionRadius : public Dimension {
public:
    DimensionRadius();

    math::XYZ AngleVertex() const { return angleVertex_; }
    void SetAngleVertex(const math::XYZ &p) { angleVertex_ = p; }
    double LeaderLength() const { return leaderLength_; }
    void SetLeaderLength(double value) { leaderLength_ = value; }

    double Measurement() const override;
    void UpdateBlock() override;

    std::string ObjectName() const override { return "DIMENSION"; }
    document::ObjectType GetObjectType() const override
    {
        return document::ObjectType::DIMENSION_RADIUS;
    }
    std::string SubclassMarker() const override { return "AcDbRadialDimension"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.DimensionRadius"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<DimensionRadius>(new DimensionRadius(*this));
    }

    void ApplyTransform(const math::Transform &transform) override;
    // The box of the definition point and AngleVertex.
    math::BoundingBox GetBoundingBox() const override;

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    DimensionRadius(const DimensionRadius &other) = default;

private:
    math::XYZ angleVertex_{0, 0, 0};
    double leaderLength_ = 0;
};

// Ordinate dimension (marker AcDbOrdinateDimension): the X or Y distance of a feature from
// the definition point, measured along the horizontal direction.
class DimensionOrdinate : public Dimension {
public:
    DimensionOrdinate();

    math::XYZ FeatureLocation() const { return featureLocation_; }
    void SetFeatureLocation(const math::XYZ &p) { featureLocation_ = p; }
    math::XYZ LeaderEndpoint() const { return leaderEndpoint_; }
    void SetLeaderEndpoint(const math::XYZ &p) { leaderEndpoint_ = p; }
    // Flag 64: measures X (else Y).
    bool IsOrdinateTypeX() const;
    void SetIsOrdinateTypeX(bool value);

    double Measurement() const override;
    void UpdateBlock() override;

    std::string ObjectName() const override { return "DIMENSION"; }
    document::ObjectType GetObjectType() const override
    {
        return document::ObjectType::DIMENSION_ORDINATE;
    }
    std::string SubclassMarker() const override { return "AcDbOrdinateDimension"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.DimensionOrdinate"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<DimensionOrdinate>(new DimensionOrdinate(*this));
    }

    void ApplyTransform(const math::Transform &transform) override;
    math::BoundingBox GetBoundingBox() const override;

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    DimensionOrdinate(const DimensionOrdinate &other) = default;

private:
    math::XYZ featureLocation_{0, 0, 0};
    math::XYZ leaderEndpoint_{0, 0, 0};
};

} // namespace ostrel::entities
