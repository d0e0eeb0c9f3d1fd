// STRETCH and the window step, properties of the selection and MATCHPROP, grips.
#include <gtest/gtest.h>

#include <cmath>

#include "model/hatch_data.h"
#include "model/undo.h"
#include "ops/block.h"
#include "ops/grips.h"
#include "ops/hatch.h"
#include "ops/properties.h"
#include "ops/stretch.h"
#include "ops_support.h"

using namespace opstest;

namespace {

EntityRecord rectangle()
{
    return polyline({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 5, 0, 0}, {0, 5, 0, 0}}, true);
}

void set_command(Document *doc, const char *name, int32_t step)
{
    // doc_select_window depends on the running command and its step, so the tests set them
    // directly instead of going through the command line.
    str_copy_bounded(doc->command_name, sizeof doc->command_name, name);
    doc->command_step = step;
}

}  // namespace

TEST(Stretch, CrossingWindowMovesInsideVerticesOnly)
{
    Doc f;
    entity_list_append(f.space(), rectangle());
    entity_list_append(f.space(), line(Vec3{10.5, 1, 0}, Vec3{20, 1, 0}, 0, false));
    // Deselected first, so that the window alone accounts for the selection checked below.
    f.at(0).selected = 0;
    set_command(f.doc.get(), "STRETCH", 0);
    // The window spans x 9 to 12 and y -1 to 6. It holds the rectangle's corners 1 and 2 at x = 10
    // and the line's start at 10.5, but not its end at 20. Crossing is enough to select both, and
    // the window is remembered for the stretch.
    doc_select_window(f.doc.get(), true, false, Vec3{9, -1, 0}, Vec3{12, 6, 0});
    EXPECT_EQ(f.at(0).selected, 1);
    EXPECT_EQ(f.at(1).selected, 1);
    char msg[256];
    ASSERT_TRUE(doc_stretch(f.doc.get(), msg, sizeof msg, Vec3{10, 0, 0})) << msg;
    EXPECT_EQ(f.at(0).vertices[0].x, 0);
    EXPECT_EQ(f.at(0).vertices[1].x, 20);
    EXPECT_EQ(f.at(0).vertices[2].x, 20);
    EXPECT_EQ(f.at(0).vertices[3].x, 0);
    EXPECT_EQ(f.at(1).p0.x, 20.5);
    EXPECT_EQ(f.at(1).p1.x, 20) << "the end outside stays";
    EXPECT_EQ(f.doc->undo.undo_count, 1);

    // The crossing window is used once; the next STRETCH moves the selection whole.
    ASSERT_TRUE(doc_stretch(f.doc.get(), msg, sizeof msg, Vec3{0, 1, 0}));
    // The corner at the origin and the line's far end were outside the first window. Both now go
    // up by 1, which shows that no window limits the move any more.
    EXPECT_EQ(f.at(0).vertices[0].y, 1);
    EXPECT_EQ(f.at(1).p1.y, 2);
    EXPECT_FALSE(doc_stretch(f.doc.get(), msg, sizeof msg, Vec3{0, 0, 0}));
    EXPECT_STREQ(msg, "Specify a nonzero finite displacement.");
}

// A hatch moves whole, display pieces too, when its centre is inside the window.
TEST(Stretch, HatchMovesWithItsCentre)
{
    Doc f;
    entity_list_append(f.space(), polyline({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}, {0, 10, 0, 0}}, true));
    EntityRecord h{};
    char msg[512];
    ASSERT_TRUE(hatch_from_selected(f.d(), Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, &h, msg, sizeof msg)) << msg;
    ASSERT_TRUE(hatch_set_pattern(&h, "ANSI31", msg, sizeof msg, 0, 1)) << msg;
    h.selected = 1;

    // STRETCH with the hatch's centre inside the window moves the hatch; outside, nothing changes.
    Drawing moved;
    drawing_init(&moved);
    // The drawing gets a clone, so h stays where it was and serves as the reference for the moved
    // display pieces.
    entity_list_append(&moved.entities, entity_clone(&h));
    // A window is given as least x, least y, greatest x, greatest y. The square's centre is (5,
    // 5), which only the second one contains.
    const double outside[4] = {20, 20, 30, 30}, around_centre[4] = {4, 4, 6, 6};
    // The return value counts the entities changed, so 0 means that nothing moved.
    EXPECT_EQ(selection_stretch(&moved, outside, 0, Vec3{100, 0, 0}), 0u);
    EXPECT_EQ(selection_stretch(&moved, around_centre, 0, Vec3{100, 0, 0}), 1u);
    const EntityRecord &mh = moved.entities.items[0];
    EXPECT_NEAR(mh.p0.x, 105, 1e-9);
    EXPECT_NEAR(mh.hatch->display.items[0].p0.x, h.hatch->display.items[0].p0.x + 100, 1e-9);
    drawing_free(&moved);
    entity_destroy(&h);
}

TEST(Stretch, NothingInsideAndWindowSelection)
{
    Doc f;
    EntityRecord c = entity_init(ENTITY_CIRCLE, 0);
    c.radius = 5;
    entity_list_append(f.space(), c);
    set_command(f.doc.get(), "STRETCH", 0);
    // The window crosses the circle at (5, 0) and so selects it, but the centre at the origin lies
    // outside. A circle can only follow by its centre, so there is nothing to stretch.
    doc_select_window(f.doc.get(), true, false, Vec3{4, -1, 0}, Vec3{6, 1, 0});
    ASSERT_EQ(f.at(0).selected, 1);
    char msg[256];
    EXPECT_FALSE(doc_stretch(f.doc.get(), msg, sizeof msg, Vec3{1, 0, 0}));
    EXPECT_STREQ(msg, "No editable vertices inside the crossing window.");
    EXPECT_EQ(f.doc->undo.undo_count, 0);
    // A refused stretch does not use up the window: it is still set for another try.
    EXPECT_EQ(f.doc->stretch_window_crossing, 1);

    // A (non-crossing) window: the rectangle moves whole.
    Doc g;
    entity_list_append(g.space(), rectangle());
    g.at(0).selected = 0;
    // The window encloses the whole rectangle and is not a crossing one, so every corner moves by
    // 3: 0 to 3 and 10 to 13.
    doc_select_window(g.doc.get(), false, false, Vec3{-1, -1, 0}, Vec3{11, 6, 0});
    ASSERT_EQ(g.at(0).selected, 1);
    ASSERT_TRUE(doc_stretch(g.doc.get(), msg, sizeof msg, Vec3{3, 0, 0}));
    EXPECT_EQ(g.at(0).vertices[0].x, 3);
    EXPECT_EQ(g.at(0).vertices[1].x, 13);
}

TEST(Stretch, RemoveModeAndTrimEdgesOnLockedLayers)
{
    Doc f;
    // Five short lines start at x = 0, 10, 20, 30 and 40, all selected. The window up to x = 25
    // holds the first three, and in remove mode these leave the selection, so two remain.
    for (int i = 0; i < 5; ++i) entity_list_append(f.space(), line(Vec3{i * 10.0, 0, 0}, Vec3{i * 10.0 + 1, 0, 0}));
    f.doc->selection_remove = 1;
    doc_select_window(f.doc.get(), false, true, Vec3{-1, -1, 0}, Vec3{25, 1, 0});
    int selected = 0;
    for (int i = 0; i < 5; ++i) selected += f.at(i).selected;
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(f.at(4).selected, 1);
    EXPECT_EQ(f.doc->stretch_window_set, 0);

    Doc t;
    const int32_t locked = layer_ensure(t.d(), "LOCKED", 1);
    t.d()->layers[locked].locked = 1;
    entity_list_append(t.space(), line(Vec3{0, 0, 0}, Vec3{5, 0, 0}, locked, false));
    // Cutting edges for TRIM are only read, so they may lie on a locked layer. The lock itself has
    // to be in place again once the selection is done.
    set_command(t.doc.get(), "TRIM", 0);
    doc_select_window(t.doc.get(), true, false, Vec3{-1, -1, 0}, Vec3{1, 1, 0});
    EXPECT_EQ(t.at(0).selected, 1);
    EXPECT_EQ(t.d()->layers[locked].locked, 1);
    set_command(t.doc.get(), "MOVE", 0);
    // The selection left by TRIM is cleared, or it would hide that MOVE doesn't pick up entities
    // on a locked layer.
    t.at(0).selected = 0;
    doc_select_window(t.doc.get(), true, false, Vec3{-1, -1, 0}, Vec3{1, 1, 0});
    EXPECT_EQ(t.at(0).selected, 0);
}

TEST(Properties, CommonAndSetStyle)
{
    Doc f;
    Drawing *d = f.d();
    const int32_t a = layer_ensure(d, "A", 1), b = layer_ensure(d, "B", 2);
    StyleRecord extra = d->text_styles[0];
    str_copy_bounded(extra.name, kNameSize, "NOTES");
    // The copy becomes style 1, and the table then has two rows. This is why index 2 is refused
    // further down.
    d->text_styles[d->text_style_count++] = extra;
    EntityRecord text = entity_init(ENTITY_TEXT, a);
    entity_set_style(&text, "standard");
    text.selected = 1;
    entity_set_linetype(&text, "DASHED");
    entity_list_append(f.space(), text);
    entity_list_append(f.space(), line(Vec3{0, 0, 0}, Vec3{1, 0, 0}, b));
    // The result is the index of the shared style, here 0 for STANDARD. It is -1 when no selected
    // entity has such a property, as with no dimension selected, and -2 when the values differ, as
    // with layers A and B.
    EXPECT_EQ(selection_common_style(f.doc.get(), PROPERTY_TEXT_STYLE), 0);
    EXPECT_EQ(selection_common_style(f.doc.get(), PROPERTY_DIM_STYLE), -1);
    EXPECT_EQ(selection_common_style(f.doc.get(), PROPERTY_LAYER), -2);
    EntityRecord other = text;
    entity_set_style(&other, "STANDARD");
    entity_list_append(f.space(), other);
    EXPECT_EQ(selection_common_style(f.doc.get(), PROPERTY_TEXT_STYLE), 0) << "names differing in case agree";

    char msg[256];
    // 3 is not one of the known properties, and the check has to catch it before anything is
    // changed.
    EXPECT_FALSE(selection_set_style(f.doc.get(), 3, 0, msg, sizeof msg));
    EXPECT_STREQ(msg, "Invalid property selection.");
    EXPECT_FALSE(selection_set_style(f.doc.get(), PROPERTY_TEXT_STYLE, 2, msg, sizeof msg));
    ASSERT_TRUE(selection_set_style(f.doc.get(), PROPERTY_TEXT_STYLE, 1, msg, sizeof msg)) << msg;
    EXPECT_STREQ(f.at(0).style, "NOTES");
    // Setting a property also puts the linetype back to BYLAYER, so the DASHED given above is
    // gone.
    EXPECT_STREQ(f.at(0).linetype, "BYLAYER");
    EXPECT_STREQ(f.at(1).style, "STANDARD") << "the LINE has no text style";
    EXPECT_EQ(f.doc->undo.undo_count, 1);
    // The same style a second time changes nothing. That is reported as a failure and adds no undo
    // step.
    EXPECT_FALSE(selection_set_style(f.doc.get(), PROPERTY_TEXT_STYLE, 1, msg, sizeof msg));
    EXPECT_STREQ(msg, "No editable objects with a different value.");
    EXPECT_EQ(f.doc->undo.undo_count, 1);

    drawing_clear_selection(d);
    // With an empty selection, the call sets the current layer for new entities instead. No entity
    // changes, so the undo count stays, and the common layer then reads back as the current one.
    ASSERT_TRUE(selection_set_style(f.doc.get(), PROPERTY_LAYER, b, msg, sizeof msg));
    EXPECT_EQ(d->current_layer, b);
    EXPECT_EQ(f.doc->undo.undo_count, 1);
    EXPECT_EQ(selection_common_style(f.doc.get(), PROPERTY_LAYER), b);

    entity_set_linetype(&f.at(0), "XYLAYER");
    add_block(d, "BL", {line(Vec3{0, 0, 0}, Vec3{1, 0, 0}, 0, false)});
    // The reset has to reach entities inside block definitions as well as those in the drawing
    // itself.
    entity_set_linetype(&d->blocks[0].entities.items[0], "HIDDEN");
    drawing_reset_linetypes(d);
    EXPECT_STREQ(f.at(0).linetype, "BYLAYER");
    EXPECT_STREQ(d->blocks[0].entities.items[0].linetype, "BYLAYER");
}

TEST(Properties, MatchpropOneUndoForARun)
{
    Doc f;
    Drawing *d = f.d();
    const int32_t a = layer_ensure(d, "A", 1), b = layer_ensure(d, "B", 2), off = layer_ensure(d, "OFF", 3);
    d->layers[off].on = 0;
    EntityRecord src = entity_init(ENTITY_TEXT, a);
    src.colour = 1;
    // The height and text style differ from the defaults, so a text target shows whether they were
    // copied. The LINE target must ignore them.
    src.text_height = 7;
    entity_set_style(&src, "NOTES");
    entity_set_linetype(&src, "DASHED");
    keep(&src, "TEXT", 0x50);
    // DXF group 420 holds a true colour as a decimal number, and it takes precedence over the
    // colour index 1. The target therefore ends up with the flag plus 255, not with 1.
    dxf_groups_push(&src.preserved->groups, 420, "255");
    entity_list_append(f.space(), src);
    EntityRecord target_line = line(Vec3{0, 0, 0}, Vec3{1, 0, 0}, b, false);
    keep(&target_line, "LINE", 0x51);
    dxf_groups_push(&target_line.preserved->groups, 420, "65280");
    dxf_groups_push(&target_line.preserved->groups, 430, "GREEN");
    entity_list_append(f.space(), target_line);
    entity_list_append(f.space(), entity_init(ENTITY_TEXT, b));
    entity_list_append(f.space(), line(Vec3{0, 0, 0}, Vec3{1, 0, 0}, off, false));
    // At step 1 the source is already chosen, and target_entity holds its index in the list.
    set_command(f.doc.get(), "MATCHPROP", 1);
    f.doc->target_entity = 0;
    f.at(0).selected = 1;
    // Three targets are picked one after another in the same run. The first change records the
    // undo step, and the later ones join it.
    matchprop_apply(f.doc.get(), 1);
    matchprop_apply(f.doc.get(), 2);
    matchprop_apply(f.doc.get(), 3);
    EXPECT_EQ(f.doc->undo.undo_count, 1);
    EXPECT_EQ(f.at(0).selected, 0);
    EXPECT_EQ(f.at(1).layer, a);
    EXPECT_EQ(f.at(1).colour, kTrueColourFlag + 255);
    EXPECT_STREQ(f.at(1).linetype, "BYLAYER");
    EXPECT_STREQ(f.at(1).style, "STANDARD");
    EXPECT_EQ(f.at(1).preserved->groups.count, 2u) << "true colour and colour name groups removed";
    EXPECT_STREQ(f.at(2).style, "NOTES");
    EXPECT_EQ(f.at(2).text_height, 7);
    EXPECT_EQ(f.at(3).layer, off) << "a layer that is off is not changed";

    // Entities moved into a block: the stored source index follows its entity.
    f.at(1).selected = 1;
    // The source is now the text at index 2. The line at index 1 goes into the block and leaves
    // the list, so the text slides to index 1 and the stored index has to follow.
    f.doc->target_entity = 2;
    char msg[256];
    ASSERT_TRUE(doc_block_define(f.doc.get(), "GROUPED", msg, sizeof msg, Vec3{0, 0, 0})) << msg;
    EXPECT_EQ(f.doc->target_entity, 1);
    EXPECT_STREQ(f.at(1).style, "NOTES");
    f.at(0).selected = 1;
    // Here the stored index names the very entity that goes into the block. It has no place in the
    // list any more, so the index becomes -1.
    f.doc->last_dimension = 0;
    ASSERT_TRUE(doc_block_define(f.doc.get(), "MORE", msg, sizeof msg, Vec3{0, 0, 0})) << msg;
    EXPECT_EQ(f.doc->last_dimension, -1);
}

TEST(Grips, PointsAndMoves)
{
    Doc f;
    Drawing *d = f.d();
    EntityRecord l = line(Vec3{0, 0, 0}, Vec3{10, 0, 0});
    Vec3 g[8];
    // A line's grips are start, end and midpoint. Dragging the midpoint from (5, 0) to (5, 5)
    // shifts the whole line by 5 in y, while an end grip moves that end alone.
    ASSERT_EQ(entity_grip_points(d, &l, g, 8), 3u);
    EXPECT_EQ(g[2].x, 5);
    ASSERT_TRUE(entity_grip_move(d, &l, 2, Vec3{5, 5, 0}));
    EXPECT_EQ(l.p0.y, 5);
    EXPECT_EQ(l.p1.x, 10);
    // A grip index past the last one and a point that is not finite are both refused, and the line
    // keeps its values.
    EXPECT_FALSE(entity_grip_move(d, &l, 3, Vec3{0, 0, 0}));
    EXPECT_FALSE(entity_grip_move(d, &l, 0, Vec3{INFINITY, 0, 0}));
    EXPECT_EQ(l.p0.x, 0);

    EntityRecord arc = entity_init(ENTITY_ARC, 0);
    arc.radius = 5;
    arc.start_angle = 0;
    arc.sweep = M_PI / 2;
    EntityRecord a1 = arc;
    // Grip 3 is the arc's end. The new point sets the radius to its distance from the centre, 10,
    // and the sweep to the angle from the start: (0, -10) lies at 270 degrees, or 3 pi / 2.
    ASSERT_TRUE(entity_grip_move(d, &a1, 3, Vec3{0, -10, 0}));
    EXPECT_NEAR(a1.radius, 10, 1e-12);
    EXPECT_NEAR(a1.sweep, 3 * M_PI / 2, 1e-12);
    EntityRecord a2 = arc;
    // The start is dragged onto the end at 90 degrees. The sweep would be 0 there, and a full turn
    // is taken instead so that the arc does not vanish.
    ASSERT_TRUE(entity_grip_move(d, &a2, 1, Vec3{0, 5, 0}));
    EXPECT_NEAR(a2.start_angle, M_PI / 2, 1e-12);
    EXPECT_NEAR(a2.sweep, 2 * M_PI, 1e-12);
    // With a capacity of 0 nothing is written and the count still comes back, so a null array is
    // allowed.
    EXPECT_EQ(entity_grip_points(d, &arc, nullptr, 0), 4u);

    EntityRecord mesh = entity_init(ENTITY_MESH, 0);
    entity_set_vertex_count(&mesh, 6);
    // Two triangles share an edge, with each shared corner stored twice: 1 and 3 are the same
    // point, as are 2 and 5. Moving grip 1 must take vertex 3 along, or the mesh would tear. The w
    // value is kept.
    const Vertex4 v[6] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}};
    for (int i = 0; i < 6; ++i) mesh.vertices[i] = v[i];
    ASSERT_TRUE(entity_grip_move(d, &mesh, 1, Vec3{2, 0, 3}));
    EXPECT_EQ(mesh.vertices[3].z, 3);
    EXPECT_EQ(mesh.vertices[1].x, 2);
    EXPECT_EQ(mesh.vertices[3].w, 1);
    entity_destroy(&mesh);

    EntityRecord vp = entity_init(ENTITY_VIEWPORT, 0);
    vp.p0 = Vec3{50, 25, 0};
    vp.side.edit()->vp_width = 100;
    vp.side.edit()->vp_height = 50;
    vp.side.edit()->view_height = 10;
    vp.side.edit()->vp_id = 2;
    ASSERT_EQ(entity_grip_points(d, &vp, g, 8), 5u);
    // The viewport covers (0, 0) to (100, 50). Dragging its upper right corner keeps the opposite
    // one, so the size becomes 120 by 70 and the centre (60, 35). The view height grows with the
    // height, 10 * 70 / 50 = 14, which keeps the drawing scale.
    ASSERT_TRUE(entity_grip_move(d, &vp, 3, Vec3{120, 70, 0}));
    EXPECT_EQ(vp.side->vp_width, 120);
    EXPECT_EQ(vp.side->vp_height, 70);
    EXPECT_EQ(vp.p0.x, 60);
    EXPECT_EQ(vp.p0.y, 35);
    EXPECT_NEAR(vp.side->view_height, 14, 1e-12);
    // The viewport with id 1 offers no grips at all.
    vp.side.edit()->vp_id = 1;
    EXPECT_EQ(entity_grip_points(d, &vp, g, 8), 0u);
    entity_destroy(&vp);

    EntityRecord c = entity_init(ENTITY_CIRCLE, 0);
    c.radius = 2;
    ASSERT_EQ(entity_grip_points(d, &c, g, 8), 5u);
    EXPECT_NEAR(g[2].y, 2, 1e-12);
    // The grips are the centre and four points on the circle, of which 4 is the lowest. Dragging
    // one of these sets the radius to its distance from the centre, here 7.
    ASSERT_TRUE(entity_grip_move(d, &c, 4, Vec3{0, -7, 0}));
    EXPECT_EQ(c.radius, 7);

    EntityRecord img = entity_init(ENTITY_IMAGE, 0);
    img.p1 = Vec3{4, 0, 0};
    img.p2 = Vec3{0, 2, 0};
    // p1 and p2 are the image's edge vectors from the corner p0. Dragging the opposite corner to
    // (8, 6) sets their lengths to 8 and 6 and leaves p0 in place.
    ASSERT_TRUE(entity_grip_move(d, &img, 2, Vec3{8, 6, 0}));
    EXPECT_NEAR(img.p1.x, 8, 1e-12);
    EXPECT_NEAR(img.p2.y, 6, 1e-12);
    EXPECT_FALSE(entity_grip_move(d, &img, 1, Vec3{0, 6, 0}));
}

TEST(Grips, GripEditAndViewportAtPoint)
{
    Doc f;
    Drawing *d = f.d();
    const int32_t off = layer_ensure(d, "OFF", 1);
    d->layers[off].on = 0;
    entity_list_append(f.space(), line(Vec3{0, 0, 0}, Vec3{10, 0, 0}, 0, false));
    entity_list_append(f.space(), line(Vec3{0, 0, 0}, Vec3{10, 0, 0}, off, false));
    const uint64_t handle = f.at(0).handle;
    // Refused in turn: an entity on a layer that is off, a fourth grip on a line, and an index
    // beyond the list. None of them may record an undo step.
    EXPECT_FALSE(grip_edit(f.doc.get(), 1, 0, Vec3{1, 1, 0}));
    EXPECT_FALSE(grip_edit(f.doc.get(), 0, 3, Vec3{1, 1, 0}));
    EXPECT_FALSE(grip_edit(f.doc.get(), 5, 0, Vec3{1, 1, 0}));
    EXPECT_EQ(f.doc->undo.undo_count, 0);
    ASSERT_TRUE(grip_edit(f.doc.get(), 0, 1, Vec3{3, 4, 0}));
    EXPECT_EQ(f.at(0).p1.y, 4);
    EXPECT_EQ(f.at(0).handle, handle);
    EXPECT_EQ(f.doc->undo.undo_count, 1);

    for (int i = 0; i < 2; ++i) {
        EntityRecord vp = entity_init(ENTITY_VIEWPORT, 0);
        // The viewports follow the two lines at list positions 2 and 3, and cover x 0 to 100 and
        // 10 to 110. Both contain x = 55, where the later one wins; x = 2 lies only in the first.
        vp.p0 = Vec3{50.0 + i * 10, 25, 0};
        vp.side.edit()->vp_width = 100;
        vp.side.edit()->vp_height = 50;
        vp.side.edit()->vp_id = 2 + i;
        entity_list_append(f.space(), vp);
    }
    f.doc->view_scale = 1;
    EXPECT_EQ(viewport_at_point(f.doc.get(), 55, 25), 3);
    EXPECT_EQ(viewport_at_point(f.doc.get(), 2, 25), 2);
    EXPECT_EQ(viewport_at_point(f.doc.get(), 500, 25), -1);
}

TEST(Stretch, DimensionsAndPointLikeEntities)
{
    Drawing d;
    drawing_init(&d);
    EntityRecord dim = entity_init(ENTITY_DIMENSION, 0);
    dim.p0 = Vec3{0, 0, 0};
    dim.p1 = Vec3{10, 0, 0};
    dim.p2 = Vec3{10, 5, 0};
    // Every point except p0 lies in the window, but not all may follow. def_point2 is the text's
    // place and moves because text_moved is set; def_point1 stays, since this dimension is neither
    // angular nor arc-length.
    dim.side.edit()->def_point2 = Vec3{10, 6, 0};
    dim.text_moved = 1;
    dim.side.edit()->def_point1 = Vec3{10, 7, 0};
    dim.selected = 1;
    entity_list_append(&d.entities, dim);
    EntityRecord text = entity_init(ENTITY_TEXT, 0);
    text.p0 = Vec3{11, 1, 0};
    text.selected = 1;
    entity_list_append(&d.entities, text);
    EntityRecord circle = entity_init(ENTITY_CIRCLE, 0);
    circle.p0 = Vec3{0, 0, 0};
    circle.radius = 20;
    circle.selected = 1;
    entity_list_append(&d.entities, circle);
    const double window[4] = {9, -1, 12, 8};
    // The dimension and the text change. The circle is selected too but its centre is outside, so
    // it isn't counted.
    EXPECT_EQ(selection_stretch(&d, window, 0, Vec3{1, 0, 0}), 2u);
    const EntityRecord &s = d.entities.items[0];
    EXPECT_EQ(s.p0.x, 0);
    EXPECT_EQ(s.p1.x, 11);
    EXPECT_EQ(s.p2.x, 11);
    EXPECT_EQ(s.side->def_point2.x, 11) << "moved text point follows";
    EXPECT_EQ(s.side->def_point1.x, 10) << "arc point only for angular and arc-length kinds";
    EXPECT_EQ(d.entities.items[1].p0.x, 12);
    EXPECT_EQ(d.entities.items[2].p0.x, 0);
    // Front view: the window is in (x, z).
    const double front[4] = {10.5, -1, 12, 1};
    // The first stretch left the text at x = 12, exactly on the window's edge, and it still counts
    // as inside. In this view the y values play no part, so the dimension's points at x = 11 are
    // inside as well.
    EXPECT_EQ(selection_stretch(&d, front, 2, Vec3{0, 0, 3}), 2u);
    EXPECT_EQ(d.entities.items[1].p0.z, 3);
    drawing_free(&d);
}
