// The module host inside the workspace: module menus as menu-bar titles and rows, the progress
// box drawn over the view and its Cancel button, and the test whether a document may show
// module interface right now.
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "app/document.h"
#include "modules/form_animation.h"
#include "modules/form_window.h"
#include "modules/module_forms.h"
#include "modules/module_host.h"
#include "modules/module_shell.h"
#include "ui/shell.h"

namespace {

// Ties module menus, forms, the progress box and the animation view to the shell through a table
// of hooks. The input and drawing hooks look at the active document: an open form takes the event,
// and the progress box gets a turn only when there is no form. The keyboard test reads g_app, so
// it answers false until module_shell_attach has been called. view_build and view_restore share
// one saved animation frame.
Application *g_app;

constexpr int32_t kRowSlots = 4;  // menus open at once: the title and its cascades

// Rows built for one menu level, kept until the slot is reused by another level.
struct RowSlot {
    int32_t id;
    MenuRow rows[128];
    // Rows point at these strings, so they must live as long as the slot; 24 bytes hold the
    // 6-character prefix, an int of up to 11 characters and the terminator.
    char commands[128][24];
};
RowSlot g_slots[kRowSlots];
int32_t g_next_slot;

bool has_keyboard(void *, const Document *doc)
{
    // Module interface is offered for the active document alone, and an open dialog or file dialog
    // takes precedence.
    return g_app && g_app->renderer && doc == &g_app->active_document && g_app->dialog_id == 0 &&
           !g_app->ui.file_dialog_open;
}

int32_t menu_count()
{
    return module_menu_count();
}

const char *menu_title(int32_t index)
{
    const ModuleMenuRecord *m = module_menu_at(index);
    return m ? m->title : nullptr;
}

const MenuRow *menu_rows(int32_t index, int32_t id, int32_t *count)
{
    *count = 0;
    const ModuleMenuNode *node = nullptr;
    if (index >= 0) {
        const ModuleMenuRecord *m = module_menu_at(index);
        node = m ? m->root : nullptr;
    } else {
        node = module_menu_find_item(id);
    }
    if (!node) return nullptr;
    // Titles use negative keys, index 0 giving -1 and index 2 giving -3, which keeps them apart
    // from cascades keyed by their id.
    int32_t key = index >= 0 ? -1 - index : id;
    RowSlot *slot = nullptr;
    for (RowSlot &s : g_slots)
        if (s.id == key) slot = &s;
    // A level already held is rebuilt in its own slot; a new one takes the next slot in turn, so
    // the fifth distinct level overwrites the first.
    if (!slot) {
        slot = &g_slots[g_next_slot];
        g_next_slot = (g_next_slot + 1) % kRowSlots;
    }
    slot->id = key;
    // Rows past 128 are left out, and count reports the number built.
    int32_t n = node->item_count < 128 ? node->item_count : 128;
    for (int32_t i = 0; i < n; ++i) {
        const ModuleMenuItem &item = node->items[i];
        if (item.separator) {
            slot->rows[i] = MenuRow{"", ""};
        } else if (item.submenu) {
            std::snprintf(slot->commands[i], sizeof slot->commands[i], "@KV_M_%d", item.submenu);
            slot->rows[i] = MenuRow{item.label, slot->commands[i]};
        } else {
            slot->rows[i] = MenuRow{item.label, item.command};
        }
    }
    *count = n;
    return slot->rows;
}

void draw(Application *app)
{
    Document *doc = &app->active_document;
    if (FormInstance *f = module_form_of_document(doc)) {
        form_window_draw(app, f);
        return;
    }
    form_window_file_link_drop(app);
    if (ProgressItem *p = progress_of_document(doc)) progress_box_draw(app, p, app->window_width, app->window_height);
}

bool click(Application *app, int32_t x, int32_t y)
{
    Document *doc = &app->active_document;
    // The last argument tells a press from a release, which the release hook sends as false.
    if (FormInstance *f = module_form_of_document(doc)) return form_window_click(app, f, x, y, true);
    ProgressItem *p = progress_of_document(doc);
    if (!p) return false;
    if (progress_cancel_hit(p, app->window_width, app->window_height, x, y)) {
        progress_request_cancel(p);
        return true;
    }
    return false;
}

bool key(Application *app, int32_t key, uint16_t modifiers)
{
    Document *doc = &app->active_document;
    if (FormInstance *f = module_form_of_document(doc)) return form_window_key(app, f, key, modifiers);
    ProgressItem *p = progress_of_document(doc);
    if (p && p->cancellable && key == SDLK_ESCAPE) {
        progress_request_cancel(p);
        return true;
    }
    return false;
}

bool text(Application *app, const char *typed)
{
    FormInstance *f = module_form_of_document(&app->active_document);
    return f && form_window_text(app, f, typed);
}

bool release(Application *app, int32_t x, int32_t y)
{
    FormInstance *f = module_form_of_document(&app->active_document);
    return f && form_window_click(app, f, x, y, false);
}

void motion(Application *app, int32_t x, int32_t y)
{
    if (FormInstance *f = module_form_of_document(&app->active_document)) form_window_motion(app, f, x, y);
}

bool wheel(Application *app, int32_t x, int32_t y, int32_t notches)
{
    FormInstance *f = module_form_of_document(&app->active_document);
    return f && form_window_wheel(app, f, x, y, notches);
}

bool busy(Application *app)
{
    const Document *doc = &app->active_document;
    // Operations count whatever document they belong to, while the form and the progress item are
    // those of the active one.
    return module_form_of_document(doc) || progress_of_document(doc) || module_operations_pending() ||
           process_jobs_running();
}

int32_t shown(const Application *app)
{
    const Document *doc = &app->active_document;
    if (const FormInstance *f = module_form_of_document(doc)) {
        int32_t bits = kModuleShownForm;
        if (f->pick_state != 0) bits |= kModuleShownPicking;
        if (std::strcmp(f->kind, "animation") == 0) bits |= kModuleShownAnimation;
        return bits;
    }
    return progress_of_document(doc) ? kModuleShownProgress : 0;
}

AnimationFrameSave g_animation;

void view_build(Application *app)
{
    FormInstance *f = module_form_of_document(&app->active_document);
    // Without an animation form this still runs to give the buffers back.
    if (!f || std::strcmp(f->kind, "animation") != 0) {
        animation_buffers_release();
        return;
    }
    // The phase is brought up to the current tick before the view is built from it.
    form_animation_phase(f, SDL_GetTicks64());
    animation_view_build(&app->active_document, f, &g_animation);
}

void view_restore(Application *app)
{
    animation_frame_restore(&app->active_document, &g_animation);
}

}  // namespace

void module_shell_install()
{
    // The order must match the members of ShellModuleHooks. click and release share a signature,
    // as do draw, view_build and view_restore, so a swap would still compile.
    g_shell_module_hooks = ShellModuleHooks{menu_count, menu_title, menu_rows, draw, click, key, text, release, motion, wheel, view_build, view_restore, busy, shown};
    ui_available_set_callback(has_keyboard, nullptr);
    form_window_install_hooks();
    forms_set_drawn(true);
}

void module_shell_attach(Application *app)
{
    g_app = app;
}
