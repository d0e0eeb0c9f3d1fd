// What the walk draws for each entity type: strokes, conics, polylines with widths and bulges,
// texts, faces, meshes, hatches, kept sub-entities, rays, images and wipeouts.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "model/dim_draw.h"
#include "model/hatch_data.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/pline_fit.h"
#include "model/text_style.h"
#include "modules/module_store.h"
#include "model/pline_fit_ops.h"
#include "output/viewport.h"
#include "view/pick.h"
#include "view/qora_overlay.h"
#include "view/render_walk.h"
#include "view/stroke.h"

namespace {

void stroke(RenderSink *sink, int32_t colour, uint8_t selected, uint64_t index, const Xform &x, Vec3 a, Vec3 b)
{
    sink_stroke_segment(sink, colour, selected, index, x, a, b);
}

Vec3 vertex_point(const Vertex4 &v)
{
    return Vec3{v.x, v.y, v.z};
}

// The map (x, y, z) -> x X + y Y + z N of an object coordinate system.
Xform ocs_xform(Vec3 xa, Vec3 ya, Vec3 n)
{
    Xform o{};
    o.m[0] = xa.x; o.m[1] = xa.y; o.m[10] = xa.z;
    o.m[2] = ya.x; o.m[3] = ya.y; o.m[11] = ya.z;
    o.m[8] = n.x;  o.m[9] = n.y;  o.m[6] = n.z;
    return o;
}

// A bulge arc drawn in the plane of its normal: an ellipse record whose axes are the OCS axes.
void draw_bulge_arc(RenderSink *sink, const EntityRecord &arc, int32_t colour, uint8_t selected, uint64_t index,
                    const Xform &x)
{
    Vec3 xa, ya;
    ocs_axes_from_normal(arc.normal, &xa, &ya);
    EntityRecord conic = arc;
    conic.type = ENTITY_ELLIPSE;
    conic.p1 = vec3_scale(arc.radius, xa);
    conic.p2 = vec3_scale(arc.radius, ya);
    sink_draw_conic(sink, &conic, colour, selected, index, x);
}

void fill_quad_triangle(RenderSink *sink, int32_t colour, uint8_t selected, const Xform &x, Vec3 a, Vec3 b, Vec3 c)
{
    Vec3 ta = xform_apply(&x, a), tb = xform_apply(&x, b), tc = xform_apply(&x, c);
    if (sink->on_fill_triangle)
        sink->on_fill_triangle(colour, selected, sink->user, ta, tb, tc);
    else if (sink->on_triangle)
        sink_emit_triangle(sink, colour, selected, ta, tb, tc);
}

// One polyline segment with a start or end width: a band of quads with caps, solid.
void draw_wide_segment(const EntityRecord *e, RenderSink *sink, int32_t colour, uint8_t selected, uint64_t index,
                       const Xform &x, const Vertex4 &va, const Vertex4 &vb, double w0, double w1)
{
    Vec3 xa, ya;
    ocs_axes_from_normal(e->normal, &xa, &ya);
    Vec3 n = vec3_cross(xa, ya);
    Vec3 pa = vertex_point(va), pb = vertex_point(vb);
    Vertex4 a{vec3_dot(pa, xa), vec3_dot(pa, ya), vec3_dot(pa, n), va.w};
    Vertex4 b{vec3_dot(pb, xa), vec3_dot(pb, ya), vec3_dot(pb, n), 0};
    Xform ocs = ocs_xform(xa, ya, n);
    Xform seg = xform_compose(&x, &ocs);
    EntityRecord arc;
    bool is_arc = arc_from_bulge(&arc, a, b);
    int32_t steps = 1;
    if (is_arc) {
        double s = std::ceil(std::fabs(arc.sweep) * 32);
        if (!(s >= 1))
            return;
        steps = s > 256 ? 256 : (int32_t)s;
    }
    if (sink->on_segment == pick_sink_segment) {
        if (is_arc)
            sink_draw_conic(sink, &arc, colour, selected, index, seg);
        else
            stroke(sink, colour, selected, index, seg, Vec3{a.x, a.y, a.z}, Vec3{b.x, b.y, b.z});
    }
    Vec3 prev_l{}, prev_r{};
    for (int32_t m = 0; m <= steps; m++) {
        double t = (double)m / steps;
        double h = (w0 + (w1 - w0) * t) * 0.5;
        Vec3 p, d;
        if (is_arc) {
            double u = arc.start_angle + t * arc.sweep;
            p = Vec3{arc.p0.x + arc.radius * std::cos(u), arc.p0.y + arc.radius * std::sin(u), arc.p0.z};
            d = arc.sweep > 0 ? Vec3{-std::sin(u), std::cos(u), 0} : Vec3{std::sin(u), -std::cos(u), 0};
        } else {
            p = Vec3{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
            d = Vec3{b.x - a.x, b.y - a.y, 0};
        }
        double len = std::hypot(d.x, d.y);
        Vec3 o = len > 1e-12 ? Vec3{-d.y * h / len, d.x * h / len, 0} : Vec3{h, 0, 0};
        Vec3 l = vec3_add(p, o), r = vec3_sub(p, o);
        if (m == 0) {
            stroke(sink, colour, selected, index, seg, l, r);
        } else {
            fill_quad_triangle(sink, colour, selected, seg, prev_l, prev_r, r);
            fill_quad_triangle(sink, colour, selected, seg, prev_l, r, l);
            stroke(sink, colour, selected, index, seg, prev_l, l);
            stroke(sink, colour, selected, index, seg, prev_r, r);
        }
        prev_l = l;
        prev_r = r;
    }
    stroke(sink, colour, selected, index, seg, prev_l, prev_r);
}

void draw_leader_arrow(const Drawing *d, const EntityRecord *e, RenderSink *sink, int32_t colour, uint8_t selected,
                       uint64_t index, const Xform &x)
{
    if (d->dim_style_count <= 0)
        return;
    int32_t s = style_lookup(d, e->style, true);
    const StyleRecord *style = &d->dim_styles[s >= 0 ? s : 0];
    int32_t kind = style->leader_arrow_kind >= 0 ? style->leader_arrow_kind : style->arrow_kind;
    Vec3 tip = vertex_point(e->vertices[0]), from = vertex_point(e->vertices[1]);
    double z = e->text_height > 0 ? e->text_height : style->size * style->overall_scale;
    double size = 0.4 * vec3_distance(tip, from);
    if (z < size)
        size = z;
    dim_draw_arrow(sink, colour, selected, index, kind, size, &x, tip, from, e->normal);
}

void draw_polyline(RenderWalk *walk, const EntityRecord *e, int32_t colour, uint8_t selected, uint64_t index,
                   const Xform &x)
{
    RenderSink *sink = walk->sink;
    double tp = sink->reduce_pixel_tolerance > 0 ? sink->reduce_pixel_tolerance : 0.5;
    double s = std::fmax(std::hypot(x.m[0], x.m[1]), std::hypot(x.m[2], x.m[3]));
    double tol = tp / std::fmax(s * sink->pixels_per_unit, 1e-9);
    uint64_t count = 0;
    uint64_t *kept = pline_display_reduce(e, &count, tol);
    bool restart_pattern = e->fit && !e->fit->linetype_generation;
    for (uint64_t k = 0; k + 1 < count; k++) {
        uint64_t i = kept[k], j = kept[k + 1];
        const Vertex4 &va = e->vertices[i], &vb = e->vertices[j];
        if (restart_pattern)
            sink->dash_phase = 0;
        double w0 = 0, w1 = 0;
        pline_segment_width(e, i, &w0, &w1);
        if (w0 > 0 || w1 > 0) {
            const LinetypeRecord *pattern = sink->linetype;
            sink->linetype = nullptr;
            draw_wide_segment(e, sink, colour, selected, index, x, va, vb, w0, w1);
            sink->linetype = pattern;
            continue;
        }
        EntityRecord arc;
        if (std::fabs(va.w) >= 1e-10 && arc_from_bulge_ocs(&arc, va, vb, e->normal))
            draw_bulge_arc(sink, arc, colour, selected, index, x);
        else
            stroke(sink, colour, selected, index, x, vertex_point(va), vertex_point(vb));
    }
    std::free(kept);
    if (e->type == ENTITY_LEADER && e->vertex_count > 1)
        draw_leader_arrow(walk->drawing, e, sink, colour, selected, index, x);
}

bool is_analysis_text(RenderWalk *walk, const EntityRecord *e, uint64_t index, int32_t depth)
{
    const Drawing *d = walk->drawing;
    int32_t layer = e->layer;
    if (layer < 0 || (uint64_t)layer >= d->layer_count)
        layer = 0;
    if (d->layer_count && std::strncmp(d->layers[layer].name, "QORA_", 5) == 0)
        return true;
    if (depth > 0 && index < d->entities.count) {
        const EntityRecord *top = &d->entities.items[index];
        return top->type == ENTITY_INSERT && std::strncmp(top->name, "QORA_", 5) == 0;
    }
    return false;
}

void draw_text(RenderWalk *walk, const EntityRecord *e, int32_t colour, uint8_t selected, uint64_t index,
               const Xform &x, int32_t depth)
{
    RenderSink *sink = walk->sink;
    if (!sink->on_text)
        return;
    if (!is_analysis_text(walk, e, index, depth)) {
        sink->on_text(e, colour, selected, index, sink->user, x);
        return;
    }
    if (sink->qora_text_height <= 0)
        sink->qora_text_height = store_read_number("org.mirelkan.qora", "QORATEXTHEIGHT", 1);
    Vec3 v = vec3_length(e->p2) > 0.5 ? e->p2 : Vec3{0, 1, 0};
    double s = vec3_length(xform_apply_vector(&x, v));
    // A shallow copy is enough: on_text only reads it and the walk owns nothing of it.
    EntityRecord copy = *e;
    entity_set_name(&copy, "$QORA");
    copy.text_height = sink->qora_text_height / std::fmax(s, 1e-12);
    sink->on_text(&copy, colour, selected, index, sink->user, x);
}

void draw_face_fan(RenderSink *sink, const EntityRecord *e, int32_t colour, uint8_t selected, const Xform &x)
{
    if ((!sink->on_triangle && !sink->on_lit_triangle) || e->vertex_count <= 2)
        return;
    Vec3 a = xform_apply(&x, vertex_point(e->vertices[0]));
    for (uint64_t k = 2; k < e->vertex_count; k++)
        sink_emit_triangle(sink, colour, selected, a, xform_apply(&x, vertex_point(e->vertices[k - 1])),
                           xform_apply(&x, vertex_point(e->vertices[k])));
}

void draw_face(RenderSink *sink, const EntityRecord *e, int32_t colour, uint8_t selected, uint64_t index,
               const Xform &x)
{
    draw_face_fan(sink, e, colour, selected, x);
    if (sink->shaded)
        return;
    uint64_t n = e->vertex_count;
    for (uint64_t k = 0; k < n; k++)
        if (e->vertices[k].w >= 0)
            stroke(sink, colour, selected, index, x, vertex_point(e->vertices[k]),
                   vertex_point(e->vertices[(k + 1) % n]));
}

void draw_mesh(RenderSink *sink, const EntityRecord *e, int32_t colour, uint8_t selected, uint64_t index,
               const Xform &x)
{
    uint64_t triangles = e->vertex_count / 3;
    if (sink->on_triangle || sink->on_lit_triangle) {
        if (e->vertex_count < 3)
            return;
        for (uint64_t t = 0; t < triangles; t++) {
            const Vertex4 *v = &e->vertices[3 * t];
            sink_emit_triangle(sink, colour, selected, xform_apply(&x, vertex_point(v[0])),
                               xform_apply(&x, vertex_point(v[1])), xform_apply(&x, vertex_point(v[2])));
        }
    }
    if (sink->shaded)
        return;
    for (uint64_t t = 0; t < triangles; t++) {
        const Vertex4 *v = &e->vertices[3 * t];
        for (int j = 0; j < 3; j++)
            if (v[j].w >= 0)
                stroke(sink, colour, selected, index, x, vertex_point(v[j]), vertex_point(v[(j + 1) % 3]));
    }
}

void draw_hatch(RenderSink *sink, const EntityRecord *e, int32_t colour, uint8_t selected, uint64_t index,
                const Xform &x)
{
    const HatchData *h = e->hatch;
    if (!h)
        return;
    for (uint64_t i = 0; i < h->display.count; i++) {
        const EntityRecord *p = &h->display.items[i];
        if (p->type == ENTITY_LINE) {
            stroke(sink, colour, selected, index, x, p->p0, p->p1);
        } else if (p->type == ENTITY_3DFACE) {
            draw_face_fan(sink, p, colour, selected, x);
            if (sink->plotting && h->solid)
                continue;
            for (uint64_t k = 0; k < p->vertex_count; k++)
                stroke(sink, colour, selected, index, x, vertex_point(p->vertices[k]),
                       vertex_point(p->vertices[(k + 1) % p->vertex_count]));
        }
    }
}

// Release markers of an analysis member and the line shortened to stop at them.
void draw_line(RenderWalk *walk, const EntityRecord *e, int32_t colour, uint8_t selected, uint64_t index,
               const Xform &x, int32_t depth)
{
    RenderSink *sink = walk->sink;
    int32_t start_code = 0, end_code = 0;
    if (qora_member_releases(e, &start_code, &end_code) && (start_code != 0 || end_code != 0)) {
        Vec3 dv = vec3_sub(e->p1, e->p0);
        double length = vec3_length(dv);
        if (length >= 1e-10) {
            Vec3 fx = vec3_scale(1.0 / length, dv);
            Vec3 ref = std::fabs(fx.z) > 0.999 ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
            Vec3 fy = vec3_cross(ref, fx);
            fy = vec3_scale(1.0 / vec3_length(fy), fy);
            Vec3 fz = vec3_cross(fx, fy);
            double rr = std::fmin(0.125 * length, std::fmax(length / 100, 0.5));
            const LinetypeRecord *pattern = sink->linetype;
            sink->linetype = nullptr;
            if (start_code != 0)
                sink_draw_marker_circles(sink, start_code, colour, selected, index, rr, x,
                                         vec3_add(e->p0, vec3_scale(rr, fx)), fx, fy, fz);
            if (end_code != 0)
                sink_draw_marker_circles(sink, end_code, colour, selected, index, rr, x,
                                         vec3_sub(e->p1, vec3_scale(rr, fx)), fx, fy, fz);
            sink->linetype = pattern;
            Vec3 a = start_code ? vec3_add(e->p0, vec3_scale(2 * rr, fx)) : e->p0;
            Vec3 b = end_code ? vec3_sub(e->p1, vec3_scale(2 * rr, fx)) : e->p1;
            stroke(sink, colour, selected, index, x, a, b);
        }
    } else {
        stroke(sink, colour, selected, index, x, e->p0, e->p1);
    }
    if (depth == 0 && !sink->query_only) {
        // The nodal loads are read once for the walk, not once per LINE.
        if (!sink->qora_nodal_loads && !walk->nodal_loads)
            sink->qora_nodal_loads = walk->nodal_loads = qora_nodal_loads_read(walk->drawing);
        qora_draw_member(walk->drawing, e, sink, colour, selected, index, x);
    }
}

}  // namespace

void render_entity_by_type(RenderWalk *walk, const EntityRecord *e, int32_t colour, uint8_t selected,
                           uint64_t index, const Xform &x, int32_t depth)
{
    RenderSink *sink = walk->sink;
    const Drawing *d = walk->drawing;
    switch (e->type) {
    case ENTITY_LINE:
        draw_line(walk, e, colour, selected, index, x, depth);
        break;
    case ENTITY_CIRCLE:
    case ENTITY_ARC:
    case ENTITY_ELLIPSE:
        sink_draw_conic(sink, e, colour, selected, index, x);
        break;
    case ENTITY_POLYLINE:
    case ENTITY_LEADER:
        draw_polyline(walk, e, colour, selected, index, x);
        break;
    case ENTITY_TEXT:
    case ENTITY_ATTRIB:
    case ENTITY_ATTDEF:
        draw_text(walk, e, colour, selected, index, x, depth);
        break;
    case ENTITY_POINT: {
        double h = 2.0 / std::fmax(sink->pixels_per_unit, 1e-9);
        Vec3 p = e->p0;
        stroke(sink, colour, selected, index, x, Vec3{p.x - h, p.y, p.z}, Vec3{p.x + h, p.y, p.z});
        stroke(sink, colour, selected, index, x, Vec3{p.x, p.y - h, p.z}, Vec3{p.x, p.y + h, p.z});
        break;
    }
    case ENTITY_DIMENSION:
        if (e->side->dim_kind == 0)
            render_linear_dimension(d, e, sink, colour, selected, index, x);
        else
            dim_draw(d, e, sink, colour, selected, index, &x);
        break;
    case ENTITY_3DFACE:
        draw_face(sink, e, colour, selected, index, x);
        break;
    case ENTITY_MESH:
        draw_mesh(sink, e, colour, selected, index, x);
        break;
    case ENTITY_HATCH:
        draw_hatch(sink, e, colour, selected, index, x);
        break;
    case ENTITY_SPLINE:
    case ENTITY_MTEXT:
    case ENTITY_PROXY:
        if (e->preserved && e->preserved->owned_entities.count > 0)
            render_walk_list(walk, &e->preserved->owned_entities, colour, selected, index, x, depth + 1);
        break;
    case ENTITY_RAY:
    case ENTITY_XLINE: {
        Vec3 dir = e->p1;
        double len = vec3_length(dir);
        Vec3 ext = len > 1e-12 ? vec3_scale(1000.0 / len, dir) : Vec3{1000, 0, 0};
        Vec3 from = e->type == ENTITY_RAY ? e->p0 : vec3_sub(e->p0, ext);
        stroke(sink, colour, selected, index, x, from, vec3_add(e->p0, ext));
        break;
    }
    case ENTITY_VIEWPORT:
        viewport_draw(d, e, sink, colour, selected, index, x);
        break;
    case ENTITY_IMAGE:
        if (sink->on_image) {
            sink->on_image(e, colour, selected, index, sink->user, x);
        } else {
            Vec3 c0 = e->p0, c1 = vec3_add(e->p0, e->p1);
            Vec3 c2 = vec3_add(c1, e->p2), c3 = vec3_add(e->p0, e->p2);
            stroke(sink, colour, selected, index, x, c0, c1);
            stroke(sink, colour, selected, index, x, c1, c2);
            stroke(sink, colour, selected, index, x, c2, c3);
            stroke(sink, colour, selected, index, x, c3, c0);
        }
        break;
    case ENTITY_WIPEOUT:
        if (sink->on_polygon) {
            sink->on_polygon(e, colour, selected, index, sink->user, x);
        } else {
            uint64_t n = e->vertex_count;
            for (uint64_t k = 0; k < n; k++)
                stroke(sink, colour, selected, index, x, vertex_point(e->vertices[k]),
                       vertex_point(e->vertices[(k + 1) % n]));
        }
        break;
    default:
        break;
    }
}
