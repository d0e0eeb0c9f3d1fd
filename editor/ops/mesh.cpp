// MESH triangle arrays and the vector helpers of the surface generators.
#include "ops/mesh.h"

#include <cmath>
#include <cstdlib>
#include <malloc.h>

#include "model/memory.h"

namespace {

// Makes room for three more vertices: the block grows by doubling, so a large mesh costs a
// logarithmic number of reallocations; the usable size of the block is the capacity.
void reserve_three(EntityRecord *mesh)
{
    const uint64_t need = mesh->vertex_count + 3;
    // The capacity is not stored in the entity but asked of the allocator, so vertices must be
    // null or the start of a malloc block. An empty mesh gets room for 48 vertices; the append
    // that needs 51 asks for 96.
    const size_t have = mesh->vertices ? malloc_usable_size(mesh->vertices) / sizeof(Vertex4) : 0;
    if (need <= have) return;
    uint64_t cap = mesh->vertex_count * 2;
    if (cap < 48) cap = 48;
    if (cap < need) cap = need;
    mesh->vertices = static_cast<Vertex4 *>(mem_realloc_checked(mesh->vertices, cap * sizeof(Vertex4)));
}

Vertex4 v4(Vec3 p, double w) { return Vertex4{p.x, p.y, p.z, w}; }

}  // namespace

void mesh_add_triangle(EntityRecord *mesh, unsigned flags, Vec3 a, Vec3 b, Vec3 c)
{
    reserve_three(mesh);
    // Taken after the reserve, which may move the array. The w of a vertex governs the edge that
    // starts there; edge b-c has no flag and stays visible.
    Vertex4 *v = mesh->vertices + mesh->vertex_count;
    v[0] = v4(a, (flags & MESH_EDGE_HIDE_FIRST) ? -1.0 : 0.0);
    v[1] = v4(b, 0.0);
    v[2] = v4(c, (flags & MESH_EDGE_HIDE_LAST) ? -1.0 : 0.0);
    mesh->vertex_count += 3;
}

void mesh_add_triangle_checked(EntityRecord *mesh, unsigned flags, Vec3 a, Vec3 b, Vec3 c)
{
    if (vec3_length(vec3_cross(vec3_sub(b, a), vec3_sub(c, a))) < kMeshDegenerateArea) return;
    mesh_add_triangle(mesh, flags, a, b, c);
}

// Splits along the diagonal a-c and hides it in both halves, so only the outline shows. When
// checked, each half is tested alone: a quad with one collapsed side still gives one triangle.
void mesh_add_quad(EntityRecord *mesh, bool checked, Vec3 a, Vec3 b, Vec3 c, Vec3 d)
{
    if (checked) {
        mesh_add_triangle_checked(mesh, MESH_EDGE_HIDE_LAST, a, b, c);
        mesh_add_triangle_checked(mesh, MESH_EDGE_HIDE_FIRST, a, c, d);
    } else {
        mesh_add_triangle(mesh, MESH_EDGE_HIDE_LAST, a, b, c);
        mesh_add_triangle(mesh, MESH_EDGE_HIDE_FIRST, a, c, d);
    }
}

void mesh_trim(EntityRecord *mesh)
{
    if (!mesh->vertices) return;
    // An empty mesh is freed outright, which avoids a reallocation to size zero.
    if (mesh->vertex_count == 0) {
        free(mesh->vertices);
        mesh->vertices = nullptr;
        return;
    }
    mesh->vertices = static_cast<Vertex4 *>(mem_realloc_checked(mesh->vertices, mesh->vertex_count * sizeof(Vertex4)));
}

void mesh_reverse_winding(Vertex4 *vertices, uint64_t count)
{
    if (!vertices) return;
    for (uint64_t k = 0; k + 3 <= count; k += 3) {
        Vertex4 a = vertices[k], b = vertices[k + 1], c = vertices[k + 2];
        // The order becomes c, b, a, so the flags must follow their edges: c-b takes b's, b-a
        // takes a's, and a-c keeps c's.
        vertices[k] = Vertex4{c.x, c.y, c.z, b.w};
        vertices[k + 1] = Vertex4{b.x, b.y, b.z, a.w};
        vertices[k + 2] = Vertex4{a.x, a.y, a.z, c.w};
    }
}

EntityRecord mesh_grid(const Vec3 *points, int32_t m, int32_t n, int32_t layer)
{
    EntityRecord e = entity_init(ENTITY_MESH, layer);
    if (!points || m < kMeshGridMin || m > kMeshGridMax || n < kMeshGridMin || n > kMeshGridMax) return e;
    auto at = [&](int32_t i, int32_t j) { return points[(size_t)i * n + j]; };
    // Faces look along (j direction) x (i direction). Repeated grid points are allowed, as the
    // checked append drops the triangles they collapse.
    for (int32_t i = 0; i + 1 < m; ++i)
        for (int32_t j = 0; j + 1 < n; ++j)
            mesh_add_quad(&e, true, at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
    mesh_trim(&e);
    return e;
}

Vec3 vec3_normalize(Vec3 v)
{
    const double l = vec3_length(v);
    // Written as a negated test so that a NaN length also gives the zero vector.
    if (!(l > 1e-12)) return Vec3{0, 0, 0};
    return vec3_scale(1.0 / l, v);
}

Vec3 vec3_rotate_axis(Vec3 v, Vec3 k, double t)
{
    // Rodrigues' formula, valid only for a unit k: (1, 0, 0) about z by a quarter turn gives (0,
    // 1, 0).
    const double c = std::cos(t), s = std::sin(t);
    return vec3_add(vec3_add(vec3_scale(c, v), vec3_scale(s, vec3_cross(k, v))),
                    vec3_scale(vec3_dot(k, v) * (1.0 - c), k));
}

Vec3 vec3_rotate_between(Vec3 v, Vec3 f, Vec3 t)
{
    const Vec3 c = vec3_cross(f, t);
    const double s = vec3_length(c);
    double x = vec3_dot(f, t);
    if (x > 1) x = 1;
    if (x < -1) x = -1;
    // atan2 of sine and cosine stays accurate near 0 and 180 degrees, where acos alone loses
    // digits.
    if (s >= 1e-10) return vec3_rotate_axis(v, vec3_scale(1.0 / s, c), std::atan2(s, x));
    if (x > 0) return v;
    // Opposite directions leave the cross product without an axis, so any axis perpendicular to f
    // serves for the half turn.
    Vec3 ax, ay;
    ocs_axes_from_normal(f, &ax, &ay);
    return vec3_rotate_axis(v, ax, M_PI);
}
