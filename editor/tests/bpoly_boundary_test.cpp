// Boundary search from a point: rectangles, circles, arcs, islands, splits, tolerances, limits.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ops/boundary.h"
#include "ops/hatch.h"
#include "ops_support.h"

using namespace opstest;

namespace {

// Draws the sides as four separate lines, corner to corner, so the search has to join them into a
// loop itself. No closed entity exists in the drawing.
void rect(Doc &t, double x0, double y0, double x1, double y1)
{
    entity_list_append_new(t.space(), line({x0, y0, 0}, {x1, y0, 0}));
    entity_list_append_new(t.space(), line({x1, y0, 0}, {x1, y1, 0}));
    entity_list_append_new(t.space(), line({x1, y1, 0}, {x0, y1, 0}));
    entity_list_append_new(t.space(), line({x0, y1, 0}, {x0, y0, 0}));
}

EntityRecord circle(Vec3 c, double r)
{
    EntityRecord e = entity_init(ENTITY_CIRCLE, 0);
    e.p0 = c;
    e.radius = r;
    e.normal = {0, 0, 1};
    return e;
}

// Shoelace sum: positive for counterclockwise vertices, negative for clockwise, which is why
// callers take the absolute value. For the 10 by 5 rectangle the cross products are 0, 50, 50 and
// 0, and half of 100 is 50. Sides count as straight.
double poly_area(const EntityRecord &e)
{
    double s = 0;
    for (uint64_t i = 0; i < e.vertex_count; ++i) {
        // The remainder leads the last vertex back to the first, so the closing side is included.
        // With no vertices the loop does not run and the area is 0.
        const Vertex4 &a = e.vertices[i], &b = e.vertices[(i + 1) % e.vertex_count];
        s += a.x * b.y - a.y * b.x;
    }
    return s / 2;
}

}  // namespace

TEST(BoundarySearch, ShapesGiveTheirVertexCounts)
{
    {
        Doc t;
        rect(t, 0, 0, 10, 5);
        EntityRecord out{};
        char msg[128];
        ASSERT_TRUE(boundary_from_point(t.doc.get(), &out, nullptr, msg, sizeof msg, {3, 2, 0})) << msg;
        // The first corner is not repeated at the end: four vertices and the closed flag describe
        // the rectangle.
        EXPECT_EQ(out.vertex_count, 4u);
        EXPECT_TRUE(out.closed);
        EXPECT_NEAR(std::fabs(poly_area(out)), 50, 1e-9);
        // The result is released before the same variable is passed to the next search.
        entity_destroy(&out);
        EXPECT_FALSE(boundary_from_point(t.doc.get(), &out, nullptr, msg, sizeof msg, {20, 2, 0}));
        EXPECT_STREQ(msg, "No closed area surrounds this point in the current plane.");
        // The point is inside the rectangle but only 5e-9 above its bottom side, which is near
        // enough to count as lying on it. The message therefore differs from the one for a point
        // outside.
        EXPECT_FALSE(boundary_from_point(t.doc.get(), &out, nullptr, msg, sizeof msg, {3, 5e-9, 0}));
        EXPECT_STREQ(msg, "Pick inside the area, away from its boundary.");
    }
    {
        Doc t;
        entity_list_append_new(t.space(), circle({1, 1, 0}, 4));
        EntityRecord out{};
        char msg[128];
        ASSERT_TRUE(boundary_from_point(t.doc.get(), &out, nullptr, msg, sizeof msg, {1, 1, 0})) << msg;
        // A full circle is returned as a polygon of 256 vertices.
        EXPECT_EQ(out.vertex_count, 256u);
        entity_destroy(&out);
    }
    {
        Doc t;
        EntityRecord arc = entity_init(ENTITY_ARC, 0);
        arc.radius = 10;
        arc.start_angle = 0;
        arc.sweep = M_PI / 2;
        arc.normal = {0, 0, 1};
        entity_list_append_new(t.space(), arc);
        entity_list_append_new(t.space(), line({0, 0, 0}, {10, 0, 0}));
        entity_list_append_new(t.space(), line({0, 0, 0}, {0, 10, 0}));
        EntityRecord out{};
        char msg[128];
        ASSERT_TRUE(boundary_from_point(t.doc.get(), &out, nullptr, msg, sizeof msg, {3, 3, 0})) << msg;
        // A quarter of the circle's 256 steps is 64 chords, which have 65 points. The corner at
        // the origin, where the two lines meet, makes 66.
        EXPECT_EQ(out.vertex_count, 66u);
        entity_destroy(&out);
    }
}

TEST(BoundarySearch, SplitsIslandsAndLenses)
{
    Doc t;
    rect(t, 0, 0, 20, 10);
    // The divider ends in the middle of the top and bottom sides, not at their corners, so those
    // sides have to be split there before either half can close.
    entity_list_append_new(t.space(), line({10, 10, 0}, {10, 0, 0}));
    entity_list_append_new(t.space(), circle({15, 5, 0}, 2));
    char msg[128];
    EntityRecord out{};
    EntityList islands{};
    ASSERT_TRUE(boundary_from_point(t.doc.get(), &out, &islands, msg, sizeof msg, {5, 5, 0})) << msg;
    // The left half is 10 by 10. The circle lies in the other half, so it must not be reported as
    // an island here.
    EXPECT_NEAR(std::fabs(poly_area(out)), 100, 1e-9);
    EXPECT_EQ(islands.count, 0u);
    entity_destroy(&out);
    // (11,1) is about 5.7 from the circle's centre, well outside its radius of 2. The outer loop
    // keeps its full area of 100, and the circle is returned separately as an island.
    ASSERT_TRUE(boundary_from_point(t.doc.get(), &out, &islands, msg, sizeof msg, {11, 1, 0})) << msg;
    EXPECT_NEAR(std::fabs(poly_area(out)), 100, 1e-9);
    ASSERT_EQ(islands.count, 1u);
    EXPECT_EQ(islands.items[0].vertex_count, 256u);
    entity_destroy(&out);
    entity_list_free(&islands);
    // From inside the circle the innermost loop wins, so the circle becomes the boundary and the
    // rectangle half around it is not returned.
    ASSERT_TRUE(boundary_from_point(t.doc.get(), &out, &islands, msg, sizeof msg, {15, 5, 0})) << msg;
    EXPECT_EQ(out.vertex_count, 256u);
    EXPECT_EQ(islands.count, 0u);
    entity_destroy(&out);

    // Hatch from the point between the rectangle half and the circle: two loops, flags 1 and 0.
    EntityRecord h{};
    ASSERT_TRUE(hatch_from_point(t.doc.get(), &h, msg, sizeof msg, {11, 1, 0})) << msg;
    ASSERT_EQ(h.hatch->loop_count, 2u);
    // The outer boundary comes first with flag 1 and the island follows with flag 0.
    EXPECT_EQ(h.hatch->loops[0].flag, 1);
    EXPECT_EQ(h.hatch->loops[1].flag, 0);
    entity_destroy(&h);

    Doc lens;
    // Two circles of radius 5 with centres 6 apart cross at (3,4) and (3,-4). The point (3,0) lies
    // in both, so the result must be their common lens.
    entity_list_append_new(lens.space(), circle({0, 0, 0}, 5));
    entity_list_append_new(lens.space(), circle({6, 0, 0}, 5));
    ASSERT_TRUE(boundary_from_point(lens.doc.get(), &out, nullptr, msg, sizeof msg, {3, 0, 0})) << msg;
    for (uint64_t i = 0; i < out.vertex_count; ++i) {
        // A vertex outside either circle would mean the loop had followed the wrong arc at a
        // crossing. The 1e-6 allows for rounding.
        EXPECT_LE(std::hypot(out.vertices[i].x, out.vertices[i].y), 5 + 1e-6);
        EXPECT_LE(std::hypot(out.vertices[i].x - 6, out.vertices[i].y), 5 + 1e-6);
    }
    entity_destroy(&out);
}

TEST(BoundarySearch, LayersLimitsAndBpolyCommit)
{
    Doc t;
    rect(t, 0, 0, 10, 10);
    char msg[128];
    EntityRecord out{};
    // The lock on the current layer is checked although the geometry surrounds the point, and the
    // search succeeds again once it is removed.
    t.d()->layers[0].locked = 1;
    EXPECT_FALSE(boundary_from_point(t.doc.get(), &out, nullptr, msg, sizeof msg, {5, 5, 0}));
    EXPECT_STREQ(msg, "Current layer must be visible and unlocked.");
    t.d()->layers[0].locked = 0;

    // A drawing without any usable edge gets its own message, different from that of a point no
    // loop surrounds.
    Doc empty;
    EXPECT_FALSE(bpoly_create(empty.doc.get(), msg, sizeof msg, {0, 0, 0}));
    EXPECT_STREQ(msg, "No boundary geometry in the current plane.");

    // The old count doubles as the index of the new polyline, since entities are appended. The
    // four lines stay in the drawing.
    const uint64_t before = t.space()->count, revision = t.doc->revision;
    ASSERT_TRUE(bpoly_create(t.doc.get(), msg, sizeof msg, {5, 5, 0})) << msg;
    ASSERT_EQ(t.space()->count, before + 1);
    EXPECT_EQ(t.at(before).type, ENTITY_POLYLINE);
    EXPECT_NE(t.at(before).handle, 0u);
    // The whole creation is one change: the revision rises by one, the drawing's stamp follows it,
    // and a single undo step is added.
    EXPECT_EQ(t.doc->revision, revision + 1);
    EXPECT_EQ(t.d()->change_stamp, t.doc->revision);
    EXPECT_EQ(t.doc->undo.undo_count, 1);

    // The 12001 separate vertical lines give more edges than the search accepts. It must refuse
    // with advice, not report that no area was found.
    Doc many;
    for (int i = 0; i < 12001; ++i)
        entity_list_append_new(many.space(), line({(double)i, 0, 0}, {(double)i, 1, 0}));
    EXPECT_FALSE(boundary_from_point(many.doc.get(), &out, nullptr, msg, sizeof msg, {0.5, 0.5, 0}));
    EXPECT_STREQ(msg, "Too many boundary edges; hide unrelated layers.");
}

TEST(BoundarySearch, BlocksLayersAndLargeDrawings)
{
    Doc t;
    add_block(t.d(), "FRAME",
              {line({0, 0, 0}, {4, 0, 0}), line({4, 0, 0}, {4, 4, 0}), line({4, 4, 0}, {0, 4, 0}),
               line({0, 4, 0}, {0, 0, 0})});
    // The frame runs from 0 to 4 in the block and is inserted at (10,10), so in the drawing it
    // spans 10 to 14. The search has to look inside inserts and apply their position.
    entity_list_append_new(t.space(), insert("FRAME", {10, 10, 0}));
    char msg[128];
    EntityRecord out{};
    ASSERT_TRUE(boundary_from_point(t.doc.get(), &out, nullptr, msg, sizeof msg, {12, 12, 0})) << msg;
    EXPECT_EQ(out.vertex_count, 4u);
    EXPECT_NEAR(std::fabs(poly_area(out)), 16, 1e-9);
    entity_destroy(&out);

    // A second layer: locked takes part, off does not.
    LayerRecord extra = t.d()->layers[0];
    str_copy_bounded(extra.name, sizeof extra.name, "EXTRA");
    // The array is enlarged by hand, which may move it. The new layer was therefore copied into a
    // local variable first, and the count is raised only after the entry is filled.
    t.d()->layers = static_cast<LayerRecord *>(mem_realloc_checked(t.d()->layers, 2 * sizeof(LayerRecord)));
    t.d()->layers[1] = extra;
    t.d()->layer_count = 2;
    rect(t, 11, 11, 13, 13);
    // Entity 0 is the insert and stays on the first layer. Only the four sides of the inner 2 by 2
    // square move to the second.
    for (uint64_t i = 1; i < t.space()->count; ++i) t.at(i).layer = 1;
    t.d()->layers[1].locked = 1;
    ASSERT_TRUE(boundary_from_point(t.doc.get(), &out, nullptr, msg, sizeof msg, {12, 12, 0})) << msg;
    // Area 4 shows that the inner square on the locked layer is used; a lock stops the search only
    // on the current layer.
    EXPECT_NEAR(std::fabs(poly_area(out)), 4, 1e-9);
    entity_destroy(&out);
    t.d()->layers[1].on = 0;
    ASSERT_TRUE(boundary_from_point(t.doc.get(), &out, nullptr, msg, sizeof msg, {12, 12, 0})) << msg;
    // With its layer off the inner square is ignored, and the frame of area 16 surrounds the point
    // again.
    EXPECT_NEAR(std::fabs(poly_area(out)), 16, 1e-9);
    entity_destroy(&out);

    // Start points up to 1e6 apart: the tolerance grows to 1e-3.
    Doc big;
    rect(big, 0, 0, 10, 10);
    entity_list_append_new(big.space(), line({1e6, 0, 0}, {1e6, 1, 0}));
    // 0.0009 is under the tolerance of 1e-3, so the point counts as lying on the bottom side. At
    // 0.002, below, it is clear of it.
    EXPECT_FALSE(boundary_from_point(big.doc.get(), &out, nullptr, msg, sizeof msg, {5, 0.0009, 0}));
    EXPECT_STREQ(msg, "Pick inside the area, away from its boundary.");
    ASSERT_TRUE(boundary_from_point(big.doc.get(), &out, nullptr, msg, sizeof msg, {5, 0.002, 0})) << msg;
    entity_destroy(&out);
}
