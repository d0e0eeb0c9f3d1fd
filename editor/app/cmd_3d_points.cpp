// Point steps of the 3D primitive, UCS, view and viewport commands.
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "app/cmd_steps_internal.h"
#include "app/command_engine.h"
#include "app/command_state.h"
#include "app/document.h"
#include "app/message_log.h"
#include "ops/grips.h"
#include "output/paper_commands.h"

namespace {

using cmd_steps::is;
using cmd_steps::set_prompt;

// Handles clicked points for the 3D solid, UCS, zoom window, MSPACE and MVIEW commands.
// view_point_step offers the click to primitive_step first, then picks a handler by command name
// and returns false when none fits. The document carries the state between clicks: command_step
// tells which prompt a click answers, and step_points keeps earlier points. Where a number is
// wanted, the click is measured from step_points[0] and sent on as typed text.
bool is_any(const Document *doc, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (is(doc, n)) return true;
    return false;
}

// A clicked value goes through typed input, so that it is checked like a typed one.
void as_number(Document *doc, double v)
{
    char text[64];
    snprintf(text, sizeof text, "%.15g", v);
    command_text_input(doc, text);
}

void as_distance(Document *doc, Vec3 p) { as_number(doc, vec3_distance(doc->step_points[0], p)); }

void as_height(Document *doc, Vec3 p)
{
    double dz = p.z - doc->step_points[0].z;
    // A click off the base level gives a signed height, so 3 below gives -3. At the base level the
    // distance stands in: from (0, 0, 0) to (3, 4, 0) gives 5.
    as_number(doc, std::fabs(dz) > 1e-12 ? dz : vec3_distance(doc->step_points[0], p));
}

// Also takes the first corner of BOX and WEDGE; later distances and heights are measured from this
// point.
void centre_point(Document *doc, Vec3 p, const char *prompt)
{
    doc->step_points[0] = p;
    doc->command_step = 1;
    set_prompt(doc, prompt);
}

// Returns true for any step of a command it knows, even one where the click does nothing, so the
// click is not offered to the other handlers.
bool primitive_step(Document *doc, Vec3 p)
{
    int32_t step = doc->command_step;
    if (is_any(doc, {"BOX", "WEDGE"})) {
        if (step == 0) {
            centre_point(doc, p, "Opposite base corner:");
        } else if (step == 1) {
            doc->step_points[1] = p;
            doc->command_step = 2;
            set_prompt(doc, "Height:");
        } else if (step == 2) {
            as_height(doc, p);
        }
        return true;
    }
    if (is_any(doc, {"SPHERE", "CYLINDER", "CONE", "TORUS"})) {
        if (step == 0)
            centre_point(doc, p, "Radius:");
        else if (step == 1)
            as_distance(doc, p);
        return true;
    }
    if (is_any(doc, {"DOME", "DISH", "TUBE", "CONEFRUSTUM"})) {
        // Step 3 is a height for TUBE and CONEFRUSTUM but a distance for DOME and DISH.
        if (step == 0)
            centre_point(doc, p, "Base radius:");
        else if (step == 3 && is_any(doc, {"TUBE", "CONEFRUSTUM"}))
            as_height(doc, p);
        else
            as_distance(doc, p);
        return true;
    }
    if (is_any(doc, {"PYRAMID", "PYRAMIDFRUSTUM"})) {
        if (step == 0) {
            // The side count comes before the centre, so a click here only brings a reminder and
            // the step stays at 0.
            log_printf(doc, "Enter the number of base sides first.");
        } else if (step == 1) {
            doc->step_points[0] = p;
            doc->command_step = 2;
            set_prompt(doc, "Base radius:");
        } else if (step == 4) {
            as_height(doc, p);
        } else {
            as_distance(doc, p);
        }
        return true;
    }
    return false;
}

void ucs_step(Document *doc, Vec3 p)
{
    Vec3 *P = doc->step_points;
    int32_t s = doc->command_step;
    // Treats an unexpected step as the last one, which keeps the index within the three points
    // used.
    if (s < 0 || s > 2) s = 2;
    P[s] = p;
    doc->command_step = s + 1;
    if (s == 0) set_prompt(doc, "Point on UCS positive X axis:");
    if (s == 1) set_prompt(doc, "Point on UCS positive Y side:");
    if (s < 2) return;
    Vec3 x = vec3_sub(P[1], P[0]), y = vec3_sub(P[2], P[0]);
    // The cross product is near zero for points on one line and for coinciding points. Testing
    // here also keeps the divisions below away from zero lengths.
    if (vec3_length(x) < 1e-9 || vec3_length(vec3_cross(x, y)) < 1e-9) {
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "UCS points must not be collinear.");
        command_end(doc);
        return;
    }
    x = vec3_scale(1 / vec3_length(x), x);
    // Takes out the part of y that runs along x, so the axes are perpendicular even if the third
    // click is not. With x = (1, 0, 0) and y = (3, 4, 0) this leaves (0, 4, 0), then (0, 1, 0).
    y = vec3_sub(y, vec3_scale(vec3_dot(y, x), x));
    y = vec3_scale(1 / vec3_length(y), y);
    // Must come before the assignments, while the document still holds the old UCS.
    ucs_history_push(doc);
    doc->ucs_origin = P[0];
    doc->ucs_x_axis = x;
    doc->ucs_y_axis = y;
    command_end(doc);
}

void zoom_window_step(Document *doc, Vec3 point)
{
    // Both corners are projected first, so width and height are measured as the view shows them.
    Vec3 q = view_project(doc->view_code, point);
    Vec3 *P = doc->step_points;
    if (doc->command_step == 0) {
        P[0] = q;
        doc->command_step = 1;
        set_prompt(doc, "Zoom window: opposite corner:");
        return;
    }
    double dx = q.x - P[0].x, dy = q.y - P[0].y;
    if (std::fabs(dx) < 1e-10 || std::fabs(dy) < 1e-10) {
        log_printf_level(doc, KV_E_INVALID_ARGUMENT,
                         "Zoom window must have nonzero width and height. Specify another corner.");
        // The first corner and the step are kept, so the next click can supply another opposite
        // corner.
        return;
    }
    // The smaller ratio lets the whole window fit: a 100 x 50 window in an 800 x 600 view gives
    // min(8, 12) = 8.
    double s = std::fmin(doc->view_width / std::fabs(dx), doc->view_height / std::fabs(dy));
    s = std::fmax(1e-8, std::fmin(1e8, s));
    doc->view_scale = s;
    // Puts the window's centre at the view's centre. dx and dy keep their signs, so the corners
    // may be clicked in any order.
    doc->pan_x = doc->view_width / 2.0 - (P[0].x + dx / 2) * s;
    doc->pan_y = doc->view_height / 2.0 - (P[0].y + dy / 2) * s;
    command_end(doc);
}

// Steps 0 and 1 place a new viewport. Step 5 stores a new centre and moves to 15; from 10 up, a
// click picks the viewport that the option applies to.
void mview_step(Document *doc, Vec3 p)
{
    int32_t step = doc->command_step;
    if (step == 0) {
        doc->step_points[0] = p;
        doc->command_step = 1;
        set_prompt(doc, "Specify opposite corner of viewport:");
    } else if (step == 1) {
        viewport_create(doc, doc->step_points[0], p);
    } else if (step == 5) {
        doc->step_points[0] = p;
        doc->command_step = 15;
        set_prompt(doc, "Select viewport to change center:");
    } else if (step >= 10) {
        int64_t index = viewport_at_point(doc, p.x, p.y);
        if (index < 0)
            log_printf(doc, "Select a viewport on an unlocked layer.");
        else
            viewport_apply_option(doc, index);
    }
}

}  // namespace

namespace cmd_steps {

bool view_point_step(Document *doc, Vec3 p)
{
    if (primitive_step(doc, p)) return true;
    if (is(doc, "UCS")) {
        ucs_step(doc, p);
    } else if (is(doc, "UCS_ORIGIN")) {
        ucs_history_push(doc);
        doc->ucs_origin = p;
        command_end(doc);
    } else if (is(doc, "ZOOM_WINDOW")) {
        zoom_window_step(doc, p);
    } else if (is(doc, "MSPACE")) {
        int64_t index = viewport_at_point(doc, p.x, p.y);
        // A click outside the viewports is ignored but still counts as handled.
        if (index >= 0) mspace_enter(doc, index);
    } else if (is(doc, "MVIEW")) {
        mview_step(doc, p);
    } else {
        return false;
    }
    return true;
}

}  // namespace cmd_steps
