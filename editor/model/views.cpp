// View codes and their axes, the custom view table, orbit, zoom to extents, saved views, the
// extents centre, the pick tolerance and the pick of one polyline segment.
#include "model/views.h"

#include <cmath>
#include <cstring>

#include "app/document.h"
#include "model/drawing.h"
#include "model/memory.h"
#include "view/extents.h"
#include "view/render_walk.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kIsoElevation = 35.26438968275467;

// The process-wide custom view table; entries are never removed or changed.
CustomView *custom_views;
uint64_t custom_view_count;

bool near_vec(Vec3 a, Vec3 b, double tolerance) { return vec3_distance(a, b) <= tolerance; }

void axes_of_angles(double azimuth, double elevation, Vec3 *right, Vec3 *up)
{
    double a = azimuth * kPi / 180.0, e = elevation * kPi / 180.0;
    *right = Vec3{std::cos(a), std::sin(a), 0};
    *up = Vec3{-std::sin(a) * std::sin(e), std::cos(a) * std::sin(e), std::cos(e)};
}

}  // namespace

int32_t view_code_encode(double azimuth, double elevation)
{
    if (!std::isfinite(azimuth) || !std::isfinite(elevation)) return 0;
    long double a = std::fmod((long double)azimuth, 360.0L);
    if (a < 0) a += 360.0L;
    double e = elevation < -90 ? -90 : (elevation > 90 ? 90 : elevation);
    long long ah = std::llround((double)(a * 100.0L)) % 36000;
    long long eh = std::llround(100.0 * (90.0 + e));
    return (int32_t)(eh + ah * 18001 + 4);
}

void view_code_decode(int32_t view_code, double *azimuth, double *elevation)
{
    switch (view_code) {
    case 0: *azimuth = 0; *elevation = 90; return;
    case 1: *azimuth = -45; *elevation = kIsoElevation; return;
    case 2: *azimuth = 0; *elevation = 0; return;
    case 3: *azimuth = 90; *elevation = 0; return;
    default: break;
    }
    if (view_code >= 4) {
        int32_t n = view_code - 4;
        *azimuth = (n / 18001) / 100.0;
        *elevation = (n % 18001) / 100.0 - 90.0;
        return;
    }
    uint64_t index = (uint64_t)(-1 - (int64_t)view_code);
    if (index >= custom_view_count) {
        *azimuth = 0;
        *elevation = 90;
        return;
    }
    Vec3 d = vec3_cross(custom_views[index].right, custom_views[index].up);
    double z = d.z < -1 ? -1 : (d.z > 1 ? 1 : d.z);
    *azimuth = std::atan2(d.x, -d.y) * 180.0 / kPi;
    *elevation = std::asin(z) * 180.0 / kPi;
}

void view_basis(int32_t view_code, Vec3 *right, Vec3 *up, Vec3 *direction)
{
    if (view_code < 0) {
        uint64_t index = (uint64_t)(-1 - (int64_t)view_code);
        if (index < custom_view_count) {
            *right = custom_views[index].right;
            *up = custom_views[index].up;
            *direction = vec3_cross(*right, *up);
            return;
        }
        // An unknown custom code shows the plan view.
        view_code = 0;
    }
    double a, e;
    view_code_decode(view_code, &a, &e);
    axes_of_angles(a, e, right, up);
    *direction = vec3_cross(*right, *up);
}

Vec3 view_direction(int32_t view_code)
{
    switch (view_code) {
    case 0: return Vec3{0, 0, 1};
    case 1: return vec3_scale(0.5773502691896258, Vec3{-1, -1, 1});
    case 2: return Vec3{0, -1, 0};
    case 3: return Vec3{1, 0, 0};
    default: break;
    }
    Vec3 r, u, d;
    view_basis(view_code, &r, &u, &d);
    return d;
}

int32_t view_custom_intern(Vec3 right, Vec3 up)
{
    for (uint64_t i = 0; i < custom_view_count; ++i)
        if (near_vec(custom_views[i].right, right, 1e-12) && near_vec(custom_views[i].up, up, 1e-12))
            return (int32_t)(-1 - (int64_t)i);
    custom_views = (CustomView *)mem_realloc_checked(custom_views, (custom_view_count + 1) * sizeof(CustomView));
    custom_views[custom_view_count] = CustomView{right, up};
    return (int32_t)(-1 - (int64_t)custom_view_count++);
}

uint64_t view_custom_count() { return custom_view_count; }

int32_t view_code_of_saved(const Drawing *d)
{
    for (int32_t code = 0; code <= 3; ++code) {
        Vec3 r, u, dir;
        view_basis(code, &r, &u, &dir);
        if (near_vec(r, d->saved_view.right, 1e-10) && near_vec(u, d->saved_view.up, 1e-10)) return code;
    }
    return view_custom_intern(d->saved_view.right, d->saved_view.up);
}

void view_orbit(Document *doc, double d_azimuth, double d_elevation, Vec3 pivot)
{
    if (!std::isfinite(d_azimuth) || !std::isfinite(d_elevation)) return;
    Vec3 p0 = view_project(doc->view_code, pivot);
    double a, e;
    view_code_decode(doc->view_code, &a, &e);
    doc->view_code = view_code_encode(a + d_azimuth, e + d_elevation);
    Vec3 p1 = view_project(doc->view_code, pivot);
    doc->pan_x += (p0.x - p1.x) * doc->view_scale;
    doc->pan_y += (p0.y - p1.y) * doc->view_scale;
}

void view_zoom_extents(Document *doc)
{
    Box2 box = drawing_extents_view(&doc->drawing, false, doc->view_code);
    if (!box.has_point) {
        doc->view_scale = 5;
        doc->pan_x = 70;
        doc->pan_y = 70;
        return;
    }
    double du = std::fmax(box.xmax - box.xmin, 1), dv = std::fmax(box.ymax - box.ymin, 1);
    double scale = std::fmin((doc->view_width - 80) / du, (doc->view_height - 80) / dv);
    if (!(scale >= 1e-8)) scale = 1e-8;
    if (scale > 1e8) scale = 1e8;
    doc->view_scale = scale;
    doc->pan_x = (doc->view_width - du * scale) / 2 - box.xmin * scale;
    doc->pan_y = (doc->view_height - dv * scale) / 2 - box.ymin * scale;
}

void view_save(Document *doc)
{
    if (doc->view_width <= 0 || doc->view_height <= 0) return;
    if (!std::isfinite(doc->view_scale) || doc->view_scale <= 0) return;
    Vec3 r, u, d;
    view_basis(doc->view_code, &r, &u, &d);
    double s = doc->view_scale;
    SavedView *v = &doc->drawing.saved_view;
    v->target = vec3_add(vec3_scale((doc->view_width / 2.0 - doc->pan_x) / s, r),
                         vec3_scale((doc->view_height / 2.0 - doc->pan_y) / s, u));
    v->right = r;
    v->up = u;
    v->height = doc->view_height / s;
    v->aspect = (double)doc->view_width / doc->view_height;
    v->valid = 1;
}

bool view_restore(Document *doc)
{
    const SavedView *v = &doc->drawing.saved_view;
    if (!v->valid || doc->view_width <= 0 || doc->view_height <= 0) return false;
    // A saved view without a positive finite size would give an unusable scale.
    if (!std::isfinite(v->height) || !std::isfinite(v->aspect) || v->height <= 0 || v->aspect <= 0) return false;
    // Nor can a target off the number line or axes without length be shown.
    if (!std::isfinite(v->target.x) || !std::isfinite(v->target.y) || !std::isfinite(v->target.z)) return false;
    if (!(vec3_length(v->right) > 1e-12) || !(vec3_length(v->up) > 1e-12)) return false;
    double scale = std::fmin(doc->view_width / (v->aspect * v->height), doc->view_height / v->height);
    if (!std::isfinite(scale) || scale <= 0) return false;
    doc->view_code = view_code_of_saved(&doc->drawing);
    Vec3 p = view_project(doc->view_code, v->target);
    doc->view_scale = scale;
    doc->pan_x = doc->view_width / 2.0 - p.x * scale;
    doc->pan_y = doc->view_height / 2.0 - p.y * scale;
    return true;
}

namespace {

struct CentreBox {
    Vec3 min, max;
    bool valid;
};

void centre_add(CentreBox *b, Vec3 p)
{
    if (!b->valid) {
        b->min = b->max = p;
        b->valid = true;
        return;
    }
    b->min = Vec3{std::fmin(b->min.x, p.x), std::fmin(b->min.y, p.y), std::fmin(b->min.z, p.z)};
    b->max = Vec3{std::fmax(b->max.x, p.x), std::fmax(b->max.y, p.y), std::fmax(b->max.z, p.z)};
}

void centre_segment(int32_t, uint8_t, uint64_t, void *user, Vec3 a, Vec3 b)
{
    centre_add((CentreBox *)user, a);
    centre_add((CentreBox *)user, b);
}

void centre_text(const EntityRecord *e, int32_t, uint8_t, uint64_t, void *user, Xform x)
{
    centre_add((CentreBox *)user, xform_apply(&x, e->p0));
}

}  // namespace

Vec3 drawing_extents_center(const Drawing *d)
{
    CentreBox box{};
    RenderSink sink{};
    sink.on_segment = centre_segment;
    sink.on_text = centre_text;
    sink.user = &box;
    sink.pixels_per_unit = 10;
    sink.include_hidden_layers = 0;
    render_drawing(d, &sink);
    if (!box.valid) return Vec3{0, 0, 0};
    return vec3_scale(0.5, vec3_add(box.min, box.max));
}

double view_pick_tolerance(const Document *doc)
{
    return (doc->options.pickbox + 2) / doc->view_scale;
}

namespace {

double view_distance(int32_t view_code, Vec3 uv, Vec3 a, Vec3 b)
{
    Vec3 pa = view_project(view_code, a), pb = view_project(view_code, b);
    pa.z = pb.z = 0;
    return point_segment_distance(uv, pa, pb);
}

}  // namespace

bool polyline_pick_segment(const EntityRecord *e, int32_t view_code, EntityRecord *out, Vec3 point)
{
    if (e->type != ENTITY_POLYLINE) {
        *out = *e;
        return true;
    }
    if (e->vertex_count < 2) return false;
    Vec3 uv = view_project(view_code, point);
    uv.z = 0;
    Vec3 ax, ay, n = e->normal;
    ocs_axes_from_normal(n, &ax, &ay);
    uint64_t segments = e->closed ? e->vertex_count : e->vertex_count - 1;
    bool found = false;
    double best = 0;
    for (uint64_t i = 0; i < segments; ++i) {
        Vertex4 v = e->vertices[i], w = e->vertices[(i + 1) % e->vertex_count];
        EntityRecord c;
        double dist;
        if (std::fabs(v.w) > 1e-10) {
            Vec3 a{v.x, v.y, v.z}, b{w.x, w.y, w.z};
            Vertex4 lv{vec3_dot(a, ax), vec3_dot(a, ay), vec3_dot(a, n), v.w};
            Vertex4 lw{vec3_dot(b, ax), vec3_dot(b, ay), vec3_dot(b, n), w.w};
            if (!arc_from_bulge(&c, lv, lw)) continue;
            c.layer = e->layer;
            c.normal = n;
            double elevation = lv.z;
            c.p0 = vec3_add(vec3_add(vec3_scale(c.p0.x, ax), vec3_scale(c.p0.y, ay)), vec3_scale(elevation, n));
            dist = INFINITY;
            Vec3 prev{};
            for (int k = 0; k <= 128; ++k) {
                double t = c.start_angle + k * c.sweep / 128;
                Vec3 q = vec3_add(c.p0, vec3_add(vec3_scale(c.radius * std::cos(t), ax),
                                                 vec3_scale(c.radius * std::sin(t), ay)));
                if (k > 0) dist = std::fmin(dist, view_distance(view_code, uv, prev, q));
                prev = q;
            }
        } else {
            c = entity_init(ENTITY_LINE, e->layer);
            c.p0 = Vec3{v.x, v.y, v.z};
            c.p1 = Vec3{w.x, w.y, w.z};
            dist = view_distance(view_code, uv, c.p0, c.p1);
        }
        if (!found || dist < best) {
            *out = c;
            best = dist;
            found = true;
        }
    }
    if (!found) {
        // Every segment was a degenerate arc: the first chord stands in for the polyline.
        *out = entity_init(ENTITY_LINE, e->layer);
        out->p0 = Vec3{e->vertices[0].x, e->vertices[0].y, e->vertices[0].z};
        out->p1 = Vec3{e->vertices[1].x, e->vertices[1].y, e->vertices[1].z};
    }
    return true;
}
