/*
 * Text form and in-place transform shared by the vertex kinds, both working from the location.
 */
#include "entities/vertex.h"

namespace ostrel::entities {

std::string Vertex::ToString() const { return ObjectName() + "|" + location_.ToString(); }

void Vertex::ApplyTransform(const math::Transform &transform)
{
    location_ = transform.ApplyTransform(location_);
}

} // namespace ostrel::entities
