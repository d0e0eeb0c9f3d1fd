// Screen text: screen-facing module texts, upright analysis texts, style and font choice,
// CXF strokes and the bitmap-font fallback.
#include "view/screen_text.h"

#include <cmath>
#include <cstring>

#include "app/document.h"
#include "model/cxf_font.h"
#include "model/memory.h"
#include "model/text_style.h"
#include "ui/ui_draw.h"
#include "view/screen_sink.h"
#include "view/view_coords.h"

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

// State handed through the stroke callback's user pointer. When usable_frame is set, strokes are
// placed by the entity's own axes and then xform; otherwise xform already holds the whole
// placement, insertion point and rotation included.
struct TextStrokeContext {
    Application *app;
    Xform xform;
    const EntityRecord *entity;
    int32_t colour;
    uint8_t usable_frame;
};

// An axis left at zero length counts as missing; both must be present for the entity's own frame
// to be used.
bool frame_usable(const EntityRecord *e)
{
    return vec3_length(e->p1) > 0.5 && vec3_length(e->p2) > 0.5;
}

// X' and Y' of the frame turned by the entity's rotation.
void rotated_frame(const EntityRecord *e, Vec3 *xr, Vec3 *yr)
{
    // Each axis falls back to its world axis separately. Rotation is in degrees: at 90, xr becomes
    // Y and yr becomes -X.
    Vec3 X = vec3_length(e->p1) > 0.5 ? e->p1 : Vec3{1, 0, 0};
    Vec3 Y = vec3_length(e->p2) > 0.5 ? e->p2 : Vec3{0, 1, 0};
    double r = e->rotation * kDegToRad, c = std::cos(r), s = std::sin(r);
    *xr = vec3_add(vec3_scale(c, X), vec3_scale(s, Y));
    *yr = vec3_sub(vec3_scale(c, Y), vec3_scale(s, X));
}

// Takes strokes in text-local units, from the CXF emitter as well as from bitmap_fallback. The
// callback's own colour is ignored in favour of ctx->colour, chosen once per text.
void text_stroke_segment(int32_t, uint8_t, uint64_t, void *user, Vec3 p, Vec3 q)
{
    TextStrokeContext *ctx = (TextStrokeContext *)user;
    const EntityRecord *e = ctx->entity;
    if (ctx->usable_frame) {
        Vec3 xr, yr;
        rotated_frame(e, &xr, &yr);
        p = vec3_add(e->p0, vec3_add(vec3_scale(p.x, xr), vec3_scale(p.y, yr)));
        q = vec3_add(e->p0, vec3_add(vec3_scale(q.x, xr), vec3_scale(q.y, yr)));
    }
    p = xform_apply(&ctx->xform, p);
    q = xform_apply(&ctx->xform, q);
    view_draw_segment(ctx->app, ctx->colour, p, q);
}

bool begins_with(const char *s, const char *prefix)
{
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// Dimension texts look in the dimension styles first, other texts in the text styles first. A
// negative index means no match; then the first text style serves, and the result is null when the
// drawing has none.
const StyleRecord *text_style_of(const Drawing *d, const EntityRecord *e)
{
    int32_t f = style_lookup(d, e->style, false), g = style_lookup(d, e->style, true);
    if (std::strcmp(e->name, "$DIMTEXT") == 0) {
        if (g >= 0) return &d->dim_styles[g];
        if (f >= 0) return &d->text_styles[f];
    } else {
        if (f >= 0) return &d->text_styles[f];
        if (g >= 0) return &d->dim_styles[g];
    }
    return d->text_style_count > 0 ? &d->text_styles[0] : nullptr;
}

// The interface font scaled to the text height, one stroke per run of set pixels.
void bitmap_fallback(TextStrokeContext *ctx, const Xform *placement, const char *text, double height)
{
    // A character cell is 8 units wide and 12 high above the baseline, so at height 12 the third
    // character (k = 2) starts at x = 16.
    double cell = height / 12.0;
    const Application *app = ctx->app;
    uint64_t count = 0;
    for (const char *c = text; *c;) {
        utf8_decode_next(&c);
        ++count;
    }
    Vec3 o = xform_apply(placement, Vec3{0, 0, 0}), e = xform_apply(placement, Vec3{8 * cell, 0, 0});
    int32_t code = app->active_document.view_code;
    Vec3 po = view_project(code, o), pe = view_project(code, e);
    // Width of one character in window pixels. Below 2 the glyphs would be unreadable, so a single
    // baseline stroke as long as the whole text replaces them.
    double px = std::hypot(pe.x - po.x, pe.y - po.y) * app->active_document.view_scale;
    if (px < 2 || !ui_font_glyph('?')) {
        text_stroke_segment(0, 0, 0, ctx, Vec3{0, 0, 0}, Vec3{8 * cell * (double)count, 0, 0});
        return;
    }
    uint64_t k = 0;
    for (const char *c = text; *c; ++k) {
        uint32_t cp = utf8_decode_next(&c);
        const uint8_t *glyph = ui_font_glyph(cp >= 32 && cp <= 255 ? cp : '?');
        // Skipping a glyph still advances k, which leaves a blank cell and keeps later characters
        // in place.
        if (!glyph) continue;
        for (int32_t j = 0; j < kUiGlyphHeight; ++j) {
            double y = (12 - j) * cell;
            int32_t i = 0;
            while (i < 8) {
                // The highest bit is the leftmost pixel: a row of 0x3C gives one stroke from cell
                // 2 to cell 6.
                if (!(glyph[j] & (0x80 >> i))) {
                    ++i;
                    continue;
                }
                int32_t end = i;
                while (end < 8 && (glyph[j] & (0x80 >> end))) ++end;
                text_stroke_segment(0, 0, 0, ctx, Vec3{(8.0 * (double)k + i) * cell, y, 0},
                                    Vec3{(8.0 * (double)k + end) * cell, y, 0});
                i = end;
            }
        }
    }
}

}  // namespace

double xform_text_scale(const Xform *x)
{
    const double *m = x->m;
    return std::fmax(std::fabs(m[6]), std::fmax(std::hypot(m[0], m[1]), std::hypot(m[2], m[3])));
}

// Adjusts a copy of the entity where its orientation depends on the view, then picks colour and
// placement, and tries the style's font, Standard.cxf and the bitmap font until one draws.
void screen_sink_text(const EntityRecord *entity, int32_t colour, uint8_t selected, uint64_t, void *user,
                      Xform xform)
{
    Application *app = (Application *)user;
    const Document *doc = &app->active_document;
    const Drawing *d = &doc->drawing;
    EntityRecord copy;
    const EntityRecord *e = entity;
    Vec3 right, up, dir;
    view_basis(doc->view_code, &right, &up, &dir);
    if (std::strcmp(e->name, "$SCREEN_TEXT") == 0) {
        std::memcpy(&copy, e, sizeof copy);
        copy.p1 = right;
        copy.p2 = up;
        // Moves the text off its point, up and to the right on screen: 1.3 units along each axis
        // for height 2.
        copy.p0 = vec3_add(e->p0, vec3_scale(0.65 * e->text_height, vec3_add(right, up)));
        copy.rotation = 0;
        e = &copy;
    }
    bool analysis = begins_with(e->name, "$QORA") ||
                    (e->layer >= 0 && (uint64_t)e->layer < d->layer_count && begins_with(d->layers[e->layer].name, "QORA_"));
    if (analysis) {
        // The copy may already be in use from the step above; copying it onto itself would be
        // undefined behaviour.
        if (e != &copy) std::memcpy(&copy, e, sizeof copy);
        Vec3 o = xform_apply(&xform, Vec3{0, 0, 0});
        Vec3 xr, yr;
        rotated_frame(&copy, &xr, &yr);
        const StyleRecord *st = text_style_of(d, &copy);
        double wf = st && st->width_factor > 0 ? st->width_factor : 1;
        Box2 box{};
        bool have = st && cxf_text_extents(st->font_file, copy.text, &box, copy.text_height, wf);
        if (!have) have = cxf_text_extents("Standard.cxf", copy.text, &box, copy.text_height, wf);
        if (!have) {
            const char *c = copy.text;
            uint64_t n = 0;
            while (*c) {
                utf8_decode_next(&c);
                ++n;
            }
            // Estimated box when neither font can measure the text. Two thirds of the height per
            // character equals the advance of bitmap_fallback: 4 characters of height 3 give a
            // width of 8.
            box = Box2{0, 0, 2.0 / 3.0 * copy.text_height * (double)n, copy.text_height, 1};
        }
        // Text reading toward screen left is flipped within its own box: with x from 0 to 8, the
        // new origin lies at 8 and the axis points back, so the occupied area stays the same.
        if (vec3_dot(vec3_sub(xform_apply(&xform, xr), o), right) < 0) {
            copy.p0 = vec3_add(copy.p0, vec3_scale(box.xmin + box.xmax, xr));
            xr = vec3_scale(-1, xr);
        }
        Vec3 xs = vec3_sub(xform_apply(&xform, xr), o), ys = vec3_sub(xform_apply(&xform, yr), o);
        // A negative cross product of the on-screen axes means mirrored glyphs, so y is flipped
        // too. This must follow the x flip: text turned by 180 degrees has both axes reversed, and
        // only after x is corrected does the sign reveal y.
        if (vec3_dot(xs, right) * vec3_dot(ys, up) - vec3_dot(xs, up) * vec3_dot(ys, right) < 0) {
            copy.p0 = vec3_add(copy.p0, vec3_scale(box.ymin + box.ymax, yr));
            yr = vec3_scale(-1, yr);
        }
        copy.p1 = xr;
        copy.p2 = yr;
        // The axes already contain the rotation; keeping it would turn the text twice.
        copy.rotation = 0;
        e = &copy;
    }
    // Keeps panning and orbiting quick by dropping unselected texts under 3 pixels high.
    if ((app->pan_active || app->orbit_active) && !selected &&
        e->text_height * doc->view_scale * xform_text_scale(&xform) < 3)
        return;
    Xform insert = xform_insert_2d(1, 1, e->rotation, e->p0, Vec3{0, 0, 0});
    Xform placement = xform_compose(&xform, &insert);
    const StyleRecord *style = text_style_of(d, e);
    int32_t shown = selected ? kHighlightColour : screen_plot_style_colour(app, colour);
    TextStrokeContext ctx{app, xform, e, shown, 0};
    // Exactly one of the two placements applies; using both would add the insertion point and
    // rotation twice.
    if (frame_usable(e)) ctx.usable_frame = 1;
    else ctx.xform = placement;
    double wf = style && style->width_factor > 0 ? style->width_factor : 1;
    const char *font = style ? style->font_file : "Standard.cxf";
    if (cxf_text_emit(font, e->text, text_stroke_segment, &ctx, e->text_height, wf)) return;
    if (cxf_text_emit("Standard.cxf", e->text, text_stroke_segment, &ctx, e->text_height, wf)) return;
    bitmap_fallback(&ctx, &placement, e->text, e->text_height);
}

// Passes the highlight as an ordinary colour with selected at 0, so plot-style mapping and the
// small-text skip still apply.
void screen_sink_text_highlight(const EntityRecord *entity, int32_t, uint8_t, uint64_t index, void *user,
                                Xform xform)
{
    screen_sink_text(entity, kHighlightColour, 0, index, user, xform);
}
