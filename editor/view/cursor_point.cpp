// The cursor-to-point pipeline of the drawing view and the second click of a selection window.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/command_state.h"
#include "app/document.h"
#include "model/memory.h"
#include "model/views.h"
#include "ops/grips.h"
#include "ops/stretch.h"
#include "view/osnap.h"
#include "view/view_coords.h"

// Turns a mouse position into the model point a command uses, and finishes a two-corner selection
// window. cursor_resolve_point tries its sources in order of precedence: a raw pick point, then an
// object snap, then the grid, then the ortho lock. An object snap hit ends the search, while a
// grid point is still passed on to ortho. The reference point worked out on the way serves both
// the snap search and ortho, so it is settled before either. command_selection_click runs the
// selection and then decides whether the running command goes on or is cancelled.
static const uint64_t kGripPointLimit = 256;

static bool is(const Document *doc, const char *name) { return std::strcmp(doc->command_name, name) == 0; }

// Moves v along the line of sight onto the plane through p0 with normal n.
static Vec3 onto_plane(Vec3 v, Vec3 D, Vec3 p0, Vec3 n, Vec3 fallback)
{
    // Solves n·(v + tD) = n·p0 for t. With v at the origin, D and n both (0,0,1) and p0 at
    // (0,0,5), t is 5 and the result (0,0,5). A line of sight lying in the plane has no single
    // answer, so the fallback is returned; the negated test also catches a NaN.
    double nd = vec3_dot(n, D);
    if (!(std::fabs(nd) > 1e-10)) return fallback;
    return vec3_add(v, vec3_scale(vec3_dot(n, vec3_sub(p0, v)) / nd, D));
}

static const EntityRecord *grip_entity(const Application *app)
{
    const Document *doc = &app->active_document;
    // The entity is held by index, so the range is checked before the list is read.
    if (!app->grip_edit_active || app->grip_edit_entity >= doc->drawing.entities.count) return nullptr;
    return &doc->drawing.entities.items[app->grip_edit_entity];
}

void cursor_resolve_point(Vec3 *out, Application *app, int32_t x, int32_t y)
{
    Document *doc = &app->active_document;
    // Cleared before the early return, so a pick step leaves no snap result from an earlier move
    // behind.
    app->osnap_result.found = 0;
    bool modifier_pending = doc->point_modifier_depth > 0;
    if (!modifier_pending && !app->osnap_once_active && (command_step_picks_object(app) || is(doc, "ZOOM_WINDOW"))) {
        *out = screen_to_model(app, x, y);
        return;
    }
    Vec3 p = screen_to_workplane(app, x, y);
    Vec3 D = view_direction(doc->view_code);
    Vec3 v = screen_to_model(app, x, y);
    const EntityRecord *grip = grip_entity(app);
    // Grip 3 of a dimension is dragged in that dimension's own plane, which may differ from the
    // work plane.
    if (grip && grip->type == ENTITY_DIMENSION && app->grip_edit_number == 3)
        p = onto_plane(v, D, grip->p0, grip->normal, p);
    if (((is(doc, "DIMARC") || is(doc, "DIMRADIUS") || is(doc, "DIMDIAMETER")) && doc->command_step == 1) ||
        (is(doc, "DIMANGULAR") && doc->command_step == 2))
        p = onto_plane(v, D, doc->scratch_entity.p0, doc->scratch_entity.normal, p);

    Vec3 reference = doc->step_points[4];
    bool counts = false;
    if (grip) {
        Vec3 pts[kGripPointLimit];
        // The index is tested against both the returned count and the array size, so it stays
        // inside pts whatever count comes back.
        uint64_t n = entity_grip_points(&doc->drawing, grip, pts, kGripPointLimit);
        if (app->grip_edit_number < n && app->grip_edit_number < kGripPointLimit) {
            reference = pts[app->grip_edit_number];
            counts = true;
        }
    }
    if (!counts) counts = command_base_point(doc, &reference);
    if (modifier_pending) {
        const PointModifier *m = &doc->point_modifier_stack[doc->point_modifier_depth - 1];
        // The reference of the topmost modifier overrides both the grip and the command's base
        // point.
        if (m->kind == 1 && m->has_reference) {
            reference = m->reference;
            counts = true;
        }
    }

    if (doc->osnap_on || app->osnap_once_active) {
        uint32_t modes = app->osnap_once_active ? app->osnap_once_modes : doc->snap_modes;
        // The aperture is divided by the view scale to get drawing units: 10 at a scale of 2
        // searches 5 units around the cursor.
        double scale = doc->view_scale > 0 ? doc->view_scale : 1;
        if (osnap_find(&doc->drawing, doc->view_code, counts ? &reference : nullptr, modes, &app->osnap_result,
                       doc->options.aperture / scale, view_project(doc->view_code, p))) {
            *out = app->osnap_result.point;
            return;
        }
    }

    if (snap_to_grid) {
        // Rounding is done in user coordinates so that the grid turns with the UCS. With snap_x at
        // 10, an x of 14 becomes 10 and 16 becomes 20.
        Vec3 u = wcs_to_ucs(doc, p);
        u.x = std::round(u.x / doc->options.snap_x) * doc->options.snap_x;
        u.y = std::round(u.y / doc->options.snap_y) * doc->options.snap_y;
        p = ucs_to_wcs(doc, u);
    }

    // Holding Shift inverts the ortho setting, so it also switches ortho on when it is off.
    bool ortho = (app->shift_held != 0) != (doc->ortho_on != 0);
    if (ortho && !modifier_pending && (counts || app->hatch_point_pick || app->array_centre_pick)) {
        Vec3 c = view_project(doc->view_code, p), rp = view_project(doc->view_code, reference);
        Vec3 axes[3] = {doc->ucs_x_axis, doc->ucs_y_axis, vec3_cross(doc->ucs_x_axis, doc->ucs_y_axis)};
        // When the view looks straight along the UCS normal, that third axis projects to a point
        // and is left out.
        int axis_count = std::fabs(vec3_dot(axes[2], D)) > 0.99999999 ? 2 : 3;
        double best = 1e300;
        Vec3 result = p;
        Vec3 o = view_project(doc->view_code, vec3_set(0, 0, 0));
        for (int i = 0; i < axis_count; ++i) {
            Vec3 a = vec3_sub(view_project(doc->view_code, axes[i]), o);
            double aa = a.x * a.x + a.y * a.y;
            if (aa < 1e-12) continue;
            // Drops the cursor perpendicularly onto the projected axis. With the reference at
            // (0,0) and the cursor at (7,3), X gives (7,0) at distance 3 and Y gives (0,3) at
            // distance 7, so X wins. A tie keeps the earlier axis.
            double t = ((c.x - rp.x) * a.x + (c.y - rp.y) * a.y) / aa;
            Vec3 candidate = vec3_add(reference, vec3_scale(t, axes[i]));
            Vec3 q = view_project(doc->view_code, candidate);
            double dist = std::hypot(q.x - c.x, q.y - c.y);
            if (dist < best) {
                best = dist;
                result = candidate;
            }
        }
        p = result;
    }
    *out = p;
}

void command_selection_click(Application *app, Vec3 q)
{
    Document *doc = &app->active_document;
    bool crossing;
    // Modes 1 and 2 fix the window type. Otherwise a second corner to the left of the first on
    // screen makes it crossing, for example from x 50 to x 20.
    if (doc->selection_window_mode == 1 || doc->selection_window_mode == 2)
        crossing = doc->selection_window_mode == 2;
    else
        crossing = view_project(doc->view_code, doc->window_corner).x > view_project(doc->view_code, q).x;
    doc_select_window(doc, crossing, true, doc->window_corner, q);
    if (doc->selecting_objects || is(doc, "MATCHPROP")) {
        doc->window_pending = 0;
        doc->selection_window_mode = 0;
    } else if ((is(doc, "TRIM") || is(doc, "EXTEND")) && doc->command_step == 0) {
        doc->window_pending = 0;
        str_copy_bounded(doc->prompt, sizeof doc->prompt, "Select reference entities; Enter confirms (none = all):");
    } else {
        command_cancel(doc);
        if (app->hatch_boundary_pick)
            str_copy_bounded(doc->prompt, sizeof doc->prompt,
                             "HATCH: select boundary objects; Enter or right-click returns to dialog:");
        return;
    }
    if (app->hatch_boundary_pick && !doc->selecting_objects && !is(doc, "MATCHPROP"))
        str_copy_bounded(doc->prompt, sizeof doc->prompt,
                         "HATCH: select boundary objects; Enter or right-click returns to dialog:");
}
