// Stand-ins for the module services whose drawing access, store, files, processes and user
// interface are not built yet: each reports that it is not available, never success.
#include <cstring>

#include "modules/host_api.h"
#include "modules/host_internal.h"
#include "modules/module_host.h"
#include "modules/module_store.h"
#include "modules/service_seams.h"

double store_read_number(const char *, const char *, double default_value)
{
    return default_value;
}

// No drawing store: every key reads as unsupported.
int32_t store_read_drawing(const Drawing *, const char *, const char *, Value *)
{
    return KV_E_UNSUPPORTED;
}

// No module sets analysis display options yet.
bool document_display_options(const Drawing *, int32_t *, int32_t *)
{
    return false;
}

// No module sets an overlay yet.
const EntityList *document_overlay_current(const Document *)
{
    return nullptr;
}

// Built-in command runs for modules: not available yet.
int32_t operation_builtin_run(OperationRecord *)
{
    return KV_E_UNSUPPORTED;
}

int32_t operation_feed_input(OperationRecord *, const Value *)
{
    return KV_E_UNSUPPORTED;
}

void module_builtin_set_result(Document *, int32_t) {}

bool module_builtin_active(const Document *)
{
    return false;
}

bool module_builtin_executing()
{
    return g_host.builtin_count > 0;
}

// No process jobs exist yet.
bool process_jobs_running()
{
    return false;
}

namespace {

constexpr ApiHeader table(uint32_t entries)
{
    return ApiHeader{16 + 8 * entries, KV_ABI_MAJOR, KV_ABI_MINOR, 0};
}

// A stand-in entry: the thread rule, then "not available".
template <typename... Args>
int32_t unavailable(Args...)
{
    int32_t st = api_thread_check();
    return st != KV_OK ? st : KV_E_UNSUPPORTED;
}

template <typename... Args>
void release_nothing(Args...)
{
}

int32_t api_entity_record_init(uint32_t, uint32_t, ApiEntity *)
{
    return KV_E_UNSUPPORTED;
}

int32_t api_ui_available(uint64_t document_id, int *out)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!out) return KV_E_INVALID_ARGUMENT;
    st = api_document(document_id, nullptr);
    if (st != KV_OK) return st;
    *out = 0;  // no interactive interface is offered to modules yet
    return KV_OK;
}

template <typename... Args>
int32_t ui_unavailable(Args...)
{
    int32_t st = api_thread_check();
    return st != KV_OK ? st : KV_E_UI_UNAVAILABLE;
}

int32_t api_overlay_clear(uint64_t)
{
    return api_thread_check();
}

}  // namespace

const EntityApi kEntityApi = {
    table(21), api_entity_record_init, unavailable, unavailable, unavailable, release_nothing<EntityReadout *>,
    unavailable, unavailable, unavailable, unavailable, unavailable, unavailable, unavailable, unavailable,
    unavailable, unavailable, unavailable, unavailable, unavailable, unavailable, unavailable, unavailable,
};

const LayerApi kLayerApi = {table(5), unavailable, unavailable, unavailable, unavailable, unavailable};

const UiApi kUiApi = {table(10),      api_ui_available, ui_unavailable, unavailable, unavailable,
                      ui_unavailable, unavailable,      unavailable,    unavailable, unavailable,
                      unavailable};

const OverlayApi kOverlayApi = {table(2), ui_unavailable, api_overlay_clear};

const FileApi kFileApi = {table(6),    unavailable, release_nothing<FileBuffer *>, unavailable, unavailable,
                          unavailable, unavailable};

const ProcessApi kProcessApi = {table(2), unavailable, unavailable};

const TableExportApi kTableExportApi = {table(1), unavailable};

const StoreApi kStoreApi = {table(4), unavailable, unavailable, unavailable, release_nothing<StoreRecord *>};

const SelectionApi kSelectionApi = {table(2), unavailable, unavailable};

const StyleApi kStyleApi = {table(9),    unavailable, unavailable, unavailable, unavailable, unavailable,
                            unavailable, unavailable, unavailable, unavailable};
