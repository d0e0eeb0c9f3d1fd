// Keyboard and mouse routing of the workspace, the command line with its history, and the main
// loop's event routes.
#include <SDL.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/command_engine.h"
#include "app/command_line.h"
#include "app/command_state.h"
#include "app/document.h"
#include "app/message_log.h"
#include "app/startup.h"
#include "model/memory.h"
#include "model/views.h"
#include "view/view_commands.h"
#include "ops/grips.h"
#include "ui/dialog_hooks.h"
#include "ui/file_dialog.h"
#include "ui/shell.h"
#include "ui/text_field.h"
#include "ui/widgets.h"
#include "output/paper_commands.h"
#include "output/viewport.h"
#include "view/osnap.h"
#include "view/pick.h"
#include "view/view_coords.h"

namespace {

// Whether a module form may take this input: no menu, dialog or file dialog above it.
bool module_form_ui(const Application *app)
{
    // The key hook alone stands for an installed form. shell_event and shell_mouse_button then
    // call the text and release hooks without testing them, so a module that sets key must set
    // those two as well. The click, motion and wheel hooks are tested where they are called.
    return g_shell_module_hooks.key && app->open_menu < 0 && app->dialog_id == 0 && !app->ui.file_dialog_open;
}


constexpr size_t kDropLineSize = 2064;  // "OPEN " and the dropped path: at most 2,063 bytes
constexpr int32_t kDialogHatchId = 10;      // Boundary Hatch
constexpr int32_t kDialogPlotStyleId = 22;  // Plot Style Manager

// Exact, case-sensitive match. With no command running command_name is empty, so it matches none
// of the names asked for here.
bool is(const Document *doc, const char *name)
{
    return strcmp(doc->command_name, name) == 0;
}

// Asks for the drawing view to be redrawn. For keys shell_event does this by default, unless the
// key called keep_view.
void mark_dirty(Application *app)
{
    app->view_dirty = 1;
}

// The key only edited the command line (or moved through its history): the view stays as kept.
void keep_view(Application *app)
{
    // shell_event clears this flag before each key and reads it after, so it speaks for one key
    // press only. It does not undo a mark_dirty made while handling the same key.
    app->ui.shell.key_kept_view = 1;
}

// Deletes the last UTF-8 character of the text.
void drop_last_char(char *s)
{
    size_t n = strlen(s);
    if (!n) return;
    // Steps back over continuation bytes (10xxxxxx) to the lead byte, so a character is never cut
    // in half. For "aé", bytes 61 C3 A9, n starts at 2 on A9, moves to 1 on C3, and the cut there
    // leaves "a".
    --n;
    while (n > 0 && ((uint8_t)s[n] & 0xC0) == 0x80) --n;
    s[n] = 0;
}

void history_recall(Application *app, int32_t dir)
{
    CommandHistory *h = &app->ui.history;
    Document *doc = &app->active_document;
    // Saved only when leaving the line being typed. Saving at other positions would overwrite the
    // unfinished text with a recalled line.
    if (h->index >= h->count) str_copy_bounded(h->pending, sizeof h->pending, doc->command_line);
    h->index += dir;
    if (h->index < 0) h->index = 0;
    if (h->index > h->count) h->index = h->count;
    str_copy_bounded(doc->command_line, sizeof doc->command_line,
                     h->index == h->count ? h->pending : h->lines[h->index]);
    // Called here and in shell_submit right after the command line's text is replaced outside the
    // field editing code.
    interface_state_forget_owners(&app->ui);
}

// Tells shell_key whether Space belongs to the text being typed or acts as Enter. The step numbers
// matter: TEXT still takes Space as Enter at its steps other than 3, unless
// command_waits_free_text says otherwise.
bool space_is_text(const Document *doc)
{
    return ((is(doc, "TEXT") || is(doc, "MTEXT")) && doc->command_step == 3) || is(doc, "DDEDIT") ||
           command_waits_free_text(doc) || (is(doc, "QLEADER") && doc->command_step == 2);
}

// Ends each kind of unfinished interaction at once: drags, a pending window, a grip edit, a text
// pick, menus and the running command. shell_key gets here only after the earlier takers of Esc
// have passed it on, so one Esc may close something smaller and leave the command running.
void escape_everything(Application *app)
{
    Document *doc = &app->active_document;
    ScrollRegionRegistry *reg = &app->ui.scroll_regions;
    reg->dragging = 0;
    app->pan_active = app->orbit_active = 0;
    // Clearing the mode as well as the drag makes the next plain middle drag a pan again.
    app->orbit_mode = 0;
    doc->window_pending = 0;
    app->grip_edit_active = 0;
    app->text_edit_pick = 0;
    SDL_CaptureMouse(SDL_FALSE);
    menus_close(app);
    command_cancel_deselect(doc);
    command_cancel(doc);
    mark_dirty(app);
}

// One row of the Ctrl table. SDL keycodes of letters stay lower case with Shift held, so Shift
// makes no difference to these; Ctrl+S is handled apart because there it does.
struct CtrlShortcut {
    SDL_Keycode key;
    const char *command;
};

const CtrlShortcut kShortcuts[] = {{SDLK_n, "NEW"},       {SDLK_o, "@OPEN"},    {SDLK_p, "PAGESETUP"},
                                   {SDLK_z, "UNDO"},      {SDLK_y, "REDO"},     {SDLK_r, "REDO"},
                                   {SDLK_c, "COPYCLIP"},  {SDLK_v, "PASTECLIP"}, {SDLK_a, "SELECT ALL"}};

}  // namespace

// Stores a submitted line and puts the recall position past the newest one, so the next Up shows
// the line just entered.
void history_add(Application *app, const char *line)
{
    CommandHistory *h = &app->ui.history;
    // A line equal to the newest one is not stored again, but the position and the unfinished text
    // are still reset. Only neighbours are compared, so the same line may occur further back.
    if (h->count > 0 && strcmp(h->lines[h->count - 1], line) == 0) {
        h->index = h->count;
        h->pending[0] = 0;
        return;
    }
    // When full, the rows move down by one and the oldest is lost, which frees the last row for
    // the new line. The ranges overlap, so this has to be memmove.
    if (h->count == kHistoryLines) {
        memmove(h->lines[0], h->lines[1], sizeof h->lines[0] * (kHistoryLines - 1));
        --h->count;
    }
    str_copy_bounded(h->lines[h->count++], sizeof h->lines[0], line);
    h->index = h->count;
    h->pending[0] = 0;
}

// Runs the command line's text as Enter does. An empty line is an Enter for the command, text goes
// to the running command as its answer, and text with no command running starts one.
void shell_submit(Application *app)
{
    Document *doc = &app->active_document;
    char line[kCommandLineSize];
    // The text is copied first because the command line is cleared before anything runs, leaving
    // it empty for whatever the command does.
    str_copy_bounded(line, sizeof line, doc->command_line);
    doc->command_line[0] = 0;
    interface_state_forget_owners(&app->ui);
    // An empty line is not added to the history.
    if (!line[0]) {
        command_enter_checked(doc);
    } else {
        history_add(app, line);
        if (doc->command_name[0]) {
            command_line_execute(doc, line);
        } else {
            char upper[kCommandLineSize];
            size_t n = strlen(line);
            bool blank = false;
            // Running to i == n copies the terminating zero too, so upper is a complete string. It
            // has the size of line and cannot overflow.
            for (size_t i = 0; i <= n; ++i) {
                upper[i] = (char)toupper((unsigned char)line[i]);
                if (line[i] == ' ') blank = true;
            }
            static const char *const kDialogWords[] = {"LA", "LAYER", "ST", "STYLE", "D", "DIMSTYLE"};
            bool word = false;
            for (const char *w : kDialogWords)
                if (!blank && strcmp(upper, w) == 0) word = true;
            // Only a whole-line match is passed in capitals: "la" becomes "LA", while "la x" and
            // other words go on as typed, keeping the case of any arguments.
            ui_command(app, word ? upper : line);
        }
    }
    // The tick is held back while a save prompt still waits for its answer.
    if (!app->save_prompt_pending) shell_tick(app);
    mark_dirty(app);
}

// A chain of takers in order of priority: the first one that uses the key returns, and the rest
// never see it. Moving a step changes which open element wins, so a new taker belongs above all
// that it covers on screen. A key that returns without keep_view causes a redraw through
// shell_event.
void shell_key(Application *app, int32_t key, uint16_t mod, bool repeat)
{
    Document *doc = &app->active_document;
    bool ctrl = (mod & KMOD_CTRL) != 0, shift = (mod & KMOD_SHIFT) != 0, alt = (mod & KMOD_ALT) != 0;
    bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
    // 1. orbit drag
    if ((app->orbit_active || app->ui.gizmo.dragging) && key == SDLK_ESCAPE) {
        // Esc here ends only the drag; the running command and the selection stay.
        app->orbit_active = 0;
        app->ui.gizmo.dragging = 0;
        SDL_CaptureMouse(SDL_FALSE);
        return;
    }
    // 2. context menu
    if (app->ui.menu.ctx_open) {
        // An open context menu takes each key, used or not, so no key reaches the command line
        // behind it.
        ctxmenu_key(app, key);
        return;
    }
    // 3. Esc with a point modifier or a one-point snap pending
    if (key == SDLK_ESCAPE && app->dialog_id == 0) {
        // This Esc is spent on the modifier, or below on the one-time snap, so the command under
        // it goes on. A further Esc is needed to cancel that command.
        if (doc->point_modifier_depth > 0) {
            point_modifier_pop(doc);
            return;
        }
        if (app->osnap_once_active) {
            app->osnap_once_active = 0;
            return;
        }
    }
    // 3c and 4: the module form, after the Esc of a modifier or a pending snap
    if (module_form_ui(app) && g_shell_module_hooks.key(app, key, mod)) {
        mark_dirty(app);
        return;
    }
    // 3d, 3e and 5: Esc (and Enter for the hatch picks) returns to the dialog waiting in the drawing
    if ((key == SDLK_ESCAPE || enter) && app->dialog_id == 0 && dialog_hooks() && dialog_hooks()->pick_return &&
        dialog_hooks()->pick_return(app, key == SDLK_ESCAPE)) {
        mark_dirty(app);
        return;
    }
    // 5. drawing aids and the window
    if (!repeat) {
        const char *word = key == SDLK_F3 ? "OSNAP" : key == SDLK_F7 ? "GRID" : key == SDLK_F8 ? "ORTHO"
                                                                  : key == SDLK_F9 ? "SNAP"
                                                                                   : nullptr;
        if (word) {
            // The aid is switched while a command or dialog stays active. The point under the
            // resting mouse can change with it, so it is resolved again at the last mouse position
            // and stored, without waiting for a movement.
            command_transparent_setting(doc, word);
            if (app->dialog_id != 0 && dialog_hooks() && dialog_hooks()->aids_changed) dialog_hooks()->aids_changed(app);
            Vec3 p;
            cursor_resolve_point(&p, app, app->mouse_x, app->mouse_y);
            doc->step_points[3] = p;
            mark_dirty(app);
            return;
        }
        if (key == SDLK_F11) {
            // The desktop fullscreen flag is made of more than one bit, one of them shared with
            // plain fullscreen. Comparing with the whole mask keeps plain fullscreen from counting
            // as on.
            bool on = app->window &&
                      (SDL_GetWindowFlags(app->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
            window_set_fullscreen(app, !on);
            return;
        }
    } else if (key == SDLK_F3 || key == SDLK_F7 || key == SDLK_F8 || key == SDLK_F9 || key == SDLK_F11) {
        // Auto-repeat of these keys is swallowed, or holding one down would flip its setting back
        // and forth.
        return;
    }
    // 6. the information dialogs' text view
    if (text_view_key(app, key, mod)) {
        mark_dirty(app);
        return;
    }
    // 7. layout selector list, 8. property-bar drop-down
    if (app->ui.menu.selector_open) {
        layout_selector_key(app, key);
        return;
    }
    if (app->ui.menu.dropdown_kind) {
        propbar_dropdown_key(app, key);
        return;
    }
    // 9. dialog open
    if (app->dialog_id == kDialogUnsaved) {
        // This dialog has its own key handler and works without the dialog hooks, so it is tested
        // before them.
        unsaved_dialog_key(app, key, mod);
        return;
    }
    if (app->dialog_id != 0) {
        if (dialog_hooks()) {
            // If the key closed the dialog or opened another, the scroll regions registered for
            // the old one are dropped, so that they no longer take the mouse.
            int32_t before = app->dialog_id;
            dialog_hooks()->key(app, key, mod);
            if (app->dialog_id != before) app->ui.scroll_regions.count = 0;
            mark_dirty(app);
            return;
        }
        // Without the dialogs installed, an open dialog closes on Esc.
        if (key == SDLK_ESCAPE) {
            app->dialog_id = 0;
            ui_registries_reset(app);
            mark_dirty(app);
        }
        return;
    }
    // 10. file dialog open
    if (app->ui.file_dialog_open) {
        filedlg_key(app, key, mod);
        return;
    }
    // 11. history
    CommandHistory *h = &app->ui.history;
    // Up and Down belong to an open menu, so history waits until it is closed. With no history the
    // key passes on to the later steps.
    if ((key == SDLK_UP || key == SDLK_DOWN) && app->open_menu < 0 && h->count > 0) {
        history_recall(app, key == SDLK_UP ? -1 : 1);
        keep_view(app);
        return;
    }
    // 12. Ctrl held
    if (ctrl) {
        // Without the repeat test, holding Ctrl+Q would send CLOSE again and again.
        if (key == SDLK_q) {
            if (!repeat) ui_command(app, "CLOSE");
            return;
        }
        // Taken before the field editing step, so Ctrl with an arrow changes the tab even while
        // text is being edited. The index is not clamped here: from tab 0, Left passes -1, and
        // document_tab_switch decides what that means.
        if (key == SDLK_LEFT || key == SDLK_RIGHT) {
            document_tab_switch(app, app->active_index + (key == SDLK_LEFT ? -1 : 1));
            return;
        }
        // The menu closes but the key goes on, so a shortcut pressed over an open menu still runs.
        if (app->open_menu >= 0) menus_close(app);
    }
    // 13. Alt with a letter opens the menu of its mnemonic
    if (alt && key >= SDLK_a && key <= SDLK_z) {
        // A letter's place in the string is the index of its menu title: Alt+V finds 'v' at 2 and
        // opens title 2. The letters must therefore keep the order of the built-in titles.
        const char *mnemonics = "feviotdnmwh";
        const char *at = strchr(mnemonics, (char)key);
        int32_t title = at ? (int32_t)(at - mnemonics) : -1;
        // Module menus follow the built-in titles, each by the first letter of its title.
        const int32_t builtin = (int32_t)strlen(mnemonics);
        for (int32_t i = builtin; title < 0 && i < menubar_title_count(); ++i) {
            const char *name = menubar_title(i);
            if (name && tolower((unsigned char)name[0]) == key) title = i;
        }
        if (title >= 0) {
            alias_menu_reload(app);
            menu_open_title(app, title, true);
            return;
        }
    }
    // 14. pull-down open
    if (app->open_menu >= 0 && menus_key(app, key, mod)) return;
    // 15. the command line's editing keys
    size_t field_size = 0;
    // Asked before the key is handled, so it names the field that received the key even if
    // handling it changes the active one. Editing any other field still causes a redraw.
    const bool on_line = field_active(app, &field_size) == doc->command_line;
    if (field_edit_key(app, key, mod)) {
        app->ui.dialog.status[0] = 0;
        if (on_line) keep_view(app);
        return;
    }
    // 16. Esc cancels
    if (key == SDLK_ESCAPE) {
        escape_everything(app);
        return;
    }
    // 17. Ctrl shortcuts
    if (ctrl) {
        // Kept out of the table because Shift selects a different command.
        if (key == SDLK_s) {
            ui_command(app, shift ? "@SAVE" : "SAVE");
            return;
        }
        for (const CtrlShortcut &s : kShortcuts) {
            if (s.key == key) {
                ui_command(app, s.command);
                return;
            }
        }
        // Ctrl with any other key stops here, so Ctrl+Enter does not submit the line.
        return;
    }
    // 18.
    if (key == SDLK_F1) {
        ui_command(app, "HELP");
        return;
    }
    if (key == SDLK_F2) {
        textwin_open(app);
        return;
    }
    // Erases the selection only when the command line is empty, so Delete cannot remove entities
    // while text is being typed.
    if (key == SDLK_DELETE && !doc->command_line[0]) {
        ui_command(app, "ERASE");
        return;
    }
    if (key == SDLK_BACKSPACE) {
        // Reached when the field editing step did not take the key; it removes one whole
        // character, not one byte.
        drop_last_char(doc->command_line);
        keep_view(app);
        return;
    }
    // 19. Space as Enter
    if (key == SDLK_SPACE) {
        // The space itself arrives as a separate text input event, so nothing is inserted here.
        if (space_is_text(doc) || (mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI))) {
            keep_view(app);
            return;
        }
        // SDL also sends a text event for the same press. The flag marks that space as already
        // used, so that it need not end up in the command line after the submit.
        app->ui.dialog.swallow_space = 1;
        enter = true;
    }
    if (enter) shell_submit(app);
    // A key of a character typed: its text comes as text input, into the command line.
    else keep_view(app);
}

namespace {

// A VIEWPORT's rect on screen, its sheet drawn at the scale and pan given.
UiRect viewport_screen_rect(const Application *app, const EntityRecord *vp, double scale, double pan_x, double pan_y)
{
    const Document *doc = &app->active_document;
    double cx = vp->p0.x * scale + pan_x;
    // The sheet's y grows upward from the bottom of the view and the screen's grows downward,
    // hence the subtraction. With p0.x 5, scale 10, no pan and a width of 8, the centre is at x 50
    // and the rect has x 10 and w 80.
    double cy = (double)(doc->view_height + kShellViewTop) - (vp->p0.y * scale + pan_y);
    double hw = vp->side->vp_width * scale / 2, hh = vp->side->vp_height * scale / 2;
    return UiRect{(int32_t)floor(cx - hw), (int32_t)floor(cy - hh), (int32_t)ceil(2 * hw), (int32_t)ceil(2 * hh)};
}

// The right and bottom edges are outside: x 10 with w 80 covers 10 to 89, so touching rects share
// no pixel and an empty rect holds none.
bool rect_has(UiRect r, int32_t x, int32_t y)
{
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

// Both tests are needed: active_layout 0 is no paper layout, and on a layout the sheet itself may
// be the thing being edited.
bool in_viewport_model(const Application *app)
{
    const Drawing *d = &app->active_document.drawing;
    return d->active_layout > 0 && d->model_space_in_layout;
}

// Outside the rect of the viewport whose model space is being edited.
bool outside_active_viewport(const Application *app, int32_t x, int32_t y)
{
    // The sheet's scale and pan come from the paper_ fields here, while double_click uses
    // view_scale and pan_x when the sheet itself is edited. With no active viewport the answer is
    // false, so presses are not blocked.
    if (!in_viewport_model(app)) return false;
    const Document *doc = &app->active_document;
    const EntityRecord *vp = layout_active_viewport(doc);
    if (!vp) return false;
    return !rect_has(viewport_screen_rect(app, vp, doc->paper_view_scale, doc->paper_pan_x, doc->paper_pan_y), x, y);
}

// Double-click actions: layout viewports, then Edit Text; true when one took the press.
bool double_click(Application *app, int32_t x, int32_t y)
{
    Document *doc = &app->active_document;
    if (!shell_in_view(app, x, y)) return false;
    Drawing *d = &doc->drawing;
    if (d->active_layout > 0) {
        // Inside a viewport's model space only a double-click outside its rect is taken, and it
        // returns to the sheet. One inside goes on to text editing.
        if (d->model_space_in_layout) {
            if (outside_active_viewport(app, x, y)) {
                pspace_enter(doc);
                mark_dirty(app);
                return true;
            }
        } else {
            // Runs from the last entity to the first, so where viewports overlap the later one is
            // entered. Testing before the decrement ends the unsigned loop at 0, also for an empty
            // list.
            for (uint64_t i = d->entities.count; i-- > 0;) {
                const EntityRecord *e = &d->entities.items[i];
                if (e->type != ENTITY_VIEWPORT || e->side->vp_id == 1) continue;
                if (!rect_has(viewport_screen_rect(app, e, doc->view_scale, doc->pan_x, doc->pan_y), x, y)) continue;
                mspace_enter(doc, (int64_t)i);
                mark_dirty(app);
                return true;
            }
        }
    }
    // During a hatch pick the press is declined, so it goes on as an ordinary pick.
    if (app->hatch_point_pick || app->hatch_boundary_pick) return false;
    double tol = view_pick_tolerance(doc);
    Vec3 p = screen_to_model(app, x, y);
    // A dimension within the tolerance is tried before the nearest entity of any kind. If that
    // dimension was refused and is also the nearest entity, it is not tried twice.
    int64_t dim = dimension_nearest(d, doc->view_code, tol, p);
    if (dim >= 0 && shell_text_edit_open(app, dim, true)) return true;
    int64_t near = drawing_nearest_entity(d, doc->view_code, tol, p);
    return near >= 0 && near != dim && shell_text_edit_open(app, near, false);
}

// A press in the drawing view.
void view_press(Application *app, int32_t x, int32_t y)
{
    Document *doc = &app->active_document;
    // If the hook declines, the press goes on through the steps below.
    if ((app->hatch_point_pick || app->array_centre_pick) && dialog_hooks() && dialog_hooks()->view_pick &&
        dialog_hooks()->view_pick(app, x, y)) {
        mark_dirty(app);
        return;
    }
    if (app->text_edit_pick) {
        int64_t near = drawing_nearest_entity(&doc->drawing, doc->view_code, view_pick_tolerance(doc),
                                              screen_to_model(app, x, y));
        // After a miss this code leaves the pick mode on, so the user can click again.
        if (!shell_text_edit_open(app, near, false)) log_printf(doc, "Click a visible, unlocked TEXT or MTEXT entity.");
        return;
    }
    if (outside_active_viewport(app, x, y)) return;
    Vec3 p;
    // Resolved before the one-time snap flag is cleared, so the flag is still set while this point
    // is found. A failed snap keeps it set for the next press.
    cursor_resolve_point(&p, app, x, y);
    if (app->osnap_once_active) {
        if (!app->osnap_result.found) {
            log_printf(doc, "No point found for the selected object snap. Pick again, or Esc to cancel the override.");
            return;
        }
        app->osnap_once_active = 0;
    }
    // Second press of a grip edit: the first stored the entity's index and the grip's number, and
    // this one gives the new position and ends the edit.
    if (app->grip_edit_active) {
        grip_edit(doc, app->grip_edit_entity, app->grip_edit_number, p);
        app->grip_edit_active = 0;
        mark_dirty(app);
        return;
    }
    // Grips answer only while no command or hatch pick is running; otherwise the press is a point
    // for that command.
    if (doc->options.grips && !doc->command_name[0] && !app->hatch_point_pick && !app->hatch_boundary_pick) {
        const Drawing *d = &doc->drawing;
        Vec3 pts[256];
        // In pixels, from the grip's centre. A grip size of 5 gives a reach of 10, and the test is
        // strict: 6 across and 7 down hits, 6 across and 8 down is exactly 10 and misses.
        int32_t reach = doc->options.grip_size + 5;
        for (uint64_t i = 0; i < d->entities.count; ++i) {
            const EntityRecord *e = &d->entities.items[i];
            if (!e->selected) continue;
            // Entities on layers that are off or locked offer no grips. A layer index outside the
            // table skips this test, so such an entity keeps its grips.
            if (e->layer >= 0 && (uint64_t)e->layer < d->layer_count &&
                (!d->layers[e->layer].on || d->layers[e->layer].locked))
                continue;
            uint64_t n = entity_grip_points(d, e, pts, 256);
            // Limits the count to the buffer, so the loops below cannot read past pts or write
            // past order.
            if (n > 256) n = 256;
            // a dimension's text grip is tested first
            uint64_t order[256];
            // For a dimension with five grips the order becomes 3, 0, 1, 2, 4; other entities keep
            // theirs. The first grip within reach wins, not the nearest, so this order decides
            // between grips lying close together.
            uint64_t m = 0;
            if (e->type == ENTITY_DIMENSION && n > 3) order[m++] = 3;
            for (uint64_t k = 0; k < n; ++k)
                if (!(e->type == ENTITY_DIMENSION && n > 3 && k == 3)) order[m++] = k;
            for (uint64_t j = 0; j < m; ++j) {
                ScreenPoint s = model_to_screen(app, pts[order[j]]);
                if (std::hypot(s.x - x, s.y - y) < reach) {
                    app->grip_edit_active = 1;
                    app->grip_edit_entity = i;
                    app->grip_edit_number = order[j];
                    log_printf(doc, "Grip: specify new position; Esc cancels.");
                    mark_dirty(app);
                    return;
                }
            }
        }
    }
    // A window already has its first corner, so this press is the second one.
    if (doc->window_pending) {
        command_selection_click(app, p);
        mark_dirty(app);
        return;
    }
    // Shift+click while idle takes the picked entity, or the window's, out of the selection.
    const bool idle = !doc->command_name[0];
    // Set before the point is passed on, so that it is in place when the selection is made.
    if (idle) doc->selection_remove = (SDL_GetModState() & KMOD_SHIFT) ? 1 : 0;
    command_point_input(doc, p);
    // If the press started a window, the removal setting must last until the second corner, so it
    // is cleared only when none is pending. Clearing window_from_press lets the release finish the
    // window only after a real drag.
    if (doc->window_pending) app->ui.shell.window_from_press = 0;
    else if (idle) doc->selection_remove = 0;
    mark_dirty(app);
}

// A press inside the menu but on no row does nothing. One outside closes the menu and is used up,
// so it does not also act on what lies beneath.
void ctx_press(Application *app, int32_t x, int32_t y)
{
    int32_t row = ctxmenu_hit(app, x, y);
    if (row >= 0) {
        ctxmenu_activate(app, row);
    } else if (!rect_has(ctxmenu_rect(app), x, y)) {
        app->ui.menu.ctx_open = 0;
        mark_dirty(app);
    }
}

}  // namespace

// Passes a press down from the topmost element to the drawing view, stopping at the first taker. A
// release has one use here: to finish a selection window drawn by dragging.
void shell_click(Application *app, int32_t x, int32_t y, bool pressed)
{
    Document *doc = &app->active_document;
    MenuState *m = &app->ui.menu;
    bool dialog = app->dialog_id != 0, file_dialog = app->ui.file_dialog_open != 0;
    if (!pressed) {
        if (m->dropdown_kind || dialog || file_dialog) return;
        // Without enough movement the flag is 0 and the window stays open, so the second corner
        // may also be given by another press.
        if (doc->window_pending && app->ui.shell.window_from_press) {
            command_selection_click(app, screen_to_workplane(app, x, y));
            app->ui.shell.window_from_press = 0;
            mark_dirty(app);
        }
        return;
    }
    if (m->ctx_open) {
        ctx_press(app, x, y);
        return;
    }
    if (!dialog && !file_dialog && app->open_menu < 0 && toolbar_click(app, x, y)) return;
    if (!dialog && !file_dialog && layout_selector_click(app, x, y)) return;
    if (scrollbar_click(app, x, y)) return;
    if (m->dropdown_kind) {
        // While a property-bar list is open, the press goes no further than the two bars.
        if (!toolbar_click(app, x, y)) propbar_click(app, x, y);
        return;
    }
    if (app->open_menu >= 0 && !dialog) {
        if (file_dialog) filedlg_click(app, x, y, app->ui.last_clicks);
        else menus_click(app, x, y);
        return;
    }
    if (dialog) {
        if (app->dialog_id == kDialogUnsaved) unsaved_dialog_click(app, x, y);
        else if (dialog_hooks()) dialog_hooks()->press(app, x, y);
        mark_dirty(app);
        return;
    }
    if (file_dialog) {
        filedlg_click(app, x, y, app->ui.last_clicks);
        return;
    }
    if (y < kShellMenuBarHeight) {
        menus_click(app, x, y);
        return;
    }
    if (y < kShellViewTop) {
        if (!toolbar_click(app, x, y)) propbar_click(app, x, y);
        return;
    }
    // Anything below the drawing view that was not taken above is ignored.
    if (y > doc->view_height + kShellViewTop - 1) return;
    if (!shell_in_view(app, x, y)) return;
    view_press(app, x, y);
}

// Handles what depends on press and release as a pair, such as drags and mouse capture, then
// leaves the rest to shell_click.
void shell_mouse_button(Application *app, int32_t x, int32_t y, bool pressed, int32_t clicks)
{
    MenuState *m = &app->ui.menu;
    if (m->ctx_open) {
        // The release is swallowed while the menu is open, including that of the press that left
        // it open.
        if (pressed) ctx_press(app, x, y);
        return;
    }
    if (orbit_gizmo_mouse(app, x, y, pressed)) {
        mark_dirty(app);
        return;
    }
    // A module progress box takes every press and release while it is shown.
    if (shell_module_shown(app) & kModuleShownProgress) {
        if (pressed && g_shell_module_hooks.click) g_shell_module_hooks.click(app, x, y);
        mark_dirty(app);
        return;
    }
    if (!pressed && module_form_ui(app) && g_shell_module_hooks.release(app, x, y)) {
        mark_dirty(app);
        return;
    }
    DialogState *ds = &app->ui.dialog;
    if (!pressed) {
        // The releases below end one drag each and return, so letting go of a scroll bar or a
        // dialog cannot also place a window's corner.
        if (app->ui.text_view.selecting) {
            app->ui.text_view.selecting = 0;
            SDL_CaptureMouse(SDL_FALSE);
            return;
        }
        if (dialog_hooks()) dialog_hooks()->release(app);
        if (ds->drag_active) {
            ds->drag_active = 0;
            SDL_CaptureMouse(SDL_FALSE);
            return;
        }
        ScrollRegionRegistry *reg = &app->ui.scroll_regions;
        if (reg->dragging) {
            reg->dragging = 0;
            SDL_CaptureMouse(SDL_FALSE);
            return;
        }
        shell_click(app, x, y, false);
        return;
    }
    // Stored before shell_click runs, because the file dialog's clicks read it from there.
    app->ui.last_clicks = clicks;
    if (app->open_menu < 0 && app->dialog_id == 0 && g_shell_module_hooks.click && g_shell_module_hooks.click(app, x, y)) {
        mark_dirty(app);
        return;
    }
    if (ds->drag_active) return;
    if (app->ui.file_dialog_open) {
        // the title band moves the file dialog
        FileDialogLayout l = filedlg_layout(app);
        // Leaves out a border of 5 pixels and the right 44. With l.x 100 and l.w 600 the band runs
        // from x 106 to 655.
        if (x > l.x + 5 && x < l.x + l.w - 44 && y > l.y + 5 && y <= l.y + 33) {
            ds->drag_active = 1;
            ds->drag_slot = kFileDialogSlot;
            // The distance from the dialog's corner to the pointer; keeping it constant stops the
            // dialog from jumping when the drag begins.
            ds->drag_grab_x = x - l.x;
            ds->drag_grab_y = y - l.y;
            SDL_CaptureMouse(SDL_TRUE);
            return;
        }
    }
    if (text_view_press(app, x, y, (SDL_GetModState() & KMOD_SHIFT) != 0, clicks)) {
        mark_dirty(app);
        return;
    }
    if (app->active_document.options.button_feedback) ui_press_record(app, x, y, SDL_GetTicks());
    if (clicks > 1 && app->dialog_id == 0 && !app->ui.file_dialog_open && double_click(app, x, y)) return;
    // These are compared after the press. If it opened or closed a dialog, the same press must not
    // also land in a text field of what is now shown.
    int32_t dialog_before = app->dialog_id;
    uint8_t file_dialog_before = app->ui.file_dialog_open;
    char *focused_before = app->ui.text_fields.focused;
    shell_click(app, x, y, true);
    if (app->dialog_id != dialog_before || app->ui.file_dialog_open != file_dialog_before) return;
    // A double-click selects the whole text only if the field already had the focus before this
    // press.
    if (field_click(app, x, y, (SDL_GetModState() & KMOD_SHIFT) != 0) && clicks > 1 &&
        app->ui.text_fields.focused == focused_before && focused_before)
        field_select_all(app);
}

// The right button stands for Enter whenever something can be finished or acted on: a running
// command, a pick or a selection. When idle with nothing selected it opens the context menu;
// otherwise Shift is needed for that.
void shell_right_press(Application *app, int32_t x, int32_t y, bool shift)
{
    Document *doc = &app->active_document;
    MenuState *m = &app->ui.menu;
    if (m->dropdown_kind) {
        m->dropdown_kind = 0;
        app->ui.scroll_regions.count = 0;
        mark_dirty(app);
        return;
    }
    if (!shell_in_view(app, x, y) || app->dialog_id != 0 || app->ui.file_dialog_open) return;
    bool pick_mode = app->hatch_point_pick || app->hatch_boundary_pick || app->array_centre_pick || app->text_edit_pick;
    bool running = doc->command_name[0] != 0;
    bool selected = false;
    for (uint64_t i = 0; i < doc->drawing.entities.count && !selected; ++i)
        selected = doc->drawing.entities.items[i].selected != 0;
    if (!running && !pick_mode && !selected) {
        ctxmenu_open(app, x, y, false);
        return;
    }
    if (!shift) {
        // Goes through shell_key rather than straight to shell_submit, so steps that come before
        // Enter, such as returning from a hatch pick to its dialog, apply here too.
        shell_key(app, SDLK_RETURN, 0, false);
        return;
    }
    // The last argument is true for a command or pick in progress and false when there is only a
    // selection.
    ctxmenu_open(app, x, y, running || pick_mode);
}

// Only the active document can have the keyboard, and only with a renderer present and no dialog
// over the view.
bool view_has_keyboard(const Application *app, const Document *document)
{
    return app->renderer && document == &app->active_document && app->dialog_id == 0 && !app->ui.file_dialog_open;
}

void shell_event(Application *app, const SDL_Event *ev)
{
    Document *doc = &app->active_document;
    switch (ev->type) {
    case SDL_QUIT:
        // A further quit request is ignored while a question to the user is still open.
        if (confirm_pending(app) || app->save_prompt_pending) break;
        ui_command(app, "EXIT");
        break;
    case SDL_WINDOWEVENT:
        app_window_event(app, ev, window_resized);
        break;
    case SDL_KEYDOWN:
        // Reset on both sides of the call, so neither an older key nor this one affects the redraw
        // decision of another.
        app->ui.shell.key_kept_view = 0;
        shell_key(app, ev->key.keysym.sym, ev->key.keysym.mod, ev->key.repeat != 0);
        if (!app->ui.shell.key_kept_view) mark_dirty(app);
        app->ui.shell.key_kept_view = 0;
        break;
    case SDL_TEXTINPUT:
        if (module_form_ui(app) && g_shell_module_hooks.text(app, ev->text.text)) {
            mark_dirty(app);
            break;
        }
        // These dialogs and open menus take no typed text. The swallow mark is cleared along with
        // it, or it would remain and cost the user a later space.
        if (app->dialog_id == kDialogUnsaved || app->dialog_id == 15 || app->dialog_id == 25 || app->open_menu >= 0) {
            app->ui.dialog.swallow_space = 0;
            break;
        }
        text_input(app, ev->text.text);
        break;
    case SDL_MOUSEMOTION: {
        // Measured against the stored position, so it has to come before that is updated. The
        // chain below then gives the movement to the first active drag or open element only.
        int32_t dx = ev->motion.x - app->mouse_x, dy = ev->motion.y - app->mouse_y;
        app->mouse_x = ev->motion.x;
        app->mouse_y = ev->motion.y;
        app->mouse_inside = 1;
        // An event without relative movement does not count as the user having moved the pointer.
        if (ev->motion.xrel || ev->motion.yrel) app->ui.shell.pointer_seen = 1;
        if (app->ui.text_view.selecting && (ev->motion.state & SDL_BUTTON_LMASK)) {
            text_view_drag(app, ev->motion.x, ev->motion.y);
            mark_dirty(app);
        } else if (app->dialog_id != 0 && dialog_hooks() &&
            dialog_hooks()->motion(app, ev->motion.x, ev->motion.y, (ev->motion.state & SDL_BUTTON_LMASK) != 0)) {
            mark_dirty(app);
        } else if ((ev->motion.state & SDL_BUTTON_LMASK) && module_form_ui(app) && g_shell_module_hooks.motion) {
            g_shell_module_hooks.motion(app, ev->motion.x, ev->motion.y);
            mark_dirty(app);
        } else if (app->ui.dialog.drag_active && app->ui.file_dialog_open) {
            // The file dialog's corner follows the pointer, kept on the window; the offset from
            // the centred place is what stays for the run.
            DialogState *ds = &app->ui.dialog;
            bool same = ds->drag_slot == (app->ui.file_dialog_open ? kFileDialogSlot : app->dialog_id);
            // Ends the drag if the button is found to be up, as when its release was never
            // received.
            if (!(ev->motion.state & SDL_BUTTON_LMASK) || !same || ds->drag_slot != kFileDialogSlot) {
                ds->drag_active = 0;
                SDL_CaptureMouse(SDL_FALSE);
            } else {
                FileDialogLayout l = filedlg_layout(app);
                int32_t W = app->window_width, H = app->window_height;
                int32_t x = ev->motion.x - ds->drag_grab_x, y = ev->motion.y - ds->drag_grab_y;
                // Window width 1000 and dialog width 600 allow x from 0 to 400. If the window is
                // only 500 wide both limits are -100, which pins the dialog's right edge to the
                // window's.
                int32_t hi = W - l.w, lo = hi < 0 ? hi : 0;
                if (hi < lo) hi = lo;
                if (x > hi) x = hi;
                if (x < lo) x = lo;
                // Keeps at least the top 40 pixels in the window, so the title band can be grabbed
                // again. The test against 0 comes last and wins in a very low window.
                if (y > H - 40) y = H - 40;
                if (y < 0) y = 0;
                // With widths 1000 and 600 the centred x is 200, so a dialog dragged to 250 stores
                // 50.
                ds->drag_offset[kFileDialogSlot].dx = x - (W - l.w) / 2;
                ds->drag_offset[kFileDialogSlot].dy = y - (H - l.h) / 2;
            }
        } else if (app->ui.scroll_regions.dragging) {
            scrollbar_drag(app, ev->motion.y);
        } else if (app->ui.gizmo.dragging) {
            if (ev->motion.state & SDL_BUTTON_LMASK) orbit_gizmo_motion(app, ev->motion.x, ev->motion.y, dx, dy);
        } else if (app->ui.menu.ctx_open) {
            ctxmenu_hit(app, ev->motion.x, ev->motion.y);
        } else if (app->open_menu >= 0) {
            menus_motion(app, ev->motion.x, ev->motion.y);
        } else if (app->pan_active) {
            doc->pan_x += ev->motion.xrel;
            // Subtracted because pan_y grows upward while the mouse's y grows downward.
            doc->pan_y -= ev->motion.yrel;
            // The kept view moves with it; only the uncovered strips are drawn.
            app->ui.shell.view_panned = 1;
        } else if (app->orbit_active) {
            view_orbit(doc, 0.35 * ev->motion.xrel, -0.35 * ev->motion.yrel, app->orbit_pivot);
            mark_dirty(app);
        } else if (doc->window_pending && (ev->motion.state & SDL_BUTTON_LMASK) && (std::abs(dx) + std::abs(dy)) > 0) {
            // Adds up the path travelled since the press, not the distance from its start: 3
            // pixels out and 3 back make 6, which is over 5 and counts as a drag.
            app->ui.shell.drag_distance += std::abs(dx) + std::abs(dy);
            if (app->ui.shell.drag_distance > 5) app->ui.shell.window_from_press = 1;
        }
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        app->ui.shell.pointer_seen = 1;
        if (ev->button.button == SDL_BUTTON_LEFT) {
            app->ui.shell.drag_distance = 0;
            shell_mouse_button(app, ev->button.x, ev->button.y, true, ev->button.clicks);
        } else if (ev->button.button == SDL_BUTTON_MIDDLE && shell_in_view(app, ev->button.x, ev->button.y) &&
                   app->dialog_id == 0 && !app->ui.file_dialog_open) {
            if ((SDL_GetModState() & KMOD_SHIFT) || app->orbit_mode) {
                app->orbit_active = 1;
                // Fixed at the press, so the centre of rotation stays put for the whole drag.
                app->orbit_pivot = drawing_extents_center(&doc->drawing);
            } else {
                app->pan_active = 1;
            }
            // Capture keeps the movement and the release coming when the pointer leaves the
            // window. The middle button's release and Esc both give it up.
            SDL_CaptureMouse(SDL_TRUE);
        } else if (ev->button.button == SDL_BUTTON_RIGHT) {
            shell_right_press(app, ev->button.x, ev->button.y, (SDL_GetModState() & KMOD_SHIFT) != 0);
        }
        mark_dirty(app);
        break;
    case SDL_MOUSEBUTTONUP:
        if (ev->button.button == SDL_BUTTON_LEFT) {
            shell_mouse_button(app, ev->button.x, ev->button.y, false, ev->button.clicks);
        } else if (ev->button.button == SDL_BUTTON_MIDDLE) {
            // A pan drawn in fast mode is drawn again in full; a moved whole view needs nothing.
            ShellState *sh = &app->ui.shell;
            if (app->orbit_active || (app->pan_active && !(sh->view_movable && !sh->view_fast))) mark_dirty(app);
            app->pan_active = app->orbit_active = 0;
            SDL_CaptureMouse(SDL_FALSE);
        }
        break;
    case SDL_MOUSEWHEEL:
        if (module_form_ui(app) && g_shell_module_hooks.wheel &&
            g_shell_module_hooks.wheel(app, app->mouse_x, app->mouse_y, ev->wheel.y)) {
            mark_dirty(app);
            break;
        }
        if (layout_selector_wheel(app, app->mouse_x, app->mouse_y, ev->wheel.y)) break;
        if (scrollbar_wheel(app, app->mouse_x, app->mouse_y, ev->wheel.y)) break;
        if (app->ui.menu.dropdown_kind && ev->wheel.y != 0) {
            // One wheel event may carry several notches; each becomes one key press.
            for (int32_t k = 0; k < std::abs(ev->wheel.y); ++k) propbar_dropdown_key(app, ev->wheel.y > 0 ? SDLK_UP : SDLK_DOWN);
            break;
        }
        // An open dialog gets each notch as Up or Down; Boundary Hatch and the Plot Style Manager
        // scroll their lists through their scroll regions only.
        if (app->dialog_id != 0) {
            if (ev->wheel.y != 0 && app->dialog_id != kDialogUnsaved && app->dialog_id != kDialogHatchId &&
                app->dialog_id != kDialogPlotStyleId && dialog_hooks() && dialog_hooks()->key) {
                // The dialog is tested again on each round, because a key may close it and the
                // remaining notches must then go nowhere.
                for (int32_t k = 0; k < std::abs(ev->wheel.y) && app->dialog_id != 0; ++k)
                    dialog_hooks()->key(app, ev->wheel.y > 0 ? SDLK_UP : SDLK_DOWN, 0);
                mark_dirty(app);
            }
            break;
        }
        if (shell_in_view(app, app->mouse_x, app->mouse_y) && ev->wheel.y != 0)
            view_zoom_at_cursor(app, app->mouse_x, app->mouse_y, ev->wheel.y);
        break;
    case SDL_DROPFILE:
        if (ev->drop.file) {
            char line[kDropLineSize];
            // snprintf returns the full length needed, so a result of 2064 or more means the path
            // was cut. "OPEN " takes 5 bytes, so a path of 2058 bytes fits and one of 2059 is
            // refused. A negative result becomes huge in the cast and is refused too.
            if ((size_t)snprintf(line, sizeof line, "OPEN %s", ev->drop.file) >= sizeof line)
                log_printf(doc, "The dropped file's path is too long to open.");
            else
                ui_command(app, line);
        }
        // SDL hands the string over to the receiver of the event, so it is freed on each path,
        // once the command has used its copy; a null pointer is allowed.
        SDL_free(ev->drop.file);
        break;
    default:
        break;
    }
}
