// Transformed deep copies: per kind, which fields are points, directions, lengths and angles.
#include "model/entity_transform.h"

#include <cassert>
#include <cmath>
#include <utility>

#include "model/hatch_data.h"
#include "model/kept_records.h"
#include "model/pline_fit.h"

namespace {

// Puts one entity record through an affine transform, either on a fresh clone or in place. Both
// entry points pick transform_tilting or transform_planar by t.tilts_plane, and pass a second
// record, src, holding the values before the change, because some steps need old points, normals
// or angles after the record's own have been overwritten. Positions go through xform_apply;
// directions and axes go through xform_apply_vector, which leaves the translation out. Angles
// measured in an entity's plane are turned or measured again in its new plane.
constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

bool is_text_kind(EntityType t)
{
    return t == ENTITY_TEXT || t == ENTITY_MTEXT || t == ENTITY_ATTRIB || t == ENTITY_ATTDEF;
}

// Only the planar path asks this; transform_tilting moves the vertices of whatever kind it gets.
bool has_vertex_geometry(EntityType t)
{
    return t == ENTITY_POLYLINE || t == ENTITY_3DFACE || t == ENTITY_MESH || t == ENTITY_SPLINE ||
           t == ENTITY_LEADER || t == ENTITY_WIPEOUT;
}

// For a polyline w is the bulge, whose sign says to which side the segment curves. A mirror swaps
// the sides, so a half circle with bulge 1 must become -1; the caller asks for this only for
// mirrored polylines.
void transform_vertices(EntityRecord *c, const Xform *t, bool negate_bulge)
{
    for (uint64_t i = 0; i < c->vertex_count; ++i) {
        Vertex4 *v = &c->vertices[i];
        Vec3 p = xform_apply(t, Vec3{v->x, v->y, v->z});
        v->x = p.x;
        v->y = p.y;
        v->z = p.z;
        if (negate_bulge)
            v->w = -v->w;
    }
}

void regenerate_hatch(EntityRecord *c, const Xform *t)
{
    if (!c->hatch)
        return;
    // The origin moves as a point, while the two axes take only the linear part and so pick up
    // turn and scale but no shift. The frame is moved before hatch_regenerate is called.
    c->hatch->origin = xform_apply(t, c->hatch->origin);
    c->hatch->x_axis = xform_apply_vector(t, c->hatch->x_axis);
    c->hatch->y_axis = xform_apply_vector(t, c->hatch->y_axis);
    char msg[128];
    hatch_regenerate(c, msg, sizeof msg);
}

// Angle of a world direction in the OCS of a normal.
double angle_in_ocs(Vec3 dir, Vec3 normal)
{
    Vec3 x, y;
    ocs_axes_from_normal(normal, &x, &y);
    // atan2 needs only the ratio of the two dot products, so dir may have any non-zero length:
    // (0,2,0) against the normal (0,0,1) gives pi/2.
    return std::atan2(vec3_dot(dir, y), vec3_dot(dir, x));
}

// Scales, turn and mirroring of a planar transform, for the kinds that use them.
struct PlanarScales {
    double sx, sy, turn_deg;
    bool mirror;
};

// (m[0], m[1]) is the image of the X axis and (m[2], m[3]) that of the Y axis; their lengths are
// the scales, and a negative determinant means a mirror. Flipping X (m[0] = -1, m[3] = 1) gives sx
// = sy = 1, a turn of 180 degrees and mirror true.
PlanarScales planar_scales(const double *m)
{
    return PlanarScales{std::hypot(m[0], m[1]), std::hypot(m[2], m[3]), std::atan2(m[1], m[0]) * kRadToDeg,
                        m[0] * m[3] - m[1] * m[2] < 0};
}

// Spares the other kinds the hypot and atan2 calls. A kind whose branch in transform_planar reads
// sx, sy, turn_deg or mirror must be listed here, otherwise it gets zeros and its sizes collapse
// to 0.
bool uses_planar_scales(EntityType kind)
{
    return kind == ENTITY_VIEWPORT || kind == ENTITY_POLYLINE || kind == ENTITY_CIRCLE || kind == ENTITY_ARC ||
           is_text_kind(kind) || kind == ENTITY_INSERT || kind == ENTITY_DIMENSION;
}

// src holds the record's fields as they were before the transform; for the kinds that read
// nothing of it once changed (all but RAY, XLINE and DIMENSION) it may be c itself.
void transform_planar(EntityRecord *c, const EntityRecord *src, const Xform *t)
{
    const double *m = t->m;
    const PlanarScales s = uses_planar_scales(c->type) ? planar_scales(m) : PlanarScales{};
    const double sx = s.sx, sy = s.sy, turn_deg = s.turn_deg;
    const bool mirror = s.mirror;

    switch (c->type) {
    case ENTITY_VIEWPORT:
        c->p0 = xform_apply(t, c->p0);
        c->side.edit()->vp_width *= sx;
        c->side.edit()->vp_height *= sy;
        // Scaled by the same factor as vp_height, so the ratio between the two, and with it the
        // zoom, stays as it was.
        c->side.edit()->view_height *= sy;
        return;
    case ENTITY_IMAGE:
        c->p0 = xform_apply(t, c->p0);
        // p1 and p2 are vectors starting at p0, so a plain move must leave them alone.
        c->p1 = xform_apply_vector(t, c->p1);
        c->p2 = xform_apply_vector(t, c->p2);
        return;
    case ENTITY_PROXY:
        return;
    default:
        break;
    }

    preserved_transform(c, t);
    pline_fit_transform(c, t);
    c->p0 = xform_apply(t, c->p0);

    EntityType kind = c->type;
    if (kind == ENTITY_HATCH)
        regenerate_hatch(c, t);
    if (kind == ENTITY_LINE || kind == ENTITY_DIMENSION || kind == ENTITY_RAY || kind == ENTITY_XLINE) {
        c->p1 = xform_apply(t, c->p1);
        c->p2 = xform_apply(t, c->p2);
        // p1 is a direction for these kinds, but the lines above have already moved it as a point,
        // so it is computed again from src. Moving by (10,0,0) would otherwise turn (1,0,0) into
        // (11,0,0). This is why src must not be c here.
        if (kind == ENTITY_RAY || kind == ENTITY_XLINE)
            c->p1 = xform_apply_vector(t, src->p1);
    }
    if (has_vertex_geometry(kind))
        transform_vertices(c, t, kind == ENTITY_POLYLINE && mirror);

    if (kind == ENTITY_CIRCLE || kind == ENTITY_ARC) {
        // A circle stays a circle only if both axes are scaled alike and remain perpendicular;
        // otherwise the else branch turns it into an ellipse.
        if (xform_is_similarity(m[0], m[1], m[2], m[3])) {
            c->radius *= sx;
            if (kind == ENTITY_ARC) {
                double a = src->start_angle;
                // Sends the start direction (cos a, sin a) through the 2x2 part and measures its
                // new angle. With X flipped, an arc starting at 0 with sweep pi/2 starts at pi,
                // and the sweep becomes -pi/2, so it still ends at the image of its old end point.
                c->start_angle = std::atan2(m[1] * std::cos(a) + m[3] * std::sin(a),
                                            m[0] * std::cos(a) + m[2] * std::sin(a));
                if (mirror)
                    c->sweep = -c->sweep;
            }
        } else {
            double r = src->radius;
            c->type = ENTITY_ELLIPSE;
            // The images of the two radius vectors become the ellipse's axes: radius 2 stretched
            // by 3 along X gives (6,0,0) and (0,2,0). The point at angle a maps to cos a times p1
            // plus sin a times p2, so the start angle and sweep can keep their values.
            c->p1 = xform_apply_vector(t, Vec3{r, 0, 0});
            c->p2 = xform_apply_vector(t, Vec3{0, r, 0});
        }
    } else if (kind == ENTITY_ELLIPSE) {
        c->p1 = xform_apply_vector(t, c->p1);
        c->p2 = xform_apply_vector(t, c->p2);
    } else if (is_text_kind(kind)) {
        c->text_height *= sx;
        c->rotation += turn_deg;
    } else if (kind == ENTITY_INSERT) {
        const EntitySide *s = src->side.operator->();
        // A mirror is expressed as a negated Y scale plus a rotation of turn_deg minus the old
        // one. With X flipped the turn is 180, so an insert at 30 degrees ends at 150 with scale_y
        // negated.
        entity_set_scales(c, s->scale_x * sx, mirror ? s->scale_y * -sy : s->scale_y * sy, s->scale_z * m[6]);
        if (!mirror)
            c->rotation += turn_deg;
        else
            c->rotation = turn_deg - src->rotation;
    } else if (kind == ENTITY_DIMENSION) {
        if (c->text_moved)
            c->side.edit()->def_point2 = xform_apply(t, c->side->def_point2);
        if (c->side->dim_kind == 5 || c->side->dim_kind == 8)
            c->side.edit()->def_point1 = xform_apply(t, c->side->def_point1);
        c->text_height *= sx;
        bool own_direction = vec3_length(src->side->dim_direction) > 1e-10;
        // Without a direction of its own the dimension runs from p0 to p1. Both are read from src,
        // since c's points have already moved.
        Vec3 d = own_direction ? src->side->dim_direction : vec3_sub(src->p1, src->p0);
        Vec3 e = vec3_cross(src->normal, d);
        if (own_direction)
            c->side.edit()->dim_direction = xform_apply_vector(t, d);
        // The normal is rebuilt from two transformed in-plane directions, so a mirror flips it:
        // with X flipped, (1,0,0) and (0,1,0) become (-1,0,0) and (0,1,0), whose cross product is
        // (0,0,-1). If d has no length, the cross product vanishes and the old normal stays.
        Vec3 n = vec3_cross(xform_apply_vector(t, d), xform_apply_vector(t, e));
        double len = vec3_length(n);
        if (len > 1e-10)
            c->normal = vec3_scale(1.0 / len, n);
    }
}

// Moves p0, the normal and the vertices for every kind, then treats the fields whose meaning
// depends on the kind. It assigns no radius, text height or insert scale, so those lengths come
// through as they were.
void transform_tilting(EntityRecord *c, const EntityRecord *src, const Xform *t)
{
    c->p0 = xform_apply(t, c->p0);
    c->normal = xform_apply_vector(t, src->normal);
    transform_vertices(c, t, false);

    EntityType kind = c->type;
    if (kind == ENTITY_LINE || kind == ENTITY_DIMENSION) {
        c->p1 = xform_apply(t, c->p1);
        c->p2 = xform_apply(t, c->p2);
    } else if (kind == ENTITY_ELLIPSE || kind == ENTITY_RAY || kind == ENTITY_XLINE || kind == ENTITY_IMAGE) {
        c->p1 = xform_apply_vector(t, c->p1);
        c->p2 = xform_apply_vector(t, c->p2);
    }

    if (kind == ENTITY_ARC) {
        Vec3 x, y;
        ocs_axes_from_normal(src->normal, &x, &y);
        double a = src->start_angle;
        // The angle counts from an X axis that ocs_axes_from_normal derives from the normal, and
        // that axis need not turn along with the arc. So the start direction is built in the old
        // frame, turned, and measured in the new one. A quarter turn about Y taking (0,0,1) to
        // (1,0,0) changes a start angle of 0 to -pi/2.
        Vec3 dir = vec3_add(vec3_scale(std::cos(a), x), vec3_scale(std::sin(a), y));
        c->start_angle = angle_in_ocs(xform_apply_vector(t, dir), c->normal);
    } else if (kind == ENTITY_INSERT) {
        Vec3 x, y;
        ocs_axes_from_normal(src->normal, &x, &y);
        // As for the arc above, except that rotation is kept in degrees.
        double r = src->rotation * kDegToRad;
        Vec3 dir = vec3_add(vec3_scale(std::cos(r), x), vec3_scale(std::sin(r), y));
        c->rotation = angle_in_ocs(xform_apply_vector(t, dir), c->normal) * kRadToDeg;
    } else if (is_text_kind(kind)) {
        Vec3 x = src->p1, y = src->p2;
        // An axis shorter than 0.5 counts as not set, and the world X and Y axes stand in.
        // entity_local_to_wcs applies the same test, so the two must change together.
        if (vec3_length(x) < 0.5 || vec3_length(y) < 0.5) {
            x = Vec3{1, 0, 0};
            y = Vec3{0, 1, 0};
        }
        double r = src->rotation * kDegToRad;
        Vec3 dir = xform_apply_vector(t, vec3_add(vec3_scale(std::cos(r), x), vec3_scale(std::sin(r), y)));
        Vec3 nx, ny;
        ocs_axes_from_normal(c->normal, &nx, &ny);
        // The text gets the standard axes of its new normal, and rotation takes up whatever turn
        // is left relative to them.
        c->p1 = nx;
        c->p2 = ny;
        c->rotation = std::atan2(vec3_dot(dir, ny), vec3_dot(dir, nx)) * kRadToDeg;
    } else if (kind == ENTITY_DIMENSION) {
        c->side.edit()->def_point1 = xform_apply(t, c->side->def_point1);
        c->side.edit()->def_point2 = xform_apply(t, c->side->def_point2);
        c->side.edit()->dim_direction = xform_apply_vector(t, c->side->dim_direction);
    } else if (kind == ENTITY_HATCH) {
        regenerate_hatch(c, t);
    }

    pline_fit_transform(c, t);
    preserved_transform(c, t);
    // The flag is tested through a const view, so edit() is called only when there is something to
    // clear.
    if (c->preserved && std::as_const(c->preserved)->verbatim)
        c->preserved.edit()->verbatim = 0;
}

} // namespace

void entity_transform_in_place(EntityRecord *e, const Xform &t)
{
    // Records with a hatch must go through entity_clone_transformed instead.
    assert(!e->hatch);
    if (!t.tilts_plane && e->type == ENTITY_LINE && entity_owns_nothing(e)) {
        // What transform_planar does to a LINE that keeps no groups.
        e->p0 = xform_apply(&t, e->p0);
        e->p1 = xform_apply(&t, e->p1);
        e->p2 = xform_apply(&t, e->p2);
        return;
    }
    // These kinds can serve as their own src, which saves copying the record. RAY, XLINE and
    // DIMENSION read src after c's points have changed; a new branch that does so has to be
    // excluded here too.
    if (!t.tilts_plane && e->type != ENTITY_RAY && e->type != ENTITY_XLINE && e->type != ENTITY_DIMENSION) {
        transform_planar(e, e, &t);
        return;
    }
    // The fields as they were; what the record owns is read through it only before it changes.
    const EntityRecord src = *e;
    if (t.tilts_plane)
        transform_tilting(e, &src, &t);
    else
        transform_planar(e, &src, &t);
}

EntityRecord entity_clone_transformed(const EntityRecord *e, const Xform &t)
{
    EntityRecord c = entity_clone(e);
    if (t.tilts_plane)
        transform_tilting(&c, e, &t);
    else
        transform_planar(&c, e, &t);
    return c;
}
