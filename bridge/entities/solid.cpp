/*
 * Maps a solid's corners between the plane of its normal and world space.
 */
#include "entities/solid.h"

#include "math/math_helper.h"

namespace ostrel::entities {

void Solid::ApplyTransform(const math::Transform &transform)
{
    // The old normal stays in normal_ until the corners are done, because the matrices need both
    // the old and the new plane.
    const math::XYZ newNormal = transformNormal(transform, normal_);
    math::Matrix3 planeToWorld, worldToPlane;
    getWorldMatrix(transform, normal_, newNormal, planeToWorld, worldToPlane);
    for (math::XYZ &c : corners_)
        c = math::MathHelper::FixZero(applyWorldMatrix(c, transform, planeToWorld, worldToPlane));
    normal_ = newNormal;
}

math::BoundingBox Solid::GetBoundingBox() const
{
    // Transposing the axis matrix inverts it, giving plane to world.
    const math::Matrix3 toWorld = math::Matrix3::ArbitraryAxis(normal_).Transpose();
    return math::BoundingBox::FromPoints(
        {toWorld * corners_[0], toWorld * corners_[1], toWorld * corners_[2], toWorld * corners_[3]});
}

} // namespace ostrel::entities
