// Object snap: mode keywords, judging of candidates, the root finder and the snap kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "model/dim_geometry.h"
#include "model/kept_records.h"
#include "render_recorder.h"
#include "view/osnap.h"

namespace {

// Tests object snap from its parts up to whole searches. Mode words become a bit mask;
// osnap_consider() weighs one candidate after another against the best so far in an OsnapSearch;
// the root finder and arc helpers supply the geometry. osnap_find() then runs a search over a
// drawing with a mask, an aperture, a cursor and an optional base point. Many of the later tests
// ask for a single mode, so that no other kind of point can answer.
TEST(OsnapModes, KeywordLists)
{
    struct Row {
        const char *text;
        bool ok;
        // One bit for each mode: END 1, MID 2 and CEN 4 add up to 7, while TAN 128 and NEAR 256
        // give 384. NONE is a valid word with mask 0, unlike an empty text or bare separators,
        // which are refused.
        uint32_t mask;
    } rows[] = {{"end,mid", true, 3},   {"END MID CEN", true, 7}, {"PER", true, 64},   {"all", true, 511},
                {"NONE", true, 0},      {"ENDPOINTS", false, 0},  {"", false, 0},      {",  ,", false, 0},
                {" ALL", false, 0},     {"nearest, TANGENT", true, 384},
                {"ENDPOINTENDPOINTENDPOINTENDPOINTX", false, 0}};
    for (const Row &r : rows) {
        // A marker value: a refused text must leave the caller's mask as it was, even when the
        // parser has read part of the list.
        uint32_t mask = 12345;
        EXPECT_EQ(osnap_parse_modes(r.text, &mask), r.ok) << r.text;
        EXPECT_EQ(mask, r.ok ? r.mask : 12345u) << r.text;
    }
}

OsnapSearch plan_search(double aperture, uint32_t modes)
{
    OsnapSearch s;
    std::memset(&s, 0, sizeof s);
    // The best distance starts at the aperture, so the first candidate is already held to it. The
    // zeroed rest puts the cursor at the origin, which makes a candidate's x its distance.
    s.aperture = s.best_distance = aperture;
    s.modes = modes;
    return s;
}

TEST(OsnapJudging, TiesFollowPriority)
{
    OsnapSearch s = plan_search(10, 511);
    // Both candidates share one spot. INT came first and END must not displace it, so the order of
    // arrival alone does not decide.
    osnap_consider(&s, kSnapInt, Vec3{1, 0, 0});
    osnap_consider(&s, kSnapEnd, Vec3{1, 0, 0});
    EXPECT_EQ(s.result.kind, kSnapInt);

    s = plan_search(10, 511);
    osnap_consider(&s, kSnapMid, Vec3{1, 0, 0});
    // END is farther by 0.5e-9, which still counts as a tie, so its higher priority beats the
    // nearer MID.
    osnap_consider(&s, kSnapEnd, Vec3{1 + 0.5e-9, 0, 0});
    EXPECT_EQ(s.result.kind, kSnapEnd);

    s = plan_search(10, 511);
    osnap_consider(&s, kSnapMid, Vec3{1, 0, 0});
    // A gap of 2e-9 is a real difference: the nearer MID stays although END ranks higher.
    osnap_consider(&s, kSnapEnd, Vec3{1 + 2e-9, 0, 0});
    EXPECT_EQ(s.result.kind, kSnapMid);

    s = plan_search(2, 511);
    osnap_consider(&s, kSnapEnd, Vec3{2, 0, 0});  // exactly at the aperture
    EXPECT_TRUE(s.result.found);
    s = plan_search(2, 511);
    osnap_consider(&s, kSnapEnd, Vec3{2.001, 0, 0});
    // NaN fails every comparison, so a plain "farther than the best" test would let it through. It
    // has to be turned away explicitly or by a comparison that must hold.
    osnap_consider(&s, kSnapEnd, Vec3{NAN, 0, 0});
    osnap_consider(&s, kSnapEnd, Vec3{INFINITY, 0, 0});
    EXPECT_FALSE(s.result.found);
}

TEST(OsnapJudging, SearchOverADrawing)
{
    TestDrawing t;
    t.line({0, 0, 0}, {10, 0, 0});
    t.line({0, 0, 0}, {0, 10, 0});
    t.line({0, 20, 0}, {100, 20, 0});
    OsnapResult r;
    ASSERT_TRUE(osnap_find(&t.d, 0, nullptr, 255, &r, 1, Vec3{0.1, 0.1, 0}));
    EXPECT_EQ(r.kind, kSnapInt);  // one spot: INT beats END
    // 255 is every mode but NEAR. The cursor is far from the line's ends at x 0 and 100 and its
    // middle at 50, so only NEAR, added by 511, can find a point.
    EXPECT_FALSE(osnap_find(&t.d, 0, nullptr, 255, &r, 1, Vec3{30, 20.5, 0}));
    ASSERT_TRUE(osnap_find(&t.d, 0, nullptr, 511, &r, 1, Vec3{30, 20.5, 0}));
    EXPECT_EQ(r.kind, kSnapNear);
    EXPECT_NEAR(r.point.x, 30, 1e-12);
    EXPECT_NEAR(r.point.y, 20, 1e-12);

    // Invisible entities are no snap targets.
    EntityRecord hidden = entity_init(ENTITY_LINE, 0);
    hidden.p0 = Vec3{50, 50, 0};
    hidden.p1 = Vec3{60, 50, 0};
    hidden.preserved = (PreservedRecord *)calloc(1, sizeof(PreservedRecord));
    dxf_groups_push(&hidden.preserved->groups, 0, "LINE");
    // DXF group 60 with value 1 marks an entity as invisible.
    dxf_groups_push(&hidden.preserved->groups, 60, "1");
    t.add(hidden);
    EXPECT_FALSE(osnap_find(&t.d, 0, nullptr, 511, &r, 1, Vec3{50.2, 50, 0}));
    // Item 3 is the hidden line, added after the three others. Its groups are replaced by a single
    // 60 with value 0, which makes the same entity a target again.
    dxf_groups_free(&t.d.entities.items[3].preserved->groups);
    dxf_groups_push(&t.d.entities.items[3].preserved->groups, 60, "0");
    EXPECT_TRUE(osnap_find(&t.d, 0, nullptr, 511, &r, 1, Vec3{50.2, 50, 0}));

    // A layer that is off hides its entities, a locked one does not.
    int32_t off = layer_ensure(&t.d, "OFF", 1);
    t.d.layers[off].on = 0;
    t.line({200, 0, 0}, {210, 0, 0}, off);
    EXPECT_FALSE(osnap_find(&t.d, 0, nullptr, 511, &r, 1, Vec3{200, 0.5, 0}));
    // Switched on again before locking, so that the lock alone is on trial.
    t.d.layers[off].on = 1;
    t.d.layers[off].locked = 1;
    EXPECT_TRUE(osnap_find(&t.d, 0, nullptr, 511, &r, 1, Vec3{200, 0.5, 0}));
}

TEST(OsnapGeometry, PolynomialRoots)
{
    struct Row {
        const char *name;
        // Coefficients in ascending order, c[i] belonging to x^i: {-4, 2} is 2x - 4. n is the
        // degree, one less than the number of coefficients.
        double c[5];
        int n;
        // Distinct real roots, in ascending order. The double root at 1 counts once, giving 2 for
        // the cubic, and the all-zero polynomial reports none. With 1e-15 as leading coefficient
        // the equation is treated as x - 1, without the far root near -1e15.
        int count;
        double roots[4];
    } rows[] = {{"(x-1)(x-2)(x-3)(x-4)", {24, -50, 35, -10, 1}, 4, 4, {1, 2, 3, 4}},
                {"(x-1)^2(x+1)", {1, -1, -1, 1}, 3, 2, {-1, 1}},
                {"1e-15x^2+x-1", {-1, 1, 1e-15}, 2, 1, {1}},
                {"x^2+1", {1, 0, 1}, 2, 0, {}},
                {"2x-4", {-4, 2}, 1, 1, {2}},
                {"zero", {0, 0, 0}, 2, 0, {}}};
    for (const Row &r : rows) {
        double roots[4];
        int n = polynomial_real_roots(r.c, r.n, roots);
        ASSERT_EQ(n, r.count) << r.name;
        for (int i = 0; i < n; ++i) EXPECT_NEAR(roots[i], r.roots[i], 1e-12) << r.name;
    }
    double list[4];
    int32_t count = 0;
    // 1 + 1e-11 merges with 1. The values 1, 2, 3 and 4 then fill the list, so 5 must be dropped
    // instead of being written past its end.
    for (double v : {1.0, 1 + 1e-11, 2.0, 3.0, 4.0, 5.0}) root_list_add(list, &count, v);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(list[3], 4.0);
}

TEST(OsnapGeometry, ArcFramesAndContainment)
{
    OsnapPiece arc;
    std::memset(&arc, 0, sizeof arc);
    arc.is_arc = 1;
    arc.U = Vec3{1, 0, 0};
    arc.V = Vec3{0, 1, 0};
    arc.sweep = M_PI / 2;
    auto at = [](double deg) { return Vec3{cos(deg * M_PI / 180), sin(deg * M_PI / 180), 0}; };
    // 0.00000005 degrees past the end is about 9e-10 radians and still counts as on the arc.
    EXPECT_TRUE(osnap_piece_contains(&arc, at(90.00000005)));
    EXPECT_FALSE(osnap_piece_contains(&arc, at(91)));
    // Just before the start the angle is slightly negative. Wrapped into 0..2 pi it would be
    // nearly a full turn and fall outside the sweep, so the start needs its own tolerance.
    EXPECT_TRUE(osnap_piece_contains(&arc, Vec3{cos(-1e-10), sin(-1e-10), 0}));
    double s, t;
    // The point must lie in the arc's plane: 1e-6 off is refused, 1e-8 is accepted.
    EXPECT_FALSE(arc_frame_coordinates(arc.centre, arc.U, arc.V, Vec3{1, 0, 1e-6}, &s, &t));
    EXPECT_TRUE(arc_frame_coordinates(arc.centre, arc.U, arc.V, Vec3{1, 0, 1e-8}, &s, &t));
}

EntityRecord circle(Vec3 c, double r)
{
    EntityRecord e = entity_init(ENTITY_CIRCLE, 0);
    e.p0 = c;
    e.radius = r;
    return e;
}

TEST(OsnapKinds, NearOnRaysLinesAndArcs)
{
    TestDrawing t;
    EntityRecord ray = entity_init(ENTITY_RAY, 0);
    ray.p1 = Vec3{1, 0, 0};
    t.add(ray);
    OsnapResult r;
    // The cursor is behind the ray's start, so the nearest point is held at the start. The same
    // record as an XLINE runs both ways and reaches x -5.
    ASSERT_TRUE(osnap_find(&t.d, 0, nullptr, OSNAP_NEAR, &r, 10, Vec3{-5, 1, 0}));
    EXPECT_NEAR(r.point.x, 0, 1e-12);
    t.d.entities.items[0].type = ENTITY_XLINE;
    ASSERT_TRUE(osnap_find(&t.d, 0, nullptr, OSNAP_NEAR, &r, 10, Vec3{-5, 1, 0}));
    EXPECT_NEAR(r.point.x, -5, 1e-12);

    TestDrawing c;
    c.add(circle({0, 0, 0}, 10));
    ASSERT_TRUE(osnap_find(&c.d, 0, nullptr, OSNAP_NEAR, &r, 25, Vec3{20, 0, 0}));
    EXPECT_NEAR(r.point.x, 10, 1e-9);
    EXPECT_NEAR(r.point.y, 0, 1e-9);
    c.d.entities.items[0].type = ENTITY_ARC;
    c.d.entities.items[0].start_angle = M_PI / 2;
    c.d.entities.items[0].sweep = M_PI / 2;
    // The arc now covers 90 to 180 degrees, so (10, 0) is no longer on it. Its start (0, 10) is
    // about 22.4 from the cursor, within the aperture of 25, and its other end is 30 away.
    ASSERT_TRUE(osnap_find(&c.d, 0, nullptr, OSNAP_NEAR, &r, 25, Vec3{20, 0, 0}));
    EXPECT_NEAR(r.point.x, 0, 1e-9);
    EXPECT_NEAR(r.point.y, 10, 1e-9);
}

TEST(OsnapKinds, TangentsAndPerpendiculars)
{
    TestDrawing t;
    t.add(circle({0, 0, 0}, 10));
    Vec3 base{20, 0, 0};
    OsnapResult r;
    struct Row {
        // From (20, 0) to a circle of radius 10 the tangent points lie at the angle whose cosine
        // is 10 / 20, that is 60 degrees: (5, 8.66) and its mirror image. The perpendicular points
        // are where the line through the centre cuts the circle, (10, 0) and (-10, 0). The cursor
        // picks between the two.
        uint32_t mode;
        Vec3 cursor;
        bool found;
        Vec3 expect;
    } rows[] = {{OSNAP_TAN, {5, 8, 0}, true, {5, 8.660254037844386, 0}},
                {OSNAP_TAN, {5, -8, 0}, true, {5, -8.660254037844386, 0}},
                {OSNAP_PERP, {9, 1, 0}, true, {10, 0, 0}},
                {OSNAP_PERP, {-9, 1, 0}, true, {-10, 0, 0}}};
    for (const Row &row : rows) {
        ASSERT_EQ(osnap_find(&t.d, 0, &base, row.mode, &r, 2, row.cursor), row.found);
        EXPECT_NEAR(r.point.x, row.expect.x, 1e-9);
        EXPECT_NEAR(r.point.y, row.expect.y, 1e-9);
    }
    // Both kinds are defined relative to a base point, so without one neither has candidates.
    EXPECT_FALSE(osnap_find(&t.d, 0, nullptr, OSNAP_TAN | OSNAP_PERP, &r, 2, Vec3{5, 8, 0}));
    Vec3 inside{2, 0, 0};
    // No tangent can be drawn from a point inside the circle.
    EXPECT_FALSE(osnap_find(&t.d, 0, &inside, OSNAP_TAN, &r, 2, Vec3{5, 8, 0}));
    Vec3 centre{0, 0, 0};
    // From the centre every radius is perpendicular to the circle, so the point in the cursor's
    // direction is taken.
    ASSERT_TRUE(osnap_find(&t.d, 0, &centre, OSNAP_PERP, &r, 2, Vec3{0, 9.5, 0}));
    EXPECT_NEAR(r.point.x, 0, 1e-9);
    EXPECT_NEAR(r.point.y, 10, 1e-9);

    TestDrawing seg;
    seg.line({0, 0, 0}, {10, 0, 0});
    Vec3 above{5, 5, 0}, beyond{15, 5, 0};
    ASSERT_TRUE(osnap_find(&seg.d, 0, &above, OSNAP_PERP, &r, 1, Vec3{5, 0.5, 0}));
    EXPECT_NEAR(r.point.x, 5, 1e-12);
    // The foot would be (15, 0), beyond the segment's end at x 10. The aperture of 20 reaches that
    // far, so the refusal comes from the segment and not from the distance.
    EXPECT_FALSE(osnap_find(&seg.d, 0, &beyond, OSNAP_PERP, &r, 20, Vec3{5, 0.5, 0}));
}

TEST(OsnapKinds, Intersections)
{
    OsnapResult r;
    {
        TestDrawing t;
        t.line({0, 0, 0}, {10, 10, 0});
        t.line({0, 10, 0}, {10, 0, 0});
        ASSERT_TRUE(osnap_find(&t.d, 0, nullptr, OSNAP_INT, &r, 1, Vec3{5.2, 5.1, 0}));
        EXPECT_NEAR(r.point.x, 5, 1e-12);
        EXPECT_NEAR(r.point.y, 5, 1e-12);
    }
    // The two lines pass each other at a height of gap. 1e-8 counts as meeting and 1e-6 does not;
    // a hit is placed halfway between them, at gap / 2.
    for (double gap : {1e-6, 1e-8}) {
        TestDrawing t;
        t.line({-10, 0, 0}, {10, 0, 0});
        t.line({0, -10, gap}, {0, 10, gap});
        bool found = osnap_find(&t.d, 0, nullptr, OSNAP_INT, &r, 1, Vec3{0.3, 0.3, 0});
        EXPECT_EQ(found, gap < 1e-7) << gap;
        if (found) {
            EXPECT_NEAR(r.point.z, gap / 2, 1e-15);
        }
    }
    {
        TestDrawing t;
        t.line({-10, 0, 0}, {10, 0, 0});
        t.add(circle({0, 0, 0}, 1));
        ASSERT_TRUE(osnap_find(&t.d, 0, nullptr, OSNAP_INT, &r, 0.5, Vec3{-1.1, 0.1, 0}));
        EXPECT_NEAR(r.point.x, -1, 1e-12);
        // Raises the whole line to z 1, parallel to the circle's plane. It still crosses the
        // circle when seen from above, but not in space.
        t.d.entities.items[0].p0.z = t.d.entities.items[0].p1.z = 1;
        EXPECT_FALSE(osnap_find(&t.d, 0, nullptr, OSNAP_INT, &r, 0.5, Vec3{-1.1, 0.1, 0}));
    }
    {
        TestDrawing t;
        t.add(circle({0, 0, 0}, 1));
        t.add(circle({1, 0, 0}, 1));
        // Centres 1 apart with radius 1 cross at x 0.5, where y is the root of 1 - 0.25, about
        // 0.866.
        ASSERT_TRUE(osnap_find(&t.d, 0, nullptr, OSNAP_INT, &r, 0.5, Vec3{0.5, 0.8, 0}));
        EXPECT_NEAR(r.point.x, 0.5, 1e-12);
        EXPECT_NEAR(r.point.y, 0.8660254037844386, 1e-12);
        // Coinciding circles share all their points, so no single intersection may be reported.
        t.d.entities.items[1].p0.x = 0;  // a copy of the first
        EXPECT_FALSE(osnap_find(&t.d, 0, nullptr, OSNAP_INT, &r, 0.5, Vec3{0.5, 0.8, 0}));
    }
    {
        TestDrawing t;
        // p1 and p2 are the axis vectors, so these are unit circles in the XY and the XZ plane.
        // They share only the X axis and meet at (1, 0, 0) and (-1, 0, 0).
        EntityRecord xy = entity_init(ENTITY_ELLIPSE, 0), xz = xy;
        xy.p1 = Vec3{1, 0, 0};
        xy.p2 = Vec3{0, 1, 0};
        xy.sweep = 2 * M_PI;
        xz.p1 = Vec3{1, 0, 0};
        xz.p2 = Vec3{0, 0, 1};
        xz.sweep = 2 * M_PI;
        t.add(xy);
        t.add(xz);
        for (double x : {1.0, -1.0}) {
            ASSERT_TRUE(osnap_find(&t.d, 0, nullptr, OSNAP_INT, &r, 0.3, Vec3{x * 1.1, 0.05, 0})) << x;
            EXPECT_NEAR(r.point.x, x, 1e-9);
            EXPECT_NEAR(r.point.y, 0, 1e-9);
            EXPECT_NEAR(r.point.z, 0, 1e-9);
        }
    }
    {
        // Two ellipses crossing in four points.
        TestDrawing t;
        EntityRecord a = entity_init(ENTITY_ELLIPSE, 0), b = a;
        a.p1 = Vec3{2, 0, 0};
        a.p2 = Vec3{0, 1, 0};
        a.sweep = 2 * M_PI;
        b.p1 = Vec3{0, 2, 0};
        b.p2 = Vec3{-1, 0, 0};
        b.sweep = 2 * M_PI;
        t.add(a);
        t.add(b);
        // Putting x = y into x^2 / 4 + y^2 = 1 gives x^2 = 4 / 5, so the crossings are at plus and
        // minus 2 / sqrt(5), about 0.894, in both coordinates.
        double q = 2 / std::sqrt(5.0);
        int hits = 0;
        for (Vec3 c : {Vec3{q, q, 0}, Vec3{-q, q, 0}, Vec3{q, -q, 0}, Vec3{-q, -q, 0}})
            if (osnap_find(&t.d, 0, nullptr, OSNAP_INT, &r, 0.2, c) && std::fabs(r.point.x - c.x) < 1e-9 &&
                std::fabs(r.point.y - c.y) < 1e-9)
                ++hits;
        EXPECT_EQ(hits, 4);
    }
}

TEST(OsnapCandidates, EntityPoints)
{
    OsnapResult r;
    {
        TestDrawing t;
        t.add(make_polyline({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}, {0, 10, 0, 0}}));
        // (0, 5) is the middle of the edge from the last vertex back to the first, which exists
        // only once the polyline is closed.
        EXPECT_FALSE(osnap_find(&t.d, 0, nullptr, OSNAP_MID, &r, 0.5, Vec3{0, 5, 0}));
        t.d.entities.items[0].closed = 1;
        ASSERT_TRUE(osnap_find(&t.d, 0, nullptr, OSNAP_MID, &r, 0.5, Vec3{0, 5, 0}));
        EXPECT_NEAR(r.point.y, 5, 1e-12);
    }
    {
        TestDrawing t;  // bulge 1: a half circle with its centre at the chord's midpoint
        t.add(make_polyline({{0, 0, 0, 1}, {10, 0, 0, 0}}));
        ASSERT_TRUE(osnap_find(&t.d, 0, nullptr, OSNAP_CEN, &r, 0.5, Vec3{5, 0.2, 0}));
        EXPECT_NEAR(r.point.x, 5, 1e-9);
    }
    {
        TestDrawing t;
        t.add(circle({0, 0, 0}, 10));
        // A full circle has no end points, so even a cursor right on it finds none.
        EXPECT_FALSE(osnap_find(&t.d, 0, nullptr, OSNAP_END, &r, 2, Vec3{10, 0, 0}));
        ASSERT_TRUE(osnap_find(&t.d, 0, nullptr, OSNAP_QUAD, &r, 2, Vec3{0.5, -9.5, 0}));
        EXPECT_NEAR(r.point.y, -10, 1e-9);
    }
    {
        TestDrawing t;
        int32_t b = block_append(&t.d, "B", Vec3{0, 0, 0});
        t.add_to(b, make_line({0, 0, 0}, {1, 0, 0}));
        t.add(make_insert("B", {100, 0, 0}));
        t.add(make_insert("B", {200, 0, 0}));
        // Both inserts share one block, so each hit must use its own insert's placement: the
        // block's line end at x 1 appears at 101 and at 201.
        for (double x : {100.0, 200.0}) {
            ASSERT_TRUE(osnap_find(&t.d, 0, nullptr, OSNAP_INS, &r, 0.2, Vec3{x + 0.1, 0, 0}));
            EXPECT_NEAR(r.point.x, x, 1e-12);
            ASSERT_TRUE(osnap_find(&t.d, 0, nullptr, OSNAP_END, &r, 0.2, Vec3{x + 0.9, 0, 0}));
            EXPECT_NEAR(r.point.x, x + 1, 1e-12);
        }
    }
    {
        TestDrawing t;  // mesh edge hidden from its second vertex
        EntityRecord m = entity_init(ENTITY_MESH, 0);
        entity_set_vertex_count(&m, 3);
        m.vertices[0] = {0, 0, 0, 0};
        // The -1 hides the edge that starts here and runs to (0, 10). Its middle (5, 5) is
        // therefore no NEAR target, while the edge arriving from (0, 0) still is, and so is the
        // vertex itself as an END.
        m.vertices[1] = {10, 0, 0, -1};
        m.vertices[2] = {0, 10, 0, 0};
        t.add(m);
        EXPECT_FALSE(osnap_find(&t.d, 0, nullptr, OSNAP_NEAR, &r, 0.5, Vec3{5, 5, 0}));
        EXPECT_TRUE(osnap_find(&t.d, 0, nullptr, OSNAP_NEAR, &r, 0.5, Vec3{5, 0.2, 0}));
        EXPECT_TRUE(osnap_find(&t.d, 0, nullptr, OSNAP_END, &r, 0.5, Vec3{10, 0.2, 0}));
    }
}

}  // namespace

namespace {

TEST(OsnapCandidates, LinearDimensionPoints)
{
    TestDrawing t;
    EntityRecord e = entity_init(ENTITY_DIMENSION, 0);
    e.side.edit()->dim_kind = 0;
    e.p0 = e.side.edit()->def_point1 = Vec3{0, 0, 0};
    e.p1 = e.side.edit()->def_point2 = Vec3{10, 0, 0};
    e.p2 = Vec3{0, 5, 0};
    e.side.edit()->dim_direction = Vec3{1, 0, 0};
    e.normal = Vec3{0, 0, 1};
    t.add(e);
    // The expected points are taken from the dimension's computed geometry, so the test does not
    // depend on text or arrow sizes.
    DimensionGeometry g;
    ASSERT_TRUE(dim_geometry(&t.d, &t.d.entities.items[0], &g));
    OsnapResult r;
    // The cursor is about 0.032 off, inside the small aperture of 0.05 that keeps neighbouring
    // points of the dimension out.
    ASSERT_TRUE(osnap_find(&t.d, 0, nullptr, OSNAP_END, &r, 0.05, Vec3{g.line_end.x + 0.03, g.line_end.y + 0.01, 0}));
    EXPECT_NEAR(r.point.x, g.line_end.x, 1e-12);
    EXPECT_NEAR(r.point.y, g.line_end.y, 1e-12);
    ASSERT_TRUE(osnap_find(&t.d, 0, nullptr, OSNAP_INS, &r, 0.05, Vec3{g.text_position.x + 0.03, g.text_position.y, 0}));
    EXPECT_NEAR(r.point.x, g.text_position.x, 1e-12);
    // Far away the dimension offers nothing and is not sampled.
    EXPECT_FALSE(osnap_find(&t.d, 0, nullptr, 511, &r, 0.05, Vec3{500, 500, 0}));
}

}  // namespace
