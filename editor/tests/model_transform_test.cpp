// Transformed copies: mirror, scale, rotation and plane-tilting transforms by entity kind.
#include <gtest/gtest.h>

#include <cmath>

#include "model/entity_transform.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/pline_fit.h"

namespace {

// Each test builds a record with entity_init, passes it through entity_clone_transformed and
// checks the fields of the returned copy, so a transform is judged by how it rewrites angles,
// axes, bulges and normals for each kind of entity. The matrices come from the two helpers here,
// which start from the identity and overwrite a few entries, or from xform_insert_2d. Copies that
// hold side, fit, vertex or preserved data are destroyed before m takes the next copy or the test
// ends.
constexpr double kPi = 3.14159265358979323846;

Xform scale(double sx, double sy)
{
    Xform t;
    xform_identity(&t);
    t.m[0] = sx;
    t.m[3] = sy;
    return t;
}

// Turns y into cos·y − sin·z (m[3], m[9]) and z into sin·y + cos·z (m[11], m[6]). At 90 degrees
// world Y lands on world Z and world Z on −Y.
Xform rotation_x(double deg)
{
    double a = deg * kPi / 180;
    Xform t;
    xform_identity(&t);
    t.m[3] = std::cos(a);
    t.m[9] = -std::sin(a);
    t.m[11] = std::sin(a);
    t.m[6] = std::cos(a);
    // The matrix is filled in by hand, so the flag saying that it leaves the XY plane has to be
    // set by hand too.
    t.tilts_plane = 1;
    return t;
}

} // namespace

TEST(EntityTransform, MirrorAndScaleTable)
{
    // Arc from 0 sweeping a quarter turn, mirrored about the Y axis.
    EntityRecord arc = entity_init(ENTITY_ARC, 0);
    arc.radius = 2;
    arc.sweep = kPi / 2;
    // Negating x turns an angle a into pi − a, so the start moves from 0 to pi. The
    // counterclockwise quarter becomes clockwise, hence the negative sweep; the radius ignores the
    // sign of the scale.
    EntityRecord m = entity_clone_transformed(&arc, scale(-1, 1));
    EXPECT_NEAR(m.start_angle, kPi, 1e-12);
    EXPECT_NEAR(m.sweep, -kPi / 2, 1e-12);
    EXPECT_DOUBLE_EQ(m.radius, 2);

    // Insert at 30 degrees mirrored about the X axis.
    EntityRecord ins = entity_init(ENTITY_INSERT, 0);
    ins.rotation = 30;
    // A reflection cannot be written as a rotation alone, so the copy carries it as scale_y = −1
    // and turns the angle from 30 to −30.
    m = entity_clone_transformed(&ins, scale(1, -1));
    EXPECT_DOUBLE_EQ(m.side->scale_y, -1);
    EXPECT_DOUBLE_EQ(m.side->scale_x, 1);
    EXPECT_NEAR(m.rotation, -30, 1e-12);
    entity_destroy(&m);

    // Circle under a non-uniform scale becomes an ellipse.
    EntityRecord circle = entity_init(ENTITY_CIRCLE, 0);
    circle.radius = 3;
    circle.p0 = Vec3{1, 1, 0};
    // The centre (1,1) goes to (2,1). The radius 3 splits into two axis vectors, (6,0) in p1 and
    // (0,3) in p2, with a full sweep from 0.
    m = entity_clone_transformed(&circle, scale(2, 1));
    EXPECT_EQ(m.type, ENTITY_ELLIPSE);
    EXPECT_DOUBLE_EQ(m.p1.x, 6);
    EXPECT_DOUBLE_EQ(m.p1.y, 0);
    EXPECT_DOUBLE_EQ(m.p2.x, 0);
    EXPECT_DOUBLE_EQ(m.p2.y, 3);
    EXPECT_DOUBLE_EQ(m.p0.x, 2);
    EXPECT_DOUBLE_EQ(m.start_angle, 0);
    EXPECT_DOUBLE_EQ(m.sweep, 2 * kPi);
    m = entity_clone_transformed(&circle, scale(2, 2));
    EXPECT_EQ(m.type, ENTITY_CIRCLE);
    EXPECT_DOUBLE_EQ(m.radius, 6);

    // Polyline bulge under a mirror, with its fit control bulges.
    EntityRecord pl = entity_init(ENTITY_POLYLINE, 0);
    entity_set_vertex_count(&pl, 2);
    // The fourth number of a Vertex4 is the bulge. Its sign gives the turning direction, so a
    // mirror must negate it here and in the fit control points alike.
    pl.vertices[0] = Vertex4{0, 0, 0, 0.5};
    pl.vertices[1] = Vertex4{1, 0, 0, 0};
    pl.fit = static_cast<PlineFitData *>(mem_calloc_checked(1, sizeof(PlineFitData)));
    pl.fit->control_count = 1;
    pl.fit->control = static_cast<Vertex4 *>(mem_calloc_checked(1, sizeof(Vertex4)));
    pl.fit->control[0] = Vertex4{1, 0, 0, 0.25};
    pl.fit->record_count = 1;
    pl.fit->records = static_cast<PlineVertexData *>(mem_calloc_checked(1, sizeof(PlineVertexData)));
    pl.fit->records[0].start_width = 1;
    m = entity_clone_transformed(&pl, scale(-1, 1));
    EXPECT_DOUBLE_EQ(m.vertices[0].w, -0.5);
    EXPECT_DOUBLE_EQ(m.vertices[1].x, -1);
    EXPECT_DOUBLE_EQ(m.fit->control[0].w, -0.25);
    EXPECT_DOUBLE_EQ(m.fit->control[0].x, -1);
    EXPECT_DOUBLE_EQ(pl.vertices[0].w, 0.5);  // source untouched
    entity_destroy(&m);
    // Widths are lengths, so the uniform scale of 2 takes start_width from 1 to 2.
    m = entity_clone_transformed(&pl, scale(2, 2));
    EXPECT_DOUBLE_EQ(m.fit->records[0].start_width, 2);
    entity_destroy(&m);
    entity_destroy(&pl);
}

TEST(EntityTransform, TextInsertViewportProxy)
{
    EntityRecord text = entity_init(ENTITY_TEXT, 0);
    EntityRecord m = entity_clone_transformed(&text, scale(3, 3));
    // The height set by entity_init is 2.5, and 2.5 × 3 = 7.5.
    EXPECT_DOUBLE_EQ(m.text_height, 7.5);
    Xform rot = xform_insert_2d(1, 1, 90, Vec3{0, 0, 0}, Vec3{0, 0, 0});
    m = entity_clone_transformed(&text, rot);
    // Text rotation is kept in degrees, whereas the arc angles above are in radians.
    EXPECT_NEAR(m.rotation, 90, 1e-12);

    EntityRecord vp = entity_init(ENTITY_VIEWPORT, 0);
    vp.side.edit()->vp_width = 10;
    vp.side.edit()->vp_height = 5;
    vp.side.edit()->view_height = 50;
    m = entity_clone_transformed(&vp, scale(2, 2));
    EXPECT_DOUBLE_EQ(m.side->vp_width, 20);
    EXPECT_DOUBLE_EQ(m.side->vp_height, 10);
    // The view height must grow with the frame, from 50 to 100, or the scale shown in the viewport
    // would change; the ratio stays 50 / 5 = 10.
    EXPECT_DOUBLE_EQ(m.side->view_height / m.side->vp_height, vp.side->view_height / vp.side->vp_height);
    entity_destroy(&m);
    entity_destroy(&vp);

    Xform move;
    xform_identity(&move);
    move.m[4] = 5;
    EntityRecord proxy = entity_init(ENTITY_PROXY, 0);
    proxy.p0 = Vec3{1, 2, 3};
    m = entity_clone_transformed(&proxy, move);
    // A proxy is not moved: x stays 1 although the matrix adds 5.
    EXPECT_DOUBLE_EQ(m.p0.x, 1);
    EntityRecord circle = entity_init(ENTITY_CIRCLE, 0);
    circle.radius = 4;
    m = entity_clone_transformed(&circle, move);
    EXPECT_DOUBLE_EQ(m.p0.x, 5);
    EXPECT_DOUBLE_EQ(m.radius, 4);

    EntityRecord ray = entity_init(ENTITY_RAY, 0);
    ray.p1 = Vec3{1, 0, 0};
    m = entity_clone_transformed(&ray, move);
    EXPECT_DOUBLE_EQ(m.p1.x, 1);  // a direction ignores the move
    EXPECT_DOUBLE_EQ(m.p0.x, 5);
}

TEST(EntityTransform, DimensionMirrorFlipsNormal)
{
    EntityRecord dim = entity_init(ENTITY_DIMENSION, 0);
    dim.p0 = Vec3{0, 0, 0};
    dim.p1 = Vec3{10, 0, 0};
    dim.p2 = Vec3{5, 5, 0};
    dim.text_moved = 1;
    dim.side.edit()->def_point2 = Vec3{1, 1, 0};
    EntityRecord m = entity_clone_transformed(&dim, scale(1, -1));
    EXPECT_DOUBLE_EQ(m.p2.y, -5);
    EXPECT_DOUBLE_EQ(m.side->def_point2.y, -1);
    // The mirror is also recorded by reversing the normal, besides negating y in the definition
    // points.
    EXPECT_NEAR(m.normal.z, -1, 1e-12);
    EXPECT_DOUBLE_EQ(vec3_length(m.side->dim_direction), 0);  // a default direction stays default
    entity_destroy(&m);
    entity_destroy(&dim);
}

TEST(EntityTransform, TiltingRotationOfText)
{
    EntityRecord text = entity_init(ENTITY_TEXT, 0);
    text.preserved = preserved_new("TEXT");
    // Starts at 1, so the 0 found in the copy below can only come from the transform.
    text.preserved->verbatim = 1;
    EntityRecord m = entity_clone_transformed(&text, rotation_x(90));
    // The default normal (0,0,1) is carried to (0,−1,0).
    EXPECT_NEAR(m.normal.x, 0, 1e-12);
    EXPECT_NEAR(m.normal.y, -1, 1e-12);
    EXPECT_NEAR(m.normal.z, 0, 1e-12);
    Vec3 x, y;
    // Text direction is checked against the OCS axes of the new normal. World X lies on the
    // rotation axis and does not move, so the angle measured from OCS X stays 0.
    ocs_axes_from_normal(m.normal, &x, &y);
    EXPECT_NEAR(vec3_distance(m.p1, x), 0, 1e-12);
    EXPECT_NEAR(vec3_distance(m.p2, y), 0, 1e-12);
    EXPECT_NEAR(m.rotation, 0, 1e-9);
    EXPECT_EQ(m.preserved->verbatim, 0);
    entity_destroy(&m);
    entity_destroy(&text);

    // An arc's start direction follows the rotation into the new OCS.
    EntityRecord arc = entity_init(ENTITY_ARC, 0);
    arc.radius = 1;
    arc.start_angle = kPi / 2;  // pointing along world Y
    m = entity_clone_transformed(&arc, rotation_x(90));
    ocs_axes_from_normal(m.normal, &x, &y);
    // Turns the start angle back into a world vector, so the check covers normal and angle
    // together.
    Vec3 dir = vec3_add(vec3_scale(std::cos(m.start_angle), x), vec3_scale(std::sin(m.start_angle), y));
    EXPECT_NEAR(dir.z, 1, 1e-12);  // world Y turned about X by 90 degrees is world Z
    EXPECT_DOUBLE_EQ(m.radius, 1);
}
