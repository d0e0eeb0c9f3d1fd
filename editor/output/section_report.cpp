// The text report of a section measurement and the axis lines of the kept measurement.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/document.h"
#include "output/section_properties.h"
#include "view/render_walk.h"

void section_report_text(const SectionProperties *s, bool long_form, char *out, size_t size)
{
    if (!out || size == 0) return;
    if (!long_form) {
        snprintf(out, size, "Area: %.10g\nPerimeter: %.10g", s->area, s->perimeter);
        return;
    }
    snprintf(out, size,
             "SECTION PROPERTIES - current UCS\n\n1. GEOMETRY\nArea A: %.10g u^2\nPerimeter P: %.10g u\n\n"
             "2. CENTROID\nXc: %.10g u   Yc: %.10g u   Zc: %.10g u\n\n3. CENTROIDAL SECOND MOMENTS\n"
             "Ix (about centroid x): %.10g u^4\nIy (about centroid y): %.10g u^4\n"
             "Ixy (product of inertia): %.10g u^4\n\n4. MOMENTS ABOUT UCS ORIGIN\nIx0: %.10g u^4   Iy0: %.10g u^4\n"
             "Ixy0 (product of inertia): %.10g u^4\n\n5. PRINCIPAL AXES THROUGH CENTROID\nI1 (maximum): %.10g u^4\n"
             "I2 (minimum): %.10g u^4\nAxis 1 angle from +x (CCW): %.10g deg\nAxis 2 is perpendicular to axis 1.\n\n"
             "6. ELASTIC SECTION MODULI ABOUT x\nWtop = Ix / (ymax - Yc): %.10g u^3\n"
             "Wbottom = Ix / (Yc - ymin): %.10g u^3\n\n"
             "u = drawing length unit. Moments are geometric, not mass moments.\n",
             s->area, s->perimeter, s->xc, s->yc, s->zc, s->ix, s->iy, s->ixy, s->ix0, s->iy0, s->ixy0, s->i1, s->i2,
             s->axis1_angle, s->w_top, s->w_bottom);
}

namespace {

struct BoxUser {
    Vec3 origin, x_axis, y_axis;
    Box2 box;
};

void box_add(BoxUser *u, Vec3 p)
{
    Vec3 d = vec3_sub(p, u->origin);
    double x = vec3_dot(d, u->x_axis), y = vec3_dot(d, u->y_axis);
    if (!u->box.has_point) {
        u->box = Box2{x, y, x, y, 1};
        return;
    }
    u->box.xmin = std::min(u->box.xmin, x);
    u->box.ymin = std::min(u->box.ymin, y);
    u->box.xmax = std::max(u->box.xmax, x);
    u->box.ymax = std::max(u->box.ymax, y);
}

void box_segment(int32_t, uint8_t, uint64_t, void *user, Vec3 a, Vec3 b)
{
    box_add((BoxUser *)user, a);
    box_add((BoxUser *)user, b);
}

}  // namespace

int section_axes(const Document *doc, SectionAxis lines[4])
{
    const Drawing *d = &doc->drawing;
    if (!doc->inquiry_result_pending || doc->inquiry_entity < 0 || (uint64_t)doc->inquiry_entity >= d->entities.count)
        return 0;
    BoxUser u{doc->inquiry_ucs[0], doc->inquiry_ucs[1], doc->inquiry_ucs[2], Box2{}};
    RenderSink sink{};
    sink.on_segment = box_segment;
    sink.user = &u;
    sink.pixels_per_unit = 1000;
    sink.include_hidden_layers = 1;
    sink.query_only = 1;
    Xform identity;
    xform_identity(&identity);
    render_entity(d, &d->entities.items[doc->inquiry_entity], &sink, identity);
    if (!u.box.has_point) return 0;
    const SectionProperties *s = &doc->inquiry_section;
    double len = 1.2 * std::max(std::max(std::fabs(u.box.ymax - s->yc), std::fabs(u.box.ymin - s->yc)),
                                std::max(std::fabs(u.box.xmax - s->xc), std::fabs(u.box.xmin - s->xc)));
    Vec3 z = vec3_cross(u.x_axis, u.y_axis);
    Vec3 c = vec3_add(vec3_add(u.origin, vec3_scale(s->xc, u.x_axis)),
                      vec3_add(vec3_scale(s->yc, u.y_axis), vec3_scale(s->zc, z)));
    double angles[4] = {0, 90, s->axis1_angle, s->axis1_angle + 90};
    int count = std::fabs(s->ixy) > std::max(s->i1, 1e-30) * 1e-10 ? 4 : 2;
    for (int i = 0; i < count; ++i) {
        double t = angles[i] * M_PI / 180;
        Vec3 dir = vec3_add(vec3_scale(std::cos(t), u.x_axis), vec3_scale(std::sin(t), u.y_axis));
        lines[i].start = vec3_sub(c, vec3_scale(len, dir));
        lines[i].end = vec3_add(c, vec3_scale(len, dir));
    }
    return count;
}
