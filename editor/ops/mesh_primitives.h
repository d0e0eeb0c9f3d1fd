// Mesh primitives: BOX, WEDGE, SPHERE, CYLINDER, CONE, CONEFRUSTUM, DOME, DISH, PYRAMID,
// PYRAMIDFRUSTUM, TORUS and TUBE. Pure generators: each returns a new MESH by value; counts or
// sizes out of range give a MESH without vertices.
#pragma once

#include <cstdint>

#include "model/entity.h"

constexpr int32_t kPrimitiveSegmentsMin = 3;
constexpr int32_t kPrimitiveSegmentsMax = 256;
constexpr int32_t kPyramidSidesMin = 3;
constexpr int32_t kPyramidSidesMax = 64;

EntityRecord mesh_box(int32_t layer, Vec3 corner1, Vec3 corner2);
EntityRecord mesh_wedge(int32_t layer, Vec3 corner1, Vec3 corner2);
// S 3..256, R 2..256.
EntityRecord mesh_sphere(int32_t layer, int32_t segments, int32_t rings, double radius, Vec3 centre);
// Cylinder (r1 = r0), cone (r1 = 0) or frustum; S 3..256, stacks 1..256; h < 0 builds downwards.
EntityRecord mesh_cone(int32_t layer, int32_t segments, int32_t stacks, double r0, double r1, double height,
                       Vec3 centre);
// Upper (dish 0) or lower (dish 1) half sphere, open at the base; S 3..256, R 2..256.
EntityRecord mesh_dome(uint8_t dish, int32_t layer, int32_t segments, int32_t rings, double radius, Vec3 centre);
// Pyramid (r1 = 0) or frustum; N 3..64, r0 > 0, r1 >= 0, |h| >= 1e-12.
EntityRecord mesh_pyramid(int32_t sides, int32_t layer, double r0, double r1, double height, Vec3 centre);
// S 3..256, T 2..256.
EntityRecord mesh_torus(int32_t layer, int32_t segments, int32_t sides, double major, double minor, Vec3 centre);
// S 3..256, 0 < ri < ro, |h| >= 1e-12.
EntityRecord mesh_tube(int32_t layer, int32_t segments, double ro, double ri, double height, Vec3 centre);

// Fixed-resolution variants of the Primitives dialog.
EntityRecord mesh_sphere_default(int32_t layer, double radius, Vec3 centre);
EntityRecord mesh_cone_default(int32_t layer, double r0, double r1, double height, Vec3 centre);
EntityRecord mesh_dome_default(uint8_t dish, int32_t layer, double radius, Vec3 centre);
EntityRecord mesh_torus_default(int32_t layer, double major, double minor, Vec3 centre);
EntityRecord mesh_tube_default(int32_t layer, double ro, double ri, double height, Vec3 centre);
