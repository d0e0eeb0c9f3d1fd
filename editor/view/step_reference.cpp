// What the running command's step needs from the cursor: its angle reference, its base point
// and whether a click picks an object.
#include <cmath>
#include <cstring>

#include "app/document.h"
#include "model/views.h"
#include "view/osnap.h"

// Sub-modes of the command state the references read.
static const int32_t kArcCentreMode = 2;       // ARC/ARCCSE: the centre is known, an angle is asked
// Substate numbers belong to one command: each test of command_substate below stands beside a test
// of the command's name.
static const int32_t kDimTextAngleMode = 11;   // DIM*: the text angle is asked
static const int32_t kChamferAngleMode = 7;    // CHAMFER: the chamfer angle is asked

static bool is(const Document *doc, const char *name) { return std::strcmp(doc->command_name, name) == 0; }

// Exact, case-sensitive match against count names; count must not exceed the array's length.
static bool is_any(const Document *doc, const char *const *names, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (is(doc, names[i])) return true;
    return false;
}

// n counts from 1, so picked(doc, 1) is step_points[0]. Some commands' points are used as stored,
// others have to go through ucs_to_wcs first; the two helpers keep that choice visible at each
// use.
static Vec3 picked(const Document *doc, int n) { return doc->step_points[n - 1]; }
static Vec3 picked_ucs(const Document *doc, int n) { return ucs_to_wcs(doc, doc->step_points[n - 1]); }

static bool unit(Vec3 v, Vec3 *out)
{
    double l = vec3_length(v);
    // Negated so that a NaN length fails along with one of 1e-10 or less; *out is then left as it
    // was.
    if (!(l > 1e-10)) return false;
    *out = vec3_scale(1 / l, v);
    return true;
}

// True means the step measures an angle about a base. Only then is *out written, from a record
// filled in locally. command_cursor_angle measures with it, command_base_point takes its base, and
// command_step_picks_object reads true as "this click is not an object pick", so a command added
// here changes all three.
bool command_reference(const Document *doc, CommandReference *out)
{
    if (!doc->command_name[0] || doc->selecting_objects || doc->window_pending) return false;
    CommandReference r;
    r.base = doc->step_points[4];
    // Angles run from x_axis towards y_axis, and angle_offset is subtracted afterwards; a branch
    // that sets neither measures plain UCS angles.
    r.x_axis = doc->ucs_x_axis;
    r.y_axis = doc->ucs_y_axis;
    r.angle_offset = 0;
    int32_t step = doc->command_step;
    const char *c = doc->command_name;
    if (is(doc, "TEXT") && step == 2) r.base = picked_ucs(doc, 1);
    else if (is(doc, "MTEXT") && step == 2) r.base = picked(doc, 1);
    else if (is(doc, "INSERT") && step == 4) r.base = picked(doc, 1);
    else if ((is(doc, "INSERTDRAWING") || is(doc, "IMAGEATTACH")) && step == 3) r.base = picked(doc, 1);
    else if (is(doc, "ROTATE") && step == 1) {
        r.base = picked(doc, 1);
        // With a reference angle the base moves along with reference_step: the second point at 2,
        // the third at 4, the first otherwise, and no reference at all at 3.
        if (doc->reference_mode) {
            if (doc->reference_step == 3) return false;
            if (doc->reference_step == 2) r.base = picked(doc, 2);
            else if (doc->reference_step == 4) r.base = picked(doc, 3);
        }
    } else if ((is(doc, "ARC") || is(doc, "ARCCSE")) && step == 2 && doc->command_substate == kArcCentreMode) {
        // ARC holds the centre as its second point and the other point as its first; ARCCSE has
        // them the other way round.
        bool arc = is(doc, "ARC");
        Vec3 centre = picked_ucs(doc, arc ? 2 : 1), other = picked_ucs(doc, arc ? 1 : 2);
        r.base = centre;
        Vec3 d = vec3_sub(other, centre);
        // The cursor angle counts from the direction of the other point: with that point at 90
        // degrees, a cursor at 120 gives 30.
        r.angle_offset = std::atan2(vec3_dot(d, doc->ucs_y_axis), vec3_dot(d, doc->ucs_x_axis)) * 180 / M_PI;
    } else if (std::strncmp(c, "DIM", 3) == 0 && doc->command_substate == kDimTextAngleMode) {
        static const char *const linear[] = {"DIMLINEAR", "DIMALIGNED", "DIMHORIZONTAL", "DIMVERTICAL"};
        r.base = is_any(doc, linear, 4) ? picked_ucs(doc, 1) : doc->scratch_entity.p0;
    } else if (is(doc, "CHAMFER") && doc->command_substate == kChamferAngleMode) {
        r.base = doc->step_points[4];
        int64_t first = doc->fillet_picks[0];
        // The pick is an index into the entity list, so it is checked against both ends before
        // use. If this or a later test fails, the UCS axes and the base step_points[4] stand.
        if (step != 0 && first >= 0 && (uint64_t)first < doc->drawing.entities.count) {
            EntityRecord line;
            const EntityRecord *e = &doc->drawing.entities.items[first];
            if (polyline_pick_segment(e, doc->view_code, &line, doc->fillet_first_point) && line.type == ENTITY_LINE) {
                Vec3 d, y;
                // z is the UCS normal, and z x d is the direction 90 degrees counterclockwise from
                // the line within the UCS plane: d (1,0,0) with z (0,0,1) gives (0,1,0). A line
                // along z has no such direction, so unit() refuses it.
                Vec3 z = vec3_cross(doc->ucs_x_axis, doc->ucs_y_axis);
                if (unit(vec3_sub(line.p1, line.p0), &d) && unit(vec3_cross(z, d), &y)) {
                    r.x_axis = d;
                    r.y_axis = y;
                    // Foot of the perpendicular from the pick to the line, not clamped to its
                    // ends: for a line from (0,0) to (10,0) picked at (4,1), t is 4 and the base
                    // (4,0).
                    double t = vec3_dot(vec3_sub(doc->fillet_first_point, line.p0), d);
                    r.base = vec3_add(line.p0, vec3_scale(t, d));
                }
            }
        }
    } else if (is(doc, "REVOLVE") && step == 3) r.base = picked(doc, 1);
    else if (is(doc, "REVSURF") && (step == 1 || step == 2)) {
        r.base = picked(doc, 1);
        // The second angle counts from command_value: with 30 stored, a cursor at 20 gives -10,
        // which command_cursor_angle turns into 350.
        if (step == 2) r.angle_offset = doc->command_value;
    } else if (is(doc, "MVIEW") && step == 4) {
        r.base = doc->step_points[4];
        // The first selected viewport in list order gives the base; with none selected
        // step_points[4] stays.
        for (uint64_t i = 0; i < doc->drawing.entities.count; ++i) {
            const EntityRecord *e = &doc->drawing.entities.items[i];
            if (e->type == ENTITY_VIEWPORT && e->selected) {
                r.base = e->p0;
                break;
            }
        }
    } else {
        return false;
    }
    // With a valid profile the angle is measured around the axis through points 1 and 2.
    // Coinciding axis points leave the branch's own result untouched.
    if ((is(doc, "REVOLVE") || is(doc, "REVSURF")) && doc->target_entity >= 0 &&
        (uint64_t)doc->target_entity < doc->drawing.entities.count) {
        const EntityRecord *profile = &doc->drawing.entities.items[doc->target_entity];
        Vec3 a;
        if (unit(vec3_sub(picked(doc, 2), picked(doc, 1)), &a)) {
            Vec3 q = profile->vertex_count ? vec3_set(profile->vertices[0].x, profile->vertices[0].y,
                                                      profile->vertices[0].z)
                                           : profile->p0;
            // The profile's first vertex, or p0 without vertices, is dropped onto the axis. For an
            // axis along z from the origin and q (3,0,2), the base is (0,0,2), x_axis (1,0,0) and
            // y_axis (0,1,0), so angle zero lies at the profile.
            Vec3 base = vec3_add(picked(doc, 1), vec3_scale(vec3_dot(vec3_sub(q, picked(doc, 1)), a), a));
            r.base = base;
            Vec3 x;
            // A profile point on the axis gives no direction; the base still moves but the UCS
            // axes remain.
            if (vec3_distance(q, base) > 1e-10 && unit(vec3_sub(q, base), &x)) {
                r.x_axis = x;
                r.y_axis = vec3_cross(a, x);
            }
        }
    }
    *out = r;
    return true;
}

bool command_cursor_angle(const Document *doc, double *angle, Vec3 p)
{
    CommandReference r;
    if (!command_reference(doc, &r)) return false;
    Vec3 d = vec3_sub(p, r.base);
    double x = vec3_dot(d, r.x_axis), y = vec3_dot(d, r.y_axis);
    // A cursor on the base, seen in the reference plane, has no angle. NaN passes this test and is
    // stopped by the isfinite check below.
    if (std::hypot(x, y) < 1e-10) return false;
    double a = std::atan2(y, x) * 180 / M_PI - r.angle_offset;
    // Sweeps are brought to 0 up to 360: -30 becomes 690 and then 330. Adding 720 first matters
    // because fmod keeps the sign of its argument.
    if ((is(doc, "ARC") || is(doc, "ARCCSE") || is(doc, "REVSURF")) && doc->command_step == 2)
        a = std::fmod(a + 720, 360);
    if (!std::isfinite(a)) return false;
    *angle = a;
    return true;
}

// The angle reference answers first, then rules run from special to general; the bare step 0 test
// must stay below the commands that have a base at step 0 or rules of their own. *out is written
// only on true.
bool command_base_point(const Document *doc, Vec3 *out)
{
    CommandReference r;
    if (command_reference(doc, &r)) {
        *out = r.base;
        return true;
    }
    if (!doc->command_name[0]) return false;
    int32_t step = doc->command_step;
    if ((is(doc, "PLINE") || is(doc, "AREA") || is(doc, "3DFACE")) && doc->point_list_count > 0) {
        Vertex4 v = doc->point_list_items[doc->point_list_count - 1];
        *out = ucs_to_wcs(doc, vec3_set(v.x, v.y, v.z));
        return true;
    }
    if ((is(doc, "PYRAMID") || is(doc, "PYRAMIDFRUSTUM")) && step >= 2) {
        *out = picked_ucs(doc, 1);
        return true;
    }
    // SCALE has no angle reference, so its reference steps are resolved here. Returning false at 0
    // and 3 keeps the general rule for moves below from offering the first point.
    if ((is(doc, "ROTATE") || is(doc, "SCALE")) && doc->reference_mode && step == 1) {
        switch (doc->reference_step) {
        case 0:
        case 3: return false;
        case 2: *out = picked(doc, 2); return true;
        case 4: *out = picked(doc, 3); return true;
        default: *out = picked(doc, 1); return true;
        }
    }
    if ((is(doc, "INSERT") || is(doc, "INSERTDRAWING") || is(doc, "IMAGEATTACH")) && step >= 2) {
        *out = picked(doc, 1);
        return true;
    }
    if (is(doc, "DIMANGULAR") && (step == 11 || step == 12)) {
        *out = doc->scratch_entity.p0;
        return true;
    }
    if ((is(doc, "DIMRADIUS") || is(doc, "DIMDIAMETER") || is(doc, "DIMARC")) && step == 1) {
        *out = doc->scratch_entity.p0;
        return true;
    }
    if (is(doc, "DIMORDINATE") && step == 1) {
        *out = doc->scratch_entity.p1;
        return true;
    }
    if (is(doc, "MTEXT")) {
        if (step == 0) return false;
        *out = picked(doc, 1);
        return true;
    }
    if (step == 0) return false;
    static const char *const from_ucs[] = {"LINE", "RECTANG", "CIRCLE", "ELLIPSE", "ARC", "ARCCSE", "TEXT",
                                           "DIMLINEAR", "DIMALIGNED", "DIMHORIZONTAL", "DIMVERTICAL", "BOX",
                                           "SPHERE", "CYLINDER", "CONE", "TORUS", "WEDGE", "DOME", "DISH",
                                           "CONEFRUSTUM", "TUBE"};
    if (is_any(doc, from_ucs, sizeof from_ucs / sizeof *from_ucs)) {
        *out = picked_ucs(doc, is(doc, "ARC") && step == 2 ? 2 : 1);
        return true;
    }
    static const char *const moves[] = {"MOVE", "COPY", "ROTATE", "SCALE", "MIRROR"};
    if (is_any(doc, moves, 5) || (is(doc, "STRETCH") && (step == 3 || step == 4))) {
        *out = picked(doc, 1);
        return true;
    }
    if (is(doc, "DIMBASELINE") || is(doc, "DIMCONTINUE")) {
        *out = doc->scratch_entity.p0;
        return true;
    }
    *out = doc->step_points[4];
    return true;
}

bool command_step_picks_object(const Application *app)
{
    const Document *doc = &app->active_document;
    if (app->grip_edit_active || app->hatch_point_pick || app->array_centre_pick) return false;
    CommandReference r;
    // An angle step takes a point, even for commands listed further down as always picking:
    // CHAMFER in its angle mode ends here.
    if (command_reference(doc, &r)) return false;
    int32_t step = doc->command_step;
    // Decided before the selection test, so mode 3 refuses object picks even while objects are
    // being selected.
    if (is(doc, "LENGTHEN")) return doc->lengthen_mode != 3;
    if (!doc->command_name[0] || doc->selecting_objects || doc->window_pending || app->text_edit_pick) return true;
    if (is(doc, "EXTRUDE") && (step == 0 || step == 4)) return true;
    static const char *const first_pick[] = {"REVOLVE",  "SWEEP",    "LOFT",     "RULESURF",  "TABSURF",
                                             "REVSURF",  "EDGESURF", "PLANESURF", "SURFPATCH", "DIMARC",
                                             "DIMRADIUS", "DIMDIAMETER"};
    if (step == 0 && is_any(doc, first_pick, sizeof first_pick / sizeof *first_pick)) return true;
    if (is(doc, "DIMANGULAR") && (step == 0 || step == 1)) return true;
    if (is(doc, "WIPEOUT") && step == 10) return true;
    if (is(doc, "MVIEW") && step > 9) return true;
    if (is(doc, "AREA") && step == 10) return true;
    if (is(doc, "PEDIT") && (doc->pedit_mode == 0 || doc->pedit_mode == 20 || doc->pedit_mode == 30)) return true;
    if (is(doc, "SECTIONPROPS") && step == 0) return true;
    static const char *const linear[] = {"DIMLINEAR", "DIMALIGNED", "DIMHORIZONTAL", "DIMVERTICAL"};
    if (step == 20 && is_any(doc, linear, 4)) return true;
    static const char *const always[] = {"MSPACE", "LAYMCUR", "ISOLATE", "LENGTH", "FILLET", "CHAMFER",
                                         "MATCHPROP", "TRIM", "EXTEND"};
    if (is_any(doc, always, sizeof always / sizeof *always)) return true;
    if ((is(doc, "OFFSET") || is(doc, "DOUBLEOFFSET")) && step == 1) return true;
    if (is(doc, "STRETCH") && (step == 0 || step == 1)) return true;
    return false;
}
