// Analysis overlay: nodal load arrows and moment arcs, distributed load diagrams along members,
// the load-case scale table and the load labels.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/cxf_font.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/text_style.h"
#include "modules/value.h"
#include "view/analysis_overlay.h"
#include "view/stroke.h"

namespace {

// Draws the load symbols of one LINE at a time: nodal loads as arrows or arcs at its ends,
// distributed loads as diagrams along it. Nodal loads come from the sink's table for the pass, or
// from a fresh parse of the store when the sink has none. Distributed loads come from the LINE's
// preserved DXF groups and take their scale from the load-case table, which is read once and kept
// in the sink. Strokes go through sink_stroke_segment and labels through on_text, which may be
// null.
constexpr double kPi = 3.14159265358979323846;
// Inclusive, and shared by the search for a load's first LINE and by the drawing test. If the two
// used different values, a load could be given to a LINE that then declines to draw it.
constexpr double kNodeTolerance = 1e-6;
constexpr int32_t kWeightColour = 8;
constexpr int kArcSteps = 40;
// Eight intervals, so nine ordinates with both ends included.
constexpr int kDiagramStations = 8;
const char *const kComponents[6] = {"Fx", "Fy", "Fz", "Mx", "My", "Mz"};

// Accepts integers and finite reals only; on false the output is left untouched.
bool number_of(const Value &v, double *out)
{
    if (v.kind == VALUE_INT) {
        *out = (double)v.u.integer;
        return true;
    }
    if (v.kind == VALUE_REAL && std::isfinite(v.u.real)) {
        *out = v.u.real;
        return true;
    }
    return false;
}

// Integer part of a number that fits a 32-bit int.
bool int_part(double v, int32_t *out)
{
    double t = std::trunc(v);
    // Written as a negated range test so that NaN fails too; casting an out-of-range double to
    // int32_t would be undefined. 2.9 gives 2 and -0.5 gives 0.
    if (!(t >= -2147483648.0 && t <= 2147483647.0)) return false;
    *out = (int32_t)t;
    return true;
}

Vec3 unit(Vec3 v)
{
    // The vector must not have zero length, or the result is not finite; callers test for that or
    // build the vector from perpendicular ones.
    return vec3_scale(1 / vec3_length(v), v);
}

// True when some LINE before e in the drawing's list has an end point within the tolerance of n.
bool earlier_line_at(const Drawing *d, const EntityRecord *e, Vec3 n)
{
    const EntityList *list = &d->entities;
    uint64_t end = list->count;
    const int64_t at = entity_list_index_of(list, e);
    // An entity outside the list leaves end at the full count, so any LINE at the node then counts
    // as earlier.
    if (at >= 0) end = (uint64_t)at;
    for (uint64_t i = 0; i < end; ++i) {
        const EntityRecord *o = &list->items[i];
        if (o == e || o->type != ENTITY_LINE) continue;
        if (vec3_distance(o->p0, n) <= kNodeTolerance || vec3_distance(o->p1, n) <= kNodeTolerance) return true;
    }
    return false;
}

// The well-formed entries of the store value "nodal_loads", in order, none looked up yet.
QoraNodalLoads *nodal_loads_parse(const Drawing *d)
{
    // The caller owns the table and releases it with qora_nodal_loads_free. A failed read gives an
    // empty table, not null.
    QoraNodalLoads *t = (QoraNodalLoads *)mem_calloc_checked(1, sizeof(QoraNodalLoads));
    Value v{};
    if (analysis_host()->read_drawing(d, "org.mirelkan.qora", "nodal_loads", &v) == 0 && v.kind == VALUE_ARRAY &&
        v.u.array.count > 0) {
        // Room for every entry; rejected ones just leave the tail unused, since count advances
        // only on acceptance.
        t->items = (QoraNodalLoad *)mem_alloc_checked(v.u.array.count * sizeof(QoraNodalLoad));
        for (uint64_t i = 0; i < v.u.array.count; ++i) {
            const Value &entry = v.u.array.items[i];
            if (entry.kind != VALUE_ARRAY || entry.u.array.count != 6) continue;
            double n[6];
            bool ok = true;
            for (int k = 0; k < 6 && ok; ++k) ok = number_of(entry.u.array.items[k], &n[k]);
            int32_t component = -1, c = 0;
            // Case and component are stored as numbers and truncated, so component 2.9 reads as 2
            // (Fz). The 0 to 5 check matters because the component later indexes kComponents.
            if (!ok || !int_part(n[1], &component) || component < 0 || component > 5 || !int_part(n[0], &c))
                continue;
            t->items[t->count++] = QoraNodalLoad{c, component, n[2], Vec3{n[3], n[4], n[5]}, kQoraFirstLineUnknown};
        }
    }
    value_free(&v);
    return t;
}

// Component k gives the axis as k % 3 and the kind as k < 3 (force) or not (moment). The symbol's
// size depends on H alone; the value sets only its sense and the label.
void draw_nodal_load(const EntityRecord *e, RenderSink *sink, int32_t colour, uint8_t selected, uint64_t index,
                     const Xform &x, double H, int32_t k, double value, Vec3 N)
{
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3 a = axes[k % 3];
    Vec3 p = k % 3 == 2 ? Vec3{1, 0, 0} : Vec3{0, 0, 1};
    // a, p and q form a right-handed frame. For Mz, a is z, p is x and q is y, so a positive
    // moment turns from x towards y.
    Vec3 q = vec3_cross(a, p);
    double s = value < 0 ? -1 : 1;
    if (k < 3) {
        // The shaft ends at the node and points the way the force acts: Fz = -10 has s = -1, so
        // its tail lies 4 H above the node.
        sink_stroke_segment(sink, colour, selected, index, x, vec3_sub(N, vec3_scale(4 * H * s, a)), N);
        Vec3 B = vec3_sub(N, vec3_scale(H * s, a));
        sink_stroke_segment(sink, colour, selected, index, x, vec3_add(B, vec3_scale(0.35 * H, p)), N);
        sink_stroke_segment(sink, colour, selected, index, x, vec3_sub(B, vec3_scale(0.35 * H, p)), N);
    } else {
        Vec3 A[kArcSteps + 1];
        for (int j = 0; j <= kArcSteps; ++j) {
            // Three quarters of a turn in 40 steps of 6.75 degrees; a negative value runs the arc
            // the other way.
            double t = j * s * 1.5 * kPi / kArcSteps;
            A[j] = vec3_add(N, vec3_scale(1.6 * H, vec3_add(vec3_scale(std::cos(t), p), vec3_scale(std::sin(t), q))));
            if (j > 0) sink_stroke_segment(sink, colour, selected, index, x, A[j - 1], A[j]);
        }
        Vec3 u = vec3_sub(A[kArcSteps], A[kArcSteps - 1]);
        double len = vec3_length(u);
        // Keeps the division by the last chord's length away from zero when H is tiny.
        if (len > 1e-10) {
            Vec3 B = vec3_sub(A[kArcSteps], vec3_scale(H / len, u));
            // The barbs spread along the moment's axis, so the arrowhead stands across the plane
            // of the arc.
            sink_stroke_segment(sink, colour, selected, index, x, vec3_add(B, vec3_scale(0.3 * H, a)), A[kArcSteps]);
            sink_stroke_segment(sink, colour, selected, index, x, vec3_sub(B, vec3_scale(0.3 * H, a)), A[kArcSteps]);
        }
    }
    if (!sink->on_text) return;
    EntityRecord t = entity_init(ENTITY_TEXT, e->layer);
    entity_set_name(&t, "$QORA_NODELOAD");
    t.text_height = H;
    t.p0 = vec3_add(N, vec3_scale(H, p));
    char label[kEntityTextSize];
    std::snprintf(label, sizeof label, "%s %.6g %s", kComponents[k], value, k < 3 ? "kN" : "kN cm");
    entity_set_text(&t, label);
    sink->on_text(&t, colour, selected, index, sink->user, x);
}

// The label's box: the style's font, then the standard font, then an estimate.
Box2 label_box(const Drawing *d, const EntityRecord *e, const char *text, double H)
{
    Box2 box{};
    if (d->text_style_count > 0) {
        int32_t s = style_lookup(d, e->style, false);
        // A style index outside the table falls back to the first style.
        const StyleRecord *style = &d->text_styles[s >= 0 && s < d->text_style_count ? s : 0];
        double width = style->width_factor > 0 ? style->width_factor : 1.0;
        if (style->font_file[0] && cxf_text_extents(style->font_file, text, &box, H, width)) return box;
    }
    // Starts again from an empty box so that nothing left by the failed measurement can widen the
    // next one.
    box = Box2{};
    if (cxf_text_extents("Standard.cxf", text, &box, H, 1.0)) return box;
    box.xmin = box.ymin = 0;
    // Two thirds of the height per character: 9 characters at height 3 give a width of 18.
    box.xmax = 2 * H * (double)utf8_length(text) / 3;
    box.ymax = H;
    box.has_point = 1;
    return box;
}

bool group_is(const DxfGroupList *g, uint64_t i, int32_t code)
{
    // The bounds test comes first, so callers may ask about groups past the end.
    return i < g->count && g->items[i].code == code;
}

}  // namespace

int32_t qora_load_case_colour(int32_t load_case)
{
    if (load_case == 1) return kWeightColour;
    // By magnitude, so that negative cases also stay within the six case colours.
    int64_t magnitude = load_case < 0 ? -(int64_t)load_case : (int64_t)load_case;
    // The magnitude is 64 bits wide because negating the smallest 32-bit int would overflow. Case
    // 2 gives 3, case -3 gives 4 and case 6 wraps to 1.
    return (int32_t)(magnitude % 6) + 1;
}

void qora_load_table_read(const Drawing *d, RenderSink *sink)
{
    if (sink->qora_load_scale_ready) return;
    // Set before the read, so a failed or empty read is not repeated for each LINE; the diagrams
    // then use the default scale.
    sink->qora_load_scale_ready = 1;
    sink->qora_load_case_count = 0;
    Value v{};
    if (analysis_host()->read_drawing(d, "org.mirelkan.qora", "load_cases", &v) == 0 && v.kind == VALUE_ARRAY) {
        // Stops when the sink's fixed arrays are full; further entries are ignored.
        for (uint64_t i = 0; i < v.u.array.count && sink->qora_load_case_count < kRenderSinkLoadCases; ++i) {
            const Value &entry = v.u.array.items[i];
            if (entry.kind != VALUE_ARRAY || entry.u.array.count < 2) continue;
            const Value *items = entry.u.array.items;
            if (items[0].kind != VALUE_INT) continue;
            // Stands when the entry has no third item or that item is not a number. A peak that is
            // zero, negative or not finite drops the whole entry instead.
            double peak = 1;
            if (entry.u.array.count >= 3) {
                const Value &p = items[2];
                if (p.kind == VALUE_REAL) {
                    if (!(std::isfinite(p.u.real) && p.u.real > 0)) continue;
                    peak = p.u.real;
                } else if (p.kind == VALUE_INT) {
                    if (p.u.integer <= 0) continue;
                    peak = (double)p.u.integer;
                }
            }
            int32_t c = 0;
            if (!int_part((double)items[0].u.integer, &c)) continue;
            sink->qora_load_cases[sink->qora_load_case_count] = c;
            sink->qora_load_peaks[sink->qora_load_case_count] = peak;
            ++sink->qora_load_case_count;
        }
    }
    value_free(&v);
}

void qora_draw_member_load(const Drawing *d, const EntityRecord *e, RenderSink *sink, int32_t load_case,
                           int32_t global, int32_t axis, double q1, double q2, Xform x, int32_t colour,
                           uint8_t selected, uint64_t index)
{
    Vec3 fx, fy, fz;
    double L = 0;
    if (!qora_member_frame(e, &fx, &fy, &fz, &L) || L < 1e-9) return;
    double qmax = std::fmax(std::fabs(q1), std::fabs(q2));
    // One end may be zero, which gives a triangular diagram, but not both. The axis check guards
    // the array lookups and the "xyz" index below.
    if (!(qmax >= 1e-30) || axis < 0 || axis > 2) return;
    const Vec3 global_axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const Vec3 local_axes[3] = {fx, fy, fz};
    Vec3 dir = global ? global_axes[axis] : local_axes[axis];
    Vec3 p = vec3_cross(fx, dir);
    // p is normal to the plane of the diagram. A load acting along the member makes the cross
    // product vanish, so the member's own frame supplies the normal.
    p = vec3_length(p) < 1e-8 ? unit(vec3_cross(fx, fy)) : unit(p);
    // Lies in the diagram's plane, square to the load, and spreads the arrow barbs.
    Vec3 q = unit(vec3_cross(p, dir));
    qora_load_table_read(d, sink);
    // Drawing length per unit of load. The case's peak is drawn 100 long: with peak 0.5, f is 200
    // and a load of 0.25 stands 50 high. Cases not in the table use 100 per unit, and the first of
    // duplicate entries wins.
    double f = 100;
    for (uint64_t i = 0; i < sink->qora_load_case_count; ++i)
        if (sink->qora_load_cases[i] == load_case) {
            f = 100 / sink->qora_load_peaks[i];
            break;
        }
    double H = qora_text_height(sink);
    // Upper limit for arrowhead length, so that heads stay small beside both the text and the
    // tallest ordinate.
    double r = std::fmin(0.4 * H, 0.2 * qmax * f);
    const LinetypeRecord *pattern = sink->linetype;
    // The member's linetype is taken off the sink while the diagram is stroked. It must be put
    // back before leaving, or later strokes with this sink would lose it.
    sink->linetype = nullptr;
    Vec3 prev{};
    for (int j = 0; j <= kDiagramStations; ++j) {
        double t = (double)j / kDiagramStations;
        Vec3 W = vec3_add(e->p0, vec3_scale(t * L, fx));
        double v = q1 + (q2 - q1) * t;
        // The ordinate is laid off against the load direction, so a positive load's arrow runs
        // from the curve to the member along dir. A negative load puts the curve on the other
        // side.
        Vec3 V = vec3_sub(W, vec3_scale(f * v, dir));
        if (j > 0) sink_stroke_segment(sink, colour, selected, index, x, prev, V);
        prev = V;
        // Comes after the curve segment and prev, so the outline still passes through a zero
        // crossing while the arrow is left out.
        if (std::fabs(v) < 1e-30) continue;
        sink_stroke_segment(sink, colour, selected, index, x, V, W);
        // 30 percent of the ordinate, at most r, with the load's sign so that the head stays on
        // the ordinate's side.
        double n = std::copysign(std::fmin(std::fabs(v) * f * 0.3, r), v);
        Vec3 B = vec3_sub(W, vec3_scale(n, dir));
        sink_stroke_segment(sink, colour, selected, index, x, vec3_add(B, vec3_scale(0.35 * r, q)), W);
        sink_stroke_segment(sink, colour, selected, index, x, vec3_sub(B, vec3_scale(0.35 * r, q)), W);
    }
    sink->linetype = pattern;
    if (!sink->on_text) return;
    EntityRecord t = entity_init(ENTITY_TEXT, e->layer);
    entity_set_name(&t, "$QORA_LOAD");
    t.text_height = H;
    char label[kEntityTextSize];
    // Shows 100 times the stored numbers: 0.05 reads as 5 kN/m.
    std::snprintf(label, sizeof label, "%.6g / %.6g kN/m (%s %c)", 100 * q1, 100 * q2, global ? "global" : "local",
                  "xyz"[axis]);
    entity_set_text(&t, label);
    // Runs along the diagram's top edge from the first end to the second; the text baseline
    // follows it, or the member if the edge has no length.
    Vec3 top = vec3_sub(vec3_sub(e->p1, vec3_scale(f * q2, dir)), vec3_sub(e->p0, vec3_scale(f * q1, dir)));
    double tl = vec3_length(top);
    Vec3 X = tl >= 1e-12 ? vec3_scale(1 / tl, top) : fx;
    // Points to the side where the diagram lies, judged by the mean load. Removing the part along
    // X makes it square to the baseline; if nothing remains, the plane's normal supplies a
    // direction.
    Vec3 R = q1 + q2 >= 0 ? vec3_scale(-1, dir) : dir;
    R = vec3_sub(R, vec3_scale(vec3_dot(R, X), X));
    if (vec3_length(R) < 1e-8) R = vec3_cross(p, X);
    Vec3 Y = unit(R);
    Box2 box = label_box(d, e, t.text, H);
    Vec3 C = vec3_sub(vec3_scale(0.5, vec3_add(e->p0, e->p1)), vec3_scale(0.5 * (q1 + q2) * f, dir));
    // Centres the text on the middle of the top edge with its box half a text height clear. With H
    // = 10 and ymin = -2 the origin moves 7, leaving the box's bottom 5 above the edge.
    t.p0 = vec3_sub(vec3_add(C, vec3_scale(0.5 * H - box.ymin, Y)), vec3_scale((box.xmin + box.xmax) / 2, X));
    // p1 and p2 carry the text's baseline and up directions, not points.
    t.p1 = X;
    t.p2 = Y;
    sink->on_text(&t, colour, selected, index, sink->user, x);
}

// Finds the first LINE at each load in one walk over the list, so that drawing needs only an index
// comparison. The caller frees the result.
QoraNodalLoads *qora_nodal_loads_read(const Drawing *d)
{
    QoraNodalLoads *t = nodal_loads_parse(d);
    if (t->count == 0) return t;
    // Searched for and not found, as distinct from kQoraFirstLineUnknown.
    for (uint64_t k = 0; k < t->count; ++k) t->items[k].first_line = -1;
    // Loads in order of node x: each LINE end looks only at the loads whose x is near its own.
    uint64_t *order = (uint64_t *)mem_alloc_checked(t->count * sizeof(uint64_t));
    for (uint64_t k = 0; k < t->count; ++k) order[k] = k;
    // The parse admits only finite coordinates, so the comparison is a valid ordering; a NaN would
    // break the sort.
    std::sort(order, order + t->count, [t](uint64_t a, uint64_t b) { return t->items[a].node.x < t->items[b].node.x; });
    const EntityList *list = &d->entities;
    // Loads still without a LINE; the walk ends as soon as none is left.
    uint64_t open = t->count;
    for (uint64_t i = 0; i < list->count && open > 0; ++i) {
        const EntityRecord *o = &list->items[i];
        if (o->type != ENTITY_LINE) continue;
        for (Vec3 p : {o->p0, o->p1}) {
            if (!std::isfinite(p.x)) continue;  // never within the tolerance of a node
            // Wider than the tolerance by the rounding of the bounds.
            double reach = 2 * kNodeTolerance + std::fabs(p.x) * 1e-15;
            double lo = p.x - reach, hi = p.x + reach;
            uint64_t *j = std::lower_bound(order, order + t->count, lo,
                                           [t](uint64_t a, double v) { return t->items[a].node.x < v; });
            for (; j < order + t->count && t->items[*j].node.x <= hi; ++j) {
                QoraNodalLoad &L = t->items[*j];
                // The list is walked upwards, so the first match has the lowest index and later
                // ones must not replace it.
                if (L.first_line < 0 && vec3_distance(p, L.node) <= kNodeTolerance) {
                    L.first_line = (int64_t)i;
                    --open;
                }
            }
        }
    }
    std::free(order);
    return t;
}

void qora_nodal_loads_free(QoraNodalLoads *loads)
{
    // Null is accepted because the drawing code passes it whenever the sink's table was used.
    if (!loads) return;
    std::free(loads->items);
    std::free(loads);
}

bool qora_nodal_loads_present(const Drawing *d)
{
    Value v{};
    // Tests only for a non-empty array; its entries may still all be rejected by the parse.
    bool present = analysis_host()->read_drawing(d, "org.mirelkan.qora", "nodal_loads", &v) == 0 &&
                   v.kind == VALUE_ARRAY && v.u.array.count > 0;
    value_free(&v);
    return present;
}

void qora_draw_nodal_loads(const Drawing *d, const EntityRecord *e, RenderSink *sink, int32_t load_case,
                           uint8_t selected, uint64_t index, Xform x)
{
    // The pass's table when the walk keeps one, else this LINE's own reading.
    QoraNodalLoads *own = nullptr;
    const QoraNodalLoads *t = sink->qora_nodal_loads;
    // The sink's table is borrowed; only the table parsed here is freed at the end.
    if (!t) t = own = nodal_loads_parse(d);
    int32_t colour = qora_load_case_colour(load_case);
    int64_t at = -2;  // e's index in the edited list (-1 not in it), looked up when first needed
    for (uint64_t i = 0; i < t->count; ++i) {
        const QoraNodalLoad &L = t->items[i];
        if (L.load_case != load_case) continue;
        if (vec3_distance(e->p0, L.node) > kNodeTolerance && vec3_distance(e->p1, L.node) > kNodeTolerance) continue;
        bool earlier;
        // Entries straight from the parse carry no answer yet, so the list is scanned for each
        // matching load.
        if (L.first_line == kQoraFirstLineUnknown) {
            earlier = earlier_line_at(d, e, L.node);
        } else {
            if (at == -2) at = entity_list_index_of(&d->entities, e);
            earlier = L.first_line >= 0 && (at < 0 || L.first_line < at);
        }
        if (earlier) continue;
        draw_nodal_load(e, sink, colour, selected, index, x, qora_text_height(sink), L.component, L.value, L.node);
    }
    qora_nodal_loads_free(own);
}

void qora_draw_member_loads(const Drawing *d, const EntityRecord *e, RenderSink *sink, int32_t load_case,
                            uint8_t selected, uint64_t index, Xform x)
{
    if (e->type != ENTITY_LINE || !e->preserved) return;
    const DxfGroupList *g = &e->preserved->groups;
    for (uint64_t i = 0; i < g->count; ++i) {
        if (g->items[i].code != 1001) continue;
        const char *app = g->items[i].value;
        // Self weight is a single 1040 value, drawn only for case 1 as a uniform load on the
        // global z axis.
        if (std::strcmp(app, "QORA_WEIGHT") == 0 && group_is(g, i + 1, 1040)) {
            double w = std::strtod(g->items[i + 1].value, nullptr);
            if (load_case == 1 && std::isfinite(w))
                qora_draw_member_load(d, e, sink, 1, 1, 2, w, w, x, kWeightColour, selected, index);
        } else if (std::strcmp(app, "QORA_DLOADS") == 0) {
            // Each load takes five groups: case, global flag, axis, and the values at the two
            // ends. A group with another code, such as the next 1001, ends the run, and a cut-off
            // last record is not read.
            for (uint64_t k = i + 1; k + 5 <= g->count; k += 5) {
                if (!group_is(g, k, 1071) || !group_is(g, k + 1, 1071) || !group_is(g, k + 2, 1071) ||
                    !group_is(g, k + 3, 1040) || !group_is(g, k + 4, 1040))
                    break;
                long long c = std::strtoll(g->items[k].value, nullptr, 10);
                long long flag = std::strtoll(g->items[k + 1].value, nullptr, 10);
                long long axis = std::strtoll(g->items[k + 2].value, nullptr, 10);
                double q1 = std::strtod(g->items[k + 3].value, nullptr);
                double q2 = std::strtod(g->items[k + 4].value, nullptr);
                // Compared while still 64 bits wide, so the casts below cannot cut a value short.
                // A load that does not qualify is skipped and the next record is still read.
                if ((flag != 0 && flag != 1) || !std::isfinite(q1) || !std::isfinite(q2) || c != load_case) continue;
                if (axis < 0 || axis > 2) continue;
                qora_draw_member_load(d, e, sink, (int32_t)c, (int32_t)flag, (int32_t)axis, q1, q2, x,
                                      qora_load_case_colour((int32_t)c), selected, index);
            }
        }
    }
}
