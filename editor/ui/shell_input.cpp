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
#include "ui/shell.h"
#include "ui/text_field.h"
#include "ui/widgets.h"
#include "view/osnap.h"
#include "view/view_coords.h"

namespace {

constexpr size_t kDropLineSize = 2064;  // "OPEN " and the dropped path: at most 2,063 bytes

bool is(const Document *doc, const char *name)
{
    return strcmp(doc->command_name, name) == 0;
}

void mark_dirty(Application *app)
{
    app->view_dirty = 1;
}

// Deletes the last UTF-8 character of the text.
void drop_last_char(char *s)
{
    size_t n = strlen(s);
    if (!n) return;
    --n;
    while (n > 0 && ((uint8_t)s[n] & 0xC0) == 0x80) --n;
    s[n] = 0;
}

void history_recall(Application *app, int32_t dir)
{
    CommandHistory *h = &app->ui.history;
    Document *doc = &app->active_document;
    if (h->index >= h->count) str_copy_bounded(h->pending, sizeof h->pending, doc->command_line);
    h->index += dir;
    if (h->index < 0) h->index = 0;
    if (h->index > h->count) h->index = h->count;
    str_copy_bounded(doc->command_line, sizeof doc->command_line,
                     h->index == h->count ? h->pending : h->lines[h->index]);
    interface_state_forget_owners(&app->ui);
}

bool space_is_text(const Document *doc)
{
    return ((is(doc, "TEXT") || is(doc, "MTEXT")) && doc->command_step == 3) || is(doc, "DDEDIT") ||
           command_waits_free_text(doc) || (is(doc, "QLEADER") && doc->command_step == 2);
}

void escape_everything(Application *app)
{
    Document *doc = &app->active_document;
    ScrollRegionRegistry *reg = &app->ui.scroll_regions;
    reg->dragging = 0;
    app->pan_active = app->orbit_active = 0;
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

struct CtrlShortcut {
    SDL_Keycode key;
    const char *command;
};

const CtrlShortcut kShortcuts[] = {{SDLK_n, "NEW"},       {SDLK_o, "@OPEN"},    {SDLK_p, "PAGESETUP"},
                                   {SDLK_z, "UNDO"},      {SDLK_y, "REDO"},     {SDLK_r, "REDO"},
                                   {SDLK_c, "COPYCLIP"},  {SDLK_v, "PASTECLIP"}, {SDLK_a, "SELECT ALL"}};

}  // namespace

void history_add(Application *app, const char *line)
{
    CommandHistory *h = &app->ui.history;
    if (h->count > 0 && strcmp(h->lines[h->count - 1], line) == 0) {
        h->index = h->count;
        h->pending[0] = 0;
        return;
    }
    if (h->count == kHistoryLines) {
        memmove(h->lines[0], h->lines[1], sizeof h->lines[0] * (kHistoryLines - 1));
        --h->count;
    }
    str_copy_bounded(h->lines[h->count++], sizeof h->lines[0], line);
    h->index = h->count;
    h->pending[0] = 0;
}

void shell_submit(Application *app)
{
    Document *doc = &app->active_document;
    char line[kCommandLineSize];
    str_copy_bounded(line, sizeof line, doc->command_line);
    doc->command_line[0] = 0;
    interface_state_forget_owners(&app->ui);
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
            for (size_t i = 0; i <= n; ++i) {
                upper[i] = (char)toupper((unsigned char)line[i]);
                if (line[i] == ' ') blank = true;
            }
            static const char *const kDialogWords[] = {"LA", "LAYER", "ST", "STYLE", "D", "DIMSTYLE"};
            bool word = false;
            for (const char *w : kDialogWords)
                if (!blank && strcmp(upper, w) == 0) word = true;
            ui_command(app, word ? upper : line);
        }
    }
    if (!app->save_prompt_pending) shell_tick(app);
    mark_dirty(app);
}

void shell_key(Application *app, int32_t key, uint16_t mod, bool repeat)
{
    Document *doc = &app->active_document;
    bool ctrl = (mod & KMOD_CTRL) != 0, shift = (mod & KMOD_SHIFT) != 0, alt = (mod & KMOD_ALT) != 0;
    bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
    // 1. orbit drag
    if (app->orbit_active && key == SDLK_ESCAPE) {
        app->orbit_active = 0;
        SDL_CaptureMouse(SDL_FALSE);
        return;
    }
    // 3. Esc with a point modifier or a one-point snap pending
    if (key == SDLK_ESCAPE && app->dialog_id == 0) {
        if (doc->point_modifier_depth > 0) {
            point_modifier_pop(doc);
            return;
        }
        if (app->osnap_once_active) {
            app->osnap_once_active = 0;
            return;
        }
    }
    // 5. drawing aids and the window
    if (!repeat) {
        const char *word = key == SDLK_F3 ? "OSNAP" : key == SDLK_F7 ? "GRID" : key == SDLK_F8 ? "ORTHO"
                                                                  : key == SDLK_F9 ? "SNAP"
                                                                                   : nullptr;
        if (word) {
            command_transparent_setting(doc, word);
            Vec3 p;
            cursor_resolve_point(&p, app, app->mouse_x, app->mouse_y);
            doc->step_points[3] = p;
            mark_dirty(app);
            return;
        }
        if (key == SDLK_F11) {
            bool on = app->window &&
                      (SDL_GetWindowFlags(app->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
            window_set_fullscreen(app, !on);
            return;
        }
    } else if (key == SDLK_F3 || key == SDLK_F7 || key == SDLK_F8 || key == SDLK_F9 || key == SDLK_F11) {
        return;
    }
    // 9. dialog open
    if (app->dialog_id == kDialogUnsaved) {
        unsaved_dialog_key(app, key, mod);
        return;
    }
    if (app->dialog_id != 0) {
        // Dialogs without their own key handling yet close on Esc.
        if (key == SDLK_ESCAPE) {
            app->dialog_id = 0;
            ui_registries_reset(app);
            mark_dirty(app);
        }
        return;
    }
    // 11. history
    CommandHistory *h = &app->ui.history;
    if ((key == SDLK_UP || key == SDLK_DOWN) && app->open_menu < 0 && h->count > 0) {
        history_recall(app, key == SDLK_UP ? -1 : 1);
        return;
    }
    // 12. Ctrl held
    if (ctrl) {
        if (key == SDLK_q) {
            if (!repeat) ui_command(app, "CLOSE");
            return;
        }
        if (key == SDLK_LEFT || key == SDLK_RIGHT) {
            document_tab_switch(app, app->active_index + (key == SDLK_LEFT ? -1 : 1));
            return;
        }
        if (app->open_menu >= 0) menus_close(app);
    }
    // 13. Alt with a letter opens the menu of its mnemonic
    if (alt && key >= SDLK_a && key <= SDLK_z) {
        const char *mnemonics = "feviotdnmwh";
        const char *at = strchr(mnemonics, (char)key);
        if (at) {
            char msg[256];
            alias_table_load(&app->alias_editor_table, doc->alias_path, msg, sizeof msg);
            menu_open_title(app, (int32_t)(at - mnemonics), true);
            return;
        }
    }
    // 14. pull-down open
    if (app->open_menu >= 0 && menus_key(app, key, mod)) return;
    // 15. the command line's editing keys
    if (field_edit_key(app, key, mod)) {
        app->ui.dialog.status[0] = 0;
        return;
    }
    // 16. Esc cancels
    if (key == SDLK_ESCAPE) {
        escape_everything(app);
        return;
    }
    // 17. Ctrl shortcuts
    if (ctrl) {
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
    if (key == SDLK_DELETE && !doc->command_line[0]) {
        ui_command(app, "ERASE");
        return;
    }
    if (key == SDLK_BACKSPACE) {
        drop_last_char(doc->command_line);
        return;
    }
    // 19. Space as Enter
    if (key == SDLK_SPACE) {
        if (space_is_text(doc) || (mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI))) return;
        app->ui.dialog.swallow_space = 1;
        enter = true;
    }
    if (enter) shell_submit(app);
}

void shell_mouse_button(Application *app, int32_t x, int32_t y, bool pressed, int32_t clicks)
{
    (void)clicks;
    Document *doc = &app->active_document;
    if (!pressed) {
        ScrollRegionRegistry *reg = &app->ui.scroll_regions;
        if (reg->dragging) {
            reg->dragging = 0;
            SDL_CaptureMouse(SDL_FALSE);
            return;
        }
        if (app->dialog_id || app->ui.file_dialog_open) return;
        if (doc->window_pending && app->ui.shell.window_from_press) {
            command_selection_click(app, screen_to_workplane(app, x, y));
            app->ui.shell.window_from_press = 0;
            mark_dirty(app);
        }
        return;
    }
    if (doc->options.button_feedback) ui_press_record(app, x, y, SDL_GetTicks());
    int32_t dialog_before = app->dialog_id;
    // scroll regions
    if (scrollbar_click(app, x, y)) return;
    // pull-down menus and the menu bar
    if (app->dialog_id == 0 && (app->open_menu >= 0 || y < kShellMenuBarHeight)) {
        if (menus_click(app, x, y)) return;
    }
    if (app->dialog_id == kDialogUnsaved) {
        unsaved_dialog_click(app, x, y);
        return;
    }
    if (app->dialog_id != 0) return;
    if (y < kShellViewTop) return;  // toolbar strip: its buttons come with the toolbar
    if (y > doc->view_height + kShellViewTop - 1) {
        if (app->dialog_id == dialog_before) field_click(app, x, y, (SDL_GetModState() & KMOD_SHIFT) != 0);
        return;
    }
    if (!shell_in_view(app, x, y)) return;
    Vec3 p;
    cursor_resolve_point(&p, app, x, y);
    if (app->osnap_once_active) {
        if (!app->osnap_result.found) {
            log_printf(doc, "No point found for the selected object snap. Pick again, or Esc to cancel the override.");
            return;
        }
        app->osnap_once_active = 0;
    }
    if (app->grip_edit_active) {
        grip_edit(doc, app->grip_edit_entity, app->grip_edit_number, p);
        app->grip_edit_active = 0;
        mark_dirty(app);
        return;
    }
    if (doc->options.grips && !doc->command_name[0]) {
        const Drawing *d = &doc->drawing;
        Vec3 pts[256];
        int32_t reach = doc->options.grip_size + 5;
        for (uint64_t i = 0; i < d->entities.count; ++i) {
            const EntityRecord *e = &d->entities.items[i];
            if (!e->selected) continue;
            if (e->layer >= 0 && (uint64_t)e->layer < d->layer_count &&
                (!d->layers[e->layer].on || d->layers[e->layer].locked))
                continue;
            uint64_t n = entity_grip_points(d, e, pts, 256);
            for (uint64_t k = 0; k < n && k < 256; ++k) {
                ScreenPoint s = model_to_screen(app, pts[k]);
                if (std::hypot(s.x - x, s.y - y) < reach) {
                    app->grip_edit_active = 1;
                    app->grip_edit_entity = i;
                    app->grip_edit_number = k;
                    log_printf(doc, "Grip: specify new position; Esc cancels.");
                    mark_dirty(app);
                    return;
                }
            }
        }
    }
    if (doc->window_pending) {
        command_selection_click(app, p);
        mark_dirty(app);
        return;
    }
    command_point_input(doc, p);
    if (doc->window_pending) app->ui.shell.window_from_press = 0;
    mark_dirty(app);
}

void shell_event(Application *app, const SDL_Event *ev)
{
    Document *doc = &app->active_document;
    switch (ev->type) {
    case SDL_QUIT:
        if (confirm_pending(app) || app->save_prompt_pending) break;
        ui_command(app, "EXIT");
        break;
    case SDL_WINDOWEVENT:
        switch (ev->window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_LEAVE:
            app->mouse_inside = 0;
            break;
        case SDL_WINDOWEVENT_ENTER:
            app->mouse_inside = SDL_GetMouseFocus() == app->window;
            SDL_GetMouseState(&app->mouse_x, &app->mouse_y);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            app->mouse_inside = SDL_GetMouseFocus() == app->window;
            SDL_GetMouseState(&app->mouse_x, &app->mouse_y);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            window_resized(app);
            break;
        default:
            mark_dirty(app);
            break;
        }
        break;
    case SDL_KEYDOWN:
        shell_key(app, ev->key.keysym.sym, ev->key.keysym.mod, ev->key.repeat != 0);
        mark_dirty(app);
        break;
    case SDL_TEXTINPUT:
        if (app->dialog_id == kDialogUnsaved || app->dialog_id == 15 || app->dialog_id == 25 || app->open_menu >= 0) {
            app->ui.dialog.swallow_space = 0;
            break;
        }
        text_input(app, ev->text.text);
        break;
    case SDL_MOUSEMOTION: {
        int32_t dx = ev->motion.x - app->mouse_x, dy = ev->motion.y - app->mouse_y;
        app->mouse_x = ev->motion.x;
        app->mouse_y = ev->motion.y;
        app->mouse_inside = 1;
        if (ev->motion.xrel || ev->motion.yrel) app->ui.shell.pointer_seen = 1;
        if (app->ui.scroll_regions.dragging) {
            scrollbar_drag(app, ev->motion.y);
        } else if (app->open_menu >= 0) {
            menus_motion(app, ev->motion.x, ev->motion.y);
        } else if (app->pan_active) {
            doc->pan_x += ev->motion.xrel;
            doc->pan_y -= ev->motion.yrel;
            mark_dirty(app);
        } else if (app->orbit_active) {
            view_orbit(doc, 0.35 * ev->motion.xrel, -0.35 * ev->motion.yrel, app->orbit_pivot);
            mark_dirty(app);
        } else if (doc->window_pending && (ev->motion.state & SDL_BUTTON_LMASK) && (std::abs(dx) + std::abs(dy)) > 0) {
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
                app->orbit_pivot = drawing_extents_center(&doc->drawing);
            } else {
                app->pan_active = 1;
            }
            SDL_CaptureMouse(SDL_TRUE);
        } else if (ev->button.button == SDL_BUTTON_RIGHT && shell_in_view(app, ev->button.x, ev->button.y) &&
                   app->dialog_id == 0 && !app->ui.file_dialog_open) {
            if (!(SDL_GetModState() & KMOD_SHIFT)) shell_key(app, SDLK_RETURN, 0, false);
        }
        mark_dirty(app);
        break;
    case SDL_MOUSEBUTTONUP:
        if (ev->button.button == SDL_BUTTON_LEFT) {
            shell_mouse_button(app, ev->button.x, ev->button.y, false, ev->button.clicks);
        } else if (ev->button.button == SDL_BUTTON_MIDDLE) {
            if (app->pan_active || app->orbit_active) mark_dirty(app);
            app->pan_active = app->orbit_active = 0;
            SDL_CaptureMouse(SDL_FALSE);
        }
        break;
    case SDL_MOUSEWHEEL:
        if (scrollbar_wheel(app, app->mouse_x, app->mouse_y, ev->wheel.y)) break;
        if (app->dialog_id == 0 && shell_in_view(app, app->mouse_x, app->mouse_y) && ev->wheel.y != 0)
            view_zoom_at_cursor(app, app->mouse_x, app->mouse_y, ev->wheel.y);
        break;
    case SDL_DROPFILE:
        if (ev->drop.file) {
            char line[kDropLineSize];
            if ((size_t)snprintf(line, sizeof line, "OPEN %s", ev->drop.file) >= sizeof line)
                log_printf(doc, "The dropped file's path is too long to open.");
            else
                ui_command(app, line);
        }
        SDL_free(ev->drop.file);
        break;
    default:
        break;
    }
}
