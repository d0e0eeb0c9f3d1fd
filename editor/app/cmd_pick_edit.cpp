// Point steps of the entity-pick editing commands: LENGTHEN, OFFSET, DOUBLEOFFSET, TRIM, EXTEND,
// MATCHPROP, LAYMCUR and ISOLATE.
#include <cmath>
#include <cstdio>

#include "app/cmd_steps_internal.h"
#include "app/command_state.h"
#include "app/command_steps.h"
#include "app/document.h"
#include "app/message_log.h"
#include "model/kept_records.h"
#include "model/undo.h"
#include "model/views.h"
#include "output/section_properties.h"
#include "ops/edit_commit.h"
#include "ops/lengthen.h"
#include "ops/offset.h"
#include "ops/properties.h"
#include "ops/trim_extend.h"
#include "view/pick.h"
#include "view/view_commands.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Marks an empty lengthen_entity, which is unsigned; target_entity is signed and uses -1 for the
// same purpose.
constexpr uint64_t kNoEntity = UINT64_MAX;

using cmd_steps::is;
using cmd_steps::set_prompt;

const char kOffsetRefusal[] = "Select a visible, unlocked line, rectangle/polyline, circle, arc or ellipse.";

// Works in the plane of the current view: the point is projected and its depth dropped, so the
// search compares what the user sees. Callers treat a negative result as a miss.
int64_t nearest(const Document *doc, Vec3 point)
{
    Vec3 uv = view_project(doc->view_code, point);
    uv.z = 0;
    return drawing_nearest_entity(&doc->drawing, doc->view_code, view_pick_tolerance(doc), uv);
}

// Does no range check, so callers must rule out a negative hit before calling.
EntityRecord *entity_at(Document *doc, int64_t index) { return &doc->drawing.entities.items[index]; }

// lengthen_input selects the phase: 1 refuses clicks until a number is entered, 3 takes the click
// as the new endpoint, and other values treat it as picking an object.
void lengthen_step(Document *doc, Vec3 p)
{
    if (doc->lengthen_input == 1) {
        log_printf(doc, "Enter the numeric setting first.");
        return;
    }
    if (doc->lengthen_input == 3) {
        uint64_t i = doc->lengthen_entity;
        // The index was stored by an earlier click, so it is checked again against the present
        // entity count before use.
        if (i == kNoEntity || i >= doc->drawing.entities.count) return;
        uint8_t at_start = doc->lengthen_at_end ? 0 : 1;
        double target = curve_lengthen_to_point(entity_at(doc, (int64_t)i), at_start, p);
        // A non-finite target means this point gives no usable length. The click is then ignored
        // and the phase stays at 3, so another point can be tried.
        if (std::isfinite(target)) lengthen_pick(doc, (int64_t)i, at_start, 0, target);
        return;
    }
    int64_t hit = nearest(doc, p);
    if (hit < 0) {
        log_printf(doc, "No editable object at this point.");
        return;
    }
    const EntityRecord *e = entity_at(doc, hit);
    double length = curve_length(e);
    // Mode 0 only reports measurements and leaves the drawing unchanged.
    if (doc->lengthen_mode == 0) {
        SectionProperties section{};
        char msg[256];
        if (!section_properties_compute(&doc->drawing, e, false, &section, msg, sizeof msg, doc->ucs_origin,
                                        doc->ucs_x_axis, doc->ucs_y_axis)) {
            log_printf(doc, "%s", msg);
            return;
        }
        // The sweep is signed and in radians; a sweep of -pi/2 is reported as 90 degrees.
        if (e->type == ENTITY_ARC)
            log_printf(doc, "Current length: %.10g; included angle: %.10g degrees.", section.perimeter,
                       std::fabs(e->sweep) * 180 / kPi);
        else
            log_printf(doc, "Current length: %.10g", section.perimeter);
        return;
    }
    // A trial run that asks for the length the curve already has. It rejects unsuitable entities
    // with a message before an end is chosen, and its result is discarded.
    EntityRecord probe{};
    char msg[256];
    if (!curve_lengthen(e, 1, 0, &probe, msg, sizeof msg, length)) {
        log_printf(doc, "%s", msg);
        return;
    }
    entity_destroy(&probe);
    Vec3 start, end;
    curve_endpoint(&start, e, 1);
    curve_endpoint(&end, e, 0);
    Vec3 q = view_project(doc->view_code, p), qs = view_project(doc->view_code, start),
         qe = view_project(doc->view_code, end);
    double ds = std::hypot(qs.x - q.x, qs.y - q.y), de = std::hypot(qe.x - q.x, qe.y - q.y);
    // Distances are measured in the view, so the end that looks nearer is edited. With ds = 3 and
    // de = 5 the start is chosen; a tie also goes to the start.
    uint8_t at_end = ds > de ? 1 : 0;
    // Mode 4 needs a second click, so the entity and chosen end are stored and phase 3 finishes
    // the edit.
    if (doc->lengthen_mode == 4) {
        doc->lengthen_at_end = at_end;
        doc->lengthen_entity = (uint64_t)hit;
        doc->step_points[4] = at_end ? end : start;
        doc->lengthen_input = 3;
        doc->command_step = 3;
        set_prompt(doc, "Specify new endpoint (Esc cancels preview):");
        return;
    }
    double base = doc->lengthen_angle ? std::fabs(e->sweep) * 180 / kPi : length;
    // Mode 1 adds to the base, mode 2 takes a percentage, and the rest set the total. With base 20
    // and value 50 the targets are 70, 10 and 50. When lengthen_angle is set, base, value and
    // target are all in degrees.
    double target = doc->lengthen_mode == 1   ? doc->lengthen_value + base
                    : doc->lengthen_mode == 2 ? doc->lengthen_value * base / 100
                                              : doc->lengthen_value;
    lengthen_pick(doc, hit, at_end ? 0 : 1, doc->lengthen_angle, target);
}

// Alternates between two clicks: step 1 picks the source and step 2 the side. A failed offset
// stays at step 2, so another side can be clicked for the same source.
void offset_step(Document *doc, Vec3 p)
{
    if (doc->command_step == 1) {
        int64_t hit = document_pick_entity(doc, 0, p);
        if (hit < 0 || !offset_type_supported(entity_at(doc, hit))) {
            log_printf(doc, "%s", kOffsetRefusal);
            return;
        }
        doc->target_entity = hit;
        doc->command_step = 2;
        set_prompt(doc, "Click offset side (Enter finishes):");
        return;
    }
    if (doc->command_step != 2) return;
    char msg[256];
    EntityRecord out{};
    if (!offset_pick(doc, &out, msg, sizeof msg, p)) {
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "%s", msg);
        return;
    }
    // Recorded only after offset_pick succeeds and before the entity is added, so a refused click
    // leaves no undo entry and undo returns to the state without the new entity.
    undo_record(&doc->undo, &doc->drawing);
    xdictionary_clone(&doc->drawing, &doc->drawing, &out);
    command_add_entity(doc, false, out);
    doc->target_entity = -1;
    doc->command_step = 1;
    set_prompt(doc, "Select entity to offset (Enter finishes):");
}

// Needs one click per source, because both sides are offset by command_value. The step stays at 1,
// ready for the next object.
void doubleoffset_step(Document *doc, Vec3 p)
{
    if (doc->command_step != 1) return;
    int64_t hit = document_pick_entity(doc, 0, p);
    if (hit < 0 || !offset_type_supported(entity_at(doc, hit))) {
        log_printf(doc, "%s", kOffsetRefusal);
        return;
    }
    char msg[512];
    if (!doubleoffset_pick(doc, hit, msg, sizeof msg, doc->command_value))
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "%s", msg);
    else
        set_prompt(doc, "Select entity to offset on both sides (Enter finishes):");
}

// Step 0 gathers reference entities; in later steps each click edits the entity it hits.
void trim_extend_step(Document *doc, Vec3 p)
{
    bool trim = is(doc, "TRIM");
    int64_t hit = document_pick_entity(doc, doc->command_step == 0 ? 1 : 0, p);
    if (doc->command_step == 0) {
        // A miss becomes the first corner of a selection window instead of an error.
        if (hit < 0) {
            doc->window_pending = 1;
            doc->window_corner = p;
            set_prompt(doc, "Opposite reference-selection corner:");
            return;
        }
        EntityRecord *e = entity_at(doc, hit);
        if (e->type == ENTITY_TEXT || e->type == ENTITY_POINT) {
            log_printf(doc, "Choose a geometric reference entity.");
            return;
        }
        // Clicking a selected reference again removes it, so the count goes from 2 back to 1.
        e->selected = e->selected ? 0 : 1;
        log_printf(doc, "%zu references selected. Enter confirms; none means all.",
                   (size_t)entity_list_count_selected(&doc->drawing.entities));
        return;
    }
    if (hit < 0) {
        log_printf(doc, "Pick a line, polyline or arc near the side to edit.");
        return;
    }
    char msg[256];
    if (!trim_extend(doc, hit, trim ? 1 : 0, msg, sizeof msg, p)) log_printf_level(doc, KV_E_INVALID_ARGUMENT, "%s", msg);
    set_prompt(doc, trim ? "Pick portion to trim (Enter finishes):" : "Pick endpoint side to extend (Enter finishes):");
}

// The first hit becomes the source, held in target_entity; later hits receive its properties at
// once. A miss is ignored while choosing the source but opens a window afterwards.
void matchprop_step(Document *doc, Vec3 p)
{
    int64_t hit = nearest(doc, p);
    if (doc->command_step == 0) {
        if (hit < 0) return;
        doc->target_entity = hit;
        doc->command_step = 1;
        set_prompt(doc, "Pick destinations or a window; properties apply immediately. Enter finishes:");
        return;
    }
    if (hit < 0) {
        doc->window_pending = 1;
        doc->window_corner = p;
        return;
    }
    // Skips the source itself, which has nothing to gain from its own properties.
    if (hit == doc->target_entity) return;
    matchprop_apply(doc, hit);
}

void laymcur_step(Document *doc, Vec3 p)
{
    int64_t hit = document_pick_entity(doc, 1, p);
    if (hit < 0) {
        set_prompt(doc, "Select object whose layer will become current:");
        return;
    }
    Drawing *d = &doc->drawing;
    int32_t layer = entity_at(doc, hit)->layer;
    // An index outside the layer table falls back to layer 0: with 5 layers, index 7 becomes 0.
    // With an empty table the log prints the literal name "0" instead of reading layers.
    if (layer < 0 || (uint64_t)layer >= d->layer_count) layer = 0;
    undo_record(&doc->undo, d);
    d->current_layer = layer;
    edit_commit(doc);
    log_printf(doc, "Current layer: %s", d->layer_count ? d->layers[layer].name : "0");
    command_end(doc);
}

}  // namespace

namespace cmd_steps {

// Returns true when the active command belongs to this group, even if the click missed or was
// refused; false means the click was not handled here.
bool pick_point_step(Document *doc, Vec3 p)
{
    if (is(doc, "LENGTHEN"))
        lengthen_step(doc, p);
    else if (is(doc, "OFFSET"))
        offset_step(doc, p);
    else if (is(doc, "DOUBLEOFFSET"))
        doubleoffset_step(doc, p);
    else if (is(doc, "TRIM") || is(doc, "EXTEND"))
        trim_extend_step(doc, p);
    else if (is(doc, "MATCHPROP"))
        matchprop_step(doc, p);
    else if (is(doc, "LAYMCUR"))
        laymcur_step(doc, p);
    else if (is(doc, "ISOLATE")) {
        int64_t hit = nearest(doc, p);
        if (hit < 0) return true;
        // The command ends only when isolation succeeds; otherwise it stays active for another
        // pick.
        if (doc_layer_isolate(doc, entity_at(doc, hit)->layer)) command_end(doc);
    } else
        return false;
    return true;
}

}  // namespace cmd_steps
