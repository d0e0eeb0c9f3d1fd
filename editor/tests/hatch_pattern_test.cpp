// Built-in hatch patterns and pattern line generation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstring>
#include <string>

#include "model/entity.h"
#include "ops/hatch.h"

namespace {

// Checks the table of built-in patterns and the generator that turns line families into lines and
// dashes clipped to a boundary. hatch_pattern_preview takes a pattern by name and fills a square
// of side 80, while hatch_pattern_lines is given the boundary pieces, the families and the output
// frame. Expected counts follow from the spacing measured across the lines, which is 3.175 for
// ANSI31 at scale 1. Lines frees its list at the end of the scope, also when a failed ASSERT
// leaves the test early.
struct Lines {
  EntityList list{};
  ~Lines() { entity_list_free(&list); }
};

// With this frame plane coordinates equal world coordinates, so expected values can be written
// down directly.
PlaneFrame identity() { return PlaneFrame{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}; }

// The four pieces run head to tail, counter-clockwise from the origin, and close the outline so
// that crossings with a pattern line come in pairs.
void square(PlaneSegment out[4], double side) {
  out[0] = plane_segment_line(Vec3{0, 0, 0}, Vec3{side, 0, 0});
  out[1] = plane_segment_line(Vec3{side, 0, 0}, Vec3{side, side, 0});
  out[2] = plane_segment_line(Vec3{side, side, 0}, Vec3{0, side, 0});
  out[3] = plane_segment_line(Vec3{0, side, 0}, Vec3{0, 0, 0});
}

}  // namespace

TEST(HatchPatterns, TableNamesOrderAndSize) {
  EXPECT_EQ(hatch_pattern_count(), 172u);
  EXPECT_STREQ(hatch_pattern_name(0), "ACAD_ISO02W100");
  EXPECT_STREQ(hatch_pattern_name(171), "ZIGZAG");
  EXPECT_STREQ(hatch_pattern_name(172), "");
  // The cast gives 4294967295. Like 172, one past the last row, it must yield an empty name.
  EXPECT_STREQ(hatch_pattern_name(static_cast<uint32_t>(-1)), "");
  uint64_t families = 0, most = 0;
  std::string most_name;
  for (uint32_t i = 0; i < hatch_pattern_count(); ++i) {
    const HatchPatternRow &row = kHatchPatternTable[i];
    if (i > 0) {
      // Strictly rising strcmp order also rules out duplicate names.
      EXPECT_LT(std::strcmp(kHatchPatternTable[i - 1].name, row.name), 0) << row.name;
    }
    EXPECT_GE(row.line_count, 1u) << row.name;
    families += row.line_count;
    if (row.line_count > most) {
      most = row.line_count;
      most_name = row.name;
    }
  }
  // The totals guard the whole table: a family lost or added in any single row changes this sum.
  EXPECT_EQ(families, 1171u);
  EXPECT_EQ(most_name, "CONCRETE3");
  EXPECT_EQ(most, 304u);
  ASSERT_NE(hatch_pattern_find("ansi31"), nullptr);
  EXPECT_STREQ(hatch_pattern_find("ansi31")->name, "ANSI31");
  EXPECT_EQ(hatch_pattern_find("NO_SUCH"), nullptr);
}

TEST(HatchPatterns, TellingRows) {
  const HatchPatternRow *a31 = hatch_pattern_find("ANSI31");
  ASSERT_EQ(a31->line_count, 1u);
  EXPECT_EQ(a31->lines[0].angle, 45);
  // The offset is perpendicular to the 45 degree lines, and its length, 2.2450640303 times the
  // square root of 2, is the spacing of 3.175.
  EXPECT_EQ(a31->lines[0].delta_x, -2.2450640303);
  EXPECT_EQ(a31->lines[0].delta_y, 2.2450640303);
  const HatchPatternRow *honey = hatch_pattern_find("HONEY");
  ASSERT_EQ(honey->line_count, 3u);
  // Compared exactly, so tiny offsets like this one must stay in the table unrounded.
  EXPECT_EQ(honey->lines[2].delta_x, 1.04e-08);
  // A negative entry is a gap, and a dash list may begin with one.
  EXPECT_EQ(honey->lines[2].dashes[0], -6.35);
  const HatchPatternRow *brick = hatch_pattern_find("BRICK");
  ASSERT_EQ(brick->line_count, 3u);
  EXPECT_EQ(brick->lines[2].origin_x, 6.35);
  EXPECT_EQ(brick->lines[2].dashes[0], -6.35);
  const HatchPatternRow *dots = hatch_pattern_find("DOTS");
  // A dash of length zero stands for a dot.
  EXPECT_EQ(dots->lines[0].dashes[0], 0);
  EXPECT_EQ(hatch_pattern_find("ACAD_ISO02W100")->lines[0].dashes[0], 12);
}

TEST(HatchPatterns, EveryPatternPreviews) {
  for (uint32_t i = 0; i < hatch_pattern_count(); ++i) {
    Lines out;
    // This also shows that at scale 1 no built-in pattern runs into the density limits on the
    // preview square.
    EXPECT_TRUE(hatch_pattern_preview(hatch_pattern_name(i), &out.list, 0, 1)) << hatch_pattern_name(i);
    EXPECT_GT(out.list.count, 0u) << hatch_pattern_name(i);
    for (uint64_t k = 0; k < out.list.count; ++k) {
      const EntityRecord &l = out.list.items[k];
      ASSERT_EQ(l.type, ENTITY_LINE);
      // Every dash lies in the preview square.
      for (double v : {l.p0.x, l.p0.y, l.p1.x, l.p1.y})
        EXPECT_TRUE(v > -1e-9 && v < 80 + 1e-9) << hatch_pattern_name(i) << " " << v;
    }
  }
}

TEST(HatchPatterns, PreviewCounts) {
  struct Case {
    const char *name;
    double angle, scale;
    uint64_t lines;
  } cases[] = {
      {"ANSI31", 0, 1, 35}, {"ANSI37", 0, 1, 70}, {"SOLID", 0, 1, 905}, {"LINE", 0, 1, 26}, {"ANSI31", 45, 1, 26}, {"ansi31", 405, 1, 26},
  };
  for (const Case &c : cases) {
    Lines out;
    ASSERT_TRUE(hatch_pattern_preview(c.name, &out.list, c.angle, c.scale)) << c.name;
    EXPECT_EQ(out.list.count, c.lines) << c.name;
  }
}

TEST(HatchPatterns, PreviewGeometry) {
  Lines a31;
  ASSERT_TRUE(hatch_pattern_preview("ANSI31", &a31.list, 0, 1));
  bool diagonal = false;
  for (uint64_t k = 0; k < a31.list.count; ++k) {
    const EntityRecord &l = a31.list.items[k];
    if (std::fabs(l.p0.x) < 1e-9 && std::fabs(l.p0.y) < 1e-9 && std::fabs(l.p1.x - 80) < 1e-9 &&
        std::fabs(l.p1.y - 80) < 1e-9)
      diagonal = true;
  }
  EXPECT_TRUE(diagonal);

  Lines line;
  ASSERT_TRUE(hatch_pattern_preview("LINE", &line.list, 0, 1));
  double ymin = 1e9, ymax = -1e9;
  for (uint64_t k = 0; k < line.list.count; ++k) {
    ymin = std::fmin(ymin, line.list.items[k].p0.y);
    ymax = std::fmax(ymax, line.list.items[k].p0.y);
    EXPECT_NEAR(line.list.items[k].p1.x - line.list.items[k].p0.x, 80, 1e-9);
  }
  EXPECT_NEAR(ymin, 0, 1e-12);
  EXPECT_NEAR(ymax, 79.375, 1e-9);

  // Angle 190 behaves as -170: the same lines as 10 (lines have no direction).
  Lines a, b;
  ASSERT_TRUE(hatch_pattern_preview("LINE", &a.list, 190, 1));
  ASSERT_TRUE(hatch_pattern_preview("LINE", &b.list, -170, 1));
  ASSERT_EQ(a.list.count, b.list.count);
  for (uint64_t k = 0; k < a.list.count; ++k) EXPECT_DOUBLE_EQ(a.list.items[k].p0.x, b.list.items[k].p0.x);
}

TEST(HatchPatterns, DotsScaleWithThePattern) {
  Lines s1, s100;
  ASSERT_TRUE(hatch_pattern_preview("DOTS", &s1.list, 0, 1));
  for (uint64_t k = 0; k < s1.list.count; ++k)
    EXPECT_NEAR(vec3_distance(s1.list.items[k].p0, s1.list.items[k].p1), 0.02, 1e-12);
  ASSERT_TRUE(hatch_pattern_preview("DOTS", &s100.list, 0, 100));
  ASSERT_GT(s100.list.count, 0u);
  for (uint64_t k = 0; k < s100.list.count; ++k)
    EXPECT_LE(vec3_distance(s100.list.items[k].p0, s100.list.items[k].p1), 2 + 1e-12);
  // A hundredfold spacing in both directions leaves roughly one dot in 10,000, so a factor of
  // 1,000 is a loose bound. The length check above is an upper bound because the boundary can cut
  // a dot short.
  EXPECT_LT(s100.list.count * 1000, s1.list.count);
}

TEST(HatchPatterns, DashedLinesAreAnchoredAtTheLineBase) {
  // Dashes and gaps of 2 along y = 1.5 over [-10, 10]: the dashes start at multiples of 4 from the
  // line's base at x = 0.
  PlaneSegment sq[4] = {plane_segment_line(Vec3{-10, 1, 0}, Vec3{10, 1, 0}),
                        plane_segment_line(Vec3{10, 1, 0}, Vec3{10, 2, 0}),
                        plane_segment_line(Vec3{10, 2, 0}, Vec3{-10, 2, 0}),
                        plane_segment_line(Vec3{-10, 2, 0}, Vec3{-10, 1, 0})};
  HatchPatternLine fam{0, 0, 0, 0, 1.5, nullptr, 2};
  double dashes[2] = {2, -2};
  fam.dashes = dashes;
  Lines out;
  char msg[128];
  ASSERT_TRUE(hatch_pattern_lines(sq, 4, &fam, 1, &out.list, msg, sizeof msg, 0, 1, identity()));
  ASSERT_EQ(out.list.count, 5u);  // [-8,-6], [-4,-2], [0,2], [4,6], [8,10]
  // The stretch from -10 to -8 is a gap. If the dashes were anchored at the boundary's left edge,
  // the first would start at -10.
  EXPECT_NEAR(out.list.items[0].p0.x, -8, 1e-12);
  EXPECT_NEAR(out.list.items[0].p1.x, -6, 1e-12);
  EXPECT_NEAR(out.list.items[4].p0.x, 8, 1e-12);
  EXPECT_NEAR(out.list.items[4].p1.x, 10, 1e-12);
  EXPECT_STREQ(msg, "");
}

TEST(HatchPatterns, RefusalsAndDensityLimits) {
  char msg[128];
  PlaneSegment sq[4];
  square(sq, 100000);
  const HatchPatternRow *a31 = hatch_pattern_find("ANSI31");

  Lines kept;
  kept.list.count = 0;
  // One entity placed in the list beforehand shows whether a refusal touches the caller's output.
  EntityRecord marker = entity_init(ENTITY_POINT, 0);
  entity_list_append(&kept.list, marker);
  for (double bad_scale : {0.0, -1.0, double(NAN), double(INFINITY)}) {
    // Bad arguments must be rejected before the output is cleared, unlike the density refusal
    // further down, which empties the list.
    EXPECT_FALSE(hatch_pattern_lines(sq, 4, a31->lines, 1, &kept.list, msg, sizeof msg, 0, bad_scale, identity()));
    EXPECT_STREQ(msg, "Choose a pattern, finite angle and positive scale.");
    EXPECT_EQ(kept.list.count, 1u);  // left as it was
  }
  EXPECT_FALSE(hatch_pattern_lines(sq, 4, a31->lines, 1, &kept.list, msg, sizeof msg, NAN, 1, identity()));
  EXPECT_FALSE(hatch_pattern_preview("NO_SUCH", &kept.list, 0, 1));
  EXPECT_EQ(kept.list.count, 1u);

  // A line index range of 44,542 is refused and the list emptied.
  EXPECT_FALSE(hatch_pattern_lines(sq, 4, a31->lines, 1, &kept.list, msg, sizeof msg, 0, 1, identity()));
  EXPECT_STREQ(msg, "Pattern too dense; increase scale.");
  EXPECT_EQ(kept.list.count, 0u);

  Lines ok;
  ASSERT_TRUE(hatch_pattern_lines(sq, 4, a31->lines, 1, &ok.list, msg, sizeof msg, 0, 10, identity()));
  EXPECT_EQ(ok.list.count, 4455u);
  EXPECT_STREQ(msg, "");

  // Dense dashes: the 2,000,000 element limit.
  Lines dense;
  EXPECT_FALSE(hatch_pattern_preview("DOTS", &dense.list, 0, 0.01));
  EXPECT_EQ(dense.list.count, 0u);

  // A family whose offset runs along its lines contributes nothing, without an error.
  HatchPatternLine along{0, 0, 0, 5, 0, nullptr, 0};
  Lines none;
  square(sq, 10);
  // At angle 0 the normal is (0, 1), so the offset (5, 0) gives a spacing of 0 across the lines,
  // and no line index can be worked out from it.
  EXPECT_TRUE(hatch_pattern_lines(sq, 4, &along, 1, &none.list, msg, sizeof msg, 0, 1, identity()));
  EXPECT_EQ(none.list.count, 0u);
}

TEST(HatchPatterns, OutputGoesThroughTheFrame) {
  PlaneSegment sq[4];
  square(sq, 10);
  // A plane point (u, v) lands at world (100, u, 5 + v), so a mix-up of axes shows in the checks
  // below.
  const PlaneFrame f{Vec3{100, 0, 5}, Vec3{0, 1, 0}, Vec3{0, 0, 1}, Vec3{1, 0, 0}};
  Lines out;
  char msg[64];
  ASSERT_TRUE(hatch_pattern_lines(sq, 4, hatch_pattern_find("LINE")->lines, 1, &out.list, msg, sizeof msg, 0, 1, f));
  ASSERT_EQ(out.list.count, 4u);  // v = 0, 3.175, 6.35, 9.525
  for (uint64_t k = 0; k < out.list.count; ++k) {
    EXPECT_EQ(out.list.items[k].p0.x, 100);
    EXPECT_NEAR(out.list.items[k].p1.y - out.list.items[k].p0.y, 10, 1e-12);
    EXPECT_NE(out.list.items[k].handle, 0u);
  }
  EXPECT_NEAR(out.list.items[3].p0.z, 5 + 9.525, 1e-12);
}

TEST(HatchPatterns, SweepMatchesTestingEveryPieceOnEveryLine) {
  // A wavy ring with a square hole; continuous families at several angles.
  std::vector<PlaneSegment> pieces;
  const int n = 151;
  Vec3 prev{};
  // The loop includes i = n, which comes back to the starting angle, so the 151 pieces close the
  // ring.
  for (int i = 0; i <= n; ++i) {
    const double t = 2 * 3.14159265358979323846 * i / n;
    // The radius stays between 34 and 46, while the hole's farthest corner is about 28.3 from the
    // centre, so the two outlines never cross.
    const double r = 40 + 6 * std::sin(9 * t);
    const Vec3 p{r * std::cos(t), r * std::sin(t), 0};
    if (i > 0) pieces.push_back(plane_segment_line(prev, p));
    prev = p;
  }
  PlaneSegment hole[4];
  square(hole, 20);
  for (PlaneSegment &s : hole) pieces.push_back(s);
  for (double angle : {0.0, 17.0, 45.0, 90.0, 133.0}) {
    HatchPatternLine fam{angle, 0.3, -0.2, 0.5, 1.7, nullptr, 0};
    Lines out;
    char msg[64];
    ASSERT_TRUE(hatch_pattern_lines(pieces.data(), pieces.size(), &fam, 1, &out.list, msg, sizeof msg, 0, 1,
                                    identity()));
    // Reference: every piece against every line.
    const double th = angle * 3.14159265358979323846 / 180;
    const Vec3 D{std::cos(th), std::sin(th), 0}, N{-std::sin(th), std::cos(th), 0};
    // The offset projected on the normal. It is 1.7 at 0 degrees and -0.5 at 90, so the test
    // covers both signs, where line numbers rise in opposite directions.
    const double spacing = 0.5 * N.x + 1.7 * N.y;
    double kmin = 1e300, kmax = -1e300;
    for (const PlaneSegment &s : pieces) {
      // Gives the fractional number of the pattern line through this point; adding 0.2 subtracts
      // the origin's y of -0.2.
      const double k = ((s.start.x - 0.3) * N.x + (s.start.y + 0.2) * N.y) / spacing;
      kmin = std::fmin(kmin, k);
      kmax = std::fmax(kmax, k);
    }
    uint64_t idx = 0;
    for (double k = std::ceil(kmin - 1e-9); k <= std::floor(kmax + 1e-9); k += 1) {
      const Vec3 B{0.3 + k * 0.5, -0.2 + k * 1.7, 0};
      std::vector<double> ts;
      for (const PlaneSegment &s : pieces) {
        const double da = (s.start.x - B.x) * N.x + (s.start.y - B.y) * N.y;
        const double db = (s.end.x - B.x) * N.x + (s.end.y - B.y) * N.y;
        // Zero counts as the lower side, so a corner exactly on the line is counted consistently
        // by the two pieces that meet there and crossings stay even. A piece parallel to the line
        // gives no crossing, which also keeps db - da from being zero.
        if ((da > 0) != (db > 0)) {
          const double f = -da / (db - da);
          ts.push_back((s.start.x + f * (s.end.x - s.start.x) - B.x) * D.x +
                       (s.start.y + f * (s.end.y - s.start.y) - B.y) * D.y);
        }
      }
      std::sort(ts.begin(), ts.end());
      // Sorted crossings are taken in pairs: inside from the first to the second, outside up to
      // the third. A line through the hole thus yields separate spans on either side of it.
      for (size_t c = 0; c + 1 < ts.size(); c += 2) {
        if (ts[c + 1] - ts[c] < 1e-10) continue;
        ASSERT_LT(idx, out.list.count) << angle;
        // Exact equality on doubles: changing the order of the arithmetic here or in the generator
        // can break this check. The lines must also come in order of line number, then along the
        // line.
        EXPECT_EQ(out.list.items[idx].p0.x, B.x + ts[c] * D.x) << angle;
        EXPECT_EQ(out.list.items[idx].p1.y, B.y + ts[c + 1] * D.y) << angle;
        ++idx;
      }
    }
    // Catches surplus lines, which the loop above would not notice.
    EXPECT_EQ(idx, out.list.count) << angle;
  }
}
