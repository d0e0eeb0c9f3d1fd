// Colours, dashed strokes, triangles, tessellation, boxes and polyline simplification.
#include "view/stroke.h"

#include <cmath>
#include <cstdlib>

#include "model/file_op_guard.h"
#include "model/drawing.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/pline_fit.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Curves of up to this many chords keep their cosines and sines for reuse; longer ones compute
// them for each point.
constexpr int32_t kConicStepsKept = 64;
constexpr uint32_t kConicStepsSlots = 8;

// The same arithmetic as xform_apply, kept inline on the per-segment path.
inline Vec3 transform_point(const Xform &t, Vec3 p)
{
    // Layout of m: x takes elements 0, 2, 8 and offset 4; y takes 1, 3, 9 and offset 5; z takes
    // 10, 11, 6 and offset 7. Elements 8 and 9 are thus what carries z into the plan.
    const double *m = t.m;
    return Vec3{m[0] * p.x + m[2] * p.y + m[8] * p.z + m[4], m[1] * p.x + m[3] * p.y + m[9] * p.z + m[5],
                m[10] * p.x + m[11] * p.y + m[6] * p.z + m[7]};
}

int32_t layer_colour(const Drawing *d, int32_t layer)
{
    // An index outside the table falls back to layer 0, and the empty table is tested before the
    // array is read.
    if (layer < 0 || (uint64_t)layer >= d->layer_count)
        layer = 0;
    if (d->layer_count == 0)
        return 7;
    return d->layers[layer].colour;
}

}  // namespace

// Order of precedence: a true colour in the preserved DXF groups, the record's own colour, the
// inherited one, the layer's. An inherited value of 0 or less means there is none.
int32_t entity_color(const Drawing *d, const EntityRecord *e, int32_t inherited)
{
    if (e->preserved) {
        const DxfGroupList *groups = &e->preserved->groups;
        for (uint64_t i = 0; i < groups->count; i++) {
            if (groups->items[i].code == 420) {
                long long v = std::strtoll(groups->items[i].value ? groups->items[i].value : "0", nullptr, 10);
                // The bit above the 24 colour bits marks a true colour, so even black (0x1000000)
                // exceeds 0xFFFFFF and cannot be taken for a colour index.
                return (int32_t)(0x1000000 | (v & 0xFFFFFF));
            }
        }
    }
    int32_t c = e->colour;
    if (c > 0xFFFFFF || (c >= 1 && c <= 255))
        return c;
    bool on_layer0 = e->layer <= 0 || (uint64_t)e->layer >= d->layer_count;
    if (c == -1)
        return inherited > 0 ? inherited : layer_colour(d, e->layer);
    // Colours other than -1 that reach this point inherit only on layer 0, or on a layer index
    // outside the table, which counts as layer 0.
    if (inherited > 0 && on_layer0)
        return inherited;
    return layer_colour(d, e->layer);
}

// Transforms both ends, then emits the stroke whole or cut into dashes. dash_phase is read and
// advanced here, so successive strokes of one curve continue the pattern round the corners;
// nothing here resets it for a new curve.
void sink_stroke_segment(RenderSink *sink, int32_t colour, uint8_t selected, uint64_t index, Xform x, Vec3 a,
                         Vec3 b)
{
    if (!sink->on_segment || !file_op_check_often())
        return;
    Vec3 pa = transform_point(x, a), pb = transform_point(x, b);
    const LinetypeRecord *lt = sink->linetype;
    if (!sink->apply_linetypes || !lt || lt->dash_count <= 0) {
        sink->on_segment(colour, selected, index, sink->user, pa, pb);
        return;
    }
    int32_t n = lt->dash_count > kMaxDashes ? kMaxDashes : lt->dash_count;
    // One pixel in drawing units, the length given to a zero entry: 0.25 at 4 pixels per unit. The
    // floor prevents a division by zero.
    double dot = 1.0 / std::fmax(sink->pixels_per_unit, 1e-9);
    double len[kMaxDashes];
    double period = 0;
    for (int32_t k = 0; k < n; k++) {
        double el = lt->dashes[k];
        len[k] = el != 0 ? std::fabs(el) * sink->linetype_scale : dot;
        period += len[k];
    }
    Vec3 ab = vec3_sub(pb, pa);
    double length = vec3_length(ab);
    // Drawn solid when the pattern is shorter than two pixels, not finite, or would repeat too
    // often. The period test stands first, so a zero period never reaches the division, and the
    // negated comparison also catches NaN. The phase does not advance on this path.
    if (2 * dot > period || !std::isfinite(period) || !(length / period <= kMaxDashPeriods)) {
        sink->on_segment(colour, selected, index, sink->user, pa, pb);
        return;
    }
    if (length <= 1e-12)
        return;
    Vec3 dir = vec3_scale(1.0 / length, ab);
    // fmod keeps the sign, so a negative phase is lifted by one period.
    double phase = std::fmod(sink->dash_phase, period);
    if (phase < 0)
        phase += period;
    int32_t k = 0;
    // Finds the entry the phase falls in and leaves the distance already used of it. With entries
    // 5 and -2 at scale 1, phase 6 stops at the gap with 1 used, so the stroke opens with a gap of
    // 1 and then a dash of 5. The bound on k keeps rounding from running past the last entry.
    while (k < n - 1 && !(len[k] > phase)) {
        phase -= len[k];
        k++;
    }
    double pos = 0;
    while (pos < length) {
        double end = pos + len[k] - phase;
        if (end > length)
            end = length;
        // Rounding may leave the phase slightly beyond the entry's length; pos must not step
        // backwards.
        if (end < pos)
            end = pos;
        // Negative entries are gaps; zero entries pass and draw their one-pixel dot.
        if (lt->dashes[k] >= 0 && end > pos)
            sink->on_segment(colour, selected, index, sink->user, vec3_add(pa, vec3_scale(pos, dir)),
                             vec3_add(pa, vec3_scale(end, dir)));
        pos = end;
        // Only the first entry is partly used up; the following ones start whole.
        phase = 0;
        k = (k + 1) % n;
    }
    sink->dash_phase = std::fmod(sink->dash_phase + length, period);
}

void sink_emit_triangle(RenderSink *sink, int32_t colour, uint8_t selected, Vec3 a, Vec3 b, Vec3 c)
{
    if (!sink->on_lit_triangle && !sink->on_triangle)
        return;
    if (!file_op_check_often())
        return;
    // A sink with both callbacks gets the lit one only, so no triangle is delivered twice.
    if (sink->on_lit_triangle)
        sink->on_lit_triangle(colour, selected, sink->layer_material, sink->user, a, b, c);
    else
        sink->on_triangle(colour, selected, sink->user, a, b, c);
}

// Chooses the chord angle whose middle lies half a pixel off the arc: r (1 - cos(step / 2)) = 0.5.
// For a full circle of 100 pixels radius c is 0.995, step about 0.2001 radians, and 31.4 rounds up
// to 32 chords.
int32_t arc_segment_count(double radius, double sweep, double pixels_per_unit)
{
    double w = std::fabs(sweep);
    if (w > 2 * kPi)
        w = 2 * kPi;
    double r = std::fabs(radius * pixels_per_unit);
    if (!std::isfinite(r) || !std::isfinite(w))
        return 8;
    // Under half a pixel of radius the formula has nothing to resolve: a near-full turn gets 8
    // chords, a shorter arc one.
    if (r <= 0.5)
        return w > 6 ? 8 : 1;
    double c = 1 - 0.5 / r;
    c = c < -1 ? -1 : (c > 1 ? 1 : c);
    double step = 2 * std::acos(c);
    if (step < 1e-6)
        step = 1e-6;
    // At most 45 degrees a chord, which gives a full circle at least 8.
    if (step > kPi / 4)
        step = kPi / 4;
    double n = std::ceil(w / step);
    if (!(n >= 1))
        return 1;
    // Limited while still a double, so the cast to int32_t stays in range.
    if (n > kMaxArcSegments)
        return kMaxArcSegments;
    return (int32_t)n;
}

namespace {

// A curve a few pixels across needs no 45 degrees a chord to look round: its chords are held to
// half a pixel only, four to a circle at the least (screen frames with their level of detail).
int32_t small_curve_segment_count(int32_t n, double radius_pixels, double sweep)
{
    double w = std::fabs(sweep);
    if (w > 2 * kPi)
        w = 2 * kPi;
    if (!std::isfinite(radius_pixels) || !std::isfinite(w))
        return n;
    double r = std::fabs(radius_pixels);
    double step = kPi / 2;
    if (r > 0.5) {
        double c = 1 - 0.5 / r;
        c = c < -1 ? -1 : (c > 1 ? 1 : c);
        // At a radius of 2 pixels c is 0.75 and step about 82.8 degrees, so a full circle takes 5
        // chords instead of 8; at 1 pixel the limit of 90 degrees gives 4.
        step = std::fmin(2 * std::acos(c), kPi / 2);
    }
    double m = std::ceil(w / step);
    if (!(m >= 1))
        return 1;
    // Can only lower the count passed in, never raise it.
    return m < n ? (int32_t)m : n;
}

// Yields the vectors for centre + cos(t) u + sin(t) v. An ellipse stores them in p1 and p2;
// circles and arcs get radius-long ones along x and y.
void conic_axes(const EntityRecord *e, Vec3 *u, Vec3 *v)
{
    if (e->type == ENTITY_ELLIPSE) {
        *u = e->p1;
        *v = e->p2;
    } else {
        *u = Vec3{e->radius, 0, 0};
        *v = Vec3{0, e->radius, 0};
    }
}

}  // namespace

void sink_draw_conic(RenderSink *sink, const EntityRecord *e, int32_t colour, uint8_t selected, uint64_t index,
                     Xform x)
{
    Vec3 u, v;
    conic_axes(e, &u, &v);
    // Lengths are taken after the transform, so an enlarged curve gets more chords; the longer
    // axis decides.
    double ru = vec3_length(xform_apply_vector(&x, u));
    double rv = vec3_length(xform_apply_vector(&x, v));
    double ppu = sink->pixels_per_unit;
    // The segment count assumes a half-pixel error, so scaling the resolution changes the
    // tolerance: 2 pixels makes the factor 0.25, and half a reduced pixel equals 2 real ones.
    if (sink->reduce_pixel_tolerance > 0)
        ppu *= 0.5 / sink->reduce_pixel_tolerance;
    // A circle is always whole, whatever its stored sweep says.
    double sweep = e->type == ENTITY_CIRCLE ? 2 * kPi : e->sweep;
    double start = e->start_angle;
    // Curves of one size in a row (a drawing's circles) take the count worked out for the last.
    struct Count {
        double radius, sweep, ppu;
        uint8_t detail;
        int32_t n;
    };
    // NaN equals nothing, so the first curve on each thread cannot match this record.
    thread_local Count last_count{NAN, NAN, NAN, 0, 0};
    const double radius = ru > rv ? ru : rv;
    int32_t n;
    if (last_count.radius == radius && last_count.sweep == sweep && last_count.ppu == ppu &&
        last_count.detail == sink->sub_pixel_dots) {
        n = last_count.n;
    } else {
        n = arc_segment_count(radius, sweep, ppu);
        if (sink->sub_pixel_dots && n > 4)
            n = small_curve_segment_count(n, radius * ppu, sweep);
        last_count = Count{radius, sweep, ppu, sink->sub_pixel_dots, n};
    }
    const Vec3 c = e->p0;
    auto at = [&](double ct, double st) {
        return Vec3{c.x + (ct * u.x + st * v.x), c.y + (ct * u.y + st * v.y), c.z + (ct * u.z + st * v.z)};
    };
    // Many curves of a drawing share their angles (every circle, arcs of one size): the cosines
    // and sines of the last angles are kept for the next curve, on each thread.
    struct Steps {
        double start, sweep;
        int32_t n;
        double cosine[kConicStepsKept + 1], sine[kConicStepsKept + 1];
    };
    thread_local Steps kept_steps[kConicStepsSlots];
    thread_local uint32_t next_slot = 0;
    if (n <= kConicStepsKept) {
        Steps *found = nullptr;
        // Unused slots are zero-initialised with n = 0, which no curve asks for, so they never
        // match.
        for (Steps &k : kept_steps)
            if (k.n == n && k.start == start && k.sweep == sweep) found = &k;
        if (!found) {
            // Slots are overwritten in turn, the oldest first. The counter may wrap, since the
            // slot count divides its range.
            found = &kept_steps[next_slot++ % kConicStepsSlots];
            found->n = n;
            found->start = start;
            found->sweep = sweep;
            found->cosine[0] = std::cos(start);
            found->sine[0] = std::sin(start);
            for (int32_t i = 1; i <= n; i++) {
                // Each angle is computed from the start rather than summed up, so rounding does
                // not build up along the curve.
                const double t = start + i * sweep / n;
                found->cosine[i] = std::cos(t);
                found->sine[i] = std::sin(t);
            }
        }
        const Steps &kept = *found;
        const LinetypeRecord *lt = sink->linetype;
        // Dashed curves must go stroke by stroke, because sink_stroke_segment cuts the dashes and
        // carries the phase. A chain is handed over in one call from a stack array, valid only
        // during that call.
        if (sink->on_chain && !(sink->apply_linetypes && lt && lt->dash_count > 0)) {
            // Undashed: the chords' points at once, through the transform as each stroke takes them.
            if (!file_op_check_often())
                return;
            Vec3 pts[kConicStepsKept + 1];
            for (int32_t i = 0; i <= n; i++)
                pts[i] = transform_point(x, at(kept.cosine[i], kept.sine[i]));
            sink->on_chain(colour, selected, index, sink->user, pts, n + 1);
            return;
        }
        Vec3 prev = at(kept.cosine[0], kept.sine[0]);
        for (int32_t i = 1; i <= n; i++) {
            Vec3 p = at(kept.cosine[i], kept.sine[i]);
            sink_stroke_segment(sink, colour, selected, index, x, prev, p);
            prev = p;
        }
        return;
    }
    // Too many chords for a slot: the same angles, computed on the fly.
    Vec3 prev = at(std::cos(start), std::sin(start));
    for (int32_t i = 1; i <= n; i++) {
        const double t = start + i * sweep / n;
        Vec3 p = at(std::cos(t), std::sin(t));
        sink_stroke_segment(sink, colour, selected, index, x, prev, p);
        prev = p;
    }
}

void sink_draw_marker_circles(RenderSink *sink, int32_t mode, int32_t colour, uint8_t selected, uint64_t index,
                              double radius, Xform x, Vec3 centre, Vec3 u, Vec3 v, Vec3 w)
{
    // Mode 1 draws the circle in the u, v plane, mode 2 the one in u, w, and other values draw all
    // three.
    Vec3 pairs[3][2] = {{u, v}, {u, w}, {v, w}};
    int first = 0, last = 2;
    if (mode == 1)
        last = 0;
    else if (mode == 2)
        first = last = 1;
    for (int c = first; c <= last; c++) {
        Vec3 f = pairs[c][0], g = pairs[c][1];
        Vec3 prev = vec3_add(centre, vec3_scale(radius, f));
        for (int k = 1; k <= 32; k++) {
            // 32 chords of pi / 16 whatever the size; k = 32 comes back to the start and closes
            // the circle.
            double t = k * kPi / 16;
            Vec3 p = vec3_add(centre,
                              vec3_add(vec3_scale(radius * std::cos(t), f), vec3_scale(radius * std::sin(t), g)));
            sink_stroke_segment(sink, colour, selected, index, x, prev, p);
            prev = p;
        }
    }
}

namespace {

// std::fmin and std::fmax of finite values without the library call on the per-point path; equal
// values (signed zeros among them) still go through the library's own choice.
inline double min_of(double a, double b) { return a < b ? a : b < a ? b : std::fmin(a, b); }
inline double max_of(double a, double b) { return a > b ? a : b > a ? b : std::fmax(a, b); }

}  // namespace

void box2_add_point(Box2 *box, Vec3 p)
{
    // Points with a non-finite x or y are dropped, since one infinity would stretch the box
    // without limit.
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
        return;
    // The first point sets all four limits, so an empty box needs only has_point at 0.
    if (!box->has_point) {
        box->has_point = 1;
        box->xmin = box->xmax = p.x;
        box->ymin = box->ymax = p.y;
        return;
    }
    box->xmin = min_of(box->xmin, p.x);
    box->ymin = min_of(box->ymin, p.y);
    box->xmax = max_of(box->xmax, p.x);
    box->ymax = max_of(box->ymax, p.y);
}

void box_add_projected_point(Box2 *box, int32_t view_code, Vec3 p, Xform x)
{
    box2_add_point(box, view_project(view_code, xform_apply(&x, p)));
}

void box_add_conic_corners(Box2 *box, const EntityRecord *e, int32_t view_code, Xform x)
{
    double hx, hy, hz;
    if (e->type == ENTITY_ELLIPSE) {
        // |cos(t) u + sin(t) v| cannot exceed |u| + |v| on any axis, so the box holds the whole
        // ellipse, whatever its sweep, but may be loose: p1 (3,3,0) with p2 (-1,1,0) gives 4 in x
        // where the curve reaches about 3.16.
        hx = std::fabs(e->p1.x) + std::fabs(e->p2.x);
        hy = std::fabs(e->p1.y) + std::fabs(e->p2.y);
        hz = std::fabs(e->p1.z) + std::fabs(e->p2.z);
    } else {
        hx = hy = hz = e->radius;
    }
    // In plan view through a transform that takes nothing of z into x and y, the four upper
    // corners fall on the lower ones.
    const bool flat = view_code == 0 && x.m[8] == 0 && x.m[9] == 0 && std::isfinite(e->p0.z + hz) && std::isfinite(e->p0.z - hz);
    // The bits of k choose the signs of x, y and z; stopping at 4 leaves the z bit clear and
    // visits the lower corners only.
    for (int k = 0; k < (flat ? 4 : 8); k++) {
        Vec3 c{e->p0.x + (k & 1 ? hx : -hx), e->p0.y + (k & 2 ? hy : -hy), e->p0.z + (k & 4 ? hz : -hz)};
        if (flat) {
            const Vec3 p = transform_point(x, c);
            box2_add_point(box, Vec3{p.x, p.y, 0});
        } else {
            box_add_projected_point(box, view_code, c, x);
        }
    }
}

// Widens the box it is given instead of starting afresh, so pass an empty one for a single
// record's box. False for the types not handled here, which leave the box untouched.
bool entity_view_box(const EntityRecord *e, int32_t view_code, Box2 *box, Xform x)
{
    switch (e->type) {
    case ENTITY_LINE:
        box_add_projected_point(box, view_code, e->p0, x);
        box_add_projected_point(box, view_code, e->p1, x);
        return true;
    case ENTITY_CIRCLE:
    case ENTITY_ARC:
    case ENTITY_ELLIPSE:
        box_add_conic_corners(box, e, view_code, x);
        return true;
    case ENTITY_POLYLINE:
    case ENTITY_3DFACE:
    case ENTITY_MESH:
    case ENTITY_WIPEOUT:
        for (uint64_t i = 0; i < e->vertex_count; i++) {
            const Vertex4 &v = e->vertices[i];
            box_add_projected_point(box, view_code, Vec3{v.x, v.y, v.z}, x);
            // w is the bulge of the segment to the next vertex, wrapping to the first after the
            // last. A bulged segment can swell beyond its end points, so the box around its arc's
            // full circle is added too.
            if (e->type == ENTITY_POLYLINE && std::fabs(v.w) > 1e-10) {
                EntityRecord arc;
                if (arc_from_bulge_ocs(&arc, v, e->vertices[(i + 1) % e->vertex_count], e->normal))
                    box_add_conic_corners(box, &arc, view_code, x);
            }
        }
        return box->has_point != 0;
    case ENTITY_IMAGE:
        // p1 and p2 are edge vectors from the corner p0; all four corners are needed because the
        // image may be turned or skewed.
        box_add_projected_point(box, view_code, e->p0, x);
        box_add_projected_point(box, view_code, vec3_add(e->p0, e->p1), x);
        box_add_projected_point(box, view_code, vec3_add(vec3_add(e->p0, e->p1), e->p2), x);
        box_add_projected_point(box, view_code, vec3_add(e->p0, e->p2), x);
        return true;
    default:
        return false;
    }
}

// Douglas-Peucker simplification with an explicit stack instead of recursion. Returns the indices
// of the kept vertices in order, in an array the caller must free; null with a count of 0 when
// there are no vertices.
uint64_t *pline_display_reduce(const EntityRecord *e, uint64_t *count, double tolerance)
{
    uint64_t n = e->vertex_count;
    *count = 0;
    if (n == 0 || !e->vertices)
        return nullptr;
    // A closed polyline gets one extra position standing for vertex 0 again, so a closed square
    // yields 0, 1, 2, 3, 0.
    uint64_t m = e->closed ? n + 1 : n;
    uint8_t *keep = (uint8_t *)mem_calloc_checked(m, 1);
    // m entries are enough for the stack: its spans never overlap and each covers at least one
    // step between positions.
    uint64_t *span_start = (uint64_t *)mem_alloc_checked(m * sizeof(uint64_t));
    uint64_t *span_end = (uint64_t *)mem_alloc_checked(m * sizeof(uint64_t));
    keep[0] = keep[m - 1] = 1;
    bool fitted = e->fit && e->fit->record_count > 0;
    for (uint64_t j = 0; j < n; j++) {
        // Distances to a straight chord say nothing about a curved segment, so both ends of a
        // bulged one stay, and every vertex of a fitted polyline.
        if (fitted || std::fabs(e->vertices[j].w) > 1e-10) {
            keep[j] = 1;
            if (j + 1 < m)
                keep[j + 1] = 1;
        }
    }
    auto point = [&](uint64_t pos) {
        const Vertex4 &v = e->vertices[pos % n];
        return Vec3{v.x, v.y, v.z};
    };
    uint64_t s = 0;
    while (s + 1 < m) {
        uint64_t end = s + 1;
        // Ends without a bounds test because the last position is always kept.
        while (!keep[end])
            end++;
        uint64_t top = 0;
        span_start[top] = s;
        span_end[top] = end;
        top++;
        while (top > 0) {
            uint64_t a = span_start[top - 1], b = span_end[top - 1];
            Vec3 pa = point(a), pb = point(b);
            // Starting at the tolerance means only a vertex strictly farther away can split the
            // span. With tolerance 1 between (0,0) and (10,0), (5,3) is kept and (5,0.5) dropped.
            double best = tolerance;
            uint64_t best_k = 0;
            bool found = false;
            for (uint64_t k = a + 1; k < b; k++) {
                double dist = point_segment_distance(point(k), pa, pb);
                if (dist > best) {
                    best = dist;
                    best_k = k;
                    found = true;
                }
            }
            if (found) {
                // The farthest vertex stays and the span is split there; both halves are tested
                // again against their own, closer chords.
                keep[best_k] = 1;
                span_start[top - 1] = a;
                span_end[top - 1] = best_k;
                span_start[top] = best_k;
                span_end[top] = b;
                top++;
            } else {
                top--;
            }
        }
        s = end;
    }
    uint64_t kept = 0;
    // The stack is empty by now, so its start array is reused for the result; j % n turns the
    // extra closing position back into vertex 0.
    for (uint64_t j = 0; j < m; j++)
        if (keep[j])
            span_start[kept++] = j % n;
    std::free(keep);
    std::free(span_end);
    *count = kept;
    return span_start;
}
