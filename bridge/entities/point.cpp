/*
 * Carries a point entity through a transform, location first, then the plane normal.
 */
#include "entities/point.h"

namespace ostrel::entities {

void Point::ApplyTransform(const math::Transform &transform)
{
    location_ = transform.ApplyTransform(location_);
    SetNormal(transformNormal(transform, Normal()));
}

} // namespace ostrel::entities
