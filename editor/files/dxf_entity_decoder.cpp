// DXF entity decoder: common properties, the per-type table, OCS to WCS, MTEXT layout,
// spline sampling and wipeout clip polygons.
#include "files/dxf_entity_decoder.h"
#include "model/file_op_guard.h"
#include "model/cxf_font.h"
#include "model/dim_geometry.h"
#include "model/drawing.h"
#include "model/geometry.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/string_pool.h"
#include "model/pline_fit.h"
#include "model/pline_fit_ops.h"
#include "model/text_codes.h"
#include "model/text_style.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
// Degrees times kDeg give radians; dividing by it turns radians back into degrees.
constexpr double kDeg = kPi / 180.0;

// Here and below, a and b bound the groups of one entity as a half-open range, so b itself is not
// read. def stands in when the code is absent.
double real(const DxfGroupTable *t, uint64_t a, uint64_t b, int code, double def)
{
    return dxf_group_real(t, a, b, code, def);
}

const char *text(const DxfGroupTable *t, uint64_t a, uint64_t b, int code, const char *def)
{
    return dxf_group_text(t, a, b, code, def);
}

// True when the object coordinate system differs from the world's. A normal of (0, 0, -1) counts
// too: it is parallel to Z, but its X axis is mirrored.
bool off_world_z(Vec3 n)
{
    return std::fabs(n.x) > 1e-10 || std::fabs(n.y) > 1e-10 || n.z < 0;
}

// A zero vector comes back unchanged, which avoids a division by zero.
Vec3 unit(Vec3 v)
{
    double l = vec3_length(v);
    return l > 0 ? vec3_scale(1.0 / l, v) : v;
}

// X·p.x + Y·p.y + N·p.z for the plane of normal n.
Vec3 ocs_to_wcs(Vec3 n, Vec3 p)
{
    Vec3 x, y;
    ocs_axes_from_normal(n, &x, &y);
    return vec3_add(vec3_add(vec3_scale(p.x, x), vec3_scale(p.y, y)), vec3_scale(p.z, unit(n)));
}

// Set on worker threads: the layer table is left alone and the caller sets the layer later.
thread_local bool t_defer_layers = false;

// While layers are deferred on this thread, the result is a placeholder 0 and d is not touched.
// Otherwise the named layer is looked up through layer_ensure, with a one-entry cache per thread
// in front.
int32_t layer_index(Drawing *d, const char *name)
{
    if (t_defer_layers)
        return 0;
    // Consecutive entities mostly share a layer; remember the last one.
    thread_local const Drawing *last_d = nullptr;
    thread_local int32_t last_index = -1;
    thread_local char last_name[kNameSize];
    // The cached index is trusted only after the bounds and the layer's present name are checked,
    // since the table may have changed, or another drawing may sit at the same address, since the
    // last call.
    if (last_d == d && last_index >= 0 && (uint64_t)last_index < d->layer_count &&
        std::strcmp(last_name, name) == 0 && std::strcmp(d->layers[last_index].name, last_name) == 0)
        return last_index;
    int32_t i = layer_ensure(d, name, 7);
    last_d = d;
    last_index = i;
    str_copy_bounded(last_name, sizeof last_name, name);
    return i;
}

// A missing group 62 reads as 256, by layer. The sign is dropped from negative values, so -3 gives
// colour 3.
int32_t read_colour(const DxfGroupTable *t, uint64_t a, uint64_t b)
{
    int32_t c = (int32_t)real(t, a, b, 62, 256);
    if (c == 256)
        return kColourByLayer;
    if (c == 0)
        return kColourByBlock;
    return c < 0 ? -c : c;
}

// Resets the whole record through entity_init, so it must run before a caller fills in other
// fields. A bad linetype scale becomes 1, a missing line weight becomes -1, and a near-zero
// extrusion becomes world Z.
void read_common(const DxfGroupTable *t, uint64_t a, uint64_t b, Drawing *d, EntityRecord *e,
                 EntityType type, bool style_from_3)
{
    *e = entity_init(type, layer_index(d, text(t, a, b, 8, "0")));
    e->colour = read_colour(t, a, b);
    const char *st = text(t, a, b, 7, nullptr);
    // Text names its style in group 7 and dimensions in group 3, so 3 is consulted only when 7 is
    // absent and the caller allows it.
    if (!st && style_from_3)
        st = text(t, a, b, 3, nullptr);
    entity_set_style(e, st ? st : "STANDARD");
    entity_set_linetype(e, text(t, a, b, 6, "BYLAYER"));
    double lts = real(t, a, b, 48, 1);
    e->linetype_scale = std::isfinite(lts) && lts > 0 ? lts : 1;
    e->lineweight = (int32_t)real(t, a, b, 370, -1);
    Vec3 n = dxf_group_point(t, a, b, 210);
    if (vec3_length(n) < 1e-10)
        n = Vec3{0, 0, 1};
    e->normal = n;
}

// Stores the text plane's axes in p1 and p2 and converts the insertion point to world coordinates
// here, which is why dxf_read_entity leaves its ocs flag off for text. The normal must already be
// set by read_common.
void read_text_like(const DxfGroupTable *t, uint64_t a, uint64_t b, EntityRecord *e)
{
    double h = real(t, a, b, 40, 2.5);
    // Written so that a NaN height also fails the comparison and falls back to 0.001.
    e->text_height = h > 0.001 ? h : 0.001;
    e->rotation = real(t, a, b, 50, 0);
    ocs_axes_from_normal(e->normal, &e->p1, &e->p2);
    e->p0 = ocs_to_wcs(e->normal, dxf_group_point(t, a, b, 10));
    char decoded[kEntityTextSize];
    text_decode_codes(decoded, sizeof decoded, text(t, a, b, 1, ""), false);
    entity_set_text(e, decoded);
}

// Homogeneous de Boor evaluation of span h at parameter u.
bool de_boor(const double (*cp)[4], const double *knots, int p, uint64_t h, double u, Vec3 *out)
{
    // Room for kSplineMaxDegree + 1 points, so p must not exceed that limit. h must be at least p,
    // or h - p would wrap below zero; dxf_read_spline ensures both.
    double d[kSplineMaxDegree + 1][4];
    for (int j = 0; j <= p; ++j)
        for (int k = 0; k < 4; ++k)
            d[j][k] = cp[h - p + j][k];
    // j runs downward because d[j] is overwritten in place and still needs d[j - 1] from the
    // previous round.
    for (int r = 1; r <= p; ++r)
        for (int j = p; j >= r; --j) {
            double lo = knots[j + h - p], hi = knots[j + 1 + h - r];
            double den = hi - lo;
            // Repeated knots make the interval empty; alpha is then 0 instead of the result of a
            // division by zero.
            double alpha = den != 0 ? (u - lo) / den : 0;
            for (int k = 0; k < 4; ++k)
                d[j][k] = (1 - alpha) * d[j - 1][k] + alpha * d[j][k];
        }
    // The fourth component is the weight to divide by. The negated test also rejects NaN.
    if (!(d[p][3] > 1e-15))
        return false;
    *out = Vec3{d[p][0] / d[p][3], d[p][1] / d[p][3], d[p][2] / d[p][3]};
    return true;
}

// Owns its buffer and frees it on destruction. The implicit copy would share the pointer and free
// it twice, so pass it by reference.
struct PointArray {
    Vec3 *items = nullptr;
    uint64_t count = 0, cap = 0;
    void push(Vec3 v)
    {
        if (count == cap) {
            cap = cap ? cap * 2 : 16;
            items = (Vec3 *)mem_realloc_checked(items, cap * sizeof(Vec3));
        }
        items[count++] = v;
    }
    ~PointArray() { std::free(items); }
};

// Same ownership rule as PointArray: hand it on by reference, not by value.
struct DoubleArray {
    double *items = nullptr;
    uint64_t count = 0, cap = 0;
    void push(double v)
    {
        if (count == cap) {
            cap = cap ? cap * 2 : 16;
            items = (double *)mem_realloc_checked(items, cap * sizeof(double));
        }
        items[count++] = v;
    }
    ~DoubleArray() { std::free(items); }
};

// Cubic Hermite sampling through fit points.
void sample_fit_points(const PointArray &fit, bool has_start, Vec3 start_tan, bool has_end, Vec3 end_tan,
                       EntityRecord *target)
{
    uint64_t n = fit.count;
    // The bound is written as dseg + 1 < n so that an empty list does not wrap the unsigned count.
    for (uint64_t dseg = 0; dseg + 1 < n; ++dseg) {
        if (!file_op_check(nullptr, 0))
            return;
        Vec3 p0 = fit.items[dseg], p1 = fit.items[dseg + 1];
        // An inner tangent is half the chord between the two neighbours: for x values 0, 2 and 6
        // the middle point gets 3. An end point has one neighbour and uses the plain chord, unless
        // the file gave a tangent.
        Vec3 m0 = dseg == 0 ? vec3_sub(p1, p0) : vec3_scale(0.5, vec3_sub(p1, fit.items[dseg - 1]));
        Vec3 m1 = dseg + 2 < n ? vec3_scale(0.5, vec3_sub(fit.items[dseg + 2], p0)) : vec3_sub(p1, p0);
        if (dseg == 0 && has_start)
            m0 = start_tan;
        if (dseg + 2 == n && has_end)
            m1 = end_tan;
        // Later segments skip k = 0, because that point is the last one of the segment before.
        for (int k = dseg == 0 ? 0 : 1; k <= kSplineSamplesPerSpan; ++k) {
            double u = (double)k / kSplineSamplesPerSpan;
            double u2 = u * u, u3 = u2 * u;
            double h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u, h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
            Vec3 q = vec3_add(vec3_add(vec3_scale(h00, p0), vec3_scale(h10, m0)),
                              vec3_add(vec3_scale(h01, p1), vec3_scale(h11, m1)));
            entity_append_vertex(target, q, 0);
        }
    }
}

// Clip polygon of a WIPEOUT; false when it has too many vertices.
bool read_wipeout(const DxfGroupTable *t, uint64_t a, uint64_t b, EntityRecord *e)
{
    e->closed = 1;
    Vec3 o = e->p0, U = e->p1, V = e->p2;
    DoubleArray us, vs;
    for (uint64_t i = a + 1; i < b; ++i) {
        if (t->items[i].code != 14)
            continue;
        double u = 0, v = 0;
        dxf_parse_real(t->items[i].value, t->items[i].length, &u);
        // The search for the matching 24 stops at the next 14, so a vertex without a v value keeps
        // 0 and does not take its neighbour's.
        for (uint64_t k = i + 1; k < b && t->items[k].code != 14; ++k)
            if (t->items[k].code == 24) {
                dxf_parse_real(t->items[k].value, t->items[k].length, &v);
                break;
            }
        us.push(u);
        vs.push(v);
        if (us.count > kWipeoutMaxClipVertices)
            return false;
    }
    // A rectangular clip stores two opposite corners. The values are copied out before the counts
    // are reset, since the pushes write into the same buffers: (u0,v0) and (u1,v1) become four
    // corners in order around the rectangle.
    if ((int)real(t, a, b, 71, 2) == 1 && us.count == 2) {
        double u0 = us.items[0], v0 = vs.items[0], u1 = us.items[1], v1 = vs.items[1];
        us.count = vs.count = 0;
        us.push(u0), vs.push(v0);
        us.push(u1), vs.push(v0);
        us.push(u1), vs.push(v1);
        us.push(u0), vs.push(v1);
    }
    PointArray pts;
    // Clip coordinates run from -0.5 to 0.5 about the image centre, with v pointing opposite to V.
    // So (-0.5, 0.5) lands on the origin o and (0.5, -0.5) on o + U + V.
    for (uint64_t i = 0; i < us.count; ++i)
        pts.push(vec3_add(o, vec3_add(vec3_scale(us.items[i] + 0.5, U), vec3_scale(0.5 - vs.items[i], V))));
    bool removed = true;
    // Drops a point that coincides with its successor, such as a closing vertex equal to the
    // first, and the tip of a spike whose two neighbours coincide. Each removal shifts the indexes
    // and can create a new case, so the scan starts over. It stops at three points.
    while (pts.count > 3 && removed) {
        removed = false;
        for (uint64_t i = 0; i < pts.count; ++i) {
            Vec3 prev = pts.items[(i + pts.count - 1) % pts.count];
            Vec3 next = pts.items[(i + 1) % pts.count];
            if (vec3_distance(pts.items[i], next) <= 1e-10 || vec3_distance(prev, next) <= 1e-10) {
                std::memmove(pts.items + i, pts.items + i + 1, (pts.count - i - 1) * sizeof(Vec3));
                --pts.count;
                removed = true;
                break;
            }
        }
    }
    for (uint64_t i = 0; i < pts.count; ++i)
        entity_append_vertex(e, pts.items[i], 0);
    // The plane follows from the image axes and replaces the extrusion read earlier. Parallel or
    // zero axes give no usable normal, so world Z is used.
    Vec3 n = vec3_cross(U, V);
    double l = vec3_length(n);
    e->normal = l > 1e-12 ? vec3_scale(1.0 / l, n) : n;
    if (l <= 1e-12 && vec3_length(n) < 1e-10)
        e->normal = Vec3{0, 0, 1};
    return true;
}

// Groups arrive as a flat run in which a 10 opens a vertex and the codes after it refine that
// vertex. sw and ew get one entry per vertex, so the index of the last vertex is valid in all
// three arrays.
void read_lwpolyline(const DxfGroupTable *t, uint64_t a, uint64_t b, EntityRecord *e)
{
    int flags = (int)real(t, a, b, 70, 0);
    e->closed = (flags & 1) ? 1 : 0;
    double elevation = real(t, a, b, 38, 0);
    DoubleArray sw, ew;
    bool widths = false;
    for (uint64_t i = a + 1; i < b; ++i) {
        const DxfTableGroup &g = t->items[i];
        double v = 0;
        switch (g.code) {
        case 10:
            dxf_parse_real(g.value, g.length, &v);
            entity_append_vertex(e, Vec3{v, 0, elevation}, 0);
            sw.push(0);
            ew.push(0);
            break;
        case 20:
            // Values that come before the first 10 have no vertex to go to and are ignored.
            if (e->vertex_count && dxf_parse_real(g.value, g.length, &v))
                e->vertices[e->vertex_count - 1].y = v;
            break;
        case 40:
        case 41:
            if (e->vertex_count && dxf_parse_real(g.value, g.length, &v)) {
                v = v > 0 ? v : 0;
                (g.code == 40 ? sw : ew).items[e->vertex_count - 1] = v;
                widths = widths || v > 0;
            }
            break;
        case 42:
            // The bulge goes into the w component of the vertex that starts the segment.
            if (e->vertex_count && dxf_parse_real(g.value, g.length, &v))
                e->vertices[e->vertex_count - 1].w = v;
            break;
        default:
            break;
        }
    }
    // A positive constant width overrides the widths read per vertex.
    double cw = real(t, a, b, 43, 0);
    if (cw > 0) {
        for (uint64_t i = 0; i < sw.count; ++i)
            sw.items[i] = ew.items[i] = cw;
        widths = true;
    }
    // Fit data is created only for a positive width or for flag 128, so a plain polyline does not
    // carry it.
    if ((widths && e->vertex_count) || (flags & 128)) {
        PlineFitData *fit = pline_fit_get(e);
        if (widths)
            for (uint64_t i = 0; i < e->vertex_count && i < fit->record_count; ++i) {
                fit->records[i].start_width = sw.items[i];
                fit->records[i].end_width = ew.items[i];
            }
        if (flags & 128)
            fit->linetype_generation = 1;
    }
}

// Maps the definition points onto p0 to p2 differently for each kind, then sets text and style.
// Group 11 is converted from object coordinates, whereas 10, 13, 14 and 15 are taken as they
// stand.
void read_dimension(const DxfGroupTable *t, uint64_t a, uint64_t b, Drawing *d, EntityRecord *e,
                    bool arc_dimension)
{
    int flags = (int)real(t, a, b, 70, 1);
    // The low three bits of group 70 hold the kind and the higher bits are flags: 160 & 7 gives 0,
    // a linear dimension with flags 32 and 128.
    int kind = arc_dimension ? 8 : (flags & 7);
    Vec3 X, Y;
    ocs_axes_from_normal(e->normal, &X, &Y);
    Vec3 mid = ocs_to_wcs(e->normal, dxf_group_point(t, a, b, 11));
    Vec3 D = dxf_group_point(t, a, b, 10);
    Vec3 p13 = dxf_group_point(t, a, b, 13), p14 = dxf_group_point(t, a, b, 14);
    Vec3 p15 = dxf_group_point(t, a, b, 15);
    // These kinds are not rebuilt. The entity becomes a proxy that keeps its groups verbatim and
    // owns an insert of the block named in group 2, which supplies the drawn geometry. The
    // verbatim call comes first because it creates the preserved record the insert is added to.
    if (kind == 2 || kind == 7) {
        e->type = ENTITY_PROXY;
        preserved_from_groups(e, t, a, b, true);
        const char *blk = text(t, a, b, 2, "");
        if (*blk) {
            EntityRecord ins = entity_init(ENTITY_INSERT, e->layer);
            ins.colour = kColourByBlock;
            entity_set_name(&ins, blk);
            entity_list_append_new(&e->preserved->owned_entities, ins);
        }
        return;
    }
    e->type = ENTITY_DIMENSION;
    switch (kind) {
    case 0:
    // Aligned and rotated dimensions share dim_kind 0. A direction is stored only for the rotated
    // one, from the angle in group 50.
    case 1:
        e->side.edit()->dim_kind = 0;
        e->p0 = p13;
        e->p1 = p14;
        e->p2 = D;
        if (kind == 0) {
            double r = real(t, a, b, 50, 0) * kDeg;
            e->side.edit()->dim_direction = vec3_add(vec3_scale(std::cos(r), X), vec3_scale(std::sin(r), Y));
        }
        break;
    case 3:
        e->side.edit()->dim_kind = 3;
        // Groups 10 and 15 are opposite ends of a diameter, so their midpoint is the centre.
        e->p0 = vec3_scale(0.5, vec3_add(D, p15));
        e->p1 = p15;
        e->p2 = mid;
        break;
    case 4:
        e->side.edit()->dim_kind = 4;
        e->p0 = D;
        e->p1 = p15;
        e->p2 = mid;
        break;
    case 5:
        e->side.edit()->dim_kind = 5;
        e->p0 = p15;
        e->p1 = p13;
        e->p2 = p14;
        e->side.edit()->def_point1 = D;
        break;
    case 6: {
        e->side.edit()->dim_kind = 6;
        e->p0 = D;
        e->p1 = p13;
        e->p2 = p14;
        e->side.edit()->ordinate_x = (flags & 64) ? 1 : 0;
        // Group 51 is applied with its sign reversed. With 30 and world axes, R is (0.866, -0.5);
        // an X ordinate uses R itself, a Y ordinate the perpendicular (0.5, 0.866).
        double r = -real(t, a, b, 51, 0) * kDeg;
        Vec3 R = vec3_add(vec3_scale(std::cos(r), X), vec3_scale(std::sin(r), Y));
        e->side.edit()->dim_direction = e->side->ordinate_x ? R : vec3_cross(e->normal, R);
        break;
    }
    case 8: {
        e->side.edit()->dim_kind = 8;
        e->p0 = p15;
        e->p1 = p13;
        e->p2 = p14;
        e->side.edit()->def_point1 = D;
        e->radius = vec3_distance(p15, p13);
        // Codes 40 and 41 are looked up from the arc dimension's own subclass marker on, so the
        // same codes in an earlier part are not picked up. Without the marker the search covers
        // the whole entity.
        uint64_t s = a;
        for (uint64_t i = a; i < b; ++i)
            if (t->items[i].code == 100 && std::strcmp(t->items[i].value, "AcDbArcDimension") == 0) {
                s = i;
                break;
            }
        double st = std::fmod(real(t, s, b, 40, 0), kTwoPi);
        double en = std::fmod(real(t, s, b, 41, 0), kTwoPi);
        double sw = std::fmod(en - st, kTwoPi);
        // A sweep that is not positive gains a full turn: start 5.5 and end 0.5 give -5, which
        // becomes about 1.283. Equal angles therefore mean a full circle.
        if (!(sw > 0))
            sw += kTwoPi;
        e->start_angle = st;
        e->sweep = sw;
        break;
    }
    default:
        break;
    }
    e->rotation = real(t, a, b, 53, 0);
    // Text height comes from group 140, else from the dimension style, else 2.5.
    double def_h = 2.5;
    int32_t si = style_lookup(d, e->style, true);
    if (si >= 0)
        def_h = d->dim_styles[si].text_height;
    e->text_height = real(t, a, b, 140, def_h);
    const char *tx = text(t, a, b, 1, "");
    // "<>" stands for the measured value, so it is not stored as override text.
    if (*tx && std::strcmp(tx, "<>") != 0)
        entity_set_text(e, tx);
    // A linear dimension counts as having moved text only with flag 128; the other kinds need just
    // a group 11.
    if ((kind != 0 || (flags & 128)) && dxf_group_find(t, a, b, 11) < b) {
        e->side.edit()->def_point2 = mid;
        DimensionGeometry g;
        // Group 11 gives the middle of the text, and the stored point lies half a text height
        // below it: 1.25 lower for a height of 2.5. If dim_geometry fails, the middle itself
        // stays.
        if (dim_geometry(d, e, &g))
            e->side.edit()->def_point2 = vec3_sub(mid, vec3_scale(0.5 * g.text_height, g.y_axis));
        e->text_moved = 1;
    }
    preserved_from_groups(e, t, a, b, false);
}

} // namespace

// DXF spreads a point over code, code + 10 and code + 20, for instance 210, 220 and 230. A missing
// coordinate is 0.
Vec3 dxf_group_point(const DxfGroupTable *t, uint64_t first, uint64_t end, int code)
{
    return Vec3{real(t, first, end, code, 0), real(t, first, end, code + 10, 0), real(t, first, end, code + 20, 0)};
}

// The array is reallocated on each call, so a pointer into e->vertices must not be held across it.
void entity_append_vertex(EntityRecord *e, Vec3 p, double w)
{
    e->vertices = (Vertex4 *)mem_realloc_checked(e->vertices, (e->vertex_count + 1) * sizeof(Vertex4));
    e->vertices[e->vertex_count++] = Vertex4{p.x, p.y, p.z, w};
}

void dxf_read_vertex_list(EntityRecord *e, const DxfGroupTable *t, uint64_t first, uint64_t end)
{
    // Tracks whether this call has opened a vertex. Testing vertex_count instead would let a stray
    // 20 or 30 alter a vertex that was there before.
    bool have = false;
    for (uint64_t i = first; i < end; ++i) {
        const DxfTableGroup &g = t->items[i];
        double v = 0;
        if (g.code == 10) {
            dxf_parse_real(g.value, g.length, &v);
            entity_append_vertex(e, Vec3{v, 0, 0}, 0);
            have = true;
        } else if (have && (g.code == 20 || g.code == 30) && dxf_parse_real(g.value, g.length, &v)) {
            if (g.code == 20)
                e->vertices[e->vertex_count - 1].y = v;
            else
                e->vertices[e->vertex_count - 1].z = v;
        }
    }
}

// Two passes: the first adds up the text with one terminator per value so the list can reserve its
// space once, the second copies the groups. An empty range gives an empty list.
DxfGroupList dxf_groups_from_table(const DxfGroupTable *t, uint64_t first, uint64_t end)
{
    DxfGroupList l{};
    if (first >= end)
        return l;
    size_t bytes = 0;
    for (uint64_t i = first; i < end; ++i)
        bytes += t->items[i].length + 1;
    dxf_groups_reserve(&l, end - first, bytes);
    for (uint64_t i = first; i < end; ++i) {
        const DxfTableGroup &g = t->items[i];
        dxf_groups_push_n(&l, g.code, g.value, g.length);
    }
    return l;
}

namespace {

// Whether every group of a LINE is one its record and the writer give back (type, handle, owner,
// subclass markers, common properties, end points, extrusion, and thickness and model space at
// their default 0, as converted files spell them out): such a LINE keeps no groups.
bool line_groups_all_decoded(const DxfGroupTable *t, uint64_t first, uint64_t end)
{
    for (uint64_t i = first; i < end; ++i) {
        const DxfTableGroup &g = t->items[i];
        switch (g.code) {
        case 0: case 5: case 330: case 100: case 8: case 6: case 62: case 48: case 370:
        case 10: case 20: case 30: case 11: case 21: case 31: case 210: case 220: case 230:
            break;
        // v starts at 1 and the value must parse as 0. A real thickness or a paper-space flag has
        // no place in the record, so its groups must be kept.
        case 39: case 67: {
            double v = 1;
            if (!dxf_parse_real(g.value, g.length, &v) || v != 0)
                return false;
            break;
        }
        // An unlisted code, such as a true colour in 420, makes the LINE keep its groups.
        default:
            return false;
        }
    }
    return true;
}

}  // namespace

// Replaces the preserved record, freeing the old one together with what was added to it. Call it
// before adding owned entities, and not again afterwards. e->type must be set already, since the
// LINE shortcut depends on it. With verbatim true a record is created in every case, and callers
// that use e->preserved straight away rely on that.
void preserved_from_groups(EntityRecord *e, const DxfGroupTable *t, uint64_t first, uint64_t end, bool verbatim)
{
    uint64_t h = dxf_group_find(t, first, end, 5);
    e->dxf_handle = h < end ? dxf_parse_handle(t->items[h].value) : 0;
    if (e->preserved)
        preserved_free(e->preserved);
    e->preserved = nullptr;
    // A LINE whose every group its record gives back keeps only its handle, in the record.
    if (!verbatim && e->type == ENTITY_LINE && line_groups_all_decoded(t, first, end))
        return;
    // The first group of the range is the entity's 0 group, so its value is the DXF type name.
    PreservedRecord *p = preserved_new(first < end ? t->items[first].value : "");
    p->verbatim = verbatim ? 1 : 0;
    p->groups = dxf_groups_from_table(t, first, end);
    e->preserved = p;
}

void dxf_read_common_props(const DxfGroupTable *t, uint64_t first, uint64_t end, Drawing *d, EntityRecord *out,
                           EntityType type)
{
    read_common(t, first, end, d, out, type, false);
}

// Samples the curve into target as straight segments and returns whether at least two points
// resulted. Control points with valid knots are preferred, and fit points are the fallback. target
// should arrive empty, since points are appended and its count decides both the fallback and the
// result.
bool dxf_read_spline(const DxfGroupTable *t, uint64_t first, uint64_t end, EntityRecord *target, int degree,
                     int weight_code)
{
    PointArray ctrl, fit;
    DoubleArray knots, weights;
    bool has_start = false, has_end = false;
    for (uint64_t i = first; i < end; ++i) {
        const DxfTableGroup &g = t->items[i];
        double v = 0;
        bool num = dxf_parse_real(g.value, g.length, &v);
        switch (g.code) {
        case 10: ctrl.push(Vec3{v, 0, 0}); break;
        case 20: if (ctrl.count && num) ctrl.items[ctrl.count - 1].y = v; break;
        case 30: if (ctrl.count && num) ctrl.items[ctrl.count - 1].z = v; break;
        case 11: fit.push(Vec3{v, 0, 0}); break;
        case 21: if (fit.count && num) fit.items[fit.count - 1].y = v; break;
        case 31: if (fit.count && num) fit.items[fit.count - 1].z = v; break;
        case 40: knots.push(v); break;
        case 12: case 13: if (g.code == 12) has_start = true; else has_end = true; break;
        default:
            // weight_code is compared after the fixed cases, so it must differ from the codes
            // listed above or no weights are collected.
            if (g.code == weight_code)
                weights.push(v);
            break;
        }
    }
    uint64_t n = ctrl.count;
    // A cubic (degree 3) with 4 control points needs exactly 8 knots. The upper limit on degree
    // protects the fixed array in de_boor.
    bool nurbs = degree >= 1 && degree <= kSplineMaxDegree && n > (uint64_t)degree && n <= kSplineMaxPoints &&
                 knots.count == n + degree + 1 && (weights.count == 0 || weights.count == n);
    for (uint64_t i = 1; nurbs && i < knots.count; ++i)
        if (knots.items[i] < knots.items[i - 1])
            nurbs = false;
    for (uint64_t i = 0; nurbs && i < weights.count; ++i)
        if (!(weights.items[i] > 0))
            nurbs = false;
    // The curve is defined from knots[degree] to knots[n]; if that range is empty there is nothing
    // to sample.
    if (nurbs && !(knots.items[n] > knots.items[degree]))
        nurbs = false;
    if (nurbs) {
        // Points are multiplied by their weight before interpolation and de_boor divides it out at
        // the end: x = 3 with weight 2 is stored as 6 and 2. Without weights, w is 1.
        double (*hw)[4] = (double (*)[4])mem_alloc_checked(n * sizeof(double[4]));
        for (uint64_t i = 0; i < n; ++i) {
            double w = weights.count ? weights.items[i] : 1;
            hw[i][0] = ctrl.items[i].x * w;
            hw[i][1] = ctrl.items[i].y * w;
            hw[i][2] = ctrl.items[i].z * w;
            hw[i][3] = w;
        }
        const double *k = knots.items;
        bool stopped = false;
        for (uint64_t h = (uint64_t)degree; h < n && !stopped; ++h) {
            // Repeated knots give spans of zero length, which hold no curve.
            if (!(k[h] < k[h + 1]))
                continue;
            if (!file_op_check(nullptr, 0)) {
                stopped = true;
                break;
            }
            // A span that directly follows a non-empty one starts at j = 1, since its first point
            // is the last point of that span.
            int j0 = (target->vertex_count > 0 && h > (uint64_t)degree && k[h] > k[h - 1]) ? 1 : 0;
            for (int j = j0; j <= kSplineSamplesPerSpan; ++j) {
                double u = k[h] + (k[h + 1] - k[h]) * j / kSplineSamplesPerSpan;
                Vec3 p;
                if (de_boor(hw, k, degree, h, u, &p))
                    entity_append_vertex(target, p, 0);
            }
        }
        std::free(hw);
    }
    if (target->vertex_count < 2 && fit.count >= 2 && fit.count <= kSplineMaxPoints) {
        Vec3 st = dxf_group_point(t, first, end, 12), et = dxf_group_point(t, first, end, 13);
        sample_fit_points(fit, has_start, st, has_end, et, target);
    }
    return target->vertex_count >= 2;
}

// Turns an MTEXT into one TEXT record per laid-out line, appended to lines. The text is joined and
// decoded, a template takes the shared properties, the string is broken into byte ranges, and each
// range is then placed around the attachment point.
bool dxf_read_mtext(const DxfGroupTable *t, uint64_t a, uint64_t b, Drawing *d, EntityList *lines)
{
    // Long text is split over several groups with code 3 and a last one with code 1, so joining
    // them in file order restores it. Decoding waits for the join, since a code may straddle two
    // pieces.
    size_t joined_len = 0;
    for (uint64_t i = a; i < b; ++i)
        if (t->items[i].code == 3 || t->items[i].code == 1)
            joined_len += t->items[i].length;
    char *joined = (char *)mem_alloc_checked(joined_len + 1);
    size_t at = 0;
    for (uint64_t i = a; i < b; ++i)
        if (t->items[i].code == 3 || t->items[i].code == 1) {
            std::memcpy(joined + at, t->items[i].value, t->items[i].length);
            at += t->items[i].length;
        }
    joined[at] = 0;
    size_t dec_size = joined_len * 4 + 1;
    char *dec = (char *)mem_alloc_checked(dec_size);
    text_decode_codes(dec, dec_size, joined, true);
    std::free(joined);

    EntityRecord tmpl;
    read_common(t, a, b, d, &tmpl, ENTITY_TEXT, false);
    tmpl.p0 = dxf_group_point(t, a, b, 10);
    double h = real(t, a, b, 40, 2.5);
    tmpl.text_height = h > 0.001 ? h : 0.001;
    ocs_axes_from_normal(tmpl.normal, &tmpl.p1, &tmpl.p2);
    // Direction can be given as a vector (11) or an angle (50), and the later one in the file
    // wins. The vector becomes degrees by measuring it against the text plane's axes in p1 and p2.
    uint64_t last11 = b, last50 = b;
    for (uint64_t i = a; i < b; ++i) {
        if (t->items[i].code == 11)
            last11 = i;
        if (t->items[i].code == 50)
            last50 = i;
    }
    if (last11 < b && (last50 == b || last11 > last50)) {
        Vec3 dir = dxf_group_point(t, a, b, 11);
        tmpl.rotation = std::atan2(vec3_dot(dir, tmpl.p2), vec3_dot(dir, tmpl.p1)) / kDeg;
    } else {
        tmpl.rotation = real(t, a, b, 50, 0) / kDeg;
    }
    double spacing = real(t, a, b, 44, 1);
    spacing = spacing < 0.25 ? 0.25 : spacing > 4 ? 4 : spacing;
    double width = real(t, a, b, 41, 0);
    // Empty text is a success without lines. Leaving here also keeps nl - 1 below from wrapping,
    // because a non-empty string yields at least one line.
    if (!*dec) {
        std::free(dec);
        return true;
    }
    // Break into lines.
    struct Line {
        size_t start, len;
    };
    Line *ls = nullptr;
    size_t nl = 0, capl = 0;
    auto push_line = [&](size_t s, size_t l) {
        if (nl == capl) {
            capl = capl ? capl * 2 : 8;
            ls = (Line *)mem_realloc_checked(ls, capl * sizeof(Line));
        }
        ls[nl++] = Line{s, l};
    };
    size_t len = std::strlen(dec);
    size_t pos = 0;
    double th = tmpl.text_height;
    while (pos < len) {
        size_t s = pos, last_space = (size_t)-1;
        double run = 0;
        for (;;) {
            if (pos == len) {
                push_line(s, pos - s);
                break;
            }
            // The newline is consumed with its line, so "a\n\nb" gives three lines with a blank
            // one between, while a trailing newline adds none.
            if (dec[pos] == '\n') {
                push_line(s, pos - s);
                ++pos;
                break;
            }
            const char *c = dec + pos;
            utf8_decode_next(&c);
            size_t clen = (size_t)(c - (dec + pos));
            // A byte that does not decode still counts as one, so the loop moves on.
            if (clen == 0)
                clen = 1;
            // Breaking uses rough advances, not font metrics: 0.5 of the height for a space and
            // 0.8 for other characters.
            double adv = dec[pos] == ' ' ? 0.5 * th : 0.8 * th;
            if (pos - s + clen > kMtextLineBytes) {
                push_line(s, pos - s);
                break;
            }
            // pos > s puts at least one character on a line, or a narrow width would loop forever.
            // With height 2.5 and width 10, five letters fill the line and the sixth breaks it.
            // The break falls on the last space, which is dropped, or mid-word if there is none.
            if (width > 0 && pos > s && run + adv > width) {
                if (last_space != (size_t)-1) {
                    push_line(s, last_space - s);
                    pos = last_space + 1;
                } else {
                    push_line(s, pos - s);
                }
                break;
            }
            if (dec[pos] == ' ')
                last_space = pos;
            run += adv;
            pos += clen;
        }
    }
    // Attachment 1 to 9 runs across and then down: 5 gives att 4, so col 1 and row 1, the middle
    // centre. Values outside that range are treated as top left.
    int att = (int)real(t, a, b, 71, 1) - 1;
    int col = 0, row = 0;
    if (att >= 0 && att <= 8) {
        col = att % 3;
        row = att / 3;
    }
    // For height 3, spacing 1 and two lines, the pitch is 5.001 and the block 8.001 high. In row 1
    // the baselines fall at 1.0005 and -4.0005, which centres the block on the insertion point.
    double pitch = th * 1.667 * spacing;
    double block_h = (double)(nl - 1) * pitch + th;
    for (size_t i = 0; i < nl; ++i) {
        EntityRecord line = tmpl;
        size_t l = ls[i].len < kEntityTextSize - 1 ? ls[i].len : kEntityTextSize - 1;
        line.text.chars = str_intern_n(dec + ls[i].start, l);
        // If the font gives no extents, w stays 0 and the line starts at the insertion point for
        // any column.
        double w = 0;
        Box2 box;
        if (cxf_text_extents("Standard.cxf", line.text, &box, th, 1.0) && box.xmax > box.xmin)
            w = box.xmax - box.xmin;
        double x = -col * w / 2, y = row * block_h / 2 - th - (double)i * pitch;
        line.p0 = entity_local_to_wcs(&tmpl, x, y);
        entity_list_append_new(lines, line);
    }
    std::free(ls);
    std::free(dec);
    return true;
}

// Lists types whose decoding uses the Drawing for nothing but the layer lookup, which can be
// deferred. A type that reads other tables, as DIMENSION does with its styles, must not be added.
bool dxf_entity_decodes_alone(const char *type)
{
    static const char *const kinds[] = {"LINE", "POINT", "CIRCLE", "ARC",   "ELLIPSE", "TEXT",
                                        "3DFACE", "SOLID", "TRACE", "RAY", "XLINE",   "LWPOLYLINE"};
    for (const char *k : kinds)
        if (dxf_text_is(type, k))
            return true;
    return false;
}

// The flag is thread-local, so each worker has to set it for itself; setting it elsewhere has no
// effect on that thread.
void dxf_decoder_defer_layers(bool on)
{
    t_defer_layers = on;
}

// Supplies the layer left out while deferring. Call it on a thread where deferral is off, or it
// returns the placeholder 0 again.
int32_t dxf_entity_layer(const DxfGroupTable *t, uint64_t first, uint64_t end, Drawing *d)
{
    return layer_index(d, text(t, first, end, 8, "0"));
}

// Decodes one entity whose type name is in the group at a. Common properties and points 10 to 12
// are read first, then the branch for the type corrects them and picks how the groups are kept.
// False means a spline with fewer than two sampled points or a wipeout with too many vertices;
// *out is destroyed by then and must not be used.
bool dxf_read_entity(const DxfGroupTable *t, uint64_t a, uint64_t b, Drawing *d, EntityRecord *out)
{
    const char *type = t->items[a].value;
    EntityRecord &e = *out;
    read_common(t, a, b, d, &e, ENTITY_LINE, true);
    e.p0 = dxf_group_point(t, a, b, 10);
    e.p1 = dxf_group_point(t, a, b, 11);
    e.p2 = dxf_group_point(t, a, b, 12);
    // ocs asks for conversion to world coordinates at the end, verbatim is passed on to
    // preserved_from_groups, and preserve is cleared by branches that have already called it.
    bool ocs = false;
    bool verbatim = false;
    bool preserve = true;
    if (dxf_text_is(type, "LINE")) {
        e.type = ENTITY_LINE;
    } else if (dxf_text_is(type, "POINT")) {
        e.type = ENTITY_POINT;
    } else if (dxf_text_is(type, "CIRCLE")) {
        e.type = ENTITY_CIRCLE;
        e.radius = std::fabs(real(t, a, b, 40, 0));
        ocs = true;
    } else if (dxf_text_is(type, "ARC")) {
        e.type = ENTITY_ARC;
        e.radius = std::fabs(real(t, a, b, 40, 0));
        double s = real(t, a, b, 50, 0) * kDeg, en = real(t, a, b, 51, 0) * kDeg;
        e.start_angle = s;
        // Adding two full turns keeps the fmod argument positive for ordinary angles: 350 to 10
        // degrees gives -340 + 720 = 380, so 20. Equal start and end mean a full circle.
        double sw = std::fmod(en - s + 4 * kPi, kTwoPi);
        if (sw < 0)
            sw += kTwoPi;
        e.sweep = sw < 1e-12 ? kTwoPi : sw;
        ocs = true;
    } else if (dxf_text_is(type, "ELLIPSE")) {
        e.type = ENTITY_ELLIPSE;
        // Group 40 is the ratio of minor to major axis. With major axis (4, 0, 0), normal Z and
        // ratio 0.5, p2 becomes (0, 2, 0). Groups 41 and 42 are already in radians, unlike the
        // degrees of an ARC.
        e.p2 = vec3_scale(real(t, a, b, 40, 1), vec3_cross(e.normal, e.p1));
        double s = real(t, a, b, 41, 0), en = real(t, a, b, 42, kTwoPi);
        e.start_angle = s;
        double sw = en - s;
        if (sw < 0)
            sw += kTwoPi;
        e.sweep = sw;
    } else if (dxf_text_is(type, "TEXT")) {
        e.type = ENTITY_TEXT;
        read_text_like(t, a, b, &e);
    } else if (dxf_text_is(type, "ATTRIB") || dxf_text_is(type, "ATTDEF")) {
        // The fourth letter tells the two apart: R in ATTRIB, D in ATTDEF.
        e.type = type[3] == 'R' ? ENTITY_ATTRIB : ENTITY_ATTDEF;
        entity_set_name(&e, text(t, a, b, 2, ""));
        read_text_like(t, a, b, &e);
        verbatim = true;
    } else if (dxf_text_is(type, "MTEXT")) {
        e.type = ENTITY_MTEXT;
        double h = real(t, a, b, 40, 2.5);
        e.text_height = h;
        // The preserved record must exist before the lines are laid out, because they go into its
        // owned_entities. preserve is cleared since a second call at the end would free them.
        preserved_from_groups(&e, t, a, b, true);
        preserve = false;
        dxf_read_mtext(t, a, b, d, &e.preserved->owned_entities);
        // The first line lends its rotation and text to the MTEXT itself. Empty text yields no
        // lines and leaves both as they were.
        if (e.preserved->owned_entities.count) {
            const EntityRecord &f = e.preserved->owned_entities.items[0];
            e.rotation = f.rotation;
            e.text = f.text;
        }
    } else if (dxf_text_is(type, "INSERT")) {
        e.type = ENTITY_INSERT;
        entity_set_name(&e, text(t, a, b, 2, ""));
        entity_set_scales(&e, real(t, a, b, 41, 1), real(t, a, b, 42, 1), real(t, a, b, 43, 1));
        e.rotation = real(t, a, b, 50, 0);
        ocs = true;
    } else if (dxf_text_is(type, "DIMENSION") || dxf_text_is(type, "ARC_DIMENSION")) {
        read_dimension(t, a, b, d, &e, type[0] == 'A');
        return true;
    } else if (dxf_text_is(type, "3DFACE")) {
        e.type = ENTITY_3DFACE;
        for (int c = 10; c <= 13; ++c)
            entity_append_vertex(&e, dxf_group_point(t, a, b, c), 0);
        e.closed = 1;
    } else if (dxf_text_is(type, "SOLID") || dxf_text_is(type, "TRACE")) {
        e.type = ENTITY_3DFACE;
        // The name separates these from a true 3DFACE, which shares the entity type.
        entity_set_name(&e, "SOLID");
        // SOLID stores its corners in zigzag order, so the last two are swapped to go around the
        // outline; otherwise the shape would cross itself.
        static const int order[4] = {10, 11, 13, 12};
        for (int c : order)
            entity_append_vertex(&e, dxf_group_point(t, a, b, c), 0);
        e.closed = 1;
    } else if (dxf_text_is(type, "POLYLINE")) {
        // Vertices are not read here: in DXF they follow the POLYLINE as separate VERTEX records.
        // Flag 64 marks a polyface mesh.
        int flags = (int)real(t, a, b, 70, 0);
        e.type = (flags & 64) ? ENTITY_MESH : ENTITY_POLYLINE;
        e.closed = (flags & 1) ? 1 : 0;
        if (e.type == ENTITY_POLYLINE && (flags & 128))
            pline_fit_get(&e)->linetype_generation = 1;
    } else if (dxf_text_is(type, "LWPOLYLINE")) {
        e.type = ENTITY_POLYLINE;
        read_lwpolyline(t, a, b, &e);
        verbatim = true;
    } else if (dxf_text_is(type, "SPLINE")) {
        e.type = ENTITY_SPLINE;
        int flags = (int)real(t, a, b, 70, 0);
        e.closed = (flags & 3) ? 1 : 0;
        // The sampled curve is a separate polyline owned by the SPLINE through its preserved
        // record, while the SPLINE's own vertices hold the control points read from group 10
        // further down. The curve is sampled first, so a failure leaves just two records to
        // destroy.
        EntityRecord curve = entity_init(ENTITY_POLYLINE, e.layer);
        curve.colour = kColourByBlock;
        curve.closed = e.closed;
        if (!dxf_read_spline(t, a + 1, b, &curve, (int)real(t, a, b, 71, 3), 41)) {
            entity_destroy(&curve);
            entity_destroy(&e);
            return false;
        }
        preserved_from_groups(&e, t, a, b, true);
        preserve = false;
        entity_list_append_new(&e.preserved->owned_entities, curve);
        dxf_read_vertex_list(&e, t, a + 1, b);
    } else if (dxf_text_is(type, "RAY") || dxf_text_is(type, "XLINE")) {
        e.type = type[0] == 'R' ? ENTITY_RAY : ENTITY_XLINE;
        verbatim = true;
    } else if (dxf_text_is(type, "LEADER")) {
        e.type = ENTITY_LEADER;
        dxf_read_vertex_list(&e, t, a + 1, b);
        verbatim = true;
    } else if (dxf_text_is(type, "VIEWPORT")) {
        e.type = ENTITY_VIEWPORT;
        e.side.edit()->vp_width = real(t, a, b, 40, 1);
        e.side.edit()->vp_height = real(t, a, b, 41, 1);
        e.side.edit()->view_height = real(t, a, b, 45, 1);
        e.side.edit()->view_centre = dxf_group_point(t, a, b, 12);
        e.side.edit()->view_target = dxf_group_point(t, a, b, 17);
        e.side.edit()->view_direction = dxf_group_point(t, a, b, 16);
        // A zero direction gives no line of sight, so the view falls back to looking along Z.
        if (vec3_length(e.side->view_direction) < 1e-12)
            e.side.edit()->view_direction = Vec3{0, 0, 1};
        e.side.edit()->vp_id = (int32_t)real(t, a, b, 69, 2);
        e.side.edit()->vp_status = (int32_t)real(t, a, b, 68, 1);
        e.side.edit()->vp_flags = (int32_t)real(t, a, b, 90, 0);
        e.side.edit()->view_twist = real(t, a, b, 51, 0);
    } else if (dxf_text_is(type, "IMAGE")) {
        e.type = ENTITY_IMAGE;
        double w = real(t, a, b, 13, 1), h = real(t, a, b, 23, 1);
        // The range is checked before the cast, because converting NaN or an oversized double to
        // int32_t is undefined. Bad sizes become 1.
        e.side.edit()->image_width = std::isfinite(w) && w >= 1 && w <= 10000000 ? (int32_t)w : 1;
        e.side.edit()->image_height = std::isfinite(h) && h >= 1 && h <= 10000000 ? (int32_t)h : 1;
        // Groups 11 and 12 give the size of one pixel. Multiplying by the pixel count turns them
        // into the full edges: 0.01 times 800 gives 8.
        e.p1 = vec3_scale(e.side->image_width, e.p1);
        e.p2 = vec3_scale(e.side->image_height, e.p2);
    } else if (dxf_text_is(type, "WIPEOUT")) {
        e.type = ENTITY_WIPEOUT;
        if (!read_wipeout(t, a, b, &e)) {
            entity_destroy(&e);
            return false;
        }
    } else {
        // An unrecognised type is kept verbatim as a proxy, and check_dxf_downgrade later ties
        // such an entity to its source version.
        e.type = ENTITY_PROXY;
        verbatim = true;
    }
    if (ocs && off_world_z(e.normal)) {
        Vec3 X, Y;
        ocs_axes_from_normal(e.normal, &X, &Y);
        e.p0 = ocs_to_wcs(e.normal, e.p0);
        // On a tilted or mirrored plane the type becomes an ellipse with two axes of equal length,
        // which carry the orientation in p1 and p2. An INSERT has just its insertion point
        // converted.
        if (e.type == ENTITY_CIRCLE || e.type == ENTITY_ARC) {
            e.type = ENTITY_ELLIPSE;
            e.p1 = vec3_scale(e.radius, X);
            e.p2 = vec3_scale(e.radius, Y);
        }
    }
    if (preserve)
        preserved_from_groups(&e, t, a, b, verbatim);
    return true;
}
