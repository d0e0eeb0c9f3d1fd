/*
 * Moves a face by its four stored corners and boxes those corners, so triangles need no special
 * case.
 */
#include "entities/face3d.h"

namespace ostrel::entities {

void Face3D::ApplyTransform(const math::Transform &transform)
{
    for (math::XYZ &c : corners_) c = transform.ApplyTransform(c);
}

math::BoundingBox Face3D::GetBoundingBox() const
{
    return math::BoundingBox::FromPoints({corners_[0], corners_[1], corners_[2], corners_[3]});
}

} // namespace ostrel::entities
