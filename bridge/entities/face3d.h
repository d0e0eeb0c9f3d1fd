// The three- or four-sided face.
#pragma once

#include "entities/entity.h"

namespace ostrel::entities {

// Edges drawn invisible; a set bit hides that edge.
enum class InvisibleEdgeFlags : int32_t {
    None = 0,
    First = 1,
    Second = 2,
    Third = 4,
    Fourth = 8,
};

// A face through four world corners, the fourth equal to the third for a triangle (3DFACE,
// marker AcDbFace).
class Face3D : public Entity {
public:
    Face3D() = default;

    InvisibleEdgeFlags Flags() const { return flags_; }
    void SetFlags(InvisibleEdgeFlags flags) { flags_ = flags; }
    math::XYZ FirstCorner() const { return corners_[0]; }
    void SetFirstCorner(const math::XYZ &p) { corners_[0] = p; }
    math::XYZ SecondCorner() const { return corners_[1]; }
    void SetSecondCorner(const math::XYZ &p) { corners_[1] = p; }
    math::XYZ ThirdCorner() const { return corners_[2]; }
    void SetThirdCorner(const math::XYZ &p) { corners_[2] = p; }
    math::XYZ FourthCorner() const { return corners_[3]; }
    void SetFourthCorner(const math::XYZ &p) { corners_[3] = p; }

    std::string ObjectName() const override { return "3DFACE"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::FACE3D; }
    std::string SubclassMarker() const override { return "AcDbFace"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.Face3D"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<Face3D>(new Face3D(*this));
    }

    // Each corner as a point.
    void ApplyTransform(const math::Transform &transform) override;
    math::BoundingBox GetBoundingBox() const override;

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    Face3D(const Face3D &) = default;

private:
    InvisibleEdgeFlags flags_ = InvisibleEdgeFlags::None;
    math::XYZ corners_[4] = {};
};

} // namespace ostrel::entities
