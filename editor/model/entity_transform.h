// Transformed deep copies of entities (move, rotate, scale, mirror, 3D rotation).
#pragma once

#include "model/entity.h"

// A deep copy with its geometry put through t; keeps the source's handle.
EntityRecord entity_clone_transformed(const EntityRecord *e, const Xform &t);
// The same done in place on a record without a hatch, with the same geometry and groups; the
// sub-entities it keeps keep their handles, and a kept record it shares is copied only when it
// holds geometry (written back verbatim, or sub-entities).
void entity_transform_in_place(EntityRecord *e, const Xform &t);
