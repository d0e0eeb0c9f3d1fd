// Command preview dispatch and the edit ghosts: the moved, rotated, scaled or mirrored
// selection, blocks, the clipboard and a chosen drawing about to be inserted, curves through the
// picked points, the wipeout polygon, PEDIT's current vertex and the viewport rectangle.
#include "view/command_preview.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "app/command_state.h"
#include "app/command_table.h"
#include "app/document.h"
#include "files/kept_groups.h"
#include "model/linetypes.h"
#include "model/memory.h"
#include "model/pline_fit.h"
#include "ops/lengthen.h"
#include "ops/reference.h"
#include "ops/selection_transform.h"
#include "view/canvas.h"
#include "view/render_walk.h"
#include "view/screen_sink.h"
#include "view/screen_text.h"
#include "view/view_coords.h"

namespace preview_detail {

// Starts from a zeroed sink, so callbacks not set here stay null. The user pointer has to be the
// Application, which the screen_sink callbacks get back with each primitive.
RenderSink highlight_sink(Application *app)
{
    RenderSink s{};
    s.on_segment = screen_sink_segment_highlight;
    s.on_fill_triangle = screen_sink_triangle;
    s.on_text = screen_sink_text_highlight;
    s.user = app;
    s.pixels_per_unit = app->active_document.view_scale;
    s.include_hidden_layers = 1;
    return s;
}

// The entity need not belong to the drawing's list: scratch entities come through here too, with
// the active drawing passed along for lookups.
void draw_highlight(Application *app, const EntityRecord *e)
{
    RenderSink s = highlight_sink(app);
    Xform identity;
    xform_identity(&identity);
    render_entity(&app->active_document.drawing, e, &s, identity);
}

void segment(Application *app, Vec3 a, Vec3 b) { screen_sink_segment(kHighlightColour, 0, 0, app, a, b); }

void draw_alone(Application *app, const EntityRecord *e, RenderSink *sink)
{
    Drawing scratch;
    // A byte copy, so the pointers in scratch are the document's own. Only the entity list is
    // replaced below, and scratch must not be freed, as that would release the document's tables.
    // The holder has to live until render_drawing returns.
    memcpy(&scratch, &app->active_document.drawing, sizeof scratch);
    EntityListOfOne holder;
    scratch.entities = *entity_list_of_one(&holder, e);
    render_drawing(&scratch, sink);
}

}  // namespace preview_detail

using namespace preview_detail;

namespace {

// An exact, case-sensitive match on the active command's name.
bool is(const Document *doc, const char *name) { return strcmp(doc->command_name, name) == 0; }

bool is_any(const Document *doc, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (is(doc, n)) return true;
    return false;
}

Vec3 list_point(const Document *doc, uint64_t i)
{
    const Vertex4 &v = doc->point_list_items[i];
    return Vec3{v.x, v.y, v.z};
}

void wipeout_preview(Application *app, Vec3 cursor)
{
    // The picked points are kept in UCS coordinates and converted for drawing, while the cursor is
    // passed on as it is. With three points this draws 0-1, 1-2 and then 2 to the cursor; one
    // point gives just the line to the cursor.
    const Document *doc = &app->active_document;
    for (uint64_t i = 1; i < doc->point_list_count; ++i)
        segment(app, ucs_to_wcs(doc, list_point(doc, i - 1)), ucs_to_wcs(doc, list_point(doc, i)));
    // Step 11 leaves out the line to the cursor. The count test also keeps the unsigned count - 1
    // from wrapping round on an empty list.
    if (doc->command_step != 11 && doc->point_list_count > 0)
        segment(app, ucs_to_wcs(doc, list_point(doc, doc->point_list_count - 1)), cursor);
}

// The current vertex of PEDIT's vertex editor, marked by a red cross of 12 pixels.
void pedit_preview(Application *app)
{
    const Document *doc = &app->active_document;
    // The vertex editor's modes are 4 to 11; in other modes PEDIT shows no marker.
    if (doc->pedit_mode < 4 || doc->pedit_mode > 11) return;
    const EntityList *l = &doc->drawing.entities;
    if (doc->pedit_target >= l->count) return;
    const EntityRecord *e = &l->items[doc->pedit_target];
    // On a fitted polyline pedit_vertex counts the control points, not the vertices of the fitted
    // curve, so the array and its length must be chosen together. The range check below then fits
    // whichever was taken.
    const bool control = e->fit && e->fit->mode != 0;
    const Vertex4 *v = control ? e->fit->control : e->vertices;
    const uint64_t n = control ? e->fit->control_count : e->vertex_count;
    if (!v || doc->pedit_vertex >= n) return;
    ScreenPoint p = model_to_screen(app, Vec3{v[doc->pedit_vertex].x, v[doc->pedit_vertex].y, v[doc->pedit_vertex].z});
    uint8_t r, g, b;
    aci_to_rgb(1, &r, &g, &b);
    canvas_set_colour(app, r, g, b, 255);
    canvas_line(app, p.x - 6, p.y - 6, p.x + 6, p.y + 6);
    canvas_line(app, p.x - 6, p.y + 6, p.x + 6, p.y - 6);
}

void mview_preview(Application *app, Vec3 cursor)
{
    const Vec3 a = app->active_document.step_points[0];
    // All four corners take the first pick's z, so the rectangle stays flat whatever the cursor's
    // height. From (0, 0) with the cursor at (4, 3) they are (0, 0), (4, 0), (4, 3) and (0, 3);
    // the modulo in the loop closes the outline.
    const Vec3 c[4] = {a, {cursor.x, a.y, a.z}, {cursor.x, cursor.y, a.z}, {a.x, cursor.y, a.z}};
    for (int i = 0; i < 4; ++i) segment(app, c[i], c[(i + 1) % 4]);
}

// A uniform scale that leaves b in place. The 2D insert covers x and y; m[6] and m[7] add z' = f *
// z + (1 - f) * b.z. With f = 2 and b.z = 5, z = 5 stays 5 and z = 7 becomes 9.
Xform scale_about(double f, Vec3 b)
{
    Xform t = xform_insert_2d(f, f, 0, b, b);
    t.m[6] = f;
    t.m[7] = (1 - f) * b.z;
    return t;
}

// Builds one transform for the command and step, then draws the selection through it. Every early
// return comes before the selection is drawn, so a step without a usable value shows no ghost.
void selection_ghost(Application *app, Vec3 cursor)
{
    Document *doc = &app->active_document;
    const bool displacement = is_any(doc, {"MOVE", "COPY"}) && doc->command_step == -1;
    // At step -1 of MOVE and COPY there is no base point, so the cursor is read as a displacement
    // from the UCS origin.
    const Vec3 b = displacement ? doc->ucs_origin : doc->step_points[0];
    const Vec3 d = vec3_sub(cursor, b);
    const bool reference = is_any(doc, {"ROTATE", "SCALE"}) && doc->reference_mode;
    Xform t;
    if (is_any(doc, {"MOVE", "COPY"})) {
        t = xform_translation(d);
    } else if (reference) {
        double v;
        // Without a value yet, the steps that wait for a second point show a dashed line from the
        // first one, and the selection is not drawn.
        if (!reference_preview_value(doc, &v, cursor)) {
            if (doc->reference_step == 2) view_draw_dashed_line(app, doc->step_points[1], cursor);
            if (doc->reference_step == 4) view_draw_dashed_line(app, doc->step_points[2], cursor);
            return;
        }
        if (is(doc, "SCALE")) {
            t = scale_about(v, b);
        } else {
            // The 2D transform turns about the world Z axis. When the UCS Z axis points down the
            // same turn runs the other way, so the angle changes sign.
            const bool down = vec3_cross(doc->ucs_x_axis, doc->ucs_y_axis).z < 0;
            t = xform_insert_2d(1, 1, down ? -v : v, b, b);
        }
    } else if (is(doc, "ROTATE")) {
        t = xform_insert_2d(1, 1, rotate_preview_angle(doc, b, cursor), b, b);
    } else if (is(doc, "SCALE")) {
        double f;
        if (!scale_preview_factor(doc, &f, cursor)) return;
        t = scale_about(f, b);
    } else {
        // What is left here is MIRROR, given the commands the caller lets through. At step 2 the
        // mirror line is fixed by its two picked points; before that it follows the cursor.
        const Vec3 v = doc->command_step == 2 ? vec3_sub(doc->step_points[1], b) : d;
        const double len = std::hypot(v.x, v.y);
        // A mirror line without length has no direction, and the division below would fail.
        if (len < 1e-12) return;
        const double c = v.x / len, s = v.y / len;
        xform_identity(&t);
        // Reflection across the line through b with unit direction (c, s); m[4] and m[5] are
        // chosen so that b maps to itself, and z is left alone. For a vertical line through x = 3,
        // m[0] is -1 and m[4] is 6, so x = 5 goes to 1.
        t.m[0] = 2 * c * c - 1;
        t.m[1] = t.m[2] = 2 * c * s;
        t.m[3] = 2 * s * s - 1;
        t.m[4] = b.x - (t.m[0] * b.x + t.m[2] * b.y);
        t.m[5] = b.y - (t.m[1] * b.x + t.m[3] * b.y);
    }
    RenderSink sink = highlight_sink(app);
    selection_draw_preview(&doc->drawing, &sink, t);
    view_draw_dashed_line(app, reference && doc->reference_step == 4 ? doc->step_points[2] : b, cursor);
}

void block_ghost(Application *app, Vec3 cursor)
{
    const Document *doc = &app->active_document;
    // The name is looked up on each call, and an unknown block draws nothing.
    if (block_lookup(&doc->drawing, doc->command_text) < 0) return;
    EntityRecord e = entity_init(ENTITY_INSERT, doc->drawing.current_layer);
    entity_set_name(&e, doc->command_text);
    const int32_t step = doc->command_step;
    e.p0 = step == 1 ? cursor : doc->step_points[0];
    // Scales come in as the steps advance: 1 before step 3, then x for both axes, and a separate y
    // from step 4. With x = 2 and y = 3, step 3 shows 2 by 2 and step 4 shows 2 by 3.
    const double sx = step >= 3 ? doc->step_points[1].x : 1;
    entity_set_scales(&e, sx, step >= 4 ? doc->step_points[1].y : sx, 1);
    e.rotation = 0;
    draw_highlight(app, &e);
    entity_destroy(&e);
}

void clipboard_ghost(Application *app, Vec3 cursor)
{
    const Drawing *c = app->active_document.clipboard;
    RenderSink sink = highlight_sink(app);
    // The clipboard's own origin lands on the cursor. The entities are rendered against the
    // clipboard drawing, not the active one, so their references resolve in the drawing they
    // belong to. The caller has checked that the clipboard is not null.
    const Xform t = xform_translation(cursor);
    for (uint64_t i = 0; i < c->entities.count; ++i) render_entity(c, &c->entities.items[i], &sink, t);
}

void drawing_ghost(Application *app, Vec3 cursor)
{
    const Document *doc = &app->active_document;
    const Drawing *source = doc->insert_preview;
    if (!source) return;
    const int32_t step = doc->command_step;
    const Vec3 at = step == 1 ? cursor : doc->step_points[0];
    const double s = step >= 3 ? doc->command_value : 1;
    const Vec3 base = source->insertion_base;
    Xform t = xform_insert_2d(s, s, 0, at, base);
    // The 2D insert covers x and y; these two do the same for z, so that the insertion base lands
    // on the target point. With base.z = 1, s = 2 and at.z = 10, z = 1 goes to 10 and z = 4 to 16.
    t.m[6] = s;
    t.m[7] = at.z - base.z * s;
    RenderSink sink = highlight_sink(app);
    for (uint64_t i = 0; i < source->entities.count; ++i) render_entity(source, &source->entities.items[i], &sink, t);
}

void curve_ghost(Application *app, Vec3 cursor)
{
    const Document *doc = &app->active_document;
    const uint64_t n = doc->point_list_count;
    EntityRecord e = entity_init(is(doc, "SPLINE") ? ENTITY_SPLINE : ENTITY_LEADER, doc->drawing.current_layer);
    // One vertex more than the picked points: the last is the cursor, so the curve shows as if the
    // next pick were made there.
    entity_set_vertex_count(&e, n + 1);
    memcpy(e.vertices, doc->point_list_items, sizeof(Vertex4) * n);
    e.vertices[n] = Vertex4{cursor.x, cursor.y, cursor.z, 0};
    e.normal = vec3_cross(doc->ucs_x_axis, doc->ucs_y_axis);
    // The entity is drawn only when preserved_create succeeds, but it is destroyed either way.
    if (preserved_create(&app->active_document.drawing, &e)) draw_highlight(app, &e);
    entity_destroy(&e);
}

}  // namespace

void preview_draw_segment(Application *app, Vec3 a, Vec3 b)
{
    const Document *doc = &app->active_document;
    // Points of a command without the flag, or of a name not in the table, are taken as world
    // coordinates already.
    const CommandRef *ref = command_ref_find(doc->command_name);
    if (ref && (ref->flags & CMD_UCS_POINTS)) {
        a = ucs_to_wcs(doc, a);
        b = ucs_to_wcs(doc, b);
    }
    view_draw_segment(app, kHighlightColour, a, b);
}

bool view_draw_command_preview(Application *app, Vec3 cursor)
{
    Document *doc = &app->active_document;
    // While objects are being selected or a window is pending, the cursor does not stand for a
    // point of the command.
    if (doc->selecting_objects || doc->window_pending) return false;
    const int32_t step = doc->command_step;
    if (is(doc, "LENGTHEN")) {
        EntityRecord e{};
        // The entity is destroyed only when the call reports that it built one.
        if (lengthen_preview(doc, &e, cursor)) {
            draw_highlight(app, &e);
            entity_destroy(&e);
        }
        return true;
    }
    if (is(doc, "WIPEOUT") && step != 10 && step != 20) {
        wipeout_preview(app, cursor);
        return true;
    }
    // These report the step as handled without drawing, which keeps the generic rubber band away.
    if (is_any(doc, {"TEXT", "MTEXT", "IMAGEATTACH", "BLOCK"})) return true;
    if (is(doc, "POLYGON") && (step == 1 || step == 3)) return true;
    if (is(doc, "PEDIT")) {
        pedit_preview(app);
        return true;
    }
    if (is(doc, "SECTIONPROPS") && doc->inquiry_result_pending) return true;
    if (is(doc, "MVIEW") && step == 1) {
        mview_preview(app, cursor);
        return true;
    }
    // The solid branch is asked only when the dimension branch declines, and the ghosts below are
    // reached only when both do.
    if (dimension_branch(app, cursor) || solid_branch(app, cursor)) return true;
    if ((is_any(doc, {"MOVE", "COPY", "ROTATE", "SCALE"}) && (step == 1 || step == -1)) ||
        (is(doc, "MIRROR") && (step == 1 || step == -1 || step == 2))) {
        selection_ghost(app, cursor);
        return true;
    }
    if (is(doc, "INSERT") && step >= 1) {
        block_ghost(app, cursor);
        return true;
    }
    if (is(doc, "PASTECLIP") && doc->clipboard) {
        clipboard_ghost(app, cursor);
        return true;
    }
    if (is(doc, "INSERTDRAWING") && step >= 1) {
        drawing_ghost(app, cursor);
        return true;
    }
    if (is_any(doc, {"SPLINE", "LEADER"}) && doc->point_list_count > 0) {
        curve_ghost(app, cursor);
        return true;
    }
    return false;
}
