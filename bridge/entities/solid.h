// The filled quadrilateral.
#pragma once

#include "entities/entity.h"

namespace ostrel::entities {

// A filled area through four corners in the plane of its normal, in object coordinates of
// the normal as DXF stores them (SOLID, marker AcDbTrace).
class Solid : public Entity {
public:
    Solid() = default;
    Solid(const math::XYZ &first, const math::XYZ &second, const math::XYZ &third,
          const math::XYZ &fourth)
        : corners_{first, second, third, fourth}
    {
    }
    // A triangle: the fourth corner equals the third.
    Solid(const math::XYZ &first, const math::XYZ &second, const math::XYZ &third)
        : Solid(first, second, third, third)
    {
    }

    double Thickness() const { return thickness_; }
    void SetThickness(double t) { thickness_ = t; }
    math::XYZ FirstCorner() const { return corners_[0]; }
    void SetFirstCorner(const math::XYZ &p) { corners_[0] = p; }
    math::XYZ SecondCorner() const { return corners_[1]; }
    void SetSecondCorner(const math::XYZ &p) { corners_[1] = p; }
    math::XYZ ThirdCorner() const { return corners_[2]; }
    void SetThirdCorner(const math::XYZ &p) { corners_[2] = p; }
    math::XYZ FourthCorner() const { return corners_[3]; }
    void SetFourthCorner(const math::XYZ &p) { corners_[3] = p; }
    math::XYZ Normal() const { return normal_; }
    void SetNormal(const math::XYZ &n) { normal_ = n; }

    std::string ObjectName() const override { return "SOLID"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::SOLID; }
    std::string SubclassMarker() const override { return "AcDbTrace"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.Solid"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<Solid>(new Solid(*this));
    }

    // The normal follows the transform and the corners go through it into the plane of the
    // new normal; the thickness stays.
    void ApplyTransform(const math::Transform &transform) override;
    // The box of the corners in world coordinates.
    math::BoundingBox GetBoundingBox() const override;

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    Solid(const Solid &) = default;
    bool HasZeroNormal() const override { return normal_ == math::XYZ::Zero; }

private:
    double thickness_ = 0;
    math::XYZ corners_[4] = {};
    math::XYZ normal_{0, 0, 1};
};

// The same area read from a TRACE record, written back under that name.
class Trace : public Solid {
public:
    Trace() = default;

    std::string ObjectName() const override { return "TRACE"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::TRACE; }
    std::string QualifiedName() const override { return "Ostrel.Entities.Trace"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<Trace>(new Trace(*this));
    }

protected:
    Trace(const Trace &) = default;
};

} // namespace ostrel::entities
