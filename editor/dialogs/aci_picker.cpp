// Select ACI Color: the 255 index colours as a grid and two button rows, an index field, and
// the return of the chosen index into the calling dialog's field.
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "app/document.h"
#include "dialogs/dialogs.h"
#include "model/linetypes.h"
#include "model/memory.h"
#include "ui/dialog_geometry.h"
#include "ui/text_field.h"
#include "ui/ui_text.h"
#include "ui/widgets.h"

namespace {

// Bit 24 sits just above the 24 RGB bits, so a packed colour stays distinct from the plain small
// colour numbers, such as 7 and 8, that go through the same parameter of the draw calls.
constexpr int32_t kTrueColour = 0x1000000;

AciPickerState *picker(Application *app) { return &dialog_copies(app)->aci; }

// Keeps the current index and the text of field 1 in step and drops any old error. Field 1 belongs
// to the shared dialog state, so this overwrites whatever the calling dialog had there.
void show_index(Application *app, int32_t index)
{
    AciPickerState *p = picker(app);
    p->current = index;
    snprintf(app->ui.dialog.fields[1], kDialogFieldSize, "%d", index);
    p->message[0] = 0;
}

// Writes no field text: apply and cancel must put the caller's field contents in place before they
// call this.
void back_to_caller(Application *app)
{
    AciPickerState *p = picker(app);
    DialogState *ds = &app->ui.dialog;
    ds->typing = 0;
    app->dialog_id = p->caller;
    ds->focused_field = p->caller_field;
    ui_registries_reset(app);
}

int32_t rgb_of(int32_t index)
{
    uint8_t r, g, b;
    aci_to_rgb(index, &r, &g, &b);
    return kTrueColour | (r << 16) | (g << 8) | b;
}

}  // namespace

// The range is tested on the long before the cast, so the narrowing loses nothing. *out is written
// only on success.
bool acidlg_parse_index(const Application *app, int32_t *out)
{
    long v;
    if (!dialog_parse_int(app->ui.dialog.fields[1], &v) || v < 1 || v > 255) return false;
    *out = (int32_t)v;
    return true;
}

void acidlg_open(Application *app, int32_t caller, int32_t caller_field, const char *value)
{
    AciPickerState *p = picker(app);
    DialogState *ds = &app->ui.dialog;
    long v;
    // The value is parsed before show_index overwrites field 1, so it may point at that very
    // buffer. Text that is not a number from 1 to 255 starts the picker at 7.
    int32_t index = dialog_parse_int(value, &v) && v >= 1 && v <= 255 ? (int32_t)v : 7;
    // Must run before show_index replaces field 1. The layers dialog is left out because cancel
    // restores its text from its own saved_colour.
    if (caller != kDialogLayers) str_copy_bounded(p->saved_field1, sizeof p->saved_field1, ds->fields[1]);
    p->caller = caller;
    p->caller_field = caller_field;
    // Kept unchanged while the picker is open: Reset and Cancel go back to it, and the "Current
    // color" swatch shows it.
    p->initial = index;
    show_index(app, index);
    ds->typing = 0;
    ds->focused_field = 1;
    app->dialog_id = kDialogAci;
    ui_registries_reset(app);
}

// Takes the index from the field text, not from p->current, so bad text keeps the picker open with
// a message instead of returning the last good colour.
void acidlg_apply_index(Application *app)
{
    AciPickerState *p = picker(app);
    DialogState *ds = &app->ui.dialog;
    int32_t index;
    if (!acidlg_parse_index(app, &index)) {
        str_copy_bounded(p->message, sizeof p->message, "Enter an index from 1 to 255.");
        return;
    }
    show_index(app, index);
    // For the layers dialog the index simply stays in field 1, where show_index has just put it.
    if (p->caller != kDialogLayers) {
        // The saved text goes back first and the index second. When caller_field is 1 both write
        // the same buffer, and the reverse order would replace the chosen index with the old text.
        str_copy_bounded(ds->fields[1], kDialogFieldSize, p->saved_field1);
        if (p->caller_field >= 0 && p->caller_field < kDialogFieldCount)
            snprintf(ds->fields[p->caller_field], kDialogFieldSize, "%d", index);
    }
    back_to_caller(app);
}

void acidlg_cancel(Application *app)
{
    AciPickerState *p = picker(app);
    DialogState *ds = &app->ui.dialog;
    // Resets current as well as field 1. The saved text then replaces the field, except for a
    // layers caller whose copy is not valid, which is left with the initial index.
    show_index(app, p->initial);
    if (p->caller == kDialogLayers) {
        if (dialog_copies(app)->layers.valid)
            str_copy_bounded(ds->fields[1], kDialogFieldSize, dialog_copies(app)->layers.saved_colour);
    } else {
        str_copy_bounded(ds->fields[1], kDialogFieldSize, p->saved_field1);
    }
    back_to_caller(app);
}

void acidlg_key(Application *app, int32_t key, uint16_t)
{
    AciPickerState *p = picker(app);
    DialogState *ds = &app->ui.dialog;
    if (key == SDLK_ESCAPE) return acidlg_cancel(app);
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) return acidlg_apply_index(app);
    if (key == SDLK_TAB) {
        ds->typing = 1;
        field_focus(app, ds->fields[1]);
        return;
    }
    const int32_t i = p->current;
    int32_t n = i;
    if (key == SDLK_HOME) n = 1;
    else if (key == SDLK_END) n = 255;
    else if (i >= 10 && i <= 249) {
        // Indexes 10 to 249 form 24 columns of ten. Index 57 gives column 4, row 7, so Left is 47,
        // Right 67, Up 56 and Down 58. At an edge no branch matches and n stays equal to i.
        const int32_t col = (i - 10) / 10, row = (i - 10) % 10;
        if (key == SDLK_LEFT && col > 0) n = i - 10;
        else if (key == SDLK_RIGHT && col < 23) n = i + 10;
        else if (key == SDLK_UP && row > 0) n = i - 1;
        else if (key == SDLK_DOWN && row < 9) n = i + 1;
    } else if (key == SDLK_LEFT || key == SDLK_UP) {
        // Outside the grid the arrows step through the numbers one by one and stop at 1 and 255.
        // Right from 9 therefore enters the grid at 10, and Left from 250 enters it at 249.
        n = i > 1 ? i - 1 : 1;
    } else if (key == SDLK_RIGHT || key == SDLK_DOWN) {
        n = i < 255 ? i + 1 : 255;
    } else {
        return;
    }
    // An unchanged index skips show_index, which would otherwise overwrite the field text and
    // clear the message.
    if (n != i) show_index(app, n);
}

void acidlg_click(Application *app, int32_t x, int32_t y)
{
    AciPickerState *p = picker(app);
    DialogState *ds = &app->ui.dialog;
    const int32_t cell = acidlg_cell_hit(app, x, y);
    if (cell > 0) {
        show_index(app, cell);
        ds->typing = 0;
        return;
    }
    const UiRect f = fixed_dialog_rect(app);
    // The hit ranges below are offsets from the dialog frame. They repeat the positions used in
    // acidlg_draw, so a control that moves there must move here too.
    const int32_t rx = x - f.x, ry = y - f.y;
    if (rx > 727 && rx <= 747 && ry > 9 && ry <= 29) return acidlg_cancel(app);
    if (ry > 461 && ry <= 491) {
        if (rx > 507 && rx <= 615) acidlg_apply_index(app);
        else if (rx > 627 && rx <= 735) acidlg_cancel(app);
        else if (rx > 21 && rx <= 131) show_index(app, p->initial);
        // A click in the button strip but between buttons ends here and leaves the typing state
        // alone.
        return;
    }
    const bool field = rx > 575 && rx <= 735 && ry > 356 && ry <= 384;
    // A click that reaches this point outside the field ends typing.
    ds->typing = field ? 1 : 0;
    if (field) field_focus(app, ds->fields[1]);
}

void acidlg_draw(Application *app)
{
    AciPickerState *p = picker(app);
    DialogState *ds = &app->ui.dialog;
    int32_t typed;
    // Typed text moves the selection while drawing, without show_index, so the text being edited
    // is not rewritten. Typing 25 selects 2 and then 25; emptying the field afterwards leaves 25
    // selected.
    if (ds->typing && acidlg_parse_index(app, &typed) && typed != p->current) {
        p->current = typed;
        p->message[0] = 0;
    }
    const UiRect f = fixed_dialog_rect(app);
    ui_dialog_frame(app, f.x, f.y, f.w, f.h, "Select ACI Color");
    ui_text(app, f.x + 24, f.y + 50, "Index colors", 0);
    ui_panel(app, f.x + 18, f.y + 80, 538, 252, false);
    ui_rect_fill(app, f.x + 20, f.y + 82, 534, 248, kTrueColour | 0x202020);
    ui_text(app, f.x + 24, f.y + 344, "Standard colors", 0);
    ui_text(app, f.x + 348, f.y + 344, "Gray shades", 0);
    ui_rect_outline(app, f.x + 18, f.y + 360, 314, 54, 8);
    ui_rect_outline(app, f.x + 342, f.y + 360, 212, 54, 8);
    const int32_t hover = acidlg_cell_hit(app, app->mouse_x, app->mouse_y);
    for (int32_t i = 1; i <= 255; ++i) {
        UiRect r = acidlg_cell_rect(app, i);
        ui_rect_fill(app, r.x, r.y, r.w, r.h, rgb_of(i));  // the index's own colour in every theme
        if ((i < 10 || i > 249)) {
            char n[8];
            snprintf(n, sizeof n, "%d", i);
            // Centres the number under its swatch, counting 8 pixels a character: "250" is taken
            // as 24 pixels wide.
            ui_text(app, r.x + (r.w - 8 * (int32_t)strlen(n)) / 2, r.y + r.h + 2, n, 0);
        }
    }
    {
        // Drawn after the whole swatch loop, because the outlines reach up to 2 pixels outside the
        // cell and a neighbouring swatch could otherwise paint over them.
        UiRect r = acidlg_cell_rect(app, p->current);
        ui_rect_outline(app, r.x - 2, r.y - 2, r.w + 4, r.h + 4, kTrueColour);
        ui_rect_outline(app, r.x - 1, r.y - 1, r.w + 2, r.h + 2, ui_theme(app) == THEME_DARK ? kTrueColour | 0x242424 : 7);
    }
    if (hover > 0) {
        UiRect r = acidlg_cell_rect(app, hover);
        ui_rect_outline(app, r.x, r.y, r.w, r.h, 7);
    }
    ui_text(app, f.x + 575, f.y + 80, "New color", 0);
    ui_rect_fill(app, f.x + 575, f.y + 100, 160, 60, rgb_of(p->current));
    ui_text(app, f.x + 575, f.y + 176, "Current color", 0);
    ui_rect_fill(app, f.x + 575, f.y + 196, 160, 60, rgb_of(p->initial));
    // The index and RGB lines follow the swatch under the mouse, while the "New color" box keeps
    // showing the selected one.
    const int32_t shown = hover > 0 ? hover : p->current;
    char line[64];
    snprintf(line, sizeof line, "Index: %3d", shown);
    ui_text(app, f.x + 575, f.y + 270, line, 0);
    uint8_t r, g, b;
    aci_to_rgb(shown, &r, &g, &b);
    snprintf(line, sizeof line, "RGB: %d,%d,%d", r, g, b);
    ui_text(app, f.x + 575, f.y + 292, line, 0);
    ui_text(app, f.x + 575, f.y + 338, "Color:", 0);
    ui_panel(app, f.x + 574, f.y + 355, 162, 30, false);
    ui_rect_fill(app, f.x + 576, f.y + 357, 158, 26, 7);
    ui_text_field(app, f.x + 582, f.y + 362, 148, 20, ds->fields[1], ds->typing != 0, 0);
    ui_rect_outline(app, f.x + 575, f.y + 356, 160, 28, ds->typing ? 5 : 8);
    if (p->message[0]) ui_text_clip(app, f.x + 24, f.y + 430, p->message, 1, 88);
    else ui_text_clip(app, f.x + 24, f.y + 430, "Choose a swatch or enter a color index (1-255).", 0, 88);
    ui_button(app, f.x + 22, f.y + 462, 109, "Reset");
    ui_button(app, f.x + 508, f.y + 462, 107, "Select");
    ui_button(app, f.x + 628, f.y + 462, 107, "Cancel");
}
