// Typed options, texts and numbers of the drawing and editing commands, and the dispatch of
// their point steps to the command families.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/cmd_steps_internal.h"
#include "app/command_engine.h"
#include "app/command_state.h"
#include "app/command_steps.h"
#include "app/document.h"
#include "app/message_log.h"
#include "files/kept_groups.h"
#include "model/drawing.h"
#include "model/memory.h"
#include "model/text_codes.h"
#include "model/undo.h"
#include "ops/block.h"
#include "ops/command_ops.h"
#include "ops/edit_commit.h"
#include "ops/hatch.h"
#include "ops/mesh_primitives.h"
#include "ops/selection_transform.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using cmd_steps::is;
using cmd_steps::set_prompt;

// Compares whole words without regard to case. Abbreviations work only where a caller lists them,
// usually as the second word of either().
bool word_is(const char *text, const char *word) { return str_compare_nocase(text, word) == 0; }
bool either(const char *text, const char *a, const char *b) { return word_is(text, a) || word_is(text, b); }

bool reject(Document *doc, const char *message)
{
    // The message goes through "%s" so that a percent sign in it is not read as a format. The
    // false result lets callers log and refuse in one return statement.
    log_printf_level(doc, KV_E_INVALID_ARGUMENT, "%s", message);
    return false;
}

// A refusal of text that the rule took: logged, and no later rule sees the text.
bool reject_taken(Document *doc, const char *message)
{
    reject(doc, message);
    return true;
}

Vec3 ucs_normal(const Document *doc) { return vec3_cross(doc->ucs_x_axis, doc->ucs_y_axis); }

// Feeds a point in the command's working coordinates to point input.
void feed_point(Document *doc, Vec3 p, bool ucs)
{
    // Typed values take the same route as picked points, so one step method handles both.
    // command_point_input expects world coordinates.
    command_point_input(doc, ucs ? ucs_to_wcs(doc, p) : p);
}

// chain_start_count is the entity count at which this LINE run began, so only segments above it
// may be undone.
bool line_undo(Document *doc)
{
    EntityList *list = &doc->drawing.entities;
    if (doc->command_step < 1 || doc->chain_start_count >= list->count) {
        log_printf(doc, "No segment to undo.");
    } else {
        // Read before the undo, which removes the segment. Its start becomes the last point again,
        // in world form in slot 4 and in UCS in slot 0.
        Vec3 start = list->items[list->count - 1].p0;
        doc->step_points[4] = start;
        doc->step_points[0] = wcs_to_ucs(doc, start);
        if (!undo_step(&doc->undo, &doc->drawing)) {
            // With no undo step available, the segment is removed by hand. That removal is not
            // recorded, so the history is cleared after the commit.
            entity_destroy(&list->items[list->count - 1]);
            list->count--;
            edit_commit(doc);
            undo_history_clear(&doc->undo);
        } else {
            edit_commit(doc);
        }
    }
    // Worked out after the removal, so Close is offered only while a segment of this run remains.
    set_prompt(doc, doc->chain_start_count < doc->drawing.entities.count ? "Specify next point or [Close/Undo]:"
                                                                         : "Specify next point or [Undo]:");
    return true;
}

bool line_option(Document *doc, const char *text)
{
    if (either(text, "U", "UNDO")) {
        // Before the first point, Undo is answered here and does not reach line_undo.
        if (doc->command_step == 0) {
            log_printf(doc, "No segment to undo.");
            return true;
        }
        return line_undo(doc);
    }
    if (doc->command_step >= 1 && either(text, "C", "CLOSE")) {
        if (doc->chain_start_count < doc->drawing.entities.count) {
            // Slot 2 is in UCS. Feeding it as a point makes the closing segment in the same way as
            // a picked one, so it must happen before the command ends.
            feed_point(doc, doc->step_points[2], true);
            command_end(doc);
        } else {
            log_printf(doc, "Draw at least one segment before Close.");
        }
        return true;
    }
    return false;
}

// Drops the last picked point; P4 becomes the new last point (world).
void drop_last_point(Document *doc, bool ucs)
{
    // Callers make sure that at least two points are stored, so the first point always survives.
    // The ucs flag tells how the list is stored: PLINE keeps UCS points, SPLINE and LEADER world
    // points.
    doc->point_list_count--;
    if (doc->point_list_count > 0) {
        Vertex4 v = doc->point_list_items[doc->point_list_count - 1];
        Vec3 p{v.x, v.y, v.z};
        doc->step_points[4] = ucs ? ucs_to_wcs(doc, p) : p;
    }
}

bool curve_undo(Document *doc)
{
    bool spline = is(doc, "SPLINE");
    if (doc->point_list_count < 2)
        log_printf(doc, "No segment to undo.");
    else
        drop_last_point(doc, false);
    if (doc->point_list_count == 0)
        set_prompt(doc, "First point:");
    else
        set_prompt(doc, spline ? "Next control point / Undo (Enter finishes):" : "Next point / Undo (Enter finishes):");
    return true;
}

bool pline_option(Document *doc, const char *text)
{
    if (either(text, "C", "CLOSE")) {
        // Two vertices would close into a line drawn twice, so three are needed.
        if (doc->point_list_count > 2) {
            EntityRecord e = entity_init(ENTITY_POLYLINE, doc->drawing.current_layer);
            entity_set_vertex_count(&e, doc->point_list_count);
            for (uint64_t i = 0; i < doc->point_list_count; ++i) {
                e.vertices[i] = doc->point_list_items[i];
                // Clearing w makes all edges straight; the closed flag supplies the last one.
                e.vertices[i].w = 0;
            }
            e.closed = 1;
            command_add_entity(doc, true, e);
            command_end(doc);
        } else {
            log_printf(doc, "At least three vertices are required to close.");
        }
        return true;
    }
    if (either(text, "U", "UNDO")) {
        if (doc->point_list_count < 2)
            log_printf(doc, "No segment to undo.");
        else
            drop_last_point(doc, true);
        set_prompt(doc, doc->point_list_count ? "Next vertex / Close / Undo (Enter to finish):" : "Specify start point:");
        return true;
    }
    return false;
}

// Handles the Mode question before the base point, and Exit and Undo between copies. False leaves
// the text to displacement_option, which command_option_input tries next.
bool copy_mode_option(Document *doc, const char *text)
{
    // Mode is shortened to O because M already stands for Multiple.
    bool single = either(text, "SINGLE", "S"), multiple = either(text, "MULTIPLE", "M"),
         mode = either(text, "MODE", "O");
    // While the Mode question is open, other words are refused here. Without this, a D would go on
    // to be taken as Displacement.
    if (doc->copy_mode_prompt && !single && !multiple && !mode) {
        log_printf(doc, "Choose Single/Multiple or Enter to keep the current mode.");
        return true;
    }
    if (doc->command_step == 0) {
        if (single || multiple) {
            doc->copy_multiple = multiple ? 1 : 0;
            doc->copy_mode_prompt = 0;
            set_prompt(doc, "Specify base point or [Displacement/Mode]:");
            return true;
        }
        if (mode) {
            doc->copy_mode_prompt = 1;
            snprintf(doc->prompt, sizeof doc->prompt, "Copy mode [Single/Multiple] <%s>:",
                     doc->copy_multiple ? "Multiple" : "Single");
            return true;
        }
    }
    if (doc->command_step == 1) {
        if (either(text, "EXIT", "E")) {
            command_end(doc);
            return true;
        }
        if (either(text, "UNDO", "U")) {
            // Undo is limited to copies made by this run: it works only while there are more
            // entities than when the command started.
            if (doc->drawing.entities.count > doc->entity_count_at_start) {
                undo_step(&doc->undo, &doc->drawing);
                edit_commit(doc);
            }
            return true;
        }
    }
    return false;
}

// Works in two passes: the word Displacement sets a waiting step, -1 for MOVE and COPY or 4 for
// STRETCH, and the next text is read as the vector.
bool displacement_option(Document *doc, const char *text)
{
    bool move_copy = is(doc, "MOVE") || is(doc, "COPY");
    if (((move_copy && doc->command_step == 0) || (is(doc, "STRETCH") && doc->command_step == 2)) &&
        either(text, "D", "DISPLACEMENT")) {
        doc->step_points[0] = doc->ucs_origin;
        doc->command_step = move_copy ? -1 : 4;
        set_prompt(doc, "Specify displacement vector in current UCS:");
        return true;
    }
    if ((move_copy && doc->command_step == -1) || (is(doc, "STRETCH") && doc->command_step == 4)) {
        Vec3 p;
        if (!parse_point(doc, text, &p)) {
            log_printf(doc, "Enter a displacement vector as x,y[,z] or distance<angle.");
            return true;
        }
        // Text starting with @ is measured from the last point, other text from the UCS origin.
        // Subtracting that reference leaves the bare vector, so 5,0 and @5,0 mean the same here.
        Vec3 v = vec3_sub(p, text[0] == '@' ? doc->step_points[4] : doc->ucs_origin);
        doc->step_points[0] = doc->ucs_origin;
        // The vector is sent on as the origin plus v. With the origin as base point, the step
        // methods subtract it again and get v.
        command_point_input(doc, vec3_add(doc->ucs_origin, v));
        return true;
    }
    return false;
}

bool rotate_scale_option(Document *doc, const char *text)
{
    // Options apply only once the base point is known.
    if (doc->command_step != 1) return false;
    // During a reference entry all text belongs to it, so C and R are not read as options then.
    if (doc->reference_mode) return reference_option(doc, text);
    if (either(text, "C", "COPY")) {
        // The flag is handed to selection_apply_transform later, for picked and typed values
        // alike, so Copy must be chosen before the angle or factor.
        doc->option_flag = 1;
        set_prompt(doc, is(doc, "ROTATE") ? "Specify rotation angle or [Reference]:"
                                          : "Specify scale factor or [Reference]:");
        return true;
    }
    if (either(text, "R", "REFERENCE")) {
        doc->reference_mode = 1;
        doc->reference_step = 0;
        reference_prompt(doc);
        return true;
    }
    return false;
}

// Mirror in the XY plane about the line P0-P1 through P0.
bool mirror_answer(Document *doc, const char *text)
{
    bool yes = either(text, "YES", "Y"), no = either(text, "NO", "N");
    if (!yes && !no) return reject_taken(doc, "Type Yes to erase source objects, or No to keep them.");
    Vec3 a = doc->step_points[0], b = doc->step_points[1];
    double len = std::hypot(b.x - a.x, b.y - a.y);
    if (!(len >= 1e-12)) return true;
    double c = (b.x - a.x) / len, s = (b.y - a.y) / len;
    Xform t;
    xform_identity(&t);
    // Reflection about the unit direction (c,s). For a line from (3,0) to (3,5), c = 0 and s = 1,
    // which gives x' = 6 - x and y' = y, so (1,2) goes to (5,2).
    t.m[0] = 2 * c * c - 1;
    t.m[1] = 2 * c * s;
    t.m[2] = 2 * c * s;
    t.m[3] = 2 * s * s - 1;
    // The translation is chosen so that point a, and with it the whole line, stays where it is.
    t.m[4] = a.x - t.m[0] * a.x - t.m[2] * a.y;
    t.m[5] = a.y - t.m[1] * a.x - t.m[3] * a.y;
    // "No" keeps the source objects, so it doubles as the copy flag.
    selection_apply_transform(doc, no, t);
    return true;
}

bool wipeout_option(Document *doc, const char *text)
{
    // At steps 11 and 20 every text is consumed, so an unknown answer repeats the question and
    // cannot be read as an outline option.
    if (doc->command_step == 11) {
        if (either(text, "YES", "Y"))
            wipeout_from_polygon(doc, true);
        else if (either(text, "NO", "N"))
            wipeout_from_polygon(doc, false);
        else
            log_printf(doc, "Enter Yes or No.");
        return true;
    }
    if (doc->command_step == 20) {
        // The stored setting is 0 for off, 1 for on and 2 for display without plotting; -1 marks
        // an unknown word and is never stored.
        int32_t v = word_is(text, "OFF") ? 0 : word_is(text, "ON") ? 1
                                           : (word_is(text, "DISPLAY") || word_is(text, "DISPLAYBUTNOTPLOT")) ? 2
                                                                                                             : -1;
        if (v < 0) {
            log_printf(doc, "Choose On / Off / DisplayButNotPlot.");
            return true;
        }
        undo_record(&doc->undo, &doc->drawing);
        doc->drawing.wipeout_frame = v;
        edit_commit(doc);
        command_end(doc);
        return true;
    }
    // Polyline and Frames are offered only before the first corner, since they would abandon a
    // started outline.
    if (doc->point_list_count == 0 && either(text, "P", "POLYLINE")) {
        doc->command_step = 10;
        set_prompt(doc, "Select a closed polyline:");
        return true;
    }
    if (doc->point_list_count == 0 && either(text, "F", "FRAMES")) {
        doc->command_step = 20;
        set_prompt(doc, "Wipeout frames [On/Off/DisplayButNotPlot]:");
        return true;
    }
    if (either(text, "U", "UNDO")) {
        if (doc->point_list_count > 0) doc->point_list_count--;
        // Without corners the command is back at step 0, as if just started.
        doc->command_step = doc->point_list_count > 0 ? 1 : 0;
        return true;
    }
    if (either(text, "C", "CLOSE")) {
        wipeout_from_polygon(doc, false);
        return true;
    }
    return false;
}

bool block_name(Document *doc, const char *text)
{
    // One byte of the name size is reserved for the terminator, so a longer name is refused, not
    // cut short.
    if (strlen(text) > kNameSize - 1) return reject_taken(doc, "Invalid block name.");
    // INSERT needs an existing block and asks again if there is none. BLOCK is defining one, so no
    // lookup is made for it.
    if (is(doc, "INSERT") && block_lookup(&doc->drawing, text) < 0) {
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "Block not found: %s", text);
        return true;
    }
    // The name waits in command_text until the block is defined or inserted at a later step.
    str_copy_bounded(doc->command_text, sizeof doc->command_text, text);
    doc->command_step = 1;
    set_prompt(doc, is(doc, "BLOCK") ? "Block base point:" : "Insertion point:");
    return true;
}

// Uses what the earlier steps left behind: the position in step_points[0], the height in
// command_value and the rotation in step_points[1].x.
bool text_content(Document *doc, const char *text)
{
    Drawing *d = &doc->drawing;
    if (is(doc, "TEXT")) {
        EntityRecord e = entity_init(ENTITY_TEXT, d->current_layer);
        e.p0 = doc->step_points[0];
        e.text_height = doc->command_value;
        e.rotation = doc->step_points[1].x;
        char decoded[kEntityTextSize];
        // TEXT stores the decoded characters, whereas MTEXT below keeps the typed string as it is.
        text_decode_codes(decoded, sizeof decoded, text, false);
        entity_set_text(&e, decoded);
        command_add_entity(doc, true, e);
        command_end(doc);
        return true;
    }
    EntityRecord e = entity_init(ENTITY_MTEXT, d->current_layer);
    e.p0 = doc->step_points[0];
    // The UCS axes and normal are stored with the MTEXT, so it lies in the plane that was current
    // when it was placed.
    e.p1 = doc->ucs_x_axis;
    e.p2 = doc->ucs_y_axis;
    e.normal = ucs_normal(doc);
    e.text_height = doc->command_value;
    e.rotation = doc->step_points[1].x;
    if (d->current_text_style >= 0 && d->current_text_style < d->text_style_count)
        entity_set_style(&e, d->text_styles[d->current_text_style].name);
    entity_set_text(&e, text);
    // Must succeed before the entity is added. On failure the entity is still owned here and is
    // destroyed, and the command stays open.
    if (!preserved_create(d, &e)) {
        entity_destroy(&e);
        return reject_taken(doc, "MTEXT content cannot be stored.");
    }
    command_add_entity(doc, true, e);
    command_end(doc);
    return true;
}

// Included angle of ARC (centre P1, start P0) or ARCCSE (centre P0, start P1).
bool included_angle(Document *doc, double a)
{
    // The sign gives the direction: 90 sweeps counterclockwise, -90 clockwise. A full 360 is
    // refused because start and end would coincide.
    if (!(std::fabs(a) >= 1e-10 && std::fabs(a) < 360))
        return reject_taken(doc, "Included angle must be nonzero and less than 360 degrees.");
    bool cse = is(doc, "ARCCSE");
    // The two commands store centre and start in opposite slots, so the indexes swap.
    Vec3 c = doc->step_points[cse ? 0 : 1], s = doc->step_points[cse ? 1 : 0];
    EntityRecord e = entity_init(ENTITY_ARC, doc->drawing.current_layer);
    e.p0 = c;
    e.radius = vec3_distance(s, c);
    e.start_angle = std::atan2(s.y - c.y, s.x - c.x);
    // Typed in degrees, stored in radians: 90 becomes about 1.5708.
    e.sweep = a * kPi / 180;
    command_add_entity(doc, true, e);
    command_end(doc);
    return true;
}

bool hatch_input(Document *doc, const char *text)
{
    char name[kNameSize] = {0};
    char extra[8] = {0};
    double angle = 0, scale = 1;
    char a_text[64] = {0}, s_text[64] = {0};
    // The field widths leave one byte for the terminator, and kNameSize must be at least 96 to
    // match the first. The fourth field only detects surplus words: "NAME 45 2" gives n = 3, one
    // more word gives 4 and is refused. Blank text gives a value below 1.
    int n = sscanf(text, "%95s %63s %63s %7s", name, a_text, s_text, extra);
    bool ok = n >= 1 && n <= 3;
    // Fields left out keep their defaults, angle 0 and scale 1.
    if (ok && n >= 2) ok = parse_number(a_text, &angle);
    if (ok && n >= 3) ok = parse_number(s_text, &scale) && scale > 0;
    if (!ok) return reject_taken(doc, "Enter a pattern name with optional angle and positive scale.");
    char msg[256];
    // On failure the command stays open, so another pattern or scale can be typed.
    if (hatch_from_selection(doc, name, msg, sizeof msg, angle, scale))
        command_end(doc);
    else
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "%s", msg);
    return true;
}

// A positive-value check shared by the typed numbers.
bool positive(Document *doc, double v, const char *message)
{
    // A NaN fails this comparison too, so it is refused like zero and negative values.
    if (v > 0) return true;
    if (message) reject(doc, message);
    return false;
}

void add_mesh(Document *doc, EntityRecord e)
{
    command_add_entity(doc, true, e);
    command_end(doc);
}

int32_t surftab(int32_t v, int32_t low)
{
    // Brings a user setting into the range from low to kPrimitiveSegmentsMax, so the mesh builders
    // get a workable segment count.
    return v < low ? low : v > kPrimitiveSegmentsMax ? kPrimitiveSegmentsMax : v;
}

// taken tells whether the number belonged to a solid at this step; the result tells whether it was
// accepted. A refused value is therefore taken with a false result, and command_number_input must
// not try other rules on it.
bool primitive_number(Document *doc, double v, bool *taken)
{
    *taken = true;
    int32_t step = doc->command_step, layer = doc->drawing.current_layer;
    int32_t s1 = surftab(doc->options.surftab1, 3), s2 = surftab(doc->options.surftab2, 2);
    Vec3 *P = doc->step_points;
    if ((is(doc, "BOX") || is(doc, "WEDGE")) && step == 2) {
        if (std::fabs(v) < 1e-12) {
            log_printf(doc, "Height cannot be zero.");
            return false;
        }
        // The height is asked for after both base corners, so a flat base is only discovered here.
        if (!(std::fabs(P[1].x - P[0].x) >= 1e-12 && std::fabs(P[1].y - P[0].y) >= 1e-12))
            return reject(doc, "Box base must have nonzero width and length.");
        // The second corner takes its height from the base of the first, so a negative value
        // builds downwards.
        Vec3 top{P[1].x, P[1].y, P[0].z + v};
        add_mesh(doc, is(doc, "BOX") ? mesh_box(layer, P[0], top) : mesh_wedge(layer, P[0], top));
        return true;
    }
    if ((is(doc, "DOME") || is(doc, "DISH")) && step == 1) {
        if (!positive(doc, v, "Radius must be positive.")) return false;
        add_mesh(doc, mesh_dome(is(doc, "DISH") ? 1 : 0, layer, s1, s2, v, P[0]));
        return true;
    }
    bool pyramid = is(doc, "PYRAMID"), frustum = is(doc, "PYRAMIDFRUSTUM");
    if ((pyramid || frustum) && step == 0) {
        if (!(v == std::floor(v) && v >= kPyramidSidesMin && v <= kPyramidSidesMax))
            return reject(doc, "Base sides must be an integer from 3 to 64.");
        // The side count is parked in P[2].x until the mesh is built. For PYRAMIDFRUSTUM, the
        // entries 6, 10, 4 and 20 become 6 sides, base radius 10, top radius 4 and height 20.
        P[2].x = v;
        doc->command_step = 1;
        set_prompt(doc, "Base center:");
        return true;
    }
    bool cone_frustum = is(doc, "CONEFRUSTUM"), tube = is(doc, "TUBE");
    if (((pyramid || frustum) && step == 2) || ((cone_frustum || tube) && step == 1)) {
        if (!positive(doc, v, "Base radius must be positive.")) return false;
        doc->command_value = v;
        // A top radius of zero is the apex of a pyramid. PYRAMID then jumps from step 2 to step 4,
        // past the top radius question.
        P[1].x = 0;
        if (pyramid) {
            doc->command_step = 4;
            set_prompt(doc, "Height:");
        } else {
            // The pyramid kinds ask for the side count first, so their steps run one ahead of
            // CONEFRUSTUM and TUBE; step + 1 suits both.
            doc->command_step = step + 1;
            set_prompt(doc, tube ? "Inner radius:" : "Top radius:");
        }
        return true;
    }
    if ((frustum && step == 3) || ((cone_frustum || tube) && step == 2)) {
        if (!positive(doc, v, "Top radius must be positive; use PYRAMID or CONE for an apex.")) return false;
        // An inner radius equal to the outer one would leave no wall, so equality is refused as
        // well.
        if (tube && v >= doc->command_value) return reject(doc, "Inner radius must be smaller than outer radius.");
        P[1].x = v;
        doc->command_step = step + 1;
        set_prompt(doc, "Height:");
        return true;
    }
    if (((pyramid || frustum) && step == 4) || ((cone_frustum || tube) && step == 3)) {
        if (std::fabs(v) < 1e-12) {
            log_printf(doc, "Height cannot be zero.");
            return false;
        }
        double r0 = doc->command_value, r1 = P[1].x;
        if (tube)
            add_mesh(doc, mesh_tube(layer, s1, r0, r1, v, P[0]));
        else if (cone_frustum)
            add_mesh(doc, mesh_cone(layer, s1, s2, r0, r1, v, P[0]));
        else
            add_mesh(doc, mesh_pyramid((int32_t)P[2].x, layer, r0, r1, v, P[0]));
        return true;
    }
    bool sphere = is(doc, "SPHERE"), cyl = is(doc, "CYLINDER"), cone = is(doc, "CONE"), torus = is(doc, "TORUS");
    if ((sphere || cyl || cone || torus) && step == 1) {
        if (!positive(doc, v, "Radius must be positive.")) return false;
        if (sphere) {
            add_mesh(doc, mesh_sphere(layer, s1, s2, v, P[0]));
            return true;
        }
        doc->command_value = v;
        doc->command_step = 2;
        set_prompt(doc, torus ? "Tube radius:" : "Height:");
        return true;
    }
    if ((cyl || cone || torus) && step == 2) {
        double r = doc->command_value;
        // A cylinder or cone may have a negative height but not a zero one. A torus needs a tube
        // thinner than its main radius: with r = 10, a tube of 9 passes and 10 does not.
        if (std::fabs(v) < 1e-12 || (torus && !(v > 0 && v < r))) return reject(doc, "Invalid height or tube radius.");
        if (torus)
            add_mesh(doc, mesh_torus(layer, s1, s2, r, v, P[0]));
        else
            add_mesh(doc, mesh_cone(layer, s1, s2, r, cyl ? r : 0, v, P[0]));
        return true;
    }
    *taken = false;
    return false;
}

// Direct distance entry of LINE and PLINE: along the pointer direction from the last point.
bool direct_distance(Document *doc, double v)
{
    if (!positive(doc, v, "Distance must be positive.")) return false;
    Vec3 last = doc->step_points[0];
    // PLINE keeps its vertices in the point list and does not update step_points[0] as it goes, so
    // its last vertex is read from the list.
    if (is(doc, "PLINE") && doc->point_list_count > 0) {
        Vertex4 w = doc->point_list_items[doc->point_list_count - 1];
        last = Vec3{w.x, w.y, w.z};
    }
    // Slot 3 holds the pointer in world coordinates, while last is in UCS.
    Vec3 pointer = wcs_to_ucs(doc, doc->step_points[3]);
    Vec3 d = vec3_sub(pointer, last);
    double len = vec3_length(d);
    // With the pointer on the last point there is no direction, and +X of the UCS is used.
    // Otherwise, from (0,0) with the pointer at (3,4), a distance of 10 gives (6,8).
    Vec3 dir = len > 1e-10 ? vec3_scale(1 / len, d) : Vec3{1, 0, 0};
    feed_point(doc, vec3_add(last, vec3_scale(v, dir)), true);
    return true;
}

}  // namespace

namespace cmd_steps {

// Compares exactly, case included, so command_name has to hold the upper-case name.
bool is(const Document *doc, const char *name) { return strcmp(doc->command_name, name) == 0; }

// Text longer than the prompt buffer is cut, not written past its end.
void set_prompt(Document *doc, const char *text) { str_copy_bounded(doc->prompt, sizeof doc->prompt, text); }

// Angle from the UCS x axis, between -180 and 180 degrees. Any part of the offset along the UCS
// normal has no influence.
double ucs_angle_deg(const Document *doc, Vec3 base, Vec3 p)
{
    Vec3 d = vec3_sub(p, base);
    return std::atan2(vec3_dot(d, doc->ucs_y_axis), vec3_dot(d, doc->ucs_x_axis)) * 180 / kPi;
}

}  // namespace cmd_steps

// The rules are tried in order, and true means that the text was used up, even when it was refused
// with a message. Commands whose rule is returned directly, such as HATCH and WIPEOUT, keep all
// text to themselves; the others let unmatched text go on to later rules.
bool command_option_input(Document *doc, const char *text)
{
    int32_t step = doc->command_step;
    if (is(doc, "RECTANG") && step == 1 && either(text, "D", "DIMENSIONS")) {
        doc->command_step = 2;
        set_prompt(doc, "Specify length of rectangle:");
        return true;
    }
    if (is(doc, "POLYGON") && step == 1 && either(text, "E", "EDGE")) {
        doc->command_step = 3;
        set_prompt(doc, "Specify first endpoint of edge:");
        return true;
    }
    if (is(doc, "POLYGON") && step == 2 &&
        (either(text, "I", "INSCRIBED") || either(text, "C", "CIRCUMSCRIBED"))) {
        // Read by polygon_step, where 1 makes the radius reach the edges and 0 the vertices.
        doc->option_flag = (text[0] == 'C' || text[0] == 'c') ? 1 : 0;
        set_prompt(doc, "Specify radius of circle:");
        return true;
    }
    if (is(doc, "ARC") && step == 1 && either(text, "C", "CENTER")) {
        // The start point is already in P[0]; this mode makes arc_step take the next point as the
        // centre.
        doc->command_mode = 1;
        set_prompt(doc, "Specify center of arc:");
        return true;
    }
    if (((is(doc, "ARC") && doc->command_mode != 0) || is(doc, "ARCCSE")) && step == 2 && either(text, "A", "ANGLE")) {
        // From here on picks at this step are ignored, and only a typed angle finishes the arc.
        doc->command_mode = 2;
        set_prompt(doc, "Specify included angle:");
        return true;
    }
    if ((is(doc, "ARC") || is(doc, "ARCCSE")) && doc->command_mode == 2 && step == 2) {
        double a;
        if (parse_number(text, &a)) return included_angle(doc, a);
    }
    if (is(doc, "HATCH")) return hatch_input(doc, text);
    if (is(doc, "LINE") && line_option(doc, text)) return true;
    if ((is(doc, "SPLINE") || is(doc, "LEADER")) && either(text, "U", "UNDO")) return curve_undo(doc);
    if (is(doc, "ROTATE3D")) return rotate3d_option(doc, text);
    // Must come before displacement_option, because an open Mode question has first claim on any
    // word.
    if (is(doc, "COPY") && copy_mode_option(doc, text)) return true;
    if (displacement_option(doc, text)) return true;
    if ((is(doc, "ROTATE") || is(doc, "SCALE")) && rotate_scale_option(doc, text)) return true;
    if (is(doc, "DIMLINEAR") && step == 2) {
        if (either(text, "H", "HORIZONTAL") || either(text, "V", "VERTICAL")) {
            // Only records the choice. linear_direction applies it when the dimension line
            // location is given.
            doc->command_mode = (text[0] == 'H' || text[0] == 'h') ? 1 : 2;
            return true;
        }
    }
    if (is(doc, "CIRCLE") && step == 0 && (word_is(text, "2P") || word_is(text, "3P"))) {
        doc->command_mode = text[0] == '2' ? 2 : 3;
        set_prompt(doc, "Specify first point on circle:");
        return true;
    }
    if (is(doc, "CIRCLE") && step == 1 && doc->command_mode == 0 && either(text, "D", "DIAMETER")) {
        // The next distance is then halved in circle_step, whether picked or typed.
        doc->circle_diameter = 1;
        set_prompt(doc, "Specify diameter:");
        return true;
    }
    if (is(doc, "ELLIPSE") && step == 0 && either(text, "C", "CENTER")) {
        doc->ellipse_by_center = 1;
        set_prompt(doc, "Specify center of ellipse:");
        return true;
    }
    if (is(doc, "ARC") && step == 0 && (either(text, "C", "CENTER") || word_is(text, "CSE"))) {
        // Starts over as a separate command, since ARCCSE takes the centre first and nothing has
        // been picked yet.
        command_begin(doc, "ARCCSE");
        return true;
    }
    if (is(doc, "MIRROR") && step == 2) return mirror_answer(doc, text);
    if (is(doc, "WIPEOUT")) return wipeout_option(doc, text);
    if ((is(doc, "BLOCK") || is(doc, "INSERT")) && step == 0) return block_name(doc, text);
    // At this step any text is content, so a word such as U is written to the drawing and not
    // treated as an option.
    if ((is(doc, "TEXT") || is(doc, "MTEXT")) && step == 3) return text_content(doc, text);
    if (is(doc, "PLINE") && pline_option(doc, text)) return true;
    return false;
}

// Returns true when the value was accepted. On false a typed value can be tried again, because the
// step has not advanced.
bool command_number_input(Document *doc, double v)
{
    int32_t step = doc->command_step;
    Vec3 *P = doc->step_points;
    if (is(doc, "RECTANG") && (step == 2 || step == 3)) {
        if (!positive(doc, v, "Rectangle dimensions must be positive.")) return false;
        if (step == 2) {
            // Length and width are kept in P[1] until step 4, when rectang_step turns them into a
            // corner.
            P[1].x = v;
            doc->command_step = 3;
            set_prompt(doc, "Specify width of rectangle:");
        } else {
            P[1].y = v;
            doc->command_step = 4;
            set_prompt(doc, "Specify opposite corner to place rectangle:");
        }
        return true;
    }
    if ((is(doc, "LINE") || is(doc, "PLINE")) && step == 1) return direct_distance(doc, v);
    // The solids are asked first. Only a number that they do not claim goes on to the rules below.
    bool taken;
    bool ok = primitive_number(doc, v, &taken);
    if (taken) return ok;
    if (is(doc, "POLYGON") && step == 0) {
        // The floor comparison refuses fractions such as 4.5. The upper limit matches the one that
        // polygon_step tests before allocating.
        if (!(v == std::floor(v) && v >= 3 && v <= (double)kPolygonMaxSides))
            return reject(doc, "Number of sides must be an integer from 3 to 1024.");
        doc->command_value = v;
        doc->command_step = 1;
        set_prompt(doc, "Specify polygon center or [Edge]:");
        return true;
    }
    // A radius is turned into a point to the right of the centre, so circle_step does the rest.
    // The modes through two or three points have no radius to type.
    if (is(doc, "CIRCLE") && step == 1 && doc->command_mode == 0) {
        if (!positive(doc, v, "Radius must be positive.")) return false;
        feed_point(doc, vec3_add(P[0], Vec3{v, 0, 0}), true);
        return true;
    }
    if ((is(doc, "ELLIPSE") && step == 2) || (is(doc, "POLYGON") && step == 2)) {
        if (!(v > 0)) return false;
        // For a polygon the point also sets the orientation, so a typed radius always starts from
        // angle 0. For an ellipse only the distance matters.
        feed_point(doc, vec3_add(P[0], Vec3{v, 0, 0}), true);
        return true;
    }
    if ((is(doc, "OFFSET") || is(doc, "DOUBLEOFFSET")) && step == 0) {
        if (!positive(doc, v, "Offset must be positive.")) return false;
        // Stored twice: as the value of this command and as the document's offset distance.
        doc->command_value = doc->offset_distance = v;
        doc->command_step = 1;
        set_prompt(doc, is(doc, "OFFSET") ? "Select entity to offset (Enter finishes):"
                                          : "Select entity to offset on both sides (Enter finishes):");
        return true;
    }
    if ((is(doc, "TEXT") || is(doc, "MTEXT")) && step == 1) {
        if (!(v > 0)) return false;
        doc->command_value = v;
        doc->command_step = 2;
        set_prompt(doc, "Text rotation angle or direction point <0>:");
        return true;
    }
    if ((is(doc, "TEXT") || is(doc, "MTEXT")) && step == 2) {
        P[1].x = v;
        doc->command_step = 3;
        set_prompt(doc, "Text:");
        return true;
    }
    if (is(doc, "INSERT") && (step == 2 || step == 3)) {
        // Negative scales are allowed, zero is not. The test covers the two scales only; the
        // rotation at step 4 may be 0.
        if (!(std::fabs(v) >= 1e-12) || !std::isfinite(v)) return reject(doc, "Invalid insertion scale or angle.");
        if (step == 2) {
            P[1].x = v;
            doc->command_step = 3;
            set_prompt(doc, "Y scale <same as X>:");
        } else {
            P[1].y = v;
            doc->command_step = 4;
            set_prompt(doc, "Rotation <0>:");
        }
        return true;
    }
    if (is(doc, "INSERT") && step == 4) {
        undo_record(&doc->undo, &doc->drawing);
        char msg[512];
        // The typed rotation is relative to the UCS x axis: with the UCS turned by 30 degrees,
        // typing 15 inserts at 45.
        double ucs_angle = std::atan2(doc->ucs_x_axis.y, doc->ucs_x_axis.x) * 180 / kPi;
        if (block_insert(&doc->drawing, doc->command_text, msg, sizeof msg, P[1].x, P[1].y, ucs_angle + v, P[0])) {
            drawing_clear_selection(&doc->drawing);
            edit_commit(doc);
            command_end(doc);
            return true;
        }
        log_printf(doc, "%s", msg);
        return false;
    }
    if (is(doc, "ROTATE") && step == 1) {
        // When the UCS normal points down the world z axis, a counterclockwise turn in the UCS is
        // clockwise in the world, so the sign changes.
        double a = ucs_normal(doc).z < 0 ? -v : v;
        selection_apply_transform(doc, doc->option_flag, xform_insert_2d(1, 1, a, P[0], P[0]));
        return true;
    }
    if (is(doc, "SCALE") && step == 1) {
        if (!positive(doc, v, "Scale must be positive.")) return false;
        Xform t;
        // A typed value is the factor itself; reference_value is used only for picked points.
        transform_scale_about(&t, v, P[0]);
        selection_apply_transform(doc, doc->option_flag, t);
        return true;
    }
    log_printf(doc, "A point in x,y format is required.");
    return false;
}

// The first family that returns true ends the search, so each point is handled once. The transform
// family accepts any point and therefore stays last.
bool command_point_step(Document *doc, Vec3 point)
{
    if (cmd_steps::draw_point_step(doc, point) || cmd_steps::dim_point_step(doc, point) ||
        cmd_steps::view_point_step(doc, point) || cmd_steps::pick_point_step(doc, point))
        return true;
    return cmd_steps::transform_point_step(doc, point);
}
