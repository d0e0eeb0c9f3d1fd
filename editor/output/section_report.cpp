// The text report of a section measurement and the axis lines of the kept measurement.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/document.h"
#include "output/section_properties.h"

// Numbers print with ten significant digits. snprintf cuts the text at size and still ends it with
// a terminator, so a short buffer gives a truncated report. A null out or a zero size returns with
// nothing written, but s is read without a null test.
void section_report_text(const SectionProperties *s, bool long_form, char *out, size_t size)
{
    if (!out || size == 0) return;
    if (!long_form) {
        snprintf(out, size, "Area: %.10g\nPerimeter: %.10g", s->area, s->perimeter);
        return;
    }
    // The sixteen arguments follow the order of the number fields in the text, so a field moved
    // there has to move in the list too.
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


int section_axes(const Document *doc, SectionAxis lines[4])
{
    Box2 box;
    if (!section_entity_box(doc, &box)) return 0;
    Vec3 origin = doc->inquiry_ucs[0], x_axis = doc->inquiry_ucs[1], y_axis = doc->inquiry_ucs[2];
    const SectionProperties *s = &doc->inquiry_section;
    // Half the line length is 1.2 times the largest distance from the centroid to a side of the
    // box, so the lines run past the outline. A box 0 to 10 by 0 to 4 with centroid (5, 2) gives
    // 1.2 * 5 = 6.
    double len = 1.2 * std::max(std::max(std::fabs(box.ymax - s->yc), std::fabs(box.ymin - s->yc)),
                                std::max(std::fabs(box.xmax - s->xc), std::fabs(box.xmin - s->xc)));
    Vec3 z = vec3_cross(x_axis, y_axis);
    Vec3 c = vec3_add(vec3_add(origin, vec3_scale(s->xc, x_axis)),
                      vec3_add(vec3_scale(s->yc, y_axis), vec3_scale(s->zc, z)));
    double angles[4] = {0, 90, s->axis1_angle, s->axis1_angle + 90};
    // The product of inertia counts as zero up to 1e-10 of i1, which absorbs rounding on symmetric
    // areas: with i1 = 10000 the limit is 1e-6.
    int count = std::fabs(s->ixy) > std::max(s->i1, 1e-30) * 1e-10 ? 4 : 2;
    for (int i = 0; i < count; ++i) {
        double t = angles[i] * M_PI / 180;
        Vec3 dir = vec3_add(vec3_scale(std::cos(t), x_axis), vec3_scale(std::sin(t), y_axis));
        lines[i].start = vec3_sub(c, vec3_scale(len, dir));
        lines[i].end = vec3_add(c, vec3_scale(len, dir));
    }
    return count;
}
