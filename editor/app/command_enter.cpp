// Enter while a command runs (the default of the step, the end of a list or of the selection)
// and while idle (the repeat of the last command).
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "app/command_engine.h"
#include "app/command_line.h"
#include "app/command_state.h"
#include "app/document.h"
#include "app/message_log.h"
#include "files/kept_groups.h"
#include "model/memory.h"
#include "model/views.h"
#include "modules/module_host.h"
#include "ops/command_ops.h"
#include "ops/edit_commit.h"
#include "ops/selection_transform.h"
#include "ops/stretch.h"
#include "output/section_properties.h"
#include "view/view_commands.h"

namespace {

// Decides what an empty Enter means for the document. command_enter runs through an ordered list
// of name and step tests; the first match acts and returns, and if none matches, Enter does
// nothing. Defaults are mostly sent through command_text_input as if typed, so they take the same
// path as user input, while list-type commands turn the collected points into an entity. With no
// command running, the last one is started again, and a finished selection hands its command back
// to the executor.
bool is(const Document *doc, const char *name) { return strcmp(doc->command_name, name) == 0; }

bool is_any(const Document *doc, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (strcmp(doc->command_name, n) == 0) return true;
    return false;
}

void set_prompt(Document *doc, const char *text) { str_copy_bounded(doc->prompt, sizeof doc->prompt, text); }

// A rejected default is reported through pending_severity; the command itself is left as
// command_text_input left it.
void answer(Document *doc, const char *text)
{
    if (!command_text_input(doc, text)) doc->pending_severity = KV_E_INVALID_ARGUMENT;
}

void answer_number(Document *doc, double v)
{
    char text[64];
    // Fifteen significant digits keep decimal values as the user knows them: 0.1 becomes "0.1",
    // where seventeen digits would give "0.10000000000000001".
    snprintf(text, sizeof text, "%.15g", v);
    answer(doc, text);
}

Vec3 ucs_z(const Document *doc) { return vec3_cross(doc->ucs_x_axis, doc->ucs_y_axis); }

// The picked points as a new entity's vertices.
void copy_points(const Document *doc, EntityRecord *e)
{
    // Sizes the vertex array first, so the copy that follows has room for every point.
    entity_set_vertex_count(e, doc->point_list_count);
    memcpy(e->vertices, doc->point_list_items, doc->point_list_count * sizeof(Vertex4));
}

// Closes the object-gathering phase and restarts the waiting command, this time with a selection
// in place.
void end_selection(Document *doc)
{
    char word[kCommandNameSize];
    // command_reset empties command_name, so the word is saved before it is needed again below.
    str_copy_bounded(word, sizeof word, doc->command_name);
    if (entity_list_count_selected(&doc->drawing.entities) == 0) {
        // Kept even on failure, so a further Enter retries the same command.
        str_copy_bounded(doc->last_command, sizeof doc->last_command, word);
        command_reset(doc);
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "No objects selected.");
        return;
    }
    // COPYBASE already has its base point in step_points[0], so it finishes here instead of being
    // run again.
    if (strcmp(word, "COPYBASE") == 0) {
        clipboard_copy_selection(doc, doc->step_points[0]);
        command_end(doc);
        return;
    }
    selection_indices(doc);
    command_reset(doc);
    if (strcmp(word, "SELECT") == 0) {
        str_copy_bounded(doc->last_command, sizeof doc->last_command, "SELECT");
        module_builtin_set_result(doc, 0);
        return;
    }
    // With the selection no longer empty, the executor skips its selection-first branch and the
    // command begins properly.
    command_line_execute(doc, word);
}

// Enter by pedit_mode: a top-level mode ends the command, a nested one steps back or accepts its
// default, and modes without a default ask for the value again.
void enter_pedit(Document *doc)
{
    switch (doc->pedit_mode) {
    case 0:
    case 2: command_end(doc); return;
    case 1:
    case 31: pedit_convert(doc, true); return;
    case 4:
        // Leaves vertex editing for the main option list; a second Enter then hits mode 2 and ends
        // the command.
        doc->pedit_mode = 2;
        doc->command_step = 1;
        set_prompt(doc, "PEDIT [Close/Open/Join/Width/Edit vertex/Fit/Spline/Decurve/Ltype gen/Reverse/Undo/eXit]:");
        return;
    case 10:
    case 11:
        doc->pedit_mode = 4;
        pedit_prompt(doc);
        return;
    case 12: pedit_fit(doc, 6, 0); return;
    case 20:
        // Several polylines need a fuzz distance before joining, so mode 21 is put in between; a
        // single one is joined at once.
        if (doc->pedit_multiple) {
            doc->pedit_mode = 21;
            set_prompt(doc, "Join fuzz distance or [Jointype] <0>:");
        } else {
            pedit_join_finish(doc);
        }
        return;
    case 21: pedit_join_finish(doc); return;
    case 22:
        doc->pedit_mode = 20;
        set_prompt(doc, "Select objects [All/Jointype] (Enter joins):");
        return;
    case 30: pedit_convert(doc, false); return;
    default: log_printf(doc, "Enter the requested PEDIT value."); return;
    }
}

void enter_area(Document *doc)
{
    // A temporary closed polyline that never enters the drawing. It exists only for the
    // calculation and is destroyed on success and failure alike, before the result is looked at.
    EntityRecord poly = entity_init(ENTITY_POLYLINE, 0);
    copy_points(doc, &poly);
    poly.closed = 1;
    SectionProperties section{};
    char msg[256];
    bool ok = section_properties_compute(&doc->drawing, &poly, true, &section, msg, sizeof msg, Vec3{0, 0, 0},
                                         Vec3{1, 0, 0}, Vec3{0, 1, 0});
    entity_destroy(&poly);
    if (ok)
        inquiry_keep_result(doc, &section);
    else
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "%s", msg);
}

// Shared by SPLINE and LEADER. With fewer than two points, or when creation fails, the command
// keeps running with its points, so more can be added.
void enter_curve(Document *doc)
{
    if (doc->point_list_count < 2) {
        log_printf(doc, "At least two points are required.");
        return;
    }
    EntityRecord e = entity_init(is(doc, "SPLINE") ? ENTITY_SPLINE : ENTITY_LEADER, doc->drawing.current_layer);
    copy_points(doc, &e);
    e.normal = ucs_z(doc);
    if (!preserved_create(&doc->drawing, &e)) {
        // On failure the entity was not handed to the drawing, so it has to be released here.
        entity_destroy(&e);
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "Cannot create curve.");
        return;
    }
    command_add_entity(doc, true, e);
    command_end(doc);
}

// Repeats the last command; does nothing when none has been recorded.
void enter_idle(Document *doc)
{
    if (!doc->last_command[0]) return;
    if (strcmp(doc->last_command, "ZOOM_WINDOW") == 0) {
        command_begin(doc, "ZOOM_WINDOW");
        return;
    }
    char word[kCommandNameSize];
    // Copied because starting a command may write last_command while the word is still being read.
    str_copy_bounded(word, sizeof word, doc->last_command);
    command_line_execute(doc, word);
}

}  // namespace

void command_enter(Document *doc)
{
    const char *c = doc->command_name;
    // Snapshot of the step at entry. Branches that change command_step return straight after, so
    // no later test sees a stale value.
    int32_t step = doc->command_step;
    if (is(doc, "WIPEOUT")) {
        if (step == 20)
            command_end(doc);
        else if (step == 11 || doc->point_list_count > 0)
            wipeout_from_polygon(doc, false);
        else {
            doc->command_step = 10;
            set_prompt(doc, "Select a closed polyline:");
        }
        return;
    }
    if (is_any(doc, {"WIPEOUTFRAME", "MVIEW", "LAYOUT", "VIEW", "VPOINT"})) {
        command_end(doc);
        return;
    }
    if (!c[0]) {
        enter_idle(doc);
        return;
    }
    // A dimension's side question is dropped and the command returns to placing the line. This
    // comes before the other DIM branches so that they do not take the Enter.
    if (strncmp(c, "DIM", 3) == 0 && (doc->command_substate == 10 || doc->command_substate == 11)) {
        doc->command_substate = 0;
        set_prompt(doc, "Dimension line location:");
        return;
    }
    if (is_any(doc, {"DIMLINEAR", "DIMALIGNED", "DIMHORIZONTAL", "DIMVERTICAL"}) && step == 0) {
        doc->command_step = 20;
        set_prompt(doc, "Select object to dimension:");
        return;
    }
    if (is(doc, "COPY") && step == 0 && doc->copy_mode_prompt) {
        doc->copy_mode_prompt = 0;
        set_prompt(doc, "Specify base point or [Displacement/Mode]:");
        return;
    }
    if (is(doc, "STRETCH") && step >= 2 && step <= 4) {
        if (step == 2) {
            // Choosing displacement makes the UCS origin the base, so the vector typed next is
            // measured from there.
            doc->step_points[0] = doc->ucs_origin;
            doc->command_step = 4;
            set_prompt(doc, "Specify displacement vector in current UCS:");
        } else if (step == 3) {
            char msg[256];
            // Enter instead of a second point uses the base point itself as the displacement. A
            // base of (7,3,0) with the UCS origin at (2,1,0) moves by (5,2,0). On failure the step
            // is kept.
            if (doc_stretch(doc, msg, sizeof msg, vec3_sub(doc->step_points[0], doc->ucs_origin)))
                command_end(doc);
            else
                log_printf_level(doc, KV_E_INVALID_ARGUMENT, "%s", msg);
        } else {
            log_printf(doc, "Enter a displacement vector or press Esc to cancel.");
        }
        return;
    }
    if (is(doc, "DIST") && doc->dist_multiple) {
        log_printf(doc, "Accumulated distance: %.10g", doc->dist_accumulated);
        command_end(doc);
        return;
    }
    if (is(doc, "FILLET") || is(doc, "CHAMFER")) {
        // Substate 2 accepts the current first chamfer distance and goes on to the second; other
        // pending questions fall back to picking, and only with no question open does Enter end
        // the command.
        if (doc->command_substate == 2) {
            doc->command_substate = 3;
            snprintf(doc->prompt, sizeof doc->prompt, "Second chamfer distance <%.8g>:", doc->chamfer_distance2);
        } else if (doc->command_substate != 0) {
            doc->command_substate = 0;
            fillet_first_prompt(doc);
        } else {
            command_end(doc);
        }
        return;
    }
    if (is(doc, "LENGTHEN")) {
        command_end(doc);
        return;
    }
    if (is(doc, "PEDIT")) {
        enter_pedit(doc);
        return;
    }
    if (command_is_inquiry(c)) {
        // The order matters: a pending result must be dismissed before the collected points are
        // considered, or AREA would be computed again on each Enter.
        if (step == 4)
            inquiry_insert_text(doc);
        else if (doc->inquiry_result_pending)
            command_end(doc);
        else if (is(doc, "AREA") && doc->point_list_count > 2)
            enter_area(doc);
        else
            set_prompt(doc, "Select an object or specify at least three area points.");
        return;
    }
    // Ends the curve picking of step 0; the surface code works out the next prompt from what was
    // picked.
    if (command_is_surface(c) && step == 0) {
        surface_command_prompt(doc);
        return;
    }
    if (is(doc, "REVOLVE") && step == 3) {
        surface_option(doc, "360");
        return;
    }
    if (is(doc, "REVSURF")) {
        // REVSURF asks for two angles: Enter at step 1 answers 0, at later steps a full 360, so
        // two Enters give a complete turn.
        surface_option(doc, step == 1 ? "0" : "360");
        return;
    }
    if (is(doc, "DIMANGULAR") && step == 0) {
        doc->command_step = 10;
        set_prompt(doc, "Angle vertex:");
        return;
    }
    if (is(doc, "QLEADER")) {
        // An empty annotation is allowed at step 2. Before that, Enter ends the point list, which
        // needs at least two points.
        if (step == 2)
            leader_create(doc, "");
        else if (doc->point_list_count < 2)
            log_printf(doc, "Specify at least two leader points.");
        else {
            doc->command_step = 2;
            set_prompt(doc, "Annotation text (Enter for none):");
        }
        return;
    }
    // Has to stand before branches such as HATCH that do not look at the step; they would
    // otherwise answer a question that has not been asked yet.
    if (doc->selecting_objects) {
        end_selection(doc);
        return;
    }
    if (is(doc, "ROTATE3D") && step >= 11 && step <= 14) {
        // The axis choices of steps 11 to 14 take the UCS origin as their default point.
        rotate3d_pick_axis(doc, doc->ucs_origin);
        return;
    }
    if (is(doc, "ROTATE3D") && step == 3) {
        rotate3d_option(doc, "0");
        return;
    }
    if (is(doc, "ROTATE3D") && step == 0) {
        set_prompt(doc, "Specify first point on axis:");
        return;
    }
    // Starting with 10 entities and now holding 11 means a copy was placed, so Enter finishes.
    // Without this test ahead of the next one, Enter would place a further copy using the base
    // point as displacement.
    if (is(doc, "COPY") && step == 1 && doc->drawing.entities.count > doc->entity_count_at_start) {
        command_end(doc);
        return;
    }
    if ((is(doc, "MOVE") || is(doc, "COPY")) && step == 1) {
        selection_apply_transform(doc, is(doc, "COPY"), xform_translation(vec3_sub(doc->step_points[0], doc->ucs_origin)));
        return;
    }
    if (is(doc, "MATCHPROP")) {
        drawing_clear_selection(&doc->drawing);
        command_end(doc);
        return;
    }
    if (is(doc, "HATCH")) {
        answer(doc, "ANSI31 0 1");
        return;
    }
    if (is(doc, "MIRROR") && step == 2) {
        answer(doc, "NO");
        return;
    }
    if (is(doc, "OFFSET") || is(doc, "DOUBLEOFFSET")) {
        // Step 0 takes the offset distance shown in the prompt; later steps have no default, so
        // Enter finishes.
        if (step == 0)
            answer_number(doc, doc->offset_distance);
        else
            command_end(doc);
        return;
    }
    if (is(doc, "TRIM") || is(doc, "EXTEND")) {
        if (step == 0) {
            EntityList *space = &doc->drawing.entities;
            for (uint64_t i = 0; i < space->count; ++i)
                if (space->items[i].type == ENTITY_TEXT || space->items[i].type == ENTITY_POINT)
                    space->items[i].selected = 0;
            doc->trim_all_edges = entity_list_count_selected(space) == 0;
            doc->command_step = 1;
            set_prompt(doc, is(doc, "TRIM") ? "Pick portion to trim (Enter finishes):"
                                            : "Pick endpoint side to extend (Enter finishes):");
        } else {
            command_end(doc);
        }
        return;
    }
    if (is(doc, "DIMBASELINE") || is(doc, "DIMCONTINUE")) {
        command_end(doc);
        return;
    }
    if (is(doc, "ZOOM")) {
        view_zoom_extents(doc);
        command_end(doc);
        return;
    }
    if (is(doc, "IMAGEATTACH") && (step == 2 || step == 3)) {
        // Proposes the value kept in step_points[1].x at step 2 and 0 at step 3.
        if (step == 2)
            answer_number(doc, doc->step_points[1].x);
        else
            answer(doc, "0");
        return;
    }
    if (is(doc, "INSERTDRAWING") && (step == 2 || step == 3)) {
        answer(doc, step == 2 ? "1" : "0");
        return;
    }
    if ((is(doc, "PYRAMID") || is(doc, "PYRAMIDFRUSTUM")) && step == 0) {
        answer(doc, "4");
        return;
    }
    if (is(doc, "INSERT") && step >= 2 && step <= 4) {
        if (step == 2)
            answer(doc, "1");
        else if (step == 3)
            answer_number(doc, doc->step_points[1].x);
        else
            answer(doc, "0");
        return;
    }
    if ((is(doc, "TEXT") || is(doc, "MTEXT")) && (step == 1 || step == 2)) {
        if (step == 1) {
            const Drawing *d = &doc->drawing;
            // Stays 0 when the current style index is out of range; command_text_input then judges
            // that 0 like a typed height.
            double h = 0;
            if (d->current_text_style >= 0 && d->current_text_style < d->text_style_count)
                h = d->text_styles[d->current_text_style].text_height;
            answer_number(doc, h);
        } else {
            answer(doc, "0");
        }
        return;
    }
    if (is(doc, "SPLINE") || is(doc, "LEADER")) {
        enter_curve(doc);
        return;
    }
    if (is(doc, "PLINE")) {
        // One point makes no polyline, so the command ends without adding anything. From two
        // points on, the entity is passed by value to command_add_entity and is not destroyed
        // here.
        if (doc->point_list_count > 1) {
            EntityRecord e = entity_init(ENTITY_POLYLINE, doc->drawing.current_layer);
            copy_points(doc, &e);
            command_add_entity(doc, true, e);
        }
        command_end(doc);
        return;
    }
    // Needs three points at least. With fewer, no branch below matches either, and Enter leaves
    // the command waiting.
    if ((is(doc, "3DFACE") || is(doc, "SOLID")) && doc->point_list_count > 2) {
        EntityRecord e = entity_init(ENTITY_3DFACE, doc->drawing.current_layer);
        copy_points(doc, &e);
        e.closed = 1;
        // A SOLID is stored as a 3DFACE entity; the name is what sets the two apart.
        if (is(doc, "SOLID")) entity_set_name(&e, "SOLID");
        command_add_entity(doc, true, e);
        command_end(doc);
        return;
    }
    if (is(doc, "LINE")) {
        command_end(doc);
        return;
    }
}
