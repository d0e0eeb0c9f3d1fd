/*
 * Draws one dimension by asking dim_geometry_other for its points and turning them into strokes,
 * optional filled triangles and one TEXT entity for the render sink. dim_draw branches on the
 * dimension kind for the line work, and the branches that need arrowheads share dim_draw_arrow.
 * The label comes last, because its width places both the text and the arc symbol. Dimension line,
 * extension lines and text each take a colour from the style, with the caller's colour as the
 * fallback.
 */
#include "model/dim_draw.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/cxf_font.h"
#include "model/dim_format.h"
#include "model/dim_geometry.h"
#include "model/memory.h"

namespace {

// Tangent of 15 degrees, the half angle at an arrow's tip: a head of size 2.5 is about 0.67 wide
// on either side of its axis at the base.
constexpr double kTan15 = 0.2679491924311227;

// Lengths under 1e-12 give the exact zero vector instead of a division by almost nothing, which
// lets callers test the result's length against 0 directly.
Vec3 unit_or_zero(Vec3 v) {
    double l = vec3_length(v);
    return l < 1e-12 ? Vec3{0, 0, 0} : vec3_scale(1.0 / l, v);
}

Vec3 lin2(Vec3 o, double a, Vec3 u, double b, Vec3 v) {
    return vec3_add(o, vec3_add(vec3_scale(a, u), vec3_scale(b, v)));
}

// Only 1 to 255 count as a colour of the style's own; other values, such as 0 or 256, take the
// fallback.
int32_t pick_colour(int32_t style_colour, int32_t fallback) {
    return style_colour >= 1 && style_colour <= 255 ? style_colour : fallback;
}

// Kinds whose body extends from the tip along the line. These are turned to the outside when two
// do not fit between the ends; dots and ticks stay centred on the tip and need no turning.
bool closed_type(int32_t kind) {
    return kind == DIM_ARROW_OPEN || kind == DIM_ARROW_CLOSED_FILLED || kind == DIM_ARROW_CLOSED;
}

// Angle 0 lies along u and grows toward v, so u and v must be perpendicular unit vectors for the
// result to lie on the circle.
Vec3 arc_point(Vec3 centre, double r, double a, Vec3 u, Vec3 v) { return lin2(centre, r * cos(a), u, r * sin(a), v); }

}  // namespace

void dim_emit_segment(RenderSink *sink, int32_t colour, uint8_t selected, uint64_t index, const Xform *xform, Vec3 a,
                      Vec3 b) {
    if (!sink->on_segment) return;
    sink->on_segment(colour, selected, index, sink->user, xform_apply(xform, a), xform_apply(xform, b));
}

void dim_draw_arrow(RenderSink *sink, int32_t colour, uint8_t selected, uint64_t index, int32_t kind, double size,
                    const Xform *xform, Vec3 tip, Vec3 toward, Vec3 normal) {
    Vec3 d = unit_or_zero(vec3_sub(toward, tip));
    // With tip and toward at the same place there is no direction to draw in, so nothing is
    // emitted.
    if (vec3_length(d) == 0) return;
    Vec3 p = unit_or_zero(vec3_cross(normal, d));
    switch (kind) {
    case DIM_ARROW_DOT:
    case DIM_ARROW_DOT_FILLED: {
        // The dot's radius is a quarter of the arrow size, and its outline is 24 chords of 15
        // degrees, starting on the line's side.
        double r = size / 4;
        Vec3 prev = vec3_add(tip, vec3_scale(r, d));
        for (int i = 1; i <= 24; i++) {
            double a = i * M_PI / 12;
            Vec3 q = lin2(tip, r * cos(a), d, r * sin(a), p);
            dim_emit_segment(sink, colour, selected, index, xform, prev, q);
            prev = q;
        }
        if (kind == DIM_ARROW_DOT_FILLED) {
            // Fills the dot with 33 parallel chords from -r to r. For size 2.5, r is 0.625; at i =
            // 8 the offset is 0.3125 and the half chord about 0.54. The fmax keeps rounding at the
            // rim from passing a negative number to sqrt.
            for (int i = -16; i <= 16; i++) {
                double o = r * i / 16.0;
                double h = sqrt(fmax(r * r - o * o, 0));
                dim_emit_segment(sink, colour, selected, index, xform, lin2(tip, o, d, -h, p), lin2(tip, o, d, h, p));
            }
        }
        return;
    }
    case DIM_ARROW_TICK: {
        // d + p points 45 degrees off the line and has length 1.41, so the stroke through the tip
        // is about 0.99 x size long in total.
        Vec3 k = vec3_scale(0.35 * size, vec3_add(d, p));
        dim_emit_segment(sink, colour, selected, index, xform, vec3_add(tip, k), vec3_sub(tip, k));
        return;
    }
    // Kinds without a case of their own get the two wings below and thus look like an open arrow.
    default:
        break;
    }
    Vec3 base = vec3_add(tip, vec3_scale(size, d));
    Vec3 w1 = vec3_add(base, vec3_scale(size * kTan15, p));
    Vec3 w2 = vec3_sub(base, vec3_scale(size * kTan15, p));
    dim_emit_segment(sink, colour, selected, index, xform, tip, w1);
    dim_emit_segment(sink, colour, selected, index, xform, tip, w2);
    if (kind != DIM_ARROW_CLOSED && kind != DIM_ARROW_CLOSED_FILLED) return;
    dim_emit_segment(sink, colour, selected, index, xform, w1, w2);
    if (kind != DIM_ARROW_CLOSED_FILLED) return;
    // The dedicated fill callback is preferred over the general triangle one. Neither receives the
    // index, unlike the segments.
    SinkTriangleFn fill = sink->on_fill_triangle ? sink->on_fill_triangle : sink->on_triangle;
    if (fill) {
        fill(colour, selected, sink->user, xform_apply(xform, tip), xform_apply(xform, w1), xform_apply(xform, w2));
        return;
    }
    // Without a triangle callback the head is filled with 32 strokes across its axis, widening
    // from the tip to the base. Counting starts at 1 because the stroke at 0 would have no length.
    for (int i = 1; i <= 32; i++) {
        double dist = size * i / 32.0;
        double h = dist * kTan15;
        dim_emit_segment(sink, colour, selected, index, xform, lin2(tip, dist, d, -h, p), lin2(tip, dist, d, h, p));
    }
}

void dim_draw_text(const Drawing *, const EntityRecord *e, const StyleRecord *s, double measurement, char *out,
                   size_t size) {
    char text[kDimTextSize];
    if (e->side->dim_kind == 5) {
        dim_format_angle(s, text, sizeof text, measurement);
    } else {
        char value[400];
        dim_format_measurement(s, value, sizeof value, measurement);
        // The prefix goes on before the override is applied, so a "<>" in the entity's text brings
        // it along: radius 12.5 with the text "<> TYP" reads "R12.5 TYP".
        const char *prefix = e->side->dim_kind == 4 ? "R" : (e->side->dim_kind == 3 ? "\u00D8" : "");
        snprintf(text, sizeof text, "%s%s", prefix, value);
    }
    dim_text_override(e, text, sizeof text);
    str_copy_bounded(out, size, text);
}

void dim_draw(const Drawing *d, const EntityRecord *e, RenderSink *sink, int32_t colour, uint8_t selected,
              uint64_t index, const Xform *xform) {
    DimensionGeometry g;
    if (e->side->dim_kind == 0 || !dim_geometry_other(d, e, &g)) return;
    const StyleRecord *s = dim_style_for(d, e);
    const int32_t line_colour = pick_colour(s->dimline_colour, colour);
    const int32_t ext_colour = pick_colour(s->extline_colour, colour);
    const int32_t text_colour = pick_colour(s->text_colour, colour);
    const int32_t arrow_kind = s->arrow_kind;

    if (e->side->dim_kind == 5 || e->side->dim_kind == 8) {
        // Angles are in radians from the direction p0 to p1. Kind 8 starts at 0 and uses the
        // stored sweep; kind 5 has both worked out by dim_angular_angles.
        double start = 0, sweep = e->sweep;
        if (e->side->dim_kind == 5) dim_angular_angles(e, &start, &sweep);
        Vec3 u = unit_or_zero(vec3_sub(e->p1, e->p0));
        Vec3 v = unit_or_zero(vec3_cross(e->normal, u));
        double R = vec3_distance(e->side->def_point1, e->p0);
        // Chords span at most pi/32, so a sweep of 0.5 gives ceil(5.09) = 6. The minimum of 4 also
        // keeps the division by n valid when the sweep is 0.
        int n = (int)ceil(fabs(sweep) * 32 / M_PI);
        if (n < 4) n = 4;
        Vec3 prev = g.line_start;
        for (int i = 1; i <= n; i++) {
            Vec3 q = arc_point(e->p0, R, start + i * sweep / n, u, v);
            dim_emit_segment(sink, line_colour, selected, index, xform, prev, q);
            prev = q;
        }
        // A start above 0 means the arc begins on the p2 side, so the two extension lines swap
        // their origins to stay with their own arc ends.
        bool reflex = start > 0;
        if (!s->suppress_extline1)
            dim_emit_segment(sink, ext_colour, selected, index, xform, reflex ? e->p2 : e->p1, g.line_start);
        if (!s->suppress_extline2)
            dim_emit_segment(sink, ext_colour, selected, index, xform, reflex ? e->p1 : e->p2, g.line_end);
        // The angle whose chord is one arrow size, limited to a third of the sweep so the two
        // aiming points cannot cross. With R = 10 and size 2.5 it is about 0.25; a sweep of 0.6
        // reduces it to 0.2. It then takes the sweep's sign to lead into the arc.
        double w = fmin(2 * asin(fmin(g.arrow_size / (2 * R), 0.5)), fabs(sweep) / 3);
        if (sweep < 0) w = -w;
        Vec3 to1 = arc_point(e->p0, R, start + w, u, v);
        Vec3 to2 = arc_point(e->p0, R, start + sweep - w, u, v);
        // When the arc is shorter than two arrows, each aiming point is mirrored through its tip,
        // which puts the bodies outside the arc while the tips stay put.
        if (fabs(sweep) * R < 2 * g.arrow_size && closed_type(arrow_kind)) {
            to1 = vec3_sub(vec3_scale(2, g.line_start), to1);
            to2 = vec3_sub(vec3_scale(2, g.line_end), to2);
        }
        dim_draw_arrow(sink, line_colour, selected, index, arrow_kind, g.arrow_size, xform, g.line_start, to1,
                       e->normal);
        dim_draw_arrow(sink, line_colour, selected, index, arrow_kind, g.arrow_size, xform, g.line_end, to2,
                       e->normal);
    } else if (e->side->dim_kind == 6) {
        // The leader bends at 70 percent of the way to line_end and runs from there to the text,
        // so it follows text that was placed elsewhere.
        Vec3 knee = vec3_add(g.line_start, vec3_scale(0.7, vec3_sub(g.line_end, g.line_start)));
        dim_emit_segment(sink, line_colour, selected, index, xform, g.line_start, knee);
        dim_emit_segment(sink, line_colour, selected, index, xform, knee, g.text_position);
    } else {
        dim_emit_segment(sink, line_colour, selected, index, xform, g.line_start, g.line_end);
        // Carries the line on to the text unless the text was moved by hand or already sits within
        // one text height of the end.
        if (!e->text_moved && vec3_distance(g.text_position, g.line_end) > g.text_height)
            dim_emit_segment(sink, line_colour, selected, index, xform, g.line_end, g.text_position);
        if (s->centre_mark != 0) {
            // Only the magnitude of the centre mark counts here: -2.5 at an overall scale of 2
            // gives arms of 5 on either side of p0.
            double h = fabs(s->centre_mark) * s->overall_scale;
            Vec3 ox, oy;
            ocs_axes_from_normal(e->normal, &ox, &oy);
            dim_emit_segment(sink, line_colour, selected, index, xform, lin2(e->p0, -h, ox, 0, oy),
                             lin2(e->p0, h, ox, 0, oy));
            dim_emit_segment(sink, line_colour, selected, index, xform, lin2(e->p0, 0, ox, -h, oy),
                             lin2(e->p0, 0, ox, h, oy));
        }
        // A radius has a single arrowhead, at line_end with its body toward line_start; the other
        // kinds here get one at both ends.
        if (e->side->dim_kind == 4) {
            dim_draw_arrow(sink, line_colour, selected, index, arrow_kind, g.arrow_size, xform, g.line_end,
                           g.line_start, e->normal);
        } else if (vec3_distance(g.line_end, g.line_start) < 2 * g.arrow_size && closed_type(arrow_kind)) {
            dim_draw_arrow(sink, line_colour, selected, index, arrow_kind, g.arrow_size, xform, g.line_end,
                           vec3_sub(vec3_scale(2, g.line_end), g.line_start), e->normal);
            dim_draw_arrow(sink, line_colour, selected, index, arrow_kind, g.arrow_size, xform, g.line_start,
                           vec3_sub(vec3_scale(2, g.line_start), g.line_end), e->normal);
        } else {
            dim_draw_arrow(sink, line_colour, selected, index, arrow_kind, g.arrow_size, xform, g.line_end,
                           g.line_start, e->normal);
            dim_draw_arrow(sink, line_colour, selected, index, arrow_kind, g.arrow_size, xform, g.line_start,
                           g.line_end, e->normal);
        }
    }

    // Sinks without on_text also get no arc symbol, since that is drawn together with the label.
    if (!sink->on_text) return;
    const double h = g.text_height;
    Vec3 X, Y;
    ocs_axes_from_normal(e->normal, &X, &Y);
    // The rotation is in degrees and turns both text axes within the dimension's plane, so they
    // stay perpendicular.
    if (e->rotation != 0) {
        double r = e->rotation * M_PI / 180;
        Vec3 x2 = vec3_add(vec3_scale(cos(r), X), vec3_scale(sin(r), Y));
        Vec3 y2 = vec3_sub(vec3_scale(cos(r), Y), vec3_scale(sin(r), X));
        X = x2;
        Y = y2;
    }
    EntityRecord t = entity_init(ENTITY_TEXT, e->layer);
    char label[kEntityTextSize];
    dim_draw_text(d, e, s, g.measurement, label, sizeof label);
    entity_set_text(&t, label);
    const double half = cxf_text_half_width(s->font_file, t.text, h);
    if (e->side->dim_kind == 8 && (s->arc_symbol == 0 || s->arc_symbol == 1)) {
        // Symbol 1 sits 1.2 text heights above the text position. Symbol 0 goes left of the label:
        // its centre is 0.7 h beyond the text's edge and its half width 0.35 h, which leaves a gap
        // of 0.35 h.
        Vec3 c = s->arc_symbol == 1 ? vec3_add(g.text_position, vec3_scale(1.2 * h, Y))
                                    : lin2(g.text_position, -(half + 0.7 * h), X, 0.6 * h, Y);
        Vec3 prev = lin2(c, 0.35 * h, X, 0, Y);
        for (int i = 1; i <= 16; i++) {
            double a = i * M_PI / 16;
            Vec3 q = lin2(c, 0.35 * h * cos(a), X, 0.25 * h * sin(a), Y);
            dim_emit_segment(sink, text_colour, selected, index, xform, prev, q);
            prev = q;
        }
    }
    // text_position is the middle of the label along X, while the TEXT entity starts at its left
    // end, hence the step back by half the width.
    t.p0 = vec3_sub(g.text_position, vec3_scale(half, X));
    t.p1 = X;
    t.p2 = Y;
    t.text_height = h;
    t.normal = e->normal;
    entity_set_name(&t, "$DIMTEXT");
    entity_set_style(&t, s->name);
    // The entity is passed untransformed along with the matrix, whereas segments arrive already
    // transformed. It lives on this stack frame, so a sink must copy what it keeps after the call.
    sink->on_text(&t, text_colour, selected, index, sink->user, *xform);
}
