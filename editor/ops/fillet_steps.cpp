// FILLET and CHAMFER dialogue: object and segment picks, options, prompts and the end of the
// command.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/command_state.h"
#include "app/document.h"
#include "app/message_log.h"
#include "model/memory.h"
#include "model/pline_fit.h"
#include "model/undo.h"
#include "model/views.h"
#include "ops/command_ops.h"
#include "ops/edit_commit.h"
#include "ops/fillet.h"
#include "view/pick.h"
#include "view/view_commands.h"

namespace {

// Number of chords that stand in for a curved segment when its distance to a pick is measured.
constexpr int32_t kArcChords = 128;
constexpr size_t kNumberPromptSize = 128;

bool is_fillet(const Document *doc) { return strcmp(doc->command_name, "FILLET") == 0; }
bool is_chamfer(const Document *doc) { return strcmp(doc->command_name, "CHAMFER") == 0; }

bool word(const char *text, const char *a, const char *b = nullptr)
{
    return str_compare_nocase(text, a) == 0 || (b && str_compare_nocase(text, b) == 0);
}

void set_prompt(Document *doc, const char *text) { str_copy_bounded(doc->prompt, sizeof doc->prompt, text); }

// Moves to the substate that waits for the number and shows the current value in the prompt. The
// format must hold exactly one conversion for a double.
void number_prompt(Document *doc, int32_t sub_mode, const char *format, double value)
{
    char text[kNumberPromptSize];
    snprintf(text, sizeof text, format, value);
    doc->command_substate = sub_mode;
    set_prompt(doc, text);
}

void sub_mode_prompt(Document *doc, int32_t sub_mode, const char *text)
{
    doc->command_substate = sub_mode;
    set_prompt(doc, text);
}

// Leaves command_step and the picks alone, so an option changed after the first pick goes on to
// ask for the second.
void back_to_picking(Document *doc)
{
    doc->command_substate = 0;
    fillet_first_prompt(doc);
}

// A whole, finite, nonnegative decimal number.
bool read_nonnegative(const char *text, double *out)
{
    char *end = nullptr;
    double v = strtod(text, &end);
    // Refuses text without a number, text after the number such as "2.5x", and the "inf" and "nan"
    // that strtod accepts. The result is written only on success.
    if (end == text || *end != '\0' || !std::isfinite(v) || v < 0) return false;
    *out = v;
    return true;
}

int64_t pick_entity(Document *doc, Vec3 point)
{
    return drawing_nearest_entity(&doc->drawing, doc->view_code, view_pick_tolerance(doc),
                                  view_project(doc->view_code, point));
}

// Dropping the depth makes distances count as they appear in the view, whatever the height of the
// polyline.
Vec3 flat(int32_t view_code, Vec3 p)
{
    Vec3 v = view_project(view_code, p);
    v.z = 0;
    return v;
}

// The segment of the polyline nearest the pick in view coordinates, -1 when it has none.
int64_t nearest_segment(const Document *doc, const EntityRecord *p, Vec3 point)
{
    const uint64_t n = p->vertex_count;
    // Segment i runs from vertex i to the next one, so a closed polyline has as many segments as
    // vertices and an open one has one fewer.
    const uint64_t segments = p->closed ? n : (n >= 2 ? n - 1 : 0);
    if (segments == 0) return -1;
    const Vec3 q = flat(doc->view_code, point);
    int64_t best = -1;
    double best_distance = 0;
    for (uint64_t i = 0; i < segments; ++i) {
        Vertex4 a = p->vertices[i], b = p->vertices[(i + 1) % n];
        EntityRecord arc;
        double d;
        // Curved segments are measured too, although they cannot be filleted. A pick on an arc
        // then finds that arc, and pick_segment can refuse it instead of taking a straight
        // neighbour.
        if (arc_from_bulge(&arc, a, b)) {
            d = INFINITY;
            Vec3 prev = Vec3{a.x, a.y, a.z};
            for (int32_t k = 1; k <= kArcChords; ++k) {
                // The chord points are computed in the XY plane and each is projected afterwards,
                // so the distance is also right in views where the arc looks flattened.
                double t = arc.start_angle + arc.sweep * k / kArcChords;
                Vec3 next{arc.p0.x + arc.radius * std::cos(t), arc.p0.y + arc.radius * std::sin(t), arc.p0.z};
                double dk = point_segment_distance(q, flat(doc->view_code, prev), flat(doc->view_code, next));
                if (dk < d) d = dk;
                prev = next;
            }
            entity_destroy(&arc);
        } else {
            d = point_segment_distance(q, flat(doc->view_code, Vec3{a.x, a.y, a.z}),
                                       flat(doc->view_code, Vec3{b.x, b.y, b.z}));
        }
        // Only a strictly smaller distance replaces the best, so on a tie, as at a shared vertex,
        // the segment with the lower index wins.
        if (best < 0 || d < best_distance) {
            best = (int64_t)i;
            best_distance = d;
        }
    }
    return best;
}

// What follows an operation: the next corner in Multiple mode, else the end of the command.
void after_operation(Document *doc, bool changed)
{
    // After a failed operation the step and the first pick stay as they are, so the user can
    // simply try another second object.
    if (!changed) return;
    if (doc->fillet_multiple) {
        doc->fillet_picks[0] = doc->fillet_picks[1] = -1;
        doc->command_step = 0;
        fillet_first_prompt(doc);
    } else {
        command_end(doc);
    }
}

// A segment of -1 marks a picked line and 0 or more a polyline segment; the later checks use this
// to keep the two kinds from being mixed. The point is kept because it decides which side of the
// line is retained.
void first_pick(Document *doc, int64_t entity, int64_t segment, Vec3 point)
{
    doc->fillet_picks[0] = entity;
    doc->fillet_picks[1] = segment;
    doc->fillet_first_point = point;
    doc->command_step = 1;
    fillet_first_prompt(doc);
}

void pick_segment(Document *doc, int64_t index, Vec3 point)
{
    const EntityRecord *p = &doc->drawing.entities.items[index];
    int64_t s = nearest_segment(doc, p, point);
    // The bulge of a segment is stored at its start vertex, so this one value tells whether the
    // segment is straight.
    if (s < 0 || std::fabs(p->vertices[s].w) > 1e-10) {
        log_printf(doc, "Select a straight segment of the polyline.");
        return;
    }
    if (p->fit && p->fit->mode != 0) {
        log_printf(doc, "Use PEDIT Decurve before filleting a fitted polyline.");
        return;
    }
    if (doc->command_step == 0) {
        first_pick(doc, index, s, point);
        return;
    }
    // The first pick was a line, and a line can only be paired with another line.
    if (doc->fillet_picks[1] < 0) {
        log_printf(doc, "Select a second independent line.");
        return;
    }
    if (doc->fillet_picks[0] != index) {
        log_printf(doc, "Select a second straight segment on the same polyline.");
        return;
    }
    const uint64_t f = (uint64_t)doc->fillet_picks[1], o = (uint64_t)s;
    if (f == o) {
        log_printf(doc, "Select a different straight segment on the same polyline.");
        return;
    }
    const uint64_t n = p->vertex_count, segments = p->closed ? n : n - 1;
    // Tells whether one segment comes gap places after another. A closed polyline wraps, so with n
    // = 5 segment 0 follows segment 4; in an open one the sum must stay below the segment count.
    auto follows = [&](uint64_t from, uint64_t gap, uint64_t to) {
        uint64_t sum = from + gap;
        if (p->closed) return sum % n == to;
        return sum < segments && sum == to;
    };
    // Tries both orders, so the user may pick the segments either way round, and passes the
    // earlier one first. Direct neighbours are tried before gap 2: on a closed triangle, segments
    // 0 and 2 match as 2 followed by 0 and not as two apart.
    for (uint64_t gap = 1; gap <= 2; ++gap) {
        if (follows(f, gap, o)) {
            after_operation(doc, fillet_two_segments(doc, (uint64_t)index, f, o, (int32_t)gap));
            return;
        }
        if (follows(o, gap, f)) {
            after_operation(doc, fillet_two_segments(doc, (uint64_t)index, o, f, (int32_t)gap));
            return;
        }
    }
    log_printf(doc, "Select adjacent segments, or segments separated by one segment.");
}

}  // namespace

// The text follows command_step, so this also serves as the prompt for the second pick; callers
// set the step before calling.
void fillet_first_prompt(Document *doc)
{
    const bool second = doc->command_step == 1;
    if (is_chamfer(doc))
        set_prompt(doc, second ? "Select second line or [Distance/Angle/Method/Trim/Polyline/Multiple/Undo]:"
                               : "Select first line or [Distance/Angle/Method/Trim/Polyline/Multiple/Undo]:");
    else
        set_prompt(doc, second ? "Select second line/polyline segment or [Radius/Trim/Polyline/Multiple/Undo]:"
                               : "Select first line/polyline segment or [Radius/Trim/Polyline/Multiple/Undo]:");
}

// True means the click was used, even when it was refused with a message; false is returned only
// when neither command is active. Substate 5 waits for a whole polyline, 0 for an ordinary pick,
// and the others for typed text.
bool fillet_pick(Document *doc, Vec3 point)
{
    if (!is_fillet(doc) && !is_chamfer(doc)) return false;
    const int32_t sub = doc->command_substate;
    if (sub == 5) {
        int64_t index = pick_entity(doc, point);
        if (index < 0) {
            log_printf(doc, "Select a polyline.");
            return true;
        }
        const EntityRecord *e = &doc->drawing.entities.items[index];
        if (e->type != ENTITY_POLYLINE || e->vertex_count < 3 || layer_index_locked(&doc->drawing, e->layer)) {
            log_printf(doc, "Select a planar polyline with at least three vertices.");
            return true;
        }
        if (fillet_polyline_corners(doc, (uint64_t)index)) {
            // Cleared first so that in Multiple mode the next click is an ordinary pick again.
            // After a failure the substate stays 5 and another polyline can be chosen.
            doc->command_substate = 0;
            after_operation(doc, true);
        }
        return true;
    }
    if (sub != 0) {
        log_printf(doc, "Enter the requested option value.");
        return true;
    }
    int64_t index = pick_entity(doc, point);
    // The index is tested first because a negative one must not be used to look up the layer.
    if (index < 0 || layer_index_locked(&doc->drawing, doc->drawing.entities.items[index].layer)) {
        log_printf(doc, "Select a line or straight polyline segment on an unlocked layer.");
        return true;
    }
    const EntityRecord *e = &doc->drawing.entities.items[index];
    // Only FILLET works on single segments. For CHAMFER a polyline falls through to the line check
    // and is refused; its corners are reached through the Polyline option.
    if (is_fillet(doc) && e->type == ENTITY_POLYLINE) {
        pick_segment(doc, index, point);
        return true;
    }
    if (e->type != ENTITY_LINE) {
        log_printf(doc, "Select a line on an unlocked layer.");
        return true;
    }
    if (doc->command_step == 0) {
        first_pick(doc, index, -1, point);
        return true;
    }
    // The first pick was a polyline segment, so a separate line cannot complete the corner.
    if (doc->fillet_picks[1] >= 0) {
        log_printf(doc, "Select a second straight segment on the same polyline.");
        return true;
    }
    if (doc->fillet_picks[0] == index) {
        log_printf(doc, "Select a different line.");
        return true;
    }
    after_operation(doc, fillet_two_lines(doc, (uint64_t)doc->fillet_picks[0], doc->fillet_first_point,
                                          (uint64_t)index, point));
    return true;
}

// Returns true when the text was used, including a wrong value that was answered with a message,
// and false for a word it does not know. Pending values are handled before the option words,
// because "A", "D" or "T" can also be the answer to a question.
bool fillet_option(Document *doc, const char *text)
{
    if (!is_fillet(doc) && !is_chamfer(doc)) return false;
    const int32_t sub = doc->command_substate;
    if (sub == 0) {
        if (is_fillet(doc) && (word(text, "D", "DISTANCE") || word(text, "A", "ANGLE") || word(text, "METHOD"))) {
            log_printf(doc, "FILLET uses Radius; Distance/Angle/Method belong to CHAMFER.");
            fillet_first_prompt(doc);
            return true;
        }
        if (is_chamfer(doc) && word(text, "R", "RADIUS")) {
            log_printf(doc, "CHAMFER uses Distance or Angle; Radius belongs to FILLET.");
            fillet_first_prompt(doc);
            return true;
        }
    }
    double v;
    if (sub == 6 || sub == 7) {
        // The length may be 0, but the angle must lie strictly between 0 and 180. A refused value
        // leaves the substate unchanged, so the same question stays open.
        if (!read_nonnegative(text, &v) || (sub == 7 && !(v > 0 && v < 180))) {
            log_printf(doc, "Enter a valid distance or angle (0 < angle < 180).");
            return true;
        }
        if (sub == 6) {
            // The length shares its field with the first distance of the distance method, so
            // setting one changes the other.
            doc->chamfer_distance1 = v;
            sub_mode_prompt(doc, 7, "Chamfer angle from first line:");
        } else {
            doc->chamfer_angle = v;
            // The angle method is switched on only once both values are in; breaking off after the
            // length leaves the method as it was.
            doc->chamfer_by_angle = 1;
            back_to_picking(doc);
        }
        return true;
    }
    // Switches the method only and keeps the stored distances and angle.
    if (sub == 8) {
        if (word(text, "A", "ANGLE"))
            doc->chamfer_by_angle = 1;
        else if (word(text, "D", "DISTANCE"))
            doc->chamfer_by_angle = 0;
        else {
            log_printf(doc, "Choose Distance or Angle.");
            return true;
        }
        back_to_picking(doc);
        return true;
    }
    if (sub >= 1 && sub <= 3) {
        if (!read_nonnegative(text, &v)) {
            log_printf(doc, "Enter a nonnegative distance.");
            return true;
        }
        if (sub == 1) {
            doc->fillet_radius = v;
            back_to_picking(doc);
        } else if (sub == 2) {
            // The first distance is stored at once, and substate 3 then asks for the second.
            doc->chamfer_distance1 = v;
            number_prompt(doc, 3, "Second chamfer distance <%.8g>:", doc->chamfer_distance2);
        } else {
            doc->chamfer_distance2 = v;
            back_to_picking(doc);
        }
        return true;
    }
    if (sub == 4) {
        if (word(text, "T", "TRIM"))
            doc->fillet_no_trim = 0;
        else if (word(text, "N", "NOTRIM") || word(text, "NO TRIM"))
            doc->fillet_no_trim = 1;
        else {
            log_printf(doc, "Choose Trim or NoTrim.");
            return true;
        }
        back_to_picking(doc);
        return true;
    }
    if (word(text, "A", "ANGLE")) {
        sub_mode_prompt(doc, 6, "Chamfer length on first line:");
    } else if (word(text, "METHOD")) {
        sub_mode_prompt(doc, 8, "Chamfer method [Distance/Angle]:");
    } else if (word(text, "U", "UNDO")) {
        // Goes back no further than pedit_undo_base, so steps below that count are out of reach
        // here. The picks are dropped in any case, since their indices may no longer match the
        // restored drawing.
        if (doc->undo.undo_count > doc->pedit_undo_base && undo_step(&doc->undo, &doc->drawing)) edit_commit(doc);
        doc->command_substate = 0;
        doc->command_step = 0;
        doc->fillet_picks[0] = doc->fillet_picks[1] = -1;
        fillet_first_prompt(doc);
    } else if (word(text, "P", "POLYLINE")) {
        sub_mode_prompt(doc, 5, "Select 2D polyline:");
    } else if (word(text, "R", "RADIUS")) {
        number_prompt(doc, 1, "Fillet radius <%.8g>:", doc->fillet_radius);
    } else if (word(text, "D", "DISTANCE")) {
        // Unlike Angle, this switches the method immediately, before either distance is entered.
        doc->chamfer_by_angle = 0;
        number_prompt(doc, 2, "First chamfer distance <%.8g>:", doc->chamfer_distance1);
    } else if (word(text, "T", "TRIM")) {
        sub_mode_prompt(doc, 4, "Enter trim mode [Trim/NoTrim]:");
    } else if (word(text, "M", "MULTIPLE")) {
        // Stays on for the operations that follow, where after_operation reads it; no option here
        // turns it off.
        doc->fillet_multiple = 1;
        fillet_first_prompt(doc);
    } else {
        return false;
    }
    return true;
}
