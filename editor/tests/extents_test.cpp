// Drawing extents through the walk and from entity boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/kept_records.h"
#include "render_recorder.h"
#include "view/extents.h"

namespace {

// Checks the bounding box of a drawing computed in two ways: by walking what would be drawn, and
// by projecting the boxes of the entities. The tests build small drawings in memory, ask both
// forms and compare them with boxes worked out by hand through expect_box. That helper first
// requires that the box holds a point, since the limits of an empty box mean nothing. Its
// tolerance is 0 where the result must be exact and larger where curves or projection bring
// rounding.
void expect_box(const Box2 &b, double x0, double y0, double x1, double y1, double tol, const char *what)
{
    ASSERT_TRUE(b.has_point) << what;
    EXPECT_NEAR(b.xmin, x0, tol) << what;
    EXPECT_NEAR(b.ymin, y0, tol) << what;
    EXPECT_NEAR(b.xmax, x1, tol) << what;
    EXPECT_NEAR(b.ymax, y1, tol) << what;
}

TEST(DrawingExtents, EmptyTextCircleAndIsometricCube)
{
    TestDrawing empty;
    EXPECT_FALSE(drawing_extents(&empty.d, false).has_point);
    EXPECT_FALSE(drawing_extents_view(&empty.d, true, 1).has_point);
    EXPECT_FALSE(drawing_projected_extents(&empty.d, 0).has_point);

    TestDrawing text;
    EntityRecord e = entity_init(ENTITY_TEXT, 0);
    entity_set_text(&e, "ABCD");
    text.add(e);
    expect_box(drawing_extents(&text.d, false), 0, 0, 9, 2.5, 1e-12, "text");

    TestDrawing circle;
    EntityRecord c = entity_init(ENTITY_CIRCLE, 0);
    c.radius = 10;
    circle.add(c);
    // The walk sees the circle as chords, so it gets a tolerance of 1e-3. The form below takes
    // centre and radius directly and must be exact.
    expect_box(drawing_extents(&circle.d, false), -10, -10, 10, 10, 1e-3, "circle");
    expect_box(drawing_projected_extents(&circle.d, 0), -10, -10, 10, 10, 0, "circle box");

    TestDrawing cube;
    for (int a = 0; a < 8; a++)
        for (int axis = 0; axis < 3; axis++) {
            // Bits 0, 1 and 2 of a are the x, y and z of a corner. An edge is drawn only from its
            // end at 0, which halves the 24 combinations to 12. Corner 5 is (1, 0, 1) and gives
            // just the edge to (1, 1, 1).
            if (a & (1 << axis))
                continue;
            Vec3 p{(double)(a & 1), (double)((a >> 1) & 1), (double)((a >> 2) & 1)};
            Vec3 q = p;
            (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = 1;
            cube.line(p, q);
        }
    ASSERT_EQ(cube.d.entities.count, 12u);
    // In the isometric view the cube is √2 wide and 4/√6 = 1.63299 high, with the origin at its
    // lowest point.
    expect_box(drawing_extents_view(&cube.d, false, 1), -0.70710678, 0, 0.70710678, 1.63299316, 1e-6, "cube");
    expect_box(drawing_projected_extents(&cube.d, 1), -0.70710678, 0, 0.70710678, 1.63299316, 1e-6, "cube box");
}

TEST(DrawingExtents, HiddenLayersInvisibleEntitiesAndDeepBlocks)
{
    TestDrawing t;
    int32_t off = layer_ensure(&t.d, "OFF", 1);
    t.d.layers[off].on = 0;
    t.line({0, 0, 0}, {1, 1, 0});
    t.line({5, 5, 0}, {6, 6, 0}, off);
    EntityRecord *hidden = t.line({-9, -9, 0}, {0, 0, 0});
    hidden->preserved = preserved_new("LINE");
    // Group 60 with value 1 makes the entity invisible. Its corner at (-9, -9) must stay out even
    // when hidden layers are included.
    dxf_groups_push(&hidden->preserved->groups, 60, "1");
    expect_box(drawing_extents(&t.d, false), 0, 0, 1, 1, 0, "visible");
    expect_box(drawing_extents(&t.d, true), 0, 0, 6, 6, 0, "with hidden layers");
    expect_box(drawing_projected_extents(&t.d, 0), 0, 0, 1, 1, 0, "projected");

    // 26 nested levels: the deepest line is beyond the limit of the projected form.
    TestDrawing deep;
    char name[16];
    // Block Lk holds only an insert of the next one, moved by 1 in x, and L26 holds the line. No
    // other geometry exists, so a box can come only from the innermost level.
    for (int k = 1; k <= 26; k++) {
        snprintf(name, sizeof name, "L%d", k);
        int32_t b = block_append(&deep.d, name, Vec3{0, 0, 0});
        if (k < 26) {
            snprintf(name, sizeof name, "L%d", k + 1);
            deep.add_to(b, make_insert(name, {1, 0, 0}));
        } else {
            deep.add_to(b, make_line({0, 0, 0}, {0, 1, 0}));
        }
    }
    deep.add(make_insert("L1", {0, 0, 0}));
    EXPECT_FALSE(drawing_projected_extents(&deep.d, 0).has_point);
    // Contents of the 24th block sit at depth 24, the deepest level that counts.
    entity_destroy(&deep.d.blocks[23].entities.items[0]);
    deep.d.blocks[23].entities.items[0] = make_line({0, 0, 0}, {0, 1, 0});
    expect_box(drawing_projected_extents(&deep.d, 0), 23, 0, 23, 1, 1e-12, "depth 24");
    expect_box(drawing_extents(&deep.d, false), 23, 0, 23, 1, 1e-12, "walk at depth 24");
}

TEST(DrawingExtents, InsertsBoxedThroughTheirBlockAndFallbacks)
{
    TestDrawing t;
    int32_t b = block_append(&t.d, "B", Vec3{0, 0, 0});
    t.add_to(b, make_line({0, 0, 0}, {2, 0, 0}));
    EntityRecord ins = make_insert("B", {10, 10, 0});
    // The line from 0 to 2 is stretched to 6 and moved by 10, so it runs from x 10 to 16 at y 10.
    ins.side.edit()->scale_x = 3;
    t.add(ins);
    EntityRecord text = entity_init(ENTITY_TEXT, 0);
    text.p0 = Vec3{-5, 0, 0};
    entity_set_text(&text, "A");
    t.add(text);
    expect_box(drawing_projected_extents(&t.d, 0), -5, 0, 16, 10, 1e-12, "projected");
    expect_box(drawing_extents(&t.d, false), -5, 0, 16, 10, 1e-12, "walk");
}

TEST(DrawingExtents, NonFinitePointsAreDropped)
{
    ExtentsQuery q{};
    double inf = std::numeric_limits<double>::infinity();
    extents_sink_segment(1, 0, 0, &q, Vec3{std::nan(""), 0, 0}, Vec3{inf, 1, 0});
    EXPECT_FALSE(q.box.has_point);
    // Points are judged one by one: the bad end is dropped whole, so its finite y of 1 does not
    // lower the box below 2.
    extents_sink_segment(1, 0, 0, &q, Vec3{1, 2, 0}, Vec3{-inf, 1, 0});
    expect_box(q.box, 1, 2, 1, 2, 0, "finite point only");
}

}  // namespace
