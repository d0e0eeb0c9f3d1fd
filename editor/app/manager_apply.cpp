/*
 * Checks an edited table of styles or layers against the drawing and writes it back. The three
 * apply functions share one shape: a first loop validates rows and notes whether anything differs,
 * and only after it has passed completely is the undo step recorded, the table written and the
 * edit committed. A refused row therefore leaves the drawing untouched, and an unchanged table
 * adds no undo step. Rows are matched to stored records by position, not by name. Selecting the
 * current style follows the same record, write, commit order through one shared helper.
 */
#include "app/manager_apply.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/document.h"
#include "model/cxf_font.h"
#include "model/drawing.h"
#include "model/linetypes.h"
#include "model/memory.h"
#include "model/text_style.h"
#include "model/undo.h"
#include "ops/edit_commit.h"

namespace {

// The format must hold exactly one string conversion. Callers cut the name with %.90s so that the
// sentence around it still fits the 256 bytes.
bool failf(char *msg, size_t msg_size, const char *format, const char *name)
{
    char text[256];
    snprintf(text, sizeof text, format, name);
    return edit_fail(msg, msg_size, text);
}

// A fixed list rather than isspace, so the result does not depend on the locale or on the sign of
// char.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Not empty, no blank at either end, none of < > / \ " : ; ? * | = and comma.
bool valid_new_name(const char *n)
{
    const size_t len = strlen(n);
    // The length test must come first, since n[len - 1] on an empty string would read before its
    // start. Blanks inside a name are accepted: "My Style" passes, " My" does not.
    if (!len || is_blank(n[0]) || is_blank(n[len - 1])) return false;
    return strpbrk(n, "<>/\\\":;?*|=,") == nullptr;
}

bool has_control(const char *n)
{
    // Read as unsigned so that UTF-8 bytes of 0x80 and above do not turn negative and count as
    // control characters.
    for (const unsigned char *p = (const unsigned char *)n; *p; ++p)
        if (*p < 32) return true;
    return false;
}

// Looks only at earlier rows, so of "Walls" and "WALLS" the later one is reported. Calling it for
// each row in turn compares each pair once.
template <typename Row>
bool duplicate_before(const Row *rows, int64_t i)
{
    for (int64_t j = 0; j < i; ++j)
        if (str_compare_nocase(rows[j].name, rows[i].name) == 0) return true;
    return false;
}

bool positive(double v) { return std::isfinite(v) && v > 0; }

}  // namespace

bool dimstyle_manager_apply(Document *doc, const StyleRecord *rows, int32_t count, char *msg, size_t msg_size)
{
    Drawing *d = &doc->drawing;
    // Rows may be added at the end but not removed, so a shorter table means it no longer matches
    // the drawing.
    if (count < d->dim_style_count || count > kMaxStyles)
        return edit_fail(msg, msg_size, "The dimension-style list changed or its limit was reached.");
    bool changed = count != d->dim_style_count;
    for (int32_t i = 0; i < count; ++i) {
        const StyleRecord *r = &rows[i];
        const bool stored = i < d->dim_style_count;
        // The comparison is exact, even in case. Keeping stored names at their positions also
        // keeps indices such as current_dim_style pointing at the same style.
        if (stored && strcmp(r->name, d->dim_styles[i].name) != 0)
            return edit_fail(msg, msg_size, "Existing names are read-only. Use New for another definition.");
        // The character rules bind new rows only. A stored name like A*B cannot be edited here, so
        // refusing it would block changes to the whole table.
        if (!r->name[0] || (!stored && !valid_new_name(r->name)))
            return edit_fail(msg, msg_size, "Enter a valid, unique dimension-style name.");
        if (has_control(r->name)) return edit_fail(msg, msg_size, "Style names cannot contain control characters.");
        if (duplicate_before(rows, i)) return failf(msg, msg_size, "Duplicate dimension-style name: %.90s", r->name);
        // The product is tested as well as its factors' effect: a ratio of 0 gives 0, and two huge
        // factors overflow to infinity; both are refused.
        if (!style_validate(r) || !positive(r->text_height) || !positive(r->size * r->text_ratio))
            return failf(msg, msg_size, "Style %.90s: check sizes, scales, units, precision and colors.", r->name);
        // The font is looked up only for a new row or a changed font, so a drawing that names a
        // font not available here can still have its other values edited.
        if ((!stored || strcmp(r->font_file, d->dim_styles[i].font_file) != 0) && !font_available(r->font_file))
            return failf(msg, msg_size, "Style %.90s: choose an available CXF font.", r->name);
        if (!stored || memcmp(r, &d->dim_styles[i], sizeof *r) != 0) changed = true;
    }
    if (!changed) return edit_ok(msg, msg_size);
    undo_record(&doc->undo, d);
    memcpy(d->dim_styles, rows, (size_t)count * sizeof *rows);
    d->dim_style_count = count;
    edit_commit(doc);
    return edit_ok(msg, msg_size);
}

bool textstyle_manager_apply(Document *doc, const StyleRecord *rows, int32_t count, char *msg, size_t msg_size)
{
    Drawing *d = &doc->drawing;
    if (count < d->text_style_count || count > kMaxStyles)
        return edit_fail(msg, msg_size, "The text-style list changed or its limit was reached.");
    bool changed = count != d->text_style_count;
    for (int32_t i = 0; i < count; ++i) {
        const StyleRecord *r = &rows[i];
        const bool stored = i < d->text_style_count;
        if (stored && strcmp(r->name, d->text_styles[i].name) != 0)
            return edit_fail(msg, msg_size, "Existing style names are read-only. Use New for another definition.");
        if (!r->name[0] || (!stored && !valid_new_name(r->name)))
            return edit_fail(msg, msg_size, "Enter a valid, unique style name.");
        if (has_control(r->name)) return edit_fail(msg, msg_size, "Style names cannot contain control characters.");
        if (duplicate_before(rows, i)) return failf(msg, msg_size, "Duplicate text-style name: %.90s", r->name);
        if (!positive(r->text_height) || !positive(r->width_factor))
            return failf(msg, msg_size, "Style %.90s requires positive height and width factor.", r->name);
        // With the font unchanged, only height and width factor can differ, and the font checks
        // below are skipped.
        if (stored && strcmp(r->font_file, d->text_styles[i].font_file) == 0) {
            if (r->text_height != d->text_styles[i].text_height || r->width_factor != d->text_styles[i].width_factor)
                changed = true;
            continue;
        }
        // Measuring a short sample shows that the font can really be laid out; the box itself is
        // not used.
        Box2 box{};
        if (!r->font_file[0] || !font_available(r->font_file) || !cxf_text_extents(r->font_file, "Aa0", &box, 1, 1))
            return failf(msg, msg_size, "Style %.90s: choose an available CXF font.", r->name);
        changed = true;
    }
    if (!changed) return edit_ok(msg, msg_size);
    undo_record(&doc->undo, d);
    for (int32_t i = 0; i < count; ++i) {
        StyleRecord *s = &d->text_styles[i];
        // text_style_count still holds the old count here, which is how new slots are recognised;
        // it may be raised only after the loop. Existing styles keep their other fields, since
        // just font, height and width factor are copied.
        if (i >= d->text_style_count) {
            memset(s, 0, sizeof *s);
            str_copy_bounded(s->name, sizeof s->name, rows[i].name);
            s->size = rows[i].text_height;
            s->decimals = 2;
        }
        str_copy_bounded(s->font_file, sizeof s->font_file, rows[i].font_file);
        s->text_height = rows[i].text_height;
        s->width_factor = rows[i].width_factor;
    }
    d->text_style_count = count;
    edit_commit(doc);
    return edit_ok(msg, msg_size);
}

bool layer_manager_apply(Document *doc, const LayerRecord *rows, uint64_t count, char *msg, size_t msg_size, double ltscale)
{
    Drawing *d = &doc->drawing;
    if (count != d->layer_count) return edit_fail(msg, msg_size, "The layer list changed. Reopen Layer Manager.");
    if (!std::isfinite(ltscale) || ltscale <= 0 || ltscale > 1e9)
        return edit_fail(msg, msg_size, "Enter a positive global linetype scale (up to 1e9).");
    bool changed = ltscale != d->ltscale;
    for (uint64_t i = 0; i < count; ++i) {
        const LayerRecord *r = &rows[i];
        const LayerRecord *s = &d->layers[i];
        const bool renamed = strcmp(r->name, s->name) != 0;
        if (renamed && !valid_new_name(r->name)) return failf(msg, msg_size, "Invalid layer name: %.90s", r->name);
        if (has_control(r->name)) return edit_fail(msg, msg_size, "Layer names cannot contain control characters.");
        if (strcmp(s->name, "0") == 0 && strcmp(r->name, "0") != 0) return edit_fail(msg, msg_size, "Layer 0 cannot be renamed.");
        if (duplicate_before(rows, (int64_t)i)) return failf(msg, msg_size, "Duplicate layer name: %.90s", r->name);
        // The write loop below uses the lookup result as an array index without testing it again,
        // so an unknown linetype has to be refused here.
        if (r->colour < 1 || r->colour > 255 || linetype_lookup(d, r->linetype) < 0)
            return failf(msg, msg_size, "Layer %.90s requires ACI 1..255 and a loaded linetype.", r->name);
        if (renamed || r->colour != s->colour || str_compare_nocase(r->linetype, s->linetype) != 0 || r->on != s->on ||
            r->locked != s->locked || r->no_plot != s->no_plot)
            changed = true;
    }
    if (!changed) return edit_ok(msg, msg_size);
    undo_record(&doc->undo, d);
    if (doc->isolation_active)
        for (uint64_t k = 0; k < doc->isolation_saved_count; ++k) {
            // Saved isolation names must be translated while the drawing still has its old layer
            // names. If A and B swap names, looking them up after the write would give the wrong
            // layers. A saved name with no matching layer is left alone.
            const int32_t l = layer_lookup(d, doc->isolation_saved_names[k]);
            if (l >= 0) str_copy_bounded(doc->isolation_saved_names[k], kNameSize, rows[l].name);
        }
    for (uint64_t i = 0; i < count; ++i) {
        LayerRecord *s = &d->layers[i];
        str_copy_bounded(s->name, sizeof s->name, rows[i].name);
        s->colour = rows[i].colour;
        const int32_t lt = linetype_lookup(d, rows[i].linetype);
        // Stores the spelling from the linetype table rather than the one typed, which is why the
        // change test above ignores case.
        str_copy_bounded(s->linetype, sizeof s->linetype, d->linetypes[lt].name);
        s->on = rows[i].on;
        s->locked = rows[i].locked;
        s->no_plot = rows[i].no_plot;
    }
    // Must follow the loop, so that the index is built from the final names.
    layer_index_rebuild(d);
    d->ltscale = ltscale;
    edit_commit(doc);
    return edit_ok(msg, msg_size);
}

namespace {

// The current pointer must lie inside doc->drawing, the object handed to undo_record. Choosing the
// style that is already current succeeds without an undo step.
bool set_current(Document *doc, int32_t index, int32_t count, int32_t *current, char *msg, size_t msg_size)
{
    if (index < 0 || index >= count) return edit_fail(msg, msg_size, "Apply the new style before setting it current.");
    if (index == *current) return edit_ok(msg, msg_size);
    undo_record(&doc->undo, &doc->drawing);
    *current = index;
    edit_commit(doc);
    return edit_ok(msg, msg_size);
}

}  // namespace

// The range is the drawing's own count, so a row just added in the dialog is refused until
// dimstyle_manager_apply has stored it.
bool dimstyle_set_current(Document *doc, int32_t index, char *msg, size_t msg_size)
{
    Drawing *d = &doc->drawing;
    return set_current(doc, index, d->dim_style_count, &d->current_dim_style, msg, msg_size);
}

bool textstyle_set_current(Document *doc, int32_t index, char *msg, size_t msg_size)
{
    Drawing *d = &doc->drawing;
    return set_current(doc, index, d->text_style_count, &d->current_text_style, msg, msg_size);
}
