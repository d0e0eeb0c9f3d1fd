// Planar curve toolkit: on-plane test, entity pieces, parameters, intersections, area,
// containment and ellipse arc length.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/entity.h"
#include "ops/plane_curves.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The members are the origin, the u axis, the v axis and the normal.
PlaneFrame world_frame() { return PlaneFrame{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}; }

// The w of each vertex is its bulge, for the side that starts there. The vertices belong to the
// entity, so the caller has to call entity_destroy.
EntityRecord polyline(const std::vector<Vertex4> &v, bool closed) {
  EntityRecord e = entity_init(ENTITY_POLYLINE, 0);
  entity_set_vertex_count(&e, v.size());
  for (size_t i = 0; i < v.size(); ++i) e.vertices[i] = v[i];
  e.closed = closed ? 1 : 0;
  return e;
}

// a and b are the full half-axis vectors and the angles are in radians. The second argument of the
// pair is a sweep, not an end angle.
EntityRecord ellipse(Vec3 c, Vec3 a, Vec3 b, double start, double sweep) {
  EntityRecord e = entity_init(ENTITY_ELLIPSE, 0);
  e.p0 = c;
  e.p1 = a;
  e.p2 = b;
  e.start_angle = start;
  e.sweep = sweep;
  return e;
}

// Frees the list when a test leaves its scope, also when a failed ASSERT returns early. The empty
// initial value makes the free valid when nothing was added.
struct Pieces {
  PlaneSegmentList list{};
  ~Pieces() { plane_segment_list_free(&list); }
};

}  // namespace

// At x = 5 an offset of 4e-7 passes and 1e-6 fails. A limit of 1e-7 times the size of the point,
// here 5e-7, separates them; the floor of 1 stops it from shrinking near the origin.
TEST(CurvePlane, OnPlaneToleranceIsRelativeWithFloorOne) {
  const PlaneFrame f = world_frame();
  EXPECT_TRUE(plane_contains_point(f, Vec3{0.5, 0, 1e-8}));
  EXPECT_FALSE(plane_contains_point(f, Vec3{5, 0, 1e-6}));
  EXPECT_TRUE(plane_contains_point(f, Vec3{5, 0, 4e-7}));
}

// A closed polyline of two vertices gives two pieces, there and back, and an open one gives a
// single piece. A bulged side needs equal z at both ends, so even 1e-7 is refused. On failure the
// list stays empty.
TEST(CurvePlane, PolylinePiecesByVertexCountAndClosure) {
  const PlaneFrame f = world_frame();
  struct Case {
    const char *name;
    std::vector<Vertex4> v;
    bool closed;
    bool ok;
    uint64_t pieces;
  } cases[] = {
      {"closed two vertices", {{0, 0, 0, 0}, {1, 0, 0, 0}}, true, true, 2},
      {"open two vertices", {{0, 0, 0, 0}, {1, 0, 0, 0}}, false, true, 1},
      {"one vertex", {{0, 0, 0, 0}}, false, false, 0},
      {"bulge with z differing by 1e-7", {{0, 0, 0, 0.5}, {1, 0, 1e-7, 0}, {1, 1, 0, 0}}, false, false, 0},
      {"vertex off the plane", {{0, 0, 0, 0}, {1, 0, 1, 0}}, false, false, 0},
  };
  for (const Case &c : cases) {
    EntityRecord e = polyline(c.v, c.closed);
    Pieces p;
    EXPECT_EQ(entity_plane_segments(&e, &p.list, false, f), c.ok) << c.name;
    EXPECT_EQ(p.list.count, c.pieces) << c.name;
    entity_destroy(&e);
  }
}

// The bulge is the tangent of a quarter of the sweep, so 1 means a half circle. It turns
// counter-clockwise in world terms, but v runs along -y here, so the sweep becomes -pi in the
// frame.
TEST(CurvePlane, BulgeInDownwardPlaneTurnsClockwise) {
  const PlaneFrame f{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, -1, 0}, Vec3{0, 0, -1}};
  EntityRecord e = polyline({{0, 0, 0, 1}, {2, 0, 0, 0}}, false);
  Pieces p;
  ASSERT_TRUE(entity_plane_segments(&e, &p.list, false, f));
  ASSERT_EQ(p.list.count, 1u);
  EXPECT_TRUE(p.list.items[0].is_arc);
  EXPECT_NEAR(p.list.items[0].sweep, -kPi, 1e-12);
  EXPECT_NEAR(p.list.items[0].radius, 1, 1e-12);
  // The half circle runs through v = +1 (world y = -1), below the chord in world terms.
  const Vec3 mid = plane_segment_point_at(&p.list.items[0], 0.5);
  EXPECT_NEAR(mid.x, 1, 1e-12);
  EXPECT_NEAR(mid.y, 1, 1e-12);
  entity_destroy(&e);
}

TEST(CurvePlane, ArcInRotatedUcsKeepsOneArcPiece) {
  const double r = 30 * kPi / 180;
  const PlaneFrame f{Vec3{0, 0, 0}, Vec3{std::cos(r), std::sin(r), 0}, Vec3{-std::sin(r), std::cos(r), 0},
                     Vec3{0, 0, 1}};
  EntityRecord arc = entity_init(ENTITY_ARC, 0);
  arc.p0 = Vec3{3, 4, 0};
  arc.radius = 2;
  arc.start_angle = 1.0;
  arc.sweep = 1.5;
  Pieces p;
  ASSERT_TRUE(entity_plane_segments(&arc, &p.list, false, f));
  ASSERT_EQ(p.list.count, 1u);
  EXPECT_TRUE(p.list.items[0].is_arc);
  // Angles are measured from the u axis of the frame, which is turned by r, so the start drops by
  // r while the sweep keeps its value.
  EXPECT_NEAR(p.list.items[0].start_angle, 1.0 - r, 1e-12);
  EXPECT_NEAR(p.list.items[0].sweep, 1.5, 1e-12);
}

// Equal axes make a circle, which is kept as one exact arc. Other ratios have no arc form: they
// fail without tessellation and otherwise become straight pieces in proportion to the sweep, 1024
// for a full turn and 256 for a quarter, with at least 2.
TEST(CurvePlane, EllipsePiecesAndTessellation) {
  const PlaneFrame f = world_frame();
  struct Case {
    const char *name;
    EntityRecord e;
    bool tessellate;
    bool ok;
    uint64_t pieces;
    bool arc;
  } cases[] = {
      {"equal axes", ellipse({0, 0, 0}, {2, 0, 0}, {0, 2, 0}, 0, 2 * kPi), false, true, 1, true},
      {"ratio 0.5 without tessellation", ellipse({0, 0, 0}, {2, 0, 0}, {0, 1, 0}, 0, 2 * kPi), false, false, 0, false},
      {"ratio 0.5 full turn", ellipse({0, 0, 0}, {2, 0, 0}, {0, 1, 0}, 0, 2 * kPi), true, true, 1024, false},
      {"quarter ellipse", ellipse({0, 0, 0}, {2, 0, 0}, {0, 1, 0}, 0, kPi / 2), true, true, 256, false},
      {"zero sweep", ellipse({0, 0, 0}, {2, 0, 0}, {0, 1, 0}, 0, 0), true, true, 2, false},
  };
  for (Case &c : cases) {
    Pieces p;
    EXPECT_EQ(entity_plane_segments(&c.e, &p.list, c.tessellate, f), c.ok) << c.name;
    EXPECT_EQ(p.list.count, c.pieces) << c.name;
    if (p.list.count > 0) {
      EXPECT_EQ(p.list.items[0].is_arc != 0, c.arc) << c.name;
    }
  }
  // The tessellated quarter ends on the minor axis.
  EntityRecord q = ellipse({0, 0, 0}, {2, 0, 0}, {0, 1, 0}, 0, kPi / 2);
  Pieces p;
  ASSERT_TRUE(entity_plane_segments(&q, &p.list, true, f));
  EXPECT_NEAR(p.list.items[255].end.x, 0, 1e-12);
  EXPECT_NEAR(p.list.items[255].end.y, 1, 1e-12);
}

TEST(CurvePlane, ArcParameterAtEndsAndJustBeforeStart) {
  const PlaneSegment arc = plane_segment_arc(2, 0.5, 1.2, Vec3{1, 1, 0});
  EXPECT_NEAR(plane_segment_param(&arc, arc.start), 0, 1e-12);
  EXPECT_NEAR(plane_segment_param(&arc, arc.end), 1, 1e-12);
  // A point a hair before the start would wrap to almost a full turn, about 2 pi / 1.2 = 5.2 as a
  // parameter. Within the tolerance it has to become exactly 0.
  const Vec3 before{1 + 2 * std::cos(0.5 - 5e-11), 1 + 2 * std::sin(0.5 - 5e-11), 0};
  EXPECT_EQ(plane_segment_param(&arc, before), 0);
  const PlaneSegment cw = plane_segment_arc(1, 0, -kPi / 2, Vec3{0, 0, 0});
  // The parameter follows the sign of the sweep: -45 of -90 degrees is 0.5. The point (0,1) lies
  // 270 degrees clockwise from the start and so falls beyond 1.
  EXPECT_NEAR(plane_segment_param(&cw, Vec3{std::cos(-kPi / 4), std::sin(-kPi / 4), 0}), 0.5, 1e-12);
  EXPECT_GT(plane_segment_param(&cw, Vec3{0, 1, 0}), 1);
  const PlaneSegment line = plane_segment_line(Vec3{0, 0, 0}, Vec3{4, 0, 0});
  // On a line the point is projected, so its distance of 3 from the line does not matter: 1 / 4 =
  // 0.25.
  EXPECT_NEAR(plane_segment_param(&line, Vec3{1, 3, 0}), 0.25, 1e-15);
}

TEST(CurvePlane, Intersections) {
  Vec3 out[2];
  const PlaneSegment c1 = plane_segment_arc(1, 0, 2 * kPi, Vec3{0, 0, 0});
  const PlaneSegment c2 = plane_segment_arc(1, 0, 2 * kPi, Vec3{2, 0, 0});
  ASSERT_EQ(plane_segment_intersect(&c1, &c2, out), 1);  // tangent circles
  EXPECT_NEAR(out[0].x, 1, 1e-12);
  EXPECT_NEAR(out[0].y, 0, 1e-12);
  const PlaneSegment c3 = plane_segment_arc(1, 0, 2 * kPi, Vec3{1, 0, 0});
  ASSERT_EQ(plane_segment_intersect(&c1, &c3, out), 2);
  EXPECT_NEAR(out[0].x, 0.5, 1e-12);
  // Only the size of y is checked, since the order of the two points is left open for a pair of
  // arcs.
  EXPECT_NEAR(std::fabs(out[0].y), std::sqrt(0.75), 1e-12);
  // Equal circles share all their points, so no single intersection can be given and the count is
  // 0.
  EXPECT_EQ(plane_segment_intersect(&c1, &c1, out), 0);  // concentric

  const PlaneSegment h = plane_segment_line(Vec3{-5, 0.5, 0}, Vec3{5, 0.5, 0});
  // The points come in the direction of the line, from left to right, whichever argument the line
  // is.
  ASSERT_EQ(plane_segment_intersect(&h, &c1, out), 2);
  EXPECT_NEAR(out[0].x, -std::sqrt(0.75), 1e-12);
  EXPECT_NEAR(out[1].x, std::sqrt(0.75), 1e-12);
  ASSERT_EQ(plane_segment_intersect(&c1, &h, out), 2);  // arc first: same points
  EXPECT_NEAR(out[0].x, -std::sqrt(0.75), 1e-12);
  const PlaneSegment far = plane_segment_line(Vec3{-5, 3, 0}, Vec3{5, 3, 0});
  EXPECT_EQ(plane_segment_intersect(&far, &c1, out), 0);

  const PlaneSegment a = plane_segment_line(Vec3{0, 0, 0}, Vec3{1, 0, 0});
  const PlaneSegment b = plane_segment_line(Vec3{3, -1, 0}, Vec3{3, 1, 0});
  // The meeting point x = 3 lies beyond the end of the first segment. A caller that needs a hit
  // within the segments must check the parameters itself.
  ASSERT_EQ(plane_segment_intersect(&a, &b, out), 1);  // infinite lines
  EXPECT_NEAR(out[0].x, 3, 1e-12);
  // |cross| equal to the tolerance |d2| |d1| 1e-12 counts as parallel.
  const PlaneSegment p = plane_segment_line(Vec3{0, 0, 0}, Vec3{1, 1e-12, 0});
  const PlaneSegment q = plane_segment_line(Vec3{0, 1, 0}, Vec3{1, 1, 0});
  EXPECT_EQ(plane_segment_intersect(&q, &p, out), 0);
}

TEST(CurvePlane, SignedAreaFollowsTheFrame) {
  EntityRecord c = entity_init(ENTITY_CIRCLE, 0);
  c.radius = 1;
  EXPECT_NEAR(entity_plane_area(&c, world_frame()), kPi, 1e-12);
  const PlaneFrame down{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, -1, 0}, Vec3{0, 0, -1}};
  // The sign follows the turning direction as seen in the frame: the same circle is positive from
  // above and negative when the normal points down.
  EXPECT_NEAR(entity_plane_area(&c, down), -kPi, 1e-12);
  EntityRecord sq = polyline({{0, 0, 0, 0}, {2, 0, 0, 0}, {2, 3, 0, 0}, {0, 3, 0, 0}}, true);
  EXPECT_NEAR(entity_plane_area(&sq, world_frame()), 6, 1e-12);
  // A bulge of 1 on the top side adds a half disc of radius 1.
  sq.vertices[2].w = 1;
  // The bulge at vertex 2 belongs to the side from (2,3) to (0,3). Its length of 2 is the
  // diameter, so the half disc adds pi / 2 to the area of 6.
  EXPECT_NEAR(entity_plane_area(&sq, world_frame()), 6 + kPi / 2, 1e-12);
  EntityRecord lifted = c;
  lifted.p0.z = 3;
  // An entity that does not lie in the plane gives exactly 0, not the area of its projection.
  EXPECT_EQ(entity_plane_area(&lifted, world_frame()), 0);
  entity_destroy(&sq);
}

TEST(CurvePlane, EntityPlaneFrame) {
  PlaneFrame f;
  EntityRecord pl = polyline({{0, 0, 5, 0}, {1, 0, 5, 0}, {1, 1, 5, 0}}, true);
  pl.normal = Vec3{0, 0, -1};
  ASSERT_TRUE(entity_plane_frame(&pl, &f));
  EXPECT_NEAR(f.normal.z, -1, 1e-15);  // turned to agree with the entity normal
  EXPECT_NEAR(f.origin.z, 5, 1e-15);
  EntityRecord one = polyline({{0, 0, 0, 0}}, false);
  // One vertex does not span a plane, so there is no frame.
  EXPECT_FALSE(entity_plane_frame(&one, &f));
  EntityRecord line = entity_init(ENTITY_LINE, 0);
  line.p1 = Vec3{0, 0, 2};  // along the default normal: the normal is rebuilt
  ASSERT_TRUE(entity_plane_frame(&line, &f));
  EXPECT_NEAR(f.normal.z, 0, 1e-12);
  EXPECT_NEAR(vec3_length(f.normal), 1, 1e-12);
  EntityRecord dot = entity_init(ENTITY_LINE, 0);
  // Both ends are at the origin, so the line has no direction to build an axis from.
  EXPECT_FALSE(entity_plane_frame(&dot, &f));
  EntityRecord el = ellipse({0, 0, 0}, {0, 2, 0}, {0, 0, 1}, 0, 2 * kPi);
  ASSERT_TRUE(entity_plane_frame(&el, &f));
  // The normal comes from the axes: (0,2,0) x (0,0,1) = (2,0,0), scaled to unit length.
  EXPECT_NEAR(f.normal.x, 1, 1e-15);
  entity_destroy(&pl);
  entity_destroy(&one);
}

// Counts the sides crossed at the height of the point; an odd number means inside. Each side
// includes only one of its end heights, so a vertex shared by a rising pair of sides counts once.
// An empty polygon contains nothing.
TEST(CurvePlane, EvenOddContainmentIsHalfOpenOnY) {
  const Vertex4 sq[] = {{0, 0, 0, 0}, {4, 0, 0, 0}, {4, 4, 0, 0}, {0, 4, 0, 0}};
  EXPECT_TRUE(point_in_polygon(sq, 4, 2, 2));
  EXPECT_FALSE(point_in_polygon(sq, 4, 5, 2));
  EXPECT_FALSE(point_in_polygon(sq, 0, 2, 2));
  // A point at the height of the apex of a diamond: the apex's edges count once.
  const Vertex4 diamond[] = {{0, 0, 0, 0}, {2, -2, 0, 0}, {4, 0, 0, 0}, {2, 2, 0, 0}};
  EXPECT_TRUE(point_in_polygon(diamond, 4, 1, 0));
  EXPECT_FALSE(point_in_polygon(diamond, 4, -1, 0));
  EXPECT_FALSE(point_in_polygon(diamond, 4, 2, 2));
}

TEST(CurvePlane, EllipseArcLength) {
  const EntityRecord e = ellipse({0, 0, 0}, {2, 0, 0}, {0, 1, 0}, 0, 2 * kPi);
  EXPECT_NEAR(ellipse_arc_length(&e, 0, 2 * kPi), 9.68845, 5e-6);
  // The arguments are a start and a sweep. From 1 by -0.7 and from 0.3 by 0.7 cover the same
  // stretch, so the length is positive for either direction.
  EXPECT_DOUBLE_EQ(ellipse_arc_length(&e, 1, -0.7), ellipse_arc_length(&e, 0.3, 0.7));
  const EntityRecord c = ellipse({0, 0, 0}, {3, 0, 0}, {0, 3, 0}, 0, 2 * kPi);
  // For a circle the length is radius times sweep, 3 x 1.0; the start of 0.2 has no effect.
  EXPECT_NEAR(ellipse_arc_length(&c, 0.2, 1.0), 3.0, 1e-9);
}

TEST(CurvePlane, ConicPointAndPolylineSegmentArc) {
  EntityRecord arc = entity_init(ENTITY_ARC, 0);
  arc.p0 = Vec3{1, 2, 3};
  arc.radius = 2;
  const Vec3 p = conic_point_at(&arc, kPi / 2);
  EXPECT_NEAR(p.x, 1, 1e-12);
  EXPECT_NEAR(p.y, 4, 1e-12);
  EXPECT_NEAR(p.z, 3, 1e-12);

  EntityRecord pl = polyline({{0, 0, 7, 1}, {2, 0, 7, 0}, {3, 0, 7, 0}}, false);
  EntityRecord out = entity_init(ENTITY_ARC, 0);
  // Index i means the side from vertex i to i + 1, with the bulge taken from vertex i. The first
  // side has a chord of 2 and bulge 1, so the centre is (1,0) and the radius 1.
  ASSERT_TRUE(polyline_segment_arc(&pl, 0, &out));
  EXPECT_NEAR(out.p0.x, 1, 1e-12);
  EXPECT_NEAR(out.p0.z, 7, 1e-12);  // elevation of vertex 0
  EXPECT_NEAR(out.radius, 1, 1e-12);
  EXPECT_FALSE(polyline_segment_arc(&pl, 1, &out));  // straight
  EXPECT_FALSE(polyline_segment_arc(&pl, 2, &out));  // no vertex 3: no wrap
  entity_destroy(&pl);
}

// The input has a negative number and two equal ones, so the comparison has to handle all three
// outcomes.
TEST(CurvePlane, DoubleCompareSortsAscending) {
  double v[] = {3, -1, 2, 2, 0};
  std::qsort(v, 5, sizeof(double), double_compare);
  EXPECT_EQ(v[0], -1);
  EXPECT_EQ(v[4], 3);
}
