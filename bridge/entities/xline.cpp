/*
 * Updates an XLINE in place, sending point and direction through separate transform calls.
 */
#include "entities/xline.h"

namespace ostrel::entities {

void XLine::ApplyTransform(const math::Transform &transform)
{
    firstPoint_ = transform.ApplyTransform(firstPoint_);
    direction_ = transformDirection(transform, direction_);
}

} // namespace ostrel::entities
