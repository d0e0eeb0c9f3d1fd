// Snap geometry: arc points and frames, containment, real polynomial roots and NEAR.
#include <cmath>
#include <cstdlib>

#include "view/osnap.h"

// Supplies the curve mathematics behind snapping: points on an arc, membership tests, real roots
// up to degree four and the nearest-point snap. An arc is centre + U cos a + V sin a, where U and
// V may differ in length and need not be perpendicular. Membership expresses a point in that
// frame, where the curve is the unit circle, and then checks the sweep. The nearest-point search
// works in the projected view and reduces the arc case to a quartic for the root finder.
static const double kTwoPi = 6.283185307179586;
static const double kFullSweep = 6.283185307079586;
static const double kWrapSlack = 6.283185306179586;

Vec3 arc_point(double a, Vec3 centre, Vec3 U, Vec3 V)
{
    double c = std::cos(a), s = std::sin(a);
    return vec3_set(centre.x + U.x * c + V.x * s, centre.y + U.y * c + V.y * s, centre.z + U.z * c + V.z * s);
}

// Solves P = C + s*U + t*V through the dot products of U and V. It fails, leaving *s and *t
// untouched, when the axes are nearly parallel, an axis is zero or P is off the plane.
bool arc_frame_coordinates(Vec3 C, Vec3 U, Vec3 V, Vec3 P, double *s, double *t)
{
    double g11 = vec3_dot(U, U), g22 = vec3_dot(V, V), g12 = vec3_dot(U, V);
    double det = g11 * g22 - g12 * g12;
    if (det <= 1e-20 * g11 * g22) return false;
    Vec3 n = vec3_cross(U, V);
    double nl = vec3_length(n);
    if (nl < 1e-15) return false;
    Vec3 d = vec3_sub(P, C);
    // The allowance grows with the coordinates because rounding does: near 1e6 it is about 1.1e-6.
    if (std::fabs(vec3_dot(d, n)) / nl > std::fmax(vec3_length(P), vec3_length(C)) * 1e-12 + 1e-7) return false;
    double du = vec3_dot(d, U), dv = vec3_dot(d, V);
    *s = (g22 * du - g12 * dv) / det;
    *t = (g11 * dv - g12 * du) / det;
    return true;
}

bool osnap_sweep_contains(const OsnapPiece *piece, double a)
{
    if (std::fabs(piece->sweep) >= kFullSweep) return true;
    double sgn = piece->sweep < 0 ? -1.0 : 1.0;
    double r = std::fmod((a - piece->start) * sgn, kTwoPi);
    if (r < 0) r += kTwoPi;
    // Adding a full turn to a tiny negative value can round to exactly one turn, which must count
    // as the start.
    if (r >= kTwoPi) r -= kTwoPi;
    return r <= std::fabs(piece->sweep) + 1e-9 || r > kWrapSlack;
}

bool osnap_piece_contains(const OsnapPiece *piece, Vec3 p)
{
    if (piece->is_arc) {
        double s, t;
        if (!arc_frame_coordinates(piece->centre, piece->U, piece->V, p, &s, &t)) return false;
        if (!(std::fabs(s * s + t * t - 1) < 1e-7)) return false;
        return osnap_sweep_contains(piece, std::atan2(t, s));
    }
    Vec3 d = vec3_sub(piece->p1, piece->p0);
    double J = vec3_dot(d, d);
    // A segment of almost no length has no usable direction, so it is compared as a point.
    if (J < 1e-24) return vec3_distance(p, piece->p0) < 1e-8;
    double u = vec3_dot(vec3_sub(p, piece->p0), d) / J;
    if (u < -1e-9 || u > 1.000000001) return false;
    return vec3_distance(p, vec3_add(piece->p0, vec3_scale(u, d))) < std::fmax(std::sqrt(J), 1) * 1e-7;
}

// Drops non-finite values and near duplicates, so a root found both at a critical point and by
// bisection is stored once.
void root_list_add(double roots[4], int32_t *count, double x)
{
    if (!std::isfinite(x)) return;
    if (*count > 0) {
        double tol = std::fmax(std::fabs(x), 1) * 1e-10;
        for (int32_t i = 0; i < *count; ++i)
            if (std::fabs(roots[i] - x) < tol) return;
        if (*count >= 4) return;
    }
    roots[(*count)++] = x;
}

int root_compare(const void *a, const void *b)
{
    double x = *(const double *)a, y = *(const double *)b;
    return x < y ? -1 : x > y ? 1 : 0;
}

static long double poly_value(const long double *c, int32_t n, long double x)
{
    long double v = c[n];
    for (int32_t k = n - 1; k >= 0; --k) v = v * x + c[k];
    return v;
}

// Takes coefficients from the constant term upwards and returns ascending real roots. Roots of the
// derivative, found by recursion, split the line into stretches where the polynomial is monotone,
// so each holds at most one crossing. For x^2 - 3x + 2 the split is 1.5 and R is 4, and bisection
// finds 1 and 2.
int32_t polynomial_real_roots(const double *coefficients, int32_t n, double roots[4])
{
    if (n < 0 || n > 4) return 0;
    double m = 0;
    for (int32_t i = 0; i <= n; ++i) m = std::fmax(m, std::fabs(coefficients[i]));
    if (!(m >= 1e-300)) return 0;
    double c[5];
    // Scaling by the largest coefficient makes the cut-off for a vanishing leading term relative.
    for (int32_t i = 0; i <= n; ++i) c[i] = coefficients[i] / m;
    if (n == 0) return 0;
    while (n > 0 && std::fabs(c[n]) < 1e-14) --n;
    if (n == 0) return 0;
    int32_t count = 0;
    if (n == 1) {
        root_list_add(roots, &count, -c[0] / c[1]);
        return count;
    }
    double dc[4], crit[4];
    for (int32_t k = 1; k <= n; ++k) dc[k - 1] = k * c[k];
    int32_t nc = polynomial_real_roots(dc, n - 1, crit);
    long double lc[5];
    for (int32_t i = 0; i <= n; ++i) lc[i] = c[i];
    double R = 1;
    for (int32_t k = 0; k < n; ++k) R = std::fmax(R, std::fabs(c[k] / c[n]) + 1);
    for (int32_t i = 0; i < nc; ++i) {
        long double x = crit[i], scale = 0, xp = 1;
        for (int32_t k = 0; k <= n; ++k, xp *= fabsl(x)) scale += fabsl(lc[k]) * xp;
        // A double root touches zero without a sign change, so bisection would miss it; it is
        // caught here at the critical point.
        if (fabsl(poly_value(lc, n, x)) <= 1e-13L * fmaxl(scale, 1)) root_list_add(roots, &count, crit[i]);
    }
    double ends[6];
    int32_t ne = 0;
    ends[ne++] = -R;
    for (int32_t i = 0; i < nc; ++i) ends[ne++] = crit[i];
    ends[ne++] = R;
    for (int32_t i = 0; i + 1 < ne; ++i) {
        long double a = ends[i], b = ends[i + 1];
        long double fa = poly_value(lc, n, a), fb = poly_value(lc, n, b);
        if (fa == 0 || fb == 0 || (fa < 0) == (fb < 0)) continue;
        for (int step = 0; step < 120; ++step) {
            long double mid = 0.5L * (a + b), fm = poly_value(lc, n, mid);
            if ((fm < 0) == (fa < 0)) {
                a = mid;
                fa = fm;
            } else {
                b = mid;
            }
        }
        root_list_add(roots, &count, (double)(0.5L * (a + b)));
    }
    // The recursion relies on ascending order, since the critical points become interval ends.
    if (count > 1) std::qsort(roots, (size_t)count, sizeof(double), root_compare);
    return count;
}

void osnap_nearest_on_piece(OsnapSearch *s, const OsnapPiece *piece)
{
    if (!(s->modes & OSNAP_NEAR)) return;
    Vec3 c = s->cursor;
    if (!piece->is_arc) {
        Vec3 a = view_project(s->view_code, piece->p0), b = view_project(s->view_code, piece->p1);
        double bx = b.x - a.x, by = b.y - a.y;
        double t = ((c.x - a.x) * bx + (c.y - a.y) * by) / std::fmax(bx * bx + by * by, 1e-24);
        if (piece->line_kind == 0) t = std::fmin(std::fmax(t, 0.0), 1.0);
        else if (piece->line_kind == 1) t = std::fmax(t, 0.0);
        osnap_consider(s, kSnapNear, vec3_add(piece->p0, vec3_scale(t, vec3_sub(piece->p1, piece->p0))));
        return;
    }
    Vec3 m = view_project(s->view_code, piece->centre);
    Vec3 pu = view_project(s->view_code, vec3_add(piece->centre, piece->U));
    Vec3 pv = view_project(s->view_code, vec3_add(piece->centre, piece->V));
    double ux = pu.x - m.x, uy = pu.y - m.y, vx = pv.x - m.x, vy = pv.y - m.y;
    double dx = m.x - c.x, dy = m.y - c.y;
    double A = ux * ux + uy * uy, B = vx * vx + vy * vy, W = ux * vx + uy * vy;
    double a = dx * ux + dy * uy, b = dx * vx + dy * vy, k = B - A;
    // The derivative of the squared view distance, rewritten with x = tan(a/2). For a unit circle
    // and a cursor at (2,0) it is 4x + 4x^3, whose root 0 gives the point (1,0).
    double q[5] = {b + W, 2 * k - 2 * a, -6 * W, -2 * a - 2 * k, W - b};
    double roots[4];
    int32_t n = polynomial_real_roots(q, 4, roots);
    osnap_consider(s, kSnapNear, arc_point(piece->start, piece->centre, piece->U, piece->V));
    osnap_consider(s, kSnapNear, arc_point(piece->start + piece->sweep, piece->centre, piece->U, piece->V));
    for (int32_t i = 0; i <= n; ++i) {
        // tan(a/2) has no finite value at half a turn, so that angle is tried separately after the
        // roots.
        double param = i < n ? 2 * std::atan(roots[i]) : 3.141592653589793;
        if (osnap_sweep_contains(piece, param))
            osnap_consider(s, kSnapNear, arc_point(param, piece->centre, piece->U, piece->V));
    }
}
