// Pattern line generation: parallel line families swept across a flattened boundary, cut to
// the inside by the even-odd rule and split into dashes, gaps and dots.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/file_op_guard.h"
#include "ops/hatch.h"

namespace {

// Turns a flattened boundary and a pattern into LINE entities. For each family it numbers the
// parallel lines, finds which numbers can touch the boundary, and walks them in rising order while
// a sorted list of pieces feeds a small active set. The crossings on a line are sorted and paired
// into inside spans, and each span is cut by the dash sequence. Work counters, an entity limit and
// a periodic guard check bound the run, and when one of them stops it the output list is freed,
// including whatever it held on entry.
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
const char kBadPattern[] = "Choose a pattern, finite angle and positive scale.";
const char kTooDense[] = "Pattern too dense; increase scale.";

void set_msg(char *msg, size_t size, const char *text) {
  if (msg != nullptr && size > 0) str_copy_bounded(msg, size, text);
}

// Per-piece line index interval of one family, with the pieces sorted by its low end, so that a
// line visits only the pieces whose index range can reach it.
struct PieceRange {
  double lo;
  double hi;
  uint64_t piece;
};

struct Work {
  double *crossings = nullptr;
  PieceRange *ranges = nullptr;
  uint64_t *active = nullptr;
  ~Work() {
    mem_realloc_checked(crossings, 0);
    mem_realloc_checked(ranges, 0);
    mem_realloc_checked(active, 0);
  }
};

}  // namespace

// Draws the stretch from t0 to t1 along dir. An empty or reversed stretch counts as success, which
// lets the caller clip dashes without testing whether anything is left. False means only that the
// list is full.
bool hatch_emit_dash(EntityList *out, double t0, double t1, PlaneFrame frame, Vec3 base, Vec3 dir) {
  if (t1 - t0 < 1e-10) return true;
  if (out->count > kHatchDisplayMax - 1) return false;
  EntityRecord line = entity_init(ENTITY_LINE, 0);
  line.p0 = plane_to_world(frame, base.x + t0 * dir.x, base.y + t0 * dir.y);
  line.p1 = plane_to_world(frame, base.x + t1 * dir.x, base.y + t1 * dir.y);
  entity_list_append_new(out, line);
  return true;
}

bool hatch_pattern_lines(const PlaneSegment *pieces, uint64_t piece_count, const HatchPatternLine *lines,
                         uint64_t line_count, EntityList *out, char *msg, size_t msg_size, double angle,
                         double scale, PlaneFrame frame) {
  if ((lines == nullptr && line_count > 0) || !std::isfinite(angle) || !std::isfinite(scale) || !(scale > 0)) {
    set_msg(msg, msg_size, kBadPattern);
    return false;
  }
  // The remainder brings large angles near zero before the trigonometry: 725 becomes 5 and 350
  // becomes -10.
  const double alpha = std::remainder(angle, 360.0) * kDegToRad;
  const double ca = std::cos(alpha), sa = std::sin(alpha);
  Work work;
  // The extra element keeps the size above zero even without pieces, since zero is the size Work
  // passes to release a buffer. One slot per piece is enough, as a piece crosses a straight line
  // at most once.
  work.crossings = static_cast<double *>(mem_realloc_checked(nullptr, (piece_count + 1) * sizeof(double)));
  work.ranges = static_cast<PieceRange *>(mem_realloc_checked(nullptr, (piece_count + 1) * sizeof(PieceRange)));
  work.active = static_cast<uint64_t *>(mem_realloc_checked(nullptr, (piece_count + 1) * sizeof(uint64_t)));
  uint64_t counter = 0;
  auto too_dense = [&]() {
    entity_list_free(out);
    set_msg(msg, msg_size, kTooDense);
    return false;
  };
  auto guard_stop = [&]() {
    char guard_msg[256] = "";
    if (file_op_check(guard_msg, sizeof guard_msg)) return false;
    entity_list_free(out);
    set_msg(msg, msg_size, guard_msg);
    return true;
  };

  for (uint64_t f = 0; f < line_count; ++f) {
    if (guard_stop()) return false;
    const HatchPatternLine &fam = lines[f];
    const double th = fam.angle * kDegToRad + alpha;
    const Vec3 D{std::cos(th), std::sin(th), 0};
    const Vec3 N{-std::sin(th), std::cos(th), 0};
    // Origin and delta turn by the pattern angle alone, whereas the line direction also includes
    // the family's own angle.
    const Vec3 o{(ca * fam.origin_x - sa * fam.origin_y) * scale, (sa * fam.origin_x + ca * fam.origin_y) * scale, 0};
    const Vec3 d{(ca * fam.delta_x - sa * fam.delta_y) * scale, (sa * fam.delta_x + ca * fam.delta_y) * scale, 0};
    // Distance between neighbouring lines, measured across them. It may be negative, which only
    // reverses the numbering; near zero the lines would coincide and k could not be computed, so
    // the family is skipped.
    const double spacing = d.x * N.x + d.y * N.y;
    if (std::fabs(spacing) < 1e-12) continue;

    double kmin = INFINITY, kmax = -INFINITY;
    bool finite = true;
    for (uint64_t i = 0; i < piece_count; ++i) {
      const Vec3 &p = pieces[i].start;
      const double k = ((p.x - o.x) * N.x + (p.y - o.y) * N.y) / spacing;
      // Start points suffice for the overall range when the loops are closed, because each end is
      // then another piece's start. fmin and fmax ignore NaN, hence the separate finite flag.
      kmin = std::fmin(kmin, k);
      kmax = std::fmax(kmax, k);
      const Vec3 &q = pieces[i].end;
      const double kq = ((q.x - o.x) * N.x + (q.y - o.y) * N.y) / spacing;
      // A piece off the number line (not finite) counts as an index range that is not finite.
      if (!std::isfinite(k) || !std::isfinite(kq)) finite = false;
      work.ranges[i] = PieceRange{std::fmin(k, kq), std::fmax(k, kq), i};
    }
    if (!finite || !std::isfinite(kmin) || !std::isfinite(kmax) || kmax - kmin > kHatchLineRangeMax ||
        std::fabs(kmin) > 1e13)
      return too_dense();
    // The tolerance keeps a line that lies on the boundary's edge despite rounding: kmin
    // 2.0000000005 still gives 2.
    const double first = std::ceil(kmin - 1e-9);
    const double last = std::floor(kmax + 1e-9);
    const int64_t count = std::max<int64_t>(static_cast<int64_t>(last - first) + 1, 0);
    double period = 0;
    for (uint64_t e = 0; e < fam.dash_count; ++e) period += std::fabs(fam.dashes[e]);
    period *= scale;

    // Pieces are tested only when their index interval (widened against rounding) reaches the line.
    std::sort(work.ranges, work.ranges + piece_count,
              [](const PieceRange &a, const PieceRange &b) { return a.lo < b.lo; });
    const double margin = 1e-6 + 1e-9 * std::fmax(std::fabs(kmin), std::fabs(kmax));
    uint64_t next_range = 0, active_count = 0;

    for (int64_t j = 0; j < count; ++j) {
      if (guard_stop()) return false;
      if (++counter > kHatchLineWorkMax) return too_dense();
      const double kk = first + static_cast<double>(j);
      const Vec3 B{o.x + kk * d.x, o.y + kk * d.y, 0};
      // kk only grows and the ranges are sorted by lo, so each piece enters the active set once
      // per family.
      while (next_range < piece_count && work.ranges[next_range].lo <= kk + margin)
        work.active[active_count++] = next_range++;
      uint64_t kept = 0, ncross = 0;
      for (uint64_t a = 0; a < active_count; ++a) {
        const PieceRange &r = work.ranges[work.active[a]];
        // A piece that ends below this line cannot reach a later one, so it is dropped for good.
        // Compacting in place works because kept never passes a.
        if (r.hi < kk - margin) continue;
        work.active[kept++] = work.active[a];
        const PlaneSegment &s = pieces[r.piece];
        const double da = (s.start.x - B.x) * N.x + (s.start.y - B.y) * N.y;
        const double db = (s.end.x - B.x) * N.x + (s.end.y - B.y) * N.y;
        // A point exactly on the line counts as not positive. A corner where the boundary passes
        // through therefore gives one crossing and a corner that only touches gives none or two,
        // which keeps the pairs intact.
        if ((da > 0) != (db > 0)) {
          const double f2 = -da / (db - da);
          const double X = s.start.x + f2 * (s.end.x - s.start.x) - B.x;
          const double Y = s.start.y + f2 * (s.end.y - s.start.y) - B.y;
          work.crossings[ncross++] = X * D.x + Y * D.y;
        }
      }
      active_count = kept;
      std::qsort(work.crossings, ncross, sizeof(double), double_compare);
      // Even-odd rule: crossings at 1, 4, 6 and 9 fill 1 to 4 and 6 to 9 and leave the hole
      // between them empty.
      for (uint64_t c = 0; c + 1 < ncross; c += 2) {
        const double a0 = work.crossings[c], a1 = work.crossings[c + 1];
        if (fam.dash_count == 0 || period < 1e-12) {
          if (!hatch_emit_dash(out, a0, a1, frame, B, D)) return too_dense();
          continue;
        }
        if ((a1 - a0) / period > kHatchSpanPeriodsMax) return too_dense();
        const double q = a0 / period;
        if (std::fabs(q) > 1e13) return too_dense();
        // Dashes are phased from the line's base point, not from the span, so they stay aligned
        // across holes. With period 5 and a span from 7 to 18, start is 5 and three periods reach
        // 20.
        const double start = std::floor(q) * period;
        const double periods = std::fmax(std::ceil((a1 - start) / period), 0.0);
        for (double p = 0; p < periods; p += 1) {
          double pos = start + p * period;
          for (uint64_t e = 0; e < fam.dash_count; ++e) {
            if (++counter > kHatchDashWorkMax) return too_dense();
            const double el = fam.dashes[e];
            const double len = std::fabs(el) * scale;
            if (el >= 0) {
              // A zero entry is a dot, drawn as a short dash of 0.02 times the scale, yet pos
              // moves on by zero. Negative entries are gaps and only advance pos.
              const double drawn = len > 0 ? len : std::fmax(0.02 * scale, 1e-6);
              if (!hatch_emit_dash(out, std::fmax(pos, a0), std::fmin(pos + drawn, a1), frame, B, D))
                return too_dense();
            }
            pos += len;
          }
        }
      }
    }
  }
  set_msg(msg, msg_size, "");
  return true;
}

bool hatch_pattern_preview(const char *pattern_name, EntityList *out, double angle, double scale) {
  char msg[128];
  const HatchPatternRow *row = hatch_pattern_find(pattern_name);
  PlaneSegment square[4] = {
      plane_segment_line(Vec3{0, 0, 0}, Vec3{80, 0, 0}), plane_segment_line(Vec3{80, 0, 0}, Vec3{80, 80, 0}),
      plane_segment_line(Vec3{80, 80, 0}, Vec3{0, 80, 0}), plane_segment_line(Vec3{0, 80, 0}, Vec3{0, 0, 0})};
  const PlaneFrame frame{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};
  // A null table with a count of one makes the argument check fail, so an unknown name returns
  // false without drawing.
  if (row == nullptr) return hatch_pattern_lines(square, 4, nullptr, 1, out, msg, sizeof msg, angle, scale, frame);
  return hatch_pattern_lines(square, 4, row->lines, row->line_count, out, msg, sizeof msg, angle, scale, frame);
}
