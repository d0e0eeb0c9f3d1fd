// Stand-ins for dialogs that are not built yet.
#include "app/document.h"
#include "app/message_log.h"
#include "ui/shell.h"

// Until the Edit Text dialog exists, a double click on a text says so and acts as a press.
bool textdlg_open(Application *app, int64_t entity)
{
    const EntityList *list = &app->active_document.drawing.entities;
    if (entity < 0 || (uint64_t)entity >= list->count) return false;
    EntityType t = list->items[entity].type;
    if (t == ENTITY_TEXT || t == ENTITY_MTEXT || t == ENTITY_DIMENSION)
        log_printf(&app->active_document, "Edit Text is not available.");
    return false;
}
