// Vectors, affine transforms, object and user coordinate systems, view projections, bulge arcs.
#pragma once

#include <cstdint>

struct EntityRecord;
struct BlockDefinition;

// Three doubles: a point or a direction.
struct Vec3 {
    double x, y, z;
};

// A polyline or mesh vertex; w is the bulge (polylines) or the edge-visibility mark (3DFACE, MESH).
struct Vertex4 {
    double x, y, z, w;
};

// Affine 3D transform: x' = m0 x + m2 y + m8 z + m4, y' = m1 x + m3 y + m9 z + m5,
// z' = m10 x + m11 y + m6 z + m7; tilts_plane marks transforms that may turn the drawing plane.
struct Xform {
    double m[12];
    uint8_t tilts_plane;
};

Vec3 vec3_set(double x, double y, double z);          // the vector (x, y, z)
Vec3 vec3_add(Vec3 a, Vec3 b);                        // a + b
Vec3 vec3_sub(Vec3 a, Vec3 b);                        // a - b
Vec3 vec3_scale(double s, Vec3 a);                    // s a
double vec3_dot(Vec3 a, Vec3 b);                      // a . b
Vec3 vec3_cross(Vec3 a, Vec3 b);                      // a x b
double vec3_length(Vec3 a);                           // |a|
double vec3_distance(Vec3 a, Vec3 b);                 // |a - b|

// Sets the identity (m0 = m3 = m6 = 1, flag 0).
void xform_identity(Xform *t);
// The transform that applies b first and then a; the flag is a's or b's.
Xform xform_compose(const Xform *a, const Xform *b);
// The transformed point.
Vec3 xform_apply(const Xform *t, Vec3 p);
// The transformed direction: T(v) - T(0).
Vec3 xform_apply_vector(const Xform *t, Vec3 v);
// Planar block placement: scale, rotate (degrees) about base, move base onto insertion; z shifted.
Xform xform_insert_2d(double sx, double sy, double rotation_deg, Vec3 insertion, Vec3 base);
// Block-to-world transform of an INSERT record placing the given block.
Xform xform_for_insert(const EntityRecord *insert, const BlockDefinition *block);
// True when the 2D part keeps shapes (uniform scale, rotation, optional mirror).
bool xform_is_similarity(double m0, double m1, double m2, double m3);

// OCS X and Y axes of a normal by the arbitrary-axis rule.
void ocs_axes_from_normal(Vec3 normal, Vec3 *x_axis, Vec3 *y_axis);
// World point of (x, y) given in a text or block frame (origin p0, axes p1/p2, rotation).
Vec3 entity_local_to_wcs(const EntityRecord *e, double x, double y);
// World point of UCS point (u, v, w) for the frame origin, X and Y (Z = X x Y).
Vec3 ucs_frame_to_wcs(Vec3 origin, Vec3 x_axis, Vec3 y_axis, Vec3 p);
// UCS point of world point p for the frame origin, X and Y (Z = X x Y).
Vec3 wcs_to_ucs_frame(Vec3 origin, Vec3 x_axis, Vec3 y_axis, Vec3 p);
// Point converted from the Document's UCS (ucs_origin, ucs_x_axis, ucs_y_axis) to world coordinates.
template <class Doc> Vec3 ucs_to_wcs(const Doc *doc, Vec3 p)
{
    return ucs_frame_to_wcs(doc->ucs_origin, doc->ucs_x_axis, doc->ucs_y_axis, p);
}
// Point converted from world coordinates to the Document's UCS.
template <class Doc> Vec3 wcs_to_ucs(const Doc *doc, Vec3 p)
{
    return wcs_to_ucs_frame(doc->ucs_origin, doc->ucs_x_axis, doc->ucs_y_axis, p);
}

// (u, v, 0) view coordinates of a world point under a view code.
Vec3 view_project(int32_t view_code, Vec3 p);
// The world point of view coordinates (u, v, w); only custom views use w.
Vec3 view_unproject(int32_t view_code, Vec3 uvw);
// Right, up and towards-the-viewer axes of a view code (view codes module).
void view_basis(int32_t view_code, Vec3 *right, Vec3 *up, Vec3 *direction);

// ARC of a bulge segment from v to next (XY plane); false for a tiny bulge or chord.
bool arc_from_bulge(EntityRecord *arc, Vertex4 v, Vertex4 next);
// ARC of a bulge segment lying in the plane of normal; false as arc_from_bulge.
bool arc_from_bulge_ocs(EntityRecord *arc, Vertex4 v, Vertex4 next, Vec3 normal);
// Shortest distance from p to the segment a-b.
double point_segment_distance(Vec3 p, Vec3 a, Vec3 b);
