// The module host services the application core calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "modules/mirelkan_api.h"

struct Document;
struct Drawing;

// Creates the document's registry record and stores it in its module_record.
void document_registry_add(Document *doc);
// Cancels the document's module operations and drops its registry record.
void document_registry_remove(Document *doc);
// Points the registry record of a moved document at its new address.
void document_registry_rebind(Document *doc);
// Makes the document the module host's active document and posts the activation event.
void document_registry_activate(Document *doc);
// True when the document is the module host's active document.
bool document_is_active(const Document *doc);
// Discards an open module transaction's working copy of the drawing.
void document_transaction_drop(Document *doc);
// True while a module holds an open write transaction on the document.
bool document_transaction_open(const Document *doc);
// Records the status of a built-in command run by a module in this document.
void module_builtin_set_result(Document *doc, int32_t status);
// True while a module operation runs a built-in command in this document.
bool module_builtin_active(const Document *doc);
// True while a built-in command line runs on behalf of a module.
bool module_builtin_executing();
// Cancels the document's module operations (except one running a built-in command here).
void module_cancel_document_ops(Document *doc);
// Cancels all module operations of the active document before a tab switch.
void module_document_closing(Document *doc);
// True when the word names an active command registered by a module.
bool module_command_exists(const char *word);
// Runs the module command named by the line's first word (the rest is its argument); false
// when no module command has that name.
bool module_command_typed(Document *doc, const char *line);
// Queues a document event of that kind to the listening modules.
void module_event_post_document(Document *doc, int32_t kind);
// Runs the module operation scheduler once; 0 when it ran.
int module_pump();
// True while an operation or job of a module is not finished (the pump has work to come back to).
bool module_operations_pending();
// True while any module process job runs.
bool process_jobs_running();
// Loads the start-up modules; false when a named module fails or modules are unavailable.
bool modules_load_startup(Document *doc, const char *const *paths, int32_t count,
                          const char *lua_bridge_path, const char *base_folder);
// Lets every loaded module prepare the document's data for saving; 0 or the first failure.
int32_t module_prepare_save(Document *doc);
// The name of a module status code ("KV_E_UNKNOWN" for an unknown one).
const char *status_name(int32_t status);

struct EntityList;
// The document's module overlay geometry while it is current (its stamp equals the
// document's change stamp), else null.
const EntityList *document_overlay_current(const Document *doc);
// True when the drawing (or its working copy) belongs to a Document registered with the module
// host, with the analysis view mask (32 unless the module set one) and the current load case
// (0 unless set); false leaves the outputs untouched.
bool document_display_options(const Drawing *d, int32_t *analysis_view_mask, int32_t *load_case);
