// Dimension previews: the dimension that the next pick would make, drawn by the render walk.
#include <cmath>
#include <cstring>

#include "app/document.h"
#include "model/dim_geometry.h"
#include "model/memory.h"
#include "view/command_preview.h"
#include "view/screen_sink.h"
#include "view/screen_text.h"

using namespace preview_detail;

namespace {

// Builds temporary dimension or leader records from the command's state and the cursor, draws them
// and destroys them again. Linear and chained dimensions go through preview_dimension_build, which
// preview_dimension draws through a highlight sink. Leaders and the radial, arc, angular and
// ordinate kinds are handled in dimension_branch. The scratch entity holds what earlier picks
// fixed; it is read or cloned here and not changed.
bool is(const Document *doc, const char *name) { return strcmp(doc->command_name, name) == 0; }

const StyleRecord *current_style(const Document *doc)
{
    const Drawing *d = &doc->drawing;
    if (d->current_dim_style >= 0 && d->current_dim_style < d->dim_style_count)
        return &d->dim_styles[d->current_dim_style];
    return dim_style_for(d, nullptr);
}

Vec3 ucs_normal(const Document *doc) { return vec3_cross(doc->ucs_x_axis, doc->ucs_y_axis); }

// The linear direction of DIMLINEAR: along the points' only extent, else by the sub-mode or
// by where the cursor has moved (farther across than along gives a horizontal line).
Vec3 linear_direction(const Document *doc, Vec3 p0, Vec3 p1, Vec3 cursor)
{
    const Vec3 X = doc->ucs_x_axis, Y = doc->ucs_y_axis;
    const Vec3 g = vec3_sub(p1, p0);
    const double gx = vec3_dot(g, X), gy = vec3_dot(g, Y);
    // Points with no extent along X give Y, and coinciding points give X, so a direction comes
    // back in every case.
    if (std::fabs(gx) < 1e-10) return std::fabs(gy) >= 1e-10 ? Y : X;
    if (std::fabs(gy) < 1e-10) return X;
    bool horizontal;
    if (doc->command_mode == 1)
        horizontal = true;
    else if (doc->command_mode == 2)
        horizontal = false;
    else {
        // Measured from the midpoint. For points (0,0) and (10,4) and a cursor at (6,12), the
        // offset is (1,10), so the line is horizontal. A tie is horizontal too.
        const Vec3 v = vec3_sub(cursor, vec3_scale(0.5, vec3_add(p0, p1)));
        horizontal = std::fabs(vec3_dot(v, Y)) >= std::fabs(vec3_dot(v, X));
    }
    return horizontal ? X : Y;
}

void draw_scratch(Application *app, EntityRecord *e)
{
    e->text_height = current_style(&app->active_document)->text_height;
    draw_highlight(app, e);
}

}  // namespace

// Returns false without writing to out when the command or step has nothing to preview. After
// true, the caller must release the record with entity_destroy.
bool preview_dimension_build(const Document *doc, Vec3 cursor, EntityRecord *out)
{
    const bool chained = is(doc, "DIMBASELINE") || is(doc, "DIMCONTINUE");
    const bool linear = is(doc, "DIMLINEAR") || is(doc, "DIMALIGNED") || is(doc, "DIMHORIZONTAL") ||
                        is(doc, "DIMVERTICAL");
    if (!chained && !(linear && doc->command_step == 2)) return false;
    // A chained dimension continues an earlier one, so the scratch entity must already hold a
    // dimension.
    if (chained && doc->scratch_entity.type != ENTITY_DIMENSION) return false;
    EntityRecord e;
    if (chained) {
        // The clone keeps the earlier dimension's style, direction and first point; the second
        // measured point alone follows the cursor.
        e = entity_clone(&doc->scratch_entity);
        e.p1 = cursor;
    } else {
        e = entity_init(ENTITY_DIMENSION, doc->drawing.current_layer);
        entity_set_text(&e, doc->scratch_entity.text);
        e.rotation = doc->scratch_entity.rotation;
        // Step points are stored in user coordinates and must be converted, whereas the cursor is
        // used as it comes.
        e.p0 = ucs_to_wcs(doc, doc->step_points[0]);
        e.p1 = ucs_to_wcs(doc, doc->step_points[1]);
        e.p2 = cursor;
        e.normal = ucs_normal(doc);
        // DIMALIGNED, the case left over, stores a zero vector instead of an axis.
        if (is(doc, "DIMLINEAR"))
            e.side.edit()->dim_direction = linear_direction(doc, e.p0, e.p1, cursor);
        else if (is(doc, "DIMHORIZONTAL"))
            e.side.edit()->dim_direction = doc->ucs_x_axis;
        else if (is(doc, "DIMVERTICAL"))
            e.side.edit()->dim_direction = doc->ucs_y_axis;
        else
            e.side.edit()->dim_direction = Vec3{0, 0, 0};
        entity_set_style(&e, current_style(doc)->name);
    }
    e.colour = kHighlightColour;
    e.text_height = current_style(doc)->text_height;
    *out = e;
    return true;
}

void preview_dimension(Application *app, Vec3 cursor)
{
    EntityRecord e;
    if (!preview_dimension_build(&app->active_document, cursor, &e)) return;
    RenderSink sink = highlight_sink(app);
    draw_alone(app, &e, &sink);
    entity_destroy(&e);
}

namespace preview_detail {

// True means that the command belongs to this branch, even when nothing could be drawn yet; false
// means it is none of the commands tested here.
bool dimension_branch(Application *app, Vec3 cursor)
{
    const Document *doc = &app->active_document;
    const int32_t step = doc->command_step;
    const EntityRecord *t = &doc->scratch_entity;
    if (is(doc, "QLEADER")) {
        const uint64_t n = doc->point_list_count;
        if (n == 0) return true;
        // While step 1 is picking, the cursor counts as one more vertex. One stored point at
        // another step gives a count of 1, too few for a line.
        const uint64_t count = n + (step == 1 ? 1 : 0);
        if (count < 2) return true;
        EntityRecord e = entity_init(ENTITY_LEADER, doc->drawing.current_layer);
        // The vertices are sized for count before the copy; index n exists just when the cursor
        // vertex was counted.
        entity_set_vertex_count(&e, count);
        memcpy(e.vertices, doc->point_list_items, sizeof(Vertex4) * n);
        if (step == 1) e.vertices[n] = Vertex4{cursor.x, cursor.y, cursor.z, 0};
        e.normal = ucs_normal(doc);
        e.text_height = current_style(doc)->size;
        draw_highlight(app, &e);
        entity_destroy(&e);
        return true;
    }
    const bool radial = is(doc, "DIMRADIUS") || is(doc, "DIMDIAMETER");
    if (!radial && !is(doc, "DIMARC") && !is(doc, "DIMANGULAR") && !is(doc, "DIMORDINATE")) return false;
    if (is(doc, "DIMANGULAR") && step == 11) {
        segment(app, t->p0, cursor);
        return true;
    }
    // Here the first arm is already fixed, so it is drawn from the vertex to p1 beside the arm
    // that follows the cursor.
    if (is(doc, "DIMANGULAR") && step == 12) {
        segment(app, t->p0, cursor);
        segment(app, t->p0, t->p1);
        return true;
    }
    // The step that places the dimension is 2 for DIMANGULAR and 1 for the others. Any other step
    // draws nothing.
    const int32_t place_step = is(doc, "DIMANGULAR") ? 2 : 1;
    if (step != place_step) return true;
    EntityRecord e = entity_clone(t);
    e.text_moved = 1;
    e.side.edit()->def_point2 = cursor;
    bool draw = true;
    if (radial) {
        double nl = vec3_length(e.normal);
        // A zero normal cannot be normalised, so the Z axis stands in.
        Vec3 n = nl > 0 ? vec3_scale(1 / nl, e.normal) : Vec3{0, 0, 1};
        Vec3 w = vec3_sub(cursor, e.p0);
        // Removing the part along n puts the cursor direction into the circle's plane.
        w = vec3_sub(w, vec3_scale(vec3_dot(w, n), n));
        const double len = vec3_length(w);
        // A cursor on the centre gives no direction, so this frame draws nothing; the clone is
        // still destroyed below.
        if (len < 1e-10) {
            draw = false;
        } else {
            // Puts p1 on the circle towards the cursor: with radius 5 and w (6,8,0), the length is
            // 10 and p1 lies at the centre plus (3,4,0).
            e.p1 = vec3_add(e.p0, vec3_scale(e.radius / len, w));
            e.p2 = cursor;
            e.side.edit()->dim_kind = is(doc, "DIMRADIUS") ? 4 : 3;
        }
    } else if (is(doc, "DIMORDINATE")) {
        e.side.edit()->dim_kind = 6;
        e.p2 = cursor;
        const Vec3 v = vec3_sub(cursor, e.p1);
        // Modes 1 and 2 force the datum. Otherwise the larger cursor offset decides: (2,9) runs
        // mostly along Y and so gives an X ordinate, and a tie does the same.
        const bool x_datum = doc->command_mode == 1   ? true
                             : doc->command_mode == 2 ? false
                                                      : std::fabs(vec3_dot(v, doc->ucs_y_axis)) >=
                                                            std::fabs(vec3_dot(v, doc->ucs_x_axis));
        e.side.edit()->ordinate_x = x_datum ? 1 : 0;
        e.side.edit()->dim_direction = x_datum ? doc->ucs_x_axis : doc->ucs_y_axis;
    } else {
        e.side.edit()->dim_kind = is(doc, "DIMARC") ? 8 : 5;
        e.side.edit()->def_point1 = cursor;
    }
    if (draw) draw_scratch(app, &e);
    entity_destroy(&e);
    return true;
}

}  // namespace preview_detail
