// The frame's pointer previews: the ghost of a dragged grip, and the windows, edit ghosts and
// rubber bands of the running command, each from the command's own points in its coordinates.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "app/command_table.h"
#include "app/document.h"
#include "model/geometry.h"
#include "ops/grips.h"
#include "ops/offset.h"
#include "ops/stretch.h"
#include "ops/trim_extend.h"
#include "ops/edit_commit.h"
#include "ui/shell.h"
#include "view/canvas.h"
#include "view/command_preview.h"
#include "view/render_walk.h"
#include "view/screen_sink.h"
#include "view/screen_text.h"
#include "view/view_coords.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// An exact, case-sensitive comparison, so the preview code has to spell a name just as the running
// command stores it.
bool is(const Document *doc, const char *name) { return strcmp(doc->command_name, name) == 0; }

bool is_any(const Document *doc, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (is(doc, n)) return true;
    return false;
}

// Tells whether the command's points are kept in UCS. A name that is absent from the command table
// counts as no, and its points are then taken as world coordinates.
bool ucs_command(const Document *doc)
{
    const CommandRef *ref = command_ref_find(doc->command_name);
    return ref && (ref->flags & CMD_UCS_POINTS);
}

// Point n of the command's collected list (UCS), in world coordinates.
Vec3 listed(const Document *doc, uint64_t n)
{
    const Vertex4 &v = doc->point_list_items[n];
    return ucs_to_wcs(doc, Vec3{v.x, v.y, v.z});
}

void band(Application *app, Vec3 a, Vec3 b) { view_draw_segment(app, kHighlightColour, a, b); }

// These two discard what they are given. shell_draw_grip_ghost puts them into a sink to suppress
// lines and filled triangles.
void no_segment(int32_t, uint8_t, uint64_t, void *, Vec3, Vec3) {}
void no_triangle(int32_t, uint8_t, void *, Vec3, Vec3, Vec3) {}

// A window rectangle in ACI 4 between two window positions.
void screen_outline(Application *app, ScreenPoint a, ScreenPoint b)
{
    // The corners are sorted with fmin and fmax, so the rectangle comes out the same whichever way
    // the pointer was dragged.
    int32_t x0 = (int32_t)std::lround(std::fmin(a.x, b.x)), y0 = (int32_t)std::lround(std::fmin(a.y, b.y));
    int32_t x1 = (int32_t)std::lround(std::fmax(a.x, b.x)), y1 = (int32_t)std::lround(std::fmax(a.y, b.y));
    canvas_set_colour_value(app, kHighlightColour);
    // Both corner pixels belong to the outline, hence the + 1: from x 10 to x 14 the width is 5.
    canvas_rect_outline(app, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

// The window position of a point already projected for the view (ZOOM_WINDOW keeps those).
ScreenPoint projected_to_screen(const Application *app, Vec3 q)
{
    // Applies only scale and pan, because the point has been through the view projection before.
    // Window y grows downward, so the y term is subtracted from the bottom of the view: a larger
    // q.y ends up higher in the window.
    const ViewFrame v = view_frame_of_application(app);
    return ScreenPoint{(float)(q.x * v.scale + v.pan_x),
                       (float)((double)(v.height + kViewTopRows) - q.y * v.scale - v.pan_y)};
}

// Shows the selected entities as the stretch would leave them. The displacement runs from the base
// point in step_points[0] to the cursor, and entities on layers that can't be edited are skipped.
void stretch_ghost(Application *app, Vec3 cursor)
{
    Document *doc = &app->active_document;
    const Drawing *d = &doc->drawing;
    const Vec3 disp = vec3_sub(cursor, doc->step_points[0]);
    const bool crossing = doc->stretch_window_set && doc->stretch_window_crossing;
    for (uint64_t i = 0; i < d->entities.count; ++i) {
        const EntityRecord *e = &d->entities.items[i];
        if (!e->selected || !layer_index_editable(d, e->layer)) continue;
        // The stretch is applied to a clone, so the drawing keeps its geometry while the pointer
        // moves. The clone is destroyed on each pass of the loop.
        EntityRecord c = entity_clone(e);
        // The window is handed over only when a crossing window was set; otherwise entity_stretch
        // gets null in its place.
        entity_stretch(&c, crossing ? doc->stretch_window : nullptr, doc->stretch_window_view, disp);
        preview_detail::draw_highlight(app, &c);
        entity_destroy(&c);
    }
}

// Picks the entity under the cursor afresh on each call and draws its offsets to both sides at the
// distance in command_value. An unsupported type or a layer that can't be edited gives no ghost.
void doubleoffset_ghost(Application *app, Vec3 cursor)
{
    Document *doc = &app->active_document;
    const int64_t hit = document_pick_entity(doc, 0, cursor);
    if (hit < 0) return;
    const EntityRecord *s = &doc->drawing.entities.items[hit];
    if (!offset_type_supported(s) || !layer_index_editable(&doc->drawing, s->layer)) return;
    EntityRecord out[2];
    char msg[512];
    // On failure the message is dropped, as a preview has nowhere to report it, and the two
    // entities are neither drawn nor destroyed.
    if (!offset_both_sides(s, out, msg, sizeof msg, doc->command_value)) return;
    for (EntityRecord &e : out) {
        preview_detail::draw_highlight(app, &e);
        entity_destroy(&e);
    }
}

// Returns false when the pick yields no offset, which lets shell_draw_step_preview go on with its
// later cases.
bool offset_ghost(Application *app, Vec3 cursor)
{
    Document *doc = &app->active_document;
    EntityRecord out{};
    char msg[256];
    if (!offset_pick(doc, &out, msg, sizeof msg, cursor)) return false;
    preview_detail::draw_highlight(app, &out);
    entity_destroy(&out);
    return true;
}

// The full circle or the counter-clockwise arc of ARCCSE from its centre and start point (UCS).
void arccse_band(Application *app, Vec3 cursor, Vec3 c)
{
    const Document *doc = &app->active_document;
    const Vec3 *P = doc->step_points;
    // The cursor is in world coordinates while P and c are in UCS, so the centre has to be
    // converted before the two are joined.
    view_draw_dashed_line(app, ucs_to_wcs(doc, P[0]), cursor);
    // With only the centre placed, the cursor sets the radius and the full circle is shown.
    if (doc->command_step == 1) {
        const double r = std::hypot(c.x - P[0].x, c.y - P[0].y);
        if (r >= 1e-10) preview_ellipse(app, 0, 2 * kPi, P[0], Vec3{r, 0, 0}, Vec3{0, r, 0});
        return;
    }
    // From here the start point fixes the radius, and the cursor contributes nothing but the
    // direction of the arc's end.
    const double r = std::hypot(P[1].x - P[0].x, P[1].y - P[0].y);
    const double start = std::atan2(P[1].y - P[0].y, P[1].x - P[0].x);
    const double end = std::atan2(c.y - P[0].y, c.x - P[0].x);
    // Adding 4 pi keeps the argument of fmod positive, so the sweep lands in 0 to 2 pi. With a
    // start of 170 degrees and an end of -170, -340 + 720 = 380 leaves a sweep of 20.
    const double sweep = std::fmod(end - start + 4 * kPi, 2 * kPi);
    if (r < 1e-10 || sweep < 1e-10) return;
    preview_ellipse(app, start, sweep, P[0], Vec3{r, 0, 0}, Vec3{0, r, 0});
}

void circle_band(Application *app, Vec3 cursor, Vec3 c)
{
    const Document *doc = &app->active_document;
    const Vec3 *P = doc->step_points;
    // In mode 3 the band is a plain segment from the latest placed point: P[0] at step 1, P[1] at
    // step 2.
    if (doc->command_mode == 3) {
        const int32_t last = doc->command_step >= 1 && doc->command_step <= 2 ? doc->command_step - 1 : 0;
        preview_draw_segment(app, P[last], c);
        return;
    }
    view_draw_dashed_line(app, ucs_to_wcs(doc, P[0]), cursor);
    double r = vec3_distance(P[0], c);
    Vec3 centre = P[0];
    // In mode 2 the two points are the ends of a diameter. With P[0] at (0, 0) and the cursor at
    // (10, 0) the centre is (5, 0) and the radius 5.
    if (doc->command_mode == 2) {
        r /= 2;
        centre = vec3_scale(0.5, vec3_add(P[0], c));
    } else if (doc->circle_diameter) {
        // Here the distance to the cursor is read as a diameter, but the centre stays at P[0].
        r /= 2;
    }
    if (r > 1e-12) preview_ellipse(app, 0, 2 * kPi, centre, Vec3{r, 0, 0}, Vec3{0, r, 0});
}

void ellipse_band(Application *app, Vec3 cursor, Vec3 c)
{
    const Document *doc = &app->active_document;
    const Vec3 *P = doc->step_points;
    view_draw_dashed_line(app, ucs_to_wcs(doc, P[0]), cursor);
    if (doc->command_step != 2) return;
    const Vec3 a = vec3_sub(P[1], P[0]);
    const double la = vec3_length(a), d = vec3_distance(P[0], c);
    // Stops before the division by la when the first axis has no length, and skips an ellipse that
    // would be flat.
    if (la <= 1e-12 || d < 1e-12) return;
    // The second axis is the first one turned by 90 degrees and scaled to the cursor's distance d.
    // For a = (3, 4), la = 5 and d = 10 it is (-8, 6).
    preview_ellipse(app, 0, 2 * kPi, P[0], a, Vec3{-a.y / la * d, a.x / la * d, 0});
}

// The rectangle the next pick makes: to the cursor, or of the typed size toward it.
void rectang_band(Application *app, Vec3 c)
{
    const Document *doc = &app->active_document;
    const Vec3 *P = doc->step_points;
    if (doc->command_step == 2 || doc->command_step == 3) return;
    // At step 4, P[1] holds a width and height and not a point. The cursor only chooses the
    // quadrant: with P[0] at the origin, size 20 by 10 and the cursor up and to the left, the
    // corner is (-20, 10).
    if (doc->command_step == 4) {
        const double sx = P[0].x > c.x ? -1 : 1, sy = P[0].y > c.y ? -1 : 1;
        c = Vec3{P[0].x + sx * P[1].x, P[0].y + sy * P[1].y, P[0].z};
    }
    const Vec3 v[4] = {P[0], {c.x, P[0].y, P[0].z}, c, {P[0].x, c.y, c.z}};
    for (int i = 0; i < 4; ++i) preview_draw_segment(app, v[i], v[(i + 1) % 4]);
}

// The placed segments and the one to the cursor; a face also shows its closing edge.
void chain_band(Application *app, Vec3 cursor)
{
    const Document *doc = &app->active_document;
    const uint64_t n = doc->point_list_count;
    for (uint64_t i = 1; i < n; ++i) band(app, listed(doc, i - 1), listed(doc, i));
    // The count is unsigned, so it must be tested before n - 1 is formed.
    if (n > 0) band(app, listed(doc, n - 1), cursor);
    // With a single placed point the closing edge would just retrace the segment to the cursor, so
    // two are needed.
    if (n >= 2 && is_any(doc, {"3DFACE", "SOLID"})) band(app, cursor, listed(doc, 0));
}

// The point the generic rubber band starts from, in the command's coordinates.
Vec3 last_point(const Document *doc)
{
    const Vec3 *P = doc->step_points;
    // ARC continues from its latest point: P[0] at step 1, P[1] at step 2. Other cases start from
    // P[0].
    if (is(doc, "ARC") && doc->command_step >= 1 && doc->command_step <= 2) return P[doc->command_step - 1];
    return P[0];
}

void rubber_band(Application *app, Vec3 cursor)
{
    const Document *doc = &app->active_document;
    // Two forms of the cursor are passed on: cursor in world coordinates for drawing directly in
    // the view, and c in the same coordinates as step_points for geometry worked out with them.
    const Vec3 c = ucs_command(doc) ? wcs_to_ucs(doc, cursor) : cursor;
    if (is(doc, "ARCCSE"))
        arccse_band(app, cursor, c);
    else if (is(doc, "MIRROR") && doc->command_step == 2)
        preview_draw_segment(app, doc->step_points[0], doc->step_points[1]);
    else if (is(doc, "CIRCLE"))
        circle_band(app, cursor, c);
    else if (is(doc, "ELLIPSE"))
        ellipse_band(app, cursor, c);
    else if (is(doc, "RECTANG"))
        rectang_band(app, c);
    else if (is_any(doc, {"PLINE", "AREA", "3DFACE", "SOLID"}))
        chain_band(app, cursor);
    else
        preview_draw_segment(app, last_point(doc), c);
}

}  // namespace

// Moves the grip on a clone and renders that, so the entity in the drawing is untouched until the
// edit is committed elsewhere.
void shell_draw_grip_ghost(Application *app, Vec3 cursor)
{
    Document *doc = &app->active_document;
    Drawing *d = &doc->drawing;
    // The entity index is checked against the current count before it is used to read the array.
    if (!app->grip_edit_active || app->grip_edit_entity >= d->entities.count) return;
    const EntityRecord *e = &d->entities.items[app->grip_edit_entity];
    // Grip 3 of a dimension gets a ghost without lines and fills, which leaves its text.
    const bool text_only = e->type == ENTITY_DIMENSION && app->grip_edit_number == 3;
    EntityRecord copy = entity_clone(e);
    if (entity_grip_move(d, &copy, app->grip_edit_number, cursor)) {
        RenderSink sink = preview_detail::highlight_sink(app);
        if (text_only) {
            sink.on_segment = no_segment;
            sink.on_fill_triangle = no_triangle;
        }
        Xform identity;
        xform_identity(&identity);
        render_entity(d, &copy, &sink, identity);
    }
    entity_destroy(&copy);
}

// Tries the previews from the most specific to the most general, and the first one that applies
// ends the call. The rubber band comes last, so a new special case has to return before it.
void shell_draw_step_preview(Application *app, Vec3 cursor, bool object_step)
{
    Document *doc = &app->active_document;
    if (!doc->command_name[0]) return;
    const int32_t step = doc->command_step;
    const ScreenPoint sp = model_to_screen(app, cursor);
    if (is(doc, "STRETCH") && step == 1 && !doc->selecting_objects) {
        const ScreenPoint a = model_to_screen(app, doc->step_points[0]);
        // The box call wants a top-left corner and a size, so the smaller coordinates and the
        // absolute differences are passed.
        int32_t x0 = (int32_t)a.x, y0 = (int32_t)a.y, x1 = (int32_t)sp.x, y1 = (int32_t)sp.y;
        view_draw_selection_box(app, x0 < x1 ? x0 : x1, y0 < y1 ? y0 : y1, std::abs(x1 - x0), std::abs(y1 - y0),
                                true);
        return;
    }
    if (is(doc, "STRETCH") && step == 3) {
        stretch_ghost(app, cursor);
        return;
    }
    if (is(doc, "ZOOM_WINDOW")) {
        // Before the first corner is placed nothing is drawn, yet the command still returns here
        // so that no general preview runs for it.
        if (step > 0) screen_outline(app, projected_to_screen(app, doc->step_points[0]), sp);
        return;
    }
    if (is(doc, "AREA") && step == 10) return;
    if (is(doc, "DOUBLEOFFSET") && step == 1) {
        doubleoffset_ghost(app, cursor);
        return;
    }
    if (view_draw_command_preview(app, cursor)) return;
    if (is(doc, "OFFSET") && step == 2 && offset_ghost(app, cursor)) return;
    // A baseline or continued dimension is previewed once the scratch entity holds a dimension;
    // the other four wait for their second step.
    if ((is_any(doc, {"DIMBASELINE", "DIMCONTINUE"}) && doc->scratch_entity.type == ENTITY_DIMENSION) ||
        (is_any(doc, {"DIMLINEAR", "DIMHORIZONTAL", "DIMVERTICAL", "DIMALIGNED"}) && step == 2)) {
        preview_dimension(app, cursor);
        return;
    }
    if (object_step || step <= 0 || doc->selecting_objects) return;
    // These commands get no line from their first point, even when their own ghost could not be
    // drawn.
    if (is_any(doc, {"FILLET", "CHAMFER", "OFFSET", "DOUBLEOFFSET", "TRIM", "EXTEND"})) return;
    // STRETCH has already returned for step 3, so step 4 is the one that goes on to the rubber
    // band.
    if (is(doc, "STRETCH") && step != 3 && step != 4) return;
    rubber_band(app, cursor);
}
