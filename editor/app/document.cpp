// Documents and document tabs.
#include "app/document.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "app/command_state.h"
#include "app/document_files.h"
#include "app/message_log.h"
#include "files/file_dispatch.h"
#include "model/dim_geometry.h"
#include "model/memory.h"
#include "modules/module_host.h"

// Creates and frees documents and moves them between tabs. The active document lives inline in
// Application, the others are heap records in app->documents, and the active tab's own slot there
// is null. A change of tab copies whole records between the two places, so ownership of their
// pointers moves with the bytes and the registry must be given the new address. The clipboard is
// shared by handing it to whichever document becomes active. Document modification is judged by
// comparing stamps, which decides whether a tab can close at once or needs a prompt.
const char *app_version_text()
{
    return "MIRELKAN 27-RC2";
}

bool document_is_modified(const Document *doc)
{
    return doc->drawing.change_stamp != doc->saved_stamp;
}

void document_init(Document *doc)
{
    // Overwrites the record without freeing anything, so it may only be given new memory or a
    // document already released. Zero is then the default for each field not set below.
    memset(doc, 0, sizeof *doc);
    options_defaults(&doc->options);
    drawing_init(&doc->drawing);
    dimstyle_add_presets(&doc->drawing);
    doc->ucs_origin = Vec3{0, 0, 0};
    doc->ucs_x_axis = Vec3{1, 0, 0};
    doc->ucs_y_axis = Vec3{0, 1, 0};
    doc->offset_distance = 1;
    doc->chamfer_angle = 45;
    // These fields hold entity indexes, where 0 is a real entity, so "none" has to be -1 and
    // cannot be left to the memset.
    doc->fillet_picks[0] = doc->fillet_picks[1] = -1;
    doc->inquiry_entity = -1;
    doc->target_entity = -1;
    doc->last_dimension = -1;
    doc->inquiry_height = 2.5;
    str_copy_bounded(doc->plotstyles_folder, sizeof doc->plotstyles_folder, "plotstyles");
    doc->view_scale = 5;
    doc->pan_x = doc->pan_y = 70;
    doc->view_width = 1050;
    doc->view_height = 650;
    doc->grid_spacing = 10;
    str_copy_bounded(doc->alias_path, sizeof doc->alias_path, "alias.conf");
    doc->snap_modes = 255;
    doc->osnap_on = 1;
    doc->axes_on = 1;
    doc->file_format = 1;
    doc->file_version = 1032;
    str_copy_bounded(doc->prompt, sizeof doc->prompt, "Command:");
    document_registry_add(doc);
    log_printf(doc, "%s - Native CAD editor", app_version_text());
    log_printf(doc, "F1 Help  F3 Osnap  F7 Grid  F8 Ortho  F9 Snap  Esc Cancel");
}

// Releases what the document owns but not the record itself, because the active one is inline;
// callers free a heap record afterwards. Pointers and counts are cleared together so that no count
// outlives its array.
void document_free(Document *doc)
{
    entity_list_free(&doc->display_cache);
    document_registry_remove(doc);
    drawing_free(&doc->drawing);
    undo_history_clear(&doc->undo);
    if (doc->clipboard) {
        drawing_release(doc->clipboard);
        doc->clipboard = nullptr;
    }
    entity_destroy(&doc->scratch_entity);
    drawing_release(doc->insert_preview);
    doc->insert_preview = nullptr;
    free(doc->point_list_items);
    doc->point_list_items = nullptr;
    doc->point_list_count = doc->point_list_capacity = 0;
    free(doc->previous_selection);
    doc->previous_selection = nullptr;
    doc->previous_selection_count = doc->previous_selection_capacity = 0;
    free(doc->isolation_saved_names);
    free(doc->isolation_saved_on);
    doc->isolation_saved_names = nullptr;
    doc->isolation_saved_on = nullptr;
    doc->isolation_saved_count = 0;
}

Document *document_create(Application *app)
{
    const Document *active = &app->active_document;
    Options *options = (Options *)mem_alloc_checked(sizeof(Options));
    *options = active->options;
    // The live toggles can differ from the stored options, so they are copied over them.
    // options_apply then gives the new tab the settings the user sees now.
    options->grid = active->grid_on;
    options->snap_grid = snap_to_grid;
    options->osnap = active->osnap_on;
    options->ortho = active->ortho_on;
    options->snap_modes = active->snap_modes;
    Document *doc = (Document *)mem_alloc_checked(sizeof(Document));
    document_init(doc);
    memcpy(doc->config_folder, active->config_folder, kPathSize);
    memcpy(doc->alias_path, active->alias_path, kPathSize);
    memcpy(doc->plotstyles_folder, active->plotstyles_folder, kPathSize);
    memcpy(doc->examples_folder, active->examples_folder, kPathSize);
    memcpy(doc->inquiry_height_path, active->inquiry_height_path, kPathSize);
    memcpy(doc->options_path, active->options_path, kPathSize);
    memcpy(doc->cadlib_folder, active->cadlib_folder, kPathSize);
    memcpy(doc->textures_folder, active->textures_folder, kPathSize);
    doc->environment_ready = active->environment_ready;
    memcpy(doc->recent_files, active->recent_files, sizeof doc->recent_files);
    doc->recent_count = active->recent_count;
    options_apply(doc, options);
    free(options);
    doc->view_width = active->view_width;
    doc->view_height = active->view_height;
    return doc;
}

// Creates the slot array with one empty slot when no tab operation ran yet.
static void ensure_slots(Application *app)
{
    // A null array means a single document that has never been through a tab operation. The one
    // slot made here stays null, as it belongs to the active document.
    if (app->documents) return;
    app->documents = (Document **)mem_calloc_checked(1, sizeof(Document *));
    app->document_count = 1;
    app->active_index = 0;
}

// Copies a heap record into the inline active slot and frees the heap record.
static void take_into_active(Application *app, Document *heap)
{
    // This is a move: the inline record takes over every pointer, so only the heap shell is freed.
    // Calling document_free here would destroy data still in use. The old active contents must
    // have been moved out or freed beforehand.
    memcpy(&app->active_document, heap, sizeof(Document));
    free(heap);
    document_registry_rebind(&app->active_document);
    document_registry_activate(&app->active_document);
}

void document_tab_switch(Application *app, int32_t index)
{
    if (!app->documents) {
        ensure_slots(app);
        return;
    }
    int32_t count = app->document_count;
    // Wraps in both directions, so stepping past either end works: with 3 tabs, index 3 gives 0
    // and index -1 gives 2.
    int32_t target = ((index % count) + count) % count;
    if (target == app->active_index) return;
    Document *active = &app->active_document;
    // Modules are told and the running command is cancelled while the document is still at its
    // active address, before its bytes are copied away.
    module_document_closing(active);
    command_cancel(active);
    Drawing *clipboard = active->clipboard;
    Document *outgoing = (Document *)mem_alloc_checked(sizeof(Document));
    memcpy(outgoing, active, sizeof(Document));
    document_registry_rebind(outgoing);
    // The clipboard stays with the active slot. Leaving the pointer here too would give it two
    // owners, and closing both tabs would release it twice.
    outgoing->clipboard = nullptr;
    Document *incoming = app->documents[target];
    // Options and drawing aids act across tabs, so the incoming document takes the values in use
    // now, not those from when it was last active.
    incoming->options = outgoing->options;
    incoming->osnap_on = outgoing->osnap_on;
    incoming->snap_modes = outgoing->snap_modes;
    incoming->ortho_on = outgoing->ortho_on;
    incoming->grid_on = outgoing->grid_on;
    app->documents[app->active_index] = outgoing;
    app->documents[target] = nullptr;
    take_into_active(app, incoming);
    app->active_document.clipboard = clipboard;
    app->active_index = target;
    ui_reset_for_document(app);
}

void document_tab_add(Application *app, Document *doc)
{
    ensure_slots(app);
    Document *active = &app->active_document;
    // An empty, unnamed and unmodified document is replaced in place, so opening a file does not
    // leave a blank tab behind.
    bool untouched = !active->file_path[0] && active->drawing.entities.count == 0 &&
                     active->drawing.layout_count == 0 && !document_is_modified(active);
    if (untouched) {
        Drawing *clipboard = active->clipboard;
        // Detached so that document_free does not release it; it is attached again once the new
        // document is in place.
        active->clipboard = nullptr;
        document_free(active);
        if (doc->clipboard) drawing_release(doc->clipboard);
        doc->clipboard = nullptr;
        take_into_active(app, doc);
        app->active_document.clipboard = clipboard;
        ui_reset_for_document(app);
        return;
    }
    app->documents = (Document **)mem_realloc_checked(
        app->documents, (size_t)(app->document_count + 1) * sizeof(Document *));
    // The new record is the last slot, and the switch then moves it into the active place while
    // the old document goes to its own slot.
    app->documents[app->document_count] = doc;
    app->document_count++;
    document_tab_switch(app, app->document_count - 1);
}

void document_tab_close_now(Application *app)
{
    if (!app->documents) ensure_slots(app);
    // The replacement for the last tab must be made before the old document is freed, because
    // document_create copies its folders and settings from it.
    Document *fresh = app->document_count == 1 ? document_create(app) : nullptr;
    Document *active = &app->active_document;
    Drawing *clipboard = active->clipboard;
    active->clipboard = nullptr;
    document_free(active);
    if (fresh) {
        take_into_active(app, fresh);
        // When all tabs are being closed, reaching the last one asks the program to quit.
        if (app->closing_all) app->active_document.quit_requested = 1;
    } else {
        int32_t closed = app->active_index;
        // The closed tab's slot is already null, so shifting the later ones down over it loses no
        // record.
        for (int32_t i = closed; i + 1 < app->document_count; ++i) app->documents[i] = app->documents[i + 1];
        app->document_count--;
        // The tab that moved into the gap becomes active, or the new last one if the end was
        // closed: of 3 tabs, closing 0 gives 0 and closing 2 gives 1.
        int32_t next = closed < app->document_count ? closed : app->document_count - 1;
        Document *incoming = app->documents[next];
        app->documents[next] = nullptr;
        take_into_active(app, incoming);
        app->active_index = next;
    }
    app->active_document.clipboard = clipboard;
    ui_reset_for_document(app);
    app->dialog_id = 0;
    app->save_prompt_pending = 0;
    // Goes on to the next tab. The two functions call each other until a modified document needs
    // the prompt or the last tab sets quit_requested.
    if (app->closing_all && !app->active_document.quit_requested) document_tab_close(app, true);
}

void document_tab_close(Application *app, bool closing_all)
{
    ensure_slots(app);
    app->closing_all = closing_all ? 1 : 0;
    command_cancel(&app->active_document);
    // Unmodified documents close at once. Otherwise only the dialog is requested here, and the tab
    // stays open until it is answered.
    if (!document_is_modified(&app->active_document)) {
        document_tab_close_now(app);
        return;
    }
    app->save_prompt_pending = 1;
    app->dialog_id = kDialogUnsavedChanges;
}

static void show_open_error(Application *app, const char *message)
{
    const char *driver = SDL_GetCurrentVideoDriver();
    // The message box is skipped under SDL's dummy driver, which has no display on which anyone
    // could dismiss it.
    if (driver && strcmp(driver, "dummy") != 0)
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "File operation interrupted", message, app->window);
    app->view_dirty = 1;
}

bool document_open_file(Application *app, const char *path, int32_t format, int32_t version)
{
    char given[kPathSize];
    str_copy_bounded(given, sizeof given, path ? path : "");
    text_unquote(given);
    // realpath returns null when the path cannot be resolved. The search for an open tab is then
    // skipped, and document_open gets the path as given and reports the failure.
    char *resolved = realpath(given, nullptr);
    ensure_slots(app);
    if (resolved) {
        Document *match = nullptr;
        int32_t match_index = -1;
        // Index -1 stands for the active document, whose slot in the array is null. Both sides are
        // compared as resolved paths, so a link or a relative path still finds the tab that has
        // the file open.
        for (int32_t i = -1; i < app->document_count && !match; ++i) {
            Document *d = i < 0 ? &app->active_document : app->documents[i];
            if (!d || !d->file_path[0]) continue;
            char *other = realpath(d->file_path, nullptr);
            if (other && strcmp(other, resolved) == 0) {
                match = d;
                match_index = i < 0 ? app->active_index : i;
            }
            free(other);
        }
        if (match) {
            free(resolved);
            // With an explicit format or version the file is read into a scratch drawing, just to
            // see whether it opens that way. The scratch is thrown away, and on success the
            // existing tab is shown with the drawing it already has.
            if (format || version) {
                Drawing *scratch = (Drawing *)mem_calloc_checked(1, sizeof(Drawing));
                drawing_init(scratch);
                char msg[512] = "";
                bool ok = drawing_file_open(given, scratch, format, version, msg, sizeof msg);
                drawing_free(scratch);
                free(scratch);
                if (!ok) {
                    log_printf(&app->active_document, "%s", msg);
                    show_open_error(app, msg);
                    return false;
                }
            }
            document_tab_switch(app, match_index);
            return true;
        }
        str_copy_bounded(given, sizeof given, resolved);
        free(resolved);
    }
    Document *doc = document_create(app);
    if (document_open(doc, given, format, version)) {
        document_tab_add(app, doc);
        return true;
    }
    // The reason for the failure is in the new document's own log, so it is copied to the active
    // log and shown before that document is freed; the pointer leads into its memory.
    const char *last = doc->log_count > 0 ? doc->message_log[doc->log_count - 1] : "";
    log_printf(&app->active_document, "%s", last);
    show_open_error(app, last);
    document_free(doc);
    free(doc);
    return false;
}

// CONFIRM_SAVEAS is not included: it asks about replacing a file, not about losing the current
// drawing.
bool confirm_pending(const Application *app)
{
    const char *name = app->active_document.command_name;
    return strcmp(name, "CONFIRM_NEW") == 0 || strcmp(name, "CONFIRM_OPEN") == 0 ||
           strcmp(name, "CONFIRM_EXIT") == 0;
}

void ui_reset_for_document(Application *app)
{
    // State tied to the previous document, such as open menus, dialog copies and a drag in
    // progress, must not carry over to the one now in the active slot.
    interface_state_forget_owners(&app->ui);
    if (app->dialog_copies_drop) app->dialog_copies_drop(app);
    app->open_menu = -1;
    app->pan_active = app->orbit_active = 0;
    app->view_dirty = 1;
    // Before the window has a size, the view keeps the dimensions the document brought with it.
    if (app->window_width > 0 && app->window_height > 0) {
        app->active_document.view_width = app->window_width;
        app->active_document.view_height = app->window_height - 152;
    }
}
