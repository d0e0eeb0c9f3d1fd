// Entity writer of the intermediate 2018 DXF: group lines, common groups, every native entity
// form, and the BLOCKS and ENTITIES sections.
#include "files/dxf_writer.h"
#include "files/dxf_group_reader.h"
#include "model/file_op_guard.h"
#include "model/dim_geometry.h"
#include "model/drawing.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/string_pool.h"
#include "model/pline_fit.h"
#include "model/pline_fit_ops.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadToDeg = 180.0 / kPi;

// Writes no terminating zero, so callers append a line feed or a zero themselves. The 21 bytes
// suffice for the longest value, a minus sign and 19 digits; buf needs that much room even when v
// is small.
size_t format_int(char *buf, long long v)
{
    auto r = std::to_chars(buf, buf + 21, v);
    return (size_t)(r.ptr - buf);
}

// "%.15g" of a normal double whose shortest round-trip form has at most 15 significant digits,
// else 0. Those digits are what "%.15g" prints: the 15-digit decimals lie further apart than the
// binary neighbours of such a number, so its rounding to 15 digits lands on the same decimal.
size_t format_short_real(char *buf, double v)
{
    // The shortest round-trip form is taken apart into digits and exponent and laid out again the
    // way "%.15g" would: 0.00012 arrives as "1.2e-04", gives the digits "12" and exponent -4, and
    // leaves as "0.00012".
    char sci[40];
    auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
    if (r.ec != std::errc())
        return 0;
    const char *p = sci, *end = r.ptr;
    char *o = buf;
    if (*p == '-')
        *o++ = *p++;
    char digits[24];
    int nd = 0;
    digits[nd++] = *p++;
    if (p < end && *p == '.')
        for (++p; p < end && *p != 'e' && nd < 20; ++p)
            digits[nd++] = *p;
    // More than 15 digits means that "%.15g" would have to round, which this function doesn't do,
    // so the caller must take another way.
    if (nd > 15 || p >= end || *p != 'e')
        return 0;
    ++p;
    bool exp_neg = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    int exp = 0;
    for (; p < end; ++p)
        exp = exp * 10 + (*p - '0');
    if (exp_neg)
        exp = -exp;
    while (nd > 1 && digits[nd - 1] == '0')
        --nd;
    // "%g" switches to exponent form when the exponent is below -4 or not below the precision,
    // here 15.
    if (exp < -4 || exp >= 15) {
        *o++ = digits[0];
        if (nd > 1) {
            *o++ = '.';
            for (int i = 1; i < nd; ++i)
                *o++ = digits[i];
        }
        *o++ = 'e';
        *o++ = exp < 0 ? '-' : '+';
        // The exponent has at least two digits as in printf, with a third only from 100 up: 1.5e20
        // becomes "1.5e+20".
        int a = exp < 0 ? -exp : exp;
        if (a >= 100)
            *o++ = char('0' + a / 100);
        *o++ = char('0' + a / 10 % 10);
        *o++ = char('0' + a % 10);
    } else if (exp >= 0) {
        // Places before the point that lie beyond the last digit are filled with zeros; the point
        // itself is written only when digits are left for the fraction.
        for (int i = 0; i <= exp; ++i)
            *o++ = i < nd ? digits[i] : '0';
        if (nd > exp + 1) {
            *o++ = '.';
            for (int i = exp + 1; i < nd; ++i)
                *o++ = digits[i];
        }
    } else {
        *o++ = '0';
        *o++ = '.';
        for (int i = 0; i < -exp - 1; ++i)
            *o++ = '0';
        for (int i = 0; i < nd; ++i)
            *o++ = digits[i];
    }
    *o = 0;
    return (size_t)(o - buf);
}

// "%.15g" of a normal double of magnitude 1e-4 up to 1e15, written without exponent: its 15
// significant digits come from one product in extended precision, exact to far better than the
// distance of the rounding decision (cases within 1e-3 of a tie go the slow way); else 0.
size_t format_fixed_real(char *buf, double v)
{
    // The index is 14 - e, and e may go down to -5 while the exponent is being settled, so the
    // table has to reach 1e19.
    static const long double kTen[20] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
                                         1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L};
    double a = std::fabs(v);
    if (!(a >= 1e-4 && a < 1e15))
        return 0;
    // Powers below one are inexact in binary, so comparing against them gives only a first
    // estimate of the exponent.
    static const double kTenth[4] = {1e-1, 1e-2, 1e-3, 1e-4};
    int e;
    if (a >= 1) {
        e = 14;
        while (e > 0 && a < (double)kTen[e])
            --e;
    } else {
        e = -1;
        while (e > -4 && a < kTenth[-e - 1])
            --e;
    }
    // e is the decimal exponent of a, give or take one at inexact powers; the product settles it.
    long double x = 0;
    // Scaling brings the value to 15 digits before the point: 0.05 starts with e = -2 and gives
    // 0.05 * 1e16 = 5e14, which is in range. A product outside 1e14 to 1e15 moves e by one and is
    // computed once more.
    for (int tries = 0; tries < 2; ++tries) {
        if (e < -5 || e > 14)
            return 0;
        x = (long double)a * kTen[14 - e];
        if (x < 1e14L)
            --e;
        else if (x >= 1e15L)
            ++e;
        else
            break;
    }
    // An e of -5 is tolerated during the search but not as a result, because "%.15g" would then
    // use exponent form.
    if (!(x >= 1e14L && x < 1e15L) || e < -4)
        return 0;
    long double whole = floorl(x);
    long double frac = x - whole;
    // Near a tie the rounding error of the product could tip the decision, so nothing is decided
    // here and 0 sends the caller to the slower conversions.
    if (frac > 0.499L && frac < 0.501L)
        return 0;
    uint64_t n = (uint64_t)whole + (frac > 0.5L ? 1 : 0);
    // Rounding up can carry into a sixteenth digit: the largest double below 1 scales to about
    // 999999999999999.89, rounds to 1e15, becomes 1e14 with e = 0 and prints as "1". A carry that
    // lifts e to 15 needs exponent form and is refused.
    if (n >= 1000000000000000ull) {
        n /= 10;
        ++e;
        if (e > 14)
            return 0;
    }
    char digits[16];
    for (int i = 14; i >= 0; --i) {
        digits[i] = char('0' + n % 10);
        n /= 10;
    }
    int nd = 15;
    // "%g" drops trailing zeros, but one digit has to stay.
    while (nd > 1 && digits[nd - 1] == '0')
        --nd;
    char *o = buf;
    if (v < 0)
        *o++ = '-';
    if (e >= 0) {
        for (int i = 0; i <= e; ++i)
            *o++ = digits[i];
        if (nd > e + 1) {
            *o++ = '.';
            for (int i = e + 1; i < nd; ++i)
                *o++ = digits[i];
        }
    } else {
        *o++ = '0';
        *o++ = '.';
        for (int i = 0; i < -e - 1; ++i)
            *o++ = '0';
        for (int i = 0; i < nd; ++i)
            *o++ = digits[i];
    }
    *o = 0;
    return (size_t)(o - buf);
}

// One group line: code, line feed, value bytes, line feed; short lines go out in one write.
void put_raw(FILE *f, int code, const char *value, size_t len)
{
    // When the capture takes the group, nothing may reach the stream, so this test comes before
    // the first write. The real, int and handle writers hold to the same order.
    if (dxf_capture_group(f, code, value, len, false))
        return;
    char line[512];
    size_t n = format_int(line, code);
    line[n++] = '\n';
    // The code, two line feeds and the value have to fit in 512 bytes together; a longer value
    // goes out in three writes with the same bytes. The unlocked calls take no stream lock, so a
    // stream must not be shared between threads while groups are written.
    if (len + n + 1 <= sizeof line) {
        std::memcpy(line + n, value, len);
        n += len;
        line[n++] = '\n';
        fwrite_unlocked(line, 1, n, f);
        return;
    }
    fwrite_unlocked(line, 1, n, f);
    fwrite_unlocked(value, 1, len, f);
    putc_unlocked('\n', f);
}

// The guard asked before a group: a pending stop answers at once, otherwise the clock is read
// every kGuardStride groups (a stop is still caught at a group boundary).
constexpr unsigned kGuardStride = 64;
// Groups left on this thread before the next clock check. It starts at 0, so the first guarded
// group does check, and the following 63 pass without one.
thread_local unsigned guard_countdown = 0;

} // namespace

// Set on worker threads writing part of the entities: the main thread asks the guard.
thread_local bool dxf_write_unguarded = false;

namespace {

// Tells the put functions whether a group may be written. A refused group is simply dropped and
// its caller isn't told, so the entity writers run on to their end without output after a stop.
bool guard_allows()
{
    if (dxf_write_unguarded)
        return true;
    // Tested ahead of the countdown, so a stop that has been recorded takes effect at the next
    // group instead of up to 63 groups later. The message blocks output only while depth is above
    // 0.
    if (file_op_guard.message[0])
        return file_op_guard.depth <= 0;
    if (guard_countdown) {
        --guard_countdown;
        return true;
    }
    guard_countdown = kGuardStride - 1;
    return file_op_check(nullptr, 0);
}

// Coordinates of a world point along the three given axes; ax, ay and n must be unit length and at
// right angles for the result to be a true change of system. The z part is the height along the
// normal.
Vec3 to_ocs(Vec3 p, Vec3 ax, Vec3 ay, Vec3 n)
{
    return Vec3{vec3_dot(p, ax), vec3_dot(p, ay), vec3_dot(p, n)};
}

bool long_enough(Vec3 v)
{
    return vec3_length(v) > 1e-10;
}

// A drawing without layers gives "0", and an index outside the table falls back to the first
// layer, so a group 8 can be written for a stale index too.
const char *layer_name(const Drawing *d, const EntityRecord *e)
{
    if (!d->layer_count)
        return "0";
    if (e->layer < 0 || (uint64_t)e->layer >= d->layer_count)
        return d->layers[0].name;
    return d->layers[e->layer].name;
}

bool has_kept(const EntityRecord *e)
{
    return e->preserved && e->preserved->groups.count;
}

// Kept groups of the given codes outside brace groups, in order.
void write_kept_codes(FILE *f, const EntityRecord *e, const int *codes, int count)
{
    // Loops over kept groups in this unit start at index 1, which leaves out the first group of
    // the record, as the writers put out their own group 0.
    if (!has_kept(e))
        return;
    const DxfGroupList &g = e->preserved->groups;
    bool brace = false;
    for (uint64_t i = 1; i < g.count; ++i) {
        int c = g.items[i].code;
        // A 102 with any value but "}" opens an application group and "}" closes it. What lies
        // between may use the same codes with another meaning, and dxf_write_common_groups has
        // already copied it.
        if (c == 102) {
            brace = std::strcmp(g.items[i].value, "}") != 0;
            continue;
        }
        if (brace || c >= 1000)
            continue;
        // The file order of the kept groups decides the output order, not the order in the codes
        // array; a repeated code is written as often as it was kept.
        for (int k = 0; k < count; ++k)
            if (codes[k] == c) {
                dxf_put_text(f, c, g.items[i].value);
                break;
            }
    }
}

void write_text(FILE *f, const Drawing *d, const EntityRecord *e)
{
    Vec3 ax, ay;
    ocs_axes_from_normal(e->normal, &ax, &ay);
    Vec3 n = e->normal;
    dxf_write_point(f, 10, to_ocs(e->p0, ax, ay, n));
    dxf_write_point(f, 210, e->normal);
    dxf_put_real(f, 40, e->text_height);
    // The angle isn't read from a field: the text's local x direction is taken to world space and
    // measured against the axes of its plane. A direction along ay gives atan2(1, 0), written as
    // 90 degrees.
    Vec3 dir = vec3_sub(entity_local_to_wcs(e, 1, 0), e->p0);
    dxf_put_real(f, 50, std::atan2(vec3_dot(dir, ay), vec3_dot(dir, ax)) * kRadToDeg);
    dxf_put_text(f, 1, e->text);
    dxf_put_text(f, 7, e->style);
    // Justification, alignment point, width factor and oblique angle come back from the file.
    static const int kTextKept[] = {41, 51, 71, 72, 11, 21, 31, 73, 74};
    write_kept_codes(f, e, kTextKept, (int)(sizeof kTextKept / sizeof kTextKept[0]));
    (void)d;
}

void write_face(FILE *f, const EntityRecord *e, bool solid)
{
    int flags = 0;
    // A negative w marks the edge starting at that vertex as invisible, one bit for each edge:
    // vertices 1 and 3 negative give 2 + 8 = 10. Solids have no such flags, so theirs are not
    // written.
    for (uint64_t i = 0; i < e->vertex_count && i < 4; ++i)
        if (e->vertices[i].w < 0)
            flags |= 1 << i;
    if (flags && !solid)
        dxf_put_int(f, 70, flags);
    Vec3 c[4];
    for (int i = 0; i < 4; ++i) {
        if (!e->vertex_count) {
            c[i] = e->p0;
        } else {
            // With fewer than four vertices the last one is repeated, since the record needs four
            // corners: a triangle A B C becomes A B C C.
            uint64_t k = (uint64_t)i < e->vertex_count ? (uint64_t)i : e->vertex_count - 1;
            c[i] = Vec3{e->vertices[k].x, e->vertices[k].y, e->vertices[k].z};
        }
    }
    // SOLID and TRACE list the corners in zigzag order, while the vertices run around the outline,
    // so A B C D is written as A B D C. Without the exchange the filled shape would cross itself.
    if (solid) {
        Vec3 t = c[2];
        c[2] = c[3];
        c[3] = t;
    }
    for (int i = 0; i < 4; ++i)
        dxf_write_point(f, 10 + i, c[i]);
}

// Writes one dimension; index must be the running number under which dxf_write_dimension_block
// creates the block, because the block name in group 2 is built from it.
void write_dimension(FILE *f, const Drawing *d, const EntityRecord *e, uint64_t index)
{
    char block[kDxfDimBlockNameSize];
    dxf_dimension_block_name(d, index, block);
    dxf_put_text(f, 2, block);
    int kind = e->side->dim_kind;
    // A linear dimension with a direction of its own is a rotated one, type 0; without a direction
    // it is aligned, type 1. Other kinds are their own type number.
    bool rotated = kind == 0 && long_enough(e->side->dim_direction);
    int type = kind == 0 ? (rotated ? 0 : 1) : kind;
    // 32 says that the block belongs to this dimension alone, 128 that the text was placed by
    // hand, 64 that an ordinate measures x. An x ordinate with moved text gives 6 + 32 + 128 + 64
    // = 230.
    int flags = type + 32 + (e->text_moved ? 128 : 0) + (kind == 6 && e->side->ordinate_x ? 64 : 0);
    dxf_put_int(f, 70, flags);
    Vec3 def = e->p2;
    // A diameter needs the point opposite p1 across the centre p0: centre (5, 5) and p1 (8, 5)
    // give (2, 5).
    if (kind == 3)
        def = vec3_sub(vec3_scale(2, e->p0), e->p1);
    else if (kind == 4 || kind == 6)
        def = e->p0;
    else if (kind == 5 || kind == 8)
        def = e->side->def_point1;
    dxf_write_point(f, 10, def);
    DimensionGeometry g;
    Vec3 mid = e->p2;
    // Without computed geometry no measurement is written and the text point stays at p2.
    // Otherwise the point moves up by half a text height, from the base of the text to its middle.
    if (dim_geometry(d, e, &g)) {
        // Angular measurements are held in degrees but group 42 wants radians: 90 is written as
        // about 1.5708.
        dxf_put_real(f, 42, kind == 5 ? g.measurement * kPi / 180.0 : g.measurement);
        mid = vec3_add(g.text_position, vec3_scale(0.5 * g.text_height, g.y_axis));
    }
    Vec3 ax, ay;
    ocs_axes_from_normal(e->normal, &ax, &ay);
    dxf_write_point(f, 11, to_ocs(mid, ax, ay, e->normal));
    dxf_put_text(f, 3, e->style);
    dxf_write_point(f, 210, e->normal);
    if (e->text[0])
        dxf_put_text(f, 1, e->text);
    if (e->rotation != 0)
        dxf_put_real(f, 53, e->rotation);
    switch (kind) {
    case 3:
    case 4:
        dxf_write_point(f, 15, e->p1);
        dxf_put_real(f, 40, vec3_distance(e->p1, e->p2));
        break;
    case 5:
        dxf_write_point(f, 13, e->p1);
        dxf_write_point(f, 14, e->p2);
        dxf_write_point(f, 15, e->p0);
        break;
    case 8:
        // The start angle must not exceed the end angle, so a negative sweep swaps the two
        // extension points together with the angles: start 2 and sweep -0.5 give 1.5 and 2. These
        // angles stay in radians.
        if (e->sweep >= 0) {
            dxf_write_point(f, 13, e->p1);
            dxf_write_point(f, 14, e->p2);
            dxf_write_point(f, 15, e->p0);
            dxf_put_real(f, 40, e->start_angle);
            dxf_put_real(f, 41, e->start_angle + e->sweep);
        } else {
            dxf_write_point(f, 13, e->p2);
            dxf_write_point(f, 14, e->p1);
            dxf_write_point(f, 15, e->p0);
            dxf_put_real(f, 40, e->start_angle + e->sweep);
            dxf_put_real(f, 41, e->start_angle);
        }
        dxf_put_int(f, 70, 0);
        dxf_put_int(f, 71, 0);
        break;
    case 6: {
        dxf_write_point(f, 13, e->p1);
        dxf_write_point(f, 14, e->p2);
        // Group 51 is the negated angle of the x axis the ordinate refers to. For a y ordinate the
        // stored direction is y, and its cross product with the normal turns it back to x: (0, 1,
        // 0) with normal (0, 0, 1) gives (1, 0, 0) and an angle of 0.
        Vec3 dd = e->side->ordinate_x ? e->side->dim_direction : vec3_cross(e->side->dim_direction, e->normal);
        dxf_put_real(f, 51, -std::atan2(vec3_dot(dd, ay), vec3_dot(dd, ax)) * kRadToDeg);
        break;
    }
    default:
        dxf_write_point(f, 13, e->p0);
        dxf_write_point(f, 14, e->p1);
        if (long_enough(e->side->dim_direction))
            dxf_put_real(f, 50,
                         std::atan2(vec3_dot(e->side->dim_direction, ay), vec3_dot(e->side->dim_direction, ax)) * kRadToDeg);
        break;
    }
    dxf_put_real(f, 140, e->text_height);
}

void write_polyline(FILE *f, const Drawing *d, const EntityRecord *e)
{
    dxf_put_int(f, 66, 1);
    Vec3 n = e->normal;
    double nl = vec3_length(n);
    if (nl > 0)
        n = vec3_scale(1.0 / nl, n);
    bool ocs = false;
    double elevation = 0;
    // A normal other than +Z calls for plane coordinates, but these can carry only one elevation.
    // If a vertex lies more than 1e-8 off the plane of the first one, ocs is withdrawn and the
    // vertices go out in world coordinates.
    if (std::fabs(n.x) + std::fabs(n.y) > 1e-10 || n.z < 0) {
        ocs = true;
        if (e->vertex_count) {
            Vec3 v0{e->vertices[0].x, e->vertices[0].y, e->vertices[0].z};
            elevation = vec3_dot(v0, n);
            for (uint64_t i = 1; i < e->vertex_count && ocs; ++i) {
                Vec3 v{e->vertices[i].x, e->vertices[i].y, e->vertices[i].z};
                if (std::fabs(vec3_dot(v, n) - elevation) > 1e-8)
                    ocs = false;
            }
        }
    }
    bool is3d = false;
    if (ocs) {
        dxf_write_point(f, 10, Vec3{0, 0, elevation});
        dxf_write_point(f, 210, n);
    } else {
        dxf_write_point(f, 10, Vec3{0, 0, 0});
        // One vertex off z = 0 is enough to make the whole polyline a 3D one, even when all share
        // the same height.
        for (uint64_t i = 0; i < e->vertex_count; ++i)
            if (std::fabs(e->vertices[i].z) > 1e-12)
                is3d = true;
    }
    // Bit 1 closes the polyline, 8 makes it 3D and 128 runs the linetype pattern on across
    // vertices; closed and 3D gives 9.
    int flags = (e->closed ? 1 : 0) + (is3d ? 8 : 0) + (e->fit && e->fit->linetype_generation ? 128 : 0);
    dxf_put_int(f, 70, flags);
    // Extended data belongs to the POLYLINE record and so has to be written before the first
    // VERTEX starts a new one. dxf_write_entity_dispatch leaves it out for polylines for that
    // reason.
    pline_fit_write_xdata(f, e);
    if (e->preserved)
        dxf_write_entity_xdata(f, e);
    Vec3 ax, ay;
    ocs_axes_from_normal(n, &ax, &ay);
    bool widths = e->fit && e->fit->records && e->fit->record_count;
    for (uint64_t i = 0; i < e->vertex_count; ++i) {
        const Vertex4 &v = e->vertices[i];
        dxf_put_text(f, 0, "VERTEX");
        // The plain form omits the handle and the kept groups, which belong to the polyline
        // itself; repeated here, one handle would stand on several records.
        dxf_write_common_groups_plain(f, d, e);
        Vec3 p{v.x, v.y, v.z};
        if (ocs)
            p = Vec3{vec3_dot(p, ax), vec3_dot(p, ay), 0};
        // In plane coordinates z is 0, as the height was already given once by the elevation in
        // the POLYLINE's own point.
        dxf_write_point(f, 10, p);
        if (widths) {
            double sw = 0, ew = 0;
            pline_segment_width(e, i, &sw, &ew);
            dxf_put_real(f, 40, sw);
            dxf_put_real(f, 41, ew);
        }
        // 32 marks a vertex of a 3D polyline and has to agree with the 8 in the flags above.
        if (is3d)
            dxf_put_int(f, 70, 32);
        if (std::fabs(v.w) > 1e-12)
            dxf_put_real(f, 42, v.w);
    }
    dxf_put_text(f, 0, "SEQEND");
    dxf_write_common_groups_plain(f, d, e);
}

// Writes a triangle list, three vertices to a triangle, as a polyface POLYLINE or, above the
// limit, as separate 3DFACE records. dxf_write_entity writes the POLYLINE name and common groups
// beforehand only in the first case; the faces get theirs through the dispatcher.
void write_mesh(FILE *f, const Drawing *d, const EntityRecord *e, uint64_t index)
{
    uint64_t n = e->vertex_count;
    if (n > kDxfMeshPolyfaceLimit) {
        for (uint64_t k = 0; k + 2 < n; k += 3) {
            // The copy is shallow and borrows what the mesh owns, so the pointers that don't fit a
            // face are cleared. The name is emptied because dxf_write_entity would turn a face
            // named SOLID into a solid.
            EntityRecord face = *e;
            face.type = ENTITY_3DFACE;
            entity_set_name(&face, "");
            face.fit = nullptr;
            face.hatch = nullptr;
            face.preserved = nullptr;
            // A handle must be unique in the file, so only the first face inherits that of the
            // mesh.
            if (k != 0)
                face.dxf_handle = 0;
            Vertex4 v[4] = {e->vertices[k], e->vertices[k + 1], e->vertices[k + 2], e->vertices[k + 2]};
            v[3].w = 0;
            face.vertices = v;
            face.vertex_count = 4;
            PreservedRecord *copy = nullptr;
            // The first face also carries the kept groups, as a clone, because verbatim has to be
            // cleared: otherwise the dispatcher would write the kept record in place of the face.
            // The clone is released after the face is written.
            if (k == 0 && e->preserved) {
                copy = preserved_clone(e->preserved);
                copy->verbatim = 0;
                face.preserved = copy;
            }
            dxf_write_entity_dispatch(f, d, &face, index);
            preserved_free(copy);
        }
        return;
    }
    // Vertex, face and closing records take layer and colour from this copy, which has neither
    // handle nor kept groups to repeat.
    EntityRecord plain = *e;
    plain.preserved = nullptr;
    plain.dxf_handle = 0;
    dxf_put_int(f, 66, 1);
    dxf_put_int(f, 70, 64);
    // 64 makes the POLYLINE a polyface mesh, with the number of vertices in 71 and of faces in 72.
    // Triangles share no vertices here, so two triangles give 6 and 2.
    dxf_put_int(f, 71, (long long)n);
    dxf_put_int(f, 72, (long long)(n / 3));
    dxf_write_point(f, 10, Vec3{0, 0, 0});
    if (e->preserved)
        dxf_write_entity_xdata(f, e);
    for (uint64_t i = 0; i < n; ++i) {
        dxf_put_text(f, 0, "VERTEX");
        dxf_write_common_groups(f, d, &plain);
        // 192 is 128 + 64, a position of the polyface mesh; the face records below carry 128
        // alone, and all positions come before them.
        dxf_put_int(f, 70, 192);
        dxf_write_point(f, 10, Vec3{e->vertices[i].x, e->vertices[i].y, e->vertices[i].z});
    }
    for (uint64_t k = 0; k + 2 < n; k += 3) {
        dxf_put_text(f, 0, "VERTEX");
        dxf_write_common_groups(f, d, &plain);
        dxf_put_int(f, 70, 128);
        dxf_write_point(f, 10, Vec3{0, 0, 0});
        for (int j = 0; j < 3; ++j) {
            // Vertex numbers count from 1, which leaves the sign free to mark an invisible edge:
            // the second triangle refers to 4, 5 and 6, and -5 hides the edge starting at its
            // middle vertex.
            long long idx = (long long)(k + (uint64_t)j + 1);
            dxf_put_int(f, 71 + j, e->vertices[k + (uint64_t)j].w < 0 ? -idx : idx);
        }
    }
    dxf_put_text(f, 0, "SEQEND");
    dxf_write_common_groups(f, d, &plain);
}

// Codes that must not be copied from the kept groups of a viewport, mostly because write_viewport
// or the common groups write them already. A group newly written there needs its code in this
// list, or it would appear twice. Codes from 1000 up are left to dxf_write_entity_xdata.
bool viewport_code_skipped(int c)
{
    static const int skip[] = {0,  5,  8,  10, 20, 30, 12, 22, 32, 16, 26, 36, 17, 27, 37, 40, 41,
                               45, 51, 68, 69, 90, 62, 67, 100, 102, 330, 410, 6, 39, 48, 60, 347, 370,
                               420, 430, 440};
    if (c >= 1000)
        return true;
    for (int s : skip)
        if (s == c)
            return true;
    return false;
}

void write_viewport(FILE *f, const EntityRecord *e)
{
    dxf_put_text(f, 100, "AcDbViewport");
    dxf_write_point(f, 10, e->p0);
    dxf_put_real(f, 40, e->side->vp_width);
    dxf_put_real(f, 41, e->side->vp_height);
    dxf_put_int(f, 68, e->side->vp_status);
    dxf_put_int(f, 69, e->side->vp_id);
    dxf_write_point(f, 12, e->side->view_centre);
    dxf_write_point(f, 16, e->side->view_direction);
    dxf_write_point(f, 17, e->side->view_target);
    dxf_put_real(f, 45, e->side->view_height);
    dxf_put_real(f, 51, e->side->view_twist);
    dxf_put_int(f, 90, e->side->vp_flags);
    if (!has_kept(e))
        return;
    const DxfGroupList &g = e->preserved->groups;
    bool brace = false;
    // Whatever the model doesn't hold passes through from the record as read, in its old order,
    // after the groups written from fields.
    for (uint64_t i = 1; i < g.count; ++i) {
        int c = g.items[i].code;
        if (c == 102) {
            brace = std::strcmp(g.items[i].value, "}") != 0;
            continue;
        }
        if (brace || viewport_code_skipped(c))
            continue;
        dxf_put_text(f, c, g.items[i].value);
    }
}

void write_image(FILE *f, const EntityRecord *e)
{
    // A missing size counts as one pixel, which also keeps the divisions below away from zero.
    double w = e->side->image_width > 0 ? e->side->image_width : 1, h = e->side->image_height > 0 ? e->side->image_height : 1;
    dxf_put_text(f, 100, "AcDbRasterImage");
    dxf_put_int(f, 90, 0);
    dxf_write_point(f, 10, e->p0);
    // The entity holds the full edges of the picture, the file wants the step of one pixel: an
    // edge of (640, 0, 0) over 320 pixels is written as (2, 0, 0).
    dxf_write_point(f, 11, vec3_scale(1.0 / w, e->p1));
    dxf_write_point(f, 12, vec3_scale(1.0 / h, e->p2));
    dxf_put_real(f, 13, w);
    dxf_put_real(f, 23, h);
    // The references to the image definition and its reactor come from the kept groups; "0" stands
    // for none.
    dxf_put_text(f, 340, e->preserved ? dxf_groups_find(&e->preserved->groups, 340, "0") : "0");
    dxf_put_int(f, 70, 3);
    dxf_put_int(f, 280, 0);
    dxf_put_int(f, 281, 50);
    dxf_put_int(f, 282, 50);
    dxf_put_int(f, 283, 0);
    dxf_put_text(f, 360, e->preserved ? dxf_groups_find(&e->preserved->groups, 360, "0") : "0");
    // A rectangular clip is given by two opposite corners. Pixel centres lie on whole numbers, so
    // the full picture runs from -0.5 to w - 0.5, which is 639.5 for a width of 640.
    dxf_put_int(f, 71, 1);
    dxf_put_int(f, 91, 2);
    dxf_put_real(f, 14, -0.5);
    dxf_put_real(f, 24, -0.5);
    dxf_put_real(f, 14, w - 0.5);
    dxf_put_real(f, 24, h - 0.5);
}

// Writes the outline as a one-pixel image clipped to a polygon: a frame is laid along the first
// edge, the outline is boxed in it, and the vertices are expressed as fractions of that box.
void write_wipeout(FILE *f, const EntityRecord *e)
{
    uint64_t m = e->vertex_count;
    auto q = [e](uint64_t i) {
        // The index wraps around, so q(m) is the first vertex again and the loops can treat the
        // closing edge like the others.
        const Vertex4 &v = e->vertices[i % e->vertex_count];
        return Vec3{v.x, v.y, v.z};
    };
    Vec3 q0 = m ? q(0) : e->p0;
    Vec3 n{0, 0, 0};
    // The cross products of the fan around q0 add up to the normal, weighted by area; this holds
    // for concave outlines too, where single triangles may point the other way.
    for (uint64_t i = 0; i < m; ++i)
        n = vec3_add(n, vec3_cross(vec3_sub(q(i), q0), vec3_sub(q(i + 1), q0)));
    double nl = vec3_length(n);
    // The lower bounds here and below prevent a division by zero when the outline has no area or
    // its first edge no length.
    n = vec3_scale(1.0 / (nl > 1e-30 ? nl : 1e-30), n);
    Vec3 u = m > 1 ? vec3_sub(q(1), q0) : Vec3{1, 0, 0};
    double ul = vec3_length(u);
    u = vec3_scale(1.0 / (ul > 1e-30 ? ul : 1e-30), u);
    Vec3 v = vec3_cross(n, u);
    // The box may start at 0 in both directions because q0, the origin of the frame, is itself a
    // vertex.
    double minu = 0, maxu = 0, minv = 0, maxv = 0;
    for (uint64_t i = 0; i < m; ++i) {
        Vec3 dd = vec3_sub(q(i), q0);
        double a = vec3_dot(dd, u), b = vec3_dot(dd, v);
        minu = std::fmin(minu, a);
        maxu = std::fmax(maxu, a);
        minv = std::fmin(minv, b);
        maxv = std::fmax(maxv, b);
    }
    double su = std::fmax(maxu - minu, 1e-15), sv = std::fmax(maxv - minv, 1e-15);
    Vec3 o = vec3_add(q0, vec3_add(vec3_scale(minu, u), vec3_scale(minv, v)));
    dxf_put_text(f, 100, "AcDbWipeout");
    dxf_put_int(f, 90, 0);
    dxf_write_point(f, 10, o);
    // The image is one pixel wide and high, so the pixel steps are the full sides of the box.
    dxf_write_point(f, 11, vec3_scale(su, u));
    dxf_write_point(f, 12, vec3_scale(sv, v));
    dxf_put_int(f, 13, 1);
    dxf_put_int(f, 23, 1);
    dxf_put_text(f, 340, "0");
    dxf_put_int(f, 70, 7);
    dxf_put_int(f, 280, 1);
    dxf_put_int(f, 281, 50);
    dxf_put_int(f, 282, 50);
    dxf_put_int(f, 283, 0);
    dxf_put_text(f, 360, "0");
    dxf_put_int(f, 71, 2);
    // One more than the vertex count, since the first vertex is repeated to close the polygon: a
    // square has 5 points.
    dxf_put_int(f, 91, (long long)(m + 1));
    for (uint64_t i = 0; i <= m; ++i) {
        Vec3 dd = vec3_sub(q(i), o);
        // Clip coordinates run from -0.5 to 0.5 and their y points down. A vertex at the origin of
        // the box becomes (-0.5, 0.5), the corner opposite (0.5, -0.5).
        dxf_put_real(f, 14, vec3_dot(dd, u) / su - 0.5);
        dxf_put_real(f, 24, 0.5 - vec3_dot(dd, v) / sv);
    }
}

// Entities without a native form: SPLINE to PROXY.
bool kept_only_type(EntityType t)
{
    return t >= ENTITY_SPLINE && t <= ENTITY_PROXY;
}

// Splits a text with line feeds into one TEXT for each line. The pieces contain no line feed, so
// the dispatcher they go back to doesn't return here. An empty line in the middle keeps its place,
// while a line feed at the very end adds no line.
void write_text_lines(FILE *f, const Drawing *d, const EntityRecord *e, uint64_t index)
{
    const char *s = e->text;
    if (!*s)
        return;
    int j = 0;
    while (*s) {
        const char *nl = std::strchr(s, '\n');
        size_t len = nl ? (size_t)(nl - s) : std::strlen(s);
        EntityRecord line = *e;
        line.text.chars = str_intern_n(s, len < kEntityTextSize - 1 ? len : kEntityTextSize - 1);
        // Lines step down along the text's own axis by 1.667 text heights, so rotated text stays
        // aligned: at height 3 the third line lies 10.002 below the first.
        line.p0 = entity_local_to_wcs(e, 0, -j * e->text_height * 1.667);
        // Only the first line inherits the handle and the kept groups, as two records must not
        // share a handle.
        if (j > 0) {
            line.preserved = nullptr;
            line.dxf_handle = 0;
        }
        line.vertices = nullptr;
        line.vertex_count = 0;
        line.fit = nullptr;
        line.hatch = nullptr;
        dxf_write_entity_dispatch(f, d, &line, index);
        ++j;
        if (!nl)
            break;
        s = nl + 1;
    }
}

} // namespace

// Writes v as "%.15g" would and returns the length without the terminating zero; buf needs
// kDxfRealSize bytes. Cheap forms are tried first, and each helper answers 0 when it can't vouch
// for its digits.
size_t dxf_format_real(char *buf, double v)
{
    // Whole numbers below 1e15 print as integers under "%.15g"; negative zero keeps its sign.
    if (v > -1e15 && v < 1e15 && v == (double)(long long)v && !(v == 0 && std::signbit(v))) {
        size_t n = format_int(buf, (long long)v);
        buf[n] = 0;
        return n;
    }
    // Negative zero, subnormal numbers, infinities and NaN skip both helpers, which are made for
    // normal values only.
    if (std::fpclassify(v) == FP_NORMAL) {
        size_t n = format_fixed_real(buf, v);
        if (n)
            return n;
        n = format_short_real(buf, v);
        if (n)
            return n;
    }
    auto r = std::to_chars(buf, buf + kDxfRealSize - 1, v, std::chars_format::general, 15);
    if (r.ec != std::errc())
        return (size_t)std::snprintf(buf, kDxfRealSize, "%.15g", v);
    *r.ptr = 0;
    return (size_t)(r.ptr - buf);
}

void dxf_put_text(FILE *f, int code, const char *text)
{
    if (!guard_allows())
        return;
    put_raw(f, code, text ? text : "", text ? std::strlen(text) : 0);
}

void dxf_put_real(FILE *f, int code, double v)
{
    if (!guard_allows())
        return;
    // Code and value are laid out in one buffer so that the group goes out in a single write; the
    // extra 16 bytes are for the code and the line feeds. The capture is handed the value part
    // alone.
    char buf[kDxfRealSize + 16];
    size_t n = format_int(buf, code);
    buf[n++] = '\n';
    size_t len = dxf_format_real(buf + n, v);
    if (dxf_capture_group(f, code, buf + n, len, dxf_capture_real_is_clean(code, v)))
        return;
    n += len;
    buf[n++] = '\n';
    fwrite_unlocked(buf, 1, n, f);
}

void dxf_put_int(FILE *f, int code, long long v)
{
    if (!guard_allows())
        return;
    char buf[48];
    size_t n = format_int(buf, code);
    buf[n++] = '\n';
    size_t len = format_int(buf + n, v);
    if (dxf_capture_group(f, code, buf + n, len, !dxf_group_value_numeric(code)))
        return;
    n += len;
    buf[n++] = '\n';
    fwrite_unlocked(buf, 1, n, f);
}

// Handles are written as upper-case hexadecimal without leading zeros: 687 becomes "2AF". to_chars
// gives lower-case letters, hence the second pass.
void dxf_put_handle(FILE *f, uint64_t handle)
{
    char buf[32] = "5\n";
    auto r = std::to_chars(buf + 2, buf + 30, handle, 16);
    size_t n = (size_t)(r.ptr - buf);
    for (size_t i = 2; i < n; ++i)
        if (buf[i] >= 'a' && buf[i] <= 'f')
            buf[i] = (char)(buf[i] - 'a' + 'A');
    if (dxf_capture_group(f, 5, buf + 2, n - 2, true))
        return;
    buf[n++] = '\n';
    fwrite_unlocked(buf, 1, n, f);
}

// The y and z codes follow from the x code in steps of 10, so 210 is continued by 220 and 230.
void dxf_write_point(FILE *f, int code, Vec3 p)
{
    dxf_put_real(f, code, p.x);
    dxf_put_real(f, code + 10, p.y);
    dxf_put_real(f, code + 20, p.z);
}

void dxf_write_group_list(FILE *f, const DxfGroupList *groups)
{
    for (uint64_t i = 0; i < groups->count; ++i)
        dxf_put_text(f, groups->items[i].code, groups->items[i].value);
}

void dxf_group_list_push_point(DxfGroupList *groups, int code, Vec3 p)
{
    char buf[80];
    double v[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i) {
        std::snprintf(buf, sizeof buf, "%.15g", v[i]);
        dxf_groups_push(groups, code + 10 * i, buf);
    }
}

// Colour is coded by range: above 0xFFFFFF the low 24 bits are a true colour, negative is by
// block, 0 is by layer and writes nothing, and the rest is an index. 0x1FF8000 is written as group
// 420 with 16744448.
void dxf_write_common_groups_plain(FILE *f, const Drawing *d, const EntityRecord *e)
{
    dxf_put_text(f, 8, layer_name(d, e));
    if (e->colour > 0xFFFFFF)
        dxf_put_int(f, 420, e->colour & 0xFFFFFF);
    else if (e->colour < 0)
        dxf_put_int(f, 62, 0);
    else if (e->colour > 0)
        dxf_put_int(f, 62, e->colour);
    dxf_put_text(f, 6, e->linetype[0] ? e->linetype : "BYLAYER");
    dxf_put_real(f, 48, e->linetype_scale > 0 ? e->linetype_scale : 1);
    dxf_put_int(f, 370, e->lineweight);
}

// Adds to the plain groups what may stand only once for an entity: its handle, the application
// groups in braces, and the kept properties that have no field here.
void dxf_write_common_groups(FILE *f, const Drawing *d, const EntityRecord *e)
{
    dxf_write_common_groups_plain(f, d, e);
    if (e->dxf_handle)
        dxf_put_handle(f, e->dxf_handle);
    if (!e->preserved)
        return;
    const DxfGroupList &g = e->preserved->groups;
    bool brace = false;
    bool true_colour = e->colour > 0xFFFFFF;
    for (uint64_t i = 1; i < g.count; ++i) {
        int c = g.items[i].code;
        const char *v = g.items[i].value;
        // Both the opening and the closing 102 are copied, along with everything between, so the
        // braces stay balanced.
        if (c == 102) {
            dxf_put_text(f, c, v);
            brace = std::strcmp(v, "}") != 0;
            continue;
        }
        if (brace) {
            dxf_put_text(f, c, v);
            continue;
        }
        // A kept 420 is written only if the entity has no true colour of its own; otherwise the
        // record would hold two.
        if (c == 39 || c == 60 || c == 347 || c == 430 || c == 440 || (c == 420 && !true_colour))
            dxf_put_text(f, c, v);
    }
}

// Copies the kept groups from 1000 up. They come last in a record, so the callers write this after
// the entity's own groups and, for polylines and meshes, before the first VERTEX.
void dxf_write_entity_xdata(FILE *f, const EntityRecord *e)
{
    if (!e->preserved)
        return;
    const DxfGroupList &g = e->preserved->groups;
    bool skip_pedit = e->type == ENTITY_POLYLINE && e->fit;
    bool skipping = false;
    for (uint64_t i = 1; i < g.count; ++i) {
        int c = g.items[i].code;
        if (c < 1000)
            continue;
        // A 1001 opens the data of one application, and the skip lasts until the next 1001. A
        // polyline with fit data leaves out its old edit data, since write_polyline calls
        // pline_fit_write_xdata for it.
        if (c == 1001)
            skipping = skip_pedit && str_compare_nocase(g.items[i].value, "MIRELKAN_PEDIT") == 0;
        if (!skipping)
            dxf_put_text(f, c, g.items[i].value);
    }
}

void dxf_write_dimension_subclass(FILE *f, const char *type_name, int flags)
{
    // The low three bits hold the dimension type: flags of 32 give 0, a rotated dimension, while
    // 33 is an aligned one. An arc dimension has 40, whose low bits are 0 as well, but its type
    // name keeps it out.
    if (!std::strcmp(type_name, "DIMENSION") && (flags & 7) == 0)
        dxf_put_text(f, 100, "AcDbRotatedDimension");
    else if (!std::strcmp(type_name, "TEXT"))
        dxf_put_text(f, 100, "AcDbText");
}

// Entry point for one entity, choosing between three ways: from its kept groups, split into lines,
// or from its fields. write_mesh and write_text_lines call back into it with the pieces they make.
void dxf_write_entity_dispatch(FILE *f, const Drawing *d, const EntityRecord *e, uint64_t index)
{
    if (e->preserved && (e->preserved->verbatim || kept_only_type(e->type))) {
        dxf_write_kept_entity(f, d, e);
        return;
    }
    if (e->type == ENTITY_TEXT && std::strchr(e->text, '\n')) {
        write_text_lines(f, d, e, index);
        return;
    }
    dxf_write_entity(f, d, e, index);
    // Polylines and meshes are left out because they have put their extended data before the
    // vertices; written here it would follow SEQEND.
    if (e->preserved && e->type != ENTITY_POLYLINE && e->type != ENTITY_MESH)
        dxf_write_entity_xdata(f, e);
}

void dxf_write_entity(FILE *f, const Drawing *d, const EntityRecord *e, uint64_t index)
{
    const char *name = nullptr;
    switch (e->type) {
    case ENTITY_3DFACE:
        name = std::strcmp(e->name, "SOLID") == 0 ? "SOLID" : "3DFACE";
        // A TRACE reads as a solid and is written back as the TRACE it was.
        if (name[0] == 'S' && e->preserved && !std::strcmp(e->preserved->dxf_type, "TRACE"))
            name = "TRACE";
        break;
    case ENTITY_DIMENSION:
        name = e->side->dim_kind == 8 ? "ARC_DIMENSION" : "DIMENSION";
        break;
    case ENTITY_MESH:
        // No name means that the mesh is too large for one polyface, so no record may be opened
        // before write_mesh writes the faces.
        name = e->vertex_count > kDxfMeshPolyfaceLimit ? nullptr : "POLYLINE";
        break;
    case ENTITY_HATCH:
        // dxf_write_hatch gets the whole record to write, so neither name nor common groups are
        // put out for it here.
        dxf_write_hatch(f, d, e);
        return;
    default:
        if (kept_only_type(e->type)) {
            if (e->preserved)
                dxf_write_kept_entity(f, d, e);
            return;
        }
        name = entity_type_name(e->type);
        break;
    }
    if (e->type == ENTITY_MESH && !name) {
        write_mesh(f, d, e, index);
        return;
    }
    dxf_put_text(f, 0, name);
    dxf_write_common_groups(f, d, e);
    Vec3 ax, ay;
    switch (e->type) {
    case ENTITY_LINE:
        dxf_write_point(f, 10, e->p0);
        dxf_write_point(f, 11, e->p1);
        break;
    case ENTITY_POINT:
        dxf_write_point(f, 10, e->p0);
        break;
    case ENTITY_CIRCLE:
    case ENTITY_ARC:
        ocs_axes_from_normal(e->normal, &ax, &ay);
        dxf_write_point(f, 10, to_ocs(e->p0, ax, ay, e->normal));
        dxf_write_point(f, 210, e->normal);
        dxf_put_real(f, 40, e->radius);
        if (e->type == ENTITY_ARC) {
            // An arc in the file runs counter-clockwise from start to end, so a negative sweep
            // exchanges the two: start 90 degrees with sweep -30 is written as 60 to 90.
            double s = e->start_angle, t = e->start_angle + e->sweep;
            if (e->sweep < 0) {
                double k = s;
                s = t;
                t = k;
            }
            dxf_put_real(f, 50, s * kRadToDeg);
            dxf_put_real(f, 51, t * kRadToDeg);
        }
        break;
    case ENTITY_ELLIPSE: {
        dxf_write_point(f, 10, e->p0);
        dxf_write_point(f, 11, e->p1);
        // The plane follows from the two axis vectors; if they span none, +Z is written. The minor
        // axis goes out only as a ratio to the major one, so lengths 5 and 2 give 0.4, and the
        // parameters stay in radians.
        Vec3 n = vec3_cross(e->p1, e->p2);
        double nl = vec3_length(n);
        dxf_write_point(f, 210, nl > 1e-12 ? vec3_scale(1.0 / nl, n) : Vec3{0, 0, 1});
        double l1 = vec3_length(e->p1);
        dxf_put_real(f, 40, vec3_length(e->p2) / (l1 > 1e-12 ? l1 : 1e-12));
        dxf_put_real(f, 41, e->start_angle);
        dxf_put_real(f, 42, e->start_angle + e->sweep);
        break;
    }
    case ENTITY_TEXT:
        write_text(f, d, e);
        break;
    case ENTITY_INSERT:
        dxf_put_text(f, 2, e->name);
        // Group 66 announces attribute records after the INSERT, so it is repeated only when the
        // kept record had it.
        if (e->preserved && std::strcmp(dxf_groups_find(&e->preserved->groups, 66, ""), "1") == 0)
            dxf_put_int(f, 66, 1);
        ocs_axes_from_normal(e->normal, &ax, &ay);
        dxf_write_point(f, 10, to_ocs(e->p0, ax, ay, e->normal));
        dxf_write_point(f, 210, e->normal);
        dxf_put_real(f, 41, e->side->scale_x);
        dxf_put_real(f, 42, e->side->scale_y);
        dxf_put_real(f, 43, e->side->scale_z);
        dxf_put_real(f, 50, e->rotation);
        break;
    case ENTITY_3DFACE:
        write_face(f, e, std::strcmp(e->name, "SOLID") == 0);
        break;
    case ENTITY_DIMENSION:
        write_dimension(f, d, e, index);
        break;
    case ENTITY_POLYLINE:
        write_polyline(f, d, e);
        break;
    case ENTITY_MESH:
        write_mesh(f, d, e, index);
        break;
    case ENTITY_VIEWPORT:
        write_viewport(f, e);
        break;
    case ENTITY_IMAGE:
        write_image(f, e);
        break;
    case ENTITY_WIPEOUT:
        write_wipeout(f, e);
        break;
    default:
        break;
    }
}

void dxf_write_blocks_section(FILE *f, const Drawing *d)
{
    dxf_put_text(f, 0, "SECTION");
    dxf_put_text(f, 2, "BLOCKS");
    dxf_write_marker_blocks(f, d);
    // Entities in blocks are numbered on from the top-level ones: with 10 of those, a first block
    // of 3 gets 10 to 12 and the next block starts at 13. Every entity counts, not just
    // dimensions.
    uint64_t running = d->entities.count;
    for (uint64_t b = 0; b < d->block_count; ++b) {
        const BlockDefinition &blk = d->blocks[b];
        dxf_put_text(f, 0, "BLOCK");
        dxf_put_text(f, 8, "0");
        dxf_put_text(f, 2, blk.name);
        // Flag 1 marks an anonymous block, recognised by the leading asterisk of its name.
        dxf_put_int(f, 70, blk.name[0] == '*' ? 1 : 0);
        dxf_write_point(f, 10, blk.base_point);
        dxf_put_text(f, 3, blk.name);
        dxf_put_text(f, 1, "");
        for (uint64_t i = 0; i < blk.entities.count; ++i)
            dxf_write_entity_dispatch(f, d, &blk.entities.items[i], running++);
        dxf_put_text(f, 0, "ENDBLK");
        dxf_put_text(f, 8, "0");
    }
    // The blocks with the drawn form of the dimensions follow in passes of their own, since one
    // BLOCK can't be opened inside another.
    for (uint64_t i = 0; i < d->entities.count; ++i)
        if (d->entities.items[i].type == ENTITY_DIMENSION)
            dxf_write_dimension_block(f, d, &d->entities.items[i], i);
    // The count starts over and must advance exactly as in the loop above; a different number
    // would give the block a name that its dimension doesn't refer to.
    running = d->entities.count;
    for (uint64_t b = 0; b < d->block_count; ++b)
        for (uint64_t i = 0; i < d->blocks[b].entities.count; ++i, ++running)
            if (d->blocks[b].entities.items[i].type == ENTITY_DIMENSION)
                dxf_write_dimension_block(f, d, &d->blocks[b].entities.items[i], running);
    dxf_put_text(f, 0, "ENDSEC");
}

// Only top-level entities go here; those inside blocks are written within their BLOCK by
// dxf_write_blocks_section.
void dxf_write_entities_section(FILE *f, const Drawing *d)
{
    dxf_put_text(f, 0, "SECTION");
    dxf_put_text(f, 2, "ENTITIES");
    dxf_write_entity_list(f, d, &d->entities);
    dxf_put_text(f, 0, "ENDSEC");
}
