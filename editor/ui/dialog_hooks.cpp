/*
 * Holds a single copy of the dialog callbacks for the shell to call through, and answers an Edit
 * Text request itself when that callback is not set.
 */
#include "ui/dialog_hooks.h"

#include "app/document.h"
#include "app/message_log.h"

namespace {

DialogHooks g_hooks;
bool g_installed = false;

}  // namespace

void dialog_hooks_install(const DialogHooks *hooks)
{
    g_installed = hooks != nullptr;
    // On null the old callbacks stay in g_hooks, and g_installed alone hides them.
    if (hooks) g_hooks = *hooks;
}

const DialogHooks *dialog_hooks() { return g_installed ? &g_hooks : nullptr; }

bool shell_text_edit_open(Application *app, int64_t entity, bool dimension_mode)
{
    if (g_installed && g_hooks.text_edit_open) return g_hooks.text_edit_open(app, entity, dimension_mode);
    const EntityList *list = &app->active_document.drawing.entities;
    if (entity < 0 || (uint64_t)entity >= list->count) return false;
    EntityType t = list->items[entity].type;
    if (t == ENTITY_TEXT || t == ENTITY_MTEXT || t == ENTITY_DIMENSION)
        log_printf(&app->active_document, "Edit Text is not available.");
    return false;
}
