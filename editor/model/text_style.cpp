/*
 * Checks that a style record holds usable values, finds styles by name and turns a text entity
 * into strokes. Drawing a text starts with text_entity_style, whose font file and width factor go
 * to cxf_text_emit together with a PlacedText context. That call hands its strokes back to
 * placed_text_stroke, which moves both ends from text coordinates to world coordinates and passes
 * them on to the caller's callback. Nothing is kept between calls.
 */
#include "model/text_style.h"

#include <cmath>

#include "model/cxf_font.h"
#include "model/memory.h"

namespace {

bool in_range(int32_t v, uint32_t lo, uint32_t hi) { return (uint32_t)v >= lo && (uint32_t)v <= hi; }
// NaN would fail the comparison anyway; the isfinite test is what turns away plus infinity.
bool positive(double v) { return std::isfinite(v) && v > 0; }
bool non_negative(double v) { return std::isfinite(v) && v >= 0; }

}  // namespace

bool style_validate(const StyleRecord *s) {
    if (!s->name[0] || !s->font_file[0]) return false;
    if (!positive(s->size) || !positive(s->text_ratio) || !positive(s->baseline_spacing) ||
        !positive(s->overall_scale) || !positive(s->measure_scale) || !positive(s->alt_factor))
        return false;
    if (!non_negative(s->ext_offset) || !non_negative(s->ext_beyond) || !non_negative(s->text_gap) ||
        !non_negative(s->dimline_extension) || !non_negative(s->round_off) || !non_negative(s->tol_plus) ||
        !non_negative(s->tol_minus))
        return false;
    if (!positive(s->tol_text_factor) || s->tol_text_factor > 10) return false;
    // The sign is left free here: a negative or zero value passes, unlike the sizes above.
    if (!std::isfinite(s->centre_mark)) return false;
    // Integers compare as unsigned, so -1 passes only where the range starts at -1.
    if (!in_range(s->decimals, 0, 8) || !in_range(s->arrow_kind, 0, 5) || !in_range(s->angle_unit, 0, 3) ||
        !in_range(s->arc_symbol, 0, 2) || !in_range(s->linear_unit, 1, 5) || !in_range(s->zero_suppress, 0, 15) ||
        !in_range(s->alt_decimals, 0, 8) || !in_range(s->dimline_colour, 0, 256) ||
        !in_range(s->extline_colour, 0, 256) || !in_range(s->text_colour, 0, 256))
        return false;
    // -1 is accepted beside the normal range, so it needs its own test: as unsigned it is
    // 4294967295, far above 8.
    if (s->angle_decimals != -1 && !in_range(s->angle_decimals, 0, 8)) return false;
    if (s->leader_arrow_kind != -1 && !in_range(s->leader_arrow_kind, 0, 5)) return false;
    if (s->tolerances && s->limits) return false;
    return true;
}

int32_t style_lookup(const Drawing *d, const char *name, bool dimension) {
    if (!d || !name) return -1;
    const StyleRecord *table = dimension ? d->dim_styles : d->text_styles;
    int32_t count = dimension ? d->dim_style_count : d->text_style_count;
    if (count > kMaxStyles) count = kMaxStyles;
    // With duplicate names the lowest index wins.
    for (int32_t i = 0; i < count; i++)
        if (str_compare_nocase(table[i].name, name) == 0) return i;
    return -1;
}

const StyleRecord *text_entity_style(const Drawing *d, const EntityRecord *e)
{
    const int32_t s = style_lookup(d, e->style, false);
    if (s >= 0) return &d->text_styles[s];
    return d->text_style_count > 0 ? &d->text_styles[0] : nullptr;
}

namespace {

// Lives on the stack of text_entity_emit, so the pointer passed as user is valid only until that
// function returns.
struct PlacedText {
    const EntityRecord *entity;
    Xform xform;
    int32_t colour;
    SinkSegmentFn callback;
    void *user;
};

void placed_text_stroke(int32_t, uint8_t, uint64_t, void *user, Vec3 a, Vec3 b)
{
    const PlacedText *t = static_cast<const PlacedText *>(user);
    // The order matters: the entity's frame comes first, because xform works on world points.
    const Vec3 wa = xform_apply(&t->xform, entity_local_to_wcs(t->entity, a.x, a.y));
    const Vec3 wb = xform_apply(&t->xform, entity_local_to_wcs(t->entity, b.x, b.y));
    t->callback(t->colour, 0, 0, t->user, wa, wb);
}

} // namespace

void text_entity_emit(const Drawing *d, const EntityRecord *e, Xform xform, int32_t colour, SinkSegmentFn callback,
                      void *user)
{
    const StyleRecord *st = text_entity_style(d, e);
    // A missing style, or a width factor that is zero, negative or NaN, gives 1.
    const double wf = st && st->width_factor > 0 ? st->width_factor : 1;
    PlacedText t{e, xform, colour, callback, user};
    if (st && cxf_text_emit(st->font_file, e->text, placed_text_stroke, &t, e->text_height, wf)) return;
    // The fallback font keeps the width factor of the entity's style; its result is ignored.
    cxf_text_emit("Standard.cxf", e->text, placed_text_stroke, &t, e->text_height, wf);
}
