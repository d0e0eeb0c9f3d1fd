// The demonstration drawing: layers, a COLUMN block inserted eight times, walls, a door, texts, dimensions.
#include "app/demo.h"

#include <cmath>
#include <initializer_list>

#include "app/document.h"
#include "app/document_files.h"
#include "app/message_log.h"
#include "model/memory.h"
#include "model/undo.h"
#include "model/views.h"
#include "modules/module_host.h"
#include "ops/block.h"
#include "view/view_commands.h"

namespace {

// Fills a freshly reset document by calling the drawing and block functions directly, without
// running commands. The order of the steps carries meaning: the entity list first serves as a
// workspace for the parts of the column, is emptied once they form a block, and then receives the
// plan itself. The current layer is switched between the inserts and the end for the same reason.
// The build finishes by matching the saved stamp to the change stamp, so the result counts as
// unmodified.
EntityRecord *add(Drawing *d, EntityRecord e)
{
    return entity_list_append_new(&d->entities, e);
}

EntityRecord make_line(int32_t layer, double x0, double y0, double x1, double y1)
{
    EntityRecord e = entity_init(ENTITY_LINE, layer);
    e.p0 = Vec3{x0, y0, 0};
    e.p1 = Vec3{x1, y1, 0};
    return e;
}

// Moves an outer wall coordinate 2 units inward. One function serves x and y because the far
// sides, 125 and 85, differ: corner (125, 85) becomes (123, 83) and (0, 85) becomes (2, 83).
double inner(double v)
{
    if (v == 0) return 2;
    if (v == 125) return 123;
    if (v == 85) return 83;
    return v;
}

}  // namespace

void demo_drawing_build(Document *doc)
{
    document_new(doc);
    Drawing *d = &doc->drawing;
    int32_t walls = layer_ensure(d, "WALLS", 7);
    int32_t dims = layer_ensure(d, "DIMENSIONS", 3);
    int32_t fixtures = layer_ensure(d, "FIXTURES", 4);
    d->current_layer = fixtures;

    EntityRecord circle = entity_init(ENTITY_CIRCLE, 0);
    circle.p0 = Vec3{0, 0, 0};
    circle.radius = 3;
    // The three parts are marked selected because block_define is given no entity list, only the
    // drawing, a name and a base point.
    circle.selected = 1;
    add(d, circle);
    EntityRecord across = make_line(0, -4, 0, 4, 0);
    across.selected = 1;
    add(d, across);
    EntityRecord up = make_line(0, 0, -4, 0, 4);
    up.selected = 1;
    add(d, up);
    char msg[256];
    block_define(d, "COLUMN", msg, sizeof msg, Vec3{0, 0, 0});
    // Clears the loose parts from the drawing, so that only the inserted blocks show columns.
    entity_list_free(&d->entities);

    static const double xs[4] = {10, 45, 80, 115};
    for (double y : {10.0, 75.0})
        for (double x : xs) block_insert(d, "COLUMN", msg, sizeof msg, 1, 1, 0, Vec3{x, y, 0});

    EntityRecord outline = entity_init(ENTITY_POLYLINE, walls);
    outline.closed = 1;
    entity_set_vertex_count(&outline, 4);
    static const double corners[4][2] = {{0, 0}, {125, 0}, {125, 85}, {0, 85}};
    for (int i = 0; i < 4; ++i) outline.vertices[i] = Vertex4{corners[i][0], corners[i][1], 0, 0};
    EntityRecord *outer = add(d, outline);
    // The clone's vertices are overwritten below, so it must be a copy of the outer wall and not
    // share its vertex array.
    EntityRecord copy = entity_clone(outer);
    for (uint64_t i = 0; i < copy.vertex_count; ++i) {
        copy.vertices[i].x = inner(copy.vertices[i].x);
        copy.vertices[i].y = inner(copy.vertices[i].y);
    }
    add(d, copy);
    add(d, make_line(walls, 65, 2, 65, 55));
    add(d, make_line(walls, 65, 55, 123, 55));

    EntityRecord door = entity_init(ENTITY_ARC, dims);
    door.p0 = Vec3{65, 55, 0};
    door.radius = 16;
    door.start_angle = 0;
    // A quarter turn about the wall corner (65, 55): with radius 16 it runs from (81, 55) to (65,
    // 71).
    door.sweep = M_PI / 2;
    add(d, door);

    EntityRecord text = entity_init(ENTITY_TEXT, dims);
    struct TextRow { double x, y, height; const char *content; };
    static const TextRow texts[3] = {
        {18, 42, 4, "MIRELKAN"},
        {20, 35, 2, "Floor plan with reusable column blocks"},
        {83, 30, 3, "SALA 02"},
    };
    for (const TextRow &row : texts) {
        text.p0 = Vec3{row.x, row.y, 0};
        text.text_height = row.height;
        entity_set_text(&text, row.content);
        add(d, text);  // a TEXT owns nothing, so the record serves as the next one's start
    }

    struct DimRow { Vec3 p0, p1, p2; };
    // The first two points are the measured ends, giving 125 along the bottom and 85 up the right
    // side. The third sets the dimension line outside the plan, at y = -12 and x = 138.
    static const DimRow dimensions[2] = {
        {{0, 0, 0}, {125, 0, 0}, {0, -12, 0}},
        {{125, 0, 0}, {125, 85, 0}, {138, 0, 0}},
    };
    for (const DimRow &row : dimensions) {
        EntityRecord dim = entity_init(ENTITY_DIMENSION, dims);
        dim.side.edit()->dim_kind = 0;
        dim.p0 = row.p0;
        dim.p1 = row.p1;
        dim.p2 = row.p2;
        dim.text_height = 2.5;
        add(d, dim);
    }

    d->current_layer = walls;
    drawing_check_hook(d);
    doc->revision++;
    d->change_stamp = doc->revision;
    if (!module_builtin_active(doc)) module_event_post_document(doc, 1);
    // Taken after the document event is posted, so the stamp current at that moment is the one
    // that counts as saved.
    doc->saved_stamp = d->change_stamp;
    view_zoom_extents(doc);
    log_printf(doc, "Demonstration drawing: reusable COLUMN blocks, layers and dimensions.");
}
