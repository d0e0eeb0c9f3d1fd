// Hatch regeneration: solid pieces, pattern lines, loop styles, plane-local loops and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "model/entity.h"
#include "model/hatch_data.h"
#include "model/memory.h"
#include "model/file_op_guard.h"
#include "ops/hatch.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Builds a record that owns its vertex array, so the caller must destroy it or hand it to a hatch.
// The fourth number of each vertex is the bulge; 0 makes the edge that starts there straight.
EntityRecord polyline(const std::vector<Vertex4> &v, bool closed) {
  EntityRecord e = entity_init(ENTITY_POLYLINE, 0);
  // The count comes first because the loop below writes into the array that this call sizes.
  entity_set_vertex_count(&e, v.size());
  for (size_t i = 0; i < v.size(); ++i) e.vertices[i] = v[i];
  e.closed = closed ? 1 : 0;
  return e;
}

EntityRecord square(double x, double y, double side) {
  return polyline({{x, y, 0, 0}, {x + side, y, 0, 0}, {x + side, y + side, 0, 0}, {x, y + side, 0, 0}}, true);
}

// A HATCH in the world XY plane (or the given plane) without loops.
EntityRecord empty_hatch(Vec3 origin = {0, 0, 0}, Vec3 x = {1, 0, 0}, Vec3 y = {0, 1, 0}) {
  EntityRecord e = entity_init(ENTITY_HATCH, 0);
  // The zeroed block means no loops, no pattern lines, an empty display, style 0 and solid off, so
  // a test sets only what it needs.
  e.hatch = static_cast<HatchData *>(mem_calloc_checked(1, sizeof(HatchData)));
  e.hatch->scale = 1;
  e.hatch->pattern_type = 1;
  e.hatch->origin = origin;
  e.hatch->x_axis = x;
  e.hatch->y_axis = y;
  return e;
}

// Takes over the record and destroys it at the end of the scope, also when a failed ASSERT leaves
// the test early.
struct Hatch {
  EntityRecord e;
  explicit Hatch(EntityRecord r) : e(r) {}
  ~Hatch() { entity_destroy(&e); }
};

}  // namespace

TEST(HatchRegen, SolidSquareIsOneFace) {
  Hatch h(empty_hatch());
  hatch_add_loop(h.e.hatch, 0, square(0, 0, 10));
  h.e.hatch->solid = 1;
  // The buffer starts with text so that the check for an empty message proves that success clears
  // it.
  char msg[128] = "x";
  ASSERT_TRUE(hatch_regenerate(&h.e, msg, sizeof msg));
  EXPECT_STREQ(msg, "");
  ASSERT_EQ(h.e.hatch->display.count, 1u);
  const EntityRecord &f = h.e.hatch->display.items[0];
  EXPECT_EQ(f.type, ENTITY_3DFACE);
  EXPECT_EQ(f.closed, 1);
  ASSERT_EQ(f.vertex_count, 4u);
  // Faces run lower left, lower right, upper right, upper left. The area sums further down rely on
  // this order: v[0] to v[1] is the bottom edge and v[3] to v[2] the top.
  const double want[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(f.vertices[k].x, want[k][0], 1e-12) << k;
    EXPECT_NEAR(f.vertices[k].y, want[k][1], 1e-12) << k;
  }
  // Regeneration also places the record itself: p0 in the middle of the boundary, and the normal
  // as the cross product of the plane axes, here (0, 0, 1).
  EXPECT_NEAR(h.e.p0.x, 5, 1e-12);
  EXPECT_NEAR(h.e.p0.y, 5, 1e-12);
  EXPECT_EQ(h.e.normal.z, 1);
}

// Style 0 fills by crossings of all loops: the levels 0, 3, 7 and 10 make three bands, and the
// island splits the middle one, so 1 + 2 + 1 = 4 pieces. Style 1 keeps loops flagged 1 or 16 and
// style 2 only those flagged 1. The island has flag 0, so it drops out of both; when the outer
// square drops out too, nothing is left to fill and the call fails.
TEST(HatchRegen, IslandStyles) {
  struct Case {
    int32_t style;
    int32_t outer_flag;
    uint64_t pieces;
  } cases[] = {{0, 0, 4}, {1, 0, 0}, {1, 1, 1}, {1, 16, 1}, {2, 1, 1}, {2, 16, 0}};
  for (const Case &c : cases) {
    Hatch h(empty_hatch());
    hatch_add_loop(h.e.hatch, c.outer_flag, square(0, 0, 10));
    hatch_add_loop(h.e.hatch, 0, square(3, 3, 4));
    h.e.hatch->solid = 1;
    h.e.hatch->style = c.style;
    char msg[128];
    const bool ok = hatch_regenerate(&h.e, msg, sizeof msg);
    if (c.pieces == 0) {
      EXPECT_FALSE(ok) << c.style << "/" << c.outer_flag;
      EXPECT_STREQ(msg, "No hatch boundary edges.");
      continue;
    }
    ASSERT_TRUE(ok) << c.style << "/" << c.outer_flag;
    EXPECT_EQ(h.e.hatch->display.count, c.pieces) << c.style << "/" << c.outer_flag;
  }
  // The island leaves a hole: the band beside it has pieces [0,3] and [7,10].
  Hatch h(empty_hatch());
  hatch_add_loop(h.e.hatch, 0, square(0, 0, 10));
  hatch_add_loop(h.e.hatch, 0, square(3, 3, 4));
  h.e.hatch->solid = 1;
  char msg[128];
  ASSERT_TRUE(hatch_regenerate(&h.e, msg, sizeof msg));
  // Sums the trapezoids as mean width times height: 30 + 12 + 12 + 30 = 84, the square less its
  // island.
  double area = 0;
  for (uint64_t i = 0; i < h.e.hatch->display.count; ++i) {
    const Vertex4 *v = h.e.hatch->display.items[i].vertices;
    area += ((v[1].x - v[0].x) + (v[2].x - v[3].x)) / 2 * (v[3].y - v[0].y);
  }
  EXPECT_NEAR(area, 100 - 16, 1e-9);
}

// The circle is convex, so each band between two neighbouring vertex heights gives one piece, and
// n distinct heights give n - 1 pieces.
TEST(HatchRegen, SolidCircleHasOnePiecePerBand) {
  Hatch h(empty_hatch());
  EntityRecord c = entity_init(ENTITY_CIRCLE, 0);
  c.radius = 5;
  const PlaneFrame f{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};
  hatch_add_loop(h.e.hatch, 0, entity_to_plane_local(&c, f));
  h.e.hatch->solid = 1;
  char msg[128];
  ASSERT_TRUE(hatch_regenerate(&h.e, msg, sizeof msg));
  std::vector<double> heights;
  for (int k = 0; k <= kHatchArcChords; ++k) heights.push_back(5 * std::sin(2 * kPi * k / kHatchArcChords));
  std::sort(heights.begin(), heights.end());
  uint64_t distinct = 0;
  double last = -1e9;
  // Heights such as sin(t) and sin(pi - t) are equal in theory but may differ by rounding. Merging
  // them within 1e-10 keeps such pairs from counting as extra bands.
  for (double v : heights)
    if (distinct == 0 || v > last + 1e-10) {
      ++distinct;
      last = v;
    }
  EXPECT_EQ(h.e.hatch->display.count, distinct - 1);
  double area = 0;
  for (uint64_t i = 0; i < h.e.hatch->display.count; ++i) {
    const Vertex4 *v = h.e.hatch->display.items[i].vertices;
    area += ((v[1].x - v[0].x) + (v[2].x - v[3].x)) / 2 * (v[3].y - v[0].y);
  }
  // The chords lie inside the circle, so the filled area is slightly below 25 pi; the tolerance
  // allows for that.
  EXPECT_NEAR(area, 25 * kPi, 0.01);
}

TEST(HatchRegen, PatternLinesInATiltedPlane) {
  // Plane x = 2 with u along world Y and v along world Z.
  Hatch h(empty_hatch(Vec3{2, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}));
  hatch_add_loop(h.e.hatch, 0, square(0, 0, 80));
  char msg[128];
  // The lookup ignores case and the record stores the name in capitals. The last two arguments are
  // angle and scale, and a successful call has already rebuilt the display.
  ASSERT_TRUE(hatch_set_pattern(&h.e, "ansi31", msg, sizeof msg, 0, 1));
  EXPECT_STREQ(h.e.hatch->name, "ANSI31");
  EXPECT_EQ(h.e.hatch->pattern_type, 1);
  EXPECT_EQ(h.e.hatch->line_count, 1u);
  ASSERT_EQ(h.e.hatch->display.count, 35u);
  // Exact comparison works here because both plane axes have a zero x part, so mapping to the
  // world adds nothing to the origin's 2.
  for (uint64_t i = 0; i < 35; ++i) EXPECT_EQ(h.e.hatch->display.items[i].p0.x, 2);
  EXPECT_NEAR(h.e.normal.x, 1, 1e-15);
  // The middle of the boundary is u = 40, v = 40, which this plane maps to the world point (2, 40,
  // 40).
  EXPECT_NEAR(h.e.p0.y, 40, 1e-12);
  EXPECT_NEAR(h.e.p0.z, 40, 1e-12);

  // The pattern can be replaced; the old families are freed with their dashes.
  ASSERT_TRUE(hatch_set_pattern(&h.e, "HONEY", msg, sizeof msg, 30, 2));
  EXPECT_EQ(h.e.hatch->line_count, 3u);
  EXPECT_EQ(h.e.hatch->angle, 30);
  EXPECT_EQ(h.e.hatch->scale, 2);
}

TEST(HatchRegen, FailedRegenerationKeepsThePreviousDisplay) {
  Hatch h(empty_hatch());
  hatch_add_loop(h.e.hatch, 0, square(0, 0, 1000));
  char msg[128];
  ASSERT_TRUE(hatch_set_pattern(&h.e, "ANSI31", msg, sizeof msg, 0, 10));
  const uint64_t before = h.e.hatch->display.count;
  ASSERT_GT(before, 0u);
  const uint64_t first_handle = h.e.hatch->display.items[0].handle;
  // The scale falls from 10 to 0.001, which asks for about ten thousand times as many lines in the
  // same square.
  EXPECT_FALSE(hatch_set_pattern(&h.e, "ANSI31", msg, sizeof msg, 0, 0.001));
  EXPECT_STREQ(msg, "Hatch display too dense; increase scale.");
  EXPECT_EQ(h.e.hatch->display.count, before);
  // The handle is compared as well as the count, so a list rebuilt to the same length with new
  // items would be noticed.
  EXPECT_EQ(h.e.hatch->display.items[0].handle, first_handle);
  EXPECT_EQ(h.e.hatch->scale, 0.001);  // the record keeps the new pattern

  // Bad pattern arguments change nothing.
  for (auto args : {std::make_pair("NOPE", 1.0), std::make_pair("LINE", 0.0), std::make_pair("LINE", -2.0)}) {
    EXPECT_FALSE(hatch_set_pattern(&h.e, args.first, msg, sizeof msg, 0, args.second));
    EXPECT_STREQ(msg, "Choose a pattern, finite angle and positive scale.");
    EXPECT_EQ(h.e.hatch->scale, 0.001);
  }
  EXPECT_FALSE(hatch_set_pattern(&h.e, "LINE", msg, sizeof msg, NAN, 1));
  EXPECT_EQ(h.e.hatch->display.count, before);
}

// Goes through the refusals from the outside in: the record, the plane and loops, the boundary
// entities, then the density limits. Each case checks the message too, since that tells which test
// refused it.
TEST(HatchRegen, Refusals) {
  char msg[128];
  EntityRecord line = entity_init(ENTITY_LINE, 0);
  EXPECT_FALSE(hatch_regenerate(&line, msg, sizeof msg));
  EXPECT_STREQ(msg, "Invalid hatch.");
  // The type is right but no hatch data is attached, which empty_hatch would have done.
  EntityRecord bare = entity_init(ENTITY_HATCH, 0);
  EXPECT_FALSE(hatch_regenerate(&bare, msg, sizeof msg));
  EXPECT_STREQ(msg, "Invalid hatch.");
  // The same bare record gets the argument message here, not the "Invalid hatch." that
  // hatch_regenerate gives.
  EXPECT_FALSE(hatch_set_pattern(&bare, "LINE", msg, sizeof msg, 0, 1));
  EXPECT_STREQ(msg, "Choose a pattern, finite angle and positive scale.");

  Hatch none(empty_hatch());
  EXPECT_FALSE(hatch_regenerate(&none.e, msg, sizeof msg));
  EXPECT_STREQ(msg, "Invalid hatch plane or boundary.");

  // Both axes point along X, so their cross product is zero and the plane has no normal.
  Hatch flat(empty_hatch(Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{2, 0, 0}));
  hatch_add_loop(flat.e.hatch, 0, square(0, 0, 1));
  EXPECT_FALSE(hatch_regenerate(&flat.e, msg, sizeof msg));
  EXPECT_STREQ(msg, "Invalid hatch plane or boundary.");

  Hatch text(empty_hatch());
  hatch_add_loop(text.e.hatch, 0, entity_init(ENTITY_TEXT, 0));
  EXPECT_FALSE(hatch_regenerate(&text.e, msg, sizeof msg));
  EXPECT_STREQ(msg, "Invalid hatch boundary.");

  // Values that are not numbers never reach the sorts of the fill.
  Hatch nan_arc(empty_hatch());
  // Comparisons with NaN are false, which breaks the strict ordering that std::sort requires, so
  // the sweep must be refused before any sorting.
  EntityRecord arc = entity_init(ENTITY_ARC, 0);
  arc.radius = 2;
  arc.sweep = NAN;
  hatch_add_loop(nan_arc.e.hatch, 0, arc);
  nan_arc.e.hatch->solid = 1;
  EXPECT_FALSE(hatch_regenerate(&nan_arc.e, msg, sizeof msg));
  EXPECT_STREQ(msg, "Invalid hatch boundary.");
  // A triangle with one NaN corner goes straight to hatch_pattern_lines, past the boundary checks
  // of hatch_regenerate. It must be refused there as well, with that function's own message.
  PlaneSegment bad[3] = {plane_segment_line(Vec3{0, 0, 0}, Vec3{NAN, 0, 0}),
                         plane_segment_line(Vec3{NAN, 0, 0}, Vec3{0, 5, 0}),
                         plane_segment_line(Vec3{0, 5, 0}, Vec3{0, 0, 0})};
  EntityList lines{};
  const PlaneFrame id{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};
  EXPECT_FALSE(hatch_pattern_lines(bad, 3, hatch_pattern_find("LINE")->lines, 1, &lines, msg, sizeof msg, 0, 1, id));
  EXPECT_STREQ(msg, "Pattern too dense; increase scale.");

  // A boundary of 4,000 bulge arcs would flatten to more than 4,000,000 chords.
  std::vector<Vertex4> wavy;
  // The corners lie on a unit circle, and the nonzero bulge turns each of the 4,000 edges into an
  // arc that must be flattened.
  for (int i = 0; i < 4000; ++i) wavy.push_back({std::cos(i * 2 * kPi / 4000), std::sin(i * 2 * kPi / 4000), 0, 0.01});
  Hatch arcs(empty_hatch());
  hatch_add_loop(arcs.e.hatch, 0, polyline(wavy, true));
  EXPECT_FALSE(hatch_set_pattern(&arcs.e, "LINE", msg, sizeof msg, 0, 1));
  EXPECT_STREQ(msg, "Hatch display too dense; increase scale.");

  // A size-0 buffer is never written.
  char untouched[4] = "abc";
  // Reuses the hatch with the text boundary because its failure would write a message if the
  // buffer had room.
  EXPECT_FALSE(hatch_regenerate(&text.e, untouched, 0));
  EXPECT_STREQ(untouched, "abc");
}

TEST(HatchRegen, SolidPieceLimit) {
  // A comb of 60,000 teeth needs more than 100,000 pieces.
  std::vector<Vertex4> v;
  const int teeth = 60000;
  v.push_back({0, 0, 0, 0});
  // Tip i has height 1 + i/1000 and valley i has 0.5 + i/1000, so tip i is level with valley i +
  // 500. Levels are thus 0.001 apart, and through most of the height a band cuts about 500
  // separate teeth, which takes the total far past the limit.
  for (int i = 0; i < teeth; ++i) {
    v.push_back({i + 0.0, 1 + i * 1e-3, 0, 0});
    v.push_back({i + 0.5, 0.5 + i * 1e-3, 0, 0});
  }
  v.push_back({double(teeth), 0, 0, 0});
  Hatch h(empty_hatch());
  hatch_add_loop(h.e.hatch, 0, polyline(v, true));
  h.e.hatch->solid = 1;
  char msg[128];
  EXPECT_FALSE(hatch_regenerate(&h.e, msg, sizeof msg));
  EXPECT_STREQ(msg, "Hatch display too dense; increase scale.");
  // There was no earlier display to keep, and the pieces made before the limit was hit must not be
  // left behind.
  EXPECT_EQ(h.e.hatch->display.count, 0u);
}

TEST(HatchRegen, PlaneLocalBoundaryCopies) {
  // UCS whose X axis is world Y: a circle becomes an ELLIPSE with rotated axes.
  const PlaneFrame ucs{Vec3{0, 0, 0}, Vec3{0, 1, 0}, Vec3{-1, 0, 0}, Vec3{0, 0, 1}};
  EntityRecord c = entity_init(ENTITY_CIRCLE, 4);
  c.radius = 3;
  c.p0 = Vec3{1, 2, 0};
  c.colour = 5;
  c.selected = 1;
  EntityRecord e = entity_to_plane_local(&c, ucs);
  EXPECT_EQ(e.type, ENTITY_ELLIPSE);
  EXPECT_EQ(e.p1.x, 0);
  EXPECT_EQ(e.p1.y, -3);
  EXPECT_EQ(e.p2.x, 3);
  EXPECT_EQ(e.p2.y, 0);
  EXPECT_EQ(e.p0.x, 2);
  EXPECT_EQ(e.p0.y, -1);
  EXPECT_EQ(e.start_angle, 0);
  EXPECT_NEAR(e.sweep, 2 * kPi, 1e-15);
  // The copy is bare geometry: the source's layer 4, colour 5 and selection are not carried over.
  EXPECT_EQ(e.layer, 0);
  EXPECT_EQ(e.colour, 0);
  EXPECT_EQ(e.selected, 0);
  entity_destroy(&e);

  // This plane is seen from below, so its v axis runs against world Y. That mirrors the outline
  // and reverses the turning sense of its arcs, so the bulge 0.5 must become -0.5.
  const PlaneFrame down{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, -1, 0}, Vec3{0, 0, -1}};
  EntityRecord pl = polyline({{0, 0, 0, 0.5}, {1, 0, 0, 0}, {1, 1, 0, 0}}, true);
  EntityRecord local = entity_to_plane_local(&pl, down);
  EXPECT_EQ(local.vertices[0].w, -0.5);
  EXPECT_EQ(local.vertices[2].y, -1);
  // The copy has its own vertices, so both records are destroyed.
  entity_destroy(&local);
  entity_destroy(&pl);

  EntityRecord ln = entity_init(ENTITY_LINE, 0);
  ln.p0 = Vec3{1, 0, 0};
  ln.p1 = Vec3{1, 5, 0};
  EntityRecord lline = entity_to_plane_local(&ln, ucs);
  EXPECT_EQ(lline.p1.x, 5);
  EXPECT_EQ(lline.p1.y, -1);
}

namespace {

// The band fill done the plain way: every band tests every piece, crossings kept sorted by
// insertion. The sweep in hatch_regenerate must give the same pieces.
std::vector<std::array<double, 8>> reference_solid(const std::vector<PlaneSegment> &pieces) {
  std::vector<double> vs;
  for (const PlaneSegment &s : pieces) {
    vs.push_back(s.start.y);
    vs.push_back(s.end.y);
  }
  std::sort(vs.begin(), vs.end());
  std::vector<double> kept;
  // Compares with the last level kept, not with the last one read, so a run of close values cannot
  // drift. The 1e-10 has to agree with the real fill or the bands would differ.
  for (double v : vs)
    if (kept.empty() || v > kept.back() + 1e-10) kept.push_back(v);
  // Gives the u of a piece's line at height v. It divides by the piece's height, which is not zero
  // for pieces that passed the crossing test below.
  auto u_at = [](const PlaneSegment &s, double v) {
    return (v - s.start.y) * (s.end.x - s.start.x) / (s.end.y - s.start.y) + s.start.x;
  };
  std::vector<std::array<double, 8>> out;
  for (size_t b = 0; b + 1 < kept.size(); ++b) {
    const double lo = kept[b], hi = kept[b + 1], mid = (lo + hi) / 2;
    std::vector<std::pair<double, size_t>> cross;
    for (size_t i = 0; i < pieces.size(); ++i) {
      const PlaneSegment &s = pieces[i];
      const double va = s.start.y, vb = s.end.y;
      // The half-open test fails for a horizontal piece, since va equals vb, and so also keeps the
      // division below from being by zero.
      if ((va <= mid && mid < vb) || (vb <= mid && mid < va)) {
        const double u = (mid - va) * (s.end.x - s.start.x) / (vb - va) + s.start.x;
        // Searches back from the end and stops at an equal u, so crossings at the same place stay
        // in input order.
        size_t at = cross.size();
        while (at > 0 && cross[at - 1].first > u) --at;
        cross.insert(cross.begin() + static_cast<long>(at), {u, i});
      }
    }
    // Pairs the crossings by the even-odd rule: inside from the first to the second, outside to
    // the third, and so on.
    for (size_t c = 0; c + 1 < cross.size(); c += 2) {
      if (std::fabs(cross[c + 1].first - cross[c].first) < 1e-10) continue;
      const PlaneSegment &l = pieces[cross[c].second], &r = pieces[cross[c + 1].second];
      // Both edges are evaluated again at the band's bottom and top, because the crossings were
      // only measured at its middle.
      out.push_back({u_at(l, lo), lo, u_at(r, lo), lo, u_at(r, hi), hi, u_at(l, hi), hi});
    }
  }
  return out;
}

}  // namespace

TEST(HatchRegen, SolidSweepMatchesThePlainBandFill) {
  // A wavy outer boundary, islands crossing each other's bands and a bulge arc.
  std::vector<Vertex4> outer;
  for (int i = 0; i < 97; ++i) {
    const double t = 2 * kPi * i / 97;
    // The radius stays between 40 and 60, so the small squares, whose farthest corner is about 36
    // from the centre, lie inside.
    const double r = 50 + 7 * std::sin(5 * t) + 3 * std::cos(11 * t);
    outer.push_back({r * std::cos(t), r * std::sin(t), 0, i == 40 ? 0.4 : 0});
  }
  Hatch h(empty_hatch());
  hatch_add_loop(h.e.hatch, 0, polyline(outer, true));
  for (int k = 0; k < 6; ++k)
    hatch_add_loop(h.e.hatch, 0, square(-30 + 9 * k, -20 + 5 * (k % 3), 6 + k % 2));
  h.e.hatch->solid = 1;
  char msg[128];
  ASSERT_TRUE(hatch_regenerate(&h.e, msg, sizeof msg));

  // The same flattened boundary for the reference.
  std::vector<PlaneSegment> pieces;
  const PlaneFrame id{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};
  for (uint64_t l = 0; l < h.e.hatch->loop_count; ++l) {
    PlaneSegmentList list{};
    ASSERT_TRUE(entity_plane_segments(&h.e.hatch->loops[l].entities.items[0], &list, true, id));
    for (uint64_t i = 0; i < list.count; ++i) {
      const PlaneSegment &s = list.items[i];
      if (!s.is_arc) {
        pieces.push_back(s);
        continue;
      }
      // Cuts the arc at equal parameter steps. Neighbouring chords get their shared point from the
      // same expression, so the outline has no gaps.
      for (int k = 0; k < kHatchArcChords; ++k)
        pieces.push_back(plane_segment_line(plane_segment_point_at(&s, double(k) / kHatchArcChords),
                                            plane_segment_point_at(&s, double(k + 1) / kHatchArcChords)));
    }
    plane_segment_list_free(&list);
  }
  const auto want = reference_solid(pieces);
  ASSERT_EQ(h.e.hatch->display.count, want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const Vertex4 *v = h.e.hatch->display.items[i].vertices;
    for (int k = 0; k < 4; ++k) {
      // Compared without a tolerance, so the reference must use the same order of arithmetic as
      // the sweep, and the pieces must come in the same order.
      ASSERT_EQ(v[k].x, want[i][2 * k]) << i << "/" << k;
      ASSERT_EQ(v[k].y, want[i][2 * k + 1]) << i << "/" << k;
    }
  }
}

TEST(HatchRegen, GuardStopDuringAReadKeepsTheDisplay) {
  Hatch h(empty_hatch());
  hatch_add_loop(h.e.hatch, 0, square(0, 0, 50));
  char msg[256];
  ASSERT_TRUE(hatch_set_pattern(&h.e, "LINE", msg, sizeof msg, 0, 1));
  const uint64_t before = h.e.hatch->display.count;

  // From here to file_op_end the checks are EXPECT, not ASSERT, because an early return would
  // leave the guard active for later tests.
  file_op_begin("Opening big.dxf", 0);  // the time limit has passed at once
  PlaneSegment sq[4] = {plane_segment_line(Vec3{0, 0, 0}, Vec3{9, 0, 0}), plane_segment_line(Vec3{9, 0, 0}, Vec3{9, 9, 0}),
                        plane_segment_line(Vec3{9, 9, 0}, Vec3{0, 9, 0}), plane_segment_line(Vec3{0, 9, 0}, Vec3{0, 0, 0})};
  EntityList out{};
  // The list starts with one point so that the zero count below proves that a stopped call empties
  // it.
  entity_list_append(&out, entity_init(ENTITY_POINT, 0));
  const PlaneFrame id{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};
  EXPECT_FALSE(hatch_pattern_lines(sq, 4, h.e.hatch->lines, h.e.hatch->line_count, &out, msg, sizeof msg, 0, 1, id));
  // rfind with position 0 tests only whether the message begins with this text.
  EXPECT_EQ(std::string(msg).rfind("Opening big.dxf stopped: time limit exceeded", 0), 0u) << msg;
  EXPECT_EQ(out.count, 0u);
  EXPECT_FALSE(hatch_regenerate(&h.e, msg, sizeof msg));
  // hatch_regenerate reports its own density message here, not the guard's text that
  // hatch_pattern_lines returned.
  EXPECT_STREQ(msg, "Hatch display too dense; increase scale.");
  EXPECT_EQ(h.e.hatch->display.count, before);
  // Switches to the solid fill so that its path is stopped by the guard as well.
  h.e.hatch->solid = 1;
  EXPECT_FALSE(hatch_regenerate(&h.e, msg, sizeof msg));
  EXPECT_EQ(h.e.hatch->display.count, before);
  file_op_end(false, nullptr, 0);
  // With the guard ended the same record regenerates, and the old lines give way to the single
  // face of a solid square.
  EXPECT_TRUE(hatch_regenerate(&h.e, msg, sizeof msg));
  EXPECT_EQ(h.e.hatch->display.count, 1u);
}
