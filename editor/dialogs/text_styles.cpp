// Text Styles: drafts of the drawing's text styles (name, CXF font, height, width factor),
// staged new styles created only by Apply, Set current at once, a stroke-font preview; and
// Select Drawing Font, the list of loadable CXF fonts that hands a name back to its caller.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/document.h"
#include "app/manager_apply.h"
#include "dialogs/dialogs.h"
#include "model/cxf_font.h"
#include "model/memory.h"
#include "model/render_sink.h"
#include "ui/dialog_geometry.h"
#include "ui/text_field.h"
#include "ui/ui_text.h"
#include "view/canvas.h"
#include "ui/widgets.h"

namespace {

// Sits above the low 24 bits, so OR-ing it with a 24-bit value such as 0x505050 leaves that value
// intact; small colour numbers like 5 or 7 are passed without it.
constexpr int32_t kTrueColour = 0x1000000;
// Values are control_focus ids: 0 to 3 are the text fields, 4 to 9 are the buttons, numbered as
// action + 4. 6 is action 2, Choose..., so it follows the Font field it belongs to.
constexpr int32_t kStyleTabOrder[] = {0, 1, 6, 2, 3, 4, 5, 7, 8, 9};
// Twelve rows of 24 pixels fill the 288-pixel list that fontdlg_draw paints and fontdlg_click
// tests; change the three together.
constexpr int32_t kFontRows = 12;

TextStyleState *ts(Application *app) { return &dialog_copies(app)->styles; }
FontPickerState *fp(Application *app) { return &dialog_copies(app)->fonts; }

// Numbers become text with "%.12g". styledlg_draw formats the live styles through this same
// function to detect pending edits, so an untouched draft compares equal.
void draft_from_style(TextStyleDraft *draft, const StyleRecord *style)
{
    str_copy_bounded(draft->name, sizeof draft->name, style->name);
    str_copy_bounded(draft->font, sizeof draft->font, style->font_file);
    snprintf(draft->height, sizeof draft->height, "%.12g", style->text_height);
    snprintf(draft->width, sizeof draft->width, "%.12g", style->width_factor);
}

// Text and error flag are set together because styledlg_draw picks the message colour from the
// flag.
void status_set(Application *app, const char *text, bool error)
{
    str_copy_bounded(app->ui.dialog.status, kDialogStatusSize, text);
    ts(app)->error = error ? 1 : 0;
}

// Accepts a number only if strtod consumes the whole text: "2.5" passes, while "2.5x", "0", "nan"
// and an overflowing "1e400" are refused. *out is written only on success.
bool positive_number(const char *text, double *out)
{
    char *end = nullptr;
    double v = strtod(text, &end);
    // The empty text needs its own test, since strtod then stops on the terminator and *end alone
    // would look like a full parse.
    if (!text[0] || *end || !std::isfinite(v) || v <= 0) return false;
    *out = v;
    return true;
}

bool selection_valid(Application *app)
{
    const int32_t sel = app->ui.dialog.selection;
    return ts(app)->valid && sel >= 0 && sel < ts(app)->draft_count;
}

// Existing styles fill the first existing_count drafts and staged ones follow, so one comparison
// tells them apart. With 3 existing styles, row 3 is the first staged one.
bool existing_selected(Application *app) { return app->ui.dialog.selection < ts(app)->existing_count; }

// The typing flag and the focused buffer pointer are cleared as a pair, so neither claims an
// active field without the other.
void drop_focus(Application *app)
{
    app->ui.dialog.typing = 0;
    app->ui.text_fields.focused = nullptr;
}

void focus_text(Application *app, int32_t field)
{
    DialogState *ds = &app->ui.dialog;
    ds->focused_field = field;
    ds->typing = 1;
    field_focus(app, ds->fields[field]);
}

// Clearing valid drops the drafts: the next action, key, click or draw call sees it and opens the
// dialog afresh from the document. The document itself is not touched here.
void close_dialog(Application *app)
{
    ts(app)->valid = 0;
    ts(app)->error = 0;
    app->dialog_id = 0;
    drop_focus(app);
    ui_registries_reset(app);
}

// Discards staged rows and unsaved edits by copying the document's table again. Callers set
// draft_row to -1 around this, or the old field texts would be stored over the fresh drafts.
void rebuild(Application *app)
{
    TextStyleState *s = ts(app);
    const Drawing *d = &app->active_document.drawing;
    s->draft_count = s->existing_count = d->text_style_count;
    for (int32_t i = 0; i < d->text_style_count; ++i) draft_from_style(&s->drafts[i], &d->text_styles[i]);
}

// Scrolls by the least amount that brings row n into view. With 10 visible rows and scroll 0, row
// 12 gives scroll 3, which shows rows 3 to 12.
void scroll_to_show(Application *app, int32_t n)
{
    DialogState *ds = &app->ui.dialog;
    const int32_t visible = std::max(1, styledlg_visible_rows(app));
    if (n < ds->scroll) ds->scroll = n;
    else if (n >= ds->scroll + visible) ds->scroll = n - visible + 1;
    if (ds->scroll < 0) ds->scroll = 0;
}

// Controls 0 to 3 share their numbers with the dialog's text fields and get the caret; a button or
// -1 takes the caret away.
void control_focus_set(Application *app, int32_t control)
{
    ts(app)->control_focus = control;
    if (control >= 0 && control <= 3) focus_text(app, control);
    else drop_focus(app);
}

// Strokes of the preview, mapped from text units to the screen.
struct PreviewStrokes {
    Application *app;
    // Screen position of the text origin, and pixels per text unit.
    double x, y, scale;
};

// Stroke callback for cxf_text_emit. Text y grows upward and screen y downward, hence the minus on
// y.
void preview_segment(int32_t, uint8_t, uint64_t, void *user, Vec3 a, Vec3 b)
{
    const PreviewStrokes *p = (const PreviewStrokes *)user;
    canvas_line(p->app, (float)(p->x + a.x * p->scale), (float)(p->y - a.y * p->scale), (float)(p->x + b.x * p->scale),
                (float)(p->y - b.y * p->scale));
}

// Measures both sample lines at size 1, picks one scale that fits them in the box, then emits the
// strokes through preview_segment. Bad numbers or a font that cannot be measured produce a message
// in the box instead.
void draw_preview(Application *app, UiRect box, const char *font, const char *height_text, const char *width_text)
{
    double height, width;
    const char *problem = nullptr;
    static const char *const kLines[2] = {"MIRELKAN 27-RC2", "ABC abc 0123"};
    Box2 ext[2];
    // The later branches read height and width only after both parses have succeeded, so neither
    // is used unset.
    if (!positive_number(height_text, &height) || !positive_number(width_text, &width)) {
        problem = "Enter positive height and width.";
    } else if (!font[0] || !font_available(font) || !cxf_text_extents(font, kLines[0], &ext[0], 1, 1) ||
               !cxf_text_extents(font, kLines[1], &ext[1], 1, 1)) {
        problem = "Font unavailable. Choose a CXF font.";
    } else {
        const double bw = std::max(ext[0].xmax - ext[0].xmin, ext[1].xmax - ext[1].xmin);
        // The smallest of three limits wins: two lines at 1.5 spacing fitting the box height, 12
        // pixels per drawing unit of height, and the wider line fitting the box width. In a
        // 150-pixel box, height 2.5 gives min(50.4, 30, width limit).
        const double scale = std::min({(box.h - 24) / (2 * 1.0 + 0.5), height * 12, (box.w - 24) / (bw * width)});
        // An enormous width factor drives the scale towards zero, and an overflow to infinity
        // makes it zero, so both end in the message rather than in unusable coordinates.
        if (!std::isfinite(scale) || scale < 1e-8 || !std::isfinite(bw * width * scale)) {
            problem = "Values are too large for preview.";
        } else {
            CanvasRect saved;
            // The clip in force is saved and put back afterwards; when there was none, nullptr is
            // passed to restore that state.
            const bool clipped = canvas_clip_get(app, &saved);
            CanvasRect clip{box.x + 2, box.y + 2, box.w - 4, box.h - 4};
            canvas_clip_set(app, &clip);
            canvas_set_colour_value(app, ui_color(app, 0, true));  // the text colour of the theme
            for (int32_t k = 0; k < 2; ++k) {
                const double w = (ext[k].xmax - ext[k].xmin) * width * scale;
                // Centres the line by its measured extents, taking off xmin because strokes need
                // not start at 0. At scale 30 the baselines fall 42 and 87 pixels below the box
                // top.
                PreviewStrokes p{app, box.x + (box.w - w) / 2 - ext[k].xmin * width * scale,
                                 box.y + 12 + scale + k * 1.5 * scale, scale};
                cxf_text_emit(font, kLines[k], preview_segment, &p, 1, width);
            }
            canvas_clip_set(app, clipped ? &saved : nullptr);
        }
    }
    if (problem) ui_text_clip(app, box.x + 12, box.y + box.h / 2 - 7, problem, 1, std::max(0, (box.w - 24) / 8));
    char line[160];
    // Drawn even when the preview failed. atof never refuses, so a height of "abc" shows here as
    // 0.
    snprintf(line, sizeof line, "%.80s | %.8g | %.8g", font, atof(height_text), atof(width_text));
    ui_text_clip(app, box.x, box.y + box.h + 6, line, 0, std::max(0, box.w / 8));
}

}  // namespace

// Takes off the 30-pixel header and divides by the 26-pixel row height, dropping a partly visible
// last row. A very small list can give zero or less, so callers clamp the result.
int32_t styledlg_visible_rows(const Application *app) { return (styledlg_list_rect(app).h - 30) / 26; }

// Starts a session from the document's current table. valid, dialog_id and selection must be set
// before styledlg_load_row, which returns early without a valid session or selection.
void styledlg_open(Application *app)
{
    TextStyleState *s = ts(app);
    DialogState *ds = &app->ui.dialog;
    const Drawing *d = &app->active_document.drawing;
    s->valid = 1;
    // No row owns the field texts yet. Without this, the load below would first store texts left
    // from earlier use into a fresh draft.
    s->draft_row = -1;
    s->control_focus = -1;
    rebuild(app);
    ds->status[0] = 0;
    app->dialog_id = kDialogTextStyles;
    // Falls back to the first row when the document's current style index is out of range.
    ds->selection = d->current_text_style >= 0 && d->current_text_style < s->draft_count ? d->current_text_style : 0;
    ds->focused_field = 1;
    ds->scroll = 0;
    s->error = 0;
    ui_registries_reset(app);
    styledlg_load_row(app);
    scroll_to_show(app, ds->selection);
}

// Writes the field texts back to the row they were loaded from, draft_row, which may differ from
// the selection while the selection is changing. Calling it repeatedly is harmless.
void styledlg_store_draft(Application *app)
{
    TextStyleState *s = ts(app);
    DialogState *ds = &app->ui.dialog;
    // The fields belong to the shared dialog state, so they are taken as style properties only
    // while this dialog is the active one.
    if (!s->valid || app->dialog_id != kDialogTextStyles) return;
    if (s->draft_row < 0 || s->draft_row >= s->draft_count) return;
    TextStyleDraft *t = &s->drafts[s->draft_row];
    // Names of existing styles stay as loaded, because styledlg_apply compares them with the
    // document to detect a changed table.
    if (s->draft_row >= s->existing_count) str_copy_bounded(t->name, sizeof t->name, ds->fields[0]);
    str_copy_bounded(t->font, sizeof t->font, ds->fields[1]);
    str_copy_bounded(t->height, sizeof t->height, ds->fields[2]);
    str_copy_bounded(t->width, sizeof t->width, ds->fields[3]);
}

// Moves the fields to the selected row. The previous row is stored first, so switching rows keeps
// unsaved edits.
void styledlg_load_row(Application *app)
{
    TextStyleState *s = ts(app);
    DialogState *ds = &app->ui.dialog;
    if (!s->valid) return;
    styledlg_store_draft(app);
    if (!selection_valid(app)) return;
    const TextStyleDraft *t = &s->drafts[ds->selection];
    str_copy_bounded(ds->fields[0], kDialogFieldSize, t->name);
    str_copy_bounded(ds->fields[1], kDialogFieldSize, t->font);
    str_copy_bounded(ds->fields[2], kDialogFieldSize, t->height);
    str_copy_bounded(ds->fields[3], kDialogFieldSize, t->width);
    drop_focus(app);
    // Set after the fields are filled: from here on, styledlg_store_draft writes them to this row.
    s->draft_row = ds->selection;
    s->control_focus = -1;
}

void styledlg_select(Application *app, int32_t n)
{
    if (n < 0 || n >= ts(app)->draft_count) return;
    app->ui.dialog.selection = n;
    styledlg_load_row(app);
    scroll_to_show(app, n);
}

// Commits the drafts in stages: store the fields, refuse if the table changed, build and check
// complete records, then hand them to textstyle_manager_apply. A failure returns false with the
// drafts kept and the reason in the status line.
bool styledlg_apply(Application *app)
{
    TextStyleState *s = ts(app);
    Document *doc = &app->active_document;
    const Drawing *d = &doc->drawing;
    styledlg_store_draft(app);
    s->error = 1;
    // Existing drafts name their styles by their read-only names: a table changed under the
    // dialog is refused rather than written over other styles.
    bool changed = s->existing_count != d->text_style_count;
    for (int32_t i = 0; i < s->existing_count && !changed; ++i)
        if (strcmp(s->drafts[i].name, d->text_styles[i].name) != 0) changed = true;
    if (changed) {
        status_set(app, "The style list changed. Reopen Text Styles.", true);
        return false;
    }
    // Large enough because New refuses to stage a row once draft_count reaches kMaxStyles.
    StyleRecord rows[kMaxStyles];
    for (int32_t i = 0; i < s->draft_count; ++i) {
        const TextStyleDraft *t = &s->drafts[i];
        // Starts from a whole record so that anything the draft does not carry is kept: an
        // existing row uses its own record, a staged row borrows from style 0.
        StyleRecord *r = &rows[i];
        *r = i < s->existing_count ? d->text_styles[i] : d->text_styles[0];
        str_copy_bounded(r->name, sizeof r->name, t->name);
        str_copy_bounded(r->font_file, sizeof r->font_file, t->font);
        if (!positive_number(t->height, &r->text_height) || !positive_number(t->width, &r->width_factor)) {
            char text[160];
            snprintf(text, sizeof text, "Style %.90s: enter positive height and width factor.", t->name);
            // The fields were stored at the top of this function, so the load needs no second
            // store; it just brings up the row that failed.
            s->draft_row = -1;
            styledlg_select(app, i);
            status_set(app, text, true);
            return false;
        }
    }
    char msg[256] = "";
    if (!textstyle_manager_apply(doc, rows, s->draft_count, msg, sizeof msg)) {
        status_set(app, msg, true);
        return false;
    }
    // Reading the table back turns rows that were staged into existing ones, which makes their
    // names read-only.
    rebuild(app);
    // Keeps the load from storing the pre-Apply field texts over the drafts just read back.
    s->draft_row = -1;
    styledlg_load_row(app);
    app->view_dirty = 1;
    status_set(app, "Text-style properties applied.", false);
    return true;
}

// Action numbers match the button order in styledlg_draw: 0 New, 1 Set current, 2 Choose..., 3
// Apply, 4 Cancel, 5 OK. The fields are stored first, so each case works on up-to-date drafts.
void styledlg_action(Application *app, int32_t action)
{
    TextStyleState *s = ts(app);
    DialogState *ds = &app->ui.dialog;
    if (!s->valid) styledlg_open(app);
    styledlg_store_draft(app);
    status_set(app, "", false);
    switch (action) {
    case 0: {
        if (s->draft_count >= kMaxStyles) {
            status_set(app, "Text-style limit reached (64).", true);
            return;
        }
        TextStyleDraft fresh;
        // Copies the selected draft, including its unsaved edits, so a new style starts with the
        // same font, height and width factor.
        if (selection_valid(app)) fresh = s->drafts[ds->selection];
        else memset(&fresh, 0, sizeof fresh);
        // Finds the lowest free number, ignoring case: with "Style 1" and "style 2" present it
        // picks "Style 3". It ends because the list of names is finite.
        for (int32_t n = 1;; ++n) {
            snprintf(fresh.name, sizeof fresh.name, "Style %d", n);
            bool used = false;
            for (int32_t i = 0; i < s->draft_count && !used; ++i)
                used = str_compare_nocase(s->drafts[i].name, fresh.name) == 0;
            if (!used) break;
        }
        s->drafts[s->draft_count++] = fresh;
        styledlg_select(app, s->draft_count - 1);
        // Focus is set after styledlg_select, because loading a row clears it.
        s->control_focus = 0;
        focus_text(app, 0);
        // Anchor at the start and caret at the end select the whole proposed name, so typing
        // replaces it.
        app->ui.text_fields.anchor = 0;
        app->ui.text_fields.caret = strlen(ds->fields[0]);
        status_set(app, "New style is pending. Apply creates the definition.", false);
        return;
    }
    case 1: {
        char msg[256] = "";
        // Acts on the document at once, so Cancel does not undo it. A staged style has no index in
        // the document yet and is passed as -1.
        if (textstyle_set_current(&app->active_document, existing_selected(app) ? ds->selection : -1, msg, sizeof msg)) {
            app->view_dirty = 1;
            status_set(app, "Current text style updated; property drafts are unchanged.", false);
        } else {
            status_set(app, msg, true);
        }
        return;
    }
    case 2:
        // The session stays valid while the picker is open, so the drafts and draft_row are still
        // there when font_return switches back.
        fp(app)->caller = kDialogTextStyles;
        fontdlg_load(app);
        drop_focus(app);
        app->dialog_id = kDialogFonts;
        ui_registries_reset(app);
        return;
    case 3: styledlg_apply(app); return;
    case 5:
        // OK is Apply followed by closing; a refused Apply leaves the dialog open with its
        // message.
        if (styledlg_apply(app)) close_dialog(app);
        return;
    case 4: close_dialog(app); return;
    default: return;
    }
}

// The order of the tests matters: Escape, Tab and Enter work even while typing, then the text
// field gets the key, and the list sees it only when no field is being edited.
void styledlg_key(Application *app, int32_t key, uint16_t modifiers)
{
    TextStyleState *s = ts(app);
    DialogState *ds = &app->ui.dialog;
    if (!s->valid) styledlg_open(app);
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    if (key == SDLK_ESCAPE) {
        styledlg_store_draft(app);
        ds->status[0] = 0;
        close_dialog(app);
        return;
    }
    if (key == SDLK_TAB) {
        const int32_t n = (int32_t)(sizeof kStyleTabOrder / sizeof kStyleTabOrder[0]);
        // Stays -1 when nothing has focus; Tab then starts at the first entry and Shift+Tab at the
        // last.
        int32_t at = -1;
        for (int32_t i = 0; i < n; ++i)
            if (kStyleTabOrder[i] == s->control_focus) at = i;
        for (int32_t step = 0; step < n; ++step) {
            if (at < 0) at = shift ? n - 1 : 0;
            else at = (at + (shift ? n - 1 : 1)) % n;
            // Skips the Name field for an existing style. Shift+Tab from Font lands on Name, is
            // turned away and wraps to OK. The step limit keeps the loop finite.
            if (!(kStyleTabOrder[at] == 0 && existing_selected(app))) break;
        }
        control_focus_set(app, kStyleTabOrder[at]);
        return;
    }
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        // Enter presses the focused button; from a text field, or with no focus, it applies.
        if (s->control_focus >= 4 && s->control_focus <= 9) styledlg_action(app, s->control_focus - 4);
        else styledlg_action(app, 3);
        return;
    }
    if (key == SDLK_SPACE && !ds->typing) {
        // Raised before the action because New moves the focus into the Name field, and SDL
        // reports the typed space as a separate text event.
        ds->swallow_space = 1;
        // With no button focused, Space makes the selected style current.
        styledlg_action(app, s->control_focus >= 4 && s->control_focus <= 9 ? s->control_focus - 4 : 1);
        return;
    }
    if (field_edit_key(app, key, modifiers)) {
        ds->status[0] = 0;
        return;
    }
    if (ds->typing) return;
    const int32_t page = std::max(1, styledlg_visible_rows(app)), last = s->draft_count - 1;
    const int32_t n = dialog_list_key_row(key, ds->selection, page, last);
    // A negative row means there is nothing to select for this key.
    if (n >= 0) styledlg_select(app, n);
}

// Tests targets in turn and stops at the first hit: close box, scrollbar, buttons, fields, list
// rows. Positions come from the same rectangle functions that styledlg_draw uses.
void styledlg_click(Application *app, int32_t x, int32_t y)
{
    TextStyleState *s = ts(app);
    DialogState *ds = &app->ui.dialog;
    if (!s->valid) styledlg_open(app);
    const UiRect f = styledlg_rect(app);
    // Left and top edges are inside, right and bottom edges outside, so touching rectangles never
    // both match.
    auto in = [&](UiRect r) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; };
    if (x >= f.x + f.w - 44 && x < f.x + f.w - 10 && y >= f.y + 5 && y < f.y + 35) {
        styledlg_action(app, 4);
        return;
    }
    if (scrollbar_click(app, x, y)) return;
    for (int32_t a = 0; a < 6; ++a)
        if (in(styledlg_button_rect(app, a))) {
            ds->typing = 0;
            styledlg_action(app, a);
            return;
        }
    for (int32_t n = 0; n < 4; ++n) {
        const UiRect r = styledlg_control_rect(app, n);
        if (!in(r)) continue;
        // The name of an existing style is read-only, so a click on it just removes the focus.
        if (n == 0 && existing_selected(app)) {
            drop_focus(app);
            ds->focused_field = -1;
            return;
        }
        s->control_focus = n;
        // The last 24 pixels of the Font field hold the drawn arrow and open the font picker
        // instead of placing the caret.
        if (n == 1 && x >= r.x + r.w - 24) {
            styledlg_action(app, 2);
            return;
        }
        focus_text(app, n);
        return;
    }
    const UiRect L = styledlg_list_rect(app);
    // Leaves out the 30-pixel header and the 18-pixel scrollbar strip.
    if (x >= L.x && x < L.x + L.w - 18 && y >= L.y + 30 && y < L.y + L.h) {
        // With scroll 3, a click 60 pixels below the header gives 60 / 26 = 2, so row 5.
        const int32_t row = ds->scroll + (y - L.y - 30) / 26;
        if (row < 0 || row >= s->draft_count) return;
        styledlg_select(app, row);
        // A click in the Current column also makes the row current; the column is 76 pixels wide,
        // as in styledlg_draw.
        if (x <= L.x + 75) styledlg_action(app, 1);
    }
}

void styledlg_draw(Application *app)
{
    TextStyleState *s = ts(app);
    DialogState *ds = &app->ui.dialog;
    const Drawing *d = &app->active_document.drawing;
    if (!s->valid) styledlg_open(app);
    // Storing on every draw lets the list cells and the pending message follow the typing.
    styledlg_store_draft(app);
    // Catches a selection that was changed without going through styledlg_select.
    if (ds->selection != s->draft_row) styledlg_load_row(app);
    const UiRect f = styledlg_rect(app);
    ui_dialog_frame(app, f.x, f.y, f.w, f.h, "MIRELKAN 27-RC2 - Text Styles");
    const UiRect L = styledlg_list_rect(app);
    // 334 is the fixed part: 76 for Current, 240 for the two number columns and 18 for the
    // scrollbar. Name and Font share the rest, so a 734-pixel list gives them 200 each.
    const int32_t half = (L.w - 334) / 2;
    // Six edges bound five columns; cell j below lies between edges j + 1 and j + 2.
    const int32_t c[6] = {L.x, L.x + 76, L.x + 76 + half, L.x + L.w - 240 - 18, L.x + L.w - 128 - 18, L.x + L.w - 18};
    ui_panel(app, L.x, L.y, L.w, L.h, false);
    ui_rect_fill(app, L.x + 2, L.y + 2, L.w - 4, 28, 8);
    static const char *const kHeads[] = {"Current", "Name", "Font", "Height", "Width factor"};
    for (int32_t i = 0; i < 5; ++i) {
        ui_text_clip(app, c[i] + 6, L.y + 9, kHeads[i], 0, std::max(0, (c[i + 1] - c[i] - 8) / 8));
        if (i > 0) ui_rect_fill(app, c[i], L.y + 2, 1, L.h - 4, 8);
    }
    const int32_t visible = std::max(0, styledlg_visible_rows(app));
    for (int32_t k = 0; k < visible; ++k) {
        const int32_t i = ds->scroll + k;
        if (i < 0 || i >= s->draft_count) break;
        const TextStyleDraft *t = &s->drafts[i];
        const int32_t y = L.y + 30 + 26 * k;
        const bool selected = i == ds->selection;
        ui_rect_fill(app, L.x + 2, y, c[5] - L.x - 2, 26, selected ? 5 : (k % 2 ? 254 : 7));
        const int32_t text = selected ? 7 : 0;
        // The star follows the document's current style, not the selection, and is limited to rows
        // that exist there.
        if (i == d->current_text_style && i < s->existing_count) ui_text(app, c[0] + 30, y + 6, "*", text);
        const char *cells[4] = {t->name, t->font, t->height, t->width};
        for (int32_t j = 0; j < 4; ++j)
            ui_text_clip(app, c[j + 1] + 6, y + 6, cells[j], text, std::max(0, (c[j + 2] - c[j + 1] - 10) / 8));
    }
    ui_scrollbar(app, L.x + L.w - 18, L.y + 30, 16, L.h - 32, &ds->scroll, s->draft_count, visible);

    // 56 is two 20-pixel margins plus the 16-pixel gap between the groups. A 756-pixel dialog
    // gives 385 for the style group and 315 for the preview group.
    const int32_t col = (f.w - 56) * 55 / 100;
    const int32_t gy = f.y + f.h - 284;
    ui_group_box(app, f.x + 20, gy, col, 200, "Selected style");
    static const char *const kLabels[] = {"Name", "Font", "Height", "Width factor"};
    for (int32_t n = 0; n < 4; ++n) {
        const UiRect r = styledlg_control_rect(app, n);
        ui_text(app, f.x + 32, r.y + 5, kLabels[n], 0);
        if (n == 0 && existing_selected(app)) {
            ui_panel(app, r.x - 2, r.y - 2, r.w + 4, r.h + 4, false);
            ui_rect_fill(app, r.x, r.y, r.w, r.h, 254);
            ui_text_clip(app, r.x + 6, r.y + 4, ds->fields[0], kTrueColour | 0x505050, (r.w - 8) / 8);
            continue;
        }
        const bool typed = ds->typing && ds->focused_field == n;
        ui_field_box(app, r.x, r.y, r.w, r.h, ds->fields[n], typed || s->control_focus == n);
        if (n == 1) ui_arrow(app, r.x + r.w - 12, r.y + 12, 0, 0);
        if (n == 2) ui_text(app, r.x + r.w + 10, r.y + 5, "drawing units", 0);
    }
    const UiRect box{f.x + col + 48, gy + 24, f.w - col - 68, 150};
    ui_group_box(app, f.x + col + 36, gy, f.w - col - 56, 200, "Text preview");
    ui_panel(app, box.x, box.y, box.w, box.h, false);
    ui_rect_fill(app, box.x + 2, box.y + 2, box.w - 4, box.h - 4, 7);
    // Uses the live field texts, so the preview changes while typing, before Apply.
    draw_preview(app, box, ds->fields[1], ds->fields[2], ds->fields[3]);

    static const char *const kButtons[] = {"New", "Set current", "Choose...", "Apply", "Cancel", "OK"};
    for (int32_t a = 0; a < 6; ++a) {
        const UiRect b = styledlg_button_rect(app, a);
        if (a == 3) {
            // Apply is painted by hand in its own colour, so it registers its hot rectangle here
            // instead of going through ui_button.
            hot_rect_register(app, b.x, b.y, b.w, 30);
            ui_panel(app, b.x, b.y, b.w, 30, true);
            ui_rect_fill(app, b.x + 2, b.y + 2, b.w - 4, 26, kTrueColour | 0x000080);
            ui_text(app, b.x + (b.w - 40) / 2, b.y + 8, "Apply", 7);
        } else {
            ui_button(app, b.x, b.y, b.w, kButtons[a]);
        }
        if (s->control_focus == a + 4) ui_rect_outline(app, b.x - 2, b.y - 2, b.w + 4, 34, 5);
    }
    const char *message;
    int32_t colour = 0;
    // A status text takes priority; without one, the line tells whether the drafts differ from the
    // document.
    if (ds->status[0]) {
        message = ds->status;
        if (s->error) colour = 1;
    } else {
        bool pending = s->draft_count > s->existing_count;
        for (int32_t i = 0; i < s->existing_count && i < d->text_style_count && !pending; ++i) {
            TextStyleDraft live;
            draft_from_style(&live, &d->text_styles[i]);
            const TextStyleDraft *t = &s->drafts[i];
            // Compares texts, not values: "2.50" typed over "2.5" counts as pending.
            pending = strcmp(t->name, live.name) != 0 || strcmp(t->font, live.font) != 0 ||
                      strcmp(t->height, live.height) != 0 || strcmp(t->width, live.width) != 0;
        }
        message = pending ? "Pending style properties. Apply saves; Cancel discards the draft."
                          : "Select a style. Existing names are read-only; New creates another definition.";
    }
    const UiRect nb = styledlg_button_rect(app, 1);
    const UiRect ab = styledlg_button_rect(app, 3);
    // The message gets the room between Set current and Apply, with 12 pixels on either side, at 8
    // pixels per character.
    ui_text_clip(app, nb.x + nb.w + 12, nb.y + 8, message, colour, std::max(0, (ab.x - nb.x - nb.w - 24) / 8));
}

// Used when the picker opens and again by Refresh, so a refresh moves the selection back to the
// font named in the caller's field. Names match without regard to case; with no match the first
// font is selected.
void fontdlg_load(Application *app)
{
    FontPickerState *p = fp(app);
    p->count = font_list(p->names, kFontPickerNames);
    if (p->count < 0) p->count = 0;
    p->selection = 0;
    p->scroll = 0;
    for (int32_t i = 0; i < p->count; ++i)
        if (str_compare_nocase(p->names[i], app->ui.dialog.fields[1]) == 0) p->selection = i;
    // Puts the selected font on the last visible row: selection 15 gives scroll 4, showing rows 4
    // to 15.
    if (p->selection >= kFontRows) p->scroll = p->selection - (kFontRows - 1);
}

namespace {

// Hands the name back through text field 1, which the caller's dialog uses for its font. For Text
// Styles, the next styledlg_store_draft copies it into the draft.
void font_return(Application *app, bool take)
{
    FontPickerState *p = fp(app);
    if (take && p->selection >= 0 && p->selection < p->count)
        str_copy_bounded(app->ui.dialog.fields[1], kDialogFieldSize, p->names[p->selection]);
    app->dialog_id = p->caller;
    app->ui.dialog.typing = 0;
    ui_registries_reset(app);
}

void font_select(Application *app, int32_t n)
{
    FontPickerState *p = fp(app);
    // Must come before the clamp, whose upper bound would be -1 for an empty list; std::clamp
    // requires the lower bound not to exceed the upper.
    if (p->count == 0) return;
    p->selection = std::clamp(n, 0, p->count - 1);
    if (p->selection < p->scroll) p->scroll = p->selection;
    if (p->selection >= p->scroll + kFontRows) p->scroll = p->selection - kFontRows + 1;
}

}  // namespace

// Moves may overshoot either end, because font_select clamps them.
void fontdlg_key(Application *app, int32_t key, uint16_t)
{
    FontPickerState *p = fp(app);
    switch (key) {
    case SDLK_ESCAPE: font_return(app, false); return;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: font_return(app, true); return;
    case SDLK_UP: font_select(app, p->selection - 1); return;
    case SDLK_DOWN: font_select(app, p->selection + 1); return;
    case SDLK_PAGEUP: font_select(app, p->selection - kFontRows); return;
    case SDLK_PAGEDOWN: font_select(app, p->selection + kFontRows); return;
    case SDLK_HOME: font_select(app, 0); return;
    case SDLK_END: font_select(app, p->count - 1); return;
    default: return;
    }
}

// The limits are written relative to the dialog's corner and must match the coordinates in
// fontdlg_draw; rx > 507 && rx <= 615, for instance, covers the Select button drawn at 508.
void fontdlg_click(Application *app, int32_t x, int32_t y)
{
    FontPickerState *p = fp(app);
    const UiRect f = fixed_dialog_rect(app);
    const int32_t rx = x - f.x, ry = y - f.y;
    if (rx > 715 && rx <= 749 && ry > 4 && ry <= 34) return font_return(app, false);
    if (ry > 461 && ry <= 491) {
        if (rx > 627 && rx <= 735) font_return(app, false);
        else if (rx > 507 && rx <= 615) font_return(app, true);
        else if (rx > 19 && rx <= 139) fontdlg_load(app);
        // A click between the buttons in this strip does nothing.
        return;
    }
    if (rx > 21 && rx <= 263 && ry > 83 && ry <= 371) {
        // Rows are 24 pixels high from 84 down: ry 134 gives 50 / 24 = 2, plus the scroll. Space
        // below the last font selects nothing.
        const int32_t row = (ry - 84) / 24 + p->scroll;
        if (row >= 0 && row < p->count) p->selection = row;
    }
}

// Redraws the list and preview from the picker state; the preview follows the highlighted font
// before it is accepted.
void fontdlg_draw(Application *app)
{
    FontPickerState *p = fp(app);
    const UiRect f = fixed_dialog_rect(app);
    ui_dialog_frame(app, f.x, f.y, f.w, f.h, "Select Drawing Font");
    ui_text(app, f.x + 22, f.y + 60, "CXF fonts", 0);
    ui_panel(app, f.x + 20, f.y + 82, 264, 292, false);
    ui_rect_fill(app, f.x + 22, f.y + 84, 260, 288, 7);
    if (p->count == 0) ui_text(app, f.x + 30, f.y + 92, "No CXF fonts found.", 1);
    for (int32_t k = 0; k < kFontRows; ++k) {
        const int32_t i = p->scroll + k;
        if (i >= p->count) break;
        const int32_t y = f.y + 84 + 24 * k;
        const bool selected = i == p->selection;
        if (selected) ui_rect_fill(app, f.x + 22, y, 242, 24, kTrueColour | 0x000080);
        ui_text_clip(app, f.x + 28, y + 5, p->names[i], selected ? 7 : 0, 26);
    }
    ui_scrollbar(app, f.x + 264, f.y + 84, 18, 288, &p->scroll, p->count, kFontRows);
    ui_text(app, f.x + 302, f.y + 60, "Font preview", 0);
    const UiRect box{f.x + 300, f.y + 82, 440, 260};
    ui_panel(app, box.x, box.y, box.w, box.h, false);
    ui_rect_fill(app, box.x + 2, box.y + 2, box.w - 4, box.h - 4, 7);
    if (p->selection >= 0 && p->selection < p->count) {
        const char *font = p->names[p->selection];
        CanvasRect saved;
        const bool clipped = canvas_clip_get(app, &saved);
        CanvasRect clip{box.x + 2, box.y + 2, box.w - 4, box.h - 4};
        canvas_clip_set(app, &clip);
        canvas_set_colour_value(app, ui_color(app, 0, true));  // the text colour of the theme
        static const struct {
            const char *text;
            // Passed as the stroke scale, in pixels per text unit.
            double size;
        } kLines[] = {{"AaBbCc 0123456789", 22}, {"\xC3\x81\xC3\x89\xC3\x8D\xC3\x93\xC3\x9A \xC3\xA3\xC3\xB5 \xC3\xA7", 24},
                      {"MIRELKAN", 24}};
        for (int32_t k = 0; k < 3; ++k) {
            // Baselines fall 50, 120 and 190 pixels below the top of the box.
            PreviewStrokes s{app, (double)box.x + 16, (double)box.y + 50 + 70 * k, kLines[k].size};
            cxf_text_emit(font, kLines[k].text, preview_segment, &s, 1, 1);
        }
        canvas_clip_set(app, clipped ? &saved : nullptr);
        ui_text_clip(app, box.x, box.y + box.h + 8, font, 0, box.w / 8);
    }
    ui_text(app, f.x + 22, f.y + 430, "Place additional CXF fonts in fonts/ and click Refresh.", 0);
    ui_button(app, f.x + 20, f.y + 462, 119, "Refresh");
    ui_button(app, f.x + 508, f.y + 462, 107, "Select");
    ui_button(app, f.x + 628, f.y + 462, 107, "Cancel");
}
