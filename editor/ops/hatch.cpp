// Hatch loops, plane-local boundary copies, display list rebuild and built-in patterns.
#include "ops/hatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/file_op_guard.h"

namespace {

const char kBadPattern[] = "Choose a pattern, finite angle and positive scale.";

// A null or zero-size buffer is accepted, so callers that want no text can pass one.
void set_msg(char *msg, size_t size, const char *text) {
  if (msg != nullptr && size > 0) str_copy_bounded(msg, size, text);
}

double dot3(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross3(Vec3 a, Vec3 b) {
  return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Style 1 keeps loops with bit 1 or 16 set, style 2 only those with bit 1, other styles keep all.
// A loop flagged 16 is used under style 1 and dropped under style 2.
bool loop_used(int32_t style, int32_t flag) {
  if (style == 1) return (flag & (1 | 16)) != 0;
  if (style == 2) return (flag & 1) != 0;
  return true;
}

// The two failures are kept apart because hatch_regenerate reports them with different messages.
enum BoundaryResult { kBoundaryOk, kBoundaryInvalid, kBoundaryTooLarge };

// Flattens the used loops into line pieces; arcs become kHatchArcChords equal-parameter chords.
BoundaryResult hatch_boundary_pieces(const HatchData *h, PlaneSegmentList *out) {
  // Loop entities are already in plane coordinates, so the identity frame leaves them as they are.
  const PlaneFrame identity{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};
  PlaneSegmentList tmp{};
  BoundaryResult result = kBoundaryOk;
  for (uint64_t l = 0; l < h->loop_count && result == kBoundaryOk; ++l) {
    const HatchLoop &loop = h->loops[l];
    if (!loop_used(h->style, loop.flag)) continue;
    for (uint64_t e = 0; e < loop.entities.count; ++e) {
      // Resetting only the count lets the list's storage be reused for the next entity.
      tmp.count = 0;
      // One entity that cannot be turned into segments invalidates the whole boundary. Pieces of
      // earlier entities may already be in out, so the caller frees it on failure too.
      if (!entity_plane_segments(&loop.entities.items[e], &tmp, true, identity)) {
        result = kBoundaryInvalid;
        break;
      }
      // Counting and checking are finished before anything is pushed. Two lines and one arc need
      // 1026 pieces.
      uint64_t needed = 0;
      for (uint64_t i = 0; i < tmp.count; ++i) {
        const PlaneSegment &s = tmp.items[i];
        needed += s.is_arc ? kHatchArcChords : 1;
        // Pieces must be finite: the fill sorts their heights and the pattern their index ranges.
        if (!std::isfinite(s.start.x) || !std::isfinite(s.start.y) || !std::isfinite(s.end.x) ||
            !std::isfinite(s.end.y) || (s.is_arc && (!std::isfinite(s.radius) || !std::isfinite(s.sweep) ||
                                                      !std::isfinite(s.start_angle))))
          result = kBoundaryInvalid;
      }
      if (result != kBoundaryOk) break;
      // Comparing with the room left avoids adding to the count. The list starts empty and never
      // passes the limit, so the unsigned subtraction cannot wrap.
      if (needed > kHatchBoundaryPiecesMax - out->count) {
        result = kBoundaryTooLarge;
        break;
      }
      for (uint64_t i = 0; i < tmp.count; ++i) {
        const PlaneSegment &s = tmp.items[i];
        if (!s.is_arc) {
          plane_segment_push(out, s);
          continue;
        }
        // Each chord starts at the exact point where the previous one ended, so rounding opens no
        // gaps. The last fraction is exactly 1, the end of the arc.
        Vec3 prev = plane_segment_point_at(&s, 0);
        for (int k = 0; k < kHatchArcChords; ++k) {
          const Vec3 cur = plane_segment_point_at(&s, static_cast<double>(k + 1) / kHatchArcChords);
          plane_segment_push(out, plane_segment_line(prev, cur));
          prev = cur;
        }
      }
    }
  }
  plane_segment_list_free(&tmp);
  return result;
}

// u of the line of a piece at height v.
double piece_u_at(const PlaneSegment &s, double v) {
  // Divides by the height of the piece, so it must not be horizontal. For (0,0) to (4,2), height 1
  // gives 1.
  return (v - s.start.y) * (s.end.x - s.start.x) / (s.end.y - s.start.y) + s.start.x;
}

// The piece index is kept so the trapezoid's corners can be found on the same line at both band
// edges, and to settle ties.
struct BandCrossing {
  double u;
  uint64_t piece;
};

// Solid fill as horizontal trapezoids between consecutive distinct vertex heights. A sweep keeps
// the pieces whose height range covers the band, so each band costs only its own crossings.
bool hatch_solid_pieces(const PlaneSegmentList *b, PlaneFrame frame, EntityList *out) {
  const uint64_t n = b->count;
  // The boundary is never empty here, since hatch_regenerate rejects that case first.
  double *heights = static_cast<double *>(mem_realloc_checked(nullptr, 2 * n * sizeof(double)));
  for (uint64_t i = 0; i < n; ++i) {
    heights[2 * i] = b->items[i].start.y;
    heights[2 * i + 1] = b->items[i].end.y;
  }
  std::sort(heights, heights + 2 * n);
  uint64_t kept = 0;
  // Heights within 1e-10 of the last one kept are merged, so no band is almost flat. Sorted
  // heights 0, 0, 2, 2, 5 leave 0, 2, 5 and so two bands.
  for (uint64_t i = 0; i < 2 * n; ++i)
    if (kept == 0 || heights[i] > heights[kept - 1] + 1e-10) heights[kept++] = heights[i];

  // Pieces by their lower end; the active list holds those that may cross the current band.
  uint64_t *order = static_cast<uint64_t *>(mem_realloc_checked(nullptr, (n + 1) * sizeof(uint64_t)));
  uint64_t *active = static_cast<uint64_t *>(mem_realloc_checked(nullptr, (n + 1) * sizeof(uint64_t)));
  BandCrossing *cross = static_cast<BandCrossing *>(mem_realloc_checked(nullptr, (n + 1) * sizeof(BandCrossing)));
  for (uint64_t i = 0; i < n; ++i) order[i] = i;
  const PlaneSegment *items = b->items;
  auto low = [items](uint64_t i) { return std::fmin(items[i].start.y, items[i].end.y); };
  auto high = [items](uint64_t i) { return std::fmax(items[i].start.y, items[i].end.y); };
  std::sort(order, order + n, [&](uint64_t a, uint64_t c) { return low(a) < low(c); });

  bool ok = true;
  uint64_t next = 0, active_count = 0;
  for (uint64_t band = 0; kept >= 2 && band + 1 < kept && ok; ++band) {
    // Asked once per band, so a long fill can stop between bands. Leaving by break still reaches
    // the frees at the end.
    if (!file_op_check(nullptr, 0)) {
      ok = false;
      break;
    }
    const double y_lo = heights[band], y_hi = heights[band + 1];
    // Crossings are tested at the middle of the band, away from the vertex heights, where it is
    // clear which pieces pass through.
    const double mid = (y_lo + y_hi) / 2;
    while (next < n && low(order[next]) <= mid) active[active_count++] = order[next++];
    uint64_t still = 0, ncross = 0;
    for (uint64_t a = 0; a < active_count; ++a) {
      const uint64_t i = active[a];
      // Bands only climb, so a piece that ends at or below this one is dropped for good. The write
      // index never passes the read index, so the list is compacted in place.
      if (high(i) <= mid) continue;
      active[still++] = i;
      const PlaneSegment &s = items[i];
      const double va = s.start.y, vb = s.end.y;
      // Horizontal pieces fail both tests, which also keeps the division below from having a zero
      // divisor.
      if ((va <= mid && mid < vb) || (vb <= mid && mid < va))
        cross[ncross++] = BandCrossing{(mid - va) * (s.end.x - s.start.x) / (vb - va) + s.start.x, i};
    }
    active_count = still;
    // Sorted by u, ties in boundary order (as an insertion in piece order would leave them).
    std::sort(cross, cross + ncross, [](const BandCrossing &x, const BandCrossing &y) {
      return x.u < y.u || (x.u == y.u && x.piece < y.piece);
    });
    // Pairs follow the even-odd rule. A square from 0 to 10 with a hole from 4 to 6 crosses at 0,
    // 4, 6 and 10, which fills 0 to 4 and 6 to 10.
    for (uint64_t c = 0; c + 1 < ncross; c += 2) {
      if (std::fabs(cross[c + 1].u - cross[c].u) < 1e-10) continue;
      // Checked before the face is allocated, so stopping here leaves no half-built face to free.
      if (out->count > kHatchDisplayMax - 1) {
        ok = false;
        break;
      }
      const PlaneSegment &l = items[cross[c].piece];
      const PlaneSegment &r = items[cross[c + 1].piece];
      EntityRecord face = entity_init(ENTITY_3DFACE, 0);
      face.closed = 1;
      face.vertices = static_cast<Vertex4 *>(mem_realloc_checked(nullptr, 4 * sizeof(Vertex4)));
      face.vertex_count = 4;
      // The corners go along the lower edge and back along the upper one, so the outline does not
      // cross itself. Where the two pieces meet at a vertex, two corners coincide and the face is
      // a triangle.
      const double us[4] = {piece_u_at(l, y_lo), piece_u_at(r, y_lo), piece_u_at(r, y_hi), piece_u_at(l, y_hi)};
      const double vs[4] = {y_lo, y_lo, y_hi, y_hi};
      for (int k = 0; k < 4; ++k) {
        const Vec3 w = plane_to_world(frame, us[k], vs[k]);
        face.vertices[k] = Vertex4{w.x, w.y, w.z, 0};
      }
      entity_list_append_new(out, face);
    }
  }
  mem_realloc_checked(heights, 0);
  mem_realloc_checked(order, 0);
  mem_realloc_checked(active, 0);
  mem_realloc_checked(cross, 0);
  return ok;
}

// The dash arrays must go first, as their pointers live in the line array. Clearing the pointer
// and count leaves the hatch as having no lines.
void free_pattern_lines(HatchData *h) {
  for (uint64_t i = 0; i < h->line_count; ++i) mem_realloc_checked(h->lines[i].dashes, 0);
  mem_realloc_checked(h->lines, 0);
  h->lines = nullptr;
  h->line_count = 0;
}

}  // namespace

void hatch_add_loop(HatchData *hatch, int32_t flag, EntityRecord entity) {
  hatch->loops = static_cast<HatchLoop *>(
      mem_realloc_checked(hatch->loops, (hatch->loop_count + 1) * sizeof(HatchLoop)));
  HatchLoop &loop = hatch->loops[hatch->loop_count++];
  // The grown storage is raw memory, so the loop is cleared before its entity list is appended to.
  loop = HatchLoop{};
  loop.flag = flag;
  entity_list_append_new(&loop.entities, entity);
}

// Works on a clone, so the source entity is left alone. Types without a case below get only p0
// converted.
EntityRecord entity_to_plane_local(const EntityRecord *entity, PlaneFrame frame) {
  EntityRecord e = entity_clone(entity);
  e.normal = Vec3{0, 0, 1};
  e.p0 = plane_coords(frame, e.p0);
  e.p0.z = 0;
  switch (e.type) {
    case ENTITY_LINE:
      // The end point is a point of the plane like the start.
      e.p1 = plane_coords(frame, e.p1);
      e.p1.z = 0;
      break;
    case ENTITY_POLYLINE:
      for (uint64_t i = 0; i < e.vertex_count; ++i) {
        Vertex4 &v = e.vertices[i];
        const Vec3 p = plane_coords(frame, Vec3{v.x, v.y, v.z});
        v.x = p.x;
        v.y = p.y;
        v.z = 0;
        // When the plane faces down, a curve runs the opposite way round in plane coordinates, and
        // w changes sign with it.
        if (frame.normal.z < 0) v.w = -v.w;
      }
      break;
    case ENTITY_CIRCLE:
    case ENTITY_ARC:
    case ENTITY_ELLIPSE: {
      Vec3 A = e.p1, B = e.p2;
      // Circles and arcs become ellipses given by two axis vectors, which can be expressed in a
      // turned or flipped plane without touching the angles. With radius 2, x_axis (0,1,0) and
      // y_axis (-1,0,0), A becomes (0,-2,0) and B becomes (2,0,0).
      if (e.type != ENTITY_ELLIPSE) {
        A = Vec3{e.radius, 0, 0};
        B = Vec3{0, e.radius, 0};
      }
      if (e.type == ENTITY_CIRCLE) {
        // An ellipse is bounded by its angles, so a circle needs a full turn written in.
        e.start_angle = 0;
        e.sweep = 6.283185307179586;
      }
      e.type = ENTITY_ELLIPSE;
      e.p1 = Vec3{dot3(A, frame.x_axis), dot3(A, frame.y_axis), 0};
      e.p2 = Vec3{dot3(B, frame.x_axis), dot3(B, frame.y_axis), 0};
      break;
    }
    default:
      break;
  }
  e.layer = 0;
  e.colour = 0;
  e.selected = 0;
  return e;
}

// The new display is built beside the old one and swapped in at the end. A failure at any stage
// therefore leaves the previous display, p0 and normal in place.
bool hatch_regenerate(EntityRecord *entity, char *msg, size_t msg_size) {
  if (entity == nullptr || entity->type != ENTITY_HATCH || entity->hatch == nullptr) {
    set_msg(msg, msg_size, "Invalid hatch.");
    return false;
  }
  HatchData *h = entity->hatch;
  // The cross product is not of unit length, and it vanishes when the axes are parallel or zero,
  // in which case they span no plane.
  const Vec3 n = cross3(h->x_axis, h->y_axis);
  const double nl = std::sqrt(dot3(n, n));
  if (h->loop_count == 0 || h->loops == nullptr || nl < 1e-12) {
    set_msg(msg, msg_size, "Invalid hatch plane or boundary.");
    return false;
  }
  PlaneSegmentList boundary{};
  const BoundaryResult flattened = hatch_boundary_pieces(h, &boundary);
  if (flattened != kBoundaryOk) {
    plane_segment_list_free(&boundary);
    set_msg(msg, msg_size,
            flattened == kBoundaryInvalid ? "Invalid hatch boundary." : "Hatch display too dense; increase scale.");
    return false;
  }
  // This happens, for example, when the style drops each loop. The later steps need at least one
  // piece, or the extents would stay infinite.
  if (boundary.count == 0) {
    plane_segment_list_free(&boundary);
    set_msg(msg, msg_size, "No hatch boundary edges.");
    return false;
  }
  const PlaneFrame frame{h->origin, h->x_axis, h->y_axis, n};
  EntityList display{};
  bool ok;
  if (h->solid) {
    ok = hatch_solid_pieces(&boundary, frame, &display);
  } else {
    char inner[256];
    ok = hatch_pattern_lines(boundary.items, boundary.count, h->lines, h->line_count, &display, inner,
                             sizeof inner, h->angle, h->scale, frame);
  }
  if (!ok) {
    entity_list_free(&display);
    plane_segment_list_free(&boundary);
    set_msg(msg, msg_size, "Hatch display too dense; increase scale.");
    return false;
  }
  // Only start points are measured, since in a closed loop the end of each piece is the start of
  // another. Curves count through their chords.
  double umin = INFINITY, umax = -INFINITY, vmin = INFINITY, vmax = -INFINITY;
  for (uint64_t i = 0; i < boundary.count; ++i) {
    const Vec3 &p = boundary.items[i].start;
    umin = std::fmin(umin, p.x);
    umax = std::fmax(umax, p.x);
    vmin = std::fmin(vmin, p.y);
    vmax = std::fmax(vmax, p.y);
  }
  plane_segment_list_free(&boundary);
  // p0 becomes the middle of the boundary's box: u from 0 to 10 and v from 2 to 6 give the plane
  // point (5,4). This is the point entity_grip_points offers for a hatch without vertices.
  entity->p0 = plane_to_world(frame, (umin + umax) / 2, (vmin + vmax) / 2);
  entity->normal = nl > 1e-12 ? Vec3{n.x / nl, n.y / nl, n.z / nl} : Vec3{0, 0, 0};
  // The old list is freed only once its replacement is complete. The hatch then owns the new one,
  // so the local is not freed.
  entity_list_free(&h->display);
  h->display = display;
  set_msg(msg, msg_size, "");
  return true;
}

// Arguments are checked before anything changes. After that the new pattern stays stored even if
// the rebuild returns false.
bool hatch_set_pattern(EntityRecord *entity, const char *pattern_name, char *msg, size_t msg_size, double angle,
                       double scale) {
  const HatchPatternRow *row = hatch_pattern_find(pattern_name);
  if (row == nullptr || entity == nullptr || entity->hatch == nullptr || !std::isfinite(angle) ||
      !std::isfinite(scale) || !(scale > 0)) {
    set_msg(msg, msg_size, kBadPattern);
    return false;
  }
  HatchData *h = entity->hatch;
  free_pattern_lines(h);
  h->lines = static_cast<HatchPatternLine *>(mem_realloc_checked(nullptr, row->line_count * sizeof(HatchPatternLine)));
  h->line_count = row->line_count;
  for (uint64_t i = 0; i < row->line_count; ++i) {
    h->lines[i] = row->lines[i];
    // The struct copy brought along the pointer to the pattern row's own dashes. The hatch needs
    // its own array, because free_pattern_lines releases it later. A line with no dashes keeps
    // null.
    h->lines[i].dashes = nullptr;
    if (row->lines[i].dash_count > 0) {
      h->lines[i].dashes = static_cast<double *>(mem_realloc_checked(nullptr, row->lines[i].dash_count * sizeof(double)));
      std::memcpy(h->lines[i].dashes, row->lines[i].dashes, row->lines[i].dash_count * sizeof(double));
    }
  }
  str_copy_bounded(h->name, sizeof h->name, row->name);
  h->solid = 0;
  h->pattern_type = 1;
  h->angle = angle;
  h->scale = scale;
  return hatch_regenerate(entity, msg, msg_size);
}
