// Command aliases: alias.conf as a table of rows whose edits are staged in memory, checked for
// cycles, and written only by Save (refused when the file changed on disk); closing with
// unsaved edits asks Save, Discard or Cancel.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/alias.h"
#include "app/document.h"
#include "app/message_log.h"
#include "dialogs/dialogs.h"
#include "model/memory.h"
#include "ui/dialog_geometry.h"
#include "ui/shell.h"
#include "ui/text_field.h"
#include "ui/ui_text.h"
#include "ui/widgets.h"

namespace {

// Ten rows of 24 pixels fill the 240-pixel list. The row height is written out in both the click
// and the draw code, so all three must change together.
constexpr int32_t kVisibleRows = 10;

AliasDialogState *ad(Application *app) { return &dialog_copies(app)->aliases; }
AliasTable *table(Application *app) { return &app->alias_editor_table; }

void status_set(Application *app, const char *text) { str_copy_bounded(app->ui.dialog.status, kDialogStatusSize, text); }

// False for an empty table, where selected rests at 0 and count is 0. Check it before indexing
// entries.
bool selection_valid(Application *app) { return ad(app)->selected >= 0 && ad(app)->selected < table(app)->count; }

// The focused draft takes the typing through the dialog's long field.
void claim_focus(Application *app)
{
    AliasDialogState *s = ad(app);
    DialogState *ds = &app->ui.dialog;
    // -1 is no index into the short fields, so the long field set below is the one in use. That
    // pointer leads into this dialog's own state, and close_dialog has to clear it.
    ds->focused_field = -1;
    ds->long_field = s->focus == 0 ? s->alias_draft : s->command_draft;
    ds->long_field_size = s->focus == 0 ? sizeof s->alias_draft : sizeof s->command_draft;
}

void focus_draft(Application *app, int32_t which)
{
    ad(app)->focus = which;
    // Must come before field_focus, which is handed the long_field pointer set here.
    claim_focus(app);
    app->ui.dialog.typing = 1;
    field_focus(app, app->ui.dialog.long_field);
}

void drop_focus(Application *app)
{
    app->ui.dialog.typing = 0;
    app->ui.text_fields.focused = nullptr;
}

void close_dialog(Application *app)
{
    AliasDialogState *s = ad(app);
    DialogState *ds = &app->ui.dialog;
    // Cleared only when it points at one of the two drafts, so a buffer that belongs to something
    // else is left alone.
    if (ds->long_field == s->alias_draft || ds->long_field == s->command_draft) ds->long_field = nullptr;
    app->dialog_id = 0;
    drop_focus(app);
    ui_registries_reset(app);
}

// Scrolls just far enough to bring the selected row into view. With row 14 selected and the list
// at 0, the first row becomes 14 - 10 + 1 = 5, so rows 5 to 14 show. The clamp keeps a table of
// ten rows or fewer at 0.
void show_selection(Application *app)
{
    AliasDialogState *s = ad(app);
    if (s->selected < s->first_visible) s->first_visible = s->selected;
    if (s->selected >= s->first_visible + kVisibleRows) s->first_visible = s->selected - kVisibleRows + 1;
    s->first_visible = std::clamp(s->first_visible, 0, std::max(0, table(app)->count - kVisibleRows));
}

// A deep copy: entries and the file text as loaded.
bool table_clone(const AliasTable *from, AliasTable *to)
{
    to->count = from->count;
    // At least one entry is allocated, so an empty table still gets a real array. The copy owns
    // its array and its file text, so it and the source can be freed separately.
    to->entries = (AliasEntry *)mem_calloc_checked((size_t)std::max(1, from->count), sizeof(AliasEntry));
    if (from->count) memcpy(to->entries, from->entries, (size_t)from->count * sizeof(AliasEntry));
    to->file_text = from->file_text ? mem_strdup_checked(from->file_text) : nullptr;
    return true;
}

// The row-change refusal, or false when the selection may move.
bool refuse_row_change(Application *app)
{
    if (!aliasdlg_row_changed(app)) return false;
    status_set(app, "Add / Update before changing rows; Close offers Save / Discard / Cancel.");
    return true;
}

// Overwrites both drafts without asking, so callers go through refuse_row_change first.
void select_row(Application *app, int32_t row)
{
    AliasDialogState *s = ad(app);
    s->selected = row;
    aliasdlg_load_row(app);
    show_selection(app);
    drop_focus(app);
}

}  // namespace

void aliasdlg_load_row(Application *app)
{
    AliasDialogState *s = ad(app);
    // Both drafts are emptied before the check, so with no valid selection the dialog shows blank
    // fields rather than the previous row.
    s->alias_draft[0] = 0;
    s->command_draft[0] = 0;
    if (!selection_valid(app)) return;
    const AliasEntry *e = &table(app)->entries[s->selected];
    str_copy_bounded(s->alias_draft, sizeof s->alias_draft, e->alias);
    str_copy_bounded(s->command_draft, sizeof s->command_draft, e->command);
}

// Compares the drafts with the selected row: the alias ignoring case, the command exactly. With no
// valid row, any text in either draft counts as a change.
bool aliasdlg_row_changed(Application *app)
{
    AliasDialogState *s = ad(app);
    if (!selection_valid(app)) return s->alias_draft[0] || s->command_draft[0];
    const AliasEntry *e = &table(app)->entries[s->selected];
    return str_compare_nocase(s->alias_draft, e->alias) != 0 || strcmp(s->command_draft, e->command) != 0;
}

void aliasdlg_open(Application *app)
{
    AliasDialogState *s = ad(app);
    Document *doc = &app->active_document;
    app->ui.dialog.status[0] = 0;
    char msg[512] = "";
    // On failure the message goes to the log and the function returns before dialog_id is set, so
    // a first open shows no dialog. Reload comes through here too.
    if (!alias_table_load(table(app), doc->alias_path, msg, sizeof msg)) {
        log_printf(doc, "%s", msg);
        return;
    }
    s->unsaved = 0;
    s->selected = 0;
    s->first_visible = 0;
    // Needs the table loaded and selected reset to 0, since it copies that row into the drafts.
    aliasdlg_load_row(app);
    app->dialog_id = kDialogAliases;
    ui_registries_reset(app);
    s->focus = 0;
    // Points the long field at the alias draft; drop_focus then turns typing off, so the dialog
    // opens with no field being edited.
    claim_focus(app);
    drop_focus(app);
}

bool aliasdlg_save(Application *app)
{
    AliasDialogState *s = ad(app);
    // Text still in the drafts is staged first, so Save includes an edit that was never confirmed
    // with Add / Update. Action 0 clears the status on entry and sets it only when it refuses the
    // edit, so a non-empty status here means failure.
    if (s->alias_draft[0] || s->command_draft[0]) {
        aliasdlg_edit(app, 0);
        if (app->ui.dialog.status[0]) return false;
    }
    char msg[512] = "";
    if (!alias_table_save(table(app), app->active_document.alias_path, msg, sizeof msg)) {
        status_set(app, msg);
        return false;
    }
    // Reached only after the file was written. A failed write returns earlier, with the staged
    // rows and the unsaved mark kept.
    s->unsaved = 0;
    alias_menu_reload(app);
    status_set(app, "Aliases saved. Changes are active immediately.");
    return true;
}

// The action numbers follow the button order in aliasdlg_draw, from 0 for Add / Update to 4 for
// Close, and aliasdlg_click computes them from the mouse position. Action 2 and aliasdlg_save call
// each other, but the save only comes back with action 0, which does not save.
void aliasdlg_edit(Application *app, int32_t action)
{
    AliasDialogState *s = ad(app);
    AliasTable *t = table(app);
    app->ui.dialog.status[0] = 0;
    switch (action) {
    case 0: {
        // The edit is tried on a copy, so a refused alias or a failed check leaves the live table
        // as it was and only the copy is freed.
        AliasTable copy{};
        table_clone(t, &copy);
        char msg[512] = "";
        if (!alias_table_set(&copy, s->alias_draft, s->command_draft, msg, sizeof msg) ||
            !alias_table_check(&copy, msg, sizeof msg)) {
            alias_table_free(&copy);
            status_set(app, msg);
            break;
        }
        // The old contents are freed and the struct assignment hands the copy's memory to the live
        // table, so the copy must not be freed on this path.
        alias_table_free(t);
        *t = copy;
        // Looks the row up by name, ignoring case, so the selection lands on it whether the edit
        // added a row or changed one.
        for (int32_t i = 0; i < t->count; ++i)
            if (str_compare_nocase(t->entries[i].alias, s->alias_draft) == 0) s->selected = i;
        s->unsaved = 1;
        show_selection(app);
        break;
    }
    case 1:
        if (selection_valid(app)) {
            // Closes the gap. With 5 rows and row 1 selected, 5 - 1 - 1 = 3 entries move down; for
            // the last row the size is 0.
            memmove(&t->entries[s->selected], &t->entries[s->selected + 1],
                    (size_t)(t->count - s->selected - 1) * sizeof(AliasEntry));
            --t->count;
            // Deleting the last of three rows moves the selection from 2 to 1. Deleting the only
            // row gives -1, which the next line lifts to 0; selection_valid is then false and
            // load_row blanks the drafts.
            if (s->selected >= t->count) s->selected = t->count - 1;
            if (s->selected < 0) s->selected = 0;
            s->unsaved = 1;
            aliasdlg_load_row(app);
        }
        break;
    case 2: aliasdlg_save(app); break;
    case 3:
        // A reload replaces the table and the drafts, so it is refused while either holds unsaved
        // work.
        if (s->unsaved || aliasdlg_row_changed(app)) {
            status_set(app, "Save changes or close/discard before reloading.");
            break;
        }
        aliasdlg_open(app);
        break;
    case 4:
        if (s->unsaved || aliasdlg_row_changed(app)) {
            // The prompt is a second dialog id over the same state. Table, drafts and selection
            // stay as they are, so Cancel only has to switch the id back.
            app->dialog_id = kDialogAliasPrompt;
            drop_focus(app);
        } else {
            close_dialog(app);
        }
        break;
    default: break;
    }
    // Runs after each action that breaks out of the switch, because the row count may have shrunk.
    // t points at the table struct inside the application, not at its entries, so it is still good
    // after the contents were replaced.
    s->first_visible = std::clamp(s->first_visible, 0, std::max(0, t->count - kVisibleRows));
}

namespace {

void prompt_answer(Application *app, int32_t answer)
{
    if (answer == 0) {
        // The id goes back to the main dialog before saving, so a failed save leaves the user
        // there with the reason in the status line.
        app->dialog_id = kDialogAliases;
        if (aliasdlg_save(app)) close_dialog(app);
    } else if (answer == 1) {
        // Discard leaves the file alone. The staged rows stay in memory until the next open loads
        // the table again.
        ad(app)->unsaved = 0;
        close_dialog(app);
    } else {
        app->dialog_id = kDialogAliases;
    }
}

}  // namespace

void aliasdlg_key(Application *app, int32_t key, uint16_t modifiers)
{
    AliasDialogState *s = ad(app);
    // While the prompt is up it takes every key, so nothing reaches the drafts or the list behind
    // it.
    if (app->dialog_id == kDialogAliasPrompt) {
        if (key == SDLK_ESCAPE || key == SDLK_c) prompt_answer(app, 2);
        else if (key == SDLK_s) prompt_answer(app, 0);
        else if (key == SDLK_d) prompt_answer(app, 1);
        return;
    }
    claim_focus(app);
    if (key == SDLK_ESCAPE) {
        aliasdlg_edit(app, 4);
        return;
    }
    if (key == SDLK_s && (modifiers & KMOD_CTRL)) {
        aliasdlg_edit(app, 2);
        return;
    }
    // The text field gets the key before Tab, Enter and the row keys, which act only when it does
    // not use them. Escape and Ctrl+S are handled above, so they work while typing.
    if (field_edit_key(app, key, modifiers)) return;
    if (key == SDLK_TAB) {
        focus_draft(app, s->focus == 0 ? 1 : 0);
        return;
    }
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        aliasdlg_edit(app, 0);
        return;
    }
    int32_t step = 0;
    if (key == SDLK_UP) step = -1;
    else if (key == SDLK_DOWN) step = 1;
    else if (key == SDLK_PAGEUP) step = -10;
    else if (key == SDLK_PAGEDOWN) step = 10;
    if (step == 0 || table(app)->count == 0) return;
    if (refuse_row_change(app)) return;
    // The clamp stops page steps at the ends: from row 3, Page Up gives -7 and lands on row 0.
    select_row(app, std::clamp(s->selected + step, 0, table(app)->count - 1));
}

void aliasdlg_click(Application *app, int32_t x, int32_t y)
{
    AliasDialogState *s = ad(app);
    const UiRect f = fixed_dialog_rect(app);
    const int32_t rx = x - f.x, ry = y - f.y;
    if (app->dialog_id == kDialogAliasPrompt) {
        // Offsets here count from the main dialog's frame. The prompt frame starts 90 to the right
        // and is 580 wide, so its close box covers 627 to 660.
        if (rx > 90 + 580 - 44 && rx <= 90 + 580 - 10 && ry > 144 && ry <= 174) return prompt_answer(app, 2);
        if (ry < 260 || ry >= 290) return;
        if (rx >= 120 && rx < 260) prompt_answer(app, 0);
        else if (rx >= 310 && rx < 450) prompt_answer(app, 1);
        else if (rx >= 500 && rx < 640) prompt_answer(app, 2);
        return;
    }
    claim_focus(app);
    if (rx > 715 && rx <= 749 && ry > 4 && ry <= 34) {
        aliasdlg_edit(app, 4);
        return;
    }
    if (scrollbar_click(app, x, y)) return;
    if (rx > 19 && rx <= 723 && ry > 71 && ry <= 311) {
        // With the list scrolled to row 5, a click at ry 130 gives 58 / 24 = 2 and so row 7.
        const int32_t row = (ry - 72) / 24 + s->first_visible;
        // Blank space below the last row and the row already selected are ignored before the
        // refusal check, so such clicks neither reload the drafts nor raise the message.
        if (row >= table(app)->count || row == s->selected) return;
        if (refuse_row_change(app)) return;
        select_row(app, row);
        return;
    }
    if (rx > 149 && rx <= 719 && ry >= 334 && ry <= 357) {
        // Focus moves to the draft first, so field_click works with the long field already
        // pointing at it.
        focus_draft(app, 0);
        field_click(app, x, y, false);
        return;
    }
    if (rx > 149 && rx <= 719 && ry >= 372 && ry <= 395) {
        focus_draft(app, 1);
        field_click(app, x, y, false);
        return;
    }
    if (ry > 455 && ry <= 485 && rx > 17 && rx <= 747) {
        // Buttons are 146 apart and 138 wide, and the 8-pixel gap counts with the button to its
        // left: rx 160 gives 142 / 146 = 0. The right limit of 747 gives 729 / 146 = 4, the last
        // button.
        const int32_t action = (rx - 18) / 146;
        if (action >= 0 && action <= 4) aliasdlg_edit(app, action);
    }
}

void aliasdlg_draw(Application *app)
{
    AliasDialogState *s = ad(app);
    DialogState *ds = &app->ui.dialog;
    const AliasTable *t = table(app);
    const UiRect f = fixed_dialog_rect(app);
    const int32_t x = f.x, y = f.y;
    const bool prompt = app->dialog_id == kDialogAliasPrompt;
    // Set again on each draw, so the long field matches the draft that has focus. Skipped under
    // the prompt, which has no text field.
    if (!prompt) claim_focus(app);
    ui_dialog_frame(app, x, y, 760, 510, "Command aliases - alias.conf");
    ui_text_clip(app, x + 18, y + 44, app->active_document.alias_path, 0, 88);
    ui_panel(app, x + 16, y + 68, 728, 248, false);
    ui_rect_fill(app, x + 20, y + 72, 720, 240, 7);
    for (int32_t k = 0; k < kVisibleRows; ++k) {
        const int32_t i = s->first_visible + k;
        if (i >= t->count) break;
        const int32_t ry = y + 77 + 24 * k;
        const bool sel = i == s->selected;
        // ry is the text line, 5 below the top of the row, so the bar starts at ry - 5. It is 702
        // wide and ends at x + 722, just short of the scrollbar at x + 724.
        if (sel) ui_rect_fill(app, x + 20, ry - 5, 702, 24, 5);
        ui_text_clip(app, x + 28, ry, t->entries[i].alias, sel ? 7 : 0, 14);
        ui_text_clip(app, x + 156, ry, t->entries[i].command, sel ? 7 : 0, 69);
    }
    if (!prompt) ui_scrollbar(app, x + 724, y + 72, 18, 240, &s->first_visible, t->count, kVisibleRows);
    ui_group_box(app, x + 14, y + 322, 732, 82, "Alias definition");
    ui_text(app, x + 24, y + 342, "Alias:", 0);
    ui_field_box(app, x + 150, y + 334, 570, 24, s->alias_draft, !prompt && ds->typing && s->focus == 0);
    ui_text(app, x + 24, y + 380, "Command:", 0);
    ui_field_box(app, x + 150, y + 372, 570, 24, s->command_draft, !prompt && ds->typing && s->focus == 1);
    if (ds->status[0]) ui_text_clip(app, x + 18, y + 410, ds->status, 1, 90);
    else
        ui_text_clip(app, x + 18, y + 410,
                     "Add / Update stages edits; Save writes atomically. Compound aliases are supported.", 0, 90);
    static const char *const kButtons[5] = {"Add / Update", "Delete", "Save", "Reload", "Close"};
    for (int32_t k = 0; k < 5; ++k) ui_button(app, x + 18 + 146 * k, y + 456, 138, kButtons[k]);
    // Counts both staged rows and drafts not yet added, the same test that makes Close ask first.
    ui_text(app, x + 18, y + 492,
            s->unsaved || aliasdlg_row_changed(app)
                ? "Pending changes \xE2\x80\x94 Save writes the configuration file."
                : "Select a row to edit. Esc closes; Tab switches fields; Enter adds/updates.",
            0);
    // The prompt is drawn last so that it covers the table. Its buttons are placed from the main
    // frame, matching the ranges tested in aliasdlg_click.
    if (!prompt) return;
    ui_dialog_frame(app, x + 90, y + 140, 580, 190, "Unsaved command aliases");
    ui_text(app, x + 115, y + 200, "Save alias configuration changes?", 0);
    ui_button(app, x + 120, y + 260, 140, "Save");
    ui_button(app, x + 310, y + 260, 140, "Discard");
    ui_button(app, x + 500, y + 260, 140, "Cancel");
}
