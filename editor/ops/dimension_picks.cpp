// Dimensions from picks: the chain base of DIMCONTINUE and DIMBASELINE, the object picks of
// DIMRADIUS, DIMDIAMETER, DIMARC, DIMANGULAR and DIMORDINATE, their options and the final pick.
#include "ops/dimension_picks.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/command_state.h"
#include "app/document.h"
#include "app/message_log.h"
#include "model/dim_geometry.h"
#include "model/memory.h"
#include "model/text_style.h"
#include "model/views.h"
#include "ops/command_ops.h"
#include "ops/edit_commit.h"
#include "ops/quick_leader.h"
#include "view/pick.h"
#include "view/view_commands.h"

namespace {

constexpr char kLocationPrompt[] = "Dimension line location or [Mtext/Text/Angle]:";
constexpr char kArcLinePrompt[] = "Dimension arc line location or [Mtext/Text/Angle]:";
constexpr char kNoBase[] = "Create or select a dimension first.";

bool is(const Document *doc, const char *name) { return strcmp(doc->command_name, name) == 0; }

void set_prompt(Document *doc, const char *text) { str_copy_bounded(doc->prompt, sizeof doc->prompt, text); }

// The search works in view coordinates, so the point is projected and its depth cleared. The
// callers treat a negative result as nothing hit.
int64_t nearest(const Document *doc, Vec3 point)
{
    Vec3 uv = view_project(doc->view_code, point);
    uv.z = 0;
    return drawing_nearest_entity(&doc->drawing, doc->view_code, view_pick_tolerance(doc), uv);
}

// Stored indices can be -1 or lie past the end of the list, so the range is tested before the
// record is read.
bool is_dimension(const Drawing *d, int64_t index)
{
    return index >= 0 && (uint64_t)index < d->entities.count && d->entities.items[index].type == ENTITY_DIMENSION;
}

// A zero vector comes back as zero, which avoids a division by zero.
Vec3 unit_or_zero(Vec3 v)
{
    double l = vec3_length(v);
    return l > 0 ? vec3_scale(1 / l, v) : Vec3{0, 0, 0};
}

// The point of an arc or circle at angle t in the plane of its normal.
Vec3 arc_point(const EntityRecord *e, double t)
{
    Vec3 x, y;
    ocs_axes_from_normal(e->normal, &x, &y);
    return vec3_add(e->p0, vec3_scale(e->radius, vec3_add(vec3_scale(std::cos(t), x), vec3_scale(std::sin(t), y))));
}

// Copies centre, radius, angles, ends and normal of a picked circle or arc into the template.
void template_from_arc(Document *doc, const EntityRecord *arc)
{
    EntityRecord *t = &doc->scratch_entity;
    // A circle is given start 0 and a full turn here, so its own angle fields are not read and its
    // two end points coincide.
    double start = arc->type == ENTITY_CIRCLE ? 0 : arc->start_angle;
    double sweep = arc->type == ENTITY_CIRCLE ? 2 * M_PI : arc->sweep;
    t->p0 = arc->p0;
    t->radius = arc->radius;
    t->start_angle = start;
    t->sweep = sweep;
    t->normal = arc->normal;
    t->p1 = arc_point(arc, start);
    t->p2 = arc_point(arc, start + sweep);
}

// The picked entity under the point as a LINE or ARC (a polyline gives its segment); false when
// nothing usable is there. The result is a shallow view: it owns nothing.
bool picked_segment(const Document *doc, int64_t index, Vec3 point, EntityRecord *out)
{
    // The index may have been stored at an earlier pick, so it is checked against the present
    // list.
    if (index < 0 || (uint64_t)index >= doc->drawing.entities.count) return false;
    return polyline_pick_segment(&doc->drawing.entities.items[index], doc->view_code, out, point);
}

// Step 0 takes the circle or arc and step 1 places the dimension. A refused pick leaves the step
// at 0, so the user can simply pick again.
void radial_pick(Document *doc, Vec3 point)
{
    if (doc->command_step == 1) {
        dimension_place(doc, point);
        return;
    }
    if (doc->command_step != 0) return;
    int64_t hit = nearest(doc, point);
    if (hit < 0) {
        log_printf(doc, "Select a circle or circular arc.");
        return;
    }
    EntityRecord seg;
    if (!picked_segment(doc, hit, point, &seg)) return;
    if ((seg.type != ENTITY_CIRCLE && seg.type != ENTITY_ARC) || layer_index_locked(&doc->drawing, seg.layer)) {
        log_printf(doc, "Select a circle or circular arc on an unlocked layer.");
        return;
    }
    // DIMARC measures along an arc, so a full circle is refused although the test above lets it
    // through.
    if (is(doc, "DIMARC") && seg.type != ENTITY_ARC) {
        log_printf(doc, "Select a circular arc.");
        return;
    }
    template_from_arc(doc, &seg);
    doc->command_step = 1;
    set_prompt(doc, kLocationPrompt);
}

// The end of a line on the side of the pick, seen from the vertex.
Vec3 ray_end(const EntityRecord *line, Vec3 pick, Vec3 vertex)
{
    Vec3 d = vec3_sub(line->p1, line->p0);
    // The sign of the projection on the line tells the side. For a line (0,0)-(10,0) with vertex
    // (4,0), a pick at (7,0) gives p1 and one at (1,0) gives p0.
    Vec3 end = vec3_dot(vec3_sub(pick, vertex), d) >= 0 ? line->p1 : line->p0;
    return vec3_distance(end, vertex) <= 1e-9 ? line->p0 : end;
}

// Finds the vertex where the two lines meet and sets the template to the vertex and one end on
// each ray. A refusal leaves the command at step 1, so another second line can be picked.
void angular_two_lines(Document *doc, const EntityRecord *second, Vec3 second_pick)
{
    EntityRecord first;
    // A picked segment is a view that owns nothing, so the first pick is kept as index and point
    // and its line is worked out again here.
    if (!picked_segment(doc, doc->target_entity, doc->step_points[0], &first) || first.type != ENTITY_LINE) {
        log_printf(doc, "Select a line or circular arc.");
        return;
    }
    EntityRecord *t = &doc->scratch_entity;
    Vec3 n = unit_or_zero(t->normal);
    Vec3 a = first.p0, d1 = vec3_sub(first.p1, first.p0);
    Vec3 b = second->p0, d2 = vec3_sub(second->p1, second->p0);
    // Cross product of the directions along the plane normal. It is near zero for parallel lines
    // and is the divisor below, so this test must come first.
    double e = vec3_dot(vec3_cross(d1, d2), n);
    if (std::fabs(e) < 1e-10) {
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "Lines must not be parallel.");
        return;
    }
    Vec3 ab = vec3_sub(b, a);
    // The intersection formula holds in the plane alone, so both directions and the offset between
    // the lines must have no part along the normal.
    if (std::fabs(vec3_dot(ab, n)) > 1e-6 || std::fabs(vec3_dot(d1, n)) > 1e-6 || std::fabs(vec3_dot(d2, n)) > 1e-6) {
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "Lines must lie in the current UCS plane.");
        return;
    }
    // For a line from (0,0) along (10,0) and one from (4,-3) along (0,6), e is 60 and the
    // numerator 24. The factor 0.4 puts the vertex at (4,0).
    Vec3 vertex = vec3_add(a, vec3_scale(vec3_dot(vec3_cross(ab, d2), n) / e, d1));
    t->p0 = vertex;
    t->p1 = ray_end(&first, doc->step_points[0], vertex);
    t->p2 = ray_end(second, second_pick, vertex);
    doc->command_step = 2;
    set_prompt(doc, kArcLinePrompt);
}

// Two routes lead to step 2, where the dimension is placed. Object picks go through 0 and 1, or
// straight from 0 for an arc; three free points go through 10, 11 and 12.
void angular_pick(Document *doc, Vec3 point)
{
    EntityRecord *t = &doc->scratch_entity;
    switch (doc->command_step) {
    case 10:
        t->p0 = point;
        doc->step_points[4] = point;
        doc->command_step = 11;
        set_prompt(doc, "First angle endpoint:");
        return;
    case 11:
        // An endpoint on the vertex gives a ray without direction. The step stays at 11 and the
        // pick is asked for again.
        if (vec3_distance(point, t->p0) < 1e-10) {
            log_printf(doc, "Use a nonzero first ray.");
            return;
        }
        t->p1 = point;
        doc->step_points[4] = point;
        doc->command_step = 12;
        set_prompt(doc, "Second angle endpoint:");
        return;
    case 12:
        t->p2 = point;
        doc->step_points[4] = point;
        doc->command_step = 2;
        set_prompt(doc, kArcLinePrompt);
        return;
    case 2: dimension_place(doc, point); return;
    case 0:
    case 1: break;
    default: return;
    }
    int64_t hit = nearest(doc, point);
    if (hit < 0) {
        log_printf(doc, "Select a line or arc, or Enter for three points.");
        return;
    }
    EntityRecord seg;
    if (!picked_segment(doc, hit, point, &seg)) return;
    if (layer_index_locked(&doc->drawing, seg.layer)) {
        log_printf(doc, "Layer is locked.");
        return;
    }
    // An arc holds both rays by itself, so it skips the second pick. At step 1 an arc falls
    // through to the line test and is refused.
    if (doc->command_step == 0 && seg.type == ENTITY_ARC) {
        template_from_arc(doc, &seg);
        doc->command_step = 2;
        set_prompt(doc, kArcLinePrompt);
        return;
    }
    if (seg.type != ENTITY_LINE) {
        log_printf(doc, "Select a line or circular arc.");
        return;
    }
    if (doc->command_step == 0) {
        doc->target_entity = hit;
        doc->step_points[0] = point;
        doc->command_step = 1;
        set_prompt(doc, "Select second line:");
        return;
    }
    angular_two_lines(doc, &seg, point);
}

void ordinate_pick(Document *doc, Vec3 point)
{
    if (doc->command_step == 1) {
        dimension_place(doc, point);
        return;
    }
    if (doc->command_step != 0) return;
    EntityRecord *t = &doc->scratch_entity;
    // The UCS origin is the datum and the picked point is the feature that is measured from it.
    t->p0 = doc->ucs_origin;
    t->p1 = point;
    doc->step_points[4] = point;
    doc->command_step = 1;
    set_prompt(doc, "Leader endpoint or [Xdatum/Ydatum]:");
}

// Strict decimal number: the whole text, finite.
bool whole_number(const char *text, double *out)
{
    char *end = nullptr;
    double v = strtod(text, &end);
    // Nothing read, text left after the number and infinity or NaN are all refused: 45 passes,
    // 45deg and an empty text do not. The output is not written on failure.
    if (end == text || *end != 0 || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

}  // namespace

// Falls back to the lookup without an entity when the current index lies outside the style table.
const StyleRecord *dimension_current_style(const Document *doc)
{
    const Drawing *d = &doc->drawing;
    if (d->current_dim_style >= 0 && d->current_dim_style < d->dim_style_count)
        return &d->dim_styles[d->current_dim_style];
    return dim_style_for(d, nullptr);
}

// Works on a clone of the template, so a refused point leaves the template and the step as they
// were and another point can be picked. Each early exit must destroy the clone.
void dimension_place(Document *doc, Vec3 q)
{
    EntityRecord e = entity_clone(&doc->scratch_entity);
    e.text_height = dimension_current_style(doc)->text_height;
    e.text_moved = 1;
    e.side.edit()->def_point2 = q;
    if (is(doc, "DIMRADIUS") || is(doc, "DIMDIAMETER")) {
        Vec3 n = unit_or_zero(e.normal);
        Vec3 v = vec3_sub(q, e.p0);
        // Takes out the part along the normal, so the direction lies in the plane of the circle
        // even when the point does not.
        v = vec3_sub(v, vec3_scale(vec3_dot(v, n), n));
        double len = vec3_length(v);
        if (len < 1e-10) {
            entity_destroy(&e);
            log_printf(doc, "Place the dimension away from the center.");
            return;
        }
        // The point on the circle towards the pick. With radius 10 and v (3,4,0), len is 5 and p1
        // lies at (6,8,0) from the centre. The length test above keeps the division valid.
        e.p1 = vec3_add(e.p0, vec3_scale(e.radius / len, v));
        e.p2 = q;
        e.side.edit()->dim_kind = is(doc, "DIMRADIUS") ? 4 : 3;
    } else if (is(doc, "DIMARC")) {
        e.side.edit()->def_point1 = q;
        e.side.edit()->dim_kind = 8;
    } else if (is(doc, "DIMANGULAR")) {
        e.side.edit()->def_point1 = q;
        e.side.edit()->dim_kind = 5;
    } else if (is(doc, "DIMORDINATE")) {
        e.p2 = q;
        e.side.edit()->dim_kind = 6;
        Vec3 v = vec3_sub(q, e.p1);
        // A typed choice wins; otherwise the leader's direction decides. From (5,2) to (6,9) it
        // runs 1 along X and 7 along Y, so the X datum is taken. A tie also gives X.
        bool x_datum = doc->command_mode == 1   ? true
                       : doc->command_mode == 2 ? false
                                                : std::fabs(vec3_dot(v, doc->ucs_y_axis)) >=
                                                      std::fabs(vec3_dot(v, doc->ucs_x_axis));
        e.side.edit()->ordinate_x = x_datum ? 1 : 0;
        e.side.edit()->dim_direction = x_datum ? doc->ucs_x_axis : doc->ucs_y_axis;
    } else {
        // A command without a placing rule here adds nothing and stays active.
        entity_destroy(&e);
        return;
    }
    DimensionGeometry g;
    // The geometry is built once as a test, so a dimension that cannot be drawn never gets into
    // the drawing.
    if (!dim_geometry_other(&doc->drawing, &e, &g)) {
        entity_destroy(&e);
        log_printf(doc, "Dimension geometry is degenerate.");
        return;
    }
    if (is(doc, "DIMORDINATE") || is(doc, "DIMANGULAR")) doc->step_points[4] = q;
    command_add_entity(doc, true, e);
    command_end(doc);
}

// False means that the active command is not one of these and the pick is still free for others.
// True means that it was used, even when it was refused with a message.
bool dimension_pick_point(Document *doc, Vec3 point)
{
    if (!command_is_object_dimension(doc->command_name)) return false;
    // While a text or an angle is awaited, a pick is answered with a message and does not move the
    // command on.
    if (doc->command_substate == 10 || doc->command_substate == 11) {
        log_printf(doc, "Enter the requested text or angle.");
        return true;
    }
    if (is(doc, "QLEADER"))
        qleader_pick_point(doc, point);
    else if (is(doc, "DIMANGULAR"))
        angular_pick(doc, point);
    else if (is(doc, "DIMORDINATE"))
        ordinate_pick(doc, point);
    else
        radial_pick(doc, point);
    return true;
}

bool leader_option(Document *doc, const char *text)
{
    if (!command_is_object_dimension(doc->command_name)) return false;
    EntityRecord *t = &doc->scratch_entity;
    // Pending answers are handled before the keywords. Otherwise a dimension text such as A or T
    // would be read as an option.
    if (doc->command_substate == 10) {
        entity_set_text(t, text);
        doc->command_substate = 0;
        set_prompt(doc, "Dimension line location:");
        return true;
    }
    if (doc->command_substate == 11) {
        double v;
        // A bad number keeps the substate, so the angle is asked for again. It still returns true
        // because the text was meant for this command.
        if (!whole_number(text, &v)) {
            log_printf(doc, "Enter a text angle in degrees.");
            return true;
        }
        t->rotation = v;
        doc->command_substate = 0;
        set_prompt(doc, "Dimension line location:");
        return true;
    }
    if (is(doc, "QLEADER")) {
        // QLEADER takes typed text at step 2 alone, where it becomes the annotation.
        if (doc->command_step != 2) return false;
        leader_create(doc, text);
        return true;
    }
    // Options are not taken until a first pick has been accepted and the step is above 0.
    if (doc->command_step <= 0) return false;
    if (keyword_is_either(text, "TEXT", "T") || keyword_is_either(text, "MTEXT", "M")) {
        doc->command_substate = 10;
        set_prompt(doc, "Dimension text <measurement> (<> inserts measurement):");
        return true;
    }
    if (keyword_is_either(text, "ANGLE", "A")) {
        doc->command_substate = 11;
        char prompt[128];
        snprintf(prompt, sizeof prompt, "Dimension text angle <%.12g>:", t->rotation);
        set_prompt(doc, prompt);
        return true;
    }
    // The choice is kept in command_mode and read by dimension_place. The step does not change, so
    // the leader endpoint is still awaited.
    if (is(doc, "DIMORDINATE") && doc->command_step == 1) {
        if (keyword_is_either(text, "XDATUM", "X")) {
            doc->command_mode = 1;
            set_prompt(doc, "Leader endpoint for X datum:");
            return true;
        }
        if (keyword_is_either(text, "YDATUM", "Y")) {
            doc->command_mode = 2;
            set_prompt(doc, "Leader endpoint for Y datum:");
            return true;
        }
    }
    return false;
}

// Finds the dimension to go on from and makes the template a copy of it. In automatic mode the
// base is the last selected editable dimension in the list, then the remembered one, then the last
// dimension in the list.
bool dimension_chain_base(Document *doc, bool automatic)
{
    Drawing *d = &doc->drawing;
    const EntityList *l = &d->entities;
    if (automatic) {
        if (l->count == 0) {
            doc->last_dimension = -1;
            log_printf(doc, kNoBase);
            return false;
        }
        int64_t base = -1;
        // Walks from the end, so the latest entity wins when several dimensions are selected.
        for (uint64_t i = l->count; i-- > 0;) {
            const EntityRecord *e = &l->items[i];
            if (e->type == ENTITY_DIMENSION && e->selected && layer_index_editable(d, e->layer)) {
                base = (int64_t)i;
                break;
            }
        }
        if (base < 0 && is_dimension(d, doc->last_dimension)) base = doc->last_dimension;
        if (base < 0)
            for (uint64_t i = l->count; i-- > 0;)
                if (l->items[i].type == ENTITY_DIMENSION) {
                    base = (int64_t)i;
                    break;
                }
        if (base < 0) {
            log_printf(doc, kNoBase);
            return false;
        }
        doc->last_dimension = base;
    } else if (!is_dimension(d, doc->last_dimension)) {
        log_printf(doc, kNoBase);
        return false;
    }
    const EntityRecord *base = &l->items[doc->last_dimension];
    DimensionGeometry g;
    // The remembered and the last dimension were chosen without a look at their layer, so the test
    // is made here for all routes.
    if (!layer_index_editable(d, base->layer) || !dim_geometry(d, base, &g)) {
        log_printf(doc, "Choose a visible, unlocked dimension.");
        return false;
    }
    // The old template is released before it is overwritten. The clone lets the fields below
    // change without touching the base dimension.
    entity_destroy(&doc->scratch_entity);
    doc->scratch_entity = entity_clone(base);
    EntityRecord *t = &doc->scratch_entity;
    t->selected = 0;
    // A text position set for the base dimension must not carry over to the next one.
    t->text_moved = 0;
    t->layer = d->current_layer;
    if (base->side->dim_kind != 0) {
        log_printf(doc, "Baseline and continued dimensions require a linear dimension.");
        return false;
    }
    t->side.edit()->dim_direction = g.x_axis;
    if (is(doc, "DIMCONTINUE")) {
        // The next dimension starts where the base ends and keeps its line position. A base from 0
        // to 4 is continued from 4.
        t->p0 = base->p1;
    } else {
        int32_t s = style_lookup(d, base->style, true);
        // A style index out of range falls back to the first style, and an empty table to the
        // general lookup.
        const StyleRecord *style =
            d->dim_style_count > 0 ? &d->dim_styles[s >= 0 && s < d->dim_style_count ? s : 0] : dim_style_for(d, base);
        Vec3 u = g.y_axis;
        double side = vec3_dot(vec3_sub(base->p2, base->p0), u) < 0 ? -1 : 1;
        t->p2 = vec3_add(base->p2, vec3_scale(side * style->baseline_spacing * style->overall_scale, u));
    }
    doc->step_points[4] = t->p0;
    // The first extension point is already known from the base, so the command starts at the step
    // that asks for the next one.
    doc->command_step = 1;
    set_prompt(doc, "Next extension point (Enter finishes):");
    return true;
}
