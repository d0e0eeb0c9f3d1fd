// Whole-polyline operations: conversion to a polyline, Fit (biarcs), Spline (B-spline
// samples), Decurve and Reverse. Each acts in place on one entity.
#include <cmath>
#include <cstring>

#include "model/pline_fit_ops.h"

namespace {

// Converts curves to polylines and fits, splines, decurves and reverses polylines in place.
// Fitting keeps the vertices as the control polygon in the fit record and gives the entity
// generated ones; pline_decurve moves the polygon back. Refitting and reversing a fitted polyline
// therefore decurve first. The w of a vertex holds the bulge of the segment starting there, the
// tangent of a quarter of its arc angle.
constexpr double kPi = 3.14159265358979323846;

Vec3 v3(const Vertex4 &v) { return Vec3{v.x, v.y, v.z}; }
Vec3 sub3(Vec3 a, Vec3 b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 add3(Vec3 a, Vec3 b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 scale3(double s, Vec3 a) { return Vec3{s * a.x, s * a.y, s * a.z}; }
double dot3(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double cross_z(Vec3 a, Vec3 b) { return a.x * b.y - a.y * b.x; }

void drop_preserved(EntityRecord *e) {
  preserved_free(e->preserved);
  e->preserved = nullptr;
}

// Replaces the vertex array (the entity takes over the new one).
void set_vertices(EntityRecord *e, Vertex4 *vertices, uint64_t count) {
  // Frees the old array, so the new one must not be computed from it after this point, and
  // pointers into it end here.
  mem_realloc_checked(e->vertices, 0);
  e->vertices = vertices;
  e->vertex_count = count;
}

// At least one element is requested, since size 0 would free and answer null. The contents are not
// initialised.
Vertex4 *alloc_vertices(uint64_t n) {
  return static_cast<Vertex4 *>(mem_realloc_checked(nullptr, (n > 0 ? n : 1) * sizeof(Vertex4)));
}

// A stored tangent wins; otherwise the direction runs from the previous to the next vertex. For
// (0,0), (1,1), (2,0) the middle one gets (1,0). At the ends of an open polyline it follows the
// end segment.
Vec3 fit_tangent(const Vertex4 *p, uint64_t n, bool closed, uint64_t k, const PlineFitData *f) {
  if (f != nullptr && k < f->record_count && f->records[k].tangent_set) {
    const double a = f->records[k].tangent_angle;
    return Vec3{std::cos(a), std::sin(a), 0};
  }
  uint64_t prev, next;
  if (closed) {
    // Adding n first keeps the unsigned index from wrapping at k = 0.
    prev = (k + n - 1) % n;
    next = (k + 1) % n;
  } else {
    prev = k == 0 ? 0 : k - 1;
    next = k + 1 >= n ? n - 1 : k + 1;
  }
  const Vec3 d = sub3(v3(p[next]), v3(p[prev]));
  const double l = std::sqrt(dot3(d, d));
  // Coinciding neighbours give no direction, so the X axis stands in. The negated comparison
  // catches NaN too.
  if (!(l > 1e-15)) return Vec3{1, 0, 0};
  return scale3(1 / l, d);
}

// Replaces each segment by two arcs that meet at M with a common tangent, so five open vertices
// become nine. p must not be the entity's own array, which is freed at the end.
void apply_fit(EntityRecord *e, const Vertex4 *p, uint64_t n) {
  const bool closed = e->closed != 0;
  const uint64_t segs = closed ? n : n - 1;
  const uint64_t out_n = closed ? 2 * n : 2 * n - 1;
  Vertex4 *out = alloc_vertices(out_n);
  for (uint64_t k = 0; k < segs; ++k) {
    const Vec3 p0 = v3(p[k]), p1 = v3(p[(k + 1) % n]);
    const Vec3 t0 = fit_tangent(p, n, closed, k, e->fit);
    const Vec3 t1 = fit_tangent(p, n, closed, (k + 1) % n, e->fit);
    const Vec3 c = sub3(p1, p0);
    // alpha is the equal tangent length at both ends and solves R * alpha^2 + S * alpha - Q = 0.
    // From (0,0) to (2,0) with tangents (0,1) and (0,-1), R is 4, S 0 and Q 4, so alpha is 1 and M
    // is (1,1).
    const double R = 2 * (1 - dot3(t0, t1));
    const double S = 2 * dot3(c, add3(t0, t1));
    const double Q = dot3(c, c);
    double alpha;
    // Parallel tangents make R vanish and the equation linear; dividing by 2 * R would fail.
    if (std::fabs(R) > 1e-12)
      alpha = (std::sqrt(std::fmax(4 * Q * R + S * S, 0.0)) - S) / (2 * R);
    else
      alpha = std::fabs(S) > 1e-15 ? Q / S : 0;
    const Vec3 M = scale3(0.5, add3(add3(p0, p1), scale3(alpha, sub3(t0, t1))));
    const Vec3 a = sub3(M, p0);
    const Vec3 b = sub3(p1, M);
    // The angle between tangent and chord is half the arc's angle, so half of it again gives the
    // bulge. In the example above it is -45 degrees, a clockwise quarter arc.
    const double th1 = std::atan2(cross_z(t0, a), dot3(t0, a));
    const double th2 = std::atan2(cross_z(b, t1), dot3(b, t1));
    out[2 * k] = Vertex4{p0.x, p0.y, p0.z, std::tan(th1 / 2)};
    out[2 * k + 1] = Vertex4{M.x, M.y, M.z, std::tan(th2 / 2)};
  }
  if (!closed) out[out_n - 1] = Vertex4{p[n - 1].x, p[n - 1].y, p[n - 1].z, 0};
  set_vertices(e, out, out_n);
}

void apply_spline(EntityRecord *e, const Vertex4 *p, uint64_t n) {
  const bool closed = e->closed != 0;
  // A closed curve uses three control points again past the end, so that it joins smoothly. The
  // degree is 3, or lower when there are too few points.
  const uint64_t o = closed ? n + 3 : n;
  const uint64_t d = o > 3 ? 3 : o - 1;
  const uint64_t nk = o + d + 1;
  double *knot = static_cast<double *>(mem_realloc_checked(nullptr, nk * sizeof(double)));
  // Closed curves get evenly spaced knots. Open ones repeat the end knots so that the curve starts
  // and ends on the outer control points: five points give 0,0,0,0,1,2,2,2,2.
  for (uint64_t j = 0; j < nk; ++j) {
    if (closed)
      knot[j] = static_cast<double>(j);
    else if (j <= d)
      knot[j] = 0;
    else if (j < o)
      knot[j] = static_cast<double>(j - d);
    else
      knot[j] = static_cast<double>(o - d);
  }
  const uint64_t segments = closed ? n : n - 1;
  uint64_t b = kPlineSplineSamplesPerSegment * segments;
  if (b > kPlineSplineSamplesMax) b = kPlineSplineSamplesMax;
  // An open curve needs one more sample for its end point; on a closed one that would repeat the
  // first.
  const uint64_t out_n = closed ? b : b + 1;
  Vertex4 *out = alloc_vertices(out_n);
  Vec3 pts[4];
  for (uint64_t c = 0; c < out_n; ++c) {
    const double u = knot[d] + static_cast<double>(c) * (knot[o] - knot[d]) / static_cast<double>(b);
    // The last sample of an open curve lies on the final knot, which no half-open span contains,
    // so the last span is preset.
    uint64_t M = o - 1;
    if (c != b) {
      for (uint64_t m = d; m < o; ++m) {
        if (knot[m] <= u && u < knot[m + 1]) {
          M = m;
          break;
        }
      }
    }
    // The modulo brings in the repeated points of a closed curve: with n = 4 and M = 6 these are
    // points 3, 0, 1 and 2.
    for (uint64_t j = 0; j <= d; ++j) pts[j] = v3(p[(M - d + j) % n]);
    for (uint64_t r = 1; r <= d; ++r) {
      // Counting down keeps pts[i - 1] at its value from the previous round, which the blend
      // needs.
      for (uint64_t i = d; i >= r; --i) {
        const double k0 = knot[M - d + i], k1 = knot[M + i - r + 1];
        const double a = k1 == k0 ? 0 : (u - k0) / (k1 - k0);
        pts[i] = add3(scale3(a, pts[i]), scale3(1 - a, pts[i - 1]));
      }
    }
    out[c] = Vertex4{pts[d].x, pts[d].y, pts[d].z, 0};
  }
  mem_realloc_checked(knot, 0);
  set_vertices(e, out, out_n);
}

// Reverses the vertices, bulges and vertex records of a polyline in place.
void reverse_polygon(EntityRecord *e) {
  const uint64_t n = e->vertex_count;
  if (n < 2 || e->vertices == nullptr) return;
  const Vertex4 *old = e->vertices;
  Vertex4 *out = alloc_vertices(n);
  for (uint64_t i = 0; i < n; ++i) {
    const Vertex4 &v = old[n - 1 - i];
    // The bulge belongs to the segment, not to the vertex, hence the different index. With n = 3
    // the new bulges come from old vertices 1, 0 and 2, negated because the arcs are now run
    // backwards.
    out[i] = Vertex4{v.x, v.y, v.z, -old[(2 * n - i - 2) % n].w};
  }
  // On an open polyline this slot received the bulge of the closing segment, which does not exist.
  if (!e->closed) out[n - 1].w = 0;
  set_vertices(e, out, n);
  PlineFitData *f = e->fit;
  if (f == nullptr || f->record_count == 0) return;
  const uint64_t rc = f->record_count;
  PlineVertexData *recs = static_cast<PlineVertexData *>(mem_realloc_checked(nullptr, rc * sizeof(PlineVertexData)));
  std::memset(recs, 0, rc * sizeof(PlineVertexData));
  for (uint64_t i = 0; i < rc && i < n; ++i) {
    // Widths go with the segment and swap ends, while tangents go with the vertex, use index n - 1
    // - i and turn by half a circle.
    const uint64_t j = (2 * n - i - 2) % n;
    if (j < rc) {
      recs[i].start_width = f->records[j].end_width;
      recs[i].end_width = f->records[j].start_width;
    }
    const uint64_t t = n - 1 - i;
    if (t < rc) {
      recs[i].tangent_set = f->records[t].tangent_set;
      recs[i].tangent_angle = f->records[t].tangent_angle + kPi;
    }
  }
  mem_realloc_checked(f->records, 0);
  f->records = recs;
}

}  // namespace

// All refusals come before the first change, so on false the entity is as it was.
bool pline_from_curve(EntityRecord *entity) {
  Vertex4 *out = nullptr;
  uint64_t count = 0;
  switch (entity->type) {
    case ENTITY_LINE:
      count = 2;
      out = alloc_vertices(2);
      out[0] = Vertex4{entity->p0.x, entity->p0.y, entity->p0.z, 0};
      out[1] = Vertex4{entity->p1.x, entity->p1.y, entity->p1.z, 0};
      break;
    case ENTITY_ARC: {
      const Vec3 nrm = entity->normal;
      // Bulges describe arcs in the XY plane, so the arc's normal must point along positive Z.
      if (std::fabs(nrm.x) + std::fabs(nrm.y) > 1e-9 || nrm.z < 0) return false;
      const double sweep = entity->sweep;
      // Pieces span at most half a turn, which keeps the bulge within -1 to 1. A sweep of 2 pi
      // gives two pieces, three vertices and bulge 1.
      double kd = std::ceil(std::fabs(sweep) / kPi);
      if (!std::isfinite(kd)) return false;
      if (kd == 0) kd = 1;
      if (kd > kPlineArcPiecesMax) return false;
      const uint64_t k = static_cast<uint64_t>(kd);
      count = k + 1;
      out = alloc_vertices(count);
      const double bulge = std::tan(sweep / static_cast<double>(k) / 4);
      for (uint64_t i = 0; i <= k; ++i) {
        const double th = entity->start_angle + static_cast<double>(i) * sweep / static_cast<double>(k);
        out[i] = Vertex4{entity->p0.x + entity->radius * std::cos(th), entity->p0.y + entity->radius * std::sin(th),
                         entity->p0.z, i < k ? bulge : 0};
      }
      break;
    }
    case ENTITY_SPLINE: {
      const EntityRecord *src = entity;
      if (entity->preserved != nullptr && entity->preserved->owned_entities.count > 0)
        src = &entity->preserved->owned_entities.items[0];
      if (src->vertex_count < 2 || src->vertices == nullptr) return false;
      count = src->vertex_count;
      out = alloc_vertices(count);
      std::memcpy(out, src->vertices, count * sizeof(Vertex4));
      break;
    }
    case ENTITY_POLYLINE:
      return entity->vertex_count > 1;
    default:
      return false;
  }
  set_vertices(entity, out, count);
  entity->type = ENTITY_POLYLINE;
  // This must come after the copy, because a spline's source vertices may lie inside the preserved
  // data.
  drop_preserved(entity);
  return true;
}

bool pline_fit_apply(EntityRecord *entity, int32_t mode) {
  if (entity->type != ENTITY_POLYLINE || entity->vertex_count <= 2 || entity->vertices == nullptr) return false;
  if (mode != 1 && mode != 2) return false;
  // The vertices that will be fitted: the control polygon of an already fitted polyline.
  const PlineFitData *f0 = entity->fit;
  const bool refit = f0 != nullptr && f0->mode != 0 && f0->control_count > 0;
  const Vertex4 *src = refit ? f0->control : entity->vertices;
  const uint64_t src_n = refit ? f0->control_count : entity->vertex_count;
  if (src_n < 2) return false;
  if (mode == 1) {
    // Fit builds its arcs in the XY plane, so the vertices must share one height. Testing before
    // pline_decurve leaves the polyline untouched on refusal.
    for (uint64_t i = 1; i < src_n; ++i)
      if (std::fabs(src[i].z - src[0].z) > 1e-8) return false;
  }
  // This puts the control polygon back as the entity's vertices and frees the curve; src must not
  // be used after it.
  if (f0 != nullptr && f0->mode != 0) pline_decurve(entity);
  PlineFitData *f = pline_fit_get(entity);
  const uint64_t n = entity->vertex_count;
  mem_realloc_checked(f->control, 0);
  f->control = alloc_vertices(n);
  // The record needs its own copy, since the fitting functions read from it and free the entity's
  // array.
  std::memcpy(f->control, entity->vertices, n * sizeof(Vertex4));
  f->control_count = n;
  f->mode = mode;
  if (mode == 1)
    apply_fit(entity, f->control, n);
  else
    apply_spline(entity, f->control, n);
  drop_preserved(entity);
  return true;
}

void pline_decurve(EntityRecord *entity) {
  PlineFitData *f = entity->fit;
  if (f != nullptr && f->mode != 0 && f->control != nullptr && f->control_count > 0) {
    // The array changes owner here, so the record's pointer is cleared to prevent a double free.
    set_vertices(entity, f->control, f->control_count);
    f->control = nullptr;
    f->control_count = 0;
    f->mode = 0;
  }
  // This also runs without a fit, so arcs of a plain polyline become straight segments.
  for (uint64_t i = 0; i < entity->vertex_count; ++i) entity->vertices[i].w = 0;
  drop_preserved(entity);
}

void pline_reverse(EntityRecord *entity) {
  PlineFitData *f = entity->fit;
  if (f != nullptr && f->mode != 0) {
    // The mode is saved first because pline_decurve sets it to 0. The control polygon is what gets
    // reversed, and the curve is then built anew from it.
    const int32_t mode = f->mode;
    pline_decurve(entity);
    reverse_polygon(entity);
    pline_fit_apply(entity, mode);
    drop_preserved(entity);
    return;
  }
  reverse_polygon(entity);
  drop_preserved(entity);
}
