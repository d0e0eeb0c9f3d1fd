// 3D primitive and surface previews: outlines while a base is defined, then the mesh the
// command would make, built by the same generators and drawn as a highlighted wireframe.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "app/command_state.h"
#include "app/document.h"
#include "model/memory.h"
#include "model/views.h"
#include "ops/mesh_primitives.h"
#include "ops/surface_build.h"
#include "view/command_preview.h"
#include "view/pick.h"
#include "view/screen_sink.h"
#include "view/view_commands.h"

using namespace preview_detail;

namespace {

// Draws what the running primitive or surface command would make with the cursor as its next
// input. solid_branch chooses by command name between surface_preview and primitive_preview.
// Primitives are worked out in UCS coordinates as temporary records, which draw_from_ucs converts,
// draws and frees; surfaces are built by surface_build from picked curves and drawn without that
// conversion. The command step decides which sizes are already stored in the document and which
// are still read from the cursor.
bool is(const Document *doc, const char *name) { return strcmp(doc->command_name, name) == 0; }

bool is_any(const Document *doc, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (is(doc, n)) return true;
    return false;
}

int32_t surftab(int32_t v, int32_t low) { return v < low ? low : v > kPrimitiveSegmentsMax ? kPrimitiveSegmentsMax : v; }

// Converts a mesh or polyline built in UCS coordinates to the world, draws and frees it.
void draw_from_ucs(Application *app, EntityRecord *e)
{
    const Document *doc = &app->active_document;
    for (uint64_t i = 0; i < e->vertex_count; ++i) {
        Vertex4 &v = e->vertices[i];
        const Vec3 p = ucs_to_wcs(doc, Vec3{v.x, v.y, v.z});
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
    }
    // The vertices are in world coordinates by now, so the normal has to be the UCS Z direction in
    // world terms.
    e->normal = vec3_cross(doc->ucs_x_axis, doc->ucs_y_axis);
    // An empty mesh is not drawn but is still destroyed; the caller must not use the record
    // afterwards.
    if (e->vertex_count > 0) draw_highlight(app, e);
    entity_destroy(e);
}

// Takes distinct UCS corners in order; the closing edge comes from the closed flag, so the first
// point is not repeated.
void draw_outline(Application *app, const Vec3 *points, uint64_t count)
{
    EntityRecord e = entity_init(ENTITY_POLYLINE, app->active_document.drawing.current_layer);
    entity_set_vertex_count(&e, count);
    for (uint64_t i = 0; i < count; ++i) e.vertices[i] = Vertex4{points[i].x, points[i].y, points[i].z, 0};
    e.closed = 1;
    draw_from_ucs(app, &e);
}

// A name added here also needs a branch in primitive_preview, or it ends in the last else there
// and is drawn as a torus.
bool is_primitive(const Document *doc)
{
    return is_any(doc, {"BOX", "WEDGE", "PYRAMID", "PYRAMIDFRUSTUM", "SPHERE", "CYLINDER", "CONE", "CONEFRUSTUM",
                        "TORUS", "DOME", "DISH", "TUBE"});
}

void primitive_preview(Application *app, Vec3 cursor)
{
    const Document *doc = &app->active_document;
    const int32_t step = doc->command_step, layer = doc->drawing.current_layer;
    const int32_t S = surftab(doc->options.surftab1, 3), R = surftab(doc->options.surftab2, 2);
    const Vec3 c = doc->step_points[0], q = wcs_to_ucs(doc, cursor), second = doc->step_points[1];
    const double rc = vec3_distance(c, q);
    double hc = q.z - c.z;
    // The height is signed, and a cursor level with the base point falls back to its distance.
    // With c at the origin, (3, 4, -2) gives -2 and (3, 4, 0) gives 5.
    if (std::fabs(hc) <= 1e-12) hc = rc;
    if (step < 1) return;

    if (is_any(doc, {"BOX", "WEDGE"})) {
        if (step == 1) {
            const Vec3 r[4] = {c, {q.x, c.y, c.z}, {q.x, q.y, c.z}, {c.x, q.y, c.z}};
            draw_outline(app, r, 4);
            return;
        }
        // The second point supplies only x and y; the top comes from the height, so a level cursor
        // still gives a solid with volume.
        const Vec3 top{second.x, second.y, c.z + hc};
        EntityRecord m = is(doc, "BOX") ? mesh_box(layer, c, top) : mesh_wedge(layer, c, top);
        draw_from_ucs(app, &m);
        return;
    }
    if (is_any(doc, {"PYRAMID", "PYRAMIDFRUSTUM"})) {
        const double sides = doc->step_points[2].x;
        // The negated test also turns away NaN, and it must come before the cast: n indexes pts,
        // which has room for kPyramidSidesMax corners.
        if (!(sides >= kPyramidSidesMin && sides <= kPyramidSidesMax)) return;
        const int32_t n = (int32_t)sides;
        const double r0 = doc->command_value;
        if (step == 2) {
            Vec3 pts[kPyramidSidesMax];
            for (int32_t j = 0; j < n; ++j) {
                const double a = 2 * M_PI * j / n;
                pts[j] = Vec3{c.x + rc * std::cos(a), c.y + rc * std::sin(a), c.z};
            }
            draw_outline(app, pts, (uint64_t)n);
        } else if (step == 3) {
            // The cursor sets the second radius here and no height is known yet, so the base
            // radius stands in. Base radius 5 with the cursor 2 away previews 5 to 2, 5 high.
            EntityRecord m = mesh_pyramid(n, layer, r0, rc, r0, c);
            draw_from_ucs(app, &m);
        } else if (step == 4) {
            EntityRecord m = mesh_pyramid(n, layer, r0, second.x, hc, c);
            draw_from_ucs(app, &m);
        }
        return;
    }
    // At step 1 the radius follows the cursor; later it is the stored value, which frees rc to act
    // as a second radius.
    const double radius = step == 1 ? rc : doc->command_value;
    if (!(radius >= 1e-12)) return;
    EntityRecord m{};
    bool built = true;
    if (is(doc, "SPHERE")) {
        m = mesh_sphere(layer, S, R, radius, c);
    } else if (is(doc, "DOME") || is(doc, "DISH")) {
        // Spheres, domes and dishes need only a radius, so they are tested before the step 1 case
        // and show as full meshes at once.
        m = mesh_dome(is(doc, "DISH") ? 1 : 0, layer, S, R, radius, c);
    } else if (step == 1) {
        preview_ellipse(app, 0, 2 * M_PI, c, Vec3{rc, 0, 0}, Vec3{0, rc, 0});
        // The circle is already drawn and m is still empty, so draw_from_ucs must be skipped.
        built = false;
    } else if (is(doc, "CYLINDER")) {
        m = mesh_cone(layer, S, R, radius, radius, hc, c);
    } else if (is(doc, "CONE")) {
        m = mesh_cone(layer, S, R, radius, 0, hc, c);
    } else if (is(doc, "CONEFRUSTUM")) {
        m = step == 2 ? mesh_cone(layer, S, R, radius, rc, radius, c) : mesh_cone(layer, S, R, radius, second.x, hc, c);
    } else if (is(doc, "TUBE")) {
        m = step == 2 ? mesh_tube(layer, S, radius, rc, radius, c) : mesh_tube(layer, S, radius, second.x, hc, c);
    } else {
        const double minor = rc;
        // A torus is built only while the tube radius is above zero and below the main radius;
        // otherwise nothing is drawn.
        built = minor > 0 && minor < radius;
        if (built) m = mesh_torus(layer, S, R, radius, minor, c);
    }
    if (built) draw_from_ucs(app, &m);
}

bool picked(const Document *doc, uint64_t index)
{
    for (uint64_t i = 0; i < doc->picked_curve_count; ++i)
        if (doc->picked_curves[i] == index) return true;
    return false;
}

// A failed build draws nothing and its message is dropped, since half-given input is normal while
// the cursor moves. The meaning of first and second depends on the operation: EXTRUDE passes its
// height as first, REVOLVE passes 360 as second.
void build_and_draw(Application *app, const char *operation, const uint64_t *curves, uint64_t count, double first,
                    double second, Vec3 axis_end, Vec3 direction)
{
    const Document *doc = &app->active_document;
    EntityRecord mesh{};
    char msg[256];
    if (!surface_build(&doc->drawing, operation, curves, count, &mesh, msg, first, second, doc->step_points[0],
                       axis_end, direction, sizeof msg))
        return;
    draw_highlight(app, &mesh);
    entity_destroy(&mesh);
}

void surface_preview(Application *app, Vec3 cursor)
{
    const Document *doc = &app->active_document;
    const Drawing *d = &doc->drawing;
    const int32_t step = doc->command_step;
    const uint64_t n = doc->picked_curve_count;
    for (uint64_t i = 0; i < n; ++i)
        if (doc->picked_curves[i] < d->entities.count) draw_highlight(app, &d->entities.items[doc->picked_curves[i]]);

    if (is(doc, "3DMESH")) {
        const uint64_t count = doc->point_list_count;
        const int64_t row = doc->mesh_n_size;
        auto pt = [doc](uint64_t j) {
            const Vertex4 &v = doc->point_list_items[j];
            return Vec3{v.x, v.y, v.z};
        };
        // Points are stored row after row, and the row > 0 test also guards the modulo. With row 3
        // and 5 points, 0-1, 1-2 and 3-4 are joined along rows, 0-3 and 1-4 across them.
        for (uint64_t j = 1; j < count && row > 0; ++j) {
            if (j % (uint64_t)row != 0) segment(app, pt(j - 1), pt(j));
            if (j >= (uint64_t)row) segment(app, pt(j - (uint64_t)row), pt(j));
        }
        if (count > 0) segment(app, pt(count - 1), cursor);
        return;
    }
    if (is(doc, "PLANESURF") && step == 11) {
        const Vec3 c = doc->step_points[0], q = wcs_to_ucs(doc, cursor);
        const Vec3 r[4] = {c, {q.x, c.y, c.z}, {q.x, q.y, c.z}, {c.x, q.y, c.z}};
        for (int i = 0; i < 4; ++i) segment(app, ucs_to_wcs(doc, r[i]), ucs_to_wcs(doc, r[(i + 1) % 4]));
        return;
    }
    if (n == 0) return;
    const Vec3 zero{0, 0, 0};
    const Vec3 second_point = doc->step_points[1];
    if (is(doc, "EXTRUDE") && step == 1) {
        if (doc->picked_curves[0] >= d->entities.count) return;
        const EntityRecord *e = &d->entities.items[doc->picked_curves[0]];
        const Vec3 base =
            e->vertices && e->vertex_count ? Vec3{e->vertices[0].x, e->vertices[0].y, e->vertices[0].z} : e->p0;
        double h = vec3_dot(vec3_sub(cursor, base), e->normal);
        // The height is the cursor's offset along the curve's normal. A cursor in the curve's own
        // plane would give 0, so the plain distance is used: 3 across and 4 up in the plane gives
        // 5.
        if (std::fabs(h) < 1e-10) h = vec3_distance(base, cursor);
        build_and_draw(app, "EXTRUDE", doc->picked_curves, 1, h, 0, second_point, zero);
        return;
    }
    if (is(doc, "EXTRUDE") && step == 3) {
        const Vec3 dir = vec3_sub(cursor, doc->step_points[0]);
        build_and_draw(app, "EXTRUDE", doc->picked_curves, n, vec3_length(dir), 0, second_point, dir);
        return;
    }
    if (is(doc, "REVOLVE") && step >= 2) {
        // The axis starts at the first step point; its end follows the cursor at step 2 and is the
        // stored second point after that.
        build_and_draw(app, "REVOLVE", doc->picked_curves, n, 0, 360, step == 2 ? cursor : second_point, zero);
        return;
    }
    if (is(doc, "REVSURF") && step == 2) {
        build_and_draw(app, "REVSURF", doc->picked_curves, 1, doc->command_value, 360, second_point, zero);
        return;
    }
    if (is(doc, "LOFT") && n >= 2) {
        build_and_draw(app, "LOFT", doc->picked_curves, n, 0, 0, second_point, zero);
        return;
    }
    const bool extrude_path = is(doc, "EXTRUDE") && step == 4;
    // What remains previews the curve under the cursor as if it were picked next, which makes
    // sense only while curves are being picked.
    if (step != 0 && !extrude_path) return;
    // Leaves room in curves for the hovered one after the n already picked.
    if (n >= (uint64_t)kPickedCurveLimit) return;
    Vec3 uv = view_project(doc->view_code, cursor);
    uv.z = 0;
    const int64_t hit = drawing_nearest_entity(d, doc->view_code, view_pick_tolerance(doc), uv);
    // A curve that is already picked must not be passed to the builder twice.
    if (hit < 0 || picked(doc, (uint64_t)hit)) return;
    uint64_t curves[kPickedCurveLimit];
    memcpy(curves, doc->picked_curves, sizeof(uint64_t) * n);
    curves[n] = (uint64_t)hit;
    const char *operation = nullptr;
    // The hovered curve has to complete the set: EDGESURF needs three picked plus this one, the
    // others one picked plus this one. With any other count operation stays null and nothing is
    // built.
    if (extrude_path && n == 1)
        operation = "SWEEP";
    else if (is(doc, "EDGESURF") && n == 3)
        operation = "EDGESURF";
    else if (is_any(doc, {"RULESURF", "TABSURF", "SWEEP"}) && n == 1)
        operation = doc->command_name;
    if (operation) build_and_draw(app, operation, curves, n + 1, 0, 0, second_point, zero);
}

}  // namespace

void preview_ellipse(Application *app, double start, double sweep, Vec3 centre, Vec3 axis1, Vec3 axis2)
{
    const Document *doc = &app->active_document;
    EntityRecord e = entity_init(ENTITY_ELLIPSE, 0);
    e.p0 = ucs_to_wcs(doc, centre);
    // The axes are directions, but ucs_to_wcs converts points, so the origin is taken off again.
    // With the UCS origin at (10, 0, 0) and unrotated axes, (5, 0, 0) becomes (15, 0, 0) and then
    // (5, 0, 0).
    e.p1 = vec3_sub(ucs_to_wcs(doc, axis1), doc->ucs_origin);
    e.p2 = vec3_sub(ucs_to_wcs(doc, axis2), doc->ucs_origin);
    e.start_angle = start;
    e.sweep = sweep;
    e.colour = kHighlightColour;
    RenderSink sink{};
    sink.on_segment = screen_sink_segment;
    sink.user = app;
    sink.pixels_per_unit = doc->view_scale;
    sink.include_hidden_layers = 1;
    draw_alone(app, &e, &sink);
}

namespace preview_detail {

// True means the command belongs here, even if nothing was drawn because a step or size is not
// ready; false leaves the command to the caller.
bool solid_branch(Application *app, Vec3 cursor)
{
    const Document *doc = &app->active_document;
    if (command_is_surface(doc->command_name)) {
        surface_preview(app, cursor);
        return true;
    }
    if (!is_primitive(doc)) return false;
    primitive_preview(app, cursor);
    return true;
}

}  // namespace preview_detail
