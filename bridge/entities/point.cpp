#include "entities/point.h"

namespace ostrel::entities {

void Point::ApplyTransform(const math::Transform &transform)
{
    location_ = transform.ApplyTransform(location_);
    normal_ = transformNormal(transform, normal_);
}

} // namespace ostrel::entities
