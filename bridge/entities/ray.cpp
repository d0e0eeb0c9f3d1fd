/*
 * Carries a ray through a transform in place, start point and direction separately.
 */
#include "entities/ray.h"

namespace ostrel::entities {

void Ray::ApplyTransform(const math::Transform &transform)
{
    startPoint_ = transform.ApplyTransform(startPoint_);
    direction_ = transformDirection(transform, direction_);
}

} // namespace ostrel::entities
