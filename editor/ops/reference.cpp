// ROTATE and SCALE by reference, and ROTATE3D about an axis.
#include "ops/reference.h"

#include <cmath>
#include <cstring>

#include "app/command_engine.h"
#include "app/command_state.h"
#include "app/document.h"
#include "app/message_log.h"
#include "model/memory.h"
#include "model/views.h"
#include "ops/command_ops.h"
#include "ops/selection_transform.h"
#include "view/pick.h"
#include "view/view_commands.h"

namespace {

// Turns picked points and typed text into a rotation angle, a scale factor or a 3D axis, and
// passes the resulting transform to the selection. ROTATE and SCALE keep their place in
// reference_step: 0 and 2 define the reference, 1 takes the new value, 3 and 4 take it from two
// points. ROTATE3D uses command_step: 0, 1 and 10 to 14 define the axis, 2 takes the angle, 3 and
// 5 the reference, 4 the new angle. Both flows hold the reference in reference_value until the new
// value arrives.
constexpr double kPi = 3.14159265358979323846;

const char kMsgValue[] = "Enter a valid nonzero reference length or new length.";
const char kMsgDistinct[] = "Reference points must be distinct.";
const char kMsgScaleWord[] = "Enter a positive length or a point.";

bool is(const Document *doc, const char *name) { return strcmp(doc->command_name, name) == 0; }
bool is_scale(const Document *doc) { return is(doc, "SCALE"); }

// The flows share the step_points array: slot 0 is the base, 1 and 2 start the reference and the
// new measure, and 4 holds the last point for "@".
Vec3 &base_point(Document *doc) { return doc->step_points[0]; }
Vec3 &first_reference(Document *doc) { return doc->step_points[1]; }
Vec3 &first_new(Document *doc) { return doc->step_points[2]; }
Vec3 &last_point(Document *doc) { return doc->step_points[4]; }

// In such a UCS a turn that looks counterclockwise runs clockwise about world Z, so angles change
// sign before they are applied.
bool ucs_faces_down(const Document *doc) { return vec3_cross(doc->ucs_x_axis, doc->ucs_y_axis).z < 0; }

// Ignores the part of v along the UCS Z axis. A vector that points straight along it has length 0
// and therefore no usable angle.
double ucs_planar_length(const Document *doc, Vec3 v)
{
    return std::hypot(vec3_dot(v, doc->ucs_x_axis), vec3_dot(v, doc->ucs_y_axis));
}

bool reference_active(const Document *doc)
{
    return (is(doc, "ROTATE") || is(doc, "SCALE")) && doc->command_step == 1 && doc->reference_mode;
}

void set_sub_mode(Document *doc, int32_t sub_mode)
{
    doc->reference_step = sub_mode;
    reference_prompt(doc);
}

void set_prompt(Document *doc, const char *text) { str_copy_bounded(doc->prompt, sizeof doc->prompt, text); }

bool rotate3d_active(const Document *doc) { return is(doc, "ROTATE3D") && !doc->selecting_objects; }

// Accepts the whole word in any case or its first letter alone: "o" and "object" match OBJECT,
// "ob" does not. Setting bit 0x20 folds ASCII letters to lower case and leaves the digit 2 as it
// is.
bool option_word(const char *text, const char *word)
{
    if (str_compare_nocase(text, word) == 0) return true;
    return text[0] && !text[1] && (text[0] | 0x20) == (word[0] | 0x20);
}

void set_step(Document *doc, int32_t step, const char *prompt)
{
    doc->command_step = step;
    set_prompt(doc, prompt);
}

}  // namespace

// Only the components in the UCS plane count, and the result lies between -180 and 180. In the
// world UCS, from (0,0) to (0,5) gives 90.
double ucs_angle_deg(const Document *doc, Vec3 from, Vec3 to)
{
    Vec3 v = vec3_sub(to, from);
    return std::atan2(vec3_dot(v, doc->ucs_y_axis), vec3_dot(v, doc->ucs_x_axis)) * 180 / kPi;
}

double rotate_preview_angle(const Document *doc, Vec3 base, Vec3 cursor)
{
    double a = ucs_angle_deg(doc, base, cursor);
    return ucs_faces_down(doc) ? -a : a;
}

bool reference_preview_value(const Document *doc, double *value, Vec3 cursor)
{
    if (!reference_active(doc)) return false;
    Vec3 origin;
    // Step 1 measures from the base point, step 4 from the first of the two new points. The other
    // steps have no live value yet.
    if (doc->reference_step == 1)
        origin = doc->step_points[0];
    else if (doc->reference_step == 4)
        origin = doc->step_points[2];
    else
        return false;
    Vec3 v = vec3_sub(cursor, origin);
    double result;
    if (is_scale(doc)) {
        // Written as a negated comparison so that a NaN reference is refused too. With reference 2
        // and the cursor 5 away the factor is 2.5.
        if (vec3_length(v) < 1e-12 || !(doc->reference_value > 0)) return false;
        result = vec3_length(v) / doc->reference_value;
    } else {
        if (ucs_planar_length(doc, v) < 1e-12) return false;
        // The difference is not brought into a fixed range: 170 minus -170 gives 340, which turns
        // the selection exactly like -20.
        result = ucs_angle_deg(doc, origin, cursor) - doc->reference_value;
    }
    if (!std::isfinite(result)) return false;
    *value = result;
    return true;
}

bool scale_preview_factor(const Document *doc, double *factor, Vec3 cursor)
{
    if (!is_scale(doc) || doc->command_step != 1) return false;
    if (doc->reference_mode) return reference_preview_value(doc, factor, cursor);
    // Outside reference mode reference_value serves as the length that means factor 1: with 3
    // stored, a cursor 6 away gives 2.
    double r = doc->reference_value;
    if (!std::isfinite(r) || r <= 1e-12) return false;
    double f = vec3_distance(cursor, doc->step_points[0]) / r;
    if (!std::isfinite(f) || f <= 1e-12) return false;
    *factor = f;
    return true;
}

void reference_apply(Document *doc, double value)
{
    if (!std::isfinite(value)) {
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "%s", kMsgValue);
        return;
    }
    Xform t;
    if (is_scale(doc)) {
        // Zero, negative and tiny factors are refused with the state untouched, so another value
        // can be entered.
        if (value <= 1e-12) {
            log_printf_level(doc, KV_E_INVALID_ARGUMENT, "%s", kMsgValue);
            return;
        }
        transform_scale_about(&t, value, base_point(doc));
    } else {
        t = xform_insert_2d(1, 1, ucs_faces_down(doc) ? -value : value, base_point(doc), base_point(doc));
    }
    // A nonzero option_flag asks for transformed copies and leaves the originals where they are.
    selection_apply_transform(doc, doc->option_flag != 0, t);
}

// Returns true whenever reference mode took the point, even if it was refused with a message;
// false means that the mode is not active.
bool reference_pick(Document *doc, Vec3 point)
{
    if (!reference_active(doc)) return false;
    switch (doc->reference_step) {
    case 0:
        first_reference(doc) = point;
        last_point(doc) = point;
        set_sub_mode(doc, 2);
        return true;
    case 2: {
        Vec3 v = vec3_sub(point, first_reference(doc));
        // A scale reference is a full 3D length, while a rotation needs a direction within the UCS
        // plane.
        double length = is_scale(doc) ? vec3_length(v) : ucs_planar_length(doc, v);
        if (length < 1e-12) {
            log_printf_level(doc, KV_E_INVALID_ARGUMENT, "%s", kMsgDistinct);
            // The step stays at 2, so the second reference point can simply be picked again.
            return true;
        }
        doc->reference_value = is_scale(doc) ? length : ucs_angle_deg(doc, first_reference(doc), point);
        last_point(doc) = point;
        set_sub_mode(doc, 1);
        return true;
    }
    case 3:
        first_new(doc) = point;
        last_point(doc) = point;
        set_sub_mode(doc, 4);
        return true;
    // Steps 1 and 4 both end here, using the same calculation as the live preview, so the applied
    // value equals the previewed one.
    default: {
        double value;
        if (reference_preview_value(doc, &value, point)) {
            last_point(doc) = point;
            reference_apply(doc, value);
        } else {
            log_printf(doc, "Choose a distinct point for the new length or angle.");
        }
        return true;
    }
    }
}

// Input is tried as the Points keyword, then "@", then coordinates, and only then as a plain
// number.
bool reference_option(Document *doc, const char *text)
{
    if (!reference_active(doc)) return false;
    if (str_compare_nocase(text, "P") == 0 || str_compare_nocase(text, "POINTS") == 0) {
        if (doc->reference_step == 1)
            set_sub_mode(doc, 3);
        else
            log_printf(doc, "Points is available when specifying the new length or angle.");
        return true;
    }
    // Reuses the last accepted point. Right after the first reference point this gives a zero
    // length, which is refused as not distinct.
    if (strcmp(text, "@") == 0) return reference_pick(doc, last_point(doc));
    Vec3 p;
    if (parse_point(doc, text, &p)) return reference_pick(doc, p);
    double number;
    const bool scale = is_scale(doc);
    if (!parse_number(text, &number)) {
        log_printf(doc, "%s", scale ? kMsgScaleWord : "Enter an angle or a point.");
        return true;
    }
    const int32_t sub = doc->reference_step;
    if (!scale) {
        // A typed angle replaces both reference points, so step 2 is skipped.
        if (sub == 0) {
            doc->reference_value = number;
            set_sub_mode(doc, 1);
        } else if (sub == 1) {
            // With a reference of 30, typing 90 turns the selection by 60.
            reference_apply(doc, number - doc->reference_value);
        } else {
            log_printf(doc, "Specify the requested point using coordinates or the pointer.");
        }
        return true;
    }
    // The negated test catches NaN as well as zero and negative lengths, which keeps
    // reference_value positive for the division below.
    if (!(number > 0)) {
        log_printf(doc, "%s", kMsgScaleWord);
    } else if (sub == 0 || sub == 2) {
        // A length may also be typed after the first reference point; it then stands in for the
        // second point.
        doc->reference_value = number;
        set_sub_mode(doc, 1);
    } else if (sub == 1 || sub == 4) {
        // With a reference of 4, a new length of 10 scales by 2.5.
        reference_apply(doc, number / doc->reference_value);
    } else {
        log_printf(doc, "Specify the first point using coordinates or the pointer.");
    }
    return true;
}

// Builds the ROTATE3D axis from step points 0 and 1, which callers must fill first. The direction
// is stored with unit length because the rotation matrix relies on it, and the axis is marked as
// defined for the Last option. If the points coincide or the distance is NaN, the step does not
// change and the input can be repeated.
void rotate_prompt(Document *doc)
{
    Vec3 p1 = doc->step_points[0], p2 = doc->step_points[1];
    double length = vec3_distance(p1, p2);
    if (!(length >= 1e-10)) {
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "Axis points must be different.");
        return;
    }
    doc->rotate3d_axis_point = p1;
    doc->rotate3d_axis_direction = vec3_scale(1 / length, vec3_sub(p2, p1));
    doc->rotate3d_axis_defined = 1;
    set_step(doc, 2, "Specify rotation angle or [Reference]:");
}

void rotate3d_apply(Document *doc, double angle_deg)
{
    Vec3 k = doc->rotate3d_axis_direction, o = doc->rotate3d_axis_point;
    double a = angle_deg * kPi / 180, c = std::cos(a), s = std::sin(a), t = 1 - c;
    // The axis-angle rotation matrix, valid only for a unit k. For k = (0,0,1) and 90 degrees the
    // first row is 0, -1, 0 and the second 1, 0, 0, so X turns into Y.
    double r[3][3] = {
        {c + t * k.x * k.x, t * k.x * k.y - s * k.z, t * k.x * k.z + s * k.y},
        {t * k.x * k.y + s * k.z, c + t * k.y * k.y, t * k.y * k.z - s * k.x},
        {t * k.x * k.z - s * k.y, t * k.y * k.z + s * k.x, c + t * k.z * k.z},
    };
    Xform x;
    xform_identity(&x);
    const double oo[3] = {o.x, o.y, o.z};
    double shift[3];
    // The shift o - R·o keeps points on the axis in place. For o = (2,0,0) turned 90 degrees about
    // Z, R·o is (0,2,0) and the shift is (2,-2,0).
    for (int i = 0; i < 3; ++i) shift[i] = oo[i] - (r[i][0] * oo[0] + r[i][1] * oo[1] + r[i][2] * oo[2]);
    double *m = x.m;
    // Xform does not store its rows in sequence: 0, 2, 8 with shift 4 make x; 1, 3, 9 with 5 make
    // y; 10, 11, 6 with 7 make z.
    m[0] = r[0][0], m[2] = r[0][1], m[8] = r[0][2], m[4] = shift[0];
    m[1] = r[1][0], m[3] = r[1][1], m[9] = r[1][2], m[5] = shift[1];
    m[10] = r[2][0], m[11] = r[2][1], m[6] = r[2][2], m[7] = shift[2];
    // Only an axis parallel to Z keeps the XY plane level; an X or Y part in the direction tilts
    // it.
    x.tilts_plane = std::fabs(k.x) > 1e-12 || std::fabs(k.y) > 1e-12 ? 1 : 0;
    selection_apply_transform(doc, false, x);
}

bool rotate3d_pick_axis(Document *doc, Vec3 point)
{
    if (!rotate3d_active(doc)) return false;
    // A non-finite point is consumed without effect, so it never reaches the stored points.
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return true;
    last_point(doc) = point;
    const int32_t step = doc->command_step;
    if (step == 0) {
        doc->step_points[0] = point;
        set_step(doc, 1, "Specify second point on axis:");
        return true;
    }
    if (step == 1) {
        doc->step_points[1] = point;
        rotate_prompt(doc);
        return true;
    }
    if (step == 3) {
        doc->step_points[2] = point;
        set_step(doc, 5, "Specify second point of reference angle:");
        return true;
    }
    if (step == 10) {
        const Drawing *d = &doc->drawing;
        int64_t index = drawing_nearest_entity(d, doc->view_code, view_pick_tolerance(doc),
                                               view_project(doc->view_code, point));
        if (index < 0) return true;
        EntityRecord e;
        // On success e is a separate record owned here, so it is destroyed below before either
        // outcome returns.
        if (!polyline_pick_segment(&d->entities.items[index], doc->view_code, &e, point)) return true;
        bool usable = e.type == ENTITY_LINE || e.type == ENTITY_CIRCLE || e.type == ENTITY_ARC;
        if (usable) {
            doc->step_points[0] = e.p0;
            // A line gives its two ends. For a circle or arc the axis runs through p0 along the
            // normal.
            doc->step_points[1] = e.type == ENTITY_LINE ? e.p1 : vec3_add(e.p0, e.normal);
        }
        entity_destroy(&e);
        if (!usable) {
            log_printf(doc, "Select a line, circle, arc or 2D polyline segment.");
            return true;
        }
        rotate_prompt(doc);
        return true;
    }
    if (step >= 11 && step <= 14) {
        // The picked point fixes the position and the step the direction: UCS X, Y, Z or the view
        // direction.
        Vec3 axis = step == 11   ? doc->ucs_x_axis
                    : step == 12 ? doc->ucs_y_axis
                    : step == 13 ? vec3_cross(doc->ucs_x_axis, doc->ucs_y_axis)
                                 : view_direction(doc->view_code);
        doc->step_points[0] = point;
        doc->step_points[1] = vec3_add(point, axis);
        rotate_prompt(doc);
        return true;
    }
    // Steps 2, 4 and 5 remain. The second reference point is measured from the first one, the
    // other two from the axis.
    Vec3 origin = step == 5 ? doc->step_points[2] : doc->rotate3d_axis_point;
    Vec3 v = vec3_sub(point, origin), X, Y;
    // X and Y span the plane across the axis. Reference and new angle use the same pair, so its
    // orientation cancels out in their difference; a direct pick at step 2 is measured from X
    // itself.
    ocs_axes_from_normal(doc->rotate3d_axis_direction, &X, &Y);
    if (std::hypot(vec3_dot(v, X), vec3_dot(v, Y)) < 1e-10) {
        log_printf(doc, "Specify a point away from the rotation axis.");
        return true;
    }
    double a = std::atan2(vec3_dot(v, Y), vec3_dot(v, X)) * 180 / kPi;
    if (step == 5) {
        doc->reference_value = a;
        set_step(doc, 4, "Specify new angle:");
    } else if (step == 4) {
        rotate3d_apply(doc, a - doc->reference_value);
    } else {
        rotate3d_apply(doc, a);
    }
    return true;
}

// Keywords come first, then points, then numbers. While the command is active all text is
// consumed, and what fits nowhere gets a message.
bool rotate3d_option(Document *doc, const char *text)
{
    if (!rotate3d_active(doc)) return false;
    const int32_t step = doc->command_step;
    if (step == 0) {
        if (str_compare_nocase(text, "L") == 0 || str_compare_nocase(text, "LAST") == 0) {
            if (!doc->rotate3d_axis_defined) {
                log_printf_level(doc, KV_E_INVALID_ARGUMENT, "No previous rotation axis.");
                return true;
            }
            doc->step_points[0] = doc->rotate3d_axis_point;
            // The unit direction added to the stored point gives a second point at distance 1,
            // which passes the length check again.
            doc->step_points[1] = vec3_add(doc->rotate3d_axis_point, doc->rotate3d_axis_direction);
            rotate_prompt(doc);
            return true;
        }
        if (option_word(text, "OBJECT")) {
            set_step(doc, 10, "Select axis object:");
            return true;
        }
        static const char *const axes[] = {"XAXIS", "YAXIS", "ZAXIS", "VIEW"};
        for (int32_t i = 0; i < 4; ++i)
            if (option_word(text, axes[i])) {
                // The order of the table must match steps 11 to 14 of the axis pick: "Z" has index
                // 2 and leads to step 13.
                set_step(doc, 11 + i, "Specify a point on the axis <0,0,0>:");
                return true;
            }
        if (option_word(text, "2POINTS") || str_compare_nocase(text, "2P") == 0) {
            set_step(doc, 0, "Specify first point on axis:");
            return true;
        }
    }
    if (step == 2 && (str_compare_nocase(text, "R") == 0 || str_compare_nocase(text, "REFERENCE") == 0)) {
        set_step(doc, 3, "Specify reference angle <0>:");
        return true;
    }
    Vec3 p;
    if (parse_point(doc, text, &p)) {
        command_point_input(doc, p);
        return true;
    }
    double number;
    if (step >= 2 && step <= 4 && parse_number(text, &number)) {
        if (step == 3) {
            // A typed reference angle skips the two reference points and goes straight to the new
            // angle.
            doc->reference_value = number;
            set_step(doc, 4, "Specify new angle:");
        } else if (step == 4) {
            rotate3d_apply(doc, number - doc->reference_value);
        } else {
            rotate3d_apply(doc, number);
        }
        return true;
    }
    log_printf(doc, "Enter an axis option, point or rotation angle.");
    return true;
}
