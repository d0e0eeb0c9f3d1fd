// The Plot Style Manager: the draft table with its selection and output fields, presets, the
// pattern file list, saving and assigning, the unsaved-pattern prompt, and the loader of the
// current layout's table for the screen.
#include "dialogs/plot_style_dialog.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <strings.h>

#include "app/document.h"
#include "dialogs/page_setup.h"
#include "dialogs/plot_style_display.h"
#include "model/linetypes.h"
#include "model/memory.h"
#include "output/paper_commands.h"
#include "output/plot_style.h"
#include "ui/dialog_geometry.h"
#include "ui/file_dialog.h"
#include "ui/text_field.h"

namespace {

// Sizes the path buffers in this file; plotstyle_name_check refuses a longer path even when its
// caller offers more room.
constexpr size_t kPlotStylePathLimit = 2048;

PlotStyleDialogState *state(Application *app) { return &app->ui.plot_style_dialog; }
const PlotStyleDialogState *state(const Application *app) { return &app->ui.plot_style_dialog; }

// The manager uses three dialog fields: 0 is the file name, 1 the colour as "r,g,b" and 2 the
// width in mm.
char *field(Application *app, int32_t i) { return app->ui.dialog.fields[i]; }

void set_status(Application *app, const char *text)
{
    str_copy_bounded(app->ui.dialog.status, kDialogStatusSize, text);
}

// Ignores case, so "A.KVPLOT" passes. The bare ending ".kvplot" passes too, which is why callers
// that need a name before it also ask for 8 characters.
bool ends_with_kvplot(const char *name)
{
    const size_t n = std::strlen(name);
    return n >= 7 && !strcasecmp(name + n - 7, ".kvplot");
}

// The one place that turns a row into text. plotstyledlg_show_entry fills the fields with it and
// plotstyledlg_entry_changed compares against it, so both have to use the same format. Both
// buffers must hold kDialogFieldSize characters.
void entry_texts(const PlotStyleEntry &e, char *colour, char *width)
{
    std::snprintf(colour, kDialogFieldSize, "%u,%u,%u", e.red, e.green, e.blue);
    std::snprintf(width, kDialogFieldSize, "%.9g", e.width_mm);
}

// Rows run from 1 to 255 like the colour indices; row 0 is not compared. Widths are compared
// exactly.
bool rows_equal(const PlotStyleTable &a, const PlotStyleTable &b)
{
    for (int i = 1; i <= 255; ++i) {
        const PlotStyleEntry &x = a.rows[i], &y = b.rows[i];
        if (x.red != y.red || x.green != y.green || x.blue != y.blue || x.width_mm != y.width_mm) return false;
    }
    return true;
}

int32_t selected_count(const PlotStyleDialogState *st)
{
    int32_t n = 0;
    for (int i = 1; i <= 255; ++i) n += st->selected[i] ? 1 : 0;
    return n;
}

// Reads the named file into the draft when the name passes the rule; the status tells a failure.
void read_named(Application *app)
{
    char path[kPlotStylePathLimit];
    if (!plotstyle_name_check(app, path, sizeof path)) return;
    char msg[kDialogStatusSize];
    if (!plot_style_read(&state(app)->draft, path, msg, sizeof msg)) set_status(app, msg);
}

// Takes the draft and its name as the state that counts as saved. It is called after opening,
// picking and saving, and plotstyledlg_changed measures against it.
void mark_stored(Application *app)
{
    PlotStyleDialogState *st = state(app);
    st->stored = st->draft;
    str_copy_bounded(st->stored_name, sizeof st->stored_name, field(app, 0));
}

// Closes the manager without asking, so callers settle unsaved changes first. When Page Setup
// opened the manager it is opened again; otherwise no dialog remains.
void leave_manager(Application *app)
{
    const int32_t opener = state(app)->opener;
    app->dialog_id = 0;
    app->ui.dialog.typing = 0;
    state(app)->list_open = 0;
    interface_state_forget_owners(&app->ui);
    if (opener == kDialogPageSetup) pagesetup_open(app);
}

// scroll is the number of rows above the first visible one. With 10 rows and scroll 0, index 25
// lies below the list and scroll becomes 15, which shows 16 to 25. The last two tests keep it
// between 0 and the last full page.
void scroll_to_active(Application *app)
{
    PlotStyleDialogState *st = state(app);
    const int32_t rows = plotstyledlg_visible_rows(app);
    if (st->active_index - 1 < st->scroll) st->scroll = st->active_index - 1;
    if (rows > 0 && st->active_index - 1 >= st->scroll + rows) st->scroll = st->active_index - rows;
    const int32_t top = 255 - (rows > 0 ? rows : 0);
    if (st->scroll > top) st->scroll = top;
    if (st->scroll < 0) st->scroll = 0;
}

// The right and bottom edges do not belong to the rectangle, so neighbouring buttons share no
// pixel.
bool inside(int32_t x, int32_t y, int32_t rx, int32_t ry, int32_t rw, int32_t rh)
{
    return x >= rx && x < rx + rw && y >= ry && y < ry + rh;
}

// Used for the manager and the prompt alike, as both have the box at the same distance from their
// top right corner.
bool on_close_box(UiRect f, int32_t x, int32_t y)
{
    return x >= f.x + f.w - 44 && x < f.x + f.w - 10 && y > f.y + 4 && y <= f.y + 34;
}

// Centred in the window, then moved by the distance the user has dragged it. In a 1280 x 720
// window it starts at (350, 265).
UiRect prompt_rect(const Application *app)
{
    const auto &o = app->ui.dialog.drag_offset[kDialogPlotStylePrompt];
    return UiRect{(app->window_width - 580) / 2 + o.dx, (app->window_height - 190) / 2 + o.dy, 580, 190};
}

void focus(Application *app, int32_t f)
{
    app->ui.dialog.focused_field = f;
    app->ui.dialog.typing = 1;
    field_focus(app, field(app, f));
}

void open_dropdown(Application *app)
{
    // Picking a file replaces the whole draft, so the list stays shut while there is something to
    // lose.
    if (plotstyledlg_changed(app)) {
        set_status(app, "Save this draft or close/discard before loading another pattern.");
        return;
    }
    state(app)->list_open = 1;
}

void pick_file(Application *app, int32_t i)
{
    PlotStyleDialogState *st = state(app);
    // The list closes even when the click hits no entry.
    st->list_open = 0;
    if (i < 0 || i >= st->file_count || i >= kPlotStyleDropdownRows) return;
    str_copy_bounded(field(app, 0), kDialogFieldSize, st->files[i]);
    read_named(app);
    plotstyledlg_show_entry(app);
    // Comes after the fields are filled, so that the table just picked does not count as changed.
    mark_stored(app);
}

void prompt_click(Application *app, int32_t x, int32_t y)
{
    const UiRect f = prompt_rect(app);
    // The close box of the prompt returns to the manager and keeps the draft, the same as answer
    // 2.
    if (on_close_box(f, x, y)) {
        app->dialog_id = kDialogPlotStyle;
        return;
    }
    // Three buttons of 160 px, 180 px apart, start at 30, 210 and 390. Their numbers are the
    // answers that plotstyledlg_unsaved_answer expects.
    for (int32_t i = 0; i < 3; ++i)
        if (inside(x, y, f.x + 30 + i * 180, f.y + 140, 160, 30)) {
            plotstyledlg_unsaved_answer(app, i);
            return;
        }
}

}  // namespace

// Rebuilds the list from the folder in the order readdir gives. A folder that cannot be opened
// leaves it empty, because the count is cleared first.
void plotstyle_list_files(Application *app)
{
    PlotStyleDialogState *st = state(app);
    st->file_count = 0;
    DIR *dir = opendir(app->active_document.plotstyles_folder);
    if (!dir) return;
    while (dirent *e = readdir(dir)) {
        if (st->file_count >= kPlotStyleFileLimit) break;
        const size_t n = std::strlen(e->d_name);
        // At least one character must stand before the ending, and the name with its terminator
        // must fit its slot. Longer names are left out, not cut.
        if (n < 8 || n >= kPlotStyleNameSize || !ends_with_kvplot(e->d_name)) continue;
        std::memcpy(st->files[st->file_count++], e->d_name, n + 1);
    }
    closedir(dir);
}

// Overwrites the colour and width fields with the active row, so text typed but not applied is
// lost. Callers check for that first where it matters.
void plotstyledlg_show_entry(Application *app)
{
    const PlotStyleDialogState *st = state(app);
    entry_texts(st->draft.rows[st->active_index], field(app, 1), field(app, 2));
}

// Compares text, not values: "0.250" counts as changed against "0.25" although the width is the
// same.
bool plotstyledlg_entry_changed(const Application *app)
{
    const PlotStyleDialogState *st = state(app);
    char colour[kDialogFieldSize], width[kDialogFieldSize];
    entry_texts(st->draft.rows[st->active_index], colour, width);
    return std::strcmp(colour, app->ui.dialog.fields[1]) || std::strcmp(width, app->ui.dialog.fields[2]);
}

// Three things count as a change: another file name, colour or width typed but not applied, and
// rows that differ from the stored copy.
bool plotstyledlg_changed(const Application *app)
{
    const PlotStyleDialogState *st = state(app);
    return std::strcmp(app->ui.dialog.fields[0], st->stored_name) || plotstyledlg_entry_changed(app) ||
           !rows_equal(st->draft, st->stored);
}

void plotstyledlg_open(Application *app, int32_t opener)
{
    PlotStyleDialogState *st = state(app);
    DialogState *ds = &app->ui.dialog;
    const Document *doc = &app->active_document;
    st->opener = opener;
    app->dialog_id = kDialogPlotStyle;
    st->active_index = st->anchor_index = 1;
    ds->focused_field = 0;
    ds->typing = 0;
    ds->status[0] = 0;
    st->scroll = 0;
    st->list_open = 0;
    std::memset(st->selected, 0, sizeof st->selected);
    st->selected[1] = 1;
    // Fills the draft before the file is read, so that it has defined rows when the name fails the
    // check and no read takes place.
    plot_style_defaults(&st->draft, 0);
    const char *name = "";
    // From Page Setup the name comes from its working copy, so a table chosen there but not yet
    // applied is the one that opens.
    if (opener == kDialogPageSetup) name = app->ui.page_setup.working_copy.plot_style_table;
    else if (doc->drawing.active_layout > 0) name = doc->drawing.layouts[doc->drawing.active_layout - 1].plot_style_table;
    str_copy_bounded(field(app, 0), kDialogFieldSize, name[0] ? name : "standard.kvplot");
    read_named(app);
    plotstyle_list_files(app);
    plotstyledlg_show_entry(app);
    // Last step, once name, rows and fields agree; the manager then starts without changes.
    mark_stored(app);
}

// Writes the typed colour and width to the selected rows of the draft. Nothing is changed unless
// both fields are valid and at least one row is selected, and the file is left to plotstyle_save.
void plotstyledlg_apply_selected(Application *app)
{
    PlotStyleDialogState *st = state(app);
    int r, g, b, used = 0;
    double w;
    const char *colour = field(app, 1);
    // %n stores how far the scan got, and text left after that point rejects the input. "255,
    // 128,0 " is read to its end at 11 and passes; "1,2,3x" stops at 5 and fails. used has a value
    // to rely on once all three numbers were read, so the count is tested first.
    const bool colour_ok = std::sscanf(colour, " %d ,%d ,%d %n", &r, &g, &b, &used) == 3 && colour[used] == 0 &&
                           r >= 0 && r <= 255 && g >= 0 && g <= 255 && b >= 0 && b <= 255;
    // The width test is written as a negated range so that NaN fails as well.
    if (!colour_ok || !field_parse_number(field(app, 2), &w) || !(w >= 0 && w <= 10)) {
        set_status(app, "RGB: 0..255,0..255,0..255; width: 0..10 mm.");
        return;
    }
    const int32_t n = selected_count(st);
    if (n == 0) {
        set_status(app, "Select indices before applying output properties.");
        return;
    }
    // The range check above makes the casts to uint8_t lossless.
    for (int i = 1; i <= 255; ++i)
        if (st->selected[i]) st->draft.rows[i] = PlotStyleEntry{(uint8_t)r, (uint8_t)g, (uint8_t)b, w};
    char text[kDialogStatusSize];
    std::snprintf(text, sizeof text, "Applied to %d selected indices. Save to keep this pattern.", n);
    set_status(app, text);
    // Puts the fields into standard form, so "1, 2,3" becomes "1,2,3" and no longer counts as an
    // edit. If the active row is not selected, its own values come back instead.
    plotstyledlg_show_entry(app);
}

// Checks the name in field 0 and builds its path in the plot style folder. path is to be used only
// when this returns true.
bool plotstyle_name_check(Application *app, char *path, size_t path_size)
{
    const char *name = field(app, 0);
    // Separators and ".." are refused, so the path stays directly inside the folder. ".." is
    // looked for anywhere, which also turns down a name like "a..kvplot".
    if (std::strlen(name) < 8 || !ends_with_kvplot(name) || std::strpbrk(name, "/\\:*?\"<>|") ||
        std::strstr(name, "..")) {
        set_status(app, "Use a filename ending in .kvplot, without folders.");
        return false;
    }
    // snprintf returns the length it needed, so a value at or above the buffer size means the path
    // was cut.
    const int n = std::snprintf(path, path_size, "%s/%s", app->active_document.plotstyles_folder, name);
    return n >= 0 && (size_t)n < path_size && (size_t)n < kPlotStylePathLimit;
}

bool plotstyle_save(Application *app)
{
    PlotStyleDialogState *st = state(app);
    Document *doc = &app->active_document;
    // The file is written from the draft rows, so values still waiting in the fields would be
    // missing from it.
    if (plotstyledlg_entry_changed(app)) {
        set_status(app, "Apply to selected before saving the pattern.");
        return false;
    }
    char path[kPlotStylePathLimit];
    if (!plotstyle_name_check(app, path, sizeof path)) return false;
    if (!plot_style_write(&st->draft, path, app->ui.dialog.status, kDialogStatusSize)) return false;
    const char *done = "Plot style saved.";
    // Page Setup gets the name in its working copy; the layout itself changes when that dialog is
    // applied.
    if (st->opener == kDialogPageSetup) {
        str_copy_bounded(app->ui.page_setup.working_copy.plot_style_table, kNameSize, field(app, 0));
        done = "Pattern saved; Apply Page Setup to assign it.";
    } else if (doc->drawing.active_layout > 0) {
        LayoutRecord r = doc->drawing.layouts[doc->drawing.active_layout - 1];
        str_copy_bounded(r.plot_style_table, sizeof r.plot_style_table, field(app, 0));
        // The assignment goes through page_setup_apply on a copy of the record. When it fails the
        // file is already written, but the draft is not marked as stored and still counts as
        // changed.
        if (!page_setup_apply(doc, &r, app->ui.dialog.status, kDialogStatusSize)) return false;
        app->view_dirty = 1;
        done = "Plot style saved and assigned to the current layout.";
    }
    plotstyle_list_files(app);
    // Set after the write and the assignment, which use the same status buffer for their messages.
    set_status(app, done);
    mark_stored(app);
    return true;
}

// Answer 0 saves and leaves, 1 leaves without saving, 2 goes back to editing.
void plotstyledlg_unsaved_answer(Application *app, int32_t answer)
{
    // The manager returns before the save, so a failed save leaves it open with the reason in its
    // status line.
    app->dialog_id = kDialogPlotStyle;
    if (answer == 2) return;
    if (answer == 0 && !plotstyle_save(app)) return;
    leave_manager(app);
}

void plotstyledlg_close(Application *app)
{
    if (plotstyledlg_changed(app)) {
        app->dialog_id = kDialogPlotStylePrompt;
        // Button 0, the one that saves, has the focus when the prompt appears.
        state(app)->prompt_focus = 0;
        app->ui.dialog.typing = 0;
        return;
    }
    leave_manager(app);
}

void plotstyledlg_row_click(Application *app, int32_t row, bool shift, bool ctrl)
{
    PlotStyleDialogState *st = state(app);
    // row counts from the top of the visible list: row 2 at scroll 15 is index 18.
    const int32_t n = row + st->scroll + 1;
    if (row < 0 || n > 255) return;
    const bool changed = plotstyledlg_entry_changed(app);
    // With nothing selected the typed values could not be applied anyway, so the click is let
    // through and the text is kept for the new row at the end of this function.
    if (selected_count(st) > 0 && changed) {
        set_status(app, "Apply to selected before changing the active index.");
        return;
    }
    if (shift) {
        if (!ctrl) std::memset(st->selected, 0, sizeof st->selected);
        // The range runs from the anchor to the clicked row in either direction, so anchor 10 and
        // a click on 7 select 7 to 10. The anchor stays, and the next Shift click starts from it
        // again; with Ctrl the range is added to the selection.
        const int32_t a = st->anchor_index < n ? st->anchor_index : n, b = st->anchor_index < n ? n : st->anchor_index;
        for (int32_t i = a; i <= b; ++i) st->selected[i] = 1;
    } else {
        if (ctrl) {
            st->selected[n] = st->selected[n] ? 0 : 1;
        } else {
            std::memset(st->selected, 0, sizeof st->selected);
            st->selected[n] = 1;
        }
        st->anchor_index = n;
    }
    // The clicked row becomes active even when Ctrl has just deselected it, so the active row need
    // not be selected.
    st->active_index = n;
    app->ui.dialog.typing = 0;
    if (!changed) plotstyledlg_show_entry(app);
}

void plotstyledlg_step(Application *app, int32_t delta, bool shift)
{
    PlotStyleDialogState *st = state(app);
    // Moving on would replace the fields with another row's values, so pending edits stop the step
    // whether or not rows are selected.
    if (plotstyledlg_entry_changed(app)) {
        set_status(app, "Apply to selected before changing the active index.");
        return;
    }
    int32_t n = st->active_index + delta;
    if (n < 1) n = 1;
    if (n > 255) n = 255;
    st->active_index = n;
    // With Shift the rows passed stay selected and the anchor stays where it was. Going back over
    // them does not deselect them.
    if (!shift) {
        std::memset(st->selected, 0, sizeof st->selected);
        st->anchor_index = n;
    }
    st->selected[n] = 1;
    scroll_to_active(app);
    plotstyledlg_show_entry(app);
}

// Whole rows of 24 px in what is left after 185 px for the other parts: a height of 665 gives 480
// / 24 = 20. A dialog that is too low gives 0, not a negative number.
int32_t plotstyledlg_visible_rows(const Application *app)
{
    const int32_t rows = (plotstyledlg_rect(app).h - 185) / 24;
    return rows > 0 ? rows : 0;
}

void plotstyledlg_wheel(Application *app, int32_t notches)
{
    PlotStyleDialogState *st = state(app);
    // Three rows per notch; a positive count moves towards higher indices.
    st->scroll += 3 * notches;
    const int32_t top = 255 - plotstyledlg_visible_rows(app);
    if (st->scroll > top) st->scroll = top;
    if (st->scroll < 0) st->scroll = 0;
}

void plotstyledlg_click(Application *app, int32_t px, int32_t py, uint16_t modifiers)
{
    if (app->dialog_id == kDialogPlotStylePrompt) {
        prompt_click(app, px, py);
        return;
    }
    PlotStyleDialogState *st = state(app);
    const UiRect f = plotstyledlg_rect(app);
    // The list takes three fifths of the width and the controls stand in a column to its right. W
    // = 900 gives G = 540, a column 574 px from the left edge with bw = 306, and half = 157 for
    // paired buttons.
    const int32_t x = f.x, y = f.y, W = f.w, H = f.h, G = W * 3 / 5, o = x + G + 34, bw = W - G - 54;
    const int32_t half = (W - G - 46) / 2;
    // While the list is open it takes the click wherever it falls, so a click outside closes the
    // list and does nothing else.
    if (st->list_open) {
        const int32_t rows = st->file_count < kPlotStyleDropdownRows ? st->file_count : kPlotStyleDropdownRows;
        if (inside(px, py, x + 160, y + 73, W - 185, rows * 24)) pick_file(app, (py - (y + 73)) / 24);
        else st->list_open = 0;
        return;
    }
    if (on_close_box(f, px, py) || inside(px, py, x + W - 130, y + H - 48, 110, 30)) {
        plotstyledlg_close(app);
    } else if (inside(px, py, x + W - 252, y + H - 48, 110, 30)) {
        plotstyle_save(app);
    } else if (inside(px, py, x + W - 42, y + 42, 24, 28)) {
        open_dropdown(app);
    } else if (inside(px, py, x + 160, y + 42, W - 210, 28)) {
        focus(app, 0);
        field_click(app, px, py, false);
    } else if (inside(px, py, o, y + 145, bw, 28)) {
        // The colour field opens a picker; typing into it starts when the picker does not open.
        if (!plotstyle_colour_picker_open(app)) {
            focus(app, 1);
            field_click(app, px, py, false);
        }
    } else if (inside(px, py, o, y + 210, bw, 28)) {
        focus(app, 2);
        field_click(app, px, py, false);
    } else if (inside(px, py, o, y + 252, bw, 30)) {
        plotstyledlg_apply_selected(app);
    } else if (inside(px, py, o, y + 298, bw, 30)) {
        // The presets change the whole draft, not just the selected rows, and then refresh the
        // fields from the active row.
        plot_style_monochrome(&st->draft);
        plotstyledlg_show_entry(app);
    } else if (inside(px, py, o, y + 338, bw, 30)) {
        // Sets the colours alone; the widths in the rows stay as they are.
        for (int i = 1; i <= 255; ++i) {
            PlotStyleEntry &e = st->draft.rows[i];
            aci_to_rgb(i, &e.red, &e.green, &e.blue);
        }
        // Index 7 is set to black after the loop, in place of the colour that aci_to_rgb gave it.
        st->draft.rows[7].red = st->draft.rows[7].green = st->draft.rows[7].blue = 0;
        plotstyledlg_show_entry(app);
    } else if (inside(px, py, o, y + 384, half, 30)) {
        for (int i = 1; i <= 255; ++i) st->selected[i] = 1;
    } else if (inside(px, py, o + half, y + 384, half, 30)) {
        std::memset(st->selected, 0, sizeof st->selected);
    } else if (inside(px, py, o, y + 482, half, 30)) {
        // The manager gives up its place as the current dialog once the file dialog is open.
        if (plotstyle_file_dialog_open(app, false)) app->dialog_id = 0;
    } else if (inside(px, py, o + half, y + 482, half, 30)) {
        if (plotstyledlg_entry_changed(app))
            set_status(app, "Apply output properties to the selected indices before exporting.");
        else if (plotstyle_file_dialog_open(app, true))
            app->dialog_id = 0;
    } else if (inside(px, py, x + 16, y + 113, G - 20, plotstyledlg_visible_rows(app) * 24)) {
        // Rows below index 255 in a tall list are turned away by plotstyledlg_row_click.
        plotstyledlg_row_click(app, (py - (y + 113)) / 24, (modifiers & KMOD_SHIFT) != 0, (modifiers & KMOD_CTRL) != 0);
    }
}

bool plotstyledlg_key(Application *app, int32_t key, uint16_t modifiers)
{
    PlotStyleDialogState *st = state(app);
    DialogState *ds = &app->ui.dialog;
    const bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    if (app->dialog_id == kDialogPlotStylePrompt) {
        // Adding 2 modulo 3 is one step back without a negative number: from 0 it leads to 2.
        if (key == SDLK_TAB) st->prompt_focus = (st->prompt_focus + (shift ? 2 : 1)) % 3;
        else if (enter) plotstyledlg_unsaved_answer(app, st->prompt_focus);
        else if (key == SDLK_ESCAPE || key == 'c') app->dialog_id = kDialogPlotStyle;
        else if (key == 's') plotstyledlg_unsaved_answer(app, 0);
        else if (key == 'd') plotstyledlg_unsaved_answer(app, 1);
        else return false;
        return true;
    }
    // Takes the same way as the close button, so unsaved changes bring up the prompt.
    if (key == SDLK_ESCAPE) {
        plotstyledlg_close(app);
    } else if (enter) {
        // Enter in the colour or width field applies the values; in the name field, or with typing
        // off, it saves.
        if (ds->typing && ds->focused_field != 0) plotstyledlg_apply_selected(app);
        else plotstyle_save(app);
    } else if (key == SDLK_TAB) {
        focus(app, (ds->focused_field + 1) % 3);
    } else if (key == SDLK_UP || key == SDLK_DOWN) {
        plotstyledlg_step(app, key == SDLK_UP ? -1 : 1, shift);
    } else {
        // Keys that the manager does not use itself go to the text field, and its answer is passed
        // on.
        return field_edit_key(app, key, modifiers);
    }
    return true;
}

// Turns the general file dialog into one for plot styles. The flag and name are set after
// filedlg_open and before the refresh, so the listing is made with them in place. Saving proposes
// the current name.
bool plotstyle_file_dialog_open(Application *app, bool save)
{
    filedlg_open(app, save);
    FileDialogState *fd = &app->ui.file_dialog;
    fd->plot_style = 1;
    str_copy_bounded(fd->name, sizeof fd->name, save ? field(app, 0) : "");
    filedlg_refresh(app);
    return true;
}

// Loads the active layout's table for drawing on screen. The Page Setup preview calls it too, with
// its draft record put in as the active layout.
void layout_plotstyle_load(Application *app)
{
    ScreenViewState *s = &app->screen;
    // Both flags are cleared first, so each early return below means drawing without a table.
    s->plot_style_loaded = 0;
    s->plot_style_colours = 0;
    const Document *doc = &app->active_document;
    const Drawing *d = &doc->drawing;
    if (d->active_layout <= 0) return;
    const LayoutRecord &L = d->layouts[d->active_layout - 1];
    const char *name = L.plot_style_table;
    const bool show = (L.plot_flags & 2) != 0;
    // The table serves two purposes, colours when bit 2 is set and widths when lineweights are
    // displayed. With neither wanted the file is not read.
    if (!name[0] || (!show && !L.display_lineweights)) return;
    // The name comes from the layout record and has not passed plotstyle_name_check here, so the
    // folder and ending rules are tested again.
    if (std::strchr(name, '/') || std::strchr(name, '\\') || std::strstr(name, "..") || !ends_with_kvplot(name))
        return;
    char path[kPlotStylePathLimit];
    const int n = std::snprintf(path, sizeof path, "%s/%s", doc->plotstyles_folder, name);
    if (n < 0 || (size_t)n >= sizeof path) return;
    // No message buffer is passed: a table that cannot be read leaves the flag at 0 and the
    // drawing appears without it.
    s->plot_style_loaded = plot_style_read(&s->plot_style_display, path, nullptr, 0) ? 1 : 0;
    // With lineweights on but "Show plot styles" off, the table counts as loaded for its widths
    // while its colours stay unused.
    s->plot_style_colours = s->plot_style_loaded && show ? 1 : 0;
}
