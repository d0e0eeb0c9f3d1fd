// Picking queries through the render walk: nearest entity, nearest dimension text and the
// reach of the selection.
#include "view/pick.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "model/cxf_font.h"
#include "model/memory.h"
#include "model/text_style.h"
#include "view/render_walk.h"

namespace {

// point_segment_distance with the same arithmetic, inline on the per-segment path.
inline double segment_distance(Vec3 p, Vec3 a, Vec3 b)
{
    double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    double dd = dx * dx + dy * dy + dz * dz;
    double t = 0;
    if (dd > 1e-24) {
        t = ((p.x - a.x) * dx + (p.y - a.y) * dy + (p.z - a.z) * dz) / dd;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
    }
    double qx = p.x - (a.x + t * dx), qy = p.y - (a.y + t * dy), qz = p.z - (a.z + t * dz);
    return std::sqrt(qx * qx + qy * qy + qz * qz);
}

const LayerRecord *entity_layer(const Drawing *d, const EntityRecord *e)
{
    if (d->layer_count == 0)
        return nullptr;
    int32_t layer = e->layer;
    if (layer < 0 || (uint64_t)layer >= d->layer_count)
        layer = 0;
    return &d->layers[layer];
}

bool top_level_locked(const PickQuery *q, uint64_t index)
{
    const Drawing *d = q->drawing;
    if (d->layer_count == 0)
        return false;
    if (index >= d->entities.count)
        return d->layers[0].locked != 0;
    const LayerRecord *l = entity_layer(d, &d->entities.items[index]);
    return l && l->locked;
}

// The style a text is laid out with, or null when the table it belongs to is empty.
const StyleRecord *pick_text_style(const Drawing *d, const EntityRecord *e)
{
    bool dimension = std::strcmp(e->name, "$DIMTEXT") == 0;
    const StyleRecord *table = dimension ? d->dim_styles : d->text_styles;
    int32_t count = dimension ? d->dim_style_count : d->text_style_count;
    if (count <= 0)
        return nullptr;
    int32_t s = style_lookup(d, e->style, dimension);
    return &table[s >= 0 && s < count ? s : 0];
}

// Box of a text in its own frame: its strokes, else an estimate of `per_char` x height per character.
Box2 text_box(const StyleRecord *style, const EntityRecord *e, double per_char)
{
    Box2 box{};
    const char *font = style ? style->font_file : "Standard.cxf";
    double width = style && style->width_factor > 0 ? style->width_factor : 1.0;
    if (cxf_text_extents(font, e->text, &box, e->text_height, width) && box.has_point)
        return box;
    double h = e->text_height;
    double n = (double)utf8_length(e->text);
    box.xmin = box.ymin = 0;
    box.xmax = per_char * h * n;
    box.ymax = h;
    box.has_point = 1;
    return box;
}

double side_value(Vec3 c, Vec3 a, Vec3 b)
{
    return (c.y - a.y) * (b.x - a.x) - (c.x - a.x) * (b.y - a.y);
}

// The outline test shared by texts and images: edges as segments, inside gives distance 0.
void pick_quad(PickQuery *q, const Vec3 world[4], uint64_t index)
{
    bool positive = false, negative = false;
    double area = 0;
    for (int k = 0; k < 4; k++) {
        Vec3 wa = world[k], wb = world[(k + 1) % 4];
        pick_sink_segment(0, 0, index, q, wa, wb);
        Vec3 a = view_project(q->view_code, wa), b = view_project(q->view_code, wb);
        double s = side_value(q->cursor, a, b);
        if (s > 1e-9)
            positive = true;
        if (s < -1e-9)
            negative = true;
        area += a.x * b.y - b.x * a.y;
    }
    if (!(positive && negative) && std::fabs(area) > 1e-12) {
        q->best_distance = 0;
        q->best_index = (int64_t)index;
    }
}

RenderSink pick_sink(PickQuery *q, double tolerance)
{
    RenderSink sink{};
    sink.on_segment = pick_sink_segment;
    sink.on_text = pick_sink_text;
    sink.on_image = pick_sink_image;
    sink.on_polygon = pick_sink_polygon;
    sink.user = q;
    sink.pixels_per_unit = 4.0 / std::fmax(tolerance, 1e-9);
    sink.query_only = 1;
    return sink;
}

}  // namespace

void pick_sink_segment(int32_t, uint8_t, uint64_t index, void *user, Vec3 a, Vec3 b)
{
    PickQuery *q = (PickQuery *)user;
    if (top_level_locked(q, index))
        return;
    Vec3 pa = q->view_code == 0 ? Vec3{a.x, a.y, 0} : view_project(q->view_code, a);
    Vec3 pb = q->view_code == 0 ? Vec3{b.x, b.y, 0} : view_project(q->view_code, b);
    double d = segment_distance(q->cursor, pa, pb);
    if (q->best_distance >= d) {
        q->best_index = (int64_t)index;
        q->best_distance = d;
    }
}

void pick_sink_text(const EntityRecord *e, int32_t, uint8_t, uint64_t index, void *user, Xform x)
{
    PickQuery *q = (PickQuery *)user;
    if (top_level_locked(q, index))
        return;
    Box2 box = text_box(pick_text_style(q->drawing, e), e, 0.7);
    double cx[4] = {box.xmin, box.xmax, box.xmax, box.xmin};
    double cy[4] = {box.ymin, box.ymin, box.ymax, box.ymax};
    Vec3 world[4];
    for (int k = 0; k < 4; k++)
        world[k] = xform_apply(&x, entity_local_to_wcs(e, cx[k], cy[k]));
    pick_quad(q, world, index);
}

void pick_sink_dimension_text(const EntityRecord *e, int32_t colour, uint8_t selected, uint64_t, void *user,
                              Xform x)
{
    PickQuery *q = (PickQuery *)user;
    if (std::strcmp(e->name, "$DIMTEXT") != 0)
        return;
    pick_sink_text(e, colour, selected, (uint64_t)q->dimension_index, user, x);
}

void pick_sink_image(const EntityRecord *e, int32_t, uint8_t, uint64_t index, void *user, Xform x)
{
    PickQuery *q = (PickQuery *)user;
    if (top_level_locked(q, index))
        return;
    Vec3 c1 = vec3_add(e->p0, e->p1);
    Vec3 corners[4] = {e->p0, c1, vec3_add(c1, e->p2), vec3_add(e->p0, e->p2)};
    Vec3 world[4];
    for (int k = 0; k < 4; k++)
        world[k] = xform_apply(&x, corners[k]);
    pick_quad(q, world, index);
}

void pick_sink_polygon(const EntityRecord *e, int32_t, uint8_t, uint64_t index, void *user, Xform x)
{
    PickQuery *q = (PickQuery *)user;
    if (top_level_locked(q, index) || e->vertex_count == 0 || !e->vertices)
        return;
    bool inside = false;
    uint64_t n = e->vertex_count;
    for (uint64_t k = 0; k < n; k++) {
        const Vertex4 &va = e->vertices[k], &vb = e->vertices[(k + 1) % n];
        Vec3 wa = xform_apply(&x, Vec3{va.x, va.y, va.z}), wb = xform_apply(&x, Vec3{vb.x, vb.y, vb.z});
        pick_sink_segment(0, 0, index, q, wa, wb);
        Vec3 a = view_project(q->view_code, wa), b = view_project(q->view_code, wb);
        if ((a.y > q->cursor.y) != (b.y > q->cursor.y)) {
            double xc = a.x + (q->cursor.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (xc > q->cursor.x)
                inside = !inside;
        }
    }
    if (inside) {
        q->best_distance = 0;
        q->best_index = (int64_t)index;
    }
}

int64_t drawing_nearest_entity(const Drawing *d, int32_t view_code, double tolerance, Vec3 cursor)
{
    PickQuery q{};
    q.cursor = Vec3{cursor.x, cursor.y, 0};
    q.best_distance = tolerance;
    q.best_index = -1;
    q.drawing = d;
    q.view_code = view_code;
    q.dimension_index = -1;
    RenderSink sink = pick_sink(&q, tolerance);
    sink.view_code = view_code;
    // Point markers reach half the tolerance beyond their point; nothing farther can be picked.
    double reach = 2 * std::fabs(tolerance) + 1e-9 * (1 + std::fabs(cursor.x) + std::fabs(cursor.y));
    if (!render_drawing_within(d, &sink, cursor.x, cursor.y, cursor.x, cursor.y, reach))
        render_drawing(d, &sink);
    return q.best_index;
}

int64_t drawing_nearest_entity_plan(const Drawing *d, double tolerance, Vec3 cursor)
{
    cursor.z = 0;
    return drawing_nearest_entity(d, 0, tolerance, cursor);
}

int64_t dimension_nearest(const Drawing *d, int32_t view_code, double tolerance, Vec3 cursor)
{
    PickQuery q{};
    q.cursor = Vec3{cursor.x, cursor.y, 0};
    q.best_distance = tolerance;
    q.best_index = -1;
    q.drawing = d;
    q.view_code = view_code;
    RenderSink sink{};
    sink.on_text = pick_sink_dimension_text;
    sink.user = &q;
    sink.pixels_per_unit = 4.0 / std::fmax(tolerance, 1e-9);
    sink.query_only = 1;
    Xform identity;
    xform_identity(&identity);
    for (uint64_t i = 0; i < d->entities.count; i++) {
        const EntityRecord *e = &d->entities.items[i];
        if (e->type != ENTITY_DIMENSION)
            continue;
        const LayerRecord *l = entity_layer(d, e);
        if (l && (!l->on || l->locked))
            continue;
        q.dimension_index = (int64_t)i;
        render_entity(d, e, &sink, identity);
    }
    return q.best_index;
}

void maxdist_sink_segment(int32_t, uint8_t, uint64_t, void *user, Vec3 a, Vec3 b)
{
    MaxDistanceQuery *q = (MaxDistanceQuery *)user;
    for (Vec3 p : {a, b}) {
        double dist = vec3_distance(q->reference, p);
        if (std::isfinite(dist) && dist > q->max_distance)
            q->max_distance = dist;
    }
}

void maxdist_sink_text(const EntityRecord *e, int32_t, uint8_t, uint64_t, void *user, Xform x)
{
    MaxDistanceQuery *q = (MaxDistanceQuery *)user;
    const Drawing *d = q->drawing;
    bool dimension = std::strcmp(e->name, "$DIMTEXT") == 0;
    int32_t first = style_lookup(d, e->style, dimension);
    int32_t second = style_lookup(d, e->style, !dimension);
    const StyleRecord *style = nullptr;
    if (first >= 0)
        style = dimension ? &d->dim_styles[first] : &d->text_styles[first];
    else if (second >= 0)
        style = dimension ? &d->text_styles[second] : &d->dim_styles[second];
    else if (d->text_style_count > 0)
        style = &d->text_styles[0];
    Box2 box = text_box(style, e, 0.9);
    double cx[4] = {box.xmin, box.xmax, box.xmin, box.xmax};
    double cy[4] = {box.ymin, box.ymin, box.ymax, box.ymax};
    for (int k = 0; k < 4; k++) {
        Vec3 p = xform_apply(&x, entity_local_to_wcs(e, cx[k], cy[k]));
        maxdist_sink_segment(0, 0, 0, user, p, p);
    }
}

double selection_max_distance(const Drawing *d, Vec3 point)
{
    MaxDistanceQuery q{d, point, 0};
    RenderSink sink{};
    sink.on_segment = maxdist_sink_segment;
    sink.on_text = maxdist_sink_text;
    sink.user = &q;
    sink.pixels_per_unit = 1000;
    Xform identity;
    xform_identity(&identity);
    for (uint64_t i = 0; i < d->entities.count; i++) {
        const EntityRecord *e = &d->entities.items[i];
        if (!e->selected)
            continue;
        const LayerRecord *l = entity_layer(d, e);
        if (l && (!l->on || l->locked))
            continue;
        if (e->type == ENTITY_POINT)
            maxdist_sink_segment(0, 0, 0, &q, e->p0, e->p0);
        else
            render_entity(d, e, &sink, identity);
    }
    return q.max_distance > 1e-9 ? q.max_distance : 1.0;
}
