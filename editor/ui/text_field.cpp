// Text fields, the keyboard focus and its editing keys, the text view and the Text Window.
#include "ui/text_field.h"

#include <SDL.h>

#include <cctype>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/document.h"
#include "model/memory.h"
#include "ui/dialog_hooks.h"
#include "ui/ui_text.h"
#include "ui/widgets.h"
#include "view/canvas.h"

namespace {

// These values are compared with app->dialog_id, so they have to stay equal to the ids under which
// the dialogs are opened.
constexpr int32_t kDialogDimStyles = 3;
constexpr int32_t kDialogAciPicker = 4;
constexpr int32_t kDialogArray = 7;
constexpr int32_t kDialogEditText = 8;
constexpr int32_t kDialogHatch = 10;
constexpr int32_t kDialogAliases = 14;
constexpr int32_t kDialogAliasPrompt = 15;
constexpr int32_t kDialogOptions = 26;
constexpr int32_t kDialogDrawingProps = 16;
constexpr int32_t kDialogSectionProps = 18;
constexpr int32_t kDialogPageSetup = 20;
constexpr int32_t kDialogMaterials = 27;
constexpr size_t kTextWindowCopyLines = 128;

// Returns the byte offset just past the code point at s[at]. On the terminator it returns at
// unchanged, so a caller can't step beyond the end of the string.
size_t next_cp(const char *s, size_t at)
{
    if (!s[at]) return at;
    const char *c = s + at;
    utf8_decode_next(&c);
    return (size_t)(c - s);
}

// Returns the start of the code point that ends at or spans offset at. In a string of a one-byte
// and a two-byte character, offset 3 gives 1.
size_t prev_cp(const char *s, size_t at)
{
    if (at == 0) return 0;
    // Walk from the start so the step matches the decoder on damaged sequences too.
    size_t p = 0, last = 0;
    while (p < at) {
        last = p;
        size_t n = next_cp(s, p);
        // No progress means the terminator was reached before at; without this test an offset past
        // the end would loop forever.
        if (n == p) break;
        p = n;
    }
    return last;
}

// Text is drawn in cells of 8 pixels per code point, so this count converts a byte range into
// columns.
size_t count_cps(const char *s, size_t from, size_t to)
{
    size_t n = 0;
    while (from < to && s[from]) {
        from = next_cp(s, from);
        ++n;
    }
    return n;
}

// edit_copy is what field_focus compares with the buffer to notice a change made elsewhere. An
// edit that skips this refresh makes the next field_focus throw the caret to the end of the text.
void refresh_copy(Application *app)
{
    TextFieldRegistry *tf = &app->ui.text_fields;
    if (tf->focused) str_copy_bounded(tf->edit_copy, sizeof tf->edit_copy, tf->focused);
}

// Other code may have shortened the buffer since the last key, so the byte offsets are pulled back
// before they are used to index it.
void clamp_caret(Application *app, const char *buffer)
{
    TextFieldRegistry *tf = &app->ui.text_fields;
    uint64_t n = strlen(buffer);
    if (tf->caret > n) tf->caret = n;
    if (tf->anchor > n) tf->anchor = n;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// True only for the empty command line with no dialog open. field_edit_key then declines several
// keys, leaving them for its caller to use on something other than text.
bool command_line_empty(Application *app, const char *buffer)
{
    return app->dialog_id == 0 && !app->ui.file_dialog_open && buffer == app->active_document.command_line &&
           buffer[0] == 0;
}

// Dimension Styles recomputes the value that depends on the edited field.
void field_changed(Application *app)
{
    if (app->dialog_id == kDialogDimStyles && dialog_hooks() && dialog_hooks()->field_changed)
        dialog_hooks()->field_changed(app);
}

void after_delete(Application *app)
{
    refresh_copy(app);
    field_changed(app);
}

// With no selection, selects the code point before the caret, so Backspace can share
// field_delete_selection. An existing selection is kept, and at offset 0 the selection stays empty
// and nothing is removed.
void select_cp_before(Application *app, const char *buffer)
{
    TextFieldRegistry *tf = &app->ui.text_fields;
    if (tf->caret != tf->anchor) return;
    tf->anchor = prev_cp(buffer, (size_t)tf->caret);
}

void select_cp_after(Application *app, const char *buffer)
{
    TextFieldRegistry *tf = &app->ui.text_fields;
    if (tf->caret != tf->anchor) return;
    tf->anchor = next_cp(buffer, (size_t)tf->caret);
}

// The caret and anchor must already be clamped to the buffer, as field_edit_key does, because the
// copy below does not check them against its length.
void clipboard_put_selection(Application *app, const char *buffer)
{
    TextFieldRegistry *tf = &app->ui.text_fields;
    uint64_t a = tf->caret < tf->anchor ? tf->caret : tf->anchor;
    uint64_t b = tf->caret < tf->anchor ? tf->anchor : tf->caret;
    char copy[kEditCopySize];
    size_t n = (size_t)(b - a);
    if (n > sizeof copy - 1) n = sizeof copy - 1;  // never more than the largest editable buffer
    memcpy(copy, buffer + a, n);
    copy[n] = 0;
    SDL_SetClipboardText(copy);
}

}  // namespace

// Makes buffer the focused field. Calling it again with the same, unchanged text keeps caret,
// selection and scroll, which lets it run on every draw and key; a new field or a text changed
// elsewhere puts the caret at the end.
void field_focus(Application *app, char *buffer)
{
    TextFieldRegistry *tf = &app->ui.text_fields;
    if (tf->focused == buffer && strcmp(buffer, tf->edit_copy) == 0) {
        clamp_caret(app, buffer);
        return;
    }
    tf->focused = buffer;
    tf->scroll = 0;
    tf->caret = tf->anchor = strlen(buffer);
    refresh_copy(app);
}

void ui_text_field(Application *app, int32_t x, int32_t y, int32_t w, int32_t h, char *buffer, bool focused,
                   int32_t colour)
{
    TextFieldRegistry *tf = &app->ui.text_fields;
    // The rectangle is recorded so that field_click can find the field later. Past the limit a
    // field is still drawn but can't be clicked.
    if (tf->count < kTextFieldLimit) tf->fields[tf->count++] = TextFieldEntry{UiRect{x, y, w, h}, buffer};
    // The number of 8-pixel cells that fit after a 4-pixel margin, at least one: a width of 100
    // gives 12.
    size_t n = w > 11 ? (size_t)(w - 4) / 8 : 1;
    size_t s = 0;
    if (focused) {
        field_focus(app, buffer);
        // Starts at the old scroll, or at the caret if that lies further left, then moves right
        // until fewer than n code points precede the caret. With 12 cells, plain ASCII, scroll 0
        // and the caret at 20, the text starts at 9, leaving the caret in column 11.
        s = (size_t)(tf->scroll < tf->caret ? tf->scroll : tf->caret);
        while (buffer[s] && s < tf->caret) {
            if (count_cps(buffer, s, (size_t)tf->caret) < n) break;
            s = next_cp(buffer, s);
        }
        tf->scroll = s;
    }
    CanvasRect saved;
    bool clipped = canvas_clip_get(app, &saved);
    CanvasRect r{x, y, w, h};
    canvas_clip_set(app, &r);
    // There is one caret and anchor for all fields, so these offsets mean something only for the
    // focused one; the drawing below tests focused before using them.
    uint64_t sel_a = tf->caret < tf->anchor ? tf->caret : tf->anchor;
    uint64_t sel_b = tf->caret < tf->anchor ? tf->anchor : tf->caret;
    size_t p = s;
    for (size_t i = 0; i < n && buffer[p]; ++i) {
        size_t q = next_cp(buffer, p);
        char one[8];
        // A code point's bytes are cut to what the small buffer holds beside its terminator.
        size_t len = q - p < sizeof one - 1 ? q - p : sizeof one - 1;
        memcpy(one, buffer + p, len);
        one[len] = 0;
        int32_t c = colour;
        if (focused && p < sel_b && q > sel_a) {
            ui_rect_fill(app, x + 8 * (int32_t)i, y, 8, 18, 5);
            c = 7;
        }
        ui_text(app, x + 8 * (int32_t)i, y, one, c);
        p = q;
    }
    if (focused) {
        int32_t c = (int32_t)count_cps(buffer, s, (size_t)tf->caret);
        canvas_set_colour_value(app, ui_color(app, colour, true));
        canvas_line(app, (float)(x + 8 * c), (float)y, (float)(x + 8 * c), (float)(y + 16));
    }
    // Puts back the clip rectangle that was set on entry, or none if there was none.
    canvas_clip_set(app, clipped ? &saved : nullptr);
}

// Places the caret at a click and returns false if no registered field was hit. With shift the
// anchor stays, so the click extends the selection.
bool field_click(Application *app, int32_t x, int32_t y, bool shift)
{
    TextFieldRegistry *tf = &app->ui.text_fields;
    // Searches backwards, so where rectangles overlap the field drawn last wins.
    for (int32_t i = tf->count - 1; i >= 0; --i) {
        const TextFieldEntry *f = &tf->fields[i];
        if (x < f->rect.x || x >= f->rect.x + f->rect.w || y < f->rect.y || y >= f->rect.y + f->rect.h) continue;
        char *buffer = f->buffer;
        int32_t fx = f->rect.x;
        // Must come before the scroll is read: focusing another field resets the shared scroll to
        // 0, which matches how an unfocused field was drawn.
        field_focus(app, buffer);
        // Adding half a cell snaps to the nearest gap between characters: 11 pixels in gives 1
        // step, 12 pixels gives 2.
        int32_t steps = (int32_t)std::floor((double)(x - fx + 4) / 8.0);
        size_t p = (size_t)tf->scroll;
        for (int32_t k = 0; k < steps && buffer[p]; ++k) p = next_cp(buffer, p);
        tf->caret = p;
        if (!shift) tf->anchor = p;
        return true;
    }
    return false;
}

// Optional hook, null until it is assigned. field_active asks it when neither a dialog nor the
// file dialog is open, and a null result falls through to the command line.
char *(*field_form_buffer)(Application *app, size_t *size);

// Decides which buffer receives typing and reports its capacity, terminator included. Null means
// that no field takes text at the moment, and callers must then leave the key alone.
char *field_active(Application *app, size_t *size)
{
    DialogState *ds = &app->ui.dialog;
    int32_t id = app->dialog_id;
    *size = 0;
    if (id == kDialogDrawingProps || id == kDialogSectionProps) return nullptr;
    if (id == 0) {
        if (app->ui.file_dialog_open) {
            if (app->ui.file_dialog.list_focus) return nullptr;
            *size = kFileDialogPathSize;
            return app->ui.file_dialog.name;
        }
        if (field_form_buffer)
            if (char *form = field_form_buffer(app, size)) return form;
        *size = kCommandLineSize;
        return app->active_document.command_line;
    }
    if (id == kDialogAliasPrompt || id == 6 || id == 9 || id == 11) return nullptr;
    // In a dialog, keys go to a field only while typing is on; the tests after this rule out
    // fields that are not edited as text.
    if (!ds->typing) return nullptr;
    int32_t f = ds->focused_field;
    if (id == kDialogHatch && f == 0) return nullptr;
    if (id == kDialogDimStyles) {
        // Dimension Styles fields that are not typed into, so focusing one of them yields no
        // buffer.
        static const int32_t choices[] = {2, 14, 15, 16, 17, 18, 19, 20, 21, 26, 30, 31, 36, 37, 38, 39, 40, 41};
        for (int32_t c : choices)
            if (f == c) return nullptr;
    }
    if (id == kDialogArray && strcmp(ds->fields[0], "P") == 0 && f == 3) return nullptr;
    // A focused_field of -1 stands for the separate long buffer, in these four dialogs only.
    // Elsewhere -1 fails the range check below and gives null.
    if (f == -1 && ds->long_field && (id == kDialogMaterials || id == kDialogOptions || id == kDialogAliases ||
                                           id == kDialogEditText)) {
        *size = ds->long_field_size;
        return ds->long_field;
    }
    if (f < 0 || f >= kDialogFieldCount) return nullptr;
    *size = kDialogFieldSize;
    return ds->fields[f];
}

void text_input(Application *app, const char *text)
{
    DialogState *ds = &app->ui.dialog;
    // Drops one text event if it is a single space. The flag is cleared by whatever text comes
    // first, so it can't eat a later space.
    if (ds->swallow_space) {
        ds->swallow_space = 0;
        if (strcmp(text, " ") == 0) return;
    }
    size_t size = 0;
    char *buffer = field_active(app, &size);
    if (!buffer) return;
    // The colour picker keeps only digits, and a capacity of 4 leaves room for three of them and
    // the terminator. Typing \"2a5\" inserts \"25\"; text without digits inserts nothing.
    if (app->dialog_id == kDialogAciPicker) {
        char digits[32];
        size_t n = 0;
        for (const char *c = text; *c && n < sizeof digits - 1; ++c)
            if (*c >= '0' && *c <= '9') digits[n++] = *c;
        digits[n] = 0;
        if (n) field_insert(app, buffer, size < 4 ? size : 4, digits);
    } else {
        field_insert(app, buffer, size, text);
    }
    if (buffer == app->ui.file_dialog.name) app->ui.file_dialog.confirmed[0] = 0;  // an edited name asks again
    ds->status[0] = 0;
}

// Replaces the selection with text, or inserts at the caret if there is none. It is all or
// nothing: a text that doesn't fit returns false with buffer and selection unchanged.
bool field_insert(Application *app, char *buffer, size_t size, const char *text)
{
    TextFieldRegistry *tf = &app->ui.text_fields;
    field_focus(app, buffer);
    clamp_caret(app, buffer);
    size_t len = strlen(buffer), add = strlen(text);
    uint64_t a = tf->caret < tf->anchor ? tf->caret : tf->anchor;
    uint64_t b = tf->caret < tf->anchor ? tf->anchor : tf->caret;
    // Tested before anything is deleted, and the selected bytes count as free. With size 8, seven
    // bytes and two of them selected, two new bytes fit (7) but three do not (8).
    if (len - (size_t)(b - a) + add >= size) return false;
    field_delete_selection(app, buffer);
    size_t at = (size_t)tf->caret;
    // The deletion may have shortened the text, so the length is taken again. The + 1 in the move
    // below carries the terminator along.
    len = strlen(buffer);
    memmove(buffer + at + add, buffer + at, len - at + 1);
    memcpy(buffer + at, text, add);
    tf->caret = tf->anchor = at + add;
    refresh_copy(app);
    field_changed(app);
    return true;
}

// Removes the selected bytes and leaves the caret where they began. It does not refresh edit_copy,
// so callers have to do that afterwards, as field_insert and after_delete do.
void field_delete_selection(Application *app, char *buffer)
{
    TextFieldRegistry *tf = &app->ui.text_fields;
    clamp_caret(app, buffer);
    uint64_t a = tf->caret < tf->anchor ? tf->caret : tf->anchor;
    uint64_t b = tf->caret < tf->anchor ? tf->anchor : tf->caret;
    if (b > a) {
        size_t len = strlen(buffer);
        memmove(buffer + a, buffer + b, len - (size_t)b + 1);
    }
    tf->caret = tf->anchor = a;
    DialogState *ds = &app->ui.dialog;
    // Editing Page Setup field 16 or 17 also clears the bit worth 16 in the number in field 31, so
    // 48 becomes 32. This sits outside the test above because field_insert comes through here even
    // with nothing selected.
    if (app->dialog_id == kDialogPageSetup && (buffer == ds->fields[16] || buffer == ds->fields[17]))
        snprintf(ds->fields[31], kDialogFieldSize, "%d", atoi(ds->fields[31]) & ~16);
}

// Returns true if the key was used up by the active field and false if the caller may give it
// another meaning.
bool field_edit_key(Application *app, int32_t key, uint16_t modifiers)
{
    size_t size = 0;
    char *buffer = field_active(app, &size);
    if (!buffer) return false;
    TextFieldRegistry *tf = &app->ui.text_fields;
    field_focus(app, buffer);
    clamp_caret(app, buffer);
    bool ctrl = (modifiers & KMOD_CTRL) != 0, shift = (modifiers & KMOD_SHIFT) != 0;
    bool empty_line = command_line_empty(app, buffer);
    size_t len = strlen(buffer);
    bool has_sel = tf->caret != tf->anchor;
    if (ctrl && key >= 'a' && key <= 'z') {
        switch (key) {
        case 'a':
            if (empty_line) return false;
            tf->anchor = 0;
            tf->caret = len;
            return true;
        case 'c':
        case 'x':
            if (empty_line) return false;
            // Without a selection the key is still consumed, and the clipboard keeps its contents.
            if (!has_sel) return true;
            clipboard_put_selection(app, buffer);
            if (key == 'x') {
                field_delete_selection(app, buffer);
                after_delete(app);
            }
            return true;
        case 'v': {
            const Drawing *clip = app->active_document.clipboard;
            // On an empty command line, entities held in the drawing clipboard take precedence
            // over text, so the paste is declined here.
            if (empty_line && clip && clip->entities.count > 0) return false;
            char *text = SDL_GetClipboardText();
            if (!text) return true;
            // Fields hold a single line, so tabs and line breaks become spaces; a CR LF pair turns
            // into two.
            for (char *c = text; *c; ++c)
                if (*c == '\t' || *c == '\n' || *c == '\r') *c = ' ';
            if (*text) field_insert(app, buffer, size, text);
            // SDL allocated this string, so it must be released with SDL_free on this path.
            SDL_free(text);
            return true;
        }
        default:
            return false;
        }
    }
    size_t caret = (size_t)tf->caret;
    switch (key) {
    // Unlike Delete, Backspace is consumed even on the empty command line, where it changes
    // nothing.
    case SDLK_BACKSPACE:
        select_cp_before(app, buffer);
        field_delete_selection(app, buffer);
        after_delete(app);
        return true;
    case SDLK_DELETE:
        if (empty_line) return false;
        select_cp_after(app, buffer);
        field_delete_selection(app, buffer);
        after_delete(app);
        return true;
    case SDLK_HOME:
        caret = 0;
        break;
    case SDLK_END:
        caret = len;
        break;
    case SDLK_LEFT:
        // A plain arrow with a selection collapses it to the nearer edge and does not move
        // further. With a modifier held the caret moves on from where it is.
        if (has_sel && !(modifiers & (KMOD_CTRL | KMOD_SHIFT | KMOD_ALT | KMOD_GUI))) {
            tf->caret = tf->anchor = tf->caret < tf->anchor ? tf->caret : tf->anchor;
            return true;
        }
        // Skips blanks, then the word before them: in \"ab cd \" the caret goes from 6 over 5 to
        // 3. Blanks are one byte, so stepping back by bytes is correct there, while the word needs
        // prev_cp.
        if (ctrl) {
            while (caret > 0 && is_blank(buffer[caret - 1])) --caret;
            while (caret > 0 && !is_blank(buffer[caret - 1])) caret = prev_cp(buffer, caret);
        } else {
            caret = prev_cp(buffer, caret);
        }
        break;
    case SDLK_RIGHT:
        if (has_sel && !(modifiers & (KMOD_CTRL | KMOD_SHIFT | KMOD_ALT | KMOD_GUI))) {
            tf->caret = tf->anchor = tf->caret > tf->anchor ? tf->caret : tf->anchor;
            return true;
        }
        // The mirror of the left move: passes the rest of the word and then the blanks, so it
        // stops at the start of the next word. In \"ab cd\" it goes from 0 to 3.
        if (ctrl) {
            while (buffer[caret] && !is_blank(buffer[caret])) caret = next_cp(buffer, caret);
            while (buffer[caret] && is_blank(buffer[caret])) ++caret;
        } else {
            caret = next_cp(buffer, caret);
        }
        break;
    default:
        return false;
    }
    tf->caret = caret;
    // With shift held the anchor stays behind and the move becomes a selection; otherwise both
    // offsets coincide and nothing is selected.
    if (!shift) tf->anchor = caret;
    return true;
}

// Accepts text that is one number as a whole, with white space around it allowed: \"12 \" passes
// and \"12x\" fails. Empty text fails, though blanks alone read as 0. On failure *value is left as
// it was.
bool field_parse_number(const char *text, double *value)
{
    if (!text || !*text) return false;
    char *end = nullptr;
    double v = strtod(text, &end);
    if (end == text) {
        // Only white space reads as 0.
        for (const char *c = text; *c; ++c)
            if (!strchr(" \t\n\v\f\r", *c)) return false;
        *value = 0;
        return true;
    }
    for (const char *c = end; *c; ++c)
        if (!strchr(" \t\n\v\f\r", *c)) return false;
    // strtod also accepts \"inf\" and \"nan\" and returns infinity for input such as 1e999; these
    // are refused.
    if (!std::isfinite(v)) return false;
    *value = v;
    return true;
}

void ui_text_view(Application *app, int32_t x, int32_t y, int32_t w, int32_t h, const char *text)
{
    TextViewState *tv = &app->ui.text_view;
    // A different dialog or a changed text resets scroll and selection, since their offsets belong
    // to the old text. Otherwise they persist from one draw to the next.
    if (tv->owner != app->dialog_id || strncmp(tv->text, text, sizeof tv->text - 1) != 0 ||
        strlen(text) != strlen(tv->text)) {
        str_copy_bounded(tv->text, sizeof tv->text, text);
        tv->scroll = 0;
        tv->select_anchor = tv->select_end = 0;
        tv->owner = app->dialog_id;
    }
    tv->rect = UiRect{x, y, w, h};
    size_t c = w / 8 > 0 ? (size_t)(w / 8) : 1;
    const char *t = tv->text;
    size_t p = 0, end = strlen(t);
    tv->line_count = 0;
    // Breaks the text into lines of at most c code points. With c = 10, 25 characters give starts
    // 0, 10 and 20. A line break is consumed with the line it ends, so a line of exactly c
    // characters is not followed by an empty one.
    while (tv->line_count < kTextViewLineLimit && p < end) {
        tv->line_starts[tv->line_count++] = (uint32_t)p;
        size_t k = 0;
        while (p < end && t[p] != '\n' && k < c) {
            p = next_cp(t, p);
            ++k;
        }
        if (p < end && t[p] == '\n') ++p;
    }
    // One extra entry marks where the last line ends. Drawing and text_view_hit both read
    // line_starts[k + 1], so the array needs a slot beyond the line limit.
    tv->line_starts[tv->line_count] = (uint32_t)p;
    int32_t page = h / 20;
    int32_t max = tv->line_count - page > 0 ? tv->line_count - page : 0;
    // The height or the wrapping may have changed since the last scroll, so the position is
    // brought back into range before drawing.
    if (tv->scroll > max) tv->scroll = max;
    if (tv->scroll < 0) tv->scroll = 0;
    ui_panel(app, x - 4, y - 4, w + 8, h + 8, false);
    ui_rect_fill(app, x, y, w, h, 7);
    CanvasRect saved;
    bool clipped = canvas_clip_get(app, &saved);
    CanvasRect r{x, y, w, h};
    canvas_clip_set(app, &r);
    uint32_t sa = tv->select_anchor < tv->select_end ? tv->select_anchor : tv->select_end;
    uint32_t sb = tv->select_anchor < tv->select_end ? tv->select_end : tv->select_anchor;
    for (int32_t k = tv->scroll; k < tv->line_count && k < tv->scroll + page; ++k) {
        size_t q = tv->line_starts[k], stop = tv->line_starts[k + 1];
        int32_t ly = y + 20 * (k - tv->scroll);
        for (int32_t i = 0; q < stop && t[q] && t[q] != '\n'; ++i) {
            size_t nq = next_cp(t, q);
            char one[8];
            size_t len = nq - q < sizeof one - 1 ? nq - q : sizeof one - 1;
            memcpy(one, t + q, len);
            one[len] = 0;
            int32_t colour = 0;
            // The selection is half open in byte offsets: the character at sb is not highlighted.
            if (q >= sa && q < sb) {
                ui_rect_fill(app, x + 8 * i, ly, 8, 20, 5);
                colour = 7;
            }
            ui_text(app, x + 8 * i, ly, one, colour);
            q = nq;
        }
    }
    canvas_clip_set(app, clipped ? &saved : nullptr);
}

// Turns a window position into a byte offset in the text, using the rectangle, scroll and line
// starts left by the last ui_text_view. Points above or below the lines are clamped, so a drag may
// leave the view.
uint32_t text_view_hit(const Application *app, int32_t x, int32_t y)
{
    const TextViewState *tv = &app->ui.text_view;
    int32_t line = (int32_t)std::floor((double)(y - tv->rect.y) / 20.0) + tv->scroll;
    if (line < 0) line = 0;
    if (line >= tv->line_count) return (uint32_t)strlen(tv->text);
    size_t p = tv->line_starts[line], stop = tv->line_starts[line + 1];
    // Rounds to the nearest gap between characters, as field_click does: 3 pixels in stays at the
    // line start, 4 pixels moves past the first character.
    if (x - tv->rect.x > 3) {
        int32_t steps = (x - tv->rect.x + 4) / 8;
        for (int32_t k = 0; k < steps && p < stop && tv->text[p] && tv->text[p] != '\n'; ++k)
            p = next_cp(tv->text, p);
    }
    return (uint32_t)p;
}

namespace {

// Keys and mouse may act on the view only if the open dialog is the one that last drew it;
// otherwise its rectangle and text belong to another dialog.
bool text_view_owned(const Application *app)
{
    const int32_t id = app->dialog_id;
    return !app->ui.file_dialog_open && (id == kDialogDrawingProps || id == kDialogSectionProps) &&
           app->ui.text_view.owner == id;
}

}  // namespace

bool text_view_key(Application *app, int32_t key, uint16_t modifiers)
{
    if (!text_view_owned(app)) return false;
    TextViewState *tv = &app->ui.text_view;
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    if (ctrl && key == SDLK_a) {
        tv->select_anchor = 0;
        tv->select_end = (uint32_t)strlen(tv->text);
        return true;
    }
    if (ctrl && key == SDLK_c) {
        uint32_t a = std::min(tv->select_anchor, tv->select_end), b = std::max(tv->select_anchor, tv->select_end);
        // Keeps the end within the stored text before bytes are copied out of it.
        b = std::min<uint32_t>(b, (uint32_t)strlen(tv->text));
        if (b > a) {
            std::string piece(tv->text + a, b - a);
            SDL_SetClipboardText(piece.c_str());
        }
        return true;
    }
    const int32_t page = std::max(1, tv->rect.h / 20);
    int32_t step;
    switch (key) {
    // Home and End are just large steps; the clamp after the switch stops them at the ends of the
    // range.
    case SDLK_HOME: step = -1024; break;
    case SDLK_END: step = 1024; break;
    case SDLK_PAGEUP: step = -page; break;
    case SDLK_PAGEDOWN: step = page; break;
    case SDLK_UP: step = -1; break;
    case SDLK_DOWN: step = 1; break;
    default: return false;
    }
    tv->scroll = std::clamp(tv->scroll + step, 0, std::max(0, tv->line_count - page));
    return true;
}

bool text_view_press(Application *app, int32_t x, int32_t y, bool shift, int32_t clicks)
{
    if (!text_view_owned(app)) return false;
    TextViewState *tv = &app->ui.text_view;
    const UiRect r = tv->rect;
    if (x < r.x || x >= r.x + r.w || y < r.y || y >= r.y + r.h) return false;
    const uint32_t at = text_view_hit(app, x, y);
    // A repeated click selects the run between spaces or line breaks and starts no drag. Walking
    // by bytes works because neither separator occurs inside a multi-byte UTF-8 sequence.
    if (clicks > 1) {
        uint32_t a = at, b = at;
        const uint32_t n = (uint32_t)strlen(tv->text);
        while (a > 0 && tv->text[a - 1] != ' ' && tv->text[a - 1] != '\n') --a;
        while (b < n && tv->text[b] != ' ' && tv->text[b] != '\n') ++b;
        tv->select_anchor = a;
        tv->select_end = b;
        return true;
    }
    tv->select_end = at;
    if (!shift) tv->select_anchor = at;
    tv->selecting = 1;
    // Capturing the mouse keeps motion events coming while the pointer is outside the window, so
    // the selection can still follow it.
    SDL_CaptureMouse(SDL_TRUE);
    return true;
}

// Moves only the free end of the selection; the anchor set by text_view_press stays.
void text_view_drag(Application *app, int32_t x, int32_t y)
{
    TextViewState *tv = &app->ui.text_view;
    if (tv->selecting && text_view_owned(app)) tv->select_end = text_view_hit(app, x, y);
}

UiRect textwin_rect(const Application *app)
{
    int32_t W = app->window_width, H = app->window_height;
    // Keeps a margin around the Text Window up to a fixed largest size. A 1280 by 800 window gives
    // 1120 by 680 at (80, 60) before the drag offset is added.
    int32_t w = W - 80 < 1120 ? W - 80 : 1120, h = H - 100 < 680 ? H - 100 : 680;
    int32_t slot = app->ui.file_dialog_open ? kFileDialogSlot : app->dialog_id;
    // An id outside the offset table falls back to slot 0, so the lookup below stays within
    // bounds.
    if (slot < 0 || slot >= kDialogSlots) slot = 0;
    return UiRect{(W - w) / 2 + app->ui.dialog.drag_offset[slot].dx, (H - h) / 2 + app->ui.dialog.drag_offset[slot].dy,
                  w, h};
}

void textwin_open(Application *app)
{
    app->dialog_id = kDialogTextWindow;
    DialogState *ds = &app->ui.dialog;
    ds->typing = 0;
    ds->status[0] = 0;
    app->open_menu = -1;
    TextWindowState *tw = &app->ui.text_window;
    int32_t count = app->active_document.log_count;
    tw->column_offset = 0;
    tw->select_first = 0;
    // The whole log starts out selected. For an empty log this stays 0 and textwin_copy trims it.
    tw->select_last = count > 0 ? count - 1 : 0;
    tw->anchor = 0;
    UiRect r = textwin_rect(app);
    int32_t first = count - (r.h - 138) / 18;
    tw->first_line = first > 0 ? first : 0;
}

// Copies the selected log lines, or the whole log, to the clipboard and reports the outcome in the
// dialog status. An empty log makes last -1, so the loop is skipped and an empty string is set.
void textwin_copy(Application *app, bool all)
{
    const Document *doc = &app->active_document;
    TextWindowState *tw = &app->ui.text_window;
    int32_t first = all ? 0 : tw->select_first, last = all ? doc->log_count - 1 : tw->select_last;
    if (first < 0) first = 0;
    if (last > doc->log_count - 1) last = doc->log_count - 1;
    // Room for the largest number of lines, each with its separator, and a final terminator. The
    // loop's line limit must stay tied to this constant, or the copies would run past the buffer.
    size_t cap = kTextWindowCopyLines * (kLogLineSize + 1) + 1;
    char *text = (char *)mem_alloc_checked(cap);
    size_t n = 0;
    text[0] = 0;
    // Counts from first, so when the range is longer than the limit it is the later lines that are
    // left out.
    for (int32_t i = first; i <= last && (size_t)(i - first) < kTextWindowCopyLines; ++i) {
        if (i > first) text[n++] = '\n';
        size_t len = strnlen(doc->message_log[i], kLogLineSize - 1);
        memcpy(text + n, doc->message_log[i], len);
        n += len;
        text[n] = 0;
    }
    DialogState *ds = &app->ui.dialog;
    // SDL returns 0 on success; otherwise its error text is shown in the status.
    if (SDL_SetClipboardText(text) == 0) str_copy_bounded(ds->status, sizeof ds->status, "Text copied to clipboard.");
    else str_copy_bounded(ds->status, sizeof ds->status, SDL_GetError());
    free(text);
}

// Works on whichever buffer was focused last and does nothing if there is none. The caret goes to
// the end, so a shifted arrow afterwards shrinks the selection from the right.
void field_select_all(Application *app)
{
    TextFieldRegistry *tf = &app->ui.text_fields;
    if (!tf->focused) return;
    tf->anchor = 0;
    tf->caret = strlen(tf->focused);
}
