// The right-button context menu: object snaps and point helpers during a command, edit commands
// for a selection, clipboard, undo and zoom when idle.
#include <SDL.h>

#include <cstring>

#include "app/command_line.h"
#include "app/document.h"
#include "app/message_log.h"
#include "ui/shell.h"
#include "ui/ui_text.h"
#include "ui/widgets.h"
#include "view/canvas.h"

namespace {

// Builds, places, draws and runs the right-button menu from three fixed row tables. ctxmenu_open
// stores the position and the command-mode flag; the row count, rectangle, hit test, drawing and
// activation then all derive from variant(), which picks the table. The flag is fixed at opening,
// but the selection is read afresh on each call, so the row set follows the selection while the
// menu is open. Mouse and keyboard share ctx_hot, where -1 means no row, and activation goes
// through ctxmenu_item_enabled first.
constexpr int32_t kCtxWidth = 272;

// Row order is behaviour: ctxmenu_activate runs rows 0 to 3 as text, turns rows 4 to 12 into snap
// bits 0 to 8, and sends rows 13 and 14 as keys. Inserting a row shifts all of these.
const MenuRow kCommandRows[] = {
    {"From", "FROM"},           {"Mid between two points", "M2P"}, {"Point filter .x", ".X"},
    {"Point filter .y", ".Y"},  {"Endpoint", ""},                  {"Midpoint", ""},
    {"Center", ""},             {"Quadrant", ""},                  {"Insertion", ""},
    {"Intersection", ""},       {"Perpendicular", ""},             {"Tangent", ""},
    {"Nearest", ""},            {"Enter", ""},                     {"Cancel", ""},
};

const MenuRow kIdleRows[] = {
    {"Copy", "COPYCLIP"}, {"Copy with base point", "COPYBASE"}, {"Paste", "PASTECLIP"}, {"Undo", "UNDO"},
    {"Redo", "REDO"},     {"Zoom Window", "ZOOM W"},            {"Zoom Extents", "ZOOM E"}, {"Options", "OPTIONS"},
};

// The empty eighth entry holds the place of the separator, so that the idle rows follow from row 8
// on.
const MenuRow kSelectionRows[] = {
    {"Copy", "COPY"},   {"Move", "MOVE"},   {"Rotate", "ROTATE"}, {"Scale", "SCALE"}, {"Mirror", "MIRROR"},
    {"Erase", "ERASE"}, {"Explode", "EXPLODE"}, {"", ""},
};

bool any_selected(const Document *doc)
{
    for (uint64_t i = 0; i < doc->drawing.entities.count; ++i)
        if (doc->drawing.entities.items[i].selected) return true;
    return false;
}

int32_t variant(const Application *app)
{
    if (app->ui.menu.ctx_command_mode) return 0;
    return any_selected(&app->active_document) ? 1 : 2;
}

// Does no range check; callers must pass a row below ctxmenu_row_count.
MenuRow row_of(const Application *app, int32_t row)
{
    switch (variant(app)) {
    case 0:
        return kCommandRows[row];
    case 1:
        return row < 8 ? kSelectionRows[row] : kIdleRows[row - 8];
    default:
        return kIdleRows[row];
    }
}

}  // namespace

int32_t ctxmenu_row_count(const Application *app)
{
    int32_t v = variant(app);
    return v == 0 ? 15 : v == 1 ? 16 : 8;
}

UiRect ctxmenu_rect(const Application *app)
{
    const MenuState *m = &app->ui.menu;
    int32_t v = variant(app);
    int32_t rows = ctxmenu_row_count(app);
    // Padding of 4 above and below the rows, 25 per row and 9 for the separator: the selection
    // menu is 8 + 25 * 15 + 9 = 392 high. ctxmenu_hit and ctxmenu_draw repeat these sizes and must
    // agree.
    int32_t h = v == 1 ? 8 + 25 * (rows - 1) + 9 : 8 + 25 * rows;
    return UiRect{m->ctx_x, m->ctx_y, kCtxWidth, h};
}

const char *ctxmenu_label(const Application *app, int32_t row)
{
    if (row < 0 || row >= ctxmenu_row_count(app)) return "";
    return row_of(app, row).label;
}

// Disabled rows are returned and become hot too; drawing leaves them without a highlight and
// activation ignores them. The padding and the separator give -1.
int32_t ctxmenu_hit(Application *app, int32_t x, int32_t y)
{
    UiRect r = ctxmenu_rect(app);
    int32_t hit = -1;
    if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) {
        int32_t ry = r.y + 4;
        int32_t rows = ctxmenu_row_count(app);
        for (int32_t k = 0; k < rows; ++k) {
            bool sep = variant(app) == 1 && k == 7;
            int32_t h = sep ? 9 : 25;
            if (y >= ry && y < ry + h) {
                hit = sep ? -1 : k;
                break;
            }
            ry += h;
        }
    }
    // Redraw only when the hot row changes, not on each mouse move.
    if (hit != app->ui.menu.ctx_hot) {
        app->ui.menu.ctx_hot = hit;
        app->view_dirty = 1;
    }
    return hit;
}

bool ctxmenu_item_enabled(const Application *app, int32_t row)
{
    const Document *doc = &app->active_document;
    int32_t v = variant(app);
    if (row < 0 || row >= ctxmenu_row_count(app)) return false;
    if (v == 0) {
        if (row >= 13) return true;
        return doc->command_name[0] && !doc->selecting_objects && strcmp(doc->command_name, "ZOOM_WINDOW") != 0;
    }
    if (v == 1) {
        if (row < 7) return true;
        if (row == 7) return false;
        // Selection-menu rows 8 to 15 map to idle rows 0 to 7, so row 10 is tested as Paste.
        row -= 8;
    }
    switch (row) {
    case 0:
        return v == 1;
    case 2:
        return doc->clipboard && doc->clipboard->entities.count > 0;
    case 3:
        return doc->undo.undo_count > 0;
    case 4:
        return doc->undo.redo_count > 0;
    default:
        return true;
    }
}

void ctxmenu_activate(Application *app, int32_t row)
{
    if (!ctxmenu_item_enabled(app, row)) return;
    // The row and the variant are read before anything runs, since a command that changes the
    // selection would change what they resolve to.
    MenuRow r = row_of(app, row);
    bool command_variant = variant(app) == 0;
    app->ui.menu.ctx_open = 0;
    app->view_dirty = 1;
    if (!command_variant) {
        ui_command(app, r.command);
        return;
    }
    if (row < 4) {
        command_line_execute(&app->active_document, r.command);
    } else if (row < 13) {
        app->osnap_once_active = 1;
        // Endpoint, row 4, gives 1; Nearest, row 12, gives 256.
        app->osnap_once_modes = 1u << (row - 4);
        log_printf(&app->active_document, "One-point object snap: %s", r.label);
    } else {
        shell_key(app, row == 13 ? SDLK_RETURN : SDLK_ESCAPE, 0, false);
    }
}

void ctxmenu_open(Application *app, int32_t x, int32_t y, bool command_mode)
{
    MenuState *m = &app->ui.menu;
    menus_close(app);
    m->ctx_open = 1;
    m->ctx_hot = -1;
    m->ctx_command_mode = command_mode ? 1 : 0;
    m->ctx_x = x;
    m->ctx_y = y;
    // The height depends on the variant, so ctx_command_mode must be set before this call.
    UiRect r = ctxmenu_rect(app);
    if (r.x + r.w > app->window_width) m->ctx_x = app->window_width - r.w;
    // Keeps the bottom 25 pixels of the window free. In a window 800 high, a 392-high menu opened
    // at 500 moves to 382. The minimum clamps come last, so in a small window the top left corner
    // stays in view.
    if (r.y + r.h >= app->window_height - 25) m->ctx_y = app->window_height - r.h - 26;
    if (m->ctx_x < 0) m->ctx_x = 0;
    if (m->ctx_y < kShellViewTop) m->ctx_y = kShellViewTop;
    app->view_dirty = 1;
}

void ctxmenu_key(Application *app, int32_t key)
{
    MenuState *m = &app->ui.menu;
    if (key == SDLK_ESCAPE) {
        m->ctx_open = 0;
        app->view_dirty = 1;
        return;
    }
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        ctxmenu_activate(app, m->ctx_hot);
        return;
    }
    if (key != SDLK_DOWN && key != SDLK_UP) return;
    int32_t n = ctxmenu_row_count(app);
    int32_t step = key == SDLK_DOWN ? 1 : -1;
    // With no hot row, start just outside the list: Down lands on row 0 and Up on row n - 1.
    int32_t row = m->ctx_hot < 0 ? (step > 0 ? -1 : n) : m->ctx_hot;
    for (int32_t k = 0; k < n; ++k) {
        // Adding n before the second remainder keeps Up from row 0 positive, as % keeps the sign
        // in C++. Disabled rows and the separator are skipped, and n tries bound the search.
        row = ((row + step) % n + n) % n;
        if (ctxmenu_item_enabled(app, row)) {
            m->ctx_hot = row;
            break;
        }
    }
    app->view_dirty = 1;
}

void ctxmenu_draw(Application *app)
{
    if (!app->ui.menu.ctx_open) return;
    UiRect r = ctxmenu_rect(app);
    ui_panel(app, r.x, r.y, r.w, r.h, false);
    int32_t ry = r.y + 4;
    int32_t rows = ctxmenu_row_count(app);
    for (int32_t k = 0; k < rows; ++k) {
        if (variant(app) == 1 && k == 7) {
            canvas_set_colour_value(app, 8);
            canvas_line(app, (float)(r.x + 8), (float)(ry + 3), (float)(r.x + 263), (float)(ry + 3));
            canvas_set_colour_value(app, 7);
            canvas_line(app, (float)(r.x + 8), (float)(ry + 4), (float)(r.x + 263), (float)(ry + 4));
            ry += 9;
            continue;
        }
        bool enabled = ctxmenu_item_enabled(app, k);
        bool hot = enabled && k == app->ui.menu.ctx_hot;
        if (hot) ui_rect_fill(app, r.x + 3, ry, 266, 25, 5);
        ui_text_clip(app, r.x + 10, ry + 5, row_of(app, k).label, !enabled ? 8 : hot ? 7 : 0, 31);
        ry += 25;
    }
}
