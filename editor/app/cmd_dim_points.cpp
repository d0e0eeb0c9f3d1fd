// Point steps of the linear dimension and inquiry commands.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/cmd_steps_internal.h"
#include "app/command_state.h"
#include "app/document.h"
#include "app/message_log.h"
#include "model/dim_geometry.h"
#include "model/memory.h"
#include "model/undo.h"
#include "model/views.h"
#include "ops/command_ops.h"
#include "ops/edit_commit.h"
#include "output/section_properties.h"
#include "view/pick.h"
#include "view/view_commands.h"

namespace {

using cmd_steps::is;
using cmd_steps::set_prompt;

// Shared by both ways into step 2, picking an object or giving two origins, so the location
// question reads the same either way.
const char kLocationPrompt[] = "Dimension line location or [Mtext/Text/Angle/Horizontal/Vertical]:";

bool is_linear(const Document *doc)
{
    return is(doc, "DIMLINEAR") || is(doc, "DIMALIGNED") || is(doc, "DIMHORIZONTAL") || is(doc, "DIMVERTICAL");
}

// Expects a world point. Distance is measured in the view plane, so depth is dropped after
// projection. A negative result means that nothing lies within the pick tolerance.
int64_t nearest(const Document *doc, Vec3 point)
{
    Vec3 uv = view_project(doc->view_code, point);
    uv.z = 0;
    return drawing_nearest_entity(&doc->drawing, doc->view_code, view_pick_tolerance(doc), uv);
}

// Step 20: the two ends of a picked line, arc or polyline segment become the origins.
void linear_pick_object(Document *doc, Vec3 point)
{
    int64_t hit = nearest(doc, point);
    EntityRecord seg{};
    // The hit test must stay first, because a negative hit would index before the entity array.
    bool ok = hit >= 0 &&
              polyline_pick_segment(&doc->drawing.entities.items[hit], doc->view_code, &seg, point) &&
              (seg.type == ENTITY_LINE || seg.type == ENTITY_ARC);
    if (!ok) {
        log_printf(doc, "Select a line or polyline segment.");
        return;
    }
    Vec3 a = seg.p0, b = seg.p1;
    // An arc record holds its centre in p0 and its angles in radians, measured on axes derived
    // from its normal. The ends therefore have to be computed; for a line, p0 and p1 already are
    // the ends.
    if (seg.type == ENTITY_ARC) {
        Vec3 x, y;
        ocs_axes_from_normal(seg.normal, &x, &y);
        double t0 = seg.start_angle, t1 = seg.start_angle + seg.sweep;
        a = vec3_add(seg.p0, vec3_scale(seg.radius, vec3_add(vec3_scale(std::cos(t0), x), vec3_scale(std::sin(t0), y))));
        b = vec3_add(seg.p0, vec3_scale(seg.radius, vec3_add(vec3_scale(std::cos(t1), x), vec3_scale(std::sin(t1), y))));
    }
    // Entities are stored in world coordinates, while the step points of this command are kept in
    // UCS.
    doc->step_points[0] = wcs_to_ucs(doc, a);
    doc->step_points[1] = wcs_to_ucs(doc, b);
    doc->command_step = 2;
    set_prompt(doc, kLocationPrompt);
}

// Returns the measuring axis in UCS. The zero vector returned for DIMALIGNED means "along the line
// between the origins", and linear_step relies on that reading.
Vec3 linear_direction(const Document *doc, Vec3 p0, Vec3 p1, Vec3 loc)
{
    if (is(doc, "DIMHORIZONTAL")) return Vec3{1, 0, 0};
    if (is(doc, "DIMVERTICAL")) return Vec3{0, 1, 0};
    if (is(doc, "DIMALIGNED")) return Vec3{0, 0, 0};
    Vec3 d = vec3_sub(p1, p0);
    Vec3 v = vec3_sub(loc, vec3_scale(0.5, vec3_add(p0, p1)));
    // Without a typed H or V, the location decides. With origins (0,0) and (10,4) and a location
    // of (5,12), v is (0,10), so the dimension is horizontal; a location far to the side gives a
    // vertical one.
    bool horizontal_preferred = doc->command_mode == 1 ? true
                                : doc->command_mode == 2 ? false
                                                         : std::fabs(v.x) <= std::fabs(v.y);
    bool vertical;
    // An axis along which the origins do not differ is passed over even when the typed mode asks
    // for it, since it would measure zero.
    if (std::fabs(d.x) < 1e-10)
        vertical = std::fabs(d.y) >= 1e-10;
    else
        vertical = std::fabs(d.y) >= 1e-10 && !horizontal_preferred;
    return vertical ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
}

// Steps run 0, 1, 2 for two origins and a location. Step 20 replaces the first two with an object
// pick and joins at step 2.
void linear_step(Document *doc, Vec3 p)
{
    Vec3 *P = doc->step_points;
    if (doc->command_step == 20) {
        linear_pick_object(doc, p);
        return;
    }
    if (doc->command_step == 0) {
        P[0] = p;
        doc->command_step = 1;
        set_prompt(doc, "Specify second extension line origin:");
        return;
    }
    if (doc->command_step == 1) {
        Vec3 d = vec3_sub(p, P[0]);
        // Only the extent that will be measured has to be nonzero: origins (0,0) and (0,5) are
        // refused for DIMHORIZONTAL but accepted for DIMVERTICAL.
        bool zero = is(doc, "DIMHORIZONTAL") ? std::fabs(d.x) < 1e-10
                    : is(doc, "DIMVERTICAL") ? std::fabs(d.y) < 1e-10
                                             : vec3_length(d) < 1e-10;
        if (zero) {
            log_printf_level(doc, KV_E_INVALID_ARGUMENT,
                             "Dimension measurement must be nonzero. Specify another second origin.");
            return;
        }
        P[1] = p;
        doc->command_step = 2;
        set_prompt(doc, kLocationPrompt);
        return;
    }
    if (doc->command_step != 2) return;
    EntityRecord e = entity_init(ENTITY_DIMENSION, doc->drawing.current_layer);
    e.side.edit()->dim_kind = 0;
    e.p0 = P[0];
    e.p1 = P[1];
    e.p2 = p;
    e.side.edit()->dim_direction = linear_direction(doc, P[0], P[1], p);
    // Text and rotation are taken from scratch_entity, so they must be set there before the
    // location is given.
    entity_set_text(&e, doc->scratch_entity.text);
    e.rotation = doc->scratch_entity.rotation;
    Vec3 m = vec3_length(e.side->dim_direction) > 0 ? e.side->dim_direction : vec3_sub(P[1], P[0]);
    // Picked objects skip the check of step 1, so the measurement is tested again here. A
    // horizontal line picked for DIMVERTICAL gives a product of 0, and the command returns to the
    // second origin.
    if (std::fabs(vec3_dot(vec3_sub(P[1], P[0]), m)) < 1e-10) {
        entity_destroy(&e);
        doc->command_step = 1;
        set_prompt(doc, "Second extension point:");
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "Dimension measurement must be nonzero.");
        return;
    }
    command_add_entity(doc, true, e);
    command_end(doc);
}

// Each point adds one dimension built from the template in scratch_entity, and the command stays
// open for the next.
void chain_step(Document *doc, Vec3 p)
{
    EntityRecord next = entity_clone(&doc->scratch_entity);
    next.p1 = p;
    DimensionGeometry g;
    // Geometry is tried on the clone before anything is recorded, so a refused point leaves
    // neither an undo entry nor a changed drawing.
    if (!dim_geometry(&doc->drawing, &next, &g)) {
        entity_destroy(&next);
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "Dimension measurement must be nonzero.");
        return;
    }
    undo_record(&doc->undo, &doc->drawing);
    // The list takes over the clone, which is why it is not destroyed on this path.
    entity_list_append_new(&doc->drawing.entities, next);
    doc->last_dimension = (int64_t)doc->drawing.entities.count - 1;
    edit_commit(doc);
    // Runs after last_dimension is updated, to prepare for the next point of the chain.
    dimension_chain_base(doc, false);
}

// Receives world points. Steps 3 and 4 place the result text; before them, AREA collects corners
// unless it is at step 10, and everything else picks one curve.
void inquiry_step(Document *doc, Vec3 p)
{
    if (doc->command_step == 3) {
        doc->step_points[0] = p;
        doc->command_step = 4;
        snprintf(doc->prompt, sizeof doc->prompt, "Text height <%.8g>:", doc->inquiry_height);
        return;
    }
    if (doc->command_step == 4) {
        log_printf(doc, "Enter text height or Enter to keep the current height.");
        return;
    }
    // While a result waits for an answer, further picks are ignored so that they cannot replace
    // it.
    if (doc->inquiry_result_pending) return;
    if (is(doc, "AREA") && doc->command_step != 10) {
        // The corner list is in UCS, whereas step_points[4] keeps the same corner in world
        // coordinates.
        command_push_point(doc, wcs_to_ucs(doc, p));
        doc->command_step = 1;
        doc->step_points[4] = p;
        set_prompt(doc, "Next point or Enter to calculate area:");
        return;
    }
    int64_t hit = nearest(doc, p);
    if (hit < 0) {
        log_printf(doc, "Select a supported curve.");
        return;
    }
    SectionProperties section{};
    char msg[256];
    if (!section_properties_compute(&doc->drawing, &doc->drawing.entities.items[hit], !is(doc, "LENGTH"), &section,
                                    msg, sizeof msg, doc->ucs_origin, doc->ucs_x_axis, doc->ucs_y_axis)) {
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "%s", msg);
        return;
    }
    doc->inquiry_entity = hit;
    doc->inquiry_section = section;
    if (is(doc, "LENGTH")) {
        log_printf(doc, "Length: %.10g", section.perimeter);
        command_end(doc);
    } else {
        inquiry_keep_result(doc, &section);
    }
}

// In Multiple mode the command stays at step 1 and each end becomes the next start. Points (0,0),
// (3,4), (3,10) report 5 and then 6, with an accumulated 11.
void dist_step(Document *doc, Vec3 p)
{
    Vec3 *P = doc->step_points;
    if (doc->command_step == 0) {
        P[0] = p;
        doc->command_step = 1;
        set_prompt(doc, "Second distance point or [Multiple]:");
        return;
    }
    P[1] = p;
    Vec3 d = vec3_sub(p, P[0]);
    Vec3 z = vec3_cross(doc->ucs_x_axis, doc->ucs_y_axis);
    double len = vec3_length(d);
    // Components are taken along the UCS axes. Adding 0.0 turns a negative zero into a plain zero,
    // so "-0" is never printed.
    log_printf(doc, "Distance: %.8g   Dx: %.8g   Dy: %.8g   Dz: %.8g", len, vec3_dot(d, doc->ucs_x_axis) + 0.0,
               vec3_dot(d, doc->ucs_y_axis) + 0.0, vec3_dot(d, z) + 0.0);
    // The total measured: this one distance, or the sum so far in Multiple mode.
    doc->dist_accumulated += len;
    if (!doc->dist_multiple) {
        command_end(doc);
        return;
    }
    P[0] = p;
    log_printf(doc, "Accumulated distance: %.10g", doc->dist_accumulated);
    set_prompt(doc, "Next point or Enter to finish:");
}

}  // namespace

namespace cmd_steps {

// True means that the command belongs to this family, even if the point was refused; false lets
// command_point_step try the next family.
bool dim_point_step(Document *doc, Vec3 p)
{
    if (is_linear(doc)) {
        linear_step(doc, p);
    } else if (is(doc, "DIMBASELINE") || is(doc, "DIMCONTINUE")) {
        chain_step(doc, p);
    } else if (command_is_inquiry(doc->command_name)) {
        inquiry_step(doc, p);
    } else if (is(doc, "DIST")) {
        dist_step(doc, p);
    } else {
        return false;
    }
    return true;
}

}  // namespace cmd_steps
