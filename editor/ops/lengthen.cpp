// LENGTHEN: curve measures, the lengthened copy of one entity, the dynamic target, the typed
// options of the command and the commit of one lengthening.
#include "ops/lengthen.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/command_engine.h"
#include "app/command_state.h"
#include "app/document.h"
#include "app/message_log.h"
#include "model/drawing.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/pline_fit.h"
#include "model/undo.h"
#include "ops/command_ops.h"
#include "ops/edit_commit.h"
#include "ops/plane_curves.h"
#include "model/pline_fit_ops.h"

namespace {

// Changes the length of an open curve by moving one end while the other stays put. Everything is
// reduced to a target length, or an angle for arcs: the cursor is converted to one, and
// curve_lengthen builds a changed clone from it. The preview hands that clone to the caller, while
// a pick swaps it into the drawing with an undo step. Typed options move the command between its
// value, object and endpoint steps, and the prompt and step fields are kept in line with that
// state.
constexpr double kTwoPi = 6.283185307179586;
// The small margin makes a sweep within rounding of a full turn count as closed.
constexpr double kFullTurn = kTwoPi - 1e-9;

const char kMsgTarget[] = "Length/angle must be finite and positive.";
const char kMsgOpen[] = "Select an open line, arc, ellipse arc or unfitted polyline.";
const char kMsgAngle[] = "Angle is available only for circular arcs.";
const char kMsgDegenerate[] = "Requested length is degenerate or would close/wrap the curve.";

const char kPromptMeasure[] = "Select object to measure or [DElta/Percent/Total/DYnamic]:";
const char kPromptValue[] = "Specify value or [Angle for Delta/Total]:";
const char kPromptAngle[] = "Specify angle in degrees:";
const char kPromptObject[] = "Select object near endpoint or [Undo/DElta/Percent/Total/DYnamic]:";
const char kPromptEndpoint[] = "Specify new endpoint (Esc cancels preview):";

// The largest index is never below the entity count, so the range test in lengthen_preview also
// rejects "no entity".
constexpr uint64_t kNoEntity = (uint64_t)-1;

Vec3 vtx(const Vertex4 &v) { return Vec3{v.x, v.y, v.z}; }

// Reads vertex i + 1, so i must not be the last vertex. A curved segment is measured along its
// arc, a straight one by its chord.
double segment_length(const EntityRecord *p, uint64_t i)
{
    EntityRecord arc;
    if (polyline_segment_arc(p, i, &arc)) return std::fabs(arc.radius * arc.sweep);
    return vec3_distance(vtx(p->vertices[i]), vtx(p->vertices[i + 1]));
}

// Fixed-end parameter and growth direction of an arc or ellipse.
void conic_fixed(const EntityRecord *e, uint8_t at_start, double *D, double *dir)
{
    // For an arc from 0 with sweep 90 degrees, moving the start gives a fixed end at 90 and
    // direction -1; moving the end gives 0 and +1.
    if (at_start) {
        *D = e->start_angle + e->sweep;
        *dir = e->sweep < 0 ? 1 : -1;
    } else {
        *D = e->start_angle;
        *dir = e->sweep < 0 ? -1 : 1;
    }
}

// Exit for rejections after the clone exists: it releases the clone, so out is never written on
// failure.
bool degenerate(EntityRecord *copy, char *msg, size_t msg_size)
{
    entity_destroy(copy);
    return edit_fail(msg, msg_size, kMsgDegenerate);
}

// Both step fields must change together, since later input is read by lengthen_input. Its values
// are 0 for measuring, 1 for a value, 2 for picking an object and 3 for the new endpoint.
void set_step(Document *doc, int32_t sub_mode, const char *prompt)
{
    doc->lengthen_input = sub_mode;
    doc->command_step = sub_mode;
    str_copy_bounded(doc->prompt, sizeof doc->prompt, prompt);
}

bool word(const char *t, const char *a, const char *b) { return str_compare_nocase(t, a) == 0 || str_compare_nocase(t, b) == 0; }

}  // namespace

double curve_length(const EntityRecord *e)
{
    switch (e->type) {
    case ENTITY_LINE:
        return vec3_distance(e->p0, e->p1);
    case ENTITY_ARC:
        return std::fabs(e->radius * e->sweep);
    case ENTITY_ELLIPSE:
        return ellipse_arc_length(e, e->start_angle, e->sweep);
    case ENTITY_POLYLINE: {
        double s = 0;
        // Writing i + 1 on the left avoids unsigned wraparound for an empty polyline, which
        // measures 0.
        for (uint64_t i = 0; i + 1 < e->vertex_count; ++i) s += segment_length(e, i);
        return s;
    }
    default:
        return NAN;
    }
}

// Any type other than line or polyline is evaluated as an arc or ellipse, so callers must pass
// only these four. An empty polyline yields the origin.
void curve_endpoint(Vec3 *out, const EntityRecord *e, uint8_t at_start)
{
    if (e->type == ENTITY_LINE) {
        *out = at_start ? e->p0 : e->p1;
    } else if (e->type == ENTITY_POLYLINE) {
        *out = e->vertex_count ? vtx(e->vertices[at_start ? 0 : e->vertex_count - 1]) : Vec3{0, 0, 0};
    } else {
        *out = conic_point_at(e, at_start ? e->start_angle : e->start_angle + e->sweep);
    }
}

bool curve_lengthen(const EntityRecord *e, uint8_t at_start, uint8_t angle, EntityRecord *out, char *msg,
                    size_t msg_size, double t)
{
    // This also stops the NAN that curve_lengthen_to_point returns when it has no answer, and the
    // zero or negative length of a cursor at or behind the fixed end of a line.
    if (!std::isfinite(t) || t <= 1e-10 || t > 1e15) return edit_fail(msg, msg_size, kMsgTarget);
    const bool conic = e->type == ENTITY_ARC || e->type == ENTITY_ELLIPSE;
    const bool fitted = e->type == ENTITY_POLYLINE && e->fit && (e->fit->mode == 1 || e->fit->mode == 2);
    if (e->closed || (conic && std::fabs(e->sweep) >= kFullTurn) ||
        (e->type == ENTITY_POLYLINE && (e->vertex_count < 2 || fitted)) ||
        (e->type != ENTITY_LINE && e->type != ENTITY_POLYLINE && !conic))
        return edit_fail(msg, msg_size, kMsgOpen);
    if (angle && e->type != ENTITY_ARC) return edit_fail(msg, msg_size, kMsgAngle);
    EntityRecord c = entity_clone(e);
    if (e->type == ENTITY_LINE) {
        // F stays fixed and M moves along the existing direction, so a line of length 10 with
        // target 14 is scaled by 1.4 from F.
        const Vec3 F = at_start ? e->p1 : e->p0, M = at_start ? e->p0 : e->p1;
        const Vec3 d = vec3_sub(M, F);
        const double l = vec3_length(d);
        if (l < 1e-12) return degenerate(&c, msg, msg_size);
        (at_start ? c.p0 : c.p1) = vec3_add(F, vec3_scale(t / l, d));
    } else if (conic) {
        double D, dir;
        conic_fixed(e, at_start, &D, &dir);
        double h;
        if (e->type == ENTITY_ARC) {
            h = angle ? t * M_PI / 180 : t / e->radius;
        } else {
            // A target that reaches the full perimeter has no open solution, and the bisection
            // below would only run up to its upper limit.
            if (t >= ellipse_arc_length(e, D, dir * kTwoPi) - 1e-10) return degenerate(&c, msg, msg_size);
            double lo = 0, hi = kTwoPi;
            // Arc length has no simple inverse for an ellipse but grows steadily with the angle,
            // so halving the interval closes in on the sweep that gives t.
            for (int k = 0; k < kLengthenEllipseSteps; ++k) {
                const double mid = (lo + hi) / 2;
                if (ellipse_arc_length(e, D, dir * mid) < t) lo = mid;
                else hi = mid;
            }
            h = (lo + hi) / 2;
        }
        if (!std::isfinite(h) || h >= kFullTurn || (!angle && h <= 1e-12)) return degenerate(&c, msg, msg_size);
        if (at_start) {
            // The new start lies h away from the fixed end and the sweep runs back to it. Fixed
            // end 90, direction -1 and h 120 degrees give start -30 and sweep 120, which still
            // ends at 90.
            c.start_angle = D + dir * h;
            c.sweep = -dir * h;
        } else {
            c.sweep = dir * h;
        }
    } else {
        // Reversing puts the moving end last, so one piece of code serves both ends; the second
        // reversal below restores the original direction.
        if (at_start) pline_reverse(&c);
        uint64_t j = 0;
        // Uses up whole segments until t falls inside one, and stops at the last segment so that
        // extra length extends it. For segments 4, 3 and 5, target 6 leaves 2 in the second;
        // target 14 leaves 7 for the last, which is stretched by 1.4.
        while (j + 2 < c.vertex_count) {
            const double d = segment_length(&c, j);
            if (d >= t) break;
            t -= d;
            ++j;
        }
        EntityRecord arc;
        Vec3 end;
        if (polyline_segment_arc(&c, j, &arc)) {
            // Remaining length over radius is the new sweep, signed like the old one so that the
            // arc keeps its bend.
            const double ns = std::copysign(t, arc.sweep) / arc.radius;
            if (std::fabs(ns) >= kFullTurn) return degenerate(&c, msg, msg_size);
            end = conic_point_at(&arc, arc.start_angle + ns);
            // The bulge is the tangent of a quarter of the sweep: 90 degrees gives about 0.414.
            c.vertices[j].w = std::tan(ns / 4);
        } else {
            const Vec3 a = vtx(c.vertices[j]), b = vtx(c.vertices[j + 1]);
            const double f = vec3_distance(a, b);
            if (f < 1e-12) return degenerate(&c, msg, msg_size);
            end = vec3_add(a, vec3_scale(t / f, vec3_sub(b, a)));
        }
        const uint64_t keep = j + 2;
        // The leading vertices are held aside and written back, so the result does not depend on
        // what entity_set_vertex_count leaves in the array. keep never exceeds the old count,
        // because j stops two short of it.
        Vertex4 *kept = static_cast<Vertex4 *>(mem_alloc_checked(keep * sizeof(Vertex4)));
        memcpy(kept, c.vertices, keep * sizeof(Vertex4));
        entity_set_vertex_count(&c, keep);
        memcpy(c.vertices, kept, keep * sizeof(Vertex4));
        free(kept);
        // No segment follows the new last vertex, so its bulge is zero.
        c.vertices[j + 1] = Vertex4{end.x, end.y, end.z, 0};
        if (c.fit && c.fit->record_count > c.vertex_count) c.fit->record_count = c.vertex_count;
        if (at_start) pline_reverse(&c);
        if (c.preserved) preserved_sync_points(&c);
    }
    if (c.preserved) c.preserved->verbatim = 0;
    *out = c;
    return edit_ok(msg, msg_size);
}

// Gives the length at which the moving end comes nearest the cursor's direction, or NAN when the
// curve has none. The result is not checked here; curve_lengthen rejects unusable values.
double curve_lengthen_to_point(const EntityRecord *e, uint8_t at_start, Vec3 p)
{
    if (e->type == ENTITY_LINE) {
        const Vec3 F = at_start ? e->p1 : e->p0, M = at_start ? e->p0 : e->p1;
        const Vec3 d = vec3_sub(M, F);
        // Projects the cursor on the line. From (0,0) to (10,0) with the cursor at (14,3) the
        // result is 14; behind the fixed end it is negative.
        return vec3_dot(vec3_sub(p, F), d) / std::fmax(vec3_length(d), 1e-12);
    }
    if (e->type == ENTITY_ARC || e->type == ENTITY_ELLIPSE) {
        Vec3 U, V;
        if (e->type == ENTITY_ELLIPSE) {
            U = e->p1;
            V = e->p2;
        } else {
            ocs_axes_from_normal(vec3_length(e->normal) > 0 ? e->normal : Vec3{0, 0, 1}, &U, &V);
            U = vec3_scale(e->radius, U);
            V = vec3_scale(e->radius, V);
        }
        const Vec3 w = vec3_sub(p, e->p0);
        const double uu = vec3_dot(U, U), vv = vec3_dot(V, V), uv = vec3_dot(U, V);
        const double g = uu * vv - uv * uv;
        if (g <= 1e-24) return NAN;
        // Solves w = alpha U + beta V by least squares, which also works when U and V are not
        // perpendicular and ignores any offset out of the plane. A near-zero g means the axes span
        // no plane.
        const double alpha = (vv * vec3_dot(w, U) - vec3_dot(w, V) * uv) / g;
        const double beta = (uu * vec3_dot(w, V) - uv * vec3_dot(w, U)) / g;
        double D, dir;
        conic_fixed(e, at_start, &D, &dir);
        // Multiplying by dir measures the angle in the growth direction, and the wrap keeps it
        // from 0 up to a full turn. A cursor just behind the fixed end therefore asks for almost a
        // whole turn.
        double a = std::fmod((std::atan2(beta, alpha) - D) * dir, kTwoPi);
        if (a < 0) a += kTwoPi;
        return e->type == ENTITY_ARC ? a * e->radius : ellipse_arc_length(e, D, a * dir);
    }
    if (e->type == ENTITY_POLYLINE && e->vertex_count >= 2) {
        EntityRecord c = entity_clone(e);
        if (at_start) pline_reverse(&c);
        const uint64_t k = c.vertex_count - 2;
        const double total = curve_length(&c);
        double target;
        EntityRecord arc;
        if (polyline_segment_arc(&c, k, &arc)) {
            Vec3 X, Y;
            ocs_axes_from_normal(vec3_length(arc.normal) > 0 ? arc.normal : Vec3{0, 0, 1}, &X, &Y);
            const Vec3 w = vec3_sub(p, arc.p0);
            double a = std::atan2(vec3_dot(w, Y), vec3_dot(w, X)) - arc.start_angle;
            if (arc.sweep < 0) a = -a;
            a = std::fmod(a, kTwoPi);
            if (a < 0) a += kTwoPi;
            // Only the last segment follows the cursor: its old length is taken off the total and
            // the new one added. As a is never negative, the target cannot fall below the start of
            // this arc.
            target = total - arc.radius * std::fabs(arc.sweep) + a * arc.radius;
        } else {
            const Vec3 a = vtx(c.vertices[k]), b = vtx(c.vertices[k + 1]);
            const double f = vec3_distance(a, b);
            // Here the projection may be negative, so pulling back past the segment's start
            // shortens into earlier segments. With total 12, last segment 5 and projection 8 the
            // target is 15.
            target = total - f + vec3_dot(vec3_sub(p, a), vec3_sub(b, a)) / std::fmax(f, 1e-12);
        }
        entity_destroy(&c);
        return target;
    }
    return NAN;
}

void lengthen_pick(Document *doc, int64_t index, uint8_t at_start, uint8_t angle, double target)
{
    Drawing *d = &doc->drawing;
    if (index < 0 || (uint64_t)index >= d->entities.count) return;
    EntityRecord *e = &d->entities.items[index];
    if (!layer_index_editable(d, e->layer)) {
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "Layer is hidden or locked.");
        return;
    }
    EntityRecord copy;
    char msg[256];
    if (!curve_lengthen(e, at_start, angle, &copy, msg, sizeof msg, target)) {
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "%s", msg);
        return;
    }
    const double c = angle ? std::fabs(e->sweep) * 180 / M_PI : curve_length(e);
    // A target equal to the present size, within a relative 1e-10, is dropped before any undo step
    // or edit count is added.
    if (std::fabs(target - c) <= std::fmax(c, 1.0) * 1e-10) {
        entity_destroy(&copy);
        return;
    }
    undo_record(&doc->undo, d);
    // The pointer is taken again so that it does not rely on the array staying in place across
    // undo_record.
    e = &d->entities.items[index];
    // The old entity's data is released first, then the record takes over the copy's data, so copy
    // must not be destroyed afterwards.
    entity_destroy(e);
    *e = copy;
    edit_commit(doc);
    doc->lengthen_edits++;
    doc->lengthen_entity = kNoEntity;
    set_step(doc, 2, kPromptObject);
}

// On success the caller owns the entity in out; the drawing itself is left unchanged.
bool lengthen_preview(Document *doc, EntityRecord *out, Vec3 cursor)
{
    if (doc->lengthen_input != 3 || doc->lengthen_entity >= doc->drawing.entities.count) return false;
    const EntityRecord *e = &doc->drawing.entities.items[doc->lengthen_entity];
    const uint8_t at_start = doc->lengthen_at_end ? 0 : 1;
    char msg[256];
    return curve_lengthen(e, at_start, 0, out, msg, sizeof msg, curve_lengthen_to_point(e, at_start, cursor));
}

// Returns false only when another command is active; within LENGTHEN any text is consumed, if only
// with a hint. Keywords are tested before numbers and points, so an option can be chosen at every
// step.
bool lengthen_option(Document *doc, const char *text)
{
    if (strcmp(doc->command_name, "LENGTHEN") != 0) return false;
    int32_t mode = 0;
    if (word(text, "DE", "DELTA")) mode = 1;
    else if (word(text, "P", "PERCENT")) mode = 2;
    else if (word(text, "T", "TOTAL")) mode = 3;
    else if (word(text, "DY", "DYNAMIC")) mode = 4;
    if (mode) {
        doc->lengthen_mode = mode;
        // A new mode drops the earlier angle choice. DYNAMIC takes its length from the cursor, so
        // it skips the value step.
        doc->lengthen_angle = 0;
        doc->lengthen_entity = kNoEntity;
        if (mode == 4) set_step(doc, 2, kPromptObject);
        else set_step(doc, 1, kPromptValue);
        return true;
    }
    if (word(text, "A", "ANGLE") && doc->lengthen_input == 1 && (doc->lengthen_mode == 1 || doc->lengthen_mode == 3)) {
        doc->lengthen_angle = 1;
        doc->command_step = 1;
        str_copy_bounded(doc->prompt, sizeof doc->prompt, kPromptAngle);
        return true;
    }
    if (word(text, "U", "UNDO")) {
        // The edit count limits this undo to changes made in the current command; older drawing
        // history is not touched.
        if (doc->lengthen_edits > 0 && undo_step(&doc->undo, &doc->drawing)) {
            doc->lengthen_edits--;
            doc->lengthen_entity = kNoEntity;
            edit_commit(doc);
            set_step(doc, 2, kPromptObject);
            return true;
        }
        log_printf(doc, "Nothing to undo in LENGTHEN.");
        // Nothing changed, so the prompt for the step still in progress is put back.
        const char *p = kPromptObject;
        if (doc->lengthen_input == 0) p = kPromptMeasure;
        else if (doc->lengthen_input == 1) p = doc->lengthen_angle ? kPromptAngle : kPromptValue;
        else if (doc->lengthen_input == 3) p = kPromptEndpoint;
        str_copy_bounded(doc->prompt, sizeof doc->prompt, p);
        return true;
    }
    if (doc->lengthen_input == 1) {
        double v;
        // Only Delta accepts zero or a negative value, a negative one asking for a shorter curve.
        if (parse_number(text, &v) && std::isfinite(v) && (doc->lengthen_mode == 1 || v > 0)) {
            doc->lengthen_value = v;
            set_step(doc, 2, kPromptObject);
        } else {
            log_printf(doc, "Enter a finite value; Percent and Total must be positive.");
        }
        return true;
    }
    Vec3 p;
    if (parse_point(doc, text, &p)) {
        command_point_input(doc, p);
        return true;
    }
    log_printf(doc, "Select a curve or choose DElta, Percent, Total or DYnamic.");
    return true;
}
