#include "model/dim_geometry.h"

#include <cmath>
#include <cstring>

#include "model/cxf_font.h"
#include "model/dim_format.h"
#include "model/memory.h"
#include "model/text_style.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

Vec3 unit_or_zero(Vec3 v, double min_length) {
    double l = vec3_length(v);
    return l < min_length ? Vec3{0, 0, 0} : vec3_scale(1.0 / l, v);
}

void set_sizes(const StyleRecord *s, DimensionGeometry *g) {
    g->text_height = s->size * s->text_ratio * s->overall_scale;
    g->arrow_size = s->size * s->overall_scale;
}

}  // namespace

const StyleRecord *dim_style_for(const Drawing *d, const EntityRecord *e) {
    if (d) {
        int32_t i = style_lookup(d, e->style, true);
        return &d->dim_styles[i < 0 ? 0 : i];
    }
    static StyleRecord scratch;
    style_defaults(&scratch);
    return &scratch;
}

bool dim_geometry(const Drawing *d, const EntityRecord *e, DimensionGeometry *g) {
    if (e->side->dim_kind == 0) return dim_geometry_linear(d, e, g);
    return dim_geometry_other(d, e, g);
}

bool dim_geometry_linear(const Drawing *d, const EntityRecord *e, DimensionGeometry *g) {
    bool use_direction = vec3_length(e->side->dim_direction) > 1e-10;
    Vec3 dir = use_direction ? e->side->dim_direction : vec3_sub(e->p1, e->p0);
    double len = vec3_length(dir);
    if (len < 1e-10) return false;
    dir = vec3_scale(1.0 / len, dir);
    if (!use_direction) {
        Vec3 ox, oy;
        ocs_axes_from_normal(e->normal, &ox, &oy);
        double dx = vec3_dot(dir, ox), dy = vec3_dot(dir, oy);
        if (dx < -1e-9 || (fabs(dx) < 1e-9 && dy < 0)) dir = vec3_scale(-1, dir);
    }
    Vec3 y = vec3_cross(e->normal, dir);
    double yl = vec3_length(y);
    if (yl < 1e-10) return false;
    y = vec3_scale(1.0 / yl, y);
    double offset = vec3_dot(vec3_sub(e->p2, e->p0), y);
    double value = vec3_dot(vec3_sub(e->p1, e->p0), dir);
    if (fabs(value) < 1e-10) return false;
    const StyleRecord *s = dim_style_for(d, e);
    memset(g, 0, sizeof *g);
    g->x_axis = dir;
    g->y_axis = y;
    g->measurement = fabs(value);
    g->signed_measurement = value;
    g->line_start = vec3_add(e->p0, vec3_scale(offset, y));
    g->line_end = vec3_add(g->line_start, vec3_scale(value, dir));
    set_sizes(s, g);
    if (e->text_moved) {
        g->text_position = e->side->def_point2;
        return true;
    }
    double lift = s->text_above ? s->text_gap * s->overall_scale : -g->text_height / 2;
    Vec3 mid = vec3_scale(0.5, vec3_add(g->line_start, g->line_end));
    g->text_position = vec3_add(mid, vec3_scale(lift, y));
    if (g->measurement < 2 * g->arrow_size) {
        char text[kDimTextSize];
        dim_format_measurement(s, text, sizeof text, g->measurement);
        dim_text_override(e, text, sizeof text);
        double half = cxf_text_half_width(s->font_file, text, g->text_height);
        double distance = half + s->text_gap * s->overall_scale + 2 * g->arrow_size;
        if (value < 0) distance = -distance;
        g->text_position = vec3_add(vec3_add(g->line_end, vec3_scale(distance, dir)), vec3_scale(lift, y));
    }
    return true;
}

void dim_angular_angles(const EntityRecord *e, double *start, double *sweep) {
    Vec3 u = unit_or_zero(vec3_sub(e->p1, e->p0), 1e-12);
    Vec3 v = unit_or_zero(vec3_cross(e->normal, u), 1e-12);
    Vec3 d2 = vec3_sub(e->p2, e->p0), dp = vec3_sub(e->side->def_point1, e->p0);
    double a2 = atan2(vec3_dot(d2, v), vec3_dot(d2, u));
    double ap = atan2(vec3_dot(dp, v), vec3_dot(dp, u));
    if (a2 < 0) a2 += kTwoPi;
    if (ap < 0) ap += kTwoPi;
    if (a2 < ap) {
        *start = a2;
        *sweep = kTwoPi - a2;
    } else {
        *start = 0;
        *sweep = a2;
    }
}

bool dim_geometry_other(const Drawing *d, const EntityRecord *e, DimensionGeometry *g) {
    memset(g, 0, sizeof *g);
    const StyleRecord *s = dim_style_for(d, e);
    ocs_axes_from_normal(e->normal, &g->x_axis, &g->y_axis);
    set_sizes(s, g);
    switch (e->side->dim_kind) {
    case 3:
    case 4: {
        double r = vec3_distance(e->p1, e->p0);
        if (r < 1e-10) return false;
        if (e->side->dim_kind == 3) {
            g->line_start = vec3_sub(vec3_scale(2, e->p0), e->p1);
            g->measurement = 2 * r;
        } else {
            g->line_start = e->p0;
            g->measurement = r;
        }
        g->line_end = e->p1;
        g->text_position = e->text_moved ? e->side->def_point2 : e->p2;
        break;
    }
    case 8: {
        double R = vec3_distance(e->side->def_point1, e->p0);
        double r = vec3_distance(e->p1, e->p0);
        if (R < 1e-10 || r < 1e-10 || fabs(e->sweep) < 1e-10) return false;
        Vec3 u = unit_or_zero(vec3_sub(e->p1, e->p0), 1e-12);
        Vec3 v = unit_or_zero(vec3_cross(e->normal, u), 1e-12);
        g->line_start = vec3_add(e->p0, vec3_scale(R, u));
        g->line_end = vec3_add(e->p0, vec3_scale(R, vec3_add(vec3_scale(cos(e->sweep), u), vec3_scale(sin(e->sweep), v))));
        g->text_position = e->text_moved ? e->side->def_point2 : e->side->def_point1;
        g->measurement = fabs(e->sweep) * r;
        break;
    }
    case 5: {
        if (vec3_distance(e->p1, e->p0) < 1e-10 || vec3_distance(e->p2, e->p0) < 1e-10) return false;
        double start, sweep;
        dim_angular_angles(e, &start, &sweep);
        if (sweep < 1e-10) return false;
        double R = vec3_distance(e->side->def_point1, e->p0);
        if (R < 1e-10) return false;
        Vec3 u = unit_or_zero(vec3_sub(e->p1, e->p0), 1e-12);
        Vec3 v = unit_or_zero(vec3_cross(e->normal, u), 1e-12);
        g->line_start = vec3_add(e->p0, vec3_scale(R, vec3_add(vec3_scale(cos(start), u), vec3_scale(sin(start), v))));
        g->line_end = vec3_add(
            e->p0, vec3_scale(R, vec3_add(vec3_scale(cos(start + sweep), u), vec3_scale(sin(start + sweep), v))));
        g->text_position = e->text_moved ? e->side->def_point2 : e->side->def_point1;
        g->measurement = sweep * 180 / M_PI;
        break;
    }
    case 6: {
        Vec3 axis = unit_or_zero(e->side->dim_direction, 1e-12);
        if (vec3_length(axis) < 0.5) axis = e->side->ordinate_x ? g->x_axis : g->y_axis;
        g->measurement = vec3_dot(vec3_sub(e->p1, e->p0), axis);
        g->line_start = e->p1;
        g->line_end = e->p2;
        g->text_position = e->text_moved ? e->side->def_point2 : e->p2;
        break;
    }
    default:
        return false;
    }
    g->signed_measurement = g->measurement;
    return true;
}

void dimstyle_scale_from_base(StyleRecord *s, double b) {
    if (!std::isfinite(b) || b <= 0) return;
    s->size = b;
    s->text_height = b;
    s->text_ratio = 1;
    s->overall_scale = 1;
    s->measure_scale = 1;
    s->arrow_kind = DIM_ARROW_CLOSED_FILLED;
    s->leader_arrow_kind = DIM_ARROW_CLOSED_FILLED;
    s->dimline_extension = 0;
    s->centre_mark = 0;
    s->text_above = 1;
    s->force_line_inside = 1;
    s->text_inside_horizontal = 0;
    s->text_outside_horizontal = 0;
    s->suppress_dimline1 = 0;
    s->suppress_dimline2 = 0;
    s->suppress_extline1 = 0;
    s->suppress_extline2 = 0;
    s->ext_beyond = 0.5 * b;
    s->ext_offset = 0.25 * b;
    s->baseline_spacing = 4.8 * b;
    s->text_gap = 0.25 * b;
}

void dimstyle_add_presets(Drawing *d) {
    static const struct {
        const char *name;
        double base;
    } presets[] = {{"kv-meter", 0.2}, {"kv-centimeter", 20}, {"kv-milimeter", 200}};
    for (const auto &p : presets) {
        if (style_lookup(d, p.name, true) >= 0 || d->dim_style_count >= kMaxStyles) continue;
        StyleRecord *s = &d->dim_styles[d->dim_style_count++];
        style_defaults(s);
        str_copy_bounded(s->name, sizeof s->name, p.name);
        dimstyle_scale_from_base(s, p.base);
    }
}
