/*
 * Moves the two end points of a wall by a transform and answers a request for its bounding box
 * with an exception.
 */
#include "entities/aec_wall.h"

#include "io/cad_exception.h"

namespace ostrel::entities {

void Wall::ApplyTransform(const math::Transform &transform)
{
    startPoint_ = transform.ApplyTransform(startPoint_);
    endPoint_ = transform.ApplyTransform(endPoint_);
}

math::BoundingBox Wall::GetBoundingBox() const
{
    throw CadException(ErrorKind::NotImplemented, "The bounding box of a wall is not implemented.");
}

} // namespace ostrel::entities
