// PEDIT: target selection and conversion, whole-polyline options and PEDIT's own Undo.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/command_engine.h"
#include "app/command_state.h"
#include "app/document.h"
#include "app/message_log.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/pline_fit.h"
#include "model/undo.h"
#include "model/views.h"
#include "ops/command_ops.h"
#include "ops/edit_commit.h"
#include "ops/pedit.h"
#include "model/pline_fit_ops.h"
#include "view/pick.h"
#include "view/view_commands.h"

namespace {

// Runs PEDIT as a state machine held in the document: pedit_mode says what the next text or point
// means, and pedit_option and pedit_apply dispatch on it. A picked object is converted to a
// polyline if needed, then the main menu sends whole-polyline choices to pedit_fit, which edits
// copies and swaps in the changed ones. The target is the single pedit_target or, in multiple
// mode, the selected entities. Geometry edits here call pedit_undo_push first, so PEDIT's own Undo
// can restore the drawing and the target together.
constexpr uint64_t kNone = (uint64_t)-1;

const char kMainPrompt[] =
    "PEDIT [Close/Open/Join/Width/Edit vertex/Fit/Spline/Decurve/Ltype gen/Reverse/Undo/eXit]:";
const char kSelectPrompt[] = "Select polyline or [Multiple]:";
const char kConvertPrompt[] = "Object is not a polyline. Convert to polyline? [Yes/No] <Yes>:";
const char kNumberMsg[] = "Enter a finite nonnegative number.";

bool running(const Document *doc) { return strcmp(doc->command_name, "PEDIT") == 0; }

bool kw(const char *text, const char *full, const char *abbrev = nullptr, const char *other = nullptr)
{
    return str_compare_nocase(text, full) == 0 || (abbrev && str_compare_nocase(text, abbrev) == 0) ||
           (other && str_compare_nocase(text, other) == 0);
}

void set_state(Document *doc, int32_t state, const char *prompt)
{
    doc->pedit_mode = state;
    doc->command_step = 1;
    str_copy_bounded(doc->prompt, sizeof doc->prompt, prompt);
}

// The validity test runs first because it also bounds the index before the entity is read. In
// multiple mode the selected flag decides, so a change of selection changes what the next
// operation edits.
bool is_target(Document *doc, uint64_t i)
{
    if (!pedit_target_valid(doc, i)) return false;
    return doc->pedit_multiple ? doc->drawing.entities.items[i].selected != 0 : i == doc->pedit_target;
}

bool target_is_polyline(const Document *doc)
{
    // kNone is the largest uint64_t, so the bounds test also answers false when no target is set.
    const EntityList *l = &doc->drawing.entities;
    return doc->pedit_target < l->count && l->items[doc->pedit_target].type == ENTITY_POLYLINE;
}

void pedit_undo(Document *doc)
{
    UndoHistory *h = &doc->undo;
    // The base is a floor for this Undo: with a base of 3 and three steps in the history, nothing
    // is undone.
    if (doc->pedit_undo_base >= h->undo_count) {
        log_printf(doc, "No PEDIT operation to undo.");
        set_state(doc, 2, kMainPrompt);
        return;
    }
    // Read before undo_step changes the count. The push stored the target under the count it saw
    // before recording, so the newest step sits at count minus one: with 3 steps, entry 2.
    uint64_t target = doc->pedit_undo_targets[h->undo_count - 1 < kPeditUndoLimit ? h->undo_count - 1 : kPeditUndoLimit - 1];
    if (!undo_step(h, &doc->drawing)) return;
    doc->pedit_target = target;
    edit_commit(doc);
    if (!target_is_polyline(doc))
        set_state(doc, 1, "Conversion undone. Convert to polyline? [Yes/No] <Yes>:");
    else
        set_state(doc, 2, kMainPrompt);
}

void pick(Document *doc, Vec3 point)
{
    int64_t index = drawing_nearest_entity(&doc->drawing, doc->view_code, view_pick_tolerance(doc),
                                           view_project(doc->view_code, point));
    if (index < 0 || !pedit_target_valid(doc, (uint64_t)index)) {
        log_printf(doc, "Select an unlocked line, arc, spline or polyline.");
        return;
    }
    doc->drawing.entities.items[index].selected = 1;
    // In state 0 a pick goes straight to conversion. While several objects are gathered, the first
    // pick becomes the target if none is set, and later ones are just selected.
    if (doc->pedit_mode == 0) {
        doc->pedit_target = (uint64_t)index;
        pedit_convert(doc, false);
    } else if (doc->pedit_target == kNone) {
        doc->pedit_target = (uint64_t)index;
    }
}

void select_all(Document *doc)
{
    for (uint64_t i = 0; i < doc->drawing.entities.count; ++i) {
        if (!pedit_target_valid(doc, i)) continue;
        doc->drawing.entities.items[i].selected = 1;
        if (doc->pedit_target == kNone) doc->pedit_target = i;
    }
}

bool try_point(Document *doc, const char *text)
{
    Vec3 p;
    if (parse_point(doc, text, &p))
        pedit_apply(doc, p);
    else
        log_printf(doc, "Choose a PEDIT option or specify a point.");
    return true;
}

// Refuses infinities, NaN and negative values; out is written on success only.
bool read_nonnegative(const char *text, double *out)
{
    double v;
    if (!parse_number(text, &v) || !std::isfinite(v) || v < 0) return false;
    *out = v;
    return true;
}

}  // namespace

// Call this before changing the drawing, since the step has to hold the state to return to. The
// target is filed under the same step.
void pedit_undo_push(Document *doc)
{
    UndoHistory *h = &doc->undo;
    // With a full history the stored targets shift down one place, giving up the oldest, and the
    // base moves down with them so that it still marks the same step.
    if (h->undo_count >= kUndoLimit) {
        memmove(doc->pedit_undo_targets, doc->pedit_undo_targets + 1,
                (kPeditUndoLimit - 1) * sizeof doc->pedit_undo_targets[0]);
        if (doc->pedit_undo_base > 0) doc->pedit_undo_base--;
    }
    int32_t slot = h->undo_count < kPeditUndoLimit - 1 ? h->undo_count : kPeditUndoLimit - 1;
    doc->pedit_undo_targets[slot] = doc->pedit_target;
    undo_record(h, &doc->drawing);
}

bool pedit_target_valid(Document *doc, uint64_t index)
{
    const Drawing *d = &doc->drawing;
    if (index >= d->entities.count) return false;
    const EntityRecord *e = &d->entities.items[index];
    if (e->type != ENTITY_LINE && e->type != ENTITY_ARC && e->type != ENTITY_POLYLINE && e->type != ENTITY_SPLINE)
        return false;
    return layer_index_editable(d, e->layer);
}

void pedit_prompt(Document *doc)
{
    if (doc->pedit_mode == 2) {
        str_copy_bounded(doc->prompt, sizeof doc->prompt, kMainPrompt);
    } else if (doc->pedit_mode == 4 && target_is_polyline(doc)) {
        const EntityRecord *e = &doc->drawing.entities.items[doc->pedit_target];
        // A fitted or splined polyline is stepped through by its control vertices, so those are
        // counted instead of the generated ones.
        uint64_t count = e->fit && e->fit->mode != 0 ? e->fit->control_count : e->vertex_count;
        // The zero-based index may be out of range after vertices were removed: index 5 with 4
        // vertices becomes 3, shown as Vertex 4/4.
        if (count && doc->pedit_vertex >= count) doc->pedit_vertex = count - 1;
        snprintf(doc->prompt, sizeof doc->prompt,
                 "Vertex %zu/%zu [Next/Previous/Break/Insert/Move/Regen/Straighten/Tangent/Width/eXit]:",
                 (size_t)doc->pedit_vertex + 1, (size_t)count);
    }
    doc->command_step = 1;
}

// Counts the targets first and, if one is not a polyline, asks before changing anything. With
// convert_now set it records one undo step for the whole batch, converts each target and reports
// failures by one-based position. The main menu opens once pedit_target is a polyline.
void pedit_convert(Document *doc, bool convert_now)
{
    EntityList *l = &doc->drawing.entities;
    uint64_t count = 0;
    bool other = false;
    for (uint64_t i = 0; i < l->count; ++i)
        if (is_target(doc, i)) {
            count++;
            if (l->items[i].type != ENTITY_POLYLINE) other = true;
        }
    if (count == 0) {
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "No editable line, arc, spline or polyline selected.");
        set_state(doc, 0, kSelectPrompt);
        return;
    }
    if (other && !convert_now) {
        set_state(doc, doc->pedit_multiple ? 31 : 1, kConvertPrompt);
        return;
    }
    if (other) {
        pedit_undo_push(doc);
        for (uint64_t i = 0; i < l->count; ++i) {
            if (!is_target(doc, i) || l->items[i].type == ENTITY_POLYLINE) continue;
            if (!pline_from_curve(&l->items[i]))
                log_printf(doc, "Object %zu cannot be converted in its plane.", (size_t)i + 1);
        }
        edit_commit(doc);
    }
    if (target_is_polyline(doc)) {
        set_state(doc, 2, kMainPrompt);
    } else {
        log_printf(doc, "Conversion unavailable. Select another object.");
        set_state(doc, 0, kSelectPrompt);
    }
}

namespace {

// Compares contents, not pointers. A missing record equals only another missing one, even if the
// other holds zero widths. The count tests keep memcmp from being called on empty arrays, whose
// pointers may be null.
bool same_fit(const PlineFitData *a, const PlineFitData *b)
{
    if (!a || !b) return a == b;
    return a->mode == b->mode && a->linetype_generation == b->linetype_generation &&
           a->record_count == b->record_count && a->control_count == b->control_count &&
           (a->record_count == 0 || memcmp(a->records, b->records, a->record_count * sizeof *a->records) == 0) &&
           (a->control_count == 0 || memcmp(a->control, b->control, a->control_count * sizeof *a->control) == 0);
}

// True when the edited copy differs from the polyline in what PEDIT changes.
bool polyline_changed(const EntityRecord *a, const EntityRecord *b)
{
    if (a->type != b->type || a->closed != b->closed || a->vertex_count != b->vertex_count) return true;
    if (a->vertex_count && memcmp(a->vertices, b->vertices, a->vertex_count * sizeof *a->vertices) != 0) return true;
    return !same_fit(a->fit, b->fit);
}

// One whole-polyline operation on a copy; false when a Fit or Spline was refused.
bool apply_operation(EntityRecord *e, int32_t mode, double value)
{
    // The codes come from pedit_option: 0 close, 1 open, 2 width, 3 fit, 4 spline, 5 decurve, 6
    // linetype generation, 7 reverse. value matters for 2 and 6.
    switch (mode) {
    case 0:
    case 1:
        e->closed = mode == 0;
        // Closing or opening changes the curve that the control vertices produce, so a fitted
        // polyline is fitted again in its present mode.
        if (e->fit && e->fit->mode != 0) return pline_fit_apply(e, e->fit->mode);
        return true;
    case 2: {
        PlineFitData *fit = pline_fit_get(e);
        for (uint64_t k = 0; fit && k < fit->record_count; ++k)
            fit->records[k].start_width = fit->records[k].end_width = value;
        return true;
    }
    case 3: return pline_fit_apply(e, 1);
    case 4: return pline_fit_apply(e, 2);
    case 5: pline_decurve(e); return true;
    case 6: {
        PlineFitData *fit = pline_fit_get(e);
        if (fit) fit->linetype_generation = value != 0 ? 1 : 0;
        return true;
    }
    case 7: pline_reverse(e); return true;
    default: return true;
    }
}

}  // namespace

// The operation runs on copies first, so that an operation that changes nothing records no
// undo step and leaves the redo history alone.
void pedit_fit(Document *doc, int32_t mode, double value)
{
    EntityList *l = &doc->drawing.entities;
    const uint64_t n = l->count;
    // At least one element is requested so that an empty drawing does not ask for zero bytes.
    // copies uses the entity list's indices, and edited marks the slots holding a clone that must
    // be placed or destroyed.
    EntityRecord *copies = static_cast<EntityRecord *>(mem_calloc_checked(n ? n : 1, sizeof(EntityRecord)));
    uint8_t *edited = static_cast<uint8_t *>(mem_calloc_checked(n ? n : 1, 1));
    bool changed = false;
    for (uint64_t i = 0; i < n; ++i) {
        if (!is_target(doc, i) || l->items[i].type != ENTITY_POLYLINE) continue;
        copies[i] = entity_clone(&l->items[i]);
        if (!apply_operation(&copies[i], mode, value) && (mode == 3 || mode == 4))
            log_printf_level(doc, KV_E_INVALID_ARGUMENT,
                             "Fit needs at least three vertices; arc fitting requires an XY plane.");
        edited[i] = 1;
        if (polyline_changed(&copies[i], &l->items[i])) changed = true;
    }
    // The undo step must be taken while the list still holds the old polylines, so it falls
    // between editing and replacing, once for all targets.
    if (changed) pedit_undo_push(doc);
    for (uint64_t i = 0; i < n; ++i) {
        if (!edited[i]) continue;
        // Each polyline is tested again, since changed is set when even one differs. With three
        // targets and one altered, that one is replaced and the other two clones are destroyed.
        if (changed && polyline_changed(&copies[i], &l->items[i])) {
            preserved_free(copies[i].preserved);
            copies[i].preserved = nullptr;
            copies[i].selected = l->items[i].selected;
            // The old record is freed before its slot takes the copy by plain assignment.
            // Ownership passes to the list, so the copy itself is not destroyed.
            entity_destroy(&l->items[i]);
            l->items[i] = copies[i];
        } else {
            entity_destroy(&copies[i]);
        }
    }
    free(copies);
    free(edited);
    if (changed) edit_commit(doc);
    set_state(doc, 2, kMainPrompt);
}

bool pedit_apply(Document *doc, Vec3 point)
{
    if (!running(doc)) return false;
    const int32_t s = doc->pedit_mode;
    // States 0, 20 and 30 gather objects, and 5 to 7 pass the point to the vertex editor.
    // Elsewhere a point gets a message but still counts as handled.
    if (s == 0 || s == 20 || s == 30)
        pick(doc, point);
    else if (s >= 5 && s <= 7)
        pedit_vertex_point(doc, point);
    else
        log_printf(doc, "Enter a PEDIT option.");
    return true;
}

// States 0, 20 and 30 select objects, 1 and 31 ask about conversion, 2 is the main menu, 3, 12, 21
// and 22 each read one setting, and other values go to the vertex editor.
bool pedit_option(Document *doc, const char *text)
{
    if (!running(doc)) return false;
    double v;
    switch (doc->pedit_mode) {
    case 0:
        if (kw(text, "MULTIPLE", "M")) {
            // Multiple mode identifies its targets by selection, so an older selection is cleared
            // and the target stays unset until the first pick.
            drawing_clear_selection(&doc->drawing);
            doc->pedit_multiple = 1;
            doc->pedit_target = kNone;
            set_state(doc, 30, "Select objects [All] (Enter completes selection):");
            return true;
        }
        return try_point(doc, text);
    case 1:
    case 31:
        if (kw(text, "YES", "Y"))
            pedit_convert(doc, true);
        else if (kw(text, "NO", "N"))
            command_end(doc);
        else
            log_printf(doc, "Enter Yes or No.");
        return true;
    case 2:
        if (kw(text, "CLOSE", "C")) pedit_fit(doc, 0, 0);
        else if (kw(text, "OPEN", "O")) pedit_fit(doc, 1, 0);
        else if (kw(text, "WIDTH", "W")) set_state(doc, 3, "New width for all segments:");
        else if (kw(text, "FIT", "F")) pedit_fit(doc, 3, 0);
        else if (kw(text, "SPLINE", "S")) pedit_fit(doc, 4, 0);
        else if (kw(text, "DECURVE", "D")) pedit_fit(doc, 5, 0);
        else if (kw(text, "REVERSE", "R")) pedit_fit(doc, 7, 0);
        else if (kw(text, "LTYPE GEN", "L", "LTYPEGEN"))
            set_state(doc, 12, "Continuous linetype generation [On/Off] <Off>:");
        else if (kw(text, "EDIT VERTEX", "E", "EDIT")) {
            if (doc->pedit_multiple) {
                log_printf_level(doc, KV_E_INVALID_ARGUMENT, "Edit Vertex requires a single polyline.");
            } else {
                doc->pedit_vertex = 0;
                doc->pedit_mode = 4;
                pedit_prompt(doc);
            }
        } else if (kw(text, "JOIN", "J")) {
            // With a single target the selection is about to collect the objects to join, so
            // leftovers are cleared. In multiple mode it already holds the targets and must be
            // kept.
            if (!doc->pedit_multiple) {
                EntityList *l = &doc->drawing.entities;
                for (uint64_t i = 0; i < l->count; ++i)
                    if (i != doc->pedit_target) l->items[i].selected = 0;
            }
            set_state(doc, 20, "Select objects [All/Jointype] (Enter joins):");
        } else if (kw(text, "UNDO", "U")) pedit_undo(doc);
        else if (kw(text, "EXIT", "X")) command_end(doc);
        else log_printf(doc, "Choose an option shown in the PEDIT prompt.");
        return true;
    case 3:
        if (read_nonnegative(text, &v))
            pedit_fit(doc, 2, v);
        else
            log_printf(doc, "%s", kNumberMsg);
        return true;
    case 12:
        if (kw(text, "ON")) pedit_fit(doc, 6, 1);
        else if (kw(text, "OFF")) pedit_fit(doc, 6, 0);
        else log_printf(doc, "Enter On or Off.");
        return true;
    case 20:
    case 30:
        if (kw(text, "ALL", "A")) {
            select_all(doc);
            return true;
        }
        if (doc->pedit_mode == 20 && kw(text, "JOINTYPE", "J")) {
            set_state(doc, 22, "Join type [Extend/Add/Both] <Extend>:");
            return true;
        }
        return try_point(doc, text);
    case 21:
        if (kw(text, "JOINTYPE", "J")) {
            set_state(doc, 22, "Join type [Extend/Add/Both]:");
        } else if (read_nonnegative(text, &v)) {
            doc->pedit_join_fuzz = v;
            pedit_join_finish(doc);
        } else {
            log_printf(doc, "%s", kNumberMsg);
        }
        return true;
    case 22:
        if (kw(text, "EXTEND", "E")) doc->pedit_join_type = 0;
        else if (kw(text, "ADD", "A")) doc->pedit_join_type = 1;
        else if (kw(text, "BOTH", "B")) doc->pedit_join_type = 2;
        else return true;
        set_state(doc, 20, "Select objects [All/Jointype] (Enter joins):");
        return true;
    default:
        if (doc->pedit_mode >= 5 && doc->pedit_mode <= 7) {
            Vec3 p;
            double a;
            // In state 7 a plain number is left to the vertex editor as text; other input that
            // parses as a point is used as one.
            if ((doc->pedit_mode != 7 || !parse_number(text, &a)) && parse_point(doc, text, &p)) {
                pedit_vertex_point(doc, p);
                return true;
            }
        }
        return pedit_vertex_option(doc, text);
    }
}
