// Rotated and linear dimensions as the walk draws them: the dimension line broken for its
// text, extension lines, arrowheads, the measured text and the tolerance texts.
#include <cmath>
#include <cstdio>

#include "model/cxf_font.h"
#include "model/dim_draw.h"
#include "model/dim_format.h"
#include "model/dim_geometry.h"
#include "model/memory.h"
#include "view/render_walk.h"
#include "view/stroke.h"

namespace {

// Draws one rotated or linear dimension through the sink's callbacks. The geometry and style are
// fetched first, then the dimension line, both extension lines with their arrowheads, the measured
// text and last the tolerance texts are sent out. Positions along the dimension line are fractions
// of the vector from its start to its end, so drawing lengths are divided by the measurement
// before use. The texts are temporary TEXT records, the tolerance ones copied from the main one.
constexpr size_t kLinearDimToleranceSize = 160;

int32_t dim_colour(const Drawing *d, const EntityRecord *e, int32_t setting, int32_t resolved)
{
    // Settings 1 to 255 are used as they stand, and 256 takes the colour of the entity's layer.
    // Other values, such as 0, fall back to the colour the caller resolved.
    if (setting >= 1 && setting <= 255)
        return setting;
    if (setting == 256) {
        if (d->layer_count == 0)
            return 7;
        int32_t layer = e->layer;
        // A layer index out of range counts as layer 0.
        if (layer < 0 || (uint64_t)layer >= d->layer_count)
            layer = 0;
        return d->layers[layer].colour;
    }
    return resolved;
}

Vec3 along(Vec3 p, double t, Vec3 dir)
{
    return vec3_add(p, vec3_scale(t, dir));
}

}  // namespace

void render_linear_dimension(const Drawing *d, const EntityRecord *e, RenderSink *sink, int32_t colour,
                             uint8_t selected, uint64_t index, Xform x)
{
    DimensionGeometry g;
    if (!dim_geometry(d, e, &g))
        return;
    const StyleRecord *st = dim_style_for(d, e);
    int32_t cd = dim_colour(d, e, st->dimline_colour, colour);
    int32_t ce = dim_colour(d, e, st->extline_colour, colour);
    int32_t ct = dim_colour(d, e, st->text_colour, colour);
    double scale = st->overall_scale;
    double m = g.measurement, ms = g.signed_measurement;
    Vec3 u = g.x_axis, w = g.y_axis, d1 = g.line_start, d2 = g.line_end;

    char text[kDimTextSize];
    // The override is applied before the width is measured, so the break in the line fits the
    // string that is drawn.
    dim_format_measurement(st, text, sizeof text, m);
    dim_text_override(e, text, sizeof text);
    double c = cxf_text_half_width(st->font_file, text, g.text_height);

    // t is the text's distance from the line start along u, and ms carries the sign of the line's
    // direction. With m 10 and ms -10, a t of -4 is inside, while 3 lies before the start and -12
    // beyond the end, both outside.
    double t = vec3_dot(vec3_sub(g.text_position, d1), u);
    bool outside = ms * t < 0 || std::fabs(t) > m;

    if (!outside || st->force_line_inside) {
        Vec3 q = vec3_sub(d2, d1);
        double ext = st->dimline_extension * scale / m;
        // Half the break as a fraction of the line. With m 100, scale 1, text_gap 2 and half width
        // 8 it is 0.1, leaving 0 to 0.4 and 0.6 to 1. The break sits at the midpoint, so moved
        // text gets none.
        double gap = (st->text_above || e->text_moved) ? 0 : (scale * st->text_gap + c) / m;
        bool done = false;
        if (!st->suppress_dimline1) {
            // An unbroken line goes out as one segment; done then keeps the second half from being
            // drawn again.
            if (gap == 0 && !st->suppress_dimline2) {
                sink_stroke_segment(sink, cd, selected, index, x, along(d1, -ext, q), along(d2, ext, q));
                done = true;
            } else if (0.5 - gap > -ext) {
                sink_stroke_segment(sink, cd, selected, index, x, along(d1, -ext, q), along(d1, 0.5 - gap, q));
            }
        }
        if (!done && !st->suppress_dimline2 && 1 + ext > 0.5 + gap)
            sink_stroke_segment(sink, cd, selected, index, x, along(d1, 0.5 + gap, q), along(d2, ext, q));
    }

    for (int side = 0; side < 2; side++) {
        Vec3 origin = side == 0 ? e->p0 : e->p1;
        Vec3 end = side == 0 ? d1 : d2;
        bool suppress_ext = side == 0 ? st->suppress_extline1 : st->suppress_extline2;
        bool suppress_line = side == 0 ? st->suppress_dimline1 : st->suppress_dimline2;
        // s follows the side on which the dimension line lies, so the offset leaves the measured
        // point towards the line and the overshoot passes beyond it.
        double s = vec3_dot(vec3_sub(end, origin), w) < 0 ? -1 : 1;
        if (!suppress_ext)
            sink_stroke_segment(sink, ce, selected, index, x, along(origin, s * st->ext_offset * scale, w),
                                along(end, s * st->ext_beyond * scale, w));
        // Suppressing half of the dimension line also drops the arrowhead at that end.
        if (suppress_line)
            continue;
        double a = ms >= 0 ? 1 : -1;
        if (side == 1)
            a = -a;
        int32_t kind = st->arrow_kind;
        // Two arrowheads that do not fit get a tail on the outer side: size 3 on a measurement of
        // 5 adds 4.5 units.
        if (2 * g.arrow_size > m && kind != DIM_ARROW_DOT && kind != DIM_ARROW_TICK && kind != DIM_ARROW_DOT_FILLED)
            sink_stroke_segment(sink, cd, selected, index, x, end, along(end, -1.5 * g.arrow_size * a, u));
        dim_draw_arrow(sink, cd, selected, index, kind, g.arrow_size, &x, end, along(end, a, u), e->normal);
    }

    if (!sink->on_text)
        return;
    EntityRecord rec = entity_init(ENTITY_TEXT, e->layer);
    entity_set_name(&rec, "$DIMTEXT");
    entity_set_style(&rec, st->name);
    entity_set_text(&rec, text);
    rec.text_height = st->limits ? g.text_height * st->tol_text_factor : g.text_height;
    Vec3 fx = u, fy = w;
    if ((outside && st->text_outside_horizontal) || (!outside && st->text_inside_horizontal))
        ocs_axes_from_normal(e->normal, &fx, &fy);
    if (e->rotation != 0) {
        double r = e->rotation * 3.14159265358979323846 / 180.0;
        // Both axes turn by the same angle and stay perpendicular; 90 degrees takes fx to fy and
        // fy to -fx.
        Vec3 rx = vec3_add(vec3_scale(std::cos(r), fx), vec3_scale(std::sin(r), fy));
        Vec3 ry = vec3_add(vec3_scale(-std::sin(r), fx), vec3_scale(std::cos(r), fy));
        fx = rx;
        fy = ry;
    }
    rec.p1 = fx;
    rec.p2 = fy;
    rec.normal = e->normal;
    // Measured again because limits may have changed the height. Stepping back by this half width
    // centres the text on its position.
    double c2 = cxf_text_half_width(st->font_file, text, rec.text_height);
    rec.p0 = along(g.text_position, -c2, fx);
    sink->on_text(&rec, ct, selected, index, sink->user, x);

    if (!st->tolerances)
        return;
    double th = g.text_height * st->tol_text_factor;
    // One text gap past the end of the main text, whose full width is 2 * c2.
    Vec3 base = along(rec.p0, scale * st->text_gap + 2 * c2, fx);
    char number[kLinearDimToleranceSize];
    EntityRecord upper = rec, lower = rec;
    upper.text_height = lower.text_height = th;
    dim_format_number(st, st->decimals, number, sizeof number, st->tol_plus);
    char label[kEntityTextSize];
    std::snprintf(label, sizeof label, "+%s", number);
    entity_set_text(&upper, label);
    // With a text height of 10 and a factor of 0.5, the upper text starts 5 above the base and the
    // lower one 5 below it.
    upper.p0 = along(base, 0.5 * g.text_height, fy);
    sink->on_text(&upper, ct, selected, index, sink->user, x);
    dim_format_number(st, st->decimals, number, sizeof number, st->tol_minus);
    std::snprintf(label, sizeof label, "-%s", number);
    entity_set_text(&lower, label);
    lower.p0 = along(base, -g.text_height * st->tol_text_factor, fy);
    sink->on_text(&lower, ct, selected, index, sink->user, x);
}
