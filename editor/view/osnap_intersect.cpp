// Perpendicular, tangent and intersection snaps of registered pieces.
#include <cmath>

#include "model/views.h"
#include "view/osnap.h"

// Computes perpendicular, tangent and intersection snaps from pieces. Perpendicular and tangent
// snaps start from s->reference, while osnap_pair_intersections takes two pieces and chooses a
// method by their kinds and planes. Arcs in crossing planes are reduced to a line against an arc,
// and coplanar arcs that are not both circles go to osnap_arc_roots. Results pass a sweep or range
// test before they are offered, since the equations describe whole curves.
static const double kPi = 3.141592653589793;

// Under a non-uniform transform a circle's axes become unequal or oblique, so both length and
// right angle are checked.
static bool true_circle(const OsnapPiece *p)
{
    double uu = vec3_dot(p->U, p->U), vv = vec3_dot(p->V, p->V);
    return std::fabs(uu - vv) < 1e-10 * std::fmax(uu, 1) && std::fabs(vec3_dot(p->U, p->V)) < 1e-10 * uu;
}

// Mode 0 intersects A with the coplanar arc B and ignores P; mode 1 finds the points of A where
// the line to P is perpendicular to the curve and accepts a null B. Both become a quartic in x =
// tan(a/2).
void osnap_arc_roots(OsnapSearch *s, int32_t kind, const OsnapPiece *A, const OsnapPiece *B, Vec3 P, int32_t mode)
{
    double q[5] = {0, 0, 0, 0, 0};
    const Vec3 C = A->centre, U = A->U, V = A->V;
    double g11 = 0, g22 = 0, g12 = 0, det = 0;
    if (mode == 0) {
        g11 = vec3_dot(B->U, B->U), g22 = vec3_dot(B->V, B->V), g12 = vec3_dot(B->U, B->V);
        det = g11 * g22 - g12 * g12;
        if (det <= 1e-20 * g11 * g22) return;
        auto coords = [&](Vec3 d, double *cs, double *ct) {
            double du = vec3_dot(d, B->U), dv = vec3_dot(d, B->V);
            *cs = (g22 * du - g12 * dv) / det;
            *ct = (g11 * dv - g12 * du) / det;
        };
        double s0, t0, s1, t1, s2, t2;
        coords(vec3_sub(C, B->centre), &s0, &t0);
        coords(U, &s1, &t1);
        coords(V, &s2, &t2);
        // These are A's coordinates in B's frame multiplied by 1 + x^2. On B their squares add up
        // to (1 + x^2)^2, hence the 1, 2, 1 subtracted below.
        double p[3] = {s0 + s1, 2 * s2, s0 - s1}, r[3] = {t0 + t1, 2 * t2, t0 - t1};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) q[i + j] += p[i] * p[j] + r[i] * r[j];
        q[0] -= 1;
        q[2] -= 2;
        q[4] -= 1;
    } else {
        Vec3 d = vec3_sub(C, P);
        double A2 = vec3_dot(U, U), B2 = vec3_dot(V, V), W = vec3_dot(U, V);
        double a1 = vec3_dot(d, U), b1 = vec3_dot(d, V), k = B2 - A2;
        q[0] = b1 + W;
        q[1] = 2 * k - 2 * a1;
        q[2] = -6 * W;
        q[3] = -2 * a1 - 2 * k;
        q[4] = W - b1;
    }
    double roots[4];
    int32_t n = polynomial_real_roots(q, 4, roots);
    double lu = vec3_length(U), lv = vec3_length(V);
    for (int32_t i = 0; i <= n; ++i) {
        // Half a turn has no finite tangent, so it is tried as an extra angle whether or not it is
        // a solution. The residual tests below reject it when it is not.
        double a = i < n ? 2 * std::atan(roots[i]) : kPi;
        Vec3 X = arc_point(a, C, U, V);
        if (mode == 1) {
            Vec3 tangent = vec3_sub(vec3_scale(std::cos(a), V), vec3_scale(std::sin(a), U));
            double residual = vec3_dot(vec3_sub(X, P), tangent);
            // The tolerance scales with the curve size times its distance from P, the magnitude of
            // the dot product being tested.
            if (std::fabs(residual) > std::fmax((lu + lv) * (vec3_distance(C, P) + lu + lv), 1) * 1e-9) continue;
        } else {
            double bs, bt;
            if (!arc_frame_coordinates(B->centre, B->U, B->V, X, &bs, &bt)) continue;
            if (std::fabs(bs * bs + bt * bt - 1) > 1e-9) continue;
        }
        if (!osnap_sweep_contains(A, a)) continue;
        if (mode == 0 && !osnap_piece_contains(B, X)) continue;
        osnap_consider(s, kind, X);
    }
}

// With infinite set, the parameter range is not checked and Q, the second arc, limits the result
// instead. A null Q skips that check, which suits a plain segment.
void osnap_line_arc_intersect(OsnapSearch *s, bool infinite, const OsnapPiece *Q, Vec3 P0, Vec3 P1,
                              const OsnapPiece *A)
{
    Vec3 n = vec3_cross(A->U, A->V);
    double nl = vec3_length(n);
    if (nl < 1e-18) return;
    n = vec3_scale(1 / nl, n);
    Vec3 L = vec3_sub(P1, P0);
    double ln = vec3_dot(L, n);
    auto offer = [&](Vec3 X) {
        if (osnap_piece_contains(A, X) && (!Q || osnap_piece_contains(Q, X))) osnap_consider(s, kSnapInt, X);
    };
    // A line that leaves the arc's plane meets it in one point, so that point alone is tested.
    if (std::fabs(ln) > std::fmax(vec3_length(L), 1) * 1e-12) {
        double t = -vec3_dot(vec3_sub(P0, A->centre), n) / ln;
        if (infinite || (t >= 0 && t <= 1)) offer(vec3_add(P0, vec3_scale(t, L)));
        return;
    }
    double s0, t0, s1, t1;
    if (!arc_frame_coordinates(A->centre, A->U, A->V, P0, &s0, &t0)) return;
    if (!arc_frame_coordinates(A->centre, A->U, A->V, P1, &s1, &t1)) return;
    double du = s1 - s0, dv = t1 - t0, V2 = du * du + dv * dv;
    if (V2 < 1e-24) return;
    // In the arc's frame the curve is the unit circle, which leaves a quadratic in u. From (-2,0)
    // to (2,0), V2 is 16, W4 is 192 and b2 is -16, so disc is 64 and u is 0.25 and 0.75, the
    // points (-1,0) and (1,0).
    double W4 = 4 * V2 * (s0 * s0 + t0 * t0 - 1), b2 = 2 * (du * s0 + dv * t0), disc = b2 * b2 - W4;
    if (disc < -1e-12 * std::fmax(std::fabs(W4) + b2 * b2, 1)) return;
    // A tangent line can give a slightly negative discriminant, which is taken as zero; the
    // touching point is then offered twice.
    double q = std::sqrt(std::fmax(disc, 0));
    double params[2] = {(-q - b2) / (2 * V2), (q - b2) / (2 * V2)};
    for (double u : params) {
        if (!infinite && (u < -1e-9 || u > 1 + 1e-9)) continue;
        offer(vec3_add(P0, vec3_scale(u, L)));
    }
}

void osnap_perpendicular(OsnapSearch *s, const OsnapPiece *piece)
{
    Vec3 R = s->reference;
    if (!piece->is_arc) {
        Vec3 d = vec3_sub(piece->p1, piece->p0);
        // A segment of zero length gives t = 0 and so its start point, thanks to the floor on the
        // divisor.
        double t = vec3_dot(vec3_sub(R, piece->p0), d) / std::fmax(vec3_dot(d, d), 1e-24);
        if (t >= 0 && t <= 1) osnap_consider(s, kSnapPerp, vec3_add(piece->p0, vec3_scale(t, d)));
        return;
    }
    const Vec3 C = piece->centre, U = piece->U, V = piece->V;
    double uu = vec3_dot(U, U);
    Vec3 rc = vec3_sub(R, C);
    // With the reference on the axis of a true circle, every point of the circle is perpendicular
    // and the quartic vanishes. The cursor is then carried along the view direction onto the
    // circle's plane and picks the angle. If the circle is seen edge-on, nd is near zero and the
    // general method runs.
    if (true_circle(piece) && std::fabs(vec3_dot(rc, U)) < 1e-10 * uu && std::fabs(vec3_dot(rc, V)) < 1e-10 * uu) {
        Vec3 n = vec3_cross(U, V), D = view_direction(s->view_code);
        double nd = vec3_dot(n, D);
        if (std::fabs(nd) > 1e-12) {
            Vec3 w = view_unproject(s->view_code, s->cursor);
            Vec3 X = vec3_add(w, vec3_scale(vec3_dot(vec3_sub(C, w), n) / nd, D));
            Vec3 xc = vec3_sub(X, C);
            double a = std::atan2(vec3_dot(xc, V) / vec3_dot(V, V), vec3_dot(xc, U) / uu);
            if (osnap_sweep_contains(piece, a)) osnap_consider(s, kSnapPerp, arc_point(a, C, U, V));
            return;
        }
    }
    osnap_arc_roots(s, kSnapPerp, piece, nullptr, R, 1);
}

void osnap_tangent(OsnapSearch *s, const OsnapPiece *piece)
{
    const Vec3 C = piece->centre, U = piece->U, V = piece->V, R = s->reference;
    Vec3 n = vec3_cross(U, V);
    double nl = vec3_length(n);
    if (nl < 1e-15) return;
    Vec3 nn = vec3_scale(1 / nl, n);
    // A tangent from a point off the arc's plane is not offered.
    if (std::fabs(vec3_dot(vec3_sub(R, C), nn)) > std::fmax(vec3_length(C), vec3_length(R)) * 1e-12 + 1e-7) return;
    Vec3 K = vec3_sub(C, R);
    double x = vec3_dot(vec3_cross(K, V), nn), g = vec3_dot(vec3_cross(K, U), nn), z = vec3_dot(n, nn);
    double h = std::hypot(x, g);
    // Requiring X - R to be parallel to the curve's direction gives x cos a - g sin a + z = 0, or
    // h cos(a - o) = -z. When |z| exceeds h the reference is inside the curve and there is no
    // tangent.
    if (h < 1e-15 || std::fabs(z) > h * 1.000000000001) return;
    // For a unit circle and a reference at (2,0), x is -2, g is 0 and z is 1, so e is 2pi/3 and
    // the angles come to plus and minus pi/3.
    double o = std::atan2(-g, x), e = std::acos(std::fmin(std::fmax(-z / h, -1.0), 1.0));
    double params[2] = {o - e, o + e};
    for (double a : params)
        if (osnap_sweep_contains(piece, a)) osnap_consider(s, kSnapTan, arc_point(a, C, U, V));
}

void osnap_pair_intersections(OsnapSearch *s, const OsnapPiece *pi, const OsnapPiece *pj)
{
    if (!pi->is_arc && !pj->is_arc) {
        Vec3 d1 = vec3_sub(pi->p1, pi->p0), d2 = vec3_sub(pj->p1, pj->p0), w = vec3_sub(pi->p0, pj->p0);
        double a = vec3_dot(d1, d1), b = vec3_dot(d1, d2), c = vec3_dot(d2, d2), det = a * c - b * b;
        // Parallel segments, including overlapping ones, have no single crossing and give nothing.
        if (det < 1e-18 * a * c || a < 1e-24 || c < 1e-24) return;
        double d2w = vec3_dot(d2, w), d1w = vec3_dot(d1, w);
        // u and v locate the closest points of the two lines. Segments (0,0)-(2,0) and
        // (1,-1)-(1,1) give 0.5 for both, so they meet at (1,0). In space the two points must also
        // coincide within tolerance.
        double u = (b * d2w - c * d1w) / det, v = (a * d2w - b * d1w) / det;
        if (u < -1e-9 || u > 1 + 1e-9 || v < -1e-9 || v > 1 + 1e-9) return;
        Vec3 X1 = vec3_add(pi->p0, vec3_scale(u, d1)), X2 = vec3_add(pj->p0, vec3_scale(v, d2));
        if (vec3_distance(X1, X2) < std::fmax(vec3_length(X1), vec3_length(X2)) * 1e-12 + 1e-7)
            osnap_consider(s, kSnapInt, vec3_scale(0.5, vec3_add(X1, X2)));
        return;
    }
    if (!pi->is_arc || !pj->is_arc) {
        const OsnapPiece *line = pi->is_arc ? pj : pi, *arc = pi->is_arc ? pi : pj;
        osnap_line_arc_intersect(s, false, nullptr, line->p0, line->p1, arc);
        return;
    }
    Vec3 ni = vec3_cross(pi->U, pi->V), nj = vec3_cross(pj->U, pj->V);
    double li = vec3_length(ni), lj = vec3_length(nj);
    if (li < 1e-15 || lj < 1e-15) return;
    ni = vec3_scale(1 / li, ni);
    nj = vec3_scale(1 / lj, nj);
    Vec3 m = vec3_cross(ni, nj);
    double m2 = vec3_dot(m, m);
    if (m2 > 1e-14) {
        double c = vec3_dot(ni, nj), hi = vec3_dot(ni, pi->centre), hj = vec3_dot(nj, pj->centre);
        // L0 satisfies both plane equations, so with direction m it spans the line the planes
        // share. A common point of the arcs must lie on it.
        Vec3 L0 = vec3_add(vec3_scale((hi - hj * c) / m2, ni), vec3_scale((hj - hi * c) / m2, nj));
        Vec3 dir = vec3_scale(1 / std::sqrt(m2), m);
        osnap_line_arc_intersect(s, true, pj, L0, vec3_add(L0, dir), pi);
        return;
    }
    if (std::fabs(vec3_dot(vec3_sub(pi->centre, pj->centre), ni)) >
        std::fmax(vec3_length(pi->centre), vec3_length(pj->centre)) * 1e-12 + 1e-7)
        return;
    auto circle = [](const OsnapPiece *p) {
        double lu = vec3_length(p->U);
        return std::fabs(lu - vec3_length(p->V)) < 1e-10 * std::fmax(lu, 1) &&
               std::fabs(vec3_dot(p->U, p->V)) < 1e-10 * lu * lu;
    };
    if (circle(pi) && circle(pj)) {
        double ri = vec3_length(pi->U), rj = vec3_length(pj->U);
        Vec3 e = vec3_sub(pj->centre, pi->centre);
        double dist = vec3_length(e);
        if (dist < 1e-12 || dist > ri + rj + 1e-9 || dist < std::fabs(ri - rj) - 1e-9) return;
        // a is the distance from pi's centre to the common chord and h is half that chord. Radii 5
        // and 5 at distance 6 give a = 3 and h = 4.
        double a = (ri * ri - rj * rj + dist * dist) / (2 * dist), h = std::sqrt(std::fmax(ri * ri - a * a, 0));
        Vec3 eu = vec3_scale(1 / dist, e), base = vec3_add(pi->centre, vec3_scale(a, eu)), side = vec3_cross(ni, eu);
        Vec3 pts[2] = {vec3_add(base, vec3_scale(h, side)), vec3_sub(base, vec3_scale(h, side))};
        for (Vec3 X : pts)
            if (osnap_piece_contains(pi, X) && osnap_piece_contains(pj, X)) osnap_consider(s, kSnapInt, X);
        return;
    }
    // Two different conics share at most four points, so five matching points prove that the
    // curves coincide. Their quartic would vanish, and no separate crossings are offered.
    static const double probes[5] = {0.37, 1.13, 2.71, 4.62, 5.61};
    bool same = true;
    for (double a : probes) {
        double cs, ct;
        Vec3 X = arc_point(a, pi->centre, pi->U, pi->V);
        if (!arc_frame_coordinates(pj->centre, pj->U, pj->V, X, &cs, &ct) || !(std::fabs(cs * cs + ct * ct - 1) < 1e-10)) {
            same = false;
            break;
        }
    }
    if (!same) osnap_arc_roots(s, kSnapInt, pi, pj, vec3_set(0, 0, 0), 0);
}
