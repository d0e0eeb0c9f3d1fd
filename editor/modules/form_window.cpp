// The form window of a module: laid out again every frame from its FormInstance, with the
// rects its keys and clicks hit-test, the edit buffer of the focused field, and the footer.
#include <SDL.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/document.h"
#include "model/memory.h"
#include "modules/form_window.h"
#include "modules/module_forms.h"
#include "modules/module_host.h"
#include "modules/value.h"
#include "ui/file_dialog.h"
#include "ui/shell.h"
#include "ui/text_field.h"
#include "view/canvas.h"
#include "view/osnap.h"
#include "view/view_coords.h"
#include "ui/ui_draw.h"
#include "ui/widgets.h"

namespace {

constexpr int32_t kButtonHeight = 27;

// What the last frame laid out, and the edit buffer of the focused field.
struct FormUiState {
    // Form this state belongs to. reset_for clears the whole struct when another form comes up,
    // and form_window_motion ignores a form that does not match.
    uint64_t form_id;
    int32_t loaded_field;     // the field whose value the buffer holds, -1 none
    // The slot's revision when its text was loaded. A different number means that the value
    // changed since, and sync_edit loads it again unless the user has typed.
    uint64_t loaded_revision;
    // Set once the user has changed the buffer. commit writes the text to the form only while this
    // is set and clears it on success.
    uint8_t edited;
    char edit[kFormTextSize];
    UiRect window, content;
    // Boxes by field index, set while drawing and read by clicks and the wheel. They are zeroed
    // whenever the window is drawn, and a zero rect contains no point.
    UiRect boxes[kFormMaxFields];
    int32_t footer_h;
    uint8_t title_drag;
    int32_t drag_from_x, drag_from_y;
    int32_t loaded_row, loaded_column;  // a grid's cell in the buffer
    uint8_t cell_editing;     // keys edit the grid cell instead of moving between cells
    uint8_t grid_drag;        // a drag selection over the focused grid
    int32_t resize_field, resize_column, resize_x;  // a grid column border being dragged
    int32_t dropdown;         // the field whose drop-down list is open, -1 none
    UiRect dropdown_rect;
    uint8_t pick_drag;        // a window drag of a selection pick
    int32_t pick_from_x, pick_from_y, pick_to_x, pick_to_y;
    uint8_t text_drag;        // a press in a text box drags its selection
    // The text view: find mode and its buffer, the chosen lines and those the last frame drew.
    uint8_t find_mode;
    char find[256];
    uint8_t select_all, line_drag;
    int32_t anchor_line, focus_line;  // -1 none
    UiRect text_area;
    // Text line index behind each drawn row. The find text hides lines, so the row on screen does
    // not give the line by itself.
    int32_t drawn_lines[64];
    int32_t drawn_count;
};
// Holds the state of one form at a time. The address of g_ui.edit also has a meaning: compared
// with text_fields.focused it tells whether the shared text field code is working on this buffer.
FormUiState g_ui;

// Tile pictures scaled to their boxes, kept while the picture and the size stay the same.
struct ScaledTile {
    // Borrowed pointer that serves as the cache key; it is compared, not read or freed. pixels
    // below is owned and released with free.
    const unsigned char *source;
    int32_t w, h;
    uint8_t *pixels;
};
ScaledTile g_tiles[kFormMaxFields];

void tiles_release()
{
    for (ScaledTile &t : g_tiles) {
        std::free(t.pixels);
        t = ScaledTile{};
    }
}

// The picture of field i at w x h (nearest pixel); null when it cannot be had.
const uint8_t *tile_pixels(int32_t i, const ImageBuffer *image, int32_t w, int32_t h)
{
    if (i < 0 || i >= kFormMaxFields || w <= 0 || h <= 0 || w > kImageMaxSide || h > kImageMaxSide) return nullptr;
    ScaledTile &t = g_tiles[i];
    if (t.pixels && t.source == image->pixels && t.w == w && t.h == h) return t.pixels;
    std::free(t.pixels);
    // Cleared before the allocation, so that a failed malloc leaves an empty entry and not a
    // pointer to freed memory. A picture already at its size is returned as it is and takes no
    // cache entry.
    t = ScaledTile{};
    if (w == image->width && h == image->height) return image->pixels;
    uint8_t *out = static_cast<uint8_t *>(std::malloc(size_t(w) * size_t(h) * 4));
    if (!out) return nullptr;
    for (int32_t y = 0; y < h; ++y) {
        // Nearest source row, worked out in 64 bits so that the product cannot overflow: with a
        // picture 300 high shown at 100, row 10 reads source row 30. Columns work the same way, 4
        // bytes a pixel.
        int32_t sy = int32_t(int64_t(y) * image->height / h);
        for (int32_t x = 0; x < w; ++x) {
            int32_t sx = int32_t(int64_t(x) * image->width / w);
            std::memcpy(out + (size_t(y) * size_t(w) + size_t(x)) * 4,
                        image->pixels + (size_t(sy) * size_t(image->width) + size_t(sx)) * 4, 4);
        }
    }
    t = ScaledTile{image->pixels, w, h, out};
    return out;
}

// The file dialog opened for a field: the form, the field and the field's text before.
struct FileDialogLink {
    uint64_t form_id;  // 0 none
    int32_t row;
    char previous[kFormTextSize];
};
FileDialogLink g_file_link;

// Copies at most chars characters of text (length bytes) into out, never cutting a character.
void utf8_cut_chars(char *out, size_t size, const char *text, size_t length, int32_t chars)
{
    // n grows by whole characters: bytes of the form 10xxxxxx continue a UTF-8 character and are
    // taken with its first byte.
    size_t n = 0;
    for (int32_t k = 0; k < chars && n < length;) {
        size_t next = n + 1;
        while (next < length && (uint8_t(text[next]) & 0xC0) == 0x80) ++next;
        // Room for the NUL must remain. A two-byte character would fill a buffer of 2, so the
        // result is then empty. size must be at least 1.
        if (next >= size) break;
        n = next;
        ++k;
    }
    std::memcpy(out, text, n);
    out[n] = 0;
}

// Copies at most chars characters of a NUL-terminated text.
void utf8_fit(char *out, size_t size, const char *text, int32_t chars)
{
    utf8_cut_chars(out, size, text, std::strlen(text), chars);
}


struct Texts {
    const char *ok, *cancel, *yes, *no, *error, *warning, *information, *copy;
};
const Texts kEnglish{"OK", "Cancel", "Yes", "No", "Error", "Warning", "Information", "Copy"};
const Texts kPortuguese{"OK", "Cancelar", "Sim", "Não", "Erro", "Aviso", "Informação", "Copiar"};
const Texts kSpanish{"Aceptar", "Cancelar", "Sí", "No", "Error", "Aviso", "Información", "Copiar"};

const Texts &texts(const FormInstance *f)
{
    if (strcmp(f->language, "pt") == 0) return kPortuguese;
    if (strcmp(f->language, "es") == 0) return kSpanish;
    return kEnglish;
}

// A localized entry of a map as a C string in out; false when absent or empty.
bool localized(const Value *map, const char *key, const char *language, char *out, size_t size)
{
    uint64_t n = 0;
    const char *s = form_localized(form_key(map, key), language, &n);
    // INT32_MAX leaves the buffer size as the only limit. out is written in either case, so
    // callers may use it after false as an empty string.
    utf8_cut_chars(out, size, s, n, INT32_MAX);
    return out[0] != 0;
}

bool rect_has(UiRect r, int32_t x, int32_t y)
{
    // The right and bottom edges lie outside, so neighbouring boxes do not both claim a point, and
    // a zeroed box is not hit.
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

bool is_type(const FormFieldSlot *s, const char *t)
{
    return strcmp(s->type, t) == 0;
}

bool is_footer(const FormFieldSlot *s)
{
    return form_bool(s->definition, "footer", false);
}

// Fields whose box is an editable text (not a button, toggle, list, picture, grid or choice).
bool takes_text(const FormInstance *f, const FormFieldSlot *s)
{
    if (s->readonly || !form_field_enabled(f, s)) return false;
    // A type that is not in this list takes typing, so point, entity, file and folder boxes do
    // too. A new type without a text box must be added here.
    static const char *const kNoText[] = {"checkbox", "button", "tile", "list", "stringgrid", "choice"};
    for (const char *t : kNoText)
        if (is_type(s, t)) return false;
    return true;
}

bool same_string(const Value *a, const Value *b)
{
    return a->kind == VALUE_STRING && b->kind == VALUE_STRING && a->u.string.length == b->u.string.length &&
           (!a->u.string.length || !std::memcmp(a->u.string.data, b->u.string.data, a->u.string.length));
}

// Drawing and clicks both ask this, so the buttons shown and the answers taken agree. A confirm
// form gets Yes and No unless its "buttons" entry reads ok_cancel.
bool confirm_yes_no(const FormInstance *f)
{
    if (strcmp(f->kind, "confirm") != 0) return false;
    uint64_t n = 0;
    const char *b = form_localized(form_key(&f->definition, "buttons"), "en", &n);
    return !(n == 9 && std::memcmp(b, "ok_cancel", 9) == 0);
}

// Called first by the draw, key, text, click and wheel handlers, so that no drag, edit or
// drop-down list of the previous form reaches the new one.
void reset_for(Application *app, FormInstance *f)
{
    if (g_ui.form_id == f->form_id) return;
    tiles_release();
    std::memset(&g_ui, 0, sizeof g_ui);
    g_ui.form_id = f->form_id;
    // Zero is a valid field and line index, so the members that mean "none" by -1 are set after
    // the memset.
    g_ui.loaded_field = -1;
    g_ui.resize_field = -1;
    g_ui.dropdown = -1;
    g_ui.anchor_line = g_ui.focus_line = -1;
    app->ui.text_fields.focused = nullptr;
}

bool is_grid(const FormFieldSlot *s)
{
    return strcmp(s->type, "stringgrid") == 0;
}

// Loads the focused field's display text (a grid's focused cell) into the edit buffer when the
// focus moved or the module changed the value while the user had not typed.
void sync_edit(Application *app, FormInstance *f)
{
    int32_t i = f->focused;
    if (i < 0 || i >= f->field_count) {
        g_ui.loaded_field = -1;
        g_ui.cell_editing = 0;
        return;
    }
    const FormFieldSlot *s = &f->slots[i];
    bool grid = is_grid(s);
    bool same_cell = !grid || (g_ui.loaded_row == s->grid_row && g_ui.loaded_column == s->grid_column);
    // Three cases reload the buffer: another field, another cell, or a new revision while nothing
    // was typed. Typed text wins over a value that the module changes meanwhile.
    if (g_ui.loaded_field == i && same_cell && (g_ui.edited || g_ui.loaded_revision == s->revision)) return;
    if (grid) form_grid_cell_text(s, s->grid_row, s->grid_column, g_ui.edit, sizeof g_ui.edit);
    else std::snprintf(g_ui.edit, sizeof g_ui.edit, "%s", s->display);
    g_ui.loaded_field = i;
    g_ui.loaded_row = s->grid_row;
    g_ui.loaded_column = s->grid_column;
    g_ui.loaded_revision = s->revision;
    g_ui.edited = 0;
    g_ui.cell_editing = 0;
    // The caret belongs to the old text, so the buffer gives up the keyboard focus; drawing or the
    // next key takes it again.
    if (app->ui.text_fields.focused == g_ui.edit) app->ui.text_fields.focused = nullptr;
}

// Assigns typed text of the focused field (or grid cell); false when refused (message kept).
bool commit(FormInstance *f)
{
    int32_t i = f->focused;
    // Nothing to write counts as success, so callers can call this before an action and stop only
    // on a refusal.
    if (!g_ui.edited || i < 0 || i >= f->field_count || g_ui.loaded_field != i) return true;
    int32_t st = is_grid(&f->slots[i]) ? form_grid_set_cell(f, i, g_ui.loaded_row, g_ui.loaded_column, g_ui.edit)
                                       : form_set_field_text(f, i, g_ui.edit);
    // A refused text stays in the buffer with edited still set, so the user can correct it, and
    // the next commit tries again.
    if (st != KV_OK) return false;
    g_ui.edited = 0;
    // The write may have changed the slot's revision. Taking it over keeps sync_edit from treating
    // the user's own text as a change by the module.
    g_ui.loaded_revision = f->slots[i].revision;
    return true;
}

// Does not commit. Callers commit the old field first, because the reload forced by loaded_field =
// -1 drops text that was typed. i = -1 takes the focus off the fields.
void focus_field(Application *app, FormInstance *f, int32_t i)
{
    f->focused = i;
    g_ui.loaded_field = -1;
    app->ui.text_fields.focused = nullptr;
    sync_edit(app, f);
}

bool on_active_tab(const FormInstance *f, const FormFieldSlot *s)
{
    return s->tab == f->active_tab;
}

void move_focus(Application *app, FormInstance *f, bool back)
{
    if (!commit(f) || f->field_count == 0) return;
    int32_t i = f->focused;
    for (int32_t step = 0; step < f->field_count; ++step) {
        // Both directions wrap round. From no focus (-1), forward gives field 0 and back gives the
        // last field. The loop takes at most field_count steps, so it also ends in a form where no
        // field can be focused.
        i = back ? (i <= 0 ? f->field_count - 1 : i - 1) : (i + 1) % f->field_count;
        const FormFieldSlot *s = &f->slots[i];
        if (on_active_tab(f, s) && !is_type(s, "tile") && form_field_enabled(f, s)) {
            focus_field(app, f, i);
            return;
        }
    }
}

// Typed text lives in the edit buffer until commit, so it has to go into the slot before the form
// is submitted. A refused text stops the submit.
void submit(FormInstance *f, bool accept)
{
    if (!commit(f)) return;
    form_submit(f, accept);
    module_pump();
}

// Typed text is not committed: Esc and the close button work even while the field holds a text
// that would be refused.
void cancel(FormInstance *f)
{
    form_cancel(f);
    module_pump();
}

void toggle(FormInstance *f, int32_t i)
{
    FormFieldSlot *s = &f->slots[i];
    if (s->readonly) return;
    Value v{};
    v.kind = VALUE_BOOL;
    v.u.boolean = !(s->value.kind == VALUE_BOOL && s->value.u.boolean);
    form_set_field_value(f, i, &v, true);
}

// The pick button strip of a field: 72 pixels with a pick label, else 32.
int32_t pick_strip(const FormFieldSlot *s)
{
    char label[64];
    return localized(s->definition, "pick_label", s->language, label, sizeof label) ? 72 : 32;
}

// Forms in theme "light" or "dark" draw flat frames and boxes; "auto" the bevelled kit.
bool flat_theme(const FormInstance *f)
{
    return strcmp(f->theme, "auto") != 0;
}

// Colours from 0x1000000 up carry RGB in the low 24 bits, here 70 7B 8C, as in the colour fields;
// small numbers are colour indexes.
constexpr int32_t kFlatOutline = 0x1707B8C;

// The window and bar fill: the form's theme under the old-school interface, else colour 9.
int32_t form_panel_color(const Application *app, const FormInstance *f)
{
    // A form's theme sets the colours only under the old-school interface. form_text_color and
    // form_back_color choose with the same test, so change the three together.
    if (ui_theme(app) != THEME_OLD_SCHOOL) return 9;
    return strcmp(f->theme, "light") == 0 ? 0x1F1F3F5 : strcmp(f->theme, "dark") == 0 ? 0x124282E : 254;
}

// A face behind a list, grid or tile: raised for "auto", else flat in the back colour.
void form_panel(Application *app, const FormInstance *f, UiRect r)
{
    if (!flat_theme(f)) {
        ui_panel(app, r.x, r.y, r.w, r.h, true);
        return;
    }
    ui_rect_fill(app, r.x, r.y, r.w, r.h, form_back_color(app, f));
    ui_rect_outline(app, r.x, r.y, r.w, r.h, kFlatOutline);
}

// A raised button of a form: the label centred and cut to (w - 8) / 8 characters, moved one
// pixel while pressed; "v", "^", ">" and "<" draw arrows.
void form_button(Application *app, const FormInstance *f, int32_t x, int32_t y, int32_t w, int32_t h, const char *label)
{
    hot_rect_register(app, x, y, w, h);
    int32_t d = ui_pressed(app, x, y, w, h) ? 1 : 0;
    if (flat_theme(f)) {
        // A flat face in the box colour, so the theme's text stays readable on it.
        ui_rect_fill(app, x, y, w, h, form_back_color(app, f));
        ui_rect_outline(app, x, y, w, h, d ? 4 : kFlatOutline);
    } else {
        ui_panel(app, x, y, w, h, true);
    }
    int32_t ink = form_text_color(app, f);
    // The length test is needed because strchr also finds the terminating NUL, so an empty label
    // would pass as an arrow.
    if (std::strlen(label) == 1 && std::strchr("v^><", label[0])) {
        int32_t dir = label[0] == 'v' ? 0 : label[0] == '^' ? 1 : label[0] == '>' ? 2 : 3;
        ui_arrow(app, x + w / 2 + d, y + h / 2 + d, dir, ink);
        return;
    }
    char shown[256];
    utf8_fit(shown, sizeof shown, label, (w - 8) / 8);
    // Characters, not bytes, decide the centre: "Não" has 4 bytes but takes 24 pixels, so in a
    // button 96 wide it starts 36 pixels in.
    int32_t n = int32_t(utf8_length(shown));
    ui_text(app, x + (w - 8 * n) / 2 + d, y + (h - 14) / 2 + d, shown, ink);
}

// A checkbox whose label takes the form's text colour.
void form_checkbox(Application *app, const FormInstance *f, int32_t x, int32_t y, int32_t w, int32_t h, const char *label,
                   bool checked)
{
    ui_checkbox(app, x, y, w, h, "", checked);
    char shown[256];
    utf8_fit(shown, sizeof shown, label, (w - 26) / 8);
    ui_text(app, x + 26, y + (h - 14) / 2, shown, form_text_color(app, f));
}

// The larger of the number of named tabs and the highest tab used by a field plus one. Two names
// and a field on tab 3, counted from 0, give 4 tabs, of which the last two show their number.
int32_t tab_count(const FormInstance *f)
{
    const Value *tabs = form_key(&f->definition, "tabs");
    int32_t n = tabs && tabs->kind == VALUE_ARRAY ? int32_t(tabs->u.array.count) : 0;
    for (int32_t i = 0; i < f->field_count; ++i)
        if (f->slots[i].tab + 1 > n) n = f->slots[i].tab + 1;
    return n;
}

void title_of(const FormInstance *f, char *out, size_t size)
{
    if (localized(&f->definition, "title", f->language, out, size)) return;
    const Texts &t = texts(f);
    char severity[16];
    // Read in "en" because severity is a keyword to compare and not a text to show. It decides
    // before the form's kind does.
    localized(&f->definition, "severity", "en", severity, sizeof severity);
    const char *title = strcmp(severity, "error") == 0     ? t.error
                        : strcmp(severity, "warning") == 0 ? t.warning
                        : strcmp(f->kind, "message") == 0  ? t.information
                                                           : "MIRELKAN";
    std::snprintf(out, size, "%s", title);
}

// Window geometry of the geometry rules: footer, rows, header, size and place.
void layout(Application *app, FormInstance *f, int32_t row_h[128])
{
    int32_t W = app->window_width, H = app->window_height;
    int32_t w = f->width < W - 24 ? f->width : W - 24;
    // Only the focused field's message gets room: the footer grows by 20 pixels, from 46 to 66.
    bool message = f->focused >= 0 && f->focused < f->field_count && f->slots[f->focused].message[0];
    int32_t footer = message ? 66 : 46;
    bool footer_fields = false;
    for (int32_t i = 0; i < f->field_count; ++i) footer_fields |= is_footer(&f->slots[i]);
    // In a narrow window the footer fields get a row of their own. Drawing and clicks recognise it
    // by a footer of 78 or more: 46 + 32 = 78, while a message alone gives 66.
    if (w < 720 && footer_fields) footer += 32;
    int32_t rows = 0;
    for (int32_t r = 0; r < 128; ++r) row_h[r] = 0;
    for (int32_t i = 0; i < f->field_count; ++i) {
        const FormFieldSlot *s = &f->slots[i];
        if (is_footer(s) || !on_active_tab(f, s) || s->row < 0 || s->row >= 128) continue;
        if (s->height > row_h[s->row]) row_h[s->row] = s->height;
    }
    for (int32_t r = 0; r < 128; ++r) rows += row_h[r];
    int32_t header = tab_count(f) >= 2 ? 74 : 42;
    int32_t h = f->height < H - 24 ? f->height : H - 24;
    const char *text = nullptr;
    uint64_t length = 0;
    // A report or message text keeps the requested height. A form of fields takes just the height
    // it needs, at least 150.
    if (!form_report_text(f, &text, &length)) {
        if (rows + header + footer < h) h = rows + header + footer;
        if (h < 150) h = 150;
        bool shrunk = true;
        // A pass takes one pixel from each row that can shrink, so tall rows give way evenly. The
        // loop ends when the rows fit or a whole pass shrinks nothing, which the shrunk flag
        // records.
        while (rows + header + footer > h && shrunk) {
            shrunk = false;
            for (int32_t r = 0; r < 128 && rows + header + footer > h; ++r) {
                int32_t least = 0;
                bool shrinks = false;
                for (int32_t i = 0; i < f->field_count; ++i) {
                    const FormFieldSlot *s = &f->slots[i];
                    if (s->row != r || is_footer(s) || !on_active_tab(f, s)) continue;
                    bool tall = is_type(s, "stringgrid") || is_type(s, "list") || is_type(s, "multiline");
                    shrinks |= tall;
                    // Grids keep 100 pixels, lists and multiline fields 72, and a fixed field
                    // keeps its full height. The largest of these in the row is the limit for the
                    // row.
                    int32_t m = is_type(s, "stringgrid") ? 100 : tall ? 72 : s->height;
                    if (m > least) least = m;
                }
                if (shrinks && row_h[r] > least) {
                    --row_h[r];
                    --rows;
                    shrunk = true;
                }
            }
        }
        f->report_scroll = 0;
    }
    // Centred and moved by the title drag, then held inside the application window below. In 1000
    // pixels a window 600 wide can stand at x = 0 to 400.
    int32_t x = (W - w) / 2 + f->drag_x, y = (H - h) / 2 + f->drag_y;
    x = x < 0 ? 0 : x > W - w ? W - w : x;
    y = y < 0 ? 0 : y > H - h ? H - h : y;
    g_ui.window = UiRect{x, y, w, h};
    g_ui.footer_h = footer;
    g_ui.content = UiRect{x + 14, y + header, w - 28, h - header - footer};
}

// ---- String grids ----

constexpr int32_t kGridRowHeight = 24;
constexpr int32_t kGridNumberColumn = 36;

int32_t clamp_to(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

bool row_buttons(const FormFieldSlot *s)
{
    return form_bool(s->definition, "row_buttons", false);
}

// The grid's own rect: the box less the row-button strip.
UiRect grid_rect(const FormFieldSlot *s, UiRect box)
{
    if (row_buttons(s)) box.h -= 44;
    return box;
}

int32_t grid_visible_rows(const FormFieldSlot *s, UiRect box)
{
    // The header takes 24 pixels and the button strip 44, together 68: a box 200 high with buttons
    // shows (200 - 68) / 24 = 5 rows.
    int32_t v = ((row_buttons(s) ? box.h - 68 : box.h - 24)) / kGridRowHeight;
    return v < 1 ? 1 : v;
}

int32_t column_width(const FormFieldSlot *s, int32_t c)
{
    return c >= 0 && c < kGridMaxColumns ? s->column_widths[c] : 130;
}

// Whether the focused cell takes typed text.
bool cell_takes_text(const FormInstance *f, const FormFieldSlot *s)
{
    // The range tests matter for a grid without rows, where the focus rests on a row 0 that does
    // not exist.
    return !s->readonly && form_field_enabled(f, s) && s->grid_row >= 0 && s->grid_row < form_grid_rows(s) &&
           s->grid_column >= 0 && s->grid_column < form_grid_columns(s) && !form_grid_column_readonly(s, s->grid_column);
}

// Focuses a cell of a grid: the pending edit commits first; false when it was refused.
bool grid_focus_cell(Application *app, FormInstance *f, int32_t i, int32_t row, int32_t column)
{
    // commit writes to the cell stored in loaded_row and loaded_column, so a caller may already
    // have moved grid_row and grid_column.
    if (!commit(f)) return false;
    FormFieldSlot *s = &f->slots[i];
    f->focused = i;
    s->grid_row = row;
    s->grid_column = column;
    g_ui.loaded_field = -1;
    app->ui.text_fields.focused = nullptr;
    sync_edit(app, f);
    return true;
}

void grid_scroll_to_focus(Application *app, FormInstance *f, int32_t i)
{
    FormFieldSlot *s = &f->slots[i];
    UiRect box = g_ui.boxes[i];
    int32_t visible = grid_visible_rows(s, box);
    if (s->grid_row < s->scroll) s->scroll = s->grid_row;
    // Scrolls by the least that brings the row into view: with 5 visible rows from 0, row 7 makes
    // scroll 7 - 5 + 1 = 3. The box comes from the last drawn frame.
    if (s->grid_row > s->scroll + visible - 1) s->scroll = s->grid_row - visible + 1;
    if (s->scroll < 0) s->scroll = 0;
    if (s->grid_column < s->first_column) s->first_column = s->grid_column;
    // Adds up the number column and the columns from the first shown to the focused one. When they
    // do not fit in the box, the focused column becomes the first shown.
    int32_t span = kGridNumberColumn;
    for (int32_t c = s->first_column; c <= s->grid_column; ++c) span += column_width(s, c);
    if (span > box.w) s->first_column = s->grid_column;
    grid_focus_cell(app, f, i, s->grid_row, s->grid_column);
    g_ui.cell_editing = 0;
}

// The column under x: the first whose right border lies beyond x, else the last.
int32_t grid_column_at(const FormFieldSlot *s, UiRect g, int32_t x)
{
    // Left of the first shown column gives that column, right of the last gives the last, so a
    // drag outside still has a column. Without columns the result is -1.
    int32_t columns = form_grid_columns(s), cx = g.x + kGridNumberColumn;
    for (int32_t c = s->first_column; c < columns; ++c) {
        cx += column_width(s, c);
        if (cx > x) return c;
    }
    return columns - 1;
}

// Copies text to the clipboard.
void clipboard_set(const char *text)
{
    if (text) SDL_SetClipboardText(text);
}

void draw_grid(Application *app, FormInstance *f, int32_t i, UiRect box)
{
    FormFieldSlot *s = &f->slots[i];
    UiRect g = grid_rect(s, box);
    if (row_buttons(s)) {
        ui_rect_fill(app, box.x - 2, g.y + g.h + 3, box.w + 4, 41, form_panel_color(app, f));
        form_button(app, f, box.x, box.y + box.h - 28, 100, 26, "Add");
        form_button(app, f, box.x + 110, box.y + box.h - 28, 100, 26, "Remove");
    }
    form_panel(app, f, g);
    ui_rect_fill(app, g.x + 2, g.y + 2, g.w - 4, g.h - 4, form_back_color(app, f));
    CanvasRect saved{}, inside{g.x, g.y, g.w, g.h};
    // The old clip is put back at the end, because the grid is drawn inside the content clip of
    // form_window_draw.
    bool clipped = canvas_clip_get(app, &saved);
    canvas_clip_set(app, &inside);
    int32_t rows = form_grid_rows(s), columns = form_grid_columns(s);
    // g is already without the button strip, so this gives the same count as grid_visible_rows.
    int32_t visible = (g.h - kGridRowHeight) / kGridRowHeight;
    if (visible < 1) visible = 1;
    int32_t area_w = g.w;
    if (visible < rows) {
        area_w -= 20;
        ui_scrollbar(app, g.x + g.w - 18, g.y + kGridRowHeight, 16, g.h - kGridRowHeight - 2, &s->scroll, rows, visible);
    }
    int32_t right = g.x + area_w;
    bool focused = f->focused == i;
    // The selection is the rectangle between the anchor cell and the focused cell. Either may come
    // first, so both ranges are put in order.
    int32_t r0 = s->anchor_row < s->grid_row ? s->anchor_row : s->grid_row;
    int32_t r1 = s->anchor_row < s->grid_row ? s->grid_row : s->anchor_row;
    int32_t c0 = s->anchor_column < s->grid_column ? s->anchor_column : s->grid_column;
    int32_t c1 = s->anchor_column < s->grid_column ? s->grid_column : s->anchor_column;
    int32_t line = flat_theme(f) ? kFlatOutline : ui_theme(app) >= 2 ? 0x1555555 : 8;
    int32_t ink = form_text_color(app, f);
    char text[kFormTextSize];
    for (int32_t c = s->first_column, cx = g.x + kGridNumberColumn; c < columns && cx < right; cx += column_width(s, c), ++c) {
        int32_t w = column_width(s, c);
        if (cx + w > right) w = right - cx;
        char title[128];
        const Value *columns_value = form_key(s->definition, "columns");
        if (!localized(&columns_value->u.array.items[c], "title", s->language, title, sizeof title)) title[0] = 0;
        form_button(app, f, cx, g.y + 1, w, 23, title);
        bool right_align = false;
        char align[16];
        if (localized(&columns_value->u.array.items[c], "align", "en", align, sizeof align)) right_align = !strcmp(align, "right");
        for (int32_t r = s->scroll, ry = g.y + kGridRowHeight; r < rows && ry + kGridRowHeight <= g.y + g.h; ++r, ry += kGridRowHeight) {
            bool selected = focused && r >= r0 && r <= r1 && c >= c0 && c <= c1;
            if (selected) ui_rect_fill(app, cx, ry, w, kGridRowHeight, 5);
            ui_rect_outline(app, cx, ry, w, kGridRowHeight, line);
            if (focused && g_ui.loaded_field == i && r == s->grid_row && c == s->grid_column && g_ui.cell_editing) {
                // The field is drawn as active. If the buffer did not have the keyboard focus
                // before, it gets it after the draw, so the next keys go there.
                bool had = app->ui.text_fields.focused == g_ui.edit;
                ui_text_field(app, cx + 4, ry + 3, w - 8, 18, g_ui.edit, true, ink);
                if (!had) app->ui.text_fields.focused = g_ui.edit;
                continue;
            }
            form_grid_cell_text(s, r, c, text, sizeof text);
            int32_t fit = (w - 6) / 8;
            char cut[kFormTextSize];
            utf8_fit(cut, sizeof cut, text, fit);
            const Value *cell = form_grid_cell(s, r, c);
            bool number = cell && (cell->kind == VALUE_INT || cell->kind == VALUE_REAL);
            // Numbers and columns with align "right" end 6 pixels before the right border: "12.50"
            // in a column 130 wide starts at 130 - 40 - 6 = 84.
            int32_t tx = right_align || number ? cx + w - 8 * int32_t(utf8_length(cut)) - 6 : cx + 4;
            ui_text(app, tx, ry + 4, cut, selected ? 7 : ink);
        }
    }
    for (int32_t r = s->scroll, ry = g.y + kGridRowHeight; r < rows && ry + kGridRowHeight <= g.y + g.h; ++r, ry += kGridRowHeight) {
        char number[24];
        std::snprintf(number, sizeof number, "%d", r + 1);
        ui_text(app, g.x + 3, ry + 4, number, ink);
    }
    canvas_clip_set(app, clipped ? &saved : nullptr);
}

// Keys of a focused grid; true when taken.
bool grid_key(Application *app, FormInstance *f, int32_t i, int32_t key, uint16_t mod)
{
    // Two modes. While a cell is edited, keys go to its text; otherwise they move the focus or act
    // on rows. False leaves keys such as Esc to form_window_key, but Enter is taken in both modes
    // and so does not submit the form.
    FormFieldSlot *s = &f->slots[i];
    bool shift = (mod & KMOD_SHIFT) != 0, ctrl = (mod & KMOD_CTRL) != 0;
    bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
    int32_t rows = form_grid_rows(s), columns = form_grid_columns(s);
    if (g_ui.cell_editing) {
        if (key == SDLK_ESCAPE) {
            g_ui.edited = 0;
            // Forces sync_edit to load the cell's stored text again, which drops what was typed
            // and ends cell editing. Esc therefore closes the cell and not the form.
            g_ui.loaded_field = -1;
            sync_edit(app, f);
            return true;
        }
        if (enter) {
            if (commit(f)) g_ui.cell_editing = 0;
            return true;
        }
        if (app->ui.text_fields.focused != g_ui.edit) field_focus(app, g_ui.edit);
        char before[kFormTextSize];
        std::memcpy(before, g_ui.edit, sizeof before);
        field_edit_key(app, key, mod);
        // Caret keys leave the buffer as it was and must not count as an edit, or commit would
        // write an unchanged value.
        if (std::memcmp(before, g_ui.edit, sizeof before) != 0) g_ui.edited = 1;
        return true;
    }
    if (ctrl && key == 'a') {
        s->anchor_row = 0;
        s->anchor_column = 0;
        s->grid_row = rows ? rows - 1 : 0;
        s->grid_column = columns ? columns - 1 : 0;
        return true;
    }
    if (ctrl && key == 'c') {
        char *text = form_grid_copy_text(s);
        clipboard_set(text);
        std::free(text);
        return true;
    }
    if (ctrl && key == 'v') {
        if (!s->readonly && SDL_HasClipboardText()) {
            char *clip = SDL_GetClipboardText();
            // The commit runs before the paste, so a cell still being typed cannot overwrite
            // pasted text later. The clipboard text comes from SDL and goes back through SDL_free.
            if (clip && commit(f)) form_grid_paste(f, i, s->grid_row, s->grid_column, clip);
            SDL_free(clip);
            grid_focus_cell(app, f, i, s->grid_row, s->grid_column);
        }
        return true;
    }
    bool insert = key == SDLK_INSERT, remove = ctrl && (key == SDLK_BACKSPACE || key == SDLK_DELETE);
    if (insert || remove) {
        int32_t at = insert && s->grid_row > rows ? rows : s->grid_row;
        // The pending text is written while the row numbers still match; after the insert or
        // delete, loaded_row could point to another row.
        if (commit(f) && form_grid_row_insert_delete(f, i, at, insert) == KV_OK) {
            rows = form_grid_rows(s);
            // After deleting the last of 5 rows, row 4 no longer exists and the focus moves to row
            // 3. With no rows left it rests on 0.
            s->grid_row = clamp_to(s->grid_row, 0, rows ? rows - 1 : 0);
            s->anchor_row = s->grid_row;
            grid_scroll_to_focus(app, f, i);
            form_field_event(f, s->id);
        }
        return true;
    }
    if (key == SDLK_F2) {
        if (cell_takes_text(f, s)) {
            g_ui.cell_editing = 1;
            field_focus(app, g_ui.edit);
        }
        return true;
    }
    int32_t row = s->grid_row, column = s->grid_column;
    switch (key) {
    case SDLK_UP: --row; break;
    case SDLK_DOWN: ++row; break;
    case SDLK_PAGEUP: row -= 8; break;
    case SDLK_PAGEDOWN: row += 8; break;
    case SDLK_LEFT: --column; break;
    case SDLK_RIGHT: ++column; break;
    case SDLK_HOME: column = 0; break;
    case SDLK_END: column = columns - 1; break;
    case SDLK_TAB:
        if (shift) {
            // Shift+Tab from the first column goes to the last column of the row above; Tab from
            // the last goes to the first of the row below. With 3 columns and 5 rows, Tab from row
            // 4, column 2 is clamped to row 4, column 0.
            if (--column < 0) column = columns - 1, --row;
        } else if (++column >= columns) {
            column = 0, ++row;
        }
        break;
    default:
        if (!enter) return false;
        ++row;
    }
    s->grid_row = clamp_to(row, 0, rows ? rows - 1 : 0);
    s->grid_column = clamp_to(column, 0, columns ? columns - 1 : 0);
    // Shift keeps the anchor so that the selection grows, except with Tab, where Shift means
    // backwards.
    if (!shift || key == SDLK_TAB) {
        s->anchor_row = s->grid_row;
        s->anchor_column = s->grid_column;
    }
    grid_scroll_to_focus(app, f, i);
    return true;
}

// A press inside a grid's box (the field is focused already).
void grid_press(Application *app, FormInstance *f, int32_t i, int32_t x, int32_t y, int32_t clicks)
{
    // Three zones are tested in turn: the row buttons below the grid, the cells, and the column
    // headers. A press in one zone returns before the next is looked at.
    FormFieldSlot *s = &f->slots[i];
    UiRect box = g_ui.boxes[i], g = grid_rect(s, box);
    bool shift = (SDL_GetModState() & KMOD_SHIFT) != 0;
    int32_t rows = form_grid_rows(s), columns = form_grid_columns(s);
    if (columns == 0) return;
    if (row_buttons(s) && y >= g.y + g.h) {
        if (y < box.y + box.h - 28) return;
        int32_t dx = x - box.x;
        if (dx > 209 || !commit(f)) return;
        // Add appends a row at the end, whatever cell has the focus; Remove deletes the focused
        // row.
        bool add = dx <= 99;
        if (form_grid_row_insert_delete(f, i, add ? rows : s->grid_row, add) != KV_OK) return;
        rows = form_grid_rows(s);
        s->grid_row = add ? rows - 1 : clamp_to(s->grid_row, 0, rows ? rows - 1 : 0);
        s->anchor_row = s->grid_row;
        g_ui.dropdown = -1;
        grid_scroll_to_focus(app, f, i);
        form_field_event(f, s->id);
        return;
    }
    int32_t column = grid_column_at(s, g, x);
    if (y > g.y + 23) {
        // Counted from below the header: 60 pixels under the grid's top with scroll 3 is (60 - 24)
        // / 24 + 3 = row 4. A press under the last row is ignored.
        int32_t row = (y - g.y - kGridRowHeight) / kGridRowHeight + s->scroll;
        if (row >= rows) return;
        s->grid_row = row;
        s->grid_column = column;
        if (!shift) {
            s->anchor_row = row;
            s->anchor_column = column;
        }
        if (x - g.x < kGridNumberColumn) {
            s->anchor_column = 0;
            s->grid_column = columns - 1;
        }
        if (!grid_focus_cell(app, f, i, s->grid_row, s->grid_column)) return;
        if (clicks > 1 && cell_takes_text(f, s)) {
            g_ui.cell_editing = 1;
            field_focus(app, g_ui.edit);
        }
        g_ui.grid_drag = 1;
        form_field_event(f, s->id);
        return;
    }
    int32_t border = g.x + kGridNumberColumn;
    for (int32_t c = s->first_column; c < columns; ++c) {
        border += column_width(s, c);
        // Four pixels on either side of a border grab it. This comes before sorting and column
        // selection, so a press there does neither.
        if (x >= border - 4 && x <= border + 4) {
            g_ui.resize_field = i;
            g_ui.resize_column = c;
            g_ui.resize_x = x;
            return;
        }
    }
    if (clicks > 1) {
        // Sorting moves rows, so text being typed is committed to its own row first, and the
        // buffer is loaded again afterwards.
        if (commit(f)) form_grid_sort(f, i, column);
        g_ui.dropdown = -1;
        g_ui.loaded_field = -1;
        return;
    }
    // A single press on a header selects the column: the anchor goes to row 0 and the focus to the
    // last row.
    s->anchor_column = s->grid_column = column;
    s->anchor_row = 0;
    s->grid_row = rows ? rows - 1 : 0;
    grid_focus_cell(app, f, i, s->grid_row, s->grid_column);
}

// Motion with the button held over a grid: a column resize or a drag selection.
bool grid_motion(FormInstance *f, int32_t x, int32_t y)
{
    if (g_ui.resize_field >= 0 && g_ui.resize_field < f->field_count) {
        FormFieldSlot *s = &f->slots[g_ui.resize_field];
        int32_t c = g_ui.resize_column;
        // The width follows the mouse by the distance since the last event, so resize_x must move
        // along below; otherwise the same distance would be added again. 48 to 600 is the range
        // form_validate_field accepts for a column's width.
        if (c >= 0 && c < kGridMaxColumns) s->column_widths[c] = clamp_to(s->column_widths[c] + x - g_ui.resize_x, 48, 600);
        g_ui.resize_x = x;
        return true;
    }
    if (!g_ui.grid_drag || f->focused < 0 || f->focused >= f->field_count || !is_grid(&f->slots[f->focused])) return false;
    FormFieldSlot *s = &f->slots[f->focused];
    UiRect g = grid_rect(s, g_ui.boxes[f->focused]);
    int32_t rows = form_grid_rows(s);
    // Moves the focused cell and leaves the anchor where the press set it. The next draw finds
    // another cell focused and loads its text.
    s->grid_row = clamp_to((y - g.y - kGridRowHeight) / kGridRowHeight + s->scroll, 0, rows ? rows - 1 : 0);
    s->grid_column = grid_column_at(s, g, x);
    return true;
}

// ---- Radio choices and drop-down lists ----

void draw_radio(Application *app, FormInstance *f, int32_t i, UiRect box)
{
    FormFieldSlot *s = &f->slots[i];
    bool enabled = form_field_enabled(f, s);
    int32_t n = form_list_table_count(f, s);
    if (n <= 0) return;
    // Options share the width equally; form_window_click divides the same way, so both must change
    // together. A box 300 wide with 3 options gives 100 each, and a press 150 in chooses option 1.
    int32_t ow = box.w / n;
    int32_t ink = enabled ? 0 : 8;
    if (form_bool(s->definition, "panel", false)) form_panel(app, f, box);
    for (int32_t k = 0; k < n; ++k) {
        Value option{};
        char label[128] = "";
        if (!form_list_option(&option, f, s, k, label)) continue;
        bool selected = form_option_selected(s, &option);
        value_free(&option);
        int32_t ox = box.x + k * ow, cx = ox + 9, cy = box.y + 13;
        ui_disc(app, cx, cy, 7, ui_theme(app) >= 2 ? 0x1242424 : 0x1FFFFFF);
        // The outline: the upper half light, the lower half dark.
        for (int32_t a = 0; a < 32; ++a) {
            // Screen y grows downwards, so the sine is subtracted; steps 0 to 15 run over the top
            // half and get colour 7, the rest 8. A step is filled as the small rect between its
            // two points.
            double t0 = a * 6.283185307179586 / 32, t1 = (a + 1) * 6.283185307179586 / 32;
            int32_t x0 = cx + int32_t(std::lround(7 * std::cos(t0))), y0 = cy - int32_t(std::lround(7 * std::sin(t0)));
            int32_t x1 = cx + int32_t(std::lround(7 * std::cos(t1))), y1 = cy - int32_t(std::lround(7 * std::sin(t1)));
            ui_rect_fill(app, x0 < x1 ? x0 : x1, y0 < y1 ? y0 : y1, (x0 < x1 ? x1 - x0 : x0 - x1) + 1,
                         (y0 < y1 ? y1 - y0 : y0 - y1) + 1, a < 16 ? 7 : 8);
        }
        if (selected) ui_disc(app, cx, cy, 3, ink == 0 ? 0x1000000 : 0x1808080);
        char shown[160];
        utf8_fit(shown, sizeof shown, label, (ow - 22) / 8);
        ui_text(app, ox + 21, box.y + 6, shown, enabled ? form_text_color(app, f) : 8);
        hot_rect_register(app, ox, box.y, ow, 26);
    }
}

void choose_option(Application *app, FormInstance *f, int32_t i, int32_t k);

void draw_dropdown(Application *app, FormInstance *f)
{
    int32_t i = g_ui.dropdown;
    if (i < 0 || i >= f->field_count) return;
    FormFieldSlot *s = &f->slots[i];
    UiRect box = g_ui.boxes[i];
    int32_t n = form_list_table_count(f, s);
    int32_t rows = n < 8 ? n : 8;
    if (rows <= 0) return;
    int32_t h = rows * 24, y = box.y + box.h;
    // The list opens upwards when it would reach the last 43 pixels of the window, where the
    // answer buttons stand. With the window's bottom at 500, a list ending at 457 or lower is
    // moved above its box.
    if (y + h >= g_ui.window.y + g_ui.window.h - 43) y = box.y - h;
    g_ui.dropdown_rect = UiRect{box.x, y, box.w, h};
    ui_rect_fill(app, box.x, y, box.w, h, form_back_color(app, f));
    ui_rect_outline(app, box.x, y, box.w, h, 4);
    for (int32_t k = 0; k < rows && s->scroll + k < n; ++k) {
        Value option{};
        char label[128] = "";
        if (!form_list_option(&option, f, s, s->scroll + k, label)) continue;
        value_free(&option);
        char shown[160];
        utf8_fit(shown, sizeof shown, label, (box.w - 10) / 8);
        ui_text(app, box.x + 5, y + k * 24 + 5, shown, form_text_color(app, f));
    }
}

// ---- Multiline fields ----

// The byte offset where line n of text starts (the end when it has fewer lines).
size_t line_offset(const char *text, int32_t n)
{
    size_t p = 0;
    for (int32_t k = 0; k < n && text[p]; ++p)
        if (text[p] == '\n') ++k;
    return p;
}

int32_t line_count(const char *text)
{
    // An empty text is one line, and a final line feed adds an empty line after it, so an "a" with
    // a line feed counts 2.
    int32_t n = 1;
    for (const char *p = text; *p; ++p) n += *p == '\n';
    return n;
}

int32_t multiline_visible(UiRect box)
{
    int32_t v = (box.h - 6) / 18;
    return v < 1 ? 1 : v;
}

// Lines from the field's first visible one, 8 pixels a character and 18 a line; while focused
// the selection on a fill of colour 5 and the caret.
void draw_multiline(Application *app, FormFieldSlot *s, UiRect box, const char *text, bool focused, int32_t ink)
{
    int32_t lines = line_count(text), visible = multiline_visible(box);
    int32_t width = box.w - 8;
    if (lines > visible) {
        // The upper limit is enforced here: the wheel handler stops only at 0, so scroll may come
        // in too large.
        s->scroll = clamp_to(s->scroll, 0, lines - visible);
        ui_scrollbar(app, box.x + box.w - 18, box.y + 2, 16, box.h - 4, &s->scroll, lines, visible);
        width -= 18;
    } else {
        s->scroll = 0;
    }
    const TextFieldRegistry *tf = &app->ui.text_fields;
    // The caret may stand before or after the anchor; lo and hi put them in order. The selection
    // runs from lo up to but not including hi.
    size_t lo = tf->caret < tf->anchor ? tf->caret : tf->anchor, hi = tf->caret < tf->anchor ? tf->anchor : tf->caret;
    int32_t chars = width / 8;
    size_t p = line_offset(text, s->scroll);
    for (int32_t k = 0; k < visible && s->scroll + k < lines; ++k) {
        int32_t y = box.y + 3 + k * 18;
        size_t end = p;
        while (text[end] && text[end] != '\n') ++end;
        int32_t column = 0;
        // q runs up to end itself, so that a caret behind the line's last character is drawn
        // before the loop breaks.
        for (size_t q = p; q <= end && column <= chars;) {
            size_t next = q + 1;
            while (next < end && (uint8_t(text[next]) & 0xC0) == 0x80) ++next;
            int32_t x = box.x + 4 + 8 * column;
            if (focused && q == tf->caret) ui_rect_fill(app, x, y, 1, 16, ink);
            if (q == end || column == chars) break;
            char glyph[8] = "";
            std::memcpy(glyph, text + q, next - q < 7 ? next - q : 7);
            bool selected = focused && q >= lo && q < hi;
            if (selected) ui_rect_fill(app, x, y, 8, 18, 5);
            ui_text(app, x, y + 2, glyph, selected ? 7 : ink);
            q = next;
            ++column;
        }
        p = text[end] ? end + 1 : end;
    }
}

// Up, Down, PageUp, PageDown in a focused multiline field: the caret moves by lines in its
// column and the field scrolls so that it stays in view.
void multiline_move(Application *app, FormFieldSlot *s, UiRect box, int32_t lines, bool shift)
{
    TextFieldRegistry *tf = &app->ui.text_fields;
    const char *text = g_ui.edit;
    size_t caret = tf->caret;
    int32_t line = 0;
    size_t start = 0;
    for (size_t p = 0; p < caret && text[p]; ++p)
        if (text[p] == '\n') ++line, start = p + 1;
    int32_t column = 0;
    // The column counts characters, not bytes, by skipping continuation bytes, so the caret keeps
    // its place across lines with accented letters.
    for (size_t p = start; p < caret; ++p) column += (uint8_t(text[p]) & 0xC0) != 0x80;
    int32_t target = clamp_to(line + lines, 0, line_count(text) - 1);
    size_t p = line_offset(text, target);
    // A shorter target line stops the walk at its end: from column 10 to a line of 4 characters,
    // the caret stands at column 4.
    for (int32_t c = 0; c < column && text[p] && text[p] != '\n'; ++c) {
        ++p;
        while ((uint8_t(text[p]) & 0xC0) == 0x80) ++p;
    }
    tf->caret = p;
    if (!shift) tf->anchor = p;
    int32_t visible = multiline_visible(box);
    if (target < s->scroll) s->scroll = target;
    if (target > s->scroll + visible - 1) s->scroll = target - visible + 1;
}

// Places the caret of the edit-focused field at a pixel: from the clicked line's start in a
// multiline field, else from the text field's scroll, (x - box x) / 8 characters on, never past
// a line feed; the anchor follows when collapse is set.
void multiline_click(Application *app, FormInstance *f, int32_t x, int32_t y, bool collapse)
{
    int32_t i = g_ui.loaded_field;
    if (i < 0 || i >= f->field_count) return;
    const FormFieldSlot *s = &f->slots[i];
    UiRect box = g_ui.boxes[i];
    TextFieldRegistry *tf = &app->ui.text_fields;
    const char *text = g_ui.edit;
    size_t n = std::strlen(text), p;
    if (is_type(s, "multiline")) {
        // A drag may go above or below the box, so the line is held within the text.
        int32_t line = clamp_to((y - box.y - 3) / 18 + s->scroll, 0, line_count(text) - 1);
        p = line_offset(text, line);
    } else {
        p = size_t(tf->scroll) < n ? size_t(tf->scroll) : n;
    }
    if (x >= box.x - 7) {
        for (int32_t c = (x - box.x) / 8; c > 0 && text[p] && text[p] != '\n'; --c) {
            ++p;
            while ((uint8_t(text[p]) & 0xC0) == 0x80) ++p;
        }
    }
    tf->caret = p;
    // The anchor stays put with Shift and during a drag, which makes the selection grow from the
    // first press.
    if (collapse) tf->anchor = p;
}

void draw_text_box(Application *app, FormInstance *f, int32_t i, UiRect box)
{
    FormFieldSlot *s = &f->slots[i];
    bool enabled = form_field_enabled(f, s);
    bool focused = f->focused == i;
    if (flat_theme(f)) {
        ui_rect_fill(app, box.x, box.y, box.w, box.h, form_back_color(app, f));
        int32_t outline = s->message[0] ? 1 : focused && enabled ? 4 : kFlatOutline;
        ui_rect_outline(app, box.x, box.y, box.w, box.h, outline);
    } else {
        ui_panel(app, box.x, box.y, box.w, box.h, false);
        ui_rect_fill(app, box.x + 2, box.y + 2, box.w - 4, box.h - 4, 7);
        if (s->message[0] || focused) ui_rect_outline(app, box.x, box.y, box.w, box.h, s->message[0] ? 1 : 5);
    }
    // Width taken from the text by a button, so that the text does not run under it. The press
    // areas from pick_strip are two pixels wider than the usual buttons: 32 and 72 against 30 and
    // 70.
    int32_t strip = 0;
    if (is_type(s, "point") || is_type(s, "entity") || is_type(s, "selection") || is_type(s, "file") ||
        is_type(s, "folder")) {
        char label[64];
        if (!localized(s->definition, "pick_label", s->language, label, sizeof label)) std::strcpy(label, "...");
        strip = strcmp(label, "...") == 0 ? 30 : 70;
        form_button(app, f, box.x + box.w - strip, box.y, strip, 26, label);
    } else if (!form_is_radio_choice(s) && form_list_table_count(f, s) > 0) {
        strip = 30;
        form_button(app, f, box.x + box.w - strip, box.y, strip, 26, "v");
    }
    if (is_type(s, "multiline")) {
        // The buffer belongs to this field only once sync_edit has loaded it; otherwise the stored
        // display text is drawn.
        bool editing = focused && takes_text(f, s) && g_ui.loaded_field == i;
        if (editing && app->ui.text_fields.focused != g_ui.edit) field_focus(app, g_ui.edit);
        draw_multiline(app, s, box, editing ? g_ui.edit : s->display, editing, enabled ? form_text_color(app, f) : 8);
    } else if (focused && takes_text(f, s)) {
        bool had = app->ui.text_fields.focused == g_ui.edit;
        ui_text_field(app, box.x + 5, box.y + 4, box.w - 10 - strip, 20, g_ui.edit, true, form_text_color(app, f));
        if (!had) app->ui.text_fields.focused = g_ui.edit;
    } else {
        char shown[kFormTextSize];
        int32_t fit = (box.w - 10 - strip) / 8;
        utf8_fit(shown, sizeof shown, s->display, fit);
        ui_text(app, box.x + 5, box.y + 5, shown, enabled ? form_text_color(app, f) : 8);
    }
    if (!enabled) ui_rect_fill(app, box.x + 1, box.y + 1, box.w - 2, box.h - 2, 254);
}

// A tile: the field's picture scaled to the box (or at its own size with fit "native"), centred
// at the top, and under it the caption, or the alternative text when no picture is loaded.
void draw_tile(Application *app, FormInstance *f, int32_t i, UiRect box)
{
    FormFieldSlot *s = &f->slots[i];
    form_panel(app, f, box);
    const ImageBuffer *image = &s->tile_image;
    char caption[256] = "";
    if (image->pixels && image->width > 0 && image->height > 0) {
        char fit[16] = "";
        localized(s->definition, "fit", "en", fit, sizeof fit);
        // The smaller ratio wins so that the whole picture fits, with 24 pixels left for the
        // caption. A picture 400 x 200 in a box 300 x 124 gets min(100 / 200, 300 / 400) = 0.5 and
        // is drawn 200 x 100.
        double scale = strcmp(fit, "native") == 0 ? 1.0
                                                   : std::fmin(double(box.h - 24) / image->height, double(box.w) / image->width);
        int32_t w = int32_t(image->width * scale), h = int32_t(image->height * scale);
        if (const uint8_t *pixels = tile_pixels(i, image, w, h)) {
            CanvasRect clip{box.x, box.y, box.w, box.h}, before{};
            bool clipped = canvas_clip_get(app, &before);
            // At its native size the picture may be larger than the box, so it is clipped to it,
            // and the earlier clip is put back.
            canvas_clip_set(app, &clip);
            canvas_image(app, pixels, w, h, box.x + (box.w - w) / 2, box.y);
            canvas_clip_set(app, clipped ? &before : nullptr);
        }
        localized(s->definition, "caption", s->language, caption, sizeof caption);
    } else {
        localized(s->definition, "alt", s->language, caption, sizeof caption);
    }
    char shown[256];
    utf8_fit(shown, sizeof shown, caption, (box.w - 10) / 8);
    ui_text(app, box.x + 5, box.y + box.h - 20, shown, form_text_color(app, f));
}

void draw_field(Application *app, FormInstance *f, int32_t i, UiRect box)
{
    // Types with a look of their own are tested first and the rest fall to draw_text_box. A choice
    // shown as radio buttons is caught before that; other choices become a text box with a
    // drop-down button.
    FormFieldSlot *s = &f->slots[i];
    bool enabled = form_field_enabled(f, s);
    if (is_type(s, "button")) {
        char title[128];
        if (!localized(s->definition, "title", s->language, title, sizeof title)) std::snprintf(title, sizeof title, "%s", s->id);
        form_button(app, f, box.x, box.y, box.w, box.h, title);
    } else if (is_type(s, "checkbox")) {
        char title[128] = "";
        bool inline_box = false;
        char presentation[16];
        // An inline checkbox carries its title beside the box and uses the full width; otherwise
        // the title is a label above, drawn by form_window_draw.
        if (localized(s->definition, "presentation", "en", presentation, sizeof presentation))
            inline_box = strcmp(presentation, "inline") == 0;
        if (inline_box && !localized(s->definition, "title", s->language, title, sizeof title))
            std::snprintf(title, sizeof title, "%s", s->id);
        form_checkbox(app, f, box.x, box.y, inline_box ? box.w : 26, 26, title,
                      s->value.kind == VALUE_BOOL && s->value.u.boolean);
    } else if (is_type(s, "stringgrid")) {
        draw_grid(app, f, i, box);
    } else if (form_is_radio_choice(s)) {
        draw_radio(app, f, i, box);
    } else if (is_type(s, "tile")) {
        draw_tile(app, f, i, box);
    } else if (is_type(s, "list")) {
        // The options from the field's scroll, one per row of 22 pixels.
        form_panel(app, f, box);
        int32_t n = form_list_table_count(f, s);
        int32_t visible = box.h < 26 ? 1 : (box.h - 4) / 22;
        bool bar = n > visible;
        ui_rect_fill(app, box.x + 2, box.y + 2, box.w - (bar ? 20 : 4), box.h - 4, form_back_color(app, f));
        if (bar) ui_scrollbar(app, box.x + box.w - 18, box.y + 2, 16, box.h - 4, &s->scroll, n, visible);
        int32_t ink = enabled ? form_text_color(app, f) : 8;
        for (int32_t k = s->scroll; k < n && 2 + (k - s->scroll + 1) * 22 <= box.h; ++k) {
            Value option{};
            char label[128] = "";
            if (!form_list_option(&option, f, s, k, label)) continue;
            int32_t ry = box.y + 2 + (k - s->scroll) * 22;
            bool selected = form_option_selected(s, &option);
            value_free(&option);
            if (selected) ui_rect_fill(app, box.x + 2, ry, box.w - (bar ? 20 : 4), 22, 5);
            char shown[160];
            utf8_fit(shown, sizeof shown, label, (box.w - 38) / 8);
            ui_text(app, box.x + 5, ry + 3, shown, selected ? 7 : ink);
        }
        if (!enabled) ui_rect_fill(app, box.x + 1, box.y + 1, box.w - 2, box.h - 2, 254);
    } else {
        draw_text_box(app, f, i, box);
    }
    if (s->message[0]) ui_text(app, box.x, box.y + box.h - 16 + 18, s->message, 1);
}

// Whether a line of the text holds the find text (always with an empty one).
bool line_matches(const char *line, size_t length, const char *find)
{
    size_t n = std::strlen(find);
    if (n == 0) return true;
    for (size_t p = 0; p + n <= length; ++p)
        if (std::memcmp(line + p, find, n) == 0) return true;
    return false;
}

bool line_chosen(int32_t line)
{
    if (g_ui.select_all) return true;
    if (g_ui.anchor_line < 0 || g_ui.focus_line < 0) return false;
    int32_t lo = g_ui.anchor_line < g_ui.focus_line ? g_ui.anchor_line : g_ui.focus_line;
    int32_t hi = g_ui.anchor_line < g_ui.focus_line ? g_ui.focus_line : g_ui.anchor_line;
    return line >= lo && line <= hi;
}

// A report or message text: the Find button and field, then the lines (only those holding the
// find text) from the scroll line, 20 pixels apart, the chosen ones on the selection fill.
void draw_text_view(Application *app, FormInstance *f, const char *text, uint64_t length)
{
    UiRect c = g_ui.content;
    int32_t ink = form_text_color(app, f);
    const char *find_label = strcmp(f->language, "pt") == 0 || strcmp(f->language, "es") == 0 ? "Buscar" : "Find";
    form_button(app, f, c.x, c.y, 70, 26, find_label);
    ui_text_field(app, c.x + 80, c.y + 4, c.w - 80, 20, g_ui.find, g_ui.find_mode != 0, ink);
    UiRect area{c.x, c.y + 34, c.w, c.h - 34};
    g_ui.text_area = area;
    g_ui.drawn_count = 0;
    int32_t y = area.y, line = 0, shown = 0;
    uint64_t start = 0;
    // p runs to length itself, which closes a last line that has no line feed. The loop also ends
    // when another row would not fit in the area.
    for (uint64_t p = 0; p <= length && y + 20 <= area.y + area.h; ++p) {
        if (p < length && text[p] != '\n') continue;
        size_t n = size_t(p - start) < 4095 ? size_t(p - start) : 4095;
        // shown counts matching lines, so report_scroll is a number of matching lines to skip, not
        // of text lines. The order of the two tests matters: a line that does not match must not
        // be counted.
        if (line_matches(text + start, n, g_ui.find) && shown++ >= f->report_scroll) {
            bool chosen = line_chosen(line);
            if (chosen) ui_rect_fill(app, area.x, y, area.w, 20, 5);
            char cut[512];
            utf8_cut_chars(cut, sizeof cut, text + start, n, (area.w - 8) / 8);
            ui_text(app, area.x + 4, y + 3, cut, chosen ? 7 : ink);
            if (g_ui.drawn_count < 64) g_ui.drawn_lines[g_ui.drawn_count++] = line;
            y += 20;
        }
        // Counts hidden and skipped lines too, so drawn_lines holds indexes into the whole text,
        // which text_view_copy needs.
        ++line;
        start = p + 1;
    }
}

// The index of the drawn line under y, or -1.
int32_t drawn_line_at(int32_t y)
{
    if (y < g_ui.text_area.y) return -1;
    int32_t k = (y - g_ui.text_area.y) / 20;
    return k < g_ui.drawn_count ? g_ui.drawn_lines[k] : -1;
}

// The text view's copy: the chosen lines, each with its line feed but the last, or the whole
// text when all are chosen or none is (malloc'd).
char *text_view_copy(const char *text, uint64_t length)
{
    uint64_t from = 0, to = length;
    if (!g_ui.select_all && g_ui.anchor_line >= 0 && g_ui.focus_line >= 0) {
        int32_t lo = g_ui.anchor_line < g_ui.focus_line ? g_ui.anchor_line : g_ui.focus_line;
        int32_t hi = g_ui.anchor_line < g_ui.focus_line ? g_ui.focus_line : g_ui.anchor_line;
        int32_t line = 0;
        from = to = length;
        for (uint64_t p = 0; p <= length; ++p) {
            if (line == lo && from == length && (p == 0 || text[p - 1] == '\n')) from = p;
            if (p == length || text[p] == '\n') {
                if (line == hi) {
                    to = p;
                    break;
                }
                ++line;
            }
        }
        if (from > to) from = to;
    }
    char *out = static_cast<char *>(std::malloc(size_t(to - from) + 1));
    if (!out) return nullptr;
    std::memcpy(out, text + from, size_t(to - from));
    out[to - from] = 0;
    return out;
}

// The banner of a pick: the prompt, then the selection being built or the typed coordinates
// with the field's message; a dragged window is outlined.
void draw_pick_banner(Application *app, FormInstance *f)
{
    int32_t field = form_pick_field(f);
    const FormFieldSlot *s = field >= 0 ? &f->slots[field] : nullptr;
    char prompt[256];
    if (!s || !localized(s->definition, "title", f->language, prompt, sizeof prompt)) {
        const char *p = strcmp(f->language, "pt") == 0   ? "Escolha no desenho; Enter confirma; Esc retorna"
                        : strcmp(f->language, "es") == 0 ? "Seleccione en el dibujo; Enter confirma; Esc vuelve"
                                                         : "Pick in drawing; Enter confirms; Esc returns";
        std::snprintf(prompt, sizeof prompt, "%s", p);
    }
    int32_t colour = form_panel_color(app, f), ink = form_text_color(app, f);
    ui_rect_fill(app, 12, 68, app->window_width - 24, 32, colour);
    ui_text(app, 22, 76, prompt, ink);
    char line[512] = "";
    if (s && is_type(s, "selection")) {
        const Value *sel = &f->pick_selection;
        uint64_t n = sel->kind == VALUE_ENTITY_REF_LIST ? sel->u.refs.count : 0;
        int32_t used = std::snprintf(line, sizeof line,
                                     "Click members or drag a window; Enter confirms; Shift removes | %llu selected:",
                                     (unsigned long long)n);
        const EntityRef *refs = static_cast<const EntityRef *>(sel->u.refs.items);
        // Stops when fewer than 32 bytes are left: " #", up to 20 digits and the NUL take 23, so a
        // number is not cut in half. The count in front stays exact even when the list is cut
        // short.
        for (uint64_t k = 0; k < n && used >= 0 && sizeof line - size_t(used) >= 32; ++k)
            used += std::snprintf(line + used, sizeof line - size_t(used), " #%llu", (unsigned long long)refs[k].handle);
    } else if (s) {
        char typed[241], message[241];  // at most 240 bytes each, cut between characters
        utf8_fit(typed, sizeof typed, g_ui.edit, INT32_MAX);
        utf8_fit(message, sizeof message, s->message, INT32_MAX);
        std::snprintf(line, sizeof line, "%s%s%s", typed, s->message[0] ? " / " : "", message);
    }
    if (line[0]) {
        ui_rect_fill(app, 12, 102, app->window_width - 24, 26, colour);
        ui_text(app, 22, 107, line, s && s->message[0] ? 1 : ink);
    }
    if (g_ui.pick_drag) {
        // A window can be dragged in any direction, so the corner is the smaller coordinate and
        // the size an absolute difference; the + 1 takes in both end pixels.
        int32_t x0 = g_ui.pick_from_x < g_ui.pick_to_x ? g_ui.pick_from_x : g_ui.pick_to_x;
        int32_t y0 = g_ui.pick_from_y < g_ui.pick_to_y ? g_ui.pick_from_y : g_ui.pick_to_y;
        int32_t dx = g_ui.pick_to_x - g_ui.pick_from_x, dy = g_ui.pick_to_y - g_ui.pick_from_y;
        ui_rect_outline(app, x0, y0, (dx < 0 ? -dx : dx) + 1, (dy < 0 ? -dy : dy) + 1, 4);
    }
}

// Leaves the edit buffer empty and without the keyboard focus (a pick starts or ends).
void drop_edit(Application *app)
{
    // Drops typed text without committing it. A click on a pick button has committed the focused
    // field before it gets here through start_pick.
    g_ui.edit[0] = 0;
    g_ui.edited = 0;
    g_ui.loaded_field = -1;
    if (app->ui.text_fields.focused == g_ui.edit) app->ui.text_fields.focused = nullptr;
}

void start_pick(Application *app, FormInstance *f, int32_t i)
{
    // While pick_state is set, the draw, key and text handlers leave before sync_edit, so the
    // emptied buffer is free to collect typed coordinates.
    form_pick_start(f, i);
    drop_edit(app);
}

// Keys while picking: Enter takes typed coordinates or ends the pick, Esc leaves it, other keys
// edit the typed text.
bool pick_key(Application *app, FormInstance *f, int32_t key, uint16_t mod)
{
    if (key == SDLK_F3 || key == SDLK_F7 || key == SDLK_F8 || key == SDLK_F9 || key == SDLK_F11) return false;
    int32_t i = form_pick_field(f);
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        const FormFieldSlot *s = i >= 0 ? &f->slots[i] : nullptr;
        // Typed text counts only for point and numeric fields. For other fields, or with nothing
        // typed, Enter goes to form_pick as the end of the pick.
        if (s && g_ui.edit[0] && (is_type(s, "point") || form_type_is_numeric(s->type))) {
            if (form_set_field_text(f, i, g_ui.edit) == KV_OK) {
                // Read before the state is cleared: -1 means that the form is submitted once the
                // value is in. A refused text keeps the pick going, and the banner shows the
                // message.
                bool submits = f->pick_state == -1;
                f->pick_state = 0;
                value_free(&f->pick_selection);
                drop_edit(app);
                if (submits) form_submit(f, true);
            }
        } else {
            drop_edit(app);
            form_pick(f, true, Vec3{0, 0, 0});
        }
        module_pump();
        return true;
    }
    if (key == SDLK_ESCAPE) {
        drop_edit(app);
        form_pick_leave(f);
        module_pump();
        return true;
    }
    if (app->ui.text_fields.focused != g_ui.edit) field_focus(app, g_ui.edit);
    field_edit_key(app, key, mod);
    return true;
}

// Presses and releases in the drawing while picking: a point or entity pick at the press, a
// selection's click or window at the release.
bool pick_click(Application *app, FormInstance *f, int32_t x, int32_t y, bool pressed)
{
    int32_t i = form_pick_field(f);
    if (i < 0) return true;
    bool selection = is_type(&f->slots[i], "selection");
    if (pressed) {
        if (!shell_in_view(app, x, y)) return true;
        if (selection) {
            g_ui.pick_drag = 1;
            // Both corners start at the press, so that an outline drawn before the first motion
            // does not use the end of an earlier drag.
            g_ui.pick_from_x = g_ui.pick_to_x = x;
            g_ui.pick_from_y = g_ui.pick_to_y = y;
            return true;
        }
        Vec3 p{};
        cursor_resolve_point(&p, app, x, y);
        form_pick(f, false, p);
        module_pump();
        return true;
    }
    if (!g_ui.pick_drag) return true;
    g_ui.pick_drag = 0;
    // Shift is read at the release, so it can be pressed or let go during the drag. It must be
    // stored before the pick calls below.
    f->remove_from_selection = (SDL_GetModState() & KMOD_SHIFT) != 0;
    int32_t dx = x - g_ui.pick_from_x, dy = y - g_ui.pick_from_y;
    // Less than 6 pixels in both directions together is a click: 3 + 2 is one, 4 + 2 is a window.
    // For a window the first argument tells that it was dragged from right to left.
    if ((dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) < 6)
        form_pick(f, false, screen_to_model(app, x, y));
    else
        form_window_select(f, x < g_ui.pick_from_x, screen_to_model(app, g_ui.pick_from_x, g_ui.pick_from_y),
                           screen_to_model(app, x, y));
    module_pump();
    return true;
}

// ---- The file dialog for file and folder fields ----

FormInstance *linked_form(Application *app)
{
    FormInstance *f = module_form_of_document(&app->active_document);
    // The form may be gone or replaced while the dialog is open, so the link is checked by form id
    // and field count before it is used.
    return f && g_file_link.form_id && f->form_id == g_file_link.form_id && g_file_link.row < f->field_count ? f : nullptr;
}

void open_file_dialog(Application *app, FormInstance *f, int32_t row)
{
    if (!commit(f) || row < 0 || row >= f->field_count) return;
    FormFieldSlot *s = &f->slots[row];
    // The link is filled before the dialog opens, because file_lists reads it to filter names. The
    // refresh comes last, once the dialog knows whether it serves a module field and whether a
    // folder is wanted.
    g_file_link.form_id = f->form_id;
    g_file_link.row = row;
    std::snprintf(g_file_link.previous, sizeof g_file_link.previous, "%s", s->display);
    filedlg_open(app, form_bool(s->definition, "save", false));
    FileDialogState *fd = &app->ui.file_dialog;
    fd->module_field = 1;
    fd->type = 0;
    fd->folder = is_type(s, "folder") ? 1 : 0;
    filedlg_refresh(app);
}

bool file_lists(Application *app, const char *name)
{
    FormInstance *f = linked_form(app);
    if (!f) return false;
    const Value *extensions = form_key(f->slots[g_file_link.row].definition, "extensions");
    // Without extensions each name is listed; with them a name needs a dot, and the part from the
    // last dot must match an entry regardless of case: "PLAN.DXF" matches ".dxf".
    if (!extensions || extensions->kind != VALUE_ARRAY || extensions->u.array.count == 0) return true;
    const char *dot = std::strrchr(name, '.');
    if (!dot) return false;
    size_t n = std::strlen(dot);
    for (uint64_t i = 0; i < extensions->u.array.count; ++i) {
        const Value *e = &extensions->u.array.items[i];
        if (e->kind == VALUE_STRING && e->u.string.length == n && strncasecmp(e->u.string.data, dot, n) == 0) return true;
    }
    return false;
}

bool file_answer(Application *app, const char *path, char *msg, size_t msg_size)
{
    // False hands the slot's message back in msg. When the form is gone there is nothing left to
    // refuse, so the answer is true.
    FormInstance *f = linked_form(app);
    if (!f) {
        g_file_link.form_id = 0;
        return true;
    }
    int32_t row = g_file_link.row;
    FormFieldSlot *s = &f->slots[row];
    Value v{};
    v.kind = VALUE_STRING;
    // The value borrows the path, so it is not freed here; the const_cast is there just to fit the
    // Value type.
    v.u.string.data = const_cast<char *>(path);
    v.u.string.length = std::strlen(path);
    // The value is set before the path check, because form_field_check_path reads it from the slot
    // and not from v.
    if (form_set_field_value(f, row, &v, true) != KV_OK || form_field_check_path(f, row) != KV_OK) {
        std::snprintf(msg, msg_size, "%s", s->message);
        return false;
    }
    g_file_link.form_id = 0;
    f->focused = -1;
    g_ui.loaded_field = -1;
    app->ui.text_fields.focused = nullptr;
    app->view_dirty = 1;
    // In kinds other than "form" and "report" the path is the whole answer, so an accepted one
    // submits at once; those two wait for their buttons.
    if (strcmp(f->kind, "form") != 0 && strcmp(f->kind, "report") != 0) form_submit(f, true);
    module_pump();
    return true;
}

void file_close(Application *app)
{
    // After an accepted answer the link is already cleared, so the old text is put back only when
    // the dialog was left without one.
    if (FormInstance *f = linked_form(app)) {
        Value v{};
        v.kind = VALUE_STRING;
        v.u.string.data = g_file_link.previous;
        v.u.string.length = std::strlen(g_file_link.previous);
        form_set_field_value(f, g_file_link.row, &v, false);
        if (strcmp(f->kind, "form") != 0) form_cancel(f);
    }
    g_file_link.form_id = 0;
    app->view_dirty = 1;
    module_pump();
}

// Ctrl+C and the Copy button: a text view's text, a focused grid's selected cells, or the
// focused field's text (the edit buffer while it is being edited).
void copy_form(FormInstance *f)
{
    const char *text = nullptr;
    uint64_t length = 0;
    if (form_report_text(f, &text, &length)) {
        char *copy = text_view_copy(text, length);
        if (copy) SDL_SetClipboardText(copy);
        std::free(copy);
        return;
    }
    int32_t i = f->focused;
    if (i < 0 || i >= f->field_count) return;
    const FormFieldSlot *s = &f->slots[i];
    if (is_grid(s)) {
        char *cells = form_grid_copy_text(s);
        if (cells) SDL_SetClipboardText(cells);
        std::free(cells);
        return;
    }
    SDL_SetClipboardText(g_ui.loaded_field == i ? g_ui.edit : s->display);
}

// Chooses option k of a list-like field: a multiple list toggles it in the chosen set.
void choose_option(Application *app, FormInstance *f, int32_t i, int32_t k)
{
    FormFieldSlot *s = &f->slots[i];
    Value option{};
    char label[128];
    if (!form_list_option(&option, f, s, k, label)) return;
    if (is_type(s, "list") && form_bool(s->definition, "multiple", false)) {
        uint64_t n = s->value.kind == VALUE_ARRAY ? s->value.u.array.count : 0;
        Value next{};
        next.kind = VALUE_ARRAY;
        // One place more than the current choice, for an option being added; n + 1 also avoids
        // asking for a size of zero.
        next.u.array.items = static_cast<Value *>(std::calloc(n + 1, sizeof(Value)));
        if (!next.u.array.items) {
            value_free(&option);
            return;
        }
        uint64_t m = 0;
        bool found = false;
        // Copies the chosen entries except the option itself: if it was there it drops out, else
        // it is added at the end. From A and B, choosing A gives B, and choosing C gives A, B, C.
        for (uint64_t j = 0; j < n; ++j) {
            if (same_string(&s->value.u.array.items[j], &option)) {
                found = true;
                continue;
            }
            next.u.array.items[m++] = s->value.u.array.items[j];
        }
        if (!found) next.u.array.items[m++] = option;
        next.u.array.count = m;
        form_set_field_value(f, i, &next, true);
        // The entries belong to the field's old value and to option, so just the array is freed;
        // freeing next as a value would release strings that others own.
        std::free(next.u.array.items);
    } else {
        form_set_field_value(f, i, &option, true);
    }
    value_free(&option);
    // Outside lists, scroll holds the index of the current option, from which Up and Down step in
    // form_window_key. A list keeps its scroll, so it does not jump when an option is chosen.
    s->scroll = is_type(s, "list") ? s->scroll : k;
    g_ui.loaded_field = -1;
    if (app->ui.text_fields.focused == g_ui.edit) app->ui.text_fields.focused = nullptr;
}

}  // namespace

void form_window_draw(Application *app, FormInstance *f)
{
    if (!f) return;
    if (strcmp(f->kind, "animation") == 0) {
        app->view_dirty = 1;  // an animation renders the view every frame
        ui_rect_fill(app, 12, 68, 460, 28, 0);
        ui_text(app, 20, 74, "Deformed shape animation - Esc to stop", 7);
        return;
    }
    reset_for(app, f);
    // A link without an open dialog is stale and is dropped; otherwise a file or folder form would
    // not open its dialog again below.
    if (g_file_link.form_id && !app->ui.file_dialog_open) g_file_link.form_id = 0;
    if (f->pick_state != 0) {
        draw_pick_banner(app, f);
        return;
    }
    // Such a form has no window of its own here: the dialog opens for field 0, and no frame is
    // laid out.
    if ((strcmp(f->kind, "file") == 0 || strcmp(f->kind, "folder") == 0) && !g_file_link.form_id &&
        !app->ui.file_dialog_open) {
        open_file_dialog(app, f, 0);
        return;
    }
    if (app->ui.file_dialog_open) return;
    app->ui.scroll_regions.count = 0;  // only the form's scrollbars react
    sync_edit(app, f);
    int32_t row_h[128];
    // The layout comes after sync_edit and before anything of the window is drawn: it fills
    // g_ui.window, content and footer_h, which the drawing below and the next click read.
    layout(app, f, row_h);
    UiRect w = g_ui.window;
    char title[256];
    title_of(f, title, sizeof title);
    if (flat_theme(f)) {
        ui_rect_fill(app, w.x, w.y, w.w, w.h, form_panel_color(app, f));
        ui_rect_outline(app, w.x, w.y, w.w, w.h, kFlatOutline);
        char cut[256];
        utf8_fit(cut, sizeof cut, title, (w.w - 62) / 8);
        ui_text(app, w.x + 14, w.y + 12, cut, form_text_color(app, f));
        form_button(app, f, w.x + w.w - 34, w.y + 6, 26, 25, "X");
    } else {
        char framed[238];  // the frame puts "MIRELKAN 27-RC2 - " before it in 256 bytes
        utf8_fit(framed, sizeof framed, title, INT32_MAX);
        ui_dialog_frame(app, w.x, w.y, w.w, w.h, framed);
    }
    int32_t tabs = tab_count(f);
    if (tabs >= 2) {
        // Clicks find the tab by the reverse calculation over the same w.w - 24, so change both
        // together.
        int32_t tw = (w.w - 24) / tabs;
        for (int32_t t = 0; t < tabs; ++t) {
            char caption[64];
            const Value *list = form_key(&f->definition, "tabs");
            uint64_t n = 0;
            const char *s = list && list->kind == VALUE_ARRAY && uint64_t(t) < list->u.array.count
                                ? form_localized(&list->u.array.items[t], f->language, &n)
                                : "";
            if (n) utf8_cut_chars(caption, sizeof caption, s, n, INT32_MAX);
            else std::snprintf(caption, sizeof caption, "%d", t + 1);
            form_button(app, f, w.x + 12 + t * tw, w.y + 42, tw, 26, caption);
            if (t == f->active_tab) ui_rect_outline(app, w.x + 12 + t * tw, w.y + 42, tw, 26, 4);
        }
    }
    // Fields on other tabs keep a zero box this way and cannot be hit.
    for (UiRect &r : g_ui.boxes) r = UiRect{0, 0, 0, 0};
    const char *text = nullptr;
    uint64_t length = 0;
    UiRect c = g_ui.content;
    if (form_report_text(f, &text, &length)) {
        draw_text_view(app, f, text, length);
    } else {
        // Counted over the fields of all tabs, not just the active one, so the columns keep their
        // width when the tab changes.
        int32_t columns = 1;
        for (int32_t i = 0; i < f->field_count; ++i)
            if (f->slots[i].column + f->slots[i].span > columns) columns = f->slots[i].column + f->slots[i].span;
        // The field grid is clipped to the content rect: what still does not fit is cut off.
        CanvasRect saved{}, content{c.x, c.y, c.w, c.h};
        bool clipped = canvas_clip_get(app, &saved);
        canvas_clip_set(app, &content);
        int32_t top[128], y = c.y;
        for (int32_t r = 0; r < 128; ++r) {
            top[r] = y;
            y += row_h[r];
        }
        for (int32_t i = 0; i < f->field_count; ++i) {
            FormFieldSlot *s = &f->slots[i];
            if (is_footer(s) || !on_active_tab(f, s) || s->row < 0 || s->row >= 128) continue;
            // Multiplied before dividing to lose less: content 600 wide and 3 columns put a field
            // in column 1 with span 2 at 200, 400 wide.
            int32_t left = c.x + c.w * s->column / columns, fw = c.w * s->span / columns;
            int32_t T = top[s->row], Hr = row_h[s->row];
            bool inline_box = is_type(s, "checkbox") && form_key(s->definition, "presentation") &&
                              form_key(s->definition, "presentation")->kind == VALUE_STRING &&
                              form_key(s->definition, "presentation")->u.string.length == 6;
            // The 20 pixels above the box hold the label and 6 stay free below, so the box gets Hr
            // - 26. An inline checkbox has its title beside it and needs no label row.
            UiRect box = inline_box ? UiRect{left + 4, T + 4, fw - 12, 26} : UiRect{left + 4, T + 20, fw - 12, Hr - 26};
            g_ui.boxes[i] = box;
            if (box.y < c.y || box.y + box.h > c.y + c.h) continue;
            if (!is_type(s, "button") && !inline_box) {
                char group[128] = "", name[128];
                localized(s->definition, "group", s->language, group, sizeof group);
                if (!localized(s->definition, "title", s->language, name, sizeof name))
                    std::snprintf(name, sizeof name, "%s", s->id);
                char label[300];
                std::snprintf(label, sizeof label, "%s%s%s%s", group, group[0] ? " / " : "", name, s->required ? " *" : "");
                char cut[300];
                utf8_fit(cut, sizeof cut, label, (fw - 8) / 8);
                ui_text(app, left + 4, T + 2, cut, form_field_enabled(f, s) ? form_text_color(app, f) : 8);
            }
            draw_field(app, f, i, box);
        }
        canvas_clip_set(app, clipped ? &saved : nullptr);
    }
    // Footer: message, copy, footer fields, then the answer buttons.
    int32_t bottom = w.y + w.h;
    if (f->focused >= 0 && f->focused < f->field_count && f->slots[f->focused].message[0])
        ui_text(app, w.x + 14, bottom - 65, f->slots[f->focused].message, 1);
    // The same test as in form_window_click; layout explains the 78. The row with Copy and the
    // footer fields then moves 32 pixels up, above the answer buttons.
    bool narrow = w.w < 720 && g_ui.footer_h >= 78;
    int32_t row_y = bottom - 38 - (narrow ? 32 : 0);
    form_button(app, f, w.x + 14, row_y, 100, kButtonHeight, texts(f).copy);
    int32_t fx = w.x + 124, footer_count = 0;
    for (int32_t i = 0; i < f->field_count; ++i) footer_count += is_footer(&f->slots[i]);
    for (int32_t i = 0; i < f->field_count; ++i) {
        FormFieldSlot *s = &f->slots[i];
        if (!is_footer(s)) continue;
        char name[128];
        if (!localized(s->definition, "title", s->language, name, sizeof name)) std::snprintf(name, sizeof name, "%s", s->id);
        // Eight pixels a character plus 24 for margins, and 16 more for a checkbox: a button
        // "Preview" is 7 * 8 + 24 = 80 wide.
        int32_t fw = int32_t(utf8_length(name)) * 8 + 24 + (is_type(s, "checkbox") ? 16 : 0);
        // In a narrow window no field gets more than an equal share of the row. footer_count is at
        // least 1 here, since the loop gets this far only for a footer field.
        if (narrow && fw > (w.w - 140) / footer_count - 8) fw = (w.w - 140) / footer_count - 8;
        g_ui.boxes[i] = UiRect{fx, row_y, fw, kButtonHeight};
        if (is_type(s, "checkbox")) form_checkbox(app, f, fx, row_y, fw, kButtonHeight, name, s->value.kind == VALUE_BOOL && s->value.u.boolean);
        else form_button(app, f, fx, row_y, fw, kButtonHeight, name);
        fx += fw + 8;
    }
    const Texts &t = texts(f);
    int32_t right = w.x + w.w;
    char accept[64], cancel_label[64];
    if (confirm_yes_no(f)) {
        // The buttons are 96 wide with 10 between them, placed from the right edge. The click code
        // uses the same offsets 218 and 112, so move them together.
        form_button(app, f, right - 324, bottom - 38, 96, kButtonHeight, t.yes);
        form_button(app, f, right - 218, bottom - 38, 96, kButtonHeight, t.no);
    } else {
        if (!localized(&f->definition, "accept_label", f->language, accept, sizeof accept))
            std::snprintf(accept, sizeof accept, "%s", t.ok);
        form_button(app, f, right - 218, bottom - 38, 96, kButtonHeight, accept);
    }
    if (!localized(&f->definition, "cancel_label", f->language, cancel_label, sizeof cancel_label))
        std::snprintf(cancel_label, sizeof cancel_label, "%s", t.cancel);
    form_button(app, f, right - 112, bottom - 38, 96, kButtonHeight, cancel_label);
    // Drawn last, so that the open list lies over the fields and the footer.
    draw_dropdown(app, f);
}

// Keys are offered in a fixed order: pick, find field, text view, open drop-down list, grid, radio
// choice, then the general keys. A stage that takes the key hides it from the later ones, so a new
// key has to be placed with this order in mind.
bool form_window_key(Application *app, FormInstance *f, int32_t key, uint16_t mod)
{
    if (!f) return false;
    if (strcmp(f->kind, "animation") == 0) {
        if (key == SDLK_ESCAPE || key == SDLK_RETURN || key == SDLK_KP_ENTER) {
            cancel(f);
            app->view_dirty = 1;
        }
        return true;  // an animation takes every key
    }
    reset_for(app, f);
    if (key == SDLK_F3 || key == SDLK_F7 || key == SDLK_F8 || key == SDLK_F9 || key == SDLK_F11) return false;
    if (f->pick_state != 0) return pick_key(app, f, key, mod);
    sync_edit(app, f);
    bool shift = (mod & KMOD_SHIFT) != 0, ctrl = (mod & KMOD_CTRL) != 0;
    bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
    const char *text = nullptr;
    uint64_t length = 0;
    if (g_ui.find_mode) {
        if (key == SDLK_ESCAPE || enter) {
            g_ui.find_mode = 0;
            if (app->ui.text_fields.focused == g_ui.find) app->ui.text_fields.focused = nullptr;
            return true;
        }
        if (app->ui.text_fields.focused != g_ui.find) field_focus(app, g_ui.find);
        field_edit_key(app, key, mod);
        // The find text may have changed which lines are shown, so scrolling starts again from the
        // first match.
        f->report_scroll = 0;
        return true;
    }
    if (ctrl && key == 'f' && strcmp(f->kind, "report") == 0) {
        if (commit(f)) {
            focus_field(app, f, -1);
            g_ui.find_mode = 1;
            field_focus(app, g_ui.find);
        }
        return true;
    }
    if (form_report_text(f, &text, &length)) {
        // Keys the text view does not use fall through, so Esc, Enter and Tab still cancel, submit
        // and move the focus.
        bool taken = true;
        if (ctrl && key == 'a') g_ui.select_all = 1;
        else if (ctrl && key == 'c') copy_form(f);
        else if (key == SDLK_UP) f->report_scroll = f->report_scroll > 0 ? f->report_scroll - 1 : 0;
        else if (key == SDLK_DOWN) ++f->report_scroll;
        else if (key == SDLK_PAGEUP) f->report_scroll = f->report_scroll > 10 ? f->report_scroll - 10 : 0;
        else if (key == SDLK_PAGEDOWN) f->report_scroll += 10;
        else taken = false;
        if (taken) return true;
    }
    int32_t i = f->focused;
    FormFieldSlot *s = i >= 0 && i < f->field_count ? &f->slots[i] : nullptr;
    // An open drop-down list: Up and Down choose (below), Enter and Esc close it.
    if (g_ui.dropdown >= 0 && (enter || key == SDLK_ESCAPE)) {
        g_ui.dropdown = -1;
        return true;
    }
    if (s && is_grid(s) && grid_key(app, f, i, key, mod)) return true;
    if (s && form_is_radio_choice(s) && (key == SDLK_LEFT || key == SDLK_RIGHT) && !s->readonly &&
        form_field_enabled(f, s)) {
        int32_t n = form_list_table_count(f, s), at = 0;
        for (int32_t k = 0; k < n; ++k) {
            Value option{};
            char label[128];
            if (!form_list_option(&option, f, s, k, label)) continue;
            if (form_option_selected(s, &option)) at = k;
            value_free(&option);
        }
        // Adding n before the second remainder keeps the index from going negative: from option 0
        // of 3, Left gives (-1 + 3) % 3 = 2.
        if (n > 0) choose_option(app, f, i, ((at + (key == SDLK_RIGHT ? 1 : -1)) % n + n) % n);
        return true;
    }
    // Fields that take text leave Ctrl+C to field_edit_key further down; the other fields and text
    // views are copied by copy_form.
    if (ctrl && key == 'c' && (!s || !takes_text(f, s) || form_report_text(f, &text, &length))) {
        copy_form(f);
    } else if (key == SDLK_ESCAPE) {
        cancel(f);
    } else if (key == SDLK_TAB) {
        move_focus(app, f, shift);
    } else if (s && is_type(s, "button") && (enter || key == SDLK_SPACE)) {
        form_field_event(f, s->id);
        module_pump();
    } else if (s && is_type(s, "multiline") && takes_text(f, s) &&
               (key == SDLK_UP || key == SDLK_DOWN || key == SDLK_PAGEUP || key == SDLK_PAGEDOWN)) {
        if (app->ui.text_fields.focused != g_ui.edit) field_focus(app, g_ui.edit);
        int32_t lines = key == SDLK_UP ? -1 : key == SDLK_DOWN ? 1 : key == SDLK_PAGEUP ? -8 : 8;
        multiline_move(app, s, g_ui.boxes[i], lines, shift);
    } else if (s && is_type(s, "multiline") && ctrl && key == 'v' && takes_text(f, s)) {
        if (app->ui.text_fields.focused != g_ui.edit) field_focus(app, g_ui.edit);
        if (char *clip = SDL_GetClipboardText()) {
            if (field_insert(app, g_ui.edit, sizeof g_ui.edit, clip)) g_ui.edited = 1;
            SDL_free(clip);
        }
    } else if (s && is_type(s, "multiline") && enter && !ctrl && takes_text(f, s)) {
        // Enter starts a new line here, while Ctrl+Enter goes on to the next branch and submits.
        field_insert(app, g_ui.edit, sizeof g_ui.edit, "\n");
        g_ui.edited = 1;
    } else if (enter) {
        submit(f, true);
    } else if (s && is_type(s, "checkbox") && key == SDLK_SPACE) {
        toggle(f, i);
    } else if (s && !s->readonly && (key == SDLK_DOWN || key == SDLK_UP) && form_list_table_count(f, s) > 0 &&
               !is_type(s, "multiline")) {
        int32_t n = form_list_table_count(f, s);
        // Steps through the options and wraps round, using scroll as the current index;
        // choose_option stores the index there to match.
        s->scroll = ((s->scroll + (key == SDLK_DOWN ? 1 : -1)) % n + n) % n;
        Value option{};
        char label[128];
        if (form_list_option(&option, f, s, s->scroll, label)) {
            form_set_field_value(f, i, &option, true);
            value_free(&option);
        }
    } else if (s && takes_text(f, s)) {
        if (app->ui.text_fields.focused != g_ui.edit) field_focus(app, g_ui.edit);
        if (ctrl && key == 'a') {
            field_select_all(app);
            return true;
        }
        char before[kFormTextSize];
        std::memcpy(before, g_ui.edit, sizeof before);
        field_edit_key(app, key, mod);
        if (std::memcmp(before, g_ui.edit, sizeof before) != 0) g_ui.edited = 1;
    }
    return true;  // a shown form takes every key
}

bool form_window_text(Application *app, FormInstance *f, const char *typed)
{
    if (!f) return false;
    reset_for(app, f);
    if (f->pick_state != 0) {
        if (app->ui.text_fields.focused != g_ui.edit) field_focus(app, g_ui.edit);
        // edited is not set during a pick: pick_key reads the text straight from the buffer, and
        // it must not be committed as a field edit.
        field_insert(app, g_ui.edit, sizeof g_ui.edit, typed);
        return true;
    }
    if (g_ui.find_mode) {
        if (app->ui.text_fields.focused != g_ui.find) field_focus(app, g_ui.find);
        field_insert(app, g_ui.find, sizeof g_ui.find, typed);
        f->report_scroll = 0;
        return true;
    }
    sync_edit(app, f);
    int32_t i = f->focused;
    if (i >= 0 && i < f->field_count && is_grid(&f->slots[i])) {
        if (!g_ui.cell_editing) {
            if (!cell_takes_text(f, &f->slots[i])) return true;
            g_ui.cell_editing = 1;
            // Typing on a cell replaces its content, so the buffer starts empty; F2 and a double
            // click keep the old text instead.
            g_ui.edit[0] = 0;
            field_focus(app, g_ui.edit);
        }
        if (app->ui.text_fields.focused != g_ui.edit) field_focus(app, g_ui.edit);
        if (field_insert(app, g_ui.edit, sizeof g_ui.edit, typed)) g_ui.edited = 1;
        return true;
    }
    if (i >= 0 && i < f->field_count && takes_text(f, &f->slots[i])) {
        if (app->ui.text_fields.focused != g_ui.edit) field_focus(app, g_ui.edit);
        if (field_insert(app, g_ui.edit, sizeof g_ui.edit, typed)) g_ui.edited = 1;
    }
    return true;
}

// Presses are tested from the top layer down: scrollbars, open list, frame, footer, tabs, then the
// text view or the fields. The first hit ends the search. The tests use the rects of the last
// drawn frame.
bool form_window_click(Application *app, FormInstance *f, int32_t x, int32_t y, bool pressed)
{
    if (!f) return false;
    if (strcmp(f->kind, "animation") == 0) return false;
    reset_for(app, f);
    if (f->pick_state != 0) return pick_click(app, f, x, y, pressed);
    UiRect w = g_ui.window;
    if (!pressed) {
        g_ui.title_drag = 0;
        g_ui.grid_drag = 0;
        g_ui.text_drag = 0;
        g_ui.line_drag = 0;
        g_ui.resize_field = -1;
        if (app->ui.scroll_regions.dragging) {
            app->ui.scroll_regions.dragging = 0;
            SDL_CaptureMouse(SDL_FALSE);
        }
        return true;
    }
    if (scrollbar_click(app, x, y)) return true;
    if (g_ui.dropdown >= 0) {
        int32_t i = g_ui.dropdown;
        // A press that gets this far closes the list. Inside it an option is chosen and the press
        // ends; outside, it goes on to whatever lies under it.
        g_ui.dropdown = -1;
        if (i < f->field_count && rect_has(g_ui.dropdown_rect, x, y)) {
            // A press 50 pixels into a list scrolled by 2 takes option 2 + 50 / 24 = 4.
            int32_t k = f->slots[i].scroll + (y - g_ui.dropdown_rect.y) / 24;
            if (k < form_list_table_count(f, &f->slots[i])) choose_option(app, f, i, k);
            return true;
        }
    }
    if (!rect_has(w, x, y)) return true;  // the form is modal
    int32_t right = w.x + w.w, bottom = w.y + w.h;
    // Tested before the title bar, which covers the same corner and would start a drag.
    if (x >= right - 38 && y < w.y + 36) {
        cancel(f);
        return true;
    }
    if (y < w.y + 35) {
        g_ui.title_drag = 1;
        g_ui.drag_from_x = x;
        g_ui.drag_from_y = y;
        return true;
    }
    for (int32_t i = 0; i < f->field_count; ++i) {
        FormFieldSlot *s = &f->slots[i];
        if (!is_footer(s) || !rect_has(g_ui.boxes[i], x, y)) continue;
        // The typed text goes into its slot before the event, so that the event does not run on an
        // old value. A refusal ends the click.
        if (!commit(f)) return true;
        if (is_type(s, "checkbox")) toggle(f, i);
        else form_field_event(f, s->id);
        module_pump();
        return true;
    }
    bool narrow = w.w < 720 && g_ui.footer_h >= 78;
    int32_t copy_top = narrow ? bottom - 72 : bottom - 40;
    if (x >= w.x + 14 && x <= w.x + 114 && y >= copy_top && y < copy_top + (narrow ? 27 : 31)) {
        copy_form(f);
        return true;
    }
    if (y >= bottom - 40 && y < bottom - 9) {
        if (x >= right - 112) cancel(f);
        else if (x > w.x + 119 && commit(f)) {
            // In a yes/no form the mark 218 pixels from the right separates Yes from No. No is an
            // answer and not a cancel, so it goes through form_submit with false.
            form_submit(f, !(confirm_yes_no(f) && x >= right - 218));
            module_pump();
        }
        return true;
    }
    int32_t tabs = tab_count(f);
    if (tabs >= 2 && y >= w.y + 42 && y < w.y + 72 && x >= w.x + 12 && x < right - 12) {
        if (commit(f)) {
            // The reverse of the drawing: with 3 tabs over 600 pixels, a press 250 in gives 3 *
            // 250 / 600 = 1. The bound on x above keeps the result below tabs.
            f->active_tab = tabs * (x - w.x - 12) / (w.w - 24);
            f->report_scroll = 0;
            // The focused field may be on the tab being left, so the focus is dropped.
            focus_field(app, f, -1);
        }
        return true;
    }
    const char *text = nullptr;
    uint64_t length = 0;
    if (form_report_text(f, &text, &length)) {
        int32_t line = rect_has(g_ui.text_area, x, y) ? drawn_line_at(y) : -1;
        // In a text view, a press on the window's middle part outside the lines puts the keyboard
        // in the find field.
        if (!rect_has(g_ui.text_area, x, y)) {
            g_ui.find_mode = 1;
            field_focus(app, g_ui.find);
        } else if (line >= 0) {
            // The keys go to the lines again (Ctrl+C copies them); the find text still filters.
            g_ui.find_mode = 0;
            if (app->ui.text_fields.focused == g_ui.find) app->ui.text_fields.focused = nullptr;
            g_ui.focus_line = line;
            // Shift extends from the old anchor; without one, or without Shift, the pressed line
            // becomes the anchor.
            if (!(SDL_GetModState() & KMOD_SHIFT) || g_ui.anchor_line < 0) g_ui.anchor_line = line;
            g_ui.select_all = 0;
            g_ui.line_drag = 1;
        }
        return true;
    }
    for (int32_t i = 0; i < f->field_count; ++i) {
        FormFieldSlot *s = &f->slots[i];
        UiRect box = g_ui.boxes[i];
        if (is_footer(s) || !on_active_tab(f, s) || !rect_has(box, x, y) || !rect_has(g_ui.content, x, y)) continue;
        // The commit comes before the focus moves, while the buffer still belongs to the old
        // field. If its text is refused, the click does nothing more and the focus stays on the
        // field with the message.
        if (!form_field_enabled(f, s) || !commit(f)) return true;
        // A press in the field that already has the focus must not reload the buffer, as that
        // would drop its caret and selection.
        if (f->focused != i) focus_field(app, f, i);
        if (is_type(s, "button")) {
            form_field_event(f, s->id);
            module_pump();
        } else if (is_type(s, "checkbox")) {
            toggle(f, i);
        } else if (is_grid(s)) {
            grid_press(app, f, i, x, y, app->ui.last_clicks);
        } else if (!s->readonly && form_is_radio_choice(s)) {
            int32_t n = form_list_table_count(f, s);
            // With more options than pixels the share would be 0, and the division below would
            // fail.
            if (n > 0 && box.w / n > 0) {
                int32_t k = (x - box.x) / (box.w / n);
                if (k < n) choose_option(app, f, i, k);
            }
        } else if (!s->readonly && is_type(s, "list")) {
            int32_t k = s->scroll + (y - box.y - 2) / 22;
            if (k < form_list_table_count(f, s)) choose_option(app, f, i, k);
        } else if (!s->readonly && x >= box.x + box.w - 32 && form_list_table_count(f, s) > 0 &&
                   !(is_type(s, "point") || is_type(s, "entity") || is_type(s, "selection") || is_type(s, "file") ||
                     is_type(s, "folder"))) {
            g_ui.dropdown = i;
        } else if (!s->readonly && x >= box.x + box.w - pick_strip(s) &&
                   (is_type(s, "point") || is_type(s, "entity") || is_type(s, "selection"))) {
            start_pick(app, f, i);
        } else if (!s->readonly && x >= box.x + box.w - pick_strip(s) && (is_type(s, "file") || is_type(s, "folder"))) {
            open_file_dialog(app, f, i);
        } else if (takes_text(f, s)) {
            g_ui.find_mode = 0;
            field_focus(app, g_ui.edit);
            if (app->ui.last_clicks > 1) {
                field_select_all(app);  // a double click selects the whole text
            } else {
                multiline_click(app, f, x, y, !(SDL_GetModState() & KMOD_SHIFT));
                g_ui.text_drag = 1;
            }
        }
        return true;
    }
    return true;
}

void form_window_motion(Application *app, FormInstance *f, int32_t x, int32_t y)
{
    // The rects and drags in g_ui belong to one form; motion for another is ignored until
    // reset_for has run for it.
    if (!f || g_ui.form_id != f->form_id) return;
    if (app->ui.scroll_regions.dragging) {
        scrollbar_drag(app, y);
        return;
    }
    if (g_ui.pick_drag) {
        g_ui.pick_to_x = x;
        g_ui.pick_to_y = y;
        return;
    }
    if (grid_motion(f, x, y)) return;
    if (g_ui.text_drag) {
        multiline_click(app, f, x, y, false);
        return;
    }
    if (g_ui.line_drag) {
        // Above the area the drag counts as the first drawn line; below the last drawn one the
        // result is -1 and the focus line stays.
        int32_t line = drawn_line_at(y < g_ui.text_area.y ? g_ui.text_area.y : y);
        if (line >= 0) g_ui.focus_line = line;
        return;
    }
    if (!g_ui.title_drag) return;
    // The offset is limited to half the application window less a margin: 1280 x 720 gives 628 and
    // 340. This keeps a drag past the edge from piling up offset without end, which would have to
    // be dragged back before the window moves again.
    int32_t lx = (app->window_width - 24) / 2, ly = (app->window_height - 40) / 2;
    f->drag_x += x - g_ui.drag_from_x;
    f->drag_y += y - g_ui.drag_from_y;
    f->drag_x = f->drag_x < -lx ? -lx : f->drag_x > lx ? lx : f->drag_x;
    f->drag_y = f->drag_y < -ly ? -ly : f->drag_y > ly ? ly : f->drag_y;
    g_ui.drag_from_x = x;
    g_ui.drag_from_y = y;
}

bool form_window_wheel(Application *app, FormInstance *f, int32_t x, int32_t y, int32_t notches)
{
    if (!f || strcmp(f->kind, "animation") == 0 || f->pick_state != 0) return false;
    reset_for(app, f);
    if (!f->wheel_scroll || notches == 0) return true;
    if (g_ui.dropdown >= 0 && g_ui.dropdown < f->field_count) {
        FormFieldSlot *s = &f->slots[g_ui.dropdown];
        int32_t n = form_list_table_count(f, s);
        // Positive notches scroll up. The first row shown can go as far as the last option, n - 1.
        s->scroll = clamp_to(s->scroll - notches, 0, n > 0 ? n - 1 : 0);
        return true;
    }
    for (int32_t i = 0; i < f->field_count; ++i) {
        FormFieldSlot *s = &f->slots[i];
        UiRect box = g_ui.boxes[i];
        if (is_footer(s) || !on_active_tab(f, s) || !rect_has(box, x, y) || !rect_has(g_ui.content, x, y)) continue;
        if (is_type(s, "list")) {
            int32_t n = form_list_table_count(f, s);
            s->scroll = clamp_to(s->scroll - notches, 0, n > 0 ? n - 1 : 0);
            return true;
        }
        if (is_type(s, "multiline")) {
            // Only the lower end is limited here; draw_multiline applies the upper one, where it
            // knows the line count.
            s->scroll = s->scroll - 3 * notches < 0 ? 0 : s->scroll - 3 * notches;
            return true;
        }
        if (is_grid(s)) {
            if (SDL_GetModState() & KMOD_SHIFT) {
                int32_t columns = form_grid_columns(s);
                s->first_column = clamp_to(s->first_column - notches, 0, columns > 0 ? columns - 1 : 0);
            } else {
                // Stops when the last row reaches the bottom: 20 rows with 5 visible allow a
                // scroll of up to 15. With Shift the wheel moves columns instead.
                int32_t most = form_grid_rows(s) - grid_visible_rows(s, box);
                s->scroll = clamp_to(s->scroll - 3 * notches, 0, most > 0 ? most : 0);
            }
            return true;
        }
    }
    // With no scrollable field under the mouse the wheel moves the text view; layout sets the
    // value back to 0 in forms without a text.
    f->report_scroll = f->report_scroll - 3 * notches < 0 ? 0 : f->report_scroll - 3 * notches;
    return true;
}

void form_window_title(const FormInstance *f, char *out, size_t size)
{
    title_of(f, out, size);
}

void form_text_fit(char *out, size_t size, const char *text, int32_t chars)
{
    utf8_fit(out, size, text, chars);
}

// The form's edit buffer while it holds the keyboard focus: the editing keys go there.
static char *form_edit_buffer(Application *app, size_t *size)
{
    // Null means that no buffer of a form has the keyboard focus, and size is then left unset. The
    // find field is tested before the edit buffer, and each reports its own size.
    if (!module_form_of_document(&app->active_document)) return nullptr;
    if (app->ui.text_fields.focused == g_ui.find) {
        *size = sizeof g_ui.find;
        return g_ui.find;
    }
    if (app->ui.text_fields.focused != g_ui.edit) return nullptr;
    *size = sizeof g_ui.edit;
    return g_ui.edit;
}

// Connects the shared text field and file dialog code to the functions above. Through these
// pointers the editing keys find the form's buffers, and the dialog finds its name filter, its
// answer and its close step.
void form_window_install_hooks()
{
    field_form_buffer = form_edit_buffer;
    g_filedlg_form_hooks = FileDialogFormHooks{file_lists, file_answer, file_close};
}

void form_window_file_link_drop(Application *app)
{
    if (!g_file_link.form_id) return;
    g_file_link.form_id = 0;
    // Closes the dialog only while it is marked as opened for a module field; a dialog opened for
    // something else stays open.
    if (app->ui.file_dialog.module_field) {
        app->ui.file_dialog.module_field = 0;
        app->ui.file_dialog.folder = 0;
        app->ui.file_dialog_open = 0;
    }
}

// Points into g_ui, so it must not be freed, and the text behind it changes whenever another field
// is loaded.
const char *form_window_edit_buffer()
{
    return g_ui.edit;
}

// A negative index gives the window. False with a valid index means that the rect has no width, as
// for a field on another tab; out is written in that case too. An index that is too large leaves
// out untouched.
bool form_window_rect(int32_t index, int32_t out[4])
{
    if (index >= kFormMaxFields) return false;
    UiRect r = index < 0 ? g_ui.window : g_ui.boxes[index];
    out[0] = r.x;
    out[1] = r.y;
    out[2] = r.w;
    out[3] = r.h;
    return r.w > 0;
}

// Must stay readable on the fills from form_back_color and form_panel_color. A theme other than
// "light" or "dark" gets colour 0.
int32_t form_text_color(const Application *app, const FormInstance *f)
{
    if (ui_theme(app) != THEME_OLD_SCHOOL) return 0;
    return strcmp(f->theme, "light") == 0 ? 0x122252A : strcmp(f->theme, "dark") == 0 ? 0x1E9EDF2 : 0;
}

int32_t form_back_color(const Application *app, const FormInstance *f)
{
    if (ui_theme(app) != THEME_OLD_SCHOOL) return 7;
    return strcmp(f->theme, "light") == 0 ? 0x1FFFFFF : strcmp(f->theme, "dark") == 0 ? 0x1323841 : 7;
}
