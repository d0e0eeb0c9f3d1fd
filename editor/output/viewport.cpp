// Paper-space viewports: the frame, the view mapping of model space into paper space and the
// clip sink that clips what the walk of model space draws to the frame.
#include "output/viewport.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "model/cxf_font.h"
#include "model/geometry.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/style_record.h"
#include "model/text_style.h"
#include "view/render_walk.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

Vec3 to_output(const ViewportClip *c, Vec3 p)
{
    return xform_apply(&c->outer_xform, p);
}

// The paper-space segment clipped to the frame, or false when nothing is left.
bool clip_segment(const ViewportClip *c, Vec3 *a, Vec3 *b)
{
    const double dx = b->x - a->x, dy = b->y - a->y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a->x - c->xmin, c->xmax - a->x, a->y - c->ymin, c->ymax - a->y};
    double t0 = 0, t1 = 1;
    for (int i = 0; i < 4; ++i) {
        if (std::fabs(p[i]) < 1e-14) {
            if (q[i] < 0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0) {
            if (r > t1) return false;
            if (r > t0) t0 = r;
        } else {
            if (r < t0) return false;
            if (r < t1) t1 = r;
        }
    }
    const Vec3 p0 = *a, d = vec3_sub(*b, *a);
    *a = vec3_add(p0, vec3_scale(t0, d));
    *b = vec3_add(p0, vec3_scale(t1, d));
    return true;
}

// One Sutherland-Hodgman pass against an edge: keep points with side(v) >= 0.
int clip_polygon_edge(const Vec3 *in, int n, Vec3 *out, int axis, double bound, double sign)
{
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const Vec3 &cur = in[i], &nxt = in[(i + 1) % n];
        const double vc = axis == 0 ? cur.x : cur.y, vn = axis == 0 ? nxt.x : nxt.y;
        const double sc = sign * (vc - bound), sn = sign * (vn - bound);
        if (sc >= 0) out[m++] = cur;
        if ((sc >= 0) != (sn >= 0)) {
            const double t = sc / (sc - sn);
            out[m++] = vec3_add(cur, vec3_scale(t, vec3_sub(nxt, cur)));
        }
    }
    return m;
}

// A text's glyph strokes mapped straight into paper space: paper = origin + x u + y v.
struct TextStroke {
    ViewportClip *clip;
    Vec3 origin, u, v;
    int32_t colour;
};

void clip_text_stroke(int32_t, uint8_t, uint64_t, void *user, Vec3 a, Vec3 b)
{
    TextStroke *t = static_cast<TextStroke *>(user);
    ViewportClip *c = t->clip;
    Vec3 pa{t->origin.x + a.x * t->u.x + a.y * t->v.x, t->origin.y + a.x * t->u.y + a.y * t->v.y, t->origin.z};
    Vec3 pb{t->origin.x + b.x * t->u.x + b.y * t->v.x, t->origin.y + b.x * t->u.y + b.y * t->v.y, t->origin.z};
    if (!clip_segment(c, &pa, &pb)) return;
    RenderSink *o = c->outer;
    if (o->on_segment) o->on_segment(t->colour, c->selected, c->index, o->user, to_output(c, pa), to_output(c, pb));
}

// The linear part of the view mapping.
Vec3 project_vector(const ViewportClip *c, Vec3 d)
{
    const double *m = c->map;
    return Vec3{m[0] * d.x + m[1] * d.y + m[2] * d.z, m[4] * d.x + m[5] * d.y + m[6] * d.z, 0};
}

// Switches off, in the layer copy, every layer that a group 331 of the viewport freezes.
void freeze_viewport_layers(const Drawing *d, const EntityRecord *vp, LayerRecord *layers)
{
    if (!vp->preserved) return;
    const DxfGroupList &g = vp->preserved->groups;
    for (uint64_t i = 0; i < g.count; ++i) {
        if (g.items[i].code != 331) continue;
        const uint64_t h = dxf_handle_parse(g.items[i].value);
        for (uint64_t k = 0; k < d->kept_count; ++k) {
            const KeptRecord &r = d->kept_records[k];
            if (std::strcmp(r.section, "TABLES") != 0 || str_compare_nocase(r.table, "LAYER") != 0) continue;
            if (!r.groups.count || std::strcmp(r.groups.items[0].value, "LAYER") != 0) continue;
            if (dxf_handle_parse(dxf_groups_find(&r.groups, 5, "0")) != h) continue;
            const int32_t layer = layer_lookup(d, dxf_groups_find(&r.groups, 2, ""));
            if (layer >= 0) layers[layer].on = 0;
            break;
        }
    }
}

}  // namespace

Vec3 viewport_project(const ViewportClip *c, Vec3 p)
{
    const double *m = c->map;
    return Vec3{m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                c->viewport->p0.z};
}

void viewport_clip_segment(int32_t colour, uint8_t, uint64_t, void *user, Vec3 a, Vec3 b)
{
    ViewportClip *c = static_cast<ViewportClip *>(user);
    Vec3 pa = viewport_project(c, a), pb = viewport_project(c, b);
    if (!clip_segment(c, &pa, &pb)) return;
    RenderSink *o = c->outer;
    if (o->on_segment) o->on_segment(colour, c->selected, c->index, o->user, to_output(c, pa), to_output(c, pb));
}

void viewport_clip_text(const EntityRecord *e, int32_t colour, uint8_t, uint64_t, void *user, Xform xform)
{
    ViewportClip *c = static_cast<ViewportClip *>(user);
    const StyleRecord *st = text_entity_style(c->drawing, e);
    const double wf = st && st->width_factor > 0 ? st->width_factor : 1;
    // The glyph frame as entity_local_to_wcs places it, then the walk's transform and the view.
    const Vec3 o = entity_local_to_wcs(e, 0, 0);
    const Vec3 ux = vec3_sub(entity_local_to_wcs(e, 1, 0), o), uy = vec3_sub(entity_local_to_wcs(e, 0, 1), o);
    TextStroke t{c, viewport_project(c, xform_apply(&xform, o)), project_vector(c, xform_apply_vector(&xform, ux)),
                 project_vector(c, xform_apply_vector(&xform, uy)), colour};
    // Texts wholly outside the frame are not laid out: every glyph lies within a few text
    // heights per character of the insertion point.
    const uint64_t chars = std::strlen(e->text) + 2;
    const double reach = 3 * e->text_height * std::fmax(wf, 1) * (double)chars *
                         std::fmax(vec3_length(t.u), vec3_length(t.v));
    if (std::isfinite(reach) && (t.origin.x + reach < c->xmin || t.origin.x - reach > c->xmax ||
                                 t.origin.y + reach < c->ymin || t.origin.y - reach > c->ymax))
        return;
    if (st && cxf_text_emit(st->font_file, e->text, clip_text_stroke, &t, e->text_height, wf)) return;
    cxf_text_emit("Standard.cxf", e->text, clip_text_stroke, &t, e->text_height, wf);
}

void viewport_clip_triangle(int32_t colour, uint8_t, void *user, Vec3 a, Vec3 b, Vec3 c3)
{
    ViewportClip *c = static_cast<ViewportClip *>(user);
    // Each of the four passes adds at most one vertex: 3 + 4 = 7.
    Vec3 p[8], q[8];
    p[0] = viewport_project(c, a);
    p[1] = viewport_project(c, b);
    p[2] = viewport_project(c, c3);
    int n = 3;
    n = clip_polygon_edge(p, n, q, 0, c->xmin, 1);
    if (n) n = clip_polygon_edge(q, n, p, 0, c->xmax, -1);
    if (n) n = clip_polygon_edge(p, n, q, 1, c->ymin, 1);
    if (n) n = clip_polygon_edge(q, n, p, 1, c->ymax, -1);
    if (n < 3) return;
    RenderSink *o = c->outer;
    SinkTriangleFn fn = o->on_triangle ? o->on_triangle : o->on_fill_triangle;
    if (!fn) return;
    const Vec3 v0 = to_output(c, p[0]);
    for (int k = 2; k < n; ++k) fn(colour, c->selected, o->user, v0, to_output(c, p[k - 1]), to_output(c, p[k]));
}

void viewport_clip_polygon(const EntityRecord *e, int32_t colour, uint8_t, uint64_t, void *user, Xform xform)
{
    ViewportClip *c = static_cast<ViewportClip *>(user);
    EntityRecord copy = entity_clone(e);
    for (uint64_t i = 0; i < copy.vertex_count; ++i) {
        Vertex4 &v = copy.vertices[i];
        Vec3 p = to_output(c, viewport_project(c, xform_apply(&xform, Vec3{v.x, v.y, v.z})));
        v = Vertex4{p.x, p.y, p.z, 0};
    }
    Xform id;
    xform_identity(&id);
    c->outer->on_polygon(&copy, colour, c->selected, c->index, c->outer->user, id);
    entity_destroy(&copy);
}

void viewport_clip_image(const EntityRecord *e, int32_t colour, uint8_t, uint64_t, void *user, Xform xform)
{
    ViewportClip *c = static_cast<ViewportClip *>(user);
    EntityRecord copy = entity_clone(e);
    auto map = [&](Vec3 p) { return to_output(c, viewport_project(c, xform_apply(&xform, p))); };
    const Vec3 o = map(e->p0);
    copy.p0 = o;
    copy.p1 = vec3_sub(map(vec3_add(e->p0, e->p1)), o);
    copy.p2 = vec3_sub(map(vec3_add(e->p0, e->p2)), o);
    Xform id;
    xform_identity(&id);
    c->outer->on_image(&copy, colour, c->selected, c->index, c->outer->user, id);
    entity_destroy(&copy);
}

void viewport_clip_lineweight(int32_t colour, void *user, double mm)
{
    ViewportClip *c = static_cast<ViewportClip *>(user);
    c->outer->on_lineweight(colour, c->outer->user, mm);
}

void viewport_draw(const Drawing *d, const EntityRecord *vp, RenderSink *sink, int32_t colour, uint8_t selected,
                   uint64_t index, Xform x)
{
    if (vp->side->vp_id == 1) return;
    const double hw = vp->side->vp_width / 2, hh = vp->side->vp_height / 2;
    if (sink->on_segment) {
        bool plottable = vp->layer < 0 || (uint64_t)vp->layer >= d->layer_count || !d->layers[vp->layer].no_plot;
        if (!sink->plotting || (sink->plot_viewport_borders && plottable)) {
            const Vec3 c = vp->p0;
            const Vec3 corners[4] = {{c.x - hw, c.y - hh, c.z}, {c.x + hw, c.y - hh, c.z}, {c.x + hw, c.y + hh, c.z},
                                     {c.x - hw, c.y + hh, c.z}};
            Vec3 t[4];
            for (int i = 0; i < 4; ++i) t[i] = xform_apply(&x, corners[i]);
            for (int i = 0; i < 4; ++i) sink->on_segment(colour, selected, index, sink->user, t[i], t[(i + 1) % 4]);
        }
    }
    if (d->active_layout <= 0 || vp->side->vp_status == 0 || !(vp->side->view_height > 0) || !(vp->side->vp_width > 0) ||
        !(vp->side->vp_height > 0) || (vp->side->vp_flags & 1))
        return;
    if (sink->on_viewport_begin) sink->on_viewport_begin(vp, sink->user, x);

    ViewportClip clip;
    std::memset(&clip, 0, sizeof clip);
    clip.outer = sink;
    clip.outer_xform = x;
    clip.viewport = vp;
    Vec3 dir = vp->side->view_direction;
    ocs_axes_from_normal(dir, &clip.axis_x, &clip.axis_y);
    clip.scale = vp->side->vp_height / vp->side->view_height;
    const double t = -vp->side->view_twist * kPi / 180.0;
    clip.cos_t = std::cos(t);
    clip.sin_t = std::sin(t);
    clip.selected = selected;
    clip.index = index;
    {
        // paper = scale R(t) (d . X - vc.x, d . Y - vc.y) + centre with d = P - target.
        const double s = clip.scale, c = clip.cos_t, n = clip.sin_t;
        const Vec3 X = clip.axis_x, Y = clip.axis_y, T = vp->side->view_target;
        const double rx[3] = {s * (c * X.x - n * Y.x), s * (c * X.y - n * Y.y), s * (c * X.z - n * Y.z)};
        const double ry[3] = {s * (n * X.x + c * Y.x), s * (n * X.y + c * Y.y), s * (n * X.z + c * Y.z)};
        const double gx = vp->side->view_centre.x, gy = vp->side->view_centre.y;
        clip.map[0] = rx[0];
        clip.map[1] = rx[1];
        clip.map[2] = rx[2];
        clip.map[3] = vp->p0.x - (rx[0] * T.x + rx[1] * T.y + rx[2] * T.z) - s * (c * gx - n * gy);
        clip.map[4] = ry[0];
        clip.map[5] = ry[1];
        clip.map[6] = ry[2];
        clip.map[7] = vp->p0.y - (ry[0] * T.x + ry[1] * T.y + ry[2] * T.z) - s * (n * gx + c * gy);
    }
    clip.xmin = vp->p0.x - hw;
    clip.xmax = vp->p0.x + hw;
    clip.ymin = vp->p0.y - hh;
    clip.ymax = vp->p0.y + hh;

    RenderSink inner;
    std::memset(&inner, 0, sizeof inner);
    inner.on_segment = viewport_clip_segment;
    inner.on_text = viewport_clip_text;
    inner.on_triangle = viewport_clip_triangle;
    inner.on_fill_triangle = viewport_clip_triangle;
    if (sink->on_image) inner.on_image = viewport_clip_image;
    if (sink->on_polygon) inner.on_polygon = viewport_clip_polygon;
    if (sink->on_lineweight) inner.on_lineweight = viewport_clip_lineweight;
    inner.user = &clip;
    inner.pixels_per_unit = sink->pixels_per_unit * clip.scale;
    inner.apply_linetypes = sink->apply_linetypes;
    inner.plotting = sink->plotting;
    inner.shaded = sink->shaded;
    inner.query_only = 1;

    // Model space: the current layout's block while paper space is edited, else the working list.
    Drawing *model = static_cast<Drawing *>(mem_alloc_checked(sizeof(Drawing)));
    std::memcpy(model, d, sizeof *model);
    if (!d->model_space_in_layout) {
        const int32_t b = block_lookup(d, d->layouts[d->active_layout - 1].block_name);
        if (b >= 0) model->entities = d->blocks[b].entities;
    }
    model->active_layout = 0;
    model->model_space_in_layout = 0;
    model->layers = static_cast<LayerRecord *>(mem_alloc_checked(sizeof(LayerRecord) * (d->layer_count + 1)));
    if (d->layer_count) std::memcpy(model->layers, d->layers, sizeof(LayerRecord) * d->layer_count);
    freeze_viewport_layers(d, vp, model->layers);
    clip.drawing = model;

    RenderWalk walk;
    render_walk_begin(&walk, model, &inner);
    Xform id;
    xform_identity(&id);
    const EntityList &list = model->entities;
    uint64_t run = 0;
    for (uint64_t i = 0; i <= list.count; ++i) {
        if (i < list.count && list.items[i].type != ENTITY_VIEWPORT) continue;
        if (i > run) {
            bool more = true;
            for (uint64_t k = run; k < i && more; ++k) {
                EntityListOfOne one;
                more = render_walk_list(&walk, entity_list_of_one(&one, &list.items[k]), 0, 0, 0, id, 0);
            }
            if (!more) break;
        }
        run = i + 1;
    }
    render_walk_end(&walk);
    std::free(model->layers);
    std::free(model);
    if (sink->on_viewport_end) sink->on_viewport_end(sink->user);
}
