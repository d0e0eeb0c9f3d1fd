// Starting a new drawing in place.
#include "app/document_files.h"

#include "app/command_state.h"
#include "app/document.h"
#include "app/message_log.h"
#include "model/dim_geometry.h"
#include "model/undo.h"
#include "model/views.h"
#include "modules/module_host.h"
#include "view/view_commands.h"

// Swaps in an empty drawing, taking the module registry entry out before the old drawing is freed
// and putting it back for the new one. Whether the document was active is read first, so that
// state can be restored.
void document_new(Document *doc)
{
    bool active = document_is_active(doc);
    document_registry_remove(doc);
    drawing_free(&doc->drawing);
    drawing_init(&doc->drawing);
    dimstyle_add_presets(&doc->drawing);
    document_registry_add(doc);
    if (active) document_registry_activate(doc);
    undo_history_clear(&doc->undo);
    doc->ucs_origin = Vec3{0, 0, 0};
    doc->ucs_x_axis = Vec3{1, 0, 0};
    doc->ucs_y_axis = Vec3{0, 1, 0};
    doc->isolation_active = 0;
    doc->file_path[0] = 0;
    doc->revision++;
    doc->drawing.change_stamp = doc->revision;
    if (!module_builtin_active(doc)) module_event_post_document(doc, 1);
    // Taken after the document event, so a stamp moved by then still counts as saved.
    doc->saved_stamp = doc->drawing.change_stamp;
    command_state_reset_fields(doc);
    view_zoom_extents(doc);
    log_printf(doc, "New drawing.");
}
