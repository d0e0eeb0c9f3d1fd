// Closed-profile triangulation: planarity and self-crossing checks, then ear clipping.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/entity.h"

// ((b - a) x (c - a)) . n: positive when a, b, c turn counter-clockwise seen from the tip of n.
double tri_orientation(Vec3 a, Vec3 b, Vec3 c, Vec3 n);
// Fills the closed polygon (counter-clockwise about the unit normal n) with count - 2 triangles
// appended to the mesh, facing along n, or against n when reverse is set. False with a message;
// triangles appended before a failure stay in the mesh (callers discard it).
bool profile_triangulate(EntityRecord *mesh, const Vec3 *points, uint64_t count, uint8_t reverse, char *msg,
                         size_t msg_size, Vec3 n);
