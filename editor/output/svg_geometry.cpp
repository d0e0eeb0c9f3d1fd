// SVG shapes to polylines: basic shapes, the path data grammar, elliptical arcs and Bézier
// curves flattened to 0.05 drawing unit.
#include "output/svg_import.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "model/file_op_guard.h"
#include "model/memory.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFlatness = 0.05;
constexpr int kCubicDepth = 16;
constexpr double kArcStepLimit = 65536;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

void transform(const double m[6], double x, double y, double *ox, double *oy)
{
    *ox = m[0] * x + m[2] * y + m[4];
    *oy = m[1] * x + m[3] * y + m[5];
}

bool attr_number(const char *attrs, const char *name, double *out, bool *present)
{
    char buf[128];
    const int r = svg_attribute(attrs, name, buf, sizeof buf);
    *present = r == 1;
    if (r < 0) return false;
    return svg_parse_coordinate(attrs, name, out);
}

bool path_data(SvgPolylineBuilder *b, const char *d);

}  // namespace

void svg_builder_init(SvgPolylineBuilder *b, EntityList *target, const double ctm[6], int32_t colour)
{
    std::memset(b, 0, sizeof *b);
    b->target = target;
    std::memcpy(b->ctm, ctm, sizeof b->ctm);
    b->colour = colour;
}

void svg_builder_free(SvgPolylineBuilder *b)
{
    std::free(b->vertices);
    b->vertices = nullptr;
    b->vertex_count = b->vertex_capacity = 0;
}

bool svg_add_point(SvgPolylineBuilder *b, double x, double y)
{
    if (!file_op_check(nullptr, 0)) return false;
    if (++b->points > kSvgElementPointLimit) return false;
    double tx, ty;
    transform(b->ctm, x, y, &tx, &ty);
    if (!std::isfinite(tx) || !std::isfinite(ty)) return false;
    if (b->vertex_count) {
        const Vertex4 &last = b->vertices[b->vertex_count - 1];
        if (std::hypot(tx - last.x, ty - last.y) < 1e-10) return true;
    }
    if (b->vertex_count == b->vertex_capacity) {
        b->vertex_capacity = b->vertex_capacity ? b->vertex_capacity * 2 : 16;
        b->vertices = static_cast<Vertex4 *>(mem_realloc_checked(b->vertices, b->vertex_capacity * sizeof(Vertex4)));
    }
    b->vertices[b->vertex_count++] = Vertex4{tx, ty, 0, 0};
    return true;
}

bool svg_flush_polyline(SvgPolylineBuilder *b, bool closed)
{
    const uint64_t n = b->vertex_count;
    b->vertex_count = 0;
    if (n < 2) return true;
    if (b->target->count >= kImportEntityLimit) return false;
    EntityRecord e = entity_init(ENTITY_POLYLINE, 0);
    e.colour = b->colour;
    e.closed = closed ? 1 : 0;
    entity_set_vertex_count(&e, n);
    std::memcpy(e.vertices, b->vertices, n * sizeof(Vertex4));
    entity_list_append_new(b->target, e);
    return true;
}

bool svg_arc_to(SvgPolylineBuilder *b, int large_arc, int sweep, double rx, double ry, double rotation_deg,
                double x1, double y1, double x2, double y2)
{
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (rx < 1e-12 || ry < 1e-12) return svg_add_point(b, x2, y2);
    if (std::hypot(x2 - x1, y2 - y1) < 1e-12) return true;
    const double phi = rotation_deg * kPi / 180, cp = std::cos(phi), sp = std::sin(phi);
    const double hx = (x1 - x2) / 2, hy = (y1 - y2) / 2;
    const double x1p = cp * hx + sp * hy, y1p = -sp * hx + cp * hy;
    const double L = x1p * x1p / (rx * rx) + y1p * y1p / (ry * ry);
    if (L > 1) {
        rx *= std::sqrt(L);
        ry *= std::sqrt(L);
    }
    const double D = ry * ry * x1p * x1p + rx * rx * y1p * y1p;
    if (!(D > 0)) return false;
    double k = std::sqrt(std::fmax((rx * rx * ry * ry - D) / D, 0));
    if (large_arc == sweep) k = -k;
    const double cxp = k * rx * y1p / ry, cyp = -k * ry * x1p / rx;
    const double cx = cp * cxp - sp * cyp + (x1 + x2) / 2, cy = sp * cxp + cp * cyp + (y1 + y2) / 2;
    const double t1 = std::atan2((y1p - cyp) / ry, (x1p - cxp) / rx);
    double dt = std::atan2((-y1p - cyp) / ry, (-x1p - cxp) / rx) - t1;
    if (sweep && dt < 0) dt += 2 * kPi;
    if (!sweep && dt > 0) dt -= 2 * kPi;
    const double *m = b->ctm;
    const double R = (std::hypot(m[0], m[1]) + std::hypot(m[2], m[3])) * std::fmax(rx, ry);
    const double step = R > kFlatness ? std::fmax(2 * std::acos(std::fmax(1 - kFlatness / R, -1.0)), 1e-4) : kPi / 8;
    double n = std::ceil(std::fabs(dt) / step);
    if (n < 1) n = 1;
    if (!std::isfinite(n) || n > kArcStepLimit) return false;
    const int steps = (int)n;
    for (int i = 1; i <= steps; ++i) {
        const double t = t1 + i * dt / steps, ct = std::cos(t), st = std::sin(t);
        if (!svg_add_point(b, cx + rx * ct * cp - ry * st * sp, cy + rx * ct * sp + ry * st * cp)) return false;
    }
    return true;
}

bool svg_cubic_to(SvgPolylineBuilder *b, int depth, const double p0[2], const double p1[2], const double p2[2],
                  const double p3[2])
{
    double T[4][2];
    const double *P[4] = {p0, p1, p2, p3};
    for (int i = 0; i < 4; ++i) transform(b->ctm, P[i][0], P[i][1], &T[i][0], &T[i][1]);
    const double dx = T[3][0] - T[0][0], dy = T[3][1] - T[0][1], dd = dx * dx + dy * dy;
    double worst = 0;
    for (int i = 1; i <= 2; ++i) {
        const double vx = T[i][0] - T[0][0], vy = T[i][1] - T[0][1];
        double t = dd > 0 ? (vx * dx + vy * dy) / dd : 0;
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        worst = std::fmax(worst, std::hypot(vx - t * dx, vy - t * dy));
    }
    if (!std::isfinite(worst)) return false;
    if (worst <= kFlatness || depth >= kCubicDepth) return svg_add_point(b, p3[0], p3[1]);
    double a[2], bb[2], c[2], ab[2], bc[2], m[2];
    for (int k = 0; k < 2; ++k) {
        a[k] = (p0[k] + p1[k]) / 2;
        bb[k] = (p1[k] + p2[k]) / 2;
        c[k] = (p2[k] + p3[k]) / 2;
        ab[k] = (a[k] + bb[k]) / 2;
        bc[k] = (bb[k] + c[k]) / 2;
        m[k] = (ab[k] + bc[k]) / 2;
    }
    return svg_cubic_to(b, depth + 1, p0, a, ab, m) && svg_cubic_to(b, depth + 1, m, bc, c, p3);
}

namespace {

bool shape_rect(SvgPolylineBuilder *b, const char *attrs)
{
    double x, y, w, h, rx, ry;
    bool px, py, pw, ph, prx, pry;
    if (!attr_number(attrs, "x", &x, &px) || !attr_number(attrs, "y", &y, &py) ||
        !attr_number(attrs, "width", &w, &pw) || !attr_number(attrs, "height", &h, &ph) ||
        !attr_number(attrs, "rx", &rx, &prx) || !attr_number(attrs, "ry", &ry, &pry))
        return false;
    if (w < 0 || h < 0 || rx < 0 || ry < 0) return false;
    if (w == 0 || h == 0) return true;
    if (!prx) rx = ry;
    if (!pry) ry = rx;
    rx = std::fmin(rx, w / 2);
    ry = std::fmin(ry, h / 2);
    if (rx > 0 && ry > 0) {
        const double pts[8][2] = {{x + rx, y},         {x + w - rx, y},     {x + w, y + ry}, {x + w, y + h - ry},
                                  {x + w - rx, y + h}, {x + rx, y + h},     {x, y + h - ry}, {x, y + ry}};
        if (!svg_add_point(b, pts[0][0], pts[0][1])) return false;
        for (int i = 1; i < 8; i += 2) {
            if (!svg_add_point(b, pts[i][0], pts[i][1])) return false;
            const double *to = pts[(i + 1) % 8];
            if (!svg_arc_to(b, 0, 1, rx, ry, 0, pts[i][0], pts[i][1], to[0], to[1])) return false;
        }
    } else {
        if (!svg_add_point(b, x, y) || !svg_add_point(b, x + w, y) || !svg_add_point(b, x + w, y + h) ||
            !svg_add_point(b, x, y + h))
            return false;
    }
    return svg_flush_polyline(b, true);
}

bool shape_ellipse(SvgPolylineBuilder *b, const char *attrs, bool circle)
{
    double cx, cy, rx, ry;
    bool p;
    if (!attr_number(attrs, "cx", &cx, &p) || !attr_number(attrs, "cy", &cy, &p)) return false;
    if (circle) {
        if (!attr_number(attrs, "r", &rx, &p)) return false;
        ry = rx;
    } else if (!attr_number(attrs, "rx", &rx, &p) || !attr_number(attrs, "ry", &ry, &p)) {
        return false;
    }
    if (rx < 0 || ry < 0) return false;
    if (rx == 0 || ry == 0) return true;
    return svg_add_point(b, cx + rx, cy) && svg_arc_to(b, 0, 1, rx, ry, 0, cx + rx, cy, cx - rx, cy) &&
           svg_arc_to(b, 0, 1, rx, ry, 0, cx - rx, cy, cx + rx, cy) && svg_flush_polyline(b, true);
}

// The value of "d" or "points" in a heap buffer of 1 MiB; false when absent or malformed.
char *long_value(const char *attrs, const char *name)
{
    char *buf = static_cast<char *>(mem_alloc_checked(kSvgPathDataSize));
    if (svg_attribute(attrs, name, buf, kSvgPathDataSize) != 1) {
        std::free(buf);
        return nullptr;
    }
    return buf;
}

bool shape_points(SvgPolylineBuilder *b, const char *attrs, bool closed)
{
    char *v = long_value(attrs, "points");
    if (!v) return false;
    const char *c = v;
    bool ok = true;
    for (;;) {
        while (is_space(*c) || *c == ',') ++c;
        if (!*c) break;
        double x, y;
        if (!svg_parse_number(&c, &x) || !svg_parse_number(&c, &y) || !svg_add_point(b, x, y)) {
            ok = false;
            break;
        }
    }
    std::free(v);
    return ok && svg_flush_polyline(b, closed);
}

int path_arg_count(char cmd)
{
    switch (cmd) {
    case 'H': case 'V': return 1;
    case 'M': case 'L': case 'T': return 2;
    case 'S': case 'Q': return 4;
    case 'C': return 6;
    case 'A': return 7;
    default: return 0;
    }
}

bool path_data(SvgPolylineBuilder *b, const char *d)
{
    const char *c = d;
    char prev = 0;           // remembered command (upper case), 0 none
    bool relative = false;
    bool had_move = false;
    double cur[2] = {0, 0}, start[2] = {0, 0}, ctrl[2] = {0, 0};
    char last_kind = 0;      // the previous command, for S and T reflections
    for (;;) {
        while (is_space(*c) || *c == ',') ++c;
        if (!*c) return had_move && svg_flush_polyline(b, false);
        char cmd;
        if ((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z')) {
            const char up = (char)(*c & ~0x20);
            if (!std::strchr("MLHVCSQTAZ", up)) return false;
            relative = *c >= 'a';
            cmd = up;
            ++c;
        } else {
            if (!prev) return false;
            cmd = prev;
        }
        if (!had_move && cmd != 'M') return false;
        if (cmd == 'Z') {
            if (!svg_flush_polyline(b, true)) return false;
            cur[0] = start[0];
            cur[1] = start[1];
            prev = 0;
            last_kind = 'Z';
            continue;
        }
        double v[7];
        const int n = path_arg_count(cmd);
        for (int i = 0; i < n; ++i)
            if (!svg_parse_number(&c, &v[i])) return false;
        const double ox = relative ? cur[0] : 0, oy = relative ? cur[1] : 0;
        if (cmd == 'M') {
            if (!svg_flush_polyline(b, false)) return false;
            cur[0] = v[0] + ox;
            cur[1] = v[1] + oy;
            start[0] = cur[0];
            start[1] = cur[1];
            if (!svg_add_point(b, cur[0], cur[1])) return false;
            had_move = true;
            prev = 'L';
            last_kind = 'M';
            continue;
        }
        if (b->vertex_count == 0 && !svg_add_point(b, cur[0], cur[1])) return false;
        double end[2];
        switch (cmd) {
        case 'L':
        case 'T':
            end[0] = v[0] + ox;
            end[1] = v[1] + oy;
            break;
        case 'H':
            end[0] = v[0] + ox;
            end[1] = cur[1];
            break;
        case 'V':
            end[0] = cur[0];
            end[1] = v[0] + oy;
            break;
        case 'C':
            end[0] = v[4] + ox;
            end[1] = v[5] + oy;
            break;
        case 'S':
        case 'Q':
            end[0] = v[2] + ox;
            end[1] = v[3] + oy;
            break;
        default:  // A
            end[0] = v[5] + ox;
            end[1] = v[6] + oy;
            break;
        }
        bool ok = true;
        if (cmd == 'L' || cmd == 'H' || cmd == 'V') {
            ok = svg_add_point(b, end[0], end[1]);
        } else if (cmd == 'C' || cmd == 'S') {
            double c1[2], c2[2];
            if (cmd == 'C') {
                c1[0] = v[0] + ox;
                c1[1] = v[1] + oy;
                c2[0] = v[2] + ox;
                c2[1] = v[3] + oy;
            } else {
                const bool reflect = last_kind == 'C' || last_kind == 'S';
                c1[0] = reflect ? 2 * cur[0] - ctrl[0] : cur[0];
                c1[1] = reflect ? 2 * cur[1] - ctrl[1] : cur[1];
                c2[0] = v[0] + ox;
                c2[1] = v[1] + oy;
            }
            ok = svg_cubic_to(b, 0, cur, c1, c2, end);
            ctrl[0] = c2[0];
            ctrl[1] = c2[1];
        } else if (cmd == 'Q' || cmd == 'T') {
            double q[2];
            if (cmd == 'Q') {
                q[0] = v[0] + ox;
                q[1] = v[1] + oy;
            } else {
                const bool reflect = last_kind == 'Q' || last_kind == 'T';
                q[0] = reflect ? 2 * cur[0] - ctrl[0] : cur[0];
                q[1] = reflect ? 2 * cur[1] - ctrl[1] : cur[1];
            }
            const double c1[2] = {cur[0] + 2.0 / 3 * (q[0] - cur[0]), cur[1] + 2.0 / 3 * (q[1] - cur[1])};
            const double c2[2] = {end[0] + 2.0 / 3 * (q[0] - end[0]), end[1] + 2.0 / 3 * (q[1] - end[1])};
            ok = svg_cubic_to(b, 0, cur, c1, c2, end);
            ctrl[0] = q[0];
            ctrl[1] = q[1];
        } else {
            if ((v[3] != 0 && v[3] != 1) || (v[4] != 0 && v[4] != 1)) return false;
            ok = svg_arc_to(b, (int)v[3], (int)v[4], v[0], v[1], v[2], cur[0], cur[1], end[0], end[1]);
        }
        if (!ok) return false;
        cur[0] = end[0];
        cur[1] = end[1];
        prev = cmd;
        last_kind = cmd;
    }
}

}  // namespace

bool svg_import_shape(const char *element, const char *attrs, const double ctm[6], int32_t colour,
                      EntityList *target)
{
    SvgPolylineBuilder b;
    svg_builder_init(&b, target, ctm, colour);
    bool ok = false;
    if (!std::strcmp(element, "line")) {
        double v[4];
        bool p;
        ok = attr_number(attrs, "x1", &v[0], &p) && attr_number(attrs, "y1", &v[1], &p) &&
             attr_number(attrs, "x2", &v[2], &p) && attr_number(attrs, "y2", &v[3], &p) &&
             svg_add_point(&b, v[0], v[1]) && svg_add_point(&b, v[2], v[3]) && svg_flush_polyline(&b, false);
    } else if (!std::strcmp(element, "rect")) {
        ok = shape_rect(&b, attrs);
    } else if (!std::strcmp(element, "circle") || !std::strcmp(element, "ellipse")) {
        ok = shape_ellipse(&b, attrs, element[0] == 'c');
    } else if (!std::strcmp(element, "polyline") || !std::strcmp(element, "polygon")) {
        ok = shape_points(&b, attrs, element[4] == 'g');
    } else if (!std::strcmp(element, "path")) {
        char *d = long_value(attrs, "d");
        ok = d && path_data(&b, d);
        std::free(d);
    }
    svg_builder_free(&b);
    return ok;
}
