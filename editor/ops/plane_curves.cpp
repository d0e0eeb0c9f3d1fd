// Planar curve toolkit.
#include "ops/plane_curves.h"

#include <cmath>
#include <cstring>

namespace {

// Reduces entities to line and arc pieces in the coordinates of one plane, and intersects,
// measures and tests curves. entity_plane_segments picks a helper by entity type; the helper
// checks that the points lie on the PlaneFrame, maps them with plane_coords and appends pieces to
// the caller's list. entity_plane_area builds and frees such a list itself.
// plane_segment_intersect ignores where pieces end, and plane_segment_param tells whether a
// crossing falls within one.
constexpr double kTwoPi = 6.283185307179586;

double dot3(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 sub3(Vec3 a, Vec3 b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 add3(Vec3 a, Vec3 b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 scale3(double s, Vec3 a) { return Vec3{s * a.x, s * a.y, s * a.z}; }
double len3(Vec3 a) { return std::sqrt(dot3(a, a)); }
Vec3 cross3(Vec3 a, Vec3 b) {
  return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// 2D length of (u, v).
double len2(Vec3 a) { return std::hypot(a.x, a.y); }

// All checks run before the first push, so a false result leaves the list as it was.
bool polyline_plane_segments(const EntityRecord *e, PlaneSegmentList *list, PlaneFrame frame) {
  const uint64_t n = e->vertex_count;
  if (n < 2 || e->vertices == nullptr) return false;
  bool any_bulge = false;
  for (uint64_t i = 0; i < n; ++i) {
    const Vertex4 &v = e->vertices[i];
    if (!plane_contains_point(frame, Vec3{v.x, v.y, v.z})) return false;
    if (std::fabs(v.w) > 1e-10) any_bulge = true;
  }
  // Bulges describe arcs in the XY plane, so a single one requires every vertex to share the first
  // vertex's z.
  if (any_bulge) {
    for (uint64_t i = 1; i < n; ++i)
      if (std::fabs(e->vertices[i].z - e->vertices[0].z) > 1e-8) return false;
  }
  // A frame whose normal points down sees the curve from below, where turning directions are
  // mirrored. A counter-clockwise half circle, bulge 1, therefore becomes -1.
  const double s = frame.normal.z < 0 ? -1.0 : 1.0;
  // A closed polyline has one more segment, from the last vertex back to 0 through the modulo.
  const uint64_t segs = e->closed ? n : n - 1;
  for (uint64_t i = 0; i < segs; ++i) {
    const Vertex4 &a = e->vertices[i];
    const Vertex4 &b = e->vertices[(i + 1) % n];
    Vec3 p = plane_coords(frame, Vec3{a.x, a.y, a.z});
    Vec3 q = plane_coords(frame, Vec3{b.x, b.y, b.z});
    p.z = 0;
    q.z = 0;
    EntityRecord arc;
    Vertex4 pv{p.x, p.y, 0, s * a.w};
    Vertex4 qv{q.x, q.y, 0, 0};
    // When no arc can be made from the bulge, the chord itself is stored as a line.
    if (arc_from_bulge(&arc, pv, qv)) {
      plane_segment_push(list, plane_segment_arc(arc.radius, arc.start_angle, arc.sweep,
                                                 Vec3{arc.p0.x, arc.p0.y, 0}));
    } else {
      plane_segment_push(list, plane_segment_line(p, q));
    }
  }
  return true;
}

bool conic_plane_segments(const EntityRecord *e, PlaneSegmentList *list, bool tessellate, PlaneFrame frame) {
  Vec3 A, B;
  if (e->type == ENTITY_ELLIPSE) {
    A = e->p1;
    B = e->p2;
  } else {
    // Gives circles and arcs the same form as an ellipse, centre + cos * A + sin * B, so the rest
    // of the function treats them alike.
    A = Vec3{e->radius, 0, 0};
    B = Vec3{0, e->radius, 0};
  }
  const Vec3 c0 = e->p0;
  // The centre and the ends of both half-axes fix the plane of the curve, so testing these three
  // points is enough.
  if (!plane_contains_point(frame, c0) || !plane_contains_point(frame, add3(c0, A)) ||
      !plane_contains_point(frame, add3(c0, B)))
    return false;
  const Vec3 C = plane_coords(frame, c0);
  const Vec3 Ap = sub3(plane_coords(frame, add3(c0, A)), C);
  const Vec3 Bp = sub3(plane_coords(frame, add3(c0, B)), C);
  double start = 0, sweep = kTwoPi;
  if (e->type != ENTITY_CIRCLE) {
    start = e->start_angle;
    sweep = e->sweep;
  }
  const double la = len3(Ap), lb = len3(Bp);
  if (la < 1e-12 || lb < 1e-12) return false;
  // Half-axes of equal length at right angles make a circle, so a round ellipse also becomes one
  // exact arc, even with tessellation off.
  if (std::fabs(la - lb) < std::fmax(la, 1.0) * 1e-8 && std::fabs(dot3(Ap, Bp)) < 1e-8 * la * la) {
    // s is -1 when the frame sees the curve mirrored, and phi is where A points. With A along u, B
    // along -v, start 0.5 and sweep 1, the stored arc starts at -0.5 and sweeps -1.
    const double s = (Ap.x * Bp.y - Ap.y * Bp.x) < 0 ? -1.0 : 1.0;
    const double phi = std::atan2(Ap.y, Ap.x);
    plane_segment_push(list, plane_segment_arc(la, s * start + phi, s * sweep, C));
    return true;
  }
  if (!tessellate) return false;
  // A half turn needs about 512 pieces. The limits are applied before the cast because converting
  // NaN or an oversized double to int is undefined.
  double nd = std::ceil(std::fabs(sweep) * kEllipsePiecesPerTurn / kTwoPi);
  int n;
  if (std::isnan(nd) || nd < 2)
    n = 2;
  else if (nd > kEllipsePiecesMax)
    n = kEllipsePiecesMax;
  else
    n = static_cast<int>(nd);
  Vec3 prev = add3(C, add3(scale3(std::cos(start), Ap), scale3(std::sin(start), Bp)));
  for (int k = 1; k <= n; ++k) {
    // Each angle is computed from k rather than summed, so rounding does not build up towards the
    // end of the curve.
    const double th = start + k * sweep / n;
    const Vec3 cur = add3(C, add3(scale3(std::cos(th), Ap), scale3(std::sin(th), Bp)));
    plane_segment_push(list, plane_segment_line(prev, cur));
    prev = cur;
  }
  return true;
}

// Length of the derivative of the ellipse point by its parameter; integrating it gives arc length.
double ellipse_speed(const EntityRecord *e, double th) {
  return len3(add3(scale3(-std::sin(th), e->p1), scale3(std::cos(th), e->p2)));
}

// Adaptive Simpson integration. The estimate over the interval is compared with the sum over its
// halves, and a large difference sends each half down again with half the tolerance. Passing known
// speeds along leaves two new evaluations per call, and depth bounds the recursion.
double simpson_step(const EntityRecord *e, double lo, double hi, double f_lo, double f_mid, double f_hi,
                    double whole, double eps, int depth) {
  const double m = (lo + hi) / 2;
  const double f_l = ellipse_speed(e, (lo + m) / 2);
  const double f_r = ellipse_speed(e, (m + hi) / 2);
  const double left = (f_lo + 4 * f_l + f_mid) * (m - lo) / 6;
  const double right = (f_mid + 4 * f_r + f_hi) * (hi - m) / 6;
  const double diff = left + right - whole;
  // Halving the step cuts Simpson's error about 16 times, so diff / 15 estimates what is left and
  // is added as a correction.
  if (depth == 0 || 15 * eps > std::fabs(diff)) return left + right + diff / 15;
  return simpson_step(e, m, hi, f_mid, f_r, f_hi, right, eps / 2, depth - 1) +
         simpson_step(e, lo, m, f_lo, f_l, f_mid, left, eps / 2, depth - 1);
}

}  // namespace

Vec3 plane_coords(PlaneFrame frame, Vec3 p) {
  const Vec3 d = sub3(p, frame.origin);
  return Vec3{dot3(d, frame.x_axis), dot3(d, frame.y_axis), dot3(d, frame.normal)};
}

bool plane_contains_point(PlaneFrame frame, Vec3 p) {
  const Vec3 d = sub3(p, frame.origin);
  // The tolerance grows with distance from the origin: a point 100 units away may be 1e-5 off the
  // plane, one within 1 unit only 1e-7.
  return std::fabs(dot3(d, frame.normal)) < std::fmax(len3(d), 1.0) * 1e-7;
}

Vec3 plane_to_world(PlaneFrame frame, double u, double v) {
  return add3(frame.origin, add3(scale3(u, frame.x_axis), scale3(v, frame.y_axis)));
}

// seg is passed by value, so pushing a copy of an item from the same list survives the
// reallocation.
void plane_segment_push(PlaneSegmentList *list, PlaneSegment seg) {
  if (list->count == list->capacity) {
    const uint64_t cap = list->capacity == 0 ? kPlaneSegmentFirstCapacity : list->capacity * 2;
    list->items = static_cast<PlaneSegment *>(mem_realloc_checked(list->items, cap * sizeof(PlaneSegment)));
    list->capacity = cap;
  }
  list->items[list->count++] = seg;
}

void plane_segment_list_free(PlaneSegmentList *list) {
  mem_realloc_checked(list->items, 0);
  *list = PlaneSegmentList{};
}

PlaneSegment plane_segment_line(Vec3 a, Vec3 b) {
  PlaneSegment s{};
  s.start = a;
  s.end = b;
  return s;
}

PlaneSegment plane_segment_arc(double radius, double start_angle, double sweep, Vec3 centre) {
  PlaneSegment s{};
  s.centre = centre;
  s.radius = radius;
  s.start_angle = start_angle;
  s.sweep = sweep;
  s.is_arc = 1;
  // The end points are evaluated last because plane_segment_point_at reads the fields set above.
  s.start = plane_segment_point_at(&s, 0);
  s.end = plane_segment_point_at(&s, 1);
  return s;
}

Vec3 plane_segment_point_at(const PlaneSegment *seg, double t) {
  if (seg->is_arc) {
    const double th = seg->start_angle + t * seg->sweep;
    return Vec3{seg->centre.x + seg->radius * std::cos(th), seg->centre.y + seg->radius * std::sin(th),
                seg->centre.z};
  }
  return add3(seg->start, scale3(t, sub3(seg->end, seg->start)));
}

double plane_segment_param(const PlaneSegment *seg, Vec3 p) {
  if (seg->is_arc) {
    double a = std::atan2(p.y - seg->centre.y, p.x - seg->centre.x) - seg->start_angle;
    // Measures the angle in the direction of the sweep. For start 0 and sweep -pi/2, a point at
    // -pi/4 gives pi/4 and so parameter 0.5.
    if (seg->sweep < 0) a = -a;
    double m = std::fmod(a, kTwoPi);
    if (m < 0) m += kTwoPi;
    // A start point that rounding puts just before the start would come out near a full turn, so
    // it is snapped to 0.
    if (m > kTwoPi - 1e-10) m = 0;
    return m / std::fabs(seg->sweep);
  }
  const Vec3 d = sub3(seg->end, seg->start);
  // Projects p onto the line, so points beside it get a parameter too. The floor on the divisor
  // makes a zero-length line return 0 instead of dividing by zero.
  return dot3(sub3(p, seg->start), d) / std::fmax(dot3(d, d), 1e-24);
}

int plane_segment_intersect(const PlaneSegment *a, const PlaneSegment *b, Vec3 out[2]) {
  if (!a->is_arc && !b->is_arc) {
    const Vec3 d1 = sub3(a->end, a->start), d2 = sub3(b->end, b->start);
    const double l1 = len2(d1), l2 = len2(d2);
    if (l1 * l2 < 1e-20) return 0;
    const double c = d1.x * d2.y - d1.y * d2.x;
    // c is l1 * l2 times the sine of the angle between the lines, so the test does not depend on
    // their lengths. Parallel lines give 0, even when they coincide.
    if (std::fabs(c) <= l2 * (l1 * 1e-12)) return 0;
    const Vec3 w = sub3(b->start, a->start);
    // For a from (0,0) to (4,0) and b from (1,-1) to (1,1), c is 8 and t is 2 / 8, which gives
    // (1,0).
    const double t = (d2.y * w.x - d2.x * w.y) / c;
    out[0] = add3(a->start, scale3(t, d1));
    return 1;
  }
  if (a->is_arc != b->is_arc) {
    const PlaneSegment *line = a->is_arc ? b : a;
    const PlaneSegment *arc = a->is_arc ? a : b;
    const Vec3 d = sub3(line->end, line->start);
    const Vec3 f = sub3(line->start, arc->centre);
    // Solves A t^2 + B t + C = 0 for the line parameter. The line from (-2,0) to (2,0) and a unit
    // circle at the origin give 16, -16 and 3, so t is 0.25 and 0.75 and x is -1 and 1.
    const double A = d.x * d.x + d.y * d.y;
    if (A < 1e-24) return 0;
    const double B = 2 * (f.x * d.x + f.y * d.y);
    const double C = f.x * f.x + f.y * f.y - arc->radius * arc->radius;
    const double P = 4 * A * C;
    // A slightly negative discriminant counts as touching; the clamp below then keeps the square
    // root valid.
    if (B * B - P < std::fmax(std::fabs(P) + B * B, 1.0) * -1e-10) return 0;
    const double s = std::sqrt(std::fmax(B * B - P, 0.0));
    out[0] = add3(line->start, scale3((-B - s) / (2 * A), d));
    out[1] = add3(line->start, scale3((s - B) / (2 * A), d));
    return s < 1e-12 ? 1 : 2;
  }
  const Vec3 D = sub3(b->centre, a->centre);
  const double L = len2(D);
  const double ra = a->radius, rb = b->radius;
  // No points for concentric circles, circles too far apart or one inside the other; the 1e-8
  // slack still admits circles that just touch.
  if (L < 1e-12 || L > ra + rb + 1e-8 || L < std::fabs(ra - rb) - 1e-8) return 0;
  // x is the distance from a's centre to the common chord and h is half that chord. Radii of 5
  // with centres 6 apart give x 3 and h 4.
  const double x = (ra * ra - rb * rb + L * L) / (2 * L);
  const double h = std::sqrt(std::fmax(ra * ra - x * x, 0.0));
  const Vec3 e{D.x / L, D.y / L, 0};
  const Vec3 m{a->centre.x + x * e.x, a->centre.y + x * e.y, a->centre.z};
  const Vec3 q{-e.y * h, e.x * h, 0};
  // The first point lies to the left of the direction from a to b, so swapping the arguments swaps
  // the points.
  out[0] = add3(m, q);
  out[1] = sub3(m, q);
  return h < 1e-12 ? 1 : 2;
}

bool entity_plane_segments(const EntityRecord *entity, PlaneSegmentList *list, bool tessellate_ellipses,
                           PlaneFrame frame) {
  switch (entity->type) {
    case ENTITY_LINE:
      if (!plane_contains_point(frame, entity->p0) || !plane_contains_point(frame, entity->p1)) return false;
      plane_segment_push(list, plane_segment_line(plane_coords(frame, entity->p0), plane_coords(frame, entity->p1)));
      return true;
    case ENTITY_POLYLINE:
      return polyline_plane_segments(entity, list, frame);
    case ENTITY_CIRCLE:
    case ENTITY_ARC:
    case ENTITY_ELLIPSE:
      return conic_plane_segments(entity, list, tessellate_ellipses, frame);
    default:
      return false;
  }
}

double entity_plane_area(const EntityRecord *entity, PlaneFrame frame) {
  PlaneSegmentList list{};
  double sum = 0;
  // A rejected entity yields 0, and with tessellation off that includes an ellipse that is not
  // round.
  if (entity_plane_segments(entity, &list, false, frame)) {
    for (uint64_t i = 0; i < list.count; ++i) {
      const PlaneSegment &s = list.items[i];
      // Adds twice the signed area under each chord, and for arcs twice the area between chord and
      // arc; the return halves the sum. A full unit circle has a zero chord term and contributes 2
      // pi, giving pi.
      sum += s.start.x * s.end.y - s.start.y * s.end.x;
      if (s.is_arc) sum += s.radius * s.radius * (s.sweep - std::sin(s.sweep));
    }
  }
  plane_segment_list_free(&list);
  return sum / 2;
}

bool entity_plane_frame(const EntityRecord *entity, PlaneFrame *out) {
  Vec3 origin = entity->p0;
  Vec3 normal = entity->normal;
  switch (entity->type) {
    case ENTITY_POLYLINE: {
      if (entity->vertex_count < 2 || entity->vertices == nullptr) return false;
      const Vertex4 *v = entity->vertices;
      const Vec3 v0{v[0].x, v[0].y, v[0].z};
      origin = v0;
      // Looks for the first vertex pair that is not in line with v0 and takes the plane from it,
      // turned to the side of the entity's own normal. A straight polyline keeps that normal.
      for (uint64_t i = 2; i < entity->vertex_count; ++i) {
        const Vec3 c = cross3(sub3(Vec3{v[i - 1].x, v[i - 1].y, v[i - 1].z}, v0), sub3(Vec3{v[i].x, v[i].y, v[i].z}, v0));
        if (len3(c) > 1e-10) {
          normal = dot3(c, entity->normal) < 0 ? scale3(-1, c) : c;
          break;
        }
      }
      break;
    }
    case ENTITY_ELLIPSE:
      normal = cross3(entity->p1, entity->p2);
      break;
    case ENTITY_CIRCLE:
    case ENTITY_ARC:
      normal = Vec3{0, 0, 1};
      break;
    case ENTITY_LINE: {
      const Vec3 d = sub3(entity->p1, entity->p0);
      const double l = len3(d);
      const Vec3 u = l > 1e-12 ? scale3(1 / l, d) : Vec3{0, 0, 0};
      if (len3(u) < 0.5) return false;
      // Removes the part of the normal that runs along the line, so the plane contains the line.
      // Direction (1,0,0) and normal (0.6,0,0.8) leave (0,0,0.8), scaled to length 1 below.
      normal = sub3(entity->normal, scale3(dot3(u, entity->normal), u));
      // The normal ran along the line and nothing is left of it, so an axis perpendicular to the
      // line replaces it.
      if (len3(normal) < 1e-10) {
        Vec3 ax, ay;
        ocs_axes_from_normal(u, &ax, &ay);
        normal = ay;
      }
      break;
    }
    default:
      break;
  }
  const double nl = len3(normal);
  normal = nl > 1e-12 ? scale3(1 / nl, normal) : Vec3{0, 0, 0};
  // A zero normal defines no plane; out is not written in that case.
  if (len3(normal) < 0.5) return false;
  out->origin = origin;
  out->normal = normal;
  ocs_axes_from_normal(normal, &out->x_axis, &out->y_axis);
  return true;
}

bool point_in_polygon(const Vertex4 *vertices, uint64_t count, double x, double y) {
  if (count == 0) return false;
  bool inside = false;
  const Vertex4 *prev = &vertices[count - 1];
  for (uint64_t i = 0; i < count; ++i) {
    const Vertex4 *cur = &vertices[i];
    // Counts edges crossed to the right of the point. Using > on both ends counts a vertex at
    // height y once, and skips horizontal edges, whose height difference would be a zero divisor.
    if ((cur->y > y) != (prev->y > y) && x < (prev->x - cur->x) * (y - cur->y) / (prev->y - cur->y) + cur->x)
      inside = !inside;
    prev = cur;
  }
  return inside;
}

double ellipse_arc_length(const EntityRecord *ellipse, double start, double sweep) {
  // Ordering the bounds makes a negative sweep give the same positive length.
  const double lo = std::fmin(start, start + sweep);
  const double hi = std::fmax(start, start + sweep);
  const double f_lo = ellipse_speed(ellipse, lo);
  const double f_mid = ellipse_speed(ellipse, (lo + hi) / 2);
  const double f_hi = ellipse_speed(ellipse, hi);
  const double whole = (f_lo + 4 * f_mid + f_hi) * (hi - lo) / 6;
  const double eps = std::fmax(whole, 1.0) * 1e-10;
  return simpson_step(ellipse, lo, hi, f_lo, f_mid, f_hi, whole, eps, 16);
}

Vec3 conic_point_at(const EntityRecord *entity, double angle) {
  // The angle is the ellipse parameter, not the direction from the centre: half-axes 2 and 1 at
  // pi/4 give the offset (1.414, 0.707).
  if (entity->type == ENTITY_ELLIPSE)
    return add3(entity->p0, add3(scale3(std::cos(angle), entity->p1), scale3(std::sin(angle), entity->p2)));
  Vec3 X, Y;
  ocs_axes_from_normal(entity->normal, &X, &Y);
  return add3(entity->p0, scale3(entity->radius, add3(scale3(std::cos(angle), X), scale3(std::sin(angle), Y))));
}

bool polyline_segment_arc(const EntityRecord *polyline, uint64_t i, EntityRecord *out_arc) {
  // The index does not wrap, so the closing segment of a closed polyline returns false.
  if (polyline->vertices == nullptr || i + 1 >= polyline->vertex_count) return false;
  Vec3 X, Y;
  ocs_axes_from_normal(polyline->normal, &X, &Y);
  const Vec3 N = polyline->normal;
  const Vertex4 &a = polyline->vertices[i];
  const Vertex4 &b = polyline->vertices[i + 1];
  const Vec3 pa{a.x, a.y, a.z}, pb{b.x, b.y, b.z};
  const Vertex4 p{dot3(pa, X), dot3(pa, Y), 0, a.w};
  const Vertex4 q{dot3(pb, X), dot3(pb, Y), 0, 0};
  if (!arc_from_bulge(out_arc, p, q)) return false;
  const double e = dot3(pa, N);
  // The arc was built in two dimensions along X and Y; its centre is mapped back to world space
  // and raised by the height of vertex i along N.
  out_arc->p0 = add3(add3(scale3(out_arc->p0.x, X), scale3(out_arc->p0.y, Y)), scale3(e, N));
  out_arc->normal = N;
  return true;
}

int double_compare(const void *a, const void *b) {
  const double x = *static_cast<const double *>(a);
  const double y = *static_cast<const double *>(b);
  // Comparing avoids the truncation of a difference cast to int, where 0.25 would become 0. NaN
  // compares equal to everything, so an array holding one has no consistent order.
  return x < y ? -1 : (x > y ? 1 : 0);
}
