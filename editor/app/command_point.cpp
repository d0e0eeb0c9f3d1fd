// Point input: the one dispatch of every point given to a document, the selection clicks and
// the frame that hands points to the command families.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "app/command_engine.h"
#include "app/command_state.h"
#include "app/command_steps.h"
#include "app/command_table.h"
#include "app/document.h"
#include "app/message_log.h"
#include "model/memory.h"
#include "model/views.h"
#include "modules/module_host.h"
#include "ops/command_ops.h"
#include "ops/edit_commit.h"
#include "ops/stretch.h"
#include "view/osnap.h"
#include "view/pick.h"
#include "view/view_commands.h"

namespace {

// Routes a point given to a document to the one handler whose turn it is. command_point_input
// first turns away points during an open transaction and non-finite ones, then lets a point
// modifier, a pending window and the idle state claim the point before a command does. After that
// the handlers run in a fixed order, and the first that takes the point ends the call. The
// Document carries the state between calls: command_name and command_step choose the branch, and
// window_corner keeps the first corner of a window.
bool is(const Document *doc, const char *name) { return strcmp(doc->command_name, name) == 0; }

bool is_any(const Document *doc, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (strcmp(doc->command_name, n) == 0) return true;
    return false;
}

void set_prompt(Document *doc, const char *text) { str_copy_bounded(doc->prompt, sizeof doc->prompt, text); }

// Returns an index into the edited space, or a negative value when nothing lies within the pick
// tolerance. The search is flat in the current view, so the depth of the projected point is
// zeroed.
int64_t nearest_entity(const Document *doc, Vec3 point)
{
    Vec3 uv = view_project(doc->view_code, point);
    uv.z = 0;
    return drawing_nearest_entity(&doc->drawing, doc->view_code, view_pick_tolerance(doc), uv);
}

// Compares the corners as projected in the view, not in world x. A first corner at 10 and a second
// at 4 give a crossing; equal values give a window.
bool crossing_by_direction(const Document *doc, Vec3 corner, Vec3 point)
{
    return view_project(doc->view_code, corner).x > view_project(doc->view_code, point).x;
}

void start_window(Document *doc, Vec3 point)
{
    doc->window_pending = 1;
    doc->window_corner = point;
}

void selection_step(Document *doc, Vec3 point)
{
    // With mode 1 or 2 a click is a window corner even when it lands on an entity, so this test
    // must come before the hit test.
    if (doc->selection_window_mode == 1 || doc->selection_window_mode == 2) {
        start_window(doc, point);
        return;
    }
    int64_t hit = nearest_entity(doc, point);
    if (hit < 0) {
        start_window(doc, point);
        return;
    }
    doc->drawing.entities.items[hit].selected = doc->selection_remove ? 0 : 1;
}

// LINE: the first point starts the chain, each later one adds a segment from the previous point.
void line_step(Document *doc, Vec3 p)
{
    if (doc->command_step == 0) {
        // step_points[0] moves on with each segment, while step_points[2] keeps the start of the
        // chain.
        doc->step_points[0] = doc->step_points[2] = p;
        doc->command_step = 1;
        set_prompt(doc, "Specify next point or [Undo]:");
        return;
    }
    // A repeated point adds no zero-length segment and leaves the step and prompt as they were.
    // The negated comparison also turns away a NaN distance.
    if (!(vec3_distance(doc->step_points[0], p) > 1e-12)) return;
    EntityRecord e = entity_init(ENTITY_LINE, doc->drawing.current_layer);
    e.p0 = doc->step_points[0];
    e.p1 = p;
    command_add_entity(doc, true, e);
    doc->step_points[0] = p;
    set_prompt(doc, "Specify next point or [Close/Undo]:");
}

}  // namespace

void command_point_input(Document *doc, Vec3 point)
{
    // While a module is executing a built-in command the severity is kept, so a later point does
    // not wipe out a result already recorded.
    if (!module_builtin_executing()) doc->pending_severity = 0;
    if (document_transaction_open(doc)) {
        log_printf(doc, "Finish or cancel the API write transaction first.");
        return;
    }
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return;
    // Points from modules may carry a non-finite height; none reaches a command.
    if (!std::isfinite(point.z)) return;
    if (doc->point_modifier_depth > 0) {
        point_modifier_input(doc, point);
        return;
    }
    // STRETCH leaves through the list of raw-point commands further down, before the common store
    // into step_points[4], so its point is recorded here.
    if (is(doc, "STRETCH")) doc->step_points[4] = point;

    if (doc->window_pending) {
        if (is(doc, "MATCHPROP")) {
            doc_select_window(doc, crossing_by_direction(doc, doc->window_corner, point), true, doc->window_corner,
                              point);
            doc->window_pending = 0;
            return;
        }
        if (doc->selecting_objects) {
            // Mode 2 forces a crossing and mode 1 a window; only mode 0 lets the drag direction
            // decide. The mode is cleared afterwards, so it holds for one window.
            bool crossing = doc->selection_window_mode != 0 ? doc->selection_window_mode == 2
                                                            : crossing_by_direction(doc, doc->window_corner, point);
            doc_select_window(doc, crossing, true, doc->window_corner, point);
            doc->window_pending = 0;
            doc->selection_window_mode = 0;
            set_prompt(doc, "Select objects (Enter to continue):");
            return;
        }
    }

    if (!doc->command_name[0]) {
        int64_t hit = nearest_entity(doc, point);
        if (hit < 0) {
            start_window(doc, point);
            set_prompt(doc, "Opposite corner (left to right: window; right to left: crossing):");
            return;
        }
        doc->stretch_window_crossing = 0;
        doc->drawing.entities.items[hit].selected = doc->selection_remove ? 0 : 1;
        log_printf(doc, "%zu objects selected.", (size_t)entity_list_count_selected(&doc->drawing.entities));
        return;
    }

    CommandReference ref;
    if (!is(doc, "ROTATE") && command_reference(doc, &ref)) {
        double angle;
        if (command_cursor_angle(doc, &angle, point)) {
            doc->step_points[4] = point;
            char text[64];
            // The angle goes on as text, so a click takes the same path as a typed value. Fifteen
            // significant digits are kept: one third becomes 0.333333333333333.
            snprintf(text, sizeof text, "%.15g", angle);
            if (!command_text_input(doc, text)) doc->pending_severity = KV_E_INVALID_ARGUMENT;
        } else {
            log_printf(doc, "Choose a direction point away from the angle origin.");
        }
        return;
    }
    if (is(doc, "COPY") && doc->command_step == 0 && doc->copy_mode_prompt) {
        log_printf(doc, "Choose Single/Multiple or Enter to keep the current mode.");
        return;
    }
    if (strncmp(doc->command_name, "DIM", 3) == 0 && (doc->command_substate == 10 || doc->command_substate == 11)) {
        log_printf(doc, "Enter the requested text or angle.");
        return;
    }

    if (is(doc, "LENGTHEN")) {
        command_point_step(doc, point);
        return;
    }
    // Both calls return true only when they took the point; otherwise it stays available to the
    // tests below.
    if (pedit_apply(doc, point) || reference_pick(doc, point)) return;
    if (command_is_inquiry(doc->command_name)) {
        command_point_step(doc, point);
        return;
    }
    if (fillet_pick(doc, point) || surface_pick_point(doc, point) || dimension_pick_point(doc, point)) return;
    if (is_any(doc, {"DIMLINEAR", "DIMALIGNED", "DIMHORIZONTAL", "DIMVERTICAL"}) && doc->command_step == 20) {
        command_point_step(doc, point);
        return;
    }
    if (doc->selecting_objects) {
        selection_step(doc, point);
        return;
    }
    if (rotate3d_pick_axis(doc, point)) return;
    // These commands get the world point unchanged whatever their table flags say, because the
    // list is tested before the flag lookup.
    if (is_any(doc, {"MSPACE", "MVIEW", "LAYMCUR", "MATCHPROP", "SPLINE", "LEADER", "RAY", "XLINE", "BPOLY",
                     "UCS_ORIGIN", "STRETCH", "WIPEOUT", "IMAGEATTACH", "INSERTDRAWING", "ZOOM_WINDOW", "UCS",
                     "DIMBASELINE", "DIMCONTINUE"}) ||
        (is(doc, "MIRROR") && doc->command_step == 2)) {
        command_point_step(doc, point);
        return;
    }

    // Common preparation of the remaining families.
    doc->step_points[4] = point;
    Vec3 p = point;
    const CommandRef *row = command_ref_find(doc->command_name);
    if (row && (row->flags & CMD_UCS_POINTS)) p = wcs_to_ucs(doc, point);
    if (is(doc, "LINE")) {
        line_step(doc, p);
        return;
    }
    command_point_step(doc, p);
}
