// Polyline fit record: widths, MIRELKAN_PEDIT extended data, Fit, Spline, Decurve, Reverse and
// conversion to a polyline.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/entity.h"
#include "model/kept_records.h"
#include "model/pline_fit.h"
#include "model/pline_fit_ops.h"

namespace {

// Tests the PlineFitData record that a polyline can carry: widths and tangents by vertex, a mode
// (0 plain, 1 Fit, 2 Spline) and the control polygon behind a fitted shape. Fit and Spline replace
// the entity's vertices with displayed ones and keep the originals as control; Decurve puts them
// back, and Reverse of a splined polyline turns the control polygon and fits again. The record is
// saved as extended data, so the tests write it to a string, hang that text on an entity as kept
// DXF groups and read it back. Entities own heap arrays and are released by hand with
// entity_destroy.
constexpr double kPi = 3.14159265358979323846;

// The w of a vertex is the bulge of the segment leaving it: the tangent of a quarter of the arc's
// sweep, 0 for a straight segment. The caller releases the result with entity_destroy.
EntityRecord polyline(const std::vector<Vertex4> &v, bool closed) {
  EntityRecord e = entity_init(ENTITY_POLYLINE, 0);
  entity_set_vertex_count(&e, v.size());
  for (size_t i = 0; i < v.size(); ++i) e.vertices[i] = v[i];
  e.closed = closed ? 1 : 0;
  return e;
}

std::string written_xdata(const EntityRecord &e) {
  char *buf = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&buf, &size);
  pline_fit_write_xdata(f, &e);
  // open_memstream brings buf and size up to date on a flush or close, so the stream must be
  // closed before the string is built.
  std::fclose(f);
  std::string s(buf, size);
  // The stream's buffer belongs to the caller even after fclose.
  std::free(buf);
  return s;
}

// Keeps the written block as the entity's DXF groups, as the reader would.
void keep_groups(EntityRecord *e, const std::string &text) {
  preserved_free(e->preserved);
  e->preserved = preserved_new("POLYLINE");
  size_t pos = 0;
  while (pos < text.size()) {
    // Lines come in pairs, a group code and then its value. For "1001\nMIRELKAN_PEDIT\n" a is 4, b
    // is 19 and the next pair starts at 20. The text must end with a newline: otherwise b would be
    // npos, b + 1 would wrap to 0 and the loop would start over.
    const size_t a = text.find('\n', pos);
    const size_t b = text.find('\n', a + 1);
    dxf_groups_push(&e->preserved->groups, std::atoi(text.substr(pos, a - pos).c_str()),
                    text.substr(a + 1, b - a - 1).c_str());
    pos = b + 1;
  }
}

// Takes the groups as pairs, so a case can hold lines that pline_fit_write_xdata would not write.
void keep_lines(EntityRecord *e, const std::vector<std::pair<int, const char *>> &groups) {
  preserved_free(e->preserved);
  e->preserved = preserved_new("POLYLINE");
  for (const auto &g : groups) dxf_groups_push(&e->preserved->groups, g.first, g.second);
}

}  // namespace

TEST(PlineFit, SegmentWidthsByMode) {
  EntityRecord none = polyline({{0, 0, 0, 0}, {1, 0, 0, 0}}, false);
  // The -1 start values show that both widths are written even when the entity has no fit record.
  double a = -1, b = -1;
  pline_segment_width(&none, 0, &a, &b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(written_xdata(none), "");

  // Fit mode: displayed segments 6 and 7 are the two arcs of control segment 3.
  EntityRecord fit = polyline(std::vector<Vertex4>(9), false);
  // Makes the record if the entity has none, with one entry for each vertex, here 9.
  PlineFitData *f = pline_fit_get(&fit);
  f->mode = 1;
  f->control_count = 5;
  f->control = static_cast<Vertex4 *>(mem_calloc_checked(5, sizeof(Vertex4)));
  f->records[3].start_width = 2;
  f->records[3].end_width = 4;
  // Five control vertices make 4 segments of two arcs, so 9 displayed vertices. Segment 6 belongs
  // to record 6 / 2 = 3 and, as its first half, runs from 2 to the middle width (2 + 4) / 2 = 3;
  // segment 7 goes on from there to 4.
  pline_segment_width(&fit, 6, &a, &b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 3);
  pline_segment_width(&fit, 7, &a, &b);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 4);

  // Spline mode tapers by segment count: 32 segments from 0 to 1.
  EntityRecord spl = polyline(std::vector<Vertex4>(33), false);
  f = pline_fit_get(&spl);
  f->mode = 2;
  f->control_count = 3;
  f->control = static_cast<Vertex4 *>(mem_calloc_checked(3, sizeof(Vertex4)));
  // The taper runs from the start width of the first control vertex to the end width of the last,
  // index 2. Segment 16 of 32 therefore goes from 16 / 32 = 0.5 to 17 / 32 = 0.53125.
  f->records[0].start_width = 0;
  f->records[2].end_width = 1;
  pline_segment_width(&spl, 16, &a, &b);
  EXPECT_DOUBLE_EQ(a, 0.5);
  EXPECT_DOUBLE_EQ(b, 0.53125);

  // Mode 0: the record of the segment, zero beyond the records.
  EntityRecord plain = polyline({{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}}, false);
  f = pline_fit_get(&plain);
  EXPECT_EQ(f->record_count, 3u);
  f->records[1] = PlineVertexData{1.5, 2.5, 0, 0};
  pline_segment_width(&plain, 1, &a, &b);
  EXPECT_EQ(a, 1.5);
  EXPECT_EQ(b, 2.5);
  pline_segment_width(&plain, 7, &a, &b);
  EXPECT_EQ(a + b, 0);
  entity_destroy(&none);
  entity_destroy(&fit);
  entity_destroy(&spl);
  entity_destroy(&plain);
}

TEST(PlineFit, WritesTheBlockText) {
  EntityRecord e = polyline({{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}}, false);
  pline_fit_get(&e)->linetype_generation = 1;
  // META holds the mode and the linetype generation flag. A V line holds the vertex index, start
  // width, end width, tangent angle and whether the tangent is set. Records are written even when
  // all zero, and there are no F lines because there is no control polygon.
  EXPECT_EQ(written_xdata(e),
            "1001\nMIRELKAN_PEDIT\n1000\nMETA 0 1\n1000\nV 0 0 0 0 0\n1000\nV 1 0 0 0 0\n1000\nV 2 0 0 0 0\n");
  entity_destroy(&e);
}

TEST(PlineFit, XdataRoundTripIsExact) {
  EntityRecord e = polyline({{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 0, 0}, {3, 1, 0, 0}}, false);
  PlineFitData *f = pline_fit_get(&e);
  // Values such as 1/3 have no finite decimal form, so the exact comparisons below fail if the
  // writer prints too few digits.
  for (uint64_t i = 0; i < f->record_count; ++i)
    f->records[i] = PlineVertexData{0.1 * (i + 1), 1.0 / 3 + i, 2.0 / 7 - i, static_cast<uint8_t>(i % 2)};
  f->linetype_generation = 1;
  ASSERT_TRUE(pline_fit_apply(&e, 2));
  // Read again from the entity, so the test does not depend on pline_fit_apply keeping the old
  // record in place.
  f = e.fit;
  f->control[1].w = 0.123456789012345678;
  // A tiny value that fixed-point output would turn into 0.
  f->control[2].x = 1e-300;
  const std::string text = written_xdata(e);

  // Gets the same number of displayed vertices, 49, but none of their coordinates: the block
  // carries records and control vertices only.
  EntityRecord back = polyline(std::vector<Vertex4>(e.vertex_count), false);
  keep_groups(&back, text);
  pline_fit_read_xdata(&back);
  ASSERT_NE(back.fit, nullptr);
  EXPECT_EQ(back.fit->mode, 2);
  EXPECT_EQ(back.fit->linetype_generation, 1);
  ASSERT_EQ(back.fit->record_count, f->record_count);
  ASSERT_EQ(back.fit->control_count, f->control_count);
  // Comparing bytes is stricter than ==: even the sign of a zero must survive.
  EXPECT_EQ(std::memcmp(back.fit->control, f->control, f->control_count * sizeof(Vertex4)), 0);
  for (uint64_t i = 0; i < f->record_count; ++i) {
    EXPECT_EQ(back.fit->records[i].start_width, f->records[i].start_width);
    EXPECT_EQ(back.fit->records[i].end_width, f->records[i].end_width);
    EXPECT_EQ(back.fit->records[i].tangent_angle, f->records[i].tangent_angle);
    EXPECT_EQ(back.fit->records[i].tangent_set, f->records[i].tangent_set);
  }
  EXPECT_EQ(written_xdata(back), text);
  entity_destroy(&e);
  entity_destroy(&back);
}

TEST(PlineFit, ReadingChecksEveryLine) {
  // A V line grows the records to its index + 1, so index 8191 gives 8192 and index 5 gives 6,
  // while META alone leaves one record for each of the 2 vertices. Mode 1 needs at least two F
  // lines; with one, the mode falls back to 0 and the control vertex is dropped. In the case with
  // OTHER, the V 5 line is skipped and V 3 gives 4 records.
  struct Case {
    const char *name;
    std::vector<std::pair<int, const char *>> groups;
    // -1 means that no record may be made at all; records and control are then not compared.
    int mode;
    uint64_t records, control;
  } cases[] = {
      {"mode 3 reads as 0", {{1001, "MIRELKAN_PEDIT"}, {1000, "META 3 0"}}, 0, 2, 0},
      {"fit with one control vertex", {{1001, "MIRELKAN_PEDIT"}, {1000, "META 1 0"}, {1000, "F 1 2 3 0"}}, 0, 2, 0},
      {"fit with two control vertices",
       {{1001, "MIRELKAN_PEDIT"}, {1000, "META 1 0"}, {1000, "F 1 2 3 0"}, {1000, "F 4 5 6 0.5"}}, 1, 2, 2},
      {"index 8191", {{1001, "MIRELKAN_PEDIT"}, {1000, "V 8191 1 2 0 0"}}, 0, 8192, 0},
      {"index 8192 ignored", {{1001, "MIRELKAN_PEDIT"}, {1000, "V 8192 1 2 0 0"}}, -1, 0, 0},
      {"negative width ignored", {{1001, "MIRELKAN_PEDIT"}, {1000, "V 5 -1 2 0 0"}}, -1, 0, 0},
      {"non-finite angle ignored", {{1001, "MIRELKAN_PEDIT"}, {1000, "V 5 1 2 nan 0"}}, -1, 0, 0},
      {"short line ignored", {{1001, "MIRELKAN_PEDIT"}, {1000, "V 5 1 2"}}, -1, 0, 0},
      {"trailing text ignored", {{1001, "MIRELKAN_PEDIT"}, {1000, "V 5 1 2 0 1 extra"}}, 0, 6, 0},
      {"other application closes the block",
       {{1001, "MIRELKAN_PEDIT"}, {1001, "OTHER"}, {1000, "V 5 1 2 0 0"}, {1001, "MIRELKAN_PEDIT"},
        {1000, "V 3 1 2 0 0"}},
       0, 4, 0},
      {"application name is case-sensitive", {{1001, "mirelkan_pedit"}, {1000, "V 5 1 2 0 0"}}, -1, 0, 0},
  };
  for (const Case &c : cases) {
    EntityRecord e = polyline({{0, 0, 0, 0}, {1, 0, 0, 0}}, false);
    keep_lines(&e, c.groups);
    pline_fit_read_xdata(&e);
    if (c.mode < 0) {
      EXPECT_EQ(e.fit, nullptr) << c.name;
    } else {
      ASSERT_NE(e.fit, nullptr) << c.name;
      EXPECT_EQ(e.fit->mode, c.mode) << c.name;
      EXPECT_EQ(e.fit->record_count, c.records) << c.name;
      EXPECT_EQ(e.fit->control_count, c.control) << c.name;
    }
    // Reading fills the fit record and leaves the entity's own vertices alone, even when the
    // records far outnumber them.
    EXPECT_EQ(e.vertex_count, 2u) << c.name;
    entity_destroy(&e);
  }
  // Without kept groups nothing happens.
  EntityRecord bare = polyline({{0, 0, 0, 0}, {1, 0, 0, 0}}, false);
  pline_fit_read_xdata(&bare);
  EXPECT_EQ(bare.fit, nullptr);
  entity_destroy(&bare);
}

TEST(PlineFit, ReadingStopsAtTheControlLimit) {
  std::string text = "1001\nMIRELKAN_PEDIT\n1000\nMETA 2 0\n";
  // Eight lines more than the limit of 8192. The x of each control vertex is its line number, so
  // the check on index 8191 shows that the first ones are kept and the surplus is dropped.
  for (int i = 0; i < 8200; ++i) text += "1000\nF " + std::to_string(i) + " 0 0 0\n";
  EntityRecord e = polyline({{0, 0, 0, 0}, {1, 0, 0, 0}}, false);
  keep_groups(&e, text);
  pline_fit_read_xdata(&e);
  ASSERT_NE(e.fit, nullptr);
  EXPECT_EQ(e.fit->control_count, 8192u);
  EXPECT_EQ(e.fit->control[8191].x, 8191);
  entity_destroy(&e);
}

TEST(PlineFit, ConvertCurvesToPolylines) {
  EntityRecord arc = entity_init(ENTITY_ARC, 0);
  arc.radius = 2;
  // Half a circle fits in one segment with bulge tan(pi / 4) = 1, ending opposite the start at x =
  // -2.
  arc.sweep = kPi;
  ASSERT_TRUE(pline_from_curve(&arc));
  EXPECT_EQ(arc.type, ENTITY_POLYLINE);
  ASSERT_EQ(arc.vertex_count, 2u);
  EXPECT_NEAR(arc.vertices[0].w, 1, 1e-15);
  EXPECT_NEAR(arc.vertices[1].x, -2, 1e-15);
  EXPECT_EQ(arc.vertices[1].w, 0);
  entity_destroy(&arc);

  EntityRecord arc3 = entity_init(ENTITY_ARC, 0);
  arc3.radius = 1;
  // More than half a circle is split: 1.5 pi becomes two segments of 0.75 pi, each with bulge
  // tan(0.75 pi / 4) = tan(3 pi / 16), negative because the sweep runs clockwise.
  arc3.sweep = -1.5 * kPi;
  ASSERT_TRUE(pline_from_curve(&arc3));
  ASSERT_EQ(arc3.vertex_count, 3u);
  EXPECT_NEAR(arc3.vertices[0].w, -std::tan(3 * kPi / 16), 1e-15);
  entity_destroy(&arc3);

  EntityRecord arc0 = entity_init(ENTITY_ARC, 0);
  arc0.radius = 1;
  // A zero sweep still gives two vertices, on the same point and with a straight segment between
  // them.
  arc0.sweep = 0;
  ASSERT_TRUE(pline_from_curve(&arc0));
  ASSERT_EQ(arc0.vertex_count, 2u);
  EXPECT_EQ(arc0.vertices[0].x, arc0.vertices[1].x);
  EXPECT_EQ(arc0.vertices[0].w, 0);
  entity_destroy(&arc0);

  EntityRecord down = entity_init(ENTITY_ARC, 0);
  // An arc whose normal points down is refused and must stay an arc.
  down.normal = Vec3{0, 0, -1};
  EXPECT_FALSE(pline_from_curve(&down));
  EXPECT_EQ(down.type, ENTITY_ARC);
  EntityRecord many = entity_init(ENTITY_ARC, 0);
  // At half a circle a segment this would take 65 segments, more than the conversion accepts.
  many.sweep = 65 * kPi;
  EXPECT_FALSE(pline_from_curve(&many));

  EntityRecord line = entity_init(ENTITY_LINE, 3);
  line.p1 = Vec3{4, 5, 6};
  line.preserved = preserved_new("LINE");
  ASSERT_TRUE(pline_from_curve(&line));
  EXPECT_EQ(line.vertex_count, 2u);
  EXPECT_EQ(line.vertices[1].z, 6);
  EXPECT_EQ(line.layer, 3);
  // The kept data was made for a LINE, so it must not stay on the new polyline; layer and heights
  // do carry over.
  EXPECT_EQ(line.preserved, nullptr);
  entity_destroy(&line);

  // A SPLINE takes its kept display curve.
  EntityRecord spline = entity_init(ENTITY_SPLINE, 0);
  // The spline's own 4 vertices differ in number from the 5 of the display curve, so the count
  // below tells which was used.
  entity_set_vertex_count(&spline, 4);
  spline.preserved = preserved_new("SPLINE");
  EntityRecord shown = polyline({{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 0, 0}, {3, 1, 0, 0}, {4, 0, 0, 0}}, false);
  entity_list_append(&spline.preserved->owned_entities, shown);
  ASSERT_TRUE(pline_from_curve(&spline));
  EXPECT_EQ(spline.vertex_count, 5u);
  entity_destroy(&spline);

  EntityRecord short_pl = polyline({{0, 0, 0, 0}}, false);
  EXPECT_FALSE(pline_from_curve(&short_pl));
  EntityRecord text = entity_init(ENTITY_TEXT, 0);
  EXPECT_FALSE(pline_from_curve(&text));
  entity_destroy(&short_pl);
}

TEST(PlineFit, FitGivesBiarcsThroughTheVertices) {
  EntityRecord open3 = polyline({{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 0, 0}}, false);
  ASSERT_TRUE(pline_fit_apply(&open3, 1));
  // Two segments of two arcs each give 4 arcs and 5 vertices. The control vertices sit at the even
  // indices, so index 2 is the old vertex 1.
  EXPECT_EQ(open3.vertex_count, 5u);
  EXPECT_EQ(open3.vertices[2].x, 1);
  EXPECT_EQ(open3.vertices[4].w, 0);
  EXPECT_EQ(open3.fit->mode, 1);
  EXPECT_EQ(open3.fit->control_count, 3u);
  entity_destroy(&open3);

  // A closed square: 8 vertices; at each corner the arcs on both sides share the tangent.
  EntityRecord sq = polyline({{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}}, true);
  ASSERT_TRUE(pline_fit_apply(&sq, 1));
  ASSERT_EQ(sq.vertex_count, 8u);
  for (uint64_t k = 0; k < 8; k += 2) {
    // Tangent leaving vertex k and arriving at it (end tangent of the previous arc).
    const Vertex4 &p = sq.vertices[k];
    const Vertex4 &n = sq.vertices[k + 1];
    // The previous vertex, wrapping round the closed outline: for k = 0 this is vertex 7.
    const Vertex4 &q = sq.vertices[(k + 7) % 8];
    // An arc turns by 4 atan(w) in all. Its chord lies halfway through that turn, so the start
    // tangent is the chord direction minus 2 atan(w) and the end tangent is the chord direction
    // plus 2 atan(w).
    const double out_dir = std::atan2(n.y - p.y, n.x - p.x) - 2 * std::atan(p.w);
    const double in_dir = std::atan2(p.y - q.y, p.x - q.x) + 2 * std::atan(q.w);
    // remainder treats directions a full turn apart as equal; atan2 can jump by 2 pi between the
    // two sides of a corner.
    EXPECT_NEAR(std::remainder(out_dir - in_dir, 2 * kPi), 0, 1e-12) << k;
  }
  entity_destroy(&sq);

  // A fixed tangent overrides the neighbour rule.
  EntityRecord t = polyline({{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 0, 0}}, false);
  PlineFitData *f = pline_fit_get(&t);
  f->records[0].tangent_set = 1;
  f->records[0].tangent_angle = kPi / 2;
  ASSERT_TRUE(pline_fit_apply(&t, 1));
  // Vertex 0 is the origin, so the coordinates of vertex 1 give the chord direction directly.
  const double leave = std::atan2(t.vertices[1].y, t.vertices[1].x) - 2 * std::atan(t.vertices[0].w);
  EXPECT_NEAR(leave, kPi / 2, 1e-12);
  entity_destroy(&t);

  EntityRecord straight = polyline({{0, 0, 0, 0}, {1, 0, 0, 0}, {3, 0, 0, 0}}, false);
  ASSERT_TRUE(pline_fit_apply(&straight, 1));
  for (uint64_t k = 0; k < straight.vertex_count; ++k) EXPECT_EQ(straight.vertices[k].w, 0);
  // With no turn to share out, the two halves of a segment meet at its midpoint.
  EXPECT_NEAR(straight.vertices[1].x, 0.5, 1e-15);
  entity_destroy(&straight);

  // A height difference of 2e-8 is already too much for Fit, and the refusal leaves no trace, not
  // even an empty fit record. Spline accepts differing heights, as the next test shows.
  EntityRecord tilted = polyline({{0, 0, 0, 0}, {1, 1, 2e-8, 0}, {2, 0, 0, 0}}, false);
  EXPECT_FALSE(pline_fit_apply(&tilted, 1));
  EXPECT_EQ(tilted.vertex_count, 3u);
  EXPECT_EQ(tilted.fit, nullptr);
  EntityRecord two = polyline({{0, 0, 0, 0}, {1, 1, 0, 0}}, false);
  EXPECT_FALSE(pline_fit_apply(&two, 2));
  entity_destroy(&tilted);
  entity_destroy(&two);
}

TEST(PlineFit, SplineSampleCountsAndDecurve) {
  // The bulge of 0.3 and the height of 1 differ in fate: Decurve gives back x, y and z as they
  // were, but all bulges as 0.
  std::vector<Vertex4> four = {{0, 0, 0, 0}, {1, 2, 0, 0.3}, {3, 2, 1, 0}, {4, 0, 0, 0}};
  EntityRecord open4 = polyline(four, false);
  ASSERT_TRUE(pline_fit_apply(&open4, 2));
  // 16 samples for each of the 3 control segments, plus the end point: 3 x 16 + 1 = 49.
  ASSERT_EQ(open4.vertex_count, 49u);
  EXPECT_EQ(open4.vertices[0].x, 0);
  EXPECT_NEAR(open4.vertices[48].x, 4, 1e-15);
  EXPECT_NEAR(open4.vertices[48].y, 0, 1e-15);
  pline_decurve(&open4);
  ASSERT_EQ(open4.vertex_count, 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(open4.vertices[i].x, four[i].x);
    EXPECT_EQ(open4.vertices[i].y, four[i].y);
    EXPECT_EQ(open4.vertices[i].z, four[i].z);
    EXPECT_EQ(open4.vertices[i].w, 0);
  }
  EXPECT_EQ(open4.fit->mode, 0);
  entity_destroy(&open4);

  EntityRecord closed4 = polyline(four, true);
  ASSERT_TRUE(pline_fit_apply(&closed4, 2));
  // Closed, there are 4 control segments and no repeated end point: 4 x 16 = 64.
  EXPECT_EQ(closed4.vertex_count, 64u);
  entity_destroy(&closed4);

  EntityRecord open3 = polyline({{0, 0, 0, 0}, {1, 2, 0, 0}, {2, 0, 0, 0}}, false);
  ASSERT_TRUE(pline_fit_apply(&open3, 2));
  ASSERT_EQ(open3.vertex_count, 33u);
  // At the middle the weights are 1/4, 1/2 and 1/4, so y is 2 / 2 = 1.
  EXPECT_NEAR(open3.vertices[16].y, 1, 1e-15);  // quadratic: midpoint at half the control height
  entity_destroy(&open3);

  std::vector<Vertex4> many(600);
  for (int i = 0; i < 600; ++i) many[i] = Vertex4{double(i), double(i % 7), 0, 0};
  EntityRecord big = polyline(many, false);
  ASSERT_TRUE(pline_fit_apply(&big, 2));
  // 599 segments at 16 samples would need 9585 vertices. The count is held to 8192 segments,
  // spread so that the curve still reaches the last control vertex.
  EXPECT_EQ(big.vertex_count, 8193u);
  EXPECT_NEAR(big.vertices[8192].x, 599, 1e-12);
  entity_destroy(&big);

  // Spline again after Fit starts from the control polygon.
  EntityRecord refit = polyline({{0, 0, 0, 0}, {1, 2, 0, 0}, {3, 2, 0, 0}, {4, 0, 0, 0}}, false);
  ASSERT_TRUE(pline_fit_apply(&refit, 1));
  ASSERT_TRUE(pline_fit_apply(&refit, 2));
  // Fit had turned the 4 vertices into 7; using those as the control polygon would give 6 x 16 + 1
  // = 97.
  EXPECT_EQ(refit.vertex_count, 49u);
  EXPECT_EQ(refit.fit->control_count, 4u);
  entity_destroy(&refit);

  // Decurve of a never-fitted polyline straightens its arcs.
  EntityRecord arcs = polyline({{0, 0, 0, 1}, {1, 0, 0, 0.5}}, false);
  arcs.preserved = preserved_new("LWPOLYLINE");
  // There is no control polygon to restore here, so the vertices stay and lose their bulges, and
  // the kept DXF data goes with the old shape.
  pline_decurve(&arcs);
  EXPECT_EQ(arcs.vertices[0].w, 0);
  EXPECT_EQ(arcs.vertices[1].w, 0);
  EXPECT_EQ(arcs.preserved, nullptr);
  entity_destroy(&arcs);
}

TEST(PlineFit, ReverseRunsTheOtherWay) {
  EntityRecord e = polyline({{0, 0, 0, 0.5}, {1, 0, 0, 0}, {2, 0, 0, 0}}, false);
  PlineFitData *f = pline_fit_get(&e);
  f->records[0] = PlineVertexData{1, 2, 0.25, 1};
  f->records[1] = PlineVertexData{3, 4, 0, 0};
  pline_reverse(&e);
  EXPECT_EQ(e.vertices[0].x, 2);
  EXPECT_EQ(e.vertices[2].x, 0);
  EXPECT_EQ(e.vertices[0].w, 0);
  // Segment i of n becomes segment n - 1 - i, here 0 of 2 becomes 1, and its bulge changes sign
  // because the arc is run the other way.
  EXPECT_EQ(e.vertices[1].w, -0.5);
  EXPECT_EQ(e.vertices[2].w, 0);
  // Segment 1 (B to A) is the old segment 0 run backwards.
  EXPECT_EQ(e.fit->records[1].start_width, 2);
  EXPECT_EQ(e.fit->records[1].end_width, 1);
  EXPECT_EQ(e.fit->records[0].start_width, 4);
  // The tangent belongs to the vertex and not to the segment, so it moves from index 0 to index 2,
  // while the widths moved to index 1. The direction of travel turns round, which adds pi.
  EXPECT_EQ(e.fit->records[2].tangent_set, 1);
  EXPECT_DOUBLE_EQ(e.fit->records[2].tangent_angle, 0.25 + kPi);
  pline_reverse(&e);
  EXPECT_EQ(e.vertices[0].x, 0);
  EXPECT_EQ(e.vertices[0].w, 0.5);
  EXPECT_EQ(e.vertices[1].w, 0);
  EXPECT_EQ(e.fit->records[0].start_width, 1);
  EXPECT_EQ(e.fit->records[0].end_width, 2);
  EXPECT_EQ(e.fit->records[1].start_width, 3);
  entity_destroy(&e);

  EntityRecord closed = polyline({{0, 0, 0, 0.1}, {1, 0, 0, 0.2}, {1, 1, 0, 0.3}}, true);
  pline_reverse(&closed);
  // New segment 0 runs from old vertex 2 to old vertex 1: old segment 1 backwards.
  EXPECT_EQ(closed.vertices[0].w, -0.2);
  EXPECT_EQ(closed.vertices[1].w, -0.1);
  // The closing segment stays last: it now runs from old vertex 0 to old vertex 2.
  EXPECT_EQ(closed.vertices[2].w, -0.3);
  entity_destroy(&closed);

  // A splined polyline is refitted on its reversed control polygon.
  EntityRecord s = polyline({{0, 0, 0, 0}, {1, 2, 0, 0}, {3, 2, 0, 0}, {4, 0, 0, 0}}, false);
  ASSERT_TRUE(pline_fit_apply(&s, 2));
  pline_reverse(&s);
  EXPECT_EQ(s.fit->mode, 2);
  EXPECT_EQ(s.vertex_count, 49u);
  // The mode survives, and the displayed curve is sampled again from the turned control polygon,
  // so its ends change places too.
  EXPECT_EQ(s.fit->control[0].x, 4);
  EXPECT_NEAR(s.vertices[0].x, 4, 1e-15);
  EXPECT_NEAR(s.vertices[48].x, 0, 1e-15);
  entity_destroy(&s);

  EntityRecord one = polyline({{5, 5, 0, 0.5}}, false);
  pline_reverse(&one);
  // A single vertex has no segment to turn, so even its bulge keeps its sign.
  EXPECT_EQ(one.vertices[0].w, 0.5);
  entity_destroy(&one);
}

TEST(PlineFit, TransformOfTheRecord) {
  auto make = [] {
    EntityRecord e = polyline({{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 1, 0, 0}}, false);
    PlineFitData *f = pline_fit_get(&e);
    f->records[0] = PlineVertexData{1, 2, 0, 1};
    f->records[1] = PlineVertexData{0.5, 0.25, kPi / 4, 0};
    // The control polygon is set with the mode still 0: the transform is expected to treat it
    // whatever the mode.
    f->control = static_cast<Vertex4 *>(mem_calloc_checked(2, sizeof(Vertex4)));
    f->control[0] = Vertex4{1, 0, 0, 0.5};
    f->control[1] = Vertex4{2, 3, 0, -0.25};
    f->control_count = 2;
    return e;
  };
  // Mirror about the Y axis: bulges of the control vertices change sign.
  EntityRecord m = make();
  Xform mirror;
  xform_identity(&mirror);
  mirror.m[0] = -1;
  pline_fit_transform(&m, &mirror);
  EXPECT_EQ(m.fit->control[0].x, -1);
  EXPECT_EQ(m.fit->control[0].w, -0.5);
  EXPECT_EQ(m.fit->control[1].w, 0.25);
  EXPECT_EQ(m.fit->records[0].start_width, 1);
  // The direction along +X points along -X after the mirror, so 0 becomes pi, while the widths
  // stay positive.
  EXPECT_NEAR(m.fit->records[0].tangent_angle, kPi, 1e-15);
  entity_destroy(&m);
  // Scaling by 2 doubles every width.
  EntityRecord s = make();
  Xform twice;
  xform_identity(&twice);
  twice.m[0] = twice.m[3] = twice.m[6] = 2;
  pline_fit_transform(&s, &twice);
  EXPECT_EQ(s.fit->records[0].end_width, 4);
  EXPECT_EQ(s.fit->records[1].end_width, 0.5);
  // A bulge depends on the sweep and not on the radius, so even scaling leaves it alone.
  EXPECT_EQ(s.fit->control[1].w, -0.25);
  entity_destroy(&s);
  // A quarter turn adds pi/2 to every tangent angle, set or not.
  EntityRecord r = make();
  Xform turn;
  xform_identity(&turn);
  // m[0] and m[1] are the image of the X axis, m[2] and m[3] that of the Y axis, and m[4] is the
  // shift in x. Control vertex (1, 0) therefore goes to (0, 1) and then to (5, 1).
  turn.m[0] = 0;
  turn.m[1] = 1;
  turn.m[2] = -1;
  turn.m[3] = 0;
  turn.m[4] = 5;
  pline_fit_transform(&r, &turn);
  EXPECT_NEAR(r.fit->records[0].tangent_angle, kPi / 2, 1e-15);
  // Record 1 has no set tangent, yet its angle turns as well: pi / 4 + pi / 2 = 3 pi / 4.
  EXPECT_NEAR(r.fit->records[1].tangent_angle, 3 * kPi / 4, 1e-15);
  EXPECT_NEAR(r.fit->control[0].x, 5, 1e-15);
  EXPECT_NEAR(r.fit->control[0].y, 1, 1e-15);
  EXPECT_EQ(r.fit->records[0].start_width, 1);
  entity_destroy(&r);
}
