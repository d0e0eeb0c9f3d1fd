// Point steps of the drawing commands and of the transform, copy and insert commands.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/cmd_steps_internal.h"
#include "app/command_engine.h"
#include "app/command_line.h"
#include "app/command_state.h"
#include "app/command_steps.h"
#include "app/document.h"
#include "app/message_log.h"
#include "files/kept_groups.h"
#include "model/drawing.h"
#include "model/memory.h"
#include "model/undo.h"
#include "ops/block.h"
#include "ops/boundary.h"
#include "ops/command_ops.h"
#include "ops/edit_commit.h"
#include "ops/merge.h"
#include "ops/selection_transform.h"
#include "ops/stretch.h"
#include "model/views.h"
#include "view/pick.h"
#include "view/view_commands.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using cmd_steps::is;
using cmd_steps::set_prompt;

// Radians from -pi to pi, in the xy plane only.
double angle_about(Vec3 c, Vec3 p) { return std::atan2(p.y - c.y, p.x - c.x); }

// Counterclockwise sweep in the range 0 up to, but not including, 2 pi. The added 4 pi keeps the
// fmod argument positive for angles from atan2: from 170 to -170 degrees gives -340 + 720 = 380,
// which reduces to 20.
double sweep_from(double start, double end_angle) { return std::fmod(end_angle - start + 4 * kPi, 2 * kPi); }

double hypot_xy(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Determinant term of the circle through three points (xy); |d| < 1e-12 means collinear.
double circle_det(const Vec3 *p)
{
    // The value is four times the signed area of the triangle, so its sign tells the turning
    // direction: (0,0), (1,0), (0,1) gives 2.
    return 2 * (p[0].x * (p[1].y - p[2].y) + p[1].x * (p[2].y - p[0].y) + p[2].x * (p[0].y - p[1].y));
}

// Needs the nonzero d of circle_det for the same points. For (0,0), (4,0), (0,2), d is 16 and the
// squared lengths are 0, 16 and 4, giving x = 32/16 = 2 and y = 16/16 = 1. The z parts of the
// squared lengths cancel only when all three points share one z.
Vec3 circle_centre(const Vec3 *p, double d, double z)
{
    double s0 = vec3_dot(p[0], p[0]), s1 = vec3_dot(p[1], p[1]), s2 = vec3_dot(p[2], p[2]);
    return Vec3{(s0 * (p[1].y - p[2].y) + s1 * (p[2].y - p[0].y) + s2 * (p[0].y - p[1].y)) / d,
                (s0 * (p[2].x - p[1].x) + s1 * (p[0].x - p[2].x) + s2 * (p[1].x - p[0].x)) / d, z};
}

// Adds the finished entity and ends the command, so callers must have done all their checks and
// return straight afterwards.
void add_circle(Document *doc, Vec3 centre, double r)
{
    EntityRecord e = entity_init(ENTITY_CIRCLE, doc->drawing.current_layer);
    e.p0 = centre;
    e.radius = r;
    command_add_entity(doc, true, e);
    command_end(doc);
}

// Angles are in radians. A negative sweep runs clockwise, which arc_step uses for some three-point
// arcs.
void add_arc(Document *doc, Vec3 centre, double r, double start, double sweep)
{
    EntityRecord e = entity_init(ENTITY_ARC, doc->drawing.current_layer);
    e.p0 = centre;
    e.radius = r;
    e.start_angle = start;
    e.sweep = sweep;
    command_add_entity(doc, true, e);
    command_end(doc);
}

// Copies the points, so the caller keeps ownership of pts. The last edge comes from the closed
// flag; the first point must not be repeated at the end.
void add_closed_polyline(Document *doc, const Vec3 *pts, uint64_t n)
{
    EntityRecord e = entity_init(ENTITY_POLYLINE, doc->drawing.current_layer);
    entity_set_vertex_count(&e, n);
    // A zero w makes the edge leaving this vertex straight.
    for (uint64_t i = 0; i < n; ++i) e.vertices[i] = Vertex4{pts[i].x, pts[i].y, pts[i].z, 0};
    e.closed = 1;
    command_add_entity(doc, true, e);
    command_end(doc);
}

// Two picked corners finish at step 1. After the Dimensions option, command_number_input fills
// P[1] with length and width during steps 2 and 3, and the pick at step 4 only chooses the side.
void rectang_step(Document *doc, Vec3 p)
{
    Vec3 *P = doc->step_points;
    if (doc->command_step == 0) {
        P[0] = p;
        doc->command_step = 1;
        set_prompt(doc, "Opposite corner:");
        return;
    }
    if (doc->command_step == 2 || doc->command_step == 3) {
        log_printf(doc, "Enter the rectangle length/width first.");
        return;
    }
    Vec3 c = p;
    if (doc->command_step == 4) {
        // With P[0] at (10,10), a size of 6 by 4 and a pick at (2,20), the signs are -1 and +1 and
        // the corner becomes (4,14). A pick level with the first corner counts as the positive
        // side.
        double sx = P[0].x > p.x ? -1 : 1, sy = P[0].y > p.y ? -1 : 1;
        c = Vec3{P[0].x + sx * P[1].x, P[0].y + sy * P[1].y, P[0].z};
    }
    // The corners go round the outline in order; swapping two of them would make the edges cross.
    Vec3 v[4] = {P[0], {c.x, P[0].y, P[0].z}, c, {P[0].x, c.y, c.z}};
    add_closed_polyline(doc, v, 4);
}

// command_mode 3 takes three points, 2 takes the ends of a diameter, and other modes take a centre
// and a radius point.
void circle_step(Document *doc, Vec3 p)
{
    Vec3 *P = doc->step_points;
    if (doc->command_mode == 3) {
        int32_t s = doc->command_step;
        // Keeps the index within the three slots, so an unexpected step can only overwrite the
        // third point.
        if (s < 0 || s > 2) s = 2;
        P[s] = p;
        doc->command_step = s + 1;
        if (s == 0) set_prompt(doc, "Specify second point:");
        if (s == 1) set_prompt(doc, "Specify third point:");
        if (s < 2) return;
        double d = circle_det(P);
        if (std::fabs(d) < 1e-12) {
            // Going back to step 2 keeps the first two points and lets another third point be
            // given.
            doc->command_step = 2;
            log_printf_level(doc, KV_E_INVALID_ARGUMENT, "Circle points must not be collinear.");
            return;
        }
        Vec3 c = circle_centre(P, d, P[0].z);
        add_circle(doc, c, vec3_distance(c, P[0]));
        return;
    }
    if (doc->command_step == 0) {
        P[0] = p;
        doc->command_step = 1;
        set_prompt(doc, doc->command_mode == 2 ? "Specify other end of diameter:" : "Specify radius or [Diameter]:");
        return;
    }
    double r = vec3_distance(P[0], p);
    // A typed diameter also arrives here as a point at that distance from the centre, so it is
    // halved in the same way.
    if (doc->command_mode == 2 || doc->circle_diameter) r /= 2;
    // Written as a negated comparison so that a NaN radius is refused along with a zero one.
    if (!(r > 1e-12)) return;
    Vec3 c = doc->command_mode == 2 ? vec3_scale(0.5, vec3_add(P[0], p)) : P[0];
    add_circle(doc, c, r);
}

// P[0] is the centre and P[1] the start, the reverse of the centre modes of arc_step;
// included_angle depends on this difference.
void arccse_step(Document *doc, Vec3 p)
{
    Vec3 *P = doc->step_points;
    if (doc->command_step == 0) {
        P[0] = p;
        doc->command_step = 1;
        set_prompt(doc, "Arc start point:");
        return;
    }
    // Applies to both the start and the end point. A point on the centre has no direction, and one
    // at another height would not lie in the arc plane.
    if (!(hypot_xy(p, P[0]) >= 1e-10) || !(std::fabs(p.z - P[0].z) <= 1e-8)) {
        log_printf(doc, "Choose a point away from the center in the arc plane.");
        return;
    }
    if (doc->command_step == 1) {
        P[1] = p;
        doc->command_step = 2;
        set_prompt(doc, "Arc end point/direction (counterclockwise):");
        return;
    }
    if (doc->command_mode == 2) return;  // the included angle is being typed
    double start = angle_about(P[0], P[1]);
    // The end point gives only a direction, since the radius comes from the start. A start at 90
    // degrees and an end at 0 sweep 270 counterclockwise.
    double sweep = sweep_from(start, angle_about(P[0], p));
    // Equal directions may come out just above 0 or just below 2 pi because of rounding, so both
    // ends of the range are refused.
    if (sweep < 1e-10 || sweep > 2 * kPi - 1e-10) {
        log_printf_level(doc, KV_E_INVALID_ARGUMENT,
                         "Start and end directions must differ. Use CIRCLE for a full circle.");
        return;
    }
    add_arc(doc, P[0], vec3_distance(P[0], P[1]), start, sweep);
}

// After the Center option the order is start P[0], centre P[1], end. Otherwise three points on the
// arc are collected and the circle through them is computed.
void arc_step(Document *doc, Vec3 p)
{
    Vec3 *P = doc->step_points;
    if (doc->command_mode == 1 || doc->command_mode == 2) {
        if (doc->command_step == 0) {
            P[0] = p;
            doc->command_step = 1;
            set_prompt(doc, "Point on arc:");
            return;
        }
        if (doc->command_step == 1) {
            // A centre on the start point would give a zero radius; the pick is ignored and the
            // step stays the same.
            if (!(vec3_distance(p, P[0]) > 1e-12)) return;
            P[1] = p;
            doc->command_step = 2;
            set_prompt(doc, "Specify endpoint or [Angle]:");
            return;
        }
        if (doc->command_mode == 2) return;  // the included angle is being typed
        double start = angle_about(P[1], P[0]);
        double sweep = sweep_from(start, angle_about(P[1], p));
        if (!(sweep > 1e-12)) return;
        add_arc(doc, P[1], vec3_distance(P[0], P[1]), start, sweep);
        return;
    }
    int32_t s = doc->command_step;
    if (s < 0 || s > 2) s = 2;
    P[s] = p;
    doc->command_step = s + 1;
    if (s == 0) set_prompt(doc, "Point on arc:");
    if (s == 1) set_prompt(doc, "Arc end point:");
    if (s < 2) return;
    double d = circle_det(P);
    if (std::fabs(d) < 1e-12) {
        log_printf(doc, "Arc points are collinear.");
        // Only the third point has to be given again.
        doc->command_step = 2;
        return;
    }
    Vec3 c = circle_centre(P, d, 0);
    double start = angle_about(c, P[0]);
    double sweep = sweep_from(start, angle_about(c, P[2]));
    double m = sweep_from(start, angle_about(c, P[1]));
    // All sweeps are measured counterclockwise from the start. If the middle point lies beyond the
    // end, the arc must go the other way: start 0, middle 270 and end 90 degrees give a sweep of
    // 90 - 360 = -270, which passes through the middle point.
    if (m > sweep) sweep -= 2 * kPi;
    add_arc(doc, c, vec3_distance(c, P[0]), start, sweep);
}

// The first two points fix one axis, the third only the length of the other. With
// ellipse_by_center, P[0] is already the centre; otherwise the two picks are the ends of the axis.
void ellipse_step(Document *doc, Vec3 p)
{
    Vec3 *P = doc->step_points;
    if (doc->command_step == 0 || doc->command_step == 1) {
        int32_t s = doc->command_step;
        P[s] = p;
        doc->command_step = s + 1;
        if (s == 0) {
            set_prompt(doc, "Specify other endpoint of axis:");
            return;
        }
        if (!doc->ellipse_by_center) {
            // After this, P[0] is the centre in both variants, as the last step expects. Ends
            // (0,0) and (10,0) give the centre (5,0) and a half axis of 5.
            P[0] = vec3_scale(0.5, vec3_add(P[0], p));
            P[1] = p;
        }
        set_prompt(doc, "Specify distance to other axis:");
        return;
    }
    Vec3 a = vec3_sub(P[1], P[0]);
    double la = vec3_length(a), d = vec3_distance(P[0], p);
    if (la < 1e-12 || d < 1e-12) return;
    EntityRecord e = entity_init(ENTITY_ELLIPSE, doc->drawing.current_layer);
    e.p0 = P[0];
    e.p1 = a;
    // The half axis turned a quarter counterclockwise in xy and set to length d. Only the distance
    // of the third point counts: half axis (5,0) and distance 3 give (0,3).
    e.p2 = Vec3{-a.y / la * d, a.x / la * d, 0};
    command_add_entity(doc, true, e);
    command_end(doc);
}

// The side count arrives through command_number_input at step 0. Steps 1 and 2 then take centre
// and radius, while the Edge option leads to steps 3 and 4.
void polygon_step(Document *doc, Vec3 p)
{
    Vec3 *P = doc->step_points;
    uint64_t n = (uint64_t)doc->command_value;
    switch (doc->command_step) {
    case 1:
        P[0] = p;
        doc->command_step = 2;
        set_prompt(doc, "Enter option [Inscribed/Circumscribed] <Inscribed>, or radius:");
        return;
    case 2: {
        // Tested before the allocation and the divisions by n, so a count outside the range does
        // nothing.
        if (n < 3 || n > kPolygonMaxSides) return;
        double r = vec3_distance(p, P[0]);
        double a = angle_about(P[0], p);
        if (r < 1e-12) return;
        // Circumscribed: the given point becomes the middle of an edge, not a vertex. For n = 4
        // and r = 1, the vertex radius grows to 1.414 and the first vertex turns by 45 degrees,
        // putting an edge at x = 1 for a point at (1,0).
        if (doc->option_flag) {
            r /= std::cos(kPi / (double)n);
            a += kPi / (double)n;
        }
        Vec3 *v = (Vec3 *)mem_calloc_checked(n, sizeof(Vec3));
        for (uint64_t i = 0; i < n; ++i) {
            double t = a + 2 * kPi * (double)i / (double)n;
            v[i] = Vec3{P[0].x + r * std::cos(t), P[0].y + r * std::sin(t), P[0].z};
        }
        add_closed_polyline(doc, v, n);
        // add_closed_polyline has copied the points, so the array is released here.
        free(v);
        return;
    }
    case 3:
        P[0] = p;
        doc->command_step = 4;
        set_prompt(doc, "Specify second endpoint of edge:");
        return;
    case 4: {
        if (n < 3 || n > kPolygonMaxSides) return;
        Vec3 e = vec3_sub(p, P[0]);
        if (!(vec3_length(e) > 1e-12)) return;
        Vec3 *v = (Vec3 *)mem_calloc_checked(n, sizeof(Vec3));
        v[0] = P[0];
        // Each edge is the first one turned by k/n of a full circle, so the polygon lies to the
        // left of the given edge. An edge from (0,0) to (1,0) with n = 4 yields (1,0), (1,1),
        // (0,1). The last edge comes from closing the outline.
        for (uint64_t k = 0; k + 1 < n; ++k) {
            double t = 2 * kPi * (double)k / (double)n, c = std::cos(t), s = std::sin(t);
            v[k + 1] = Vec3{v[k].x + c * e.x - s * e.y, v[k].y + s * e.x + c * e.y, v[k].z};
        }
        add_closed_polyline(doc, v, n);
        free(v);
        return;
    }
    default: return;
    }
}

void ray_step(Document *doc, Vec3 p)
{
    if (doc->command_step == 0) {
        doc->step_points[0] = doc->step_points[4] = p;
        doc->command_step = 1;
        set_prompt(doc, "Point defining direction:");
        return;
    }
    EntityRecord e = entity_init(is(doc, "RAY") ? ENTITY_RAY : ENTITY_XLINE, doc->drawing.current_layer);
    e.p0 = doc->step_points[0];
    // p1 holds a direction relative to p0, not a second point.
    e.p1 = vec3_sub(p, doc->step_points[0]);
    // On failure the entity still belongs to this method and must be destroyed. The command keeps
    // its start point and waits for another direction.
    if (!preserved_create(&doc->drawing, &e)) {
        entity_destroy(&e);
        log_printf(doc, "Choose a different direction point.");
        return;
    }
    command_add_entity(doc, true, e);
    command_end(doc);
}

// The fourth corner completes the face in the same way as pressing Enter; three corners followed
// by Enter make a triangle.
void face_step(Document *doc, Vec3 p)
{
    command_push_point(doc, p);
    doc->command_step++;
    if (doc->command_step <= 3) set_prompt(doc, "Next face corner (Enter after third for triangle):");
    if (doc->point_list_count >= 4) command_enter_checked(doc);
}

// Takes only the insertion point. Height, rotation and text follow as typed input through
// command_number_input and text_content.
void text_step(Document *doc, Vec3 p)
{
    if (doc->command_step != 0) return;
    doc->step_points[0] = p;
    doc->command_step = 1;
    const Drawing *d = &doc->drawing;
    double h = 2.5;
    // The style index may be out of range, in which case the prompt offers 2.5.
    if (d->current_text_style >= 0 && d->current_text_style < d->text_style_count)
        h = d->text_styles[d->current_text_style].text_height;
    snprintf(doc->prompt, sizeof doc->prompt, "Text height <%.12g>:", h);
}

// A closed POLYLINE of 3 to 1024 straight vertices without widths in its kept groups.
bool wipeout_outline_usable(const EntityRecord *e)
{
    if (e->type != ENTITY_POLYLINE || !e->closed || e->vertex_count < 3 || e->vertex_count > kWipeoutMaxPoints)
        return false;
    for (uint64_t i = 0; i < e->vertex_count; ++i)
        if (std::fabs(e->vertices[i].w) > 1e-12) return false;
    if (e->preserved)
        for (uint64_t i = 0; i < e->preserved->groups.count; ++i) {
            const DxfGroup &g = e->preserved->groups.items[i];
            // In a DXF polyline these codes carry the start, end and constant width, stored here
            // as text; any nonzero one rules the outline out.
            if ((g.code == 40 || g.code == 41 || g.code == 43) && std::fabs(strtod(g.value, nullptr)) > 1e-12)
                return false;
        }
    return true;
}

// WIPEOUT gets world points (it is routed before the frame's UCS conversion).
void wipeout_step(Document *doc, Vec3 world)
{
    // Step 10 picks an existing outline, step 11 waits for the erase answer and step 20 for the
    // frame setting. Other steps collect corners.
    if (doc->command_step == 10) {
        Vec3 uv = view_project(doc->view_code, world);
        uv.z = 0;
        int64_t hit = drawing_nearest_entity(&doc->drawing, doc->view_code, view_pick_tolerance(doc), uv);
        if (hit < 0) return;
        const EntityRecord *e = &doc->drawing.entities.items[hit];
        if (!wipeout_outline_usable(e)) {
            log_printf(doc, "Select a closed, zero-width polyline with straight edges.");
            return;
        }
        // The outline is copied into the point list in UCS, replacing whatever was there. The
        // entity index is remembered separately for the erase question.
        doc->point_list_count = 0;
        for (uint64_t i = 0; i < e->vertex_count; ++i)
            command_push_point(doc, wcs_to_ucs(doc, Vec3{e->vertices[i].x, e->vertices[i].y, e->vertices[i].z}));
        doc->target_entity = hit;
        doc->command_step = 11;
        set_prompt(doc, "Erase polyline? [Yes/No] <No>:");
        return;
    }
    // These steps are answered by typed text in wipeout_option, so picks are ignored.
    if (doc->command_step == 11 || doc->command_step == 20) return;
    // The limit is checked before adding, so the vertex that brings the count to 1024 is still
    // accepted.
    if (doc->point_list_count > kWipeoutMaxPoints - 1) {
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "Maximum 1024 vertices; choose Close or Enter.");
        return;
    }
    Vec3 p = wcs_to_ucs(doc, world);
    if (doc->point_list_count == 0) doc->step_points[0] = p;
    // With at least three corners stored, picking the first one again closes the outline, and the
    // repeated point is not added.
    if (doc->point_list_count > 2) {
        Vertex4 f = doc->point_list_items[0];
        if (vec3_distance(p, Vec3{f.x, f.y, f.z}) <= 1e-10) {
            wipeout_from_polygon(doc, false);
            return;
        }
    }
    command_push_point(doc, p);
    doc->command_step = 1;
    set_prompt(doc, "Specify next point or [Undo/Close] <Close>:");
}

void bpoly_step(Document *doc, Vec3 p)
{
    char msg[256];
    if (bpoly_create(doc, msg, sizeof msg, p))
        command_end(doc);
    else
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "%s", msg);
}

// Transform, copy and insert commands (world coordinates).

void base_point_rule(Document *doc, Vec3 p)
{
    // The base point stays in step_points[0] for the rest of the command and is read by both
    // picked and typed input.
    doc->step_points[0] = p;
    doc->command_step = 1;
    // The distance to the farthest selected geometry stands for a factor of 1. If it is 20, a
    // later pick 30 away from the base scales by 1.5.
    if (is(doc, "SCALE")) doc->reference_value = selection_max_distance(&doc->drawing, p);
    if (is(doc, "ROTATE"))
        set_prompt(doc, "Specify rotation angle or [Copy/Reference]:");
    else if (is(doc, "SCALE"))
        set_prompt(doc, "Specify scale factor or [Copy/Reference]:");
    else if (is(doc, "MIRROR"))
        set_prompt(doc, "Second point of mirror line:");
    else if (is(doc, "MOVE") || is(doc, "COPY"))
        set_prompt(doc, "Specify second point or Enter to use first point as displacement:");
    else
        set_prompt(doc, "Displacement endpoint:");
}

// Steps 0 and 1 make the crossing selection, step 2 takes the base point, and later steps apply
// the displacement. Step 4, set by displacement_option, also ends in the default case.
bool stretch_step(Document *doc, Vec3 p)
{
    Vec3 *P = doc->step_points;
    switch (doc->command_step) {
    case 0:
        P[0] = p;
        doc->command_step = 1;
        set_prompt(doc, "Crossing window: opposite corner:");
        return true;
    case 1:
        doc_select_window(doc, true, false, P[0], p);
        if (entity_list_count_selected(&doc->drawing.entities) == 0) {
            // An empty selection starts the window again instead of asking for a base point with
            // nothing to stretch.
            doc->command_step = 0;
            set_prompt(doc, "No objects selected. Crossing window: first corner:");
        } else {
            doc->command_step = 2;
            set_prompt(doc, "Specify stretch base point or [Displacement] <Displacement>:");
        }
        return true;
    case 2:
        P[0] = p;
        doc->command_step = 3;
        set_prompt(doc, "Specify second point or Enter to use first point as displacement:");
        return true;
    default: {
        char msg[256];
        if (doc_stretch(doc, msg, sizeof msg, vec3_sub(p, P[0])))
            command_end(doc);
        else
            log_printf_level(doc, KV_E_INVALID_ARGUMENT, "%s", msg);
        return true;
    }
    }
}

// Returns true on every path, even for ignored points. The single-purpose commands come first;
// what remains shares step 0 as the base point rule.
bool transform_step(Document *doc, Vec3 p)
{
    Vec3 *P = doc->step_points;
    if (is(doc, "STRETCH")) return stretch_step(doc, p);
    if (is(doc, "COPYBASE")) {
        if (doc->command_step != 0) return true;
        P[0] = p;
        // With objects already selected the copy is made at once. Otherwise the base point is kept
        // while object selection runs.
        if (entity_list_count_selected(&doc->drawing.entities) == 0) {
            doc->command_step = 1;
            doc->selecting_objects = 1;
            set_prompt(doc, "Select objects (Enter to copy):");
        } else {
            clipboard_copy_selection(doc, p);
            command_end(doc);
        }
        return true;
    }
    if (is(doc, "PASTECLIP")) {
        clipboard_paste(doc, p);
        command_end(doc);
        return true;
    }
    if (is(doc, "BLOCK")) {
        // At step 0 the name is still being typed (see block_name), so a pick has no meaning yet.
        if (doc->command_step != 1) return true;
        char msg[512];
        if (doc_block_define(doc, doc->command_text, msg, sizeof msg, p)) {
            log_printf(doc, "Block %s created.", doc->command_text);
            command_end(doc);
        } else {
            log_printf(doc, "%s", msg);
        }
        return true;
    }
    if (is(doc, "INSERT") || is(doc, "INSERTDRAWING") || is(doc, "IMAGEATTACH")) {
        // The pick gives only the insertion point, after the name or source is known; the values
        // asked for next are typed.
        if (doc->command_step != 1) return true;
        P[0] = p;
        doc->command_step = 2;
        set_prompt(doc, is(doc, "INSERT")          ? "X scale <1>:"
                        : is(doc, "INSERTDRAWING") ? "Uniform scale <1>:"
                                                   : "Image width in drawing units <pixel width>:");
        return true;
    }
    if (doc->command_step == 0) {
        base_point_rule(doc, p);
        return true;
    }
    if (is(doc, "MOVE") || is(doc, "COPY")) {
        // Step -1 means a typed displacement: the point arrives as the UCS origin plus the vector,
        // so taking the origin as base leaves the vector alone. With an origin of (100,0), the
        // point (105,0) moves by (5,0).
        if (doc->command_step == -1) {
            P[0] = doc->ucs_origin;
            doc->command_step = 1;
        }
        selection_apply_transform(doc, is(doc, "COPY"), xform_translation(vec3_sub(p, P[0])));
        return true;
    }
    if (is(doc, "ROTATE")) {
        double angle = cmd_steps::ucs_angle_deg(doc, P[0], p);
        selection_apply_transform(doc, doc->option_flag, xform_insert_2d(1, 1, angle, P[0], P[0]));
        return true;
    }
    if (is(doc, "SCALE")) {
        // A selection that lies entirely on the base point has no size to compare with, and
        // dividing by it would give no usable factor.
        if (!(doc->reference_value > 1e-12)) return true;
        double f = vec3_distance(P[0], p) / doc->reference_value;
        if (!(f > 1e-12) || !std::isfinite(f)) return true;
        Xform t;
        transform_scale_about(&t, f, P[0]);
        selection_apply_transform(doc, doc->option_flag, t);
        return true;
    }
    if (is(doc, "MIRROR")) {
        if (doc->command_step == 1) {
            // The mirror line needs two distinct points in xy, because mirror_answer divides by
            // its length there.
            if (hypot_xy(p, P[0]) < 1e-12) return true;
            P[1] = p;
            // Nothing is mirrored yet; the typed answer at step 2 makes mirror_answer apply the
            // transform.
            doc->command_step = 2;
            set_prompt(doc, "Erase source objects? [Yes/No] <No>:");
        } else {
            log_printf(doc, "Answer Yes to erase source objects or No to keep them. <No>");
        }
        return true;
    }
    return true;
}

}  // namespace

namespace cmd_steps {

// Open-ended commands such as PLINE and SPLINE only collect points here and are finished by typed
// input. The others pass to a step method that ends the command once its last point is valid.
// False means that the command is not a drawing command.
bool draw_point_step(Document *doc, Vec3 p)
{
    if (is(doc, "PLINE")) {
        command_push_point(doc, p);
        doc->command_step = 1;
        set_prompt(doc, "Next vertex / Close / Undo (Enter to finish):");
    } else if (is(doc, "SPLINE") || is(doc, "LEADER")) {
        command_push_point(doc, p);
        // Keeps the last point at hand for relative input and for undo, which sets it back in
        // drop_last_point.
        doc->step_points[4] = p;
        doc->command_step = 1;
        set_prompt(doc, is(doc, "SPLINE") ? "Next control point / Undo (Enter finishes):"
                                          : "Next point / Undo (Enter finishes):");
    } else if (is(doc, "RAY") || is(doc, "XLINE")) {
        ray_step(doc, p);
    } else if (is(doc, "POINT")) {
        EntityRecord e = entity_init(ENTITY_POINT, doc->drawing.current_layer);
        e.p0 = p;
        command_add_entity(doc, true, e);
        command_end(doc);
    } else if (is(doc, "RECTANG")) {
        rectang_step(doc, p);
    } else if (is(doc, "CIRCLE")) {
        circle_step(doc, p);
    } else if (is(doc, "ARCCSE")) {
        arccse_step(doc, p);
    } else if (is(doc, "ARC")) {
        arc_step(doc, p);
    } else if (is(doc, "ELLIPSE")) {
        ellipse_step(doc, p);
    } else if (is(doc, "POLYGON")) {
        polygon_step(doc, p);
    } else if (is(doc, "3DFACE") || is(doc, "SOLID")) {
        face_step(doc, p);
    } else if (is(doc, "TEXT") || is(doc, "MTEXT")) {
        text_step(doc, p);
    } else if (is(doc, "WIPEOUT")) {
        wipeout_step(doc, p);
    } else if (is(doc, "BPOLY")) {
        bpoly_step(doc, p);
    } else {
        return false;
    }
    return true;
}

// Claims whatever point it is given, so it has to be the last family tried in command_point_step.
bool transform_point_step(Document *doc, Vec3 p) { return transform_step(doc, p); }

}  // namespace cmd_steps
