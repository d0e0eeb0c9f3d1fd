// Stand-in for the module store until the module host is built: no value is stored.
#include <cstdio>

#include "modules/module_host.h"
#include "modules/module_store.h"

double store_read_number(const char *, const char *, double default_value)
{
    return default_value;
}

// No drawing store: every key reads as unsupported.
int32_t store_read_drawing(const Drawing *, const char *, const char *, Value *)
{
    return 103;  // KV_E_UNSUPPORTED
}

// No document is registered with a module host, so no analysis display options are set.
bool document_display_options(const Drawing *, int32_t *, int32_t *)
{
    return false;
}

// The module host is not built yet: no modules are loaded, so there is nothing to register,
// cancel, notify or wait for; naming a start-up module reports that modules are not available.

void document_registry_add(Document *) {}
void document_registry_remove(Document *) {}
void document_registry_rebind(Document *) {}
void document_registry_activate(Document *) {}
bool document_is_active(const Document *) { return true; }
void document_transaction_drop(Document *) {}
bool document_transaction_open(const Document *) { return false; }
void module_builtin_set_result(Document *, int32_t) {}
bool module_builtin_active(const Document *) { return false; }
bool module_builtin_executing() { return false; }
void module_cancel_document_ops(Document *) {}
void module_document_closing(Document *) {}
bool module_command_exists(const char *) { return false; }
bool module_command_typed(Document *, const char *) { return false; }
void module_event_post_document(Document *, int32_t) {}
int module_pump() { return 0; }
bool process_jobs_running() { return false; }

bool modules_load_startup(Document *, const char *const *paths, int32_t count, const char *,
                          const char *)
{
    for (int32_t i = 0; i < count; ++i) {
        fprintf(stderr, "Module %s: %s\n", paths[i], "the module interface is not available");
        return false;
    }
    return true;
}

// No modules are loaded, so none has data to prepare before a save.
int32_t module_prepare_save(Document *) { return 0; }
// No module sets an overlay yet.
const EntityList *document_overlay_current(const Document *)
{
    return nullptr;
}
