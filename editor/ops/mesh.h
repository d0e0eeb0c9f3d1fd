// MESH triangle arrays: independent triangles, three vertices each, the edge flag in w, and the
// vector helpers of the surface generators.
#pragma once

#include <cstdint>

#include "model/entity.h"

// Triangle flags: vertex 0 (edge 0-1) or vertex 2 (edge 2-0) gets w = -1; other bits do nothing.
constexpr unsigned MESH_EDGE_HIDE_FIRST = 1;
constexpr unsigned MESH_EDGE_HIDE_LAST = 4;
// Smallest doubled area of a triangle that the checked append keeps.
constexpr double kMeshDegenerateArea = 1e-12;
// Grid sizes of mesh_grid and 3DMESH.
constexpr int32_t kMeshGridMin = 2;
constexpr int32_t kMeshGridMax = 64;

// Appends (a, b, c) unless |(b - a) x (c - a)| is below 1e-12.
void mesh_add_triangle_checked(EntityRecord *mesh, unsigned flags, Vec3 a, Vec3 b, Vec3 c);
// Appends (a, b, c) without the degeneracy test. The array grows geometrically; mesh_trim
// brings it back to exactly vertex_count.
void mesh_add_triangle(EntityRecord *mesh, unsigned flags, Vec3 a, Vec3 b, Vec3 c);
// Appends the quad a, b, c, d as (a, b, c) flags 4 and (a, c, d) flags 1 (checked or not).
void mesh_add_quad(EntityRecord *mesh, bool checked, Vec3 a, Vec3 b, Vec3 c, Vec3 d);
// Releases the spare room left by the appends.
void mesh_trim(EntityRecord *mesh);
// Turns every complete triangle round in place; each edge keeps its visibility.
void mesh_reverse_winding(Vertex4 *vertices, uint64_t count);
// Triangles of an m x n grid of points (row after row), 2 <= m, n <= 64; else an empty MESH.
EntityRecord mesh_grid(const Vec3 *points, int32_t m, int32_t n, int32_t layer);

// Unit vector; a length of 1e-12 or less gives (0, 0, 0).
Vec3 vec3_normalize(Vec3 v);
// v turned right-handed about the unit axis k through the angle t (radians).
Vec3 vec3_rotate_axis(Vec3 v, Vec3 k, double t);
// v turned by the smallest rotation taking the unit direction f to the unit direction t.
Vec3 vec3_rotate_between(Vec3 v, Vec3 f, Vec3 t);
