// Grips.
#include "ops/grips.h"

#include <cmath>

#include "app/document.h"
#include "files/kept_groups.h"
#include "model/dim_geometry.h"
#include "model/drawing.h"
#include "model/hatch_data.h"
#include "model/kept_records.h"
#include "model/undo.h"
#include "model/views.h"
#include "ops/edit_commit.h"
#include "ops/hatch.h"
#include "ops/selection_transform.h"
#include "view/view_commands.h"

namespace {

// The angle is in radians from world X, and the point stays at the centre's z whatever the
// entity's normal is.
Vec3 on_circle(Vec3 c, double r, double a)
{
    return Vec3{c.x + r * std::cos(a), c.y + r * std::sin(a), c.z};
}

// Kind 0 uses the linear routine, other kinds the general one. If neither can work out the
// geometry, p2 stands in, so the text grip still has a position.
Vec3 dimension_text_position(const Drawing *d, const EntityRecord *e)
{
    DimensionGeometry g;
    bool ok = e->side->dim_kind == 0 ? dim_geometry_linear(d, e, &g) : dim_geometry_other(d, e, &g);
    return ok ? g.text_position : e->p2;
}

// Corners run lower left, lower right, upper right, upper left. The corner indexes the tables
// directly, so it must be 0 to 3. The opposite of corner c is (c + 2) % 4, which entity_grip_move
// relies on.
void viewport_corner(const EntityRecord *e, int corner, Vec3 *out)
{
    static const double sx[4] = {-0.5, 0.5, 0.5, -0.5}, sy[4] = {-0.5, -0.5, 0.5, 0.5};
    *out = Vec3{e->p0.x + sx[corner] * e->side->vp_width, e->p0.y + sy[corner] * e->side->vp_height, e->p0.z};
}

}  // namespace

// The full count is returned even when fewer points are written, so a call with a null out and
// zero capacity just counts. The order of the points is a contract with entity_grip_move, which
// interprets the same indexes.
uint64_t entity_grip_points(const Drawing *d, const EntityRecord *e, Vec3 *out, uint64_t capacity)
{
    Vec3 g[5];
    uint64_t n = 0;
    if (e->type == ENTITY_PROXY || (e->type == ENTITY_VIEWPORT && e->side->vp_id == 1)) return 0;
    // Vertices take precedence over the type: grip i is vertex i, and the switch below sees only
    // entities without vertices.
    if (e->vertex_count) {
        for (uint64_t i = 0; out && i < e->vertex_count && i < capacity; ++i)
            out[i] = Vec3{e->vertices[i].x, e->vertices[i].y, e->vertices[i].z};
        return e->vertex_count;
    }
    switch (e->type) {
    case ENTITY_SPLINE:
        return 0;
    case ENTITY_LINE:
        g[0] = e->p0;
        g[1] = e->p1;
        g[2] = vec3_scale(0.5, vec3_add(e->p0, e->p1));
        n = 3;
        break;
    case ENTITY_CIRCLE:
        g[0] = e->p0;
        for (int k = 0; k < 4; ++k) g[k + 1] = on_circle(e->p0, e->radius, k * M_PI / 2);
        n = 5;
        break;
    case ENTITY_ARC:
        g[0] = e->p0;
        g[1] = on_circle(e->p0, e->radius, e->start_angle);
        // The angles may run past a full turn, which cosine and sine accept: a start of 350
        // degrees with a sweep of 40 puts this grip at 10 degrees.
        g[2] = on_circle(e->p0, e->radius, e->start_angle + e->sweep / 2);
        g[3] = on_circle(e->p0, e->radius, e->start_angle + e->sweep);
        n = 4;
        break;
    case ENTITY_ELLIPSE:
        g[0] = e->p0;
        // p1 and p2 are axis vectors from the centre, not points, so they are added to p0 here and
        // stored as offsets when moved.
        g[1] = vec3_add(e->p0, e->p1);
        g[2] = vec3_add(e->p0, e->p2);
        n = 3;
        break;
    case ENTITY_DIMENSION:
        g[0] = e->p0;
        g[1] = e->p1;
        g[2] = e->p2;
        g[3] = dimension_text_position(d, e);
        n = 4;
        break;
    case ENTITY_IMAGE:
        g[0] = e->p0;
        // p1 and p2 are edge vectors, and the grips go round the parallelogram. Grips 1 and 2
        // therefore depend on p1, and grips 2 and 3 on p2.
        g[1] = vec3_add(e->p0, e->p1);
        g[2] = vec3_add(g[1], e->p2);
        g[3] = vec3_add(e->p0, e->p2);
        n = 4;
        break;
    case ENTITY_VIEWPORT:
        g[0] = e->p0;
        // Grip k + 1 is corner k, so the move subtracts one again.
        for (int k = 0; k < 4; ++k) viewport_corner(e, k, &g[k + 1]);
        n = 5;
        break;
    default:
        g[0] = e->p0;
        n = 1;
        break;
    }
    for (uint64_t i = 0; out && i < n && i < capacity; ++i) out[i] = g[i];
    return n;
}

// Each false return comes before the first write to the entity. Layer checks and undo are left to
// grip_edit.
bool entity_grip_move(Drawing *d, EntityRecord *e, uint64_t n, Vec3 target)
{
    if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z)) return false;
    // This also turns away proxies and the viewport with vp_id 1, which have zero grips.
    if (n >= entity_grip_points(d, e, nullptr, 0)) return false;
    // Measured from p0, not from the old place of the dragged grip, so it is a true displacement
    // only for a grip lying at p0.
    const Vec3 delta = vec3_sub(target, e->p0);
    if (e->type == ENTITY_IMAGE && !e->vertex_count) {
        if (n == 0) {
            e->p0 = target;
            return true;
        }
        const Vec3 u = e->p1, v = e->p2;
        // Solves delta = a u + b v through dot products, which also works for skewed edges. With u
        // = (4,0,0), v = (0,2,0) and delta = (6,3,0), det is 64 and both a and b come to 1.5. A
        // determinant near zero means the edges are parallel or have no length.
        const double uu = vec3_dot(u, u), vv = vec3_dot(v, v), uv = vec3_dot(u, v), det = uu * vv - uv * uv;
        if (std::fabs(det) < 1e-20) return false;
        const double du = vec3_dot(delta, u), dv = vec3_dot(delta, v);
        const double a = (du * vv - uv * dv) / det, b = (uu * dv - du * uv) / det;
        // A factor near zero would collapse an edge and leave the image with no area.
        if ((n == 1 || n == 2) && std::fabs(a) < 1e-9) return false;
        if ((n == 3 || n == 2) && std::fabs(b) < 1e-9) return false;
        if (n == 1 || n == 2) e->p1 = vec3_scale(a, u);
        if (n == 3 || n == 2) e->p2 = vec3_scale(b, v);
        return true;
    }
    if (e->type == ENTITY_VIEWPORT && !e->vertex_count) {
        if (n == 0) {
            e->p0 = target;
            return true;
        }
        Vec3 o;
        // The corner opposite the dragged one stays fixed: grip 1 is corner 0, so corner 2 is the
        // anchor.
        viewport_corner(e, (int)((n - 1 + 2) % 4), &o);
        if (std::fabs(target.x - o.x) <= 1e-8 || std::fabs(target.y - o.y) <= 1e-8) return false;
        const double h = std::fabs(target.y - o.y);
        // The view height grows in step with the frame, which keeps the view's scale: going from
        // 10 to 15 high turns a view height of 100 into 150. It needs the old vp_height, so it
        // must come before that is overwritten.
        if (e->side->vp_height > 0) e->side.edit()->view_height *= h / e->side->vp_height;
        e->side.edit()->vp_width = std::fabs(target.x - o.x);
        e->side.edit()->vp_height = h;
        e->p0 = Vec3{(target.x + o.x) / 2, (target.y + o.y) / 2, e->p0.z};
        return true;
    }
    switch (e->type) {
    case ENTITY_MTEXT:
    case ENTITY_ATTRIB:
    case ENTITY_ATTDEF:
    case ENTITY_RAY:
    case ENTITY_XLINE:
        if (!e->vertex_count) {
            const Xform t = xform_translation(delta);
            preserved_transform(e, &t);
            e->p0 = target;
            break;
        }
        [[fallthrough]];
    default:
        if (e->type == ENTITY_HATCH && e->hatch) {
            // The loops are held in plane coordinates, so shifting the origin carries the whole
            // boundary along. Regenerating then derives p0 and the display from it.
            e->hatch->origin = vec3_add(e->hatch->origin, delta);
            char drop[128];
            hatch_regenerate(e, drop, sizeof drop);
        } else if (e->type == ENTITY_DIMENSION && !e->vertex_count) {
            if (n == 3) {
                e->text_moved = 1;
                Vec3 p = target;
                // The text point is projected onto the dimension's plane through p0. With p0 at
                // zero and normal (0,0,2), a target of (3,4,5) becomes (3,4,0). A normal of almost
                // no length skips this.
                const double len = vec3_length(e->normal);
                if (len > 1e-10) {
                    const Vec3 nn = vec3_scale(1 / len, e->normal);
                    p = vec3_sub(p, vec3_scale(vec3_dot(vec3_sub(p, e->p0), nn), nn));
                }
                e->side.edit()->def_point2 = p;
            } else if (n == 1) {
                e->p1 = target;
            } else if (n == 2) {
                e->p2 = target;
            } else {
                // Grip 0 carries the whole dimension. The text point follows only if it was placed
                // by hand, and def_point1 only for kinds 5 and 8.
                e->p0 = target;
                e->p1 = vec3_add(e->p1, delta);
                e->p2 = vec3_add(e->p2, delta);
                if (e->text_moved) e->side.edit()->def_point2 = vec3_add(e->side->def_point2, delta);
                if (e->side->dim_kind == 5 || e->side->dim_kind == 8) e->side.edit()->def_point1 = vec3_add(e->side->def_point1, delta);
            }
        } else if (e->vertex_count) {
            Vertex4 &v = e->vertices[n];
            const Vec3 old{v.x, v.y, v.z};
            // Mesh vertices lying on the old position move too, so faces that meet at this corner
            // stay joined.
            if (e->type == ENTITY_MESH)
                for (uint64_t k = 0; k < e->vertex_count; ++k) {
                    Vertex4 &w = e->vertices[k];
                    if (k != n && vec3_distance(Vec3{w.x, w.y, w.z}, old) <= 1e-10) {
                        w.x = target.x;
                        w.y = target.y;
                        w.z = target.z;
                    }
                }
            v.x = target.x;
            v.y = target.y;
            v.z = target.z;
        } else if (e->type == ENTITY_LINE) {
            if (n == 0) e->p0 = target;
            else if (n == 1) e->p1 = target;
            else {
                const Vec3 m = vec3_sub(target, vec3_scale(0.5, vec3_add(e->p0, e->p1)));
                e->p0 = vec3_add(e->p0, m);
                e->p1 = vec3_add(e->p1, m);
            }
        } else if (e->type == ENTITY_ARC) {
            if (n == 0) {
                e->p0 = target;
            } else if (n == 2) {
                // The middle grip shifts the arc as a whole, leaving radius and angles alone.
                const Vec3 mid = on_circle(e->p0, e->radius, e->start_angle + e->sweep / 2);
                e->p0 = vec3_add(e->p0, vec3_sub(target, mid));
            } else {
                // The floor keeps the radius above zero when the target falls on the centre.
                e->radius = std::fmax(vec3_distance(e->p0, target), 1e-9);
                const double a = std::atan2(target.y - e->p0.y, target.x - e->p0.x);
                double sweep;
                if (n == 1) {
                    // The end angle is held, so the sweep must be taken before start_angle
                    // changes: an arc from 0 to 90 degrees with its start dragged to 45 keeps a
                    // sweep of 45.
                    sweep = e->start_angle + e->sweep - a;
                    e->start_angle = a;
                } else {
                    sweep = a - e->start_angle;
                }
                // atan2 gives angles from -pi to pi, so the difference can be negative: a start of
                // 0 with the end dragged to -90 degrees becomes a sweep of 270.
                if (sweep <= 0) sweep += 2 * M_PI;
                e->sweep = sweep;
            }
        } else if (e->type == ENTITY_CIRCLE) {
            if (n == 0) e->p0 = target;
            else e->radius = std::fmax(vec3_distance(e->p0, target), 1e-9);
        } else if (e->type == ENTITY_ELLIPSE) {
            if (n == 0) e->p0 = target;
            else if (n == 1) e->p1 = delta;
            else e->p2 = delta;
        } else {
            if (n == 0) e->p0 = target;
            else if (n == 1) e->p1 = target;
            else e->p2 = target;
        }
        break;
    }
    preserved_sync_points(e);
    // The refit must follow the vertex write, as it works from the entity's new state.
    if (e->type == ENTITY_SPLINE) spline_refit(e);
    return true;
}

// The move is tried on a clone, so a refused one leaves both the drawing and the undo history
// untouched.
bool grip_edit(Document *doc, uint64_t entity_index, uint64_t grip, Vec3 target)
{
    Drawing *d = &doc->drawing;
    if (entity_index >= d->entities.count) return false;
    EntityRecord *e = &d->entities.items[entity_index];
    if (!layer_index_editable(d, e->layer)) return false;
    EntityRecord copy = entity_clone(e);
    if (!entity_grip_move(d, &copy, grip, target)) {
        entity_destroy(&copy);
        return false;
    }
    // The snapshot is taken while the drawing still holds the old entity. The pointer is then
    // fetched again, so nothing depends on the array staying in place.
    undo_record(&doc->undo, d);
    e = &d->entities.items[entity_index];
    // The old record is released before the clone takes its slot. The drawing now owns the clone's
    // storage, so it must not be destroyed here.
    entity_destroy(e);
    *e = copy;
    edit_commit(doc);
    return true;
}

int64_t viewport_at_point(Document *doc, double x, double y)
{
    const Drawing *d = &doc->drawing;
    const double tol = view_pick_tolerance(doc);
    // Walks from the last entity to the first, so the later of two overlapping viewports wins. The
    // decrement inside the test lets the unsigned index stop at zero and copes with an empty
    // drawing.
    for (uint64_t k = d->entities.count; k-- > 0;) {
        const EntityRecord *e = &d->entities.items[k];
        if (e->type != ENTITY_VIEWPORT || e->side->vp_id == 1 || !layer_index_editable(d, e->layer)) continue;
        // The pick tolerance widens the frame on each side: a width of 10 centred on x = 5 with a
        // tolerance of 0.5 accepts -0.5 to 10.5.
        if (std::fabs(x - e->p0.x) <= e->side->vp_width / 2 + tol && std::fabs(y - e->p0.y) <= e->side->vp_height / 2 + tol)
            return (int64_t)k;
    }
    return -1;
}
