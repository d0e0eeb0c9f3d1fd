// TRIM and EXTEND against the edges of the target's plane.
#include <gtest/gtest.h>

#include <cmath>

#include "model/pline_fit.h"
#include "ops/trim_extend.h"
#include "ops_support.h"

using namespace opstest;

namespace {

// The tests compare these texts whole with what trim_extend writes, so a change of wording there
// has to be made here too. The third argument chooses the operation: 1 trims and can give the
// first text, 0 extends and can give the second.
const char kNoCut[] = "No cutting intersection around the picked portion.";
const char kNoRef[] = "No reference beyond this endpoint; closed polylines cannot be extended.";

// The record is adjusted before it is appended: the selection is cleared, so a test that wants
// selected edges must mark them afterwards, and an all-zero normal becomes +Z, so the entity has a
// plane.
void add(Doc &t, EntityRecord e)
{
    e.selected = 0;
    if (e.normal.x == 0 && e.normal.y == 0 && e.normal.z == 0) e.normal = {0, 0, 1};
    entity_list_append_new(t.space(), e);
}

EntityRecord circle(Vec3 c, double r)
{
    EntityRecord e = entity_init(ENTITY_CIRCLE, 0);
    e.p0 = c;
    e.radius = r;
    return e;
}

}  // namespace

TEST(TrimExtend, TrimLineBetweenCutters)
{
    // Pick 5 lies between the cutters at 3 and 7, so the middle goes and two pieces stay. Pick 8
    // lies past the last cut, so the tail from 7 to 10 goes and one piece stays.
    for (double pick : {5.0, 8.0}) {
        Doc t;
        t.doc->trim_all_edges = 1;
        add(t, line({0, 0, 0}, {10, 0, 0}));
        add(t, line({3, -1, 0}, {3, 1, 0}));
        add(t, line({7, -1, 0}, {7, 1, 0}));
        add(t, line({10, -1, 0}, {10, 1, 0}));  // touches the end: no cut
        // Both values are read before the call because the trim raises the revision, while the
        // first piece must keep its handle.
        const uint64_t handle = t.at(0).handle, revision = t.doc->revision;
        char msg[128];
        ASSERT_TRUE(trim_extend(t.doc.get(), 0, 1, msg, sizeof msg, {pick, 0, 0})) << msg;
        EXPECT_EQ(t.at(0).handle, handle);
        EXPECT_NEAR(t.at(0).p0.x, 0, 1e-12);
        // Splitting the line in two still counts as one change: one revision and one undo entry
        // cover the shortened line and the appended piece.
        EXPECT_EQ(t.doc->revision, revision + 1);
        EXPECT_EQ(t.doc->undo.undo_count, 1);
        if (pick == 5.0) {
            EXPECT_NEAR(t.at(0).p1.x, 3, 1e-12);
            // Four entities were added; the piece from 7 to 10 is appended as the fifth, at index
            // 4, with a handle of its own.
            ASSERT_EQ(t.space()->count, 5u);
            EXPECT_NEAR(t.at(4).p0.x, 7, 1e-12);
            EXPECT_NEAR(t.at(4).p1.x, 10, 1e-12);
            EXPECT_NE(t.at(4).handle, handle);
        } else {
            EXPECT_NEAR(t.at(0).p1.x, 7, 1e-12);
            // Nothing is left beyond the cut at 7, so no piece is appended and the count stays at
            // four.
            EXPECT_EQ(t.space()->count, 4u);
        }
    }
}

TEST(TrimExtend, CirclesRectanglesAndRefusals)
{
    char msg[128];
    {
        Doc t;
        t.doc->trim_all_edges = 1;
        add(t, circle({0, 0, 0}, 5));
        // This line starts inside the circle, so it crosses once, at (4, 3). One cut does not
        // bound a portion of a closed curve, and the trim is refused without leaving an undo
        // entry.
        add(t, line({0, 3, 0}, {10, 3, 0}));
        EXPECT_FALSE(trim_extend(t.doc.get(), 0, 1, msg, sizeof msg, {0, 5, 0}));
        EXPECT_STREQ(msg, kNoCut);
        EXPECT_EQ(t.doc->undo.undo_count, 0);
        // The second line adds the crossing at (-4, 3), since 4 squared plus 3 squared is 5
        // squared. The picked top of the circle now lies between two cuts.
        add(t, line({-10, 3, 0}, {0, 3, 0}));
        EXPECT_FALSE(trim_extend(t.doc.get(), 0, 0, msg, sizeof msg, {0, 5, 0}));
        EXPECT_STREQ(msg, kNoRef);
        ASSERT_TRUE(trim_extend(t.doc.get(), 0, 1, msg, sizeof msg, {0, 5, 0})) << msg;
        EXPECT_EQ(t.at(0).type, ENTITY_ARC);
        // The arc keeps the part below the cuts: from the upper-left cut round to the upper-right one.
        EXPECT_NEAR(t.at(0).start_angle, std::atan2(3, -4), 1e-9);
        // atan2(3, 4) is about 0.6435, so the removed top spans 3.1416 - 1.2870 = 1.8546 and the
        // kept arc sweeps 6.2832 - 1.8546 = 4.4286 radians.
        EXPECT_NEAR(t.at(0).sweep, 2 * M_PI - (M_PI - 2 * std::atan2(3, 4)), 1e-9);
    }
    {
        Doc t;
        // With all edges off, the cutters are the entities marked as selected further down.
        t.doc->trim_all_edges = 0;
        EntityRecord r = polyline({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}, {0, 10, 0, 0}}, true);
        // The polyline gets fit data so that the last check of this block means something: once
        // the trim has changed the vertices, the pointer must be null.
        r.fit = static_cast<PlineFitData *>(mem_alloc_checked(sizeof(PlineFitData)));
        *r.fit = PlineFitData{};
        r.fit->mode = 1;
        add(t, r);
        EntityRecord c1 = line({3, -1, 0}, {3, 1, 0}), c2 = line({7, -1, 0}, {7, 1, 0});
        add(t, c1);
        add(t, c2);
        // The flags are set on the stored entities because add() clears them on the way in.
        t.at(1).selected = t.at(2).selected = 1;
        ASSERT_TRUE(trim_extend(t.doc.get(), 0, 1, msg, sizeof msg, {5, 0, 0})) << msg;
        const EntityRecord &p = t.at(0);
        EXPECT_FALSE(p.closed);
        ASSERT_EQ(p.vertex_count, 6u);
        // The opened polyline starts at the cut after the pick, keeps its direction round the four
        // corners and ends at the cut before the pick: four corners and two cuts make six
        // vertices.
        const double want[6][2] = {{7, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {3, 0}};
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(p.vertices[i].x, want[i][0], 1e-9) << i;
            EXPECT_NEAR(p.vertices[i].y, want[i][1], 1e-9) << i;
        }
        EXPECT_EQ(p.fit, nullptr);
    }
    {
        Doc t;
        add(t, polyline({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}}, true));
        EXPECT_FALSE(trim_extend(t.doc.get(), 0, 0, msg, sizeof msg, {5, 0, 0}));
        EXPECT_STREQ(msg, kNoRef);
        // The drawing holds one entity, so index 4 names none and is answered like a pick of the
        // wrong kind.
        EXPECT_FALSE(trim_extend(t.doc.get(), 4, 0, msg, sizeof msg, {5, 0, 0}));
        EXPECT_STREQ(msg, "Pick a line, polyline or arc.");
        // The lock comes last because it stays set on this document. There is no cutter here
        // either, yet the layer message is the one given.
        t.d()->layers[0].locked = 1;
        EXPECT_FALSE(trim_extend(t.doc.get(), 0, 1, msg, sizeof msg, {5, 0, 0}));
        EXPECT_STREQ(msg, "The entity layer is hidden or locked.");
    }
}

TEST(TrimExtend, ExtendToNearestEdge)
{
    char msg[128];
    Doc t;
    t.doc->trim_all_edges = 1;
    add(t, line({0, 0, 0}, {10, 0, 0}));
    // The farther edge is added first, so the result at 12 shows that distance decides and not the
    // order in the list.
    add(t, line({15, -1, 0}, {15, 1, 0}));
    add(t, line({12, -1, 0}, {12, 1, 0}));
    add(t, line({-5, 1, 0}, {5, 1, 0}));  // parallel
    ASSERT_TRUE(trim_extend(t.doc.get(), 0, 0, msg, sizeof msg, {9, 0, 0})) << msg;
    EXPECT_NEAR(t.at(0).p1.x, 12, 1e-12);
    EXPECT_NEAR(t.at(0).p0.x, 0, 1e-12);
    // A pick at x = 1 chooses the left end. Nothing crosses the line's path at negative x, so
    // there is no reference on that side.
    EXPECT_FALSE(trim_extend(t.doc.get(), 0, 0, msg, sizeof msg, {1, 0, 0}));
    EXPECT_STREQ(msg, kNoRef);

    // An arc reaching an edge beyond its end; a polyline's last segment.
    Doc a;
    a.doc->trim_all_edges = 1;
    EntityRecord arc = entity_init(ENTITY_ARC, 0);
    arc.radius = 5;
    arc.sweep = M_PI / 2;
    add(a, arc);
    // The quarter arc ends at (0, 5). Carried on round the origin it meets this edge at (-5, 0),
    // which makes the sweep a half turn.
    add(a, line({-10, 0, 0}, {0, 0, 0}));
    add(a, polyline({{20, 0, 0, 0}, {25, 0, 0, 0}}, false));
    add(a, line({30, -1, 0}, {30, 1, 0}));
    ASSERT_TRUE(trim_extend(a.doc.get(), 0, 0, msg, sizeof msg, {0, 5, 0})) << msg;
    EXPECT_NEAR(a.at(0).sweep, M_PI, 1e-9);
    // The pick at 24 is nearest the end at 25, so that vertex itself moves to 30.
    ASSERT_TRUE(trim_extend(a.doc.get(), 2, 0, msg, sizeof msg, {24, 0, 0})) << msg;
    EXPECT_NEAR(a.at(2).vertices[1].x, 30, 1e-9);
}

TEST(TrimExtend, PickHonoursLocksUnlessIgnored)
{
    Doc t;
    add(t, line({0, 0, 0}, {10, 0, 0}));
    t.doc->view_scale = 1;
    t.d()->layers[0].locked = 1;
    EXPECT_EQ(document_pick_entity(t.doc.get(), 0, {5, 0.1, 0}), -1);
    EXPECT_EQ(document_pick_entity(t.doc.get(), 1, {5, 0.1, 0}), 0);
    // Ignoring locks must leave no trace: the layer is still locked after the second pick.
    EXPECT_EQ(t.d()->layers[0].locked, 1);
}

TEST(TrimExtend, EllipsesAndBlockEdges)
{
    char msg[128];
    Doc t;
    t.doc->trim_all_edges = 1;
    EntityRecord e = entity_init(ENTITY_ELLIPSE, 0);
    // The two points hold the half axes as vectors: 10 along x and 5 along y.
    e.p1 = {10, 0, 0};
    e.p2 = {0, 5, 0};
    e.sweep = 2 * M_PI;
    add(t, e);
    EXPECT_FALSE(trim_extend(t.doc.get(), 0, 0, msg, sizeof msg, {10, 0, 0}));
    EXPECT_STREQ(msg, "Choose a planar line, polyline or circular arc.");
    // This cutter meets the ellipse at (0, 5) and (0, -5), parameters pi/2 and 3 pi/2. The pick at
    // (10, 0) removes the right half, leaving a sweep of pi from pi/2.
    add(t, line({0, -8, 0}, {0, 8, 0}));
    ASSERT_TRUE(trim_extend(t.doc.get(), 0, 1, msg, sizeof msg, {10, 0, 0})) << msg;
    EXPECT_EQ(t.at(0).type, ENTITY_ELLIPSE);
    EXPECT_NEAR(t.at(0).start_angle, M_PI / 2, 1e-9);
    EXPECT_NEAR(t.at(0).sweep, M_PI, 1e-9);

    // A block's lines cut through the walk; TEXT never does.
    Doc b;
    b.doc->trim_all_edges = 1;
    add_block(b.d(), "POST", {line({0, -1, 0}, {0, 1, 0})});
    add(b, line({0, 0, 0}, {10, 0, 0}));
    EntityRecord ins = insert("POST", {4, 0, 0}, false);
    entity_list_append_new(b.space(), ins);
    EntityRecord text = entity_init(ENTITY_TEXT, 0);  // a text standing across the line at x = 6
    text.p0 = {6, -0.5, 0};
    text.text_height = 1;
    text.rotation = 90;
    entity_set_text(&text, "WALL");
    add(b, text);
    ASSERT_TRUE(trim_extend(b.doc.get(), 0, 1, msg, sizeof msg, {8, 0, 0})) << msg;
    // Going left from the pick at 8, the text at 6 comes before the block's line at 4. An end at 4
    // therefore shows both that the text was passed over and that the block's line did cut.
    EXPECT_NEAR(b.at(0).p1.x, 4, 1e-9);
}
