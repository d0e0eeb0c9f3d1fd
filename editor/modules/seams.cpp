// Stand-ins for the module user-interface services, not built yet: each reports that it is not
// available, never success.
#include <cstring>

#include "modules/host_api.h"
#include "modules/host_internal.h"
#include "modules/module_host.h"
#include "modules/service_seams.h"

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

const UiApi kUiApi = {table(10),      api_ui_available, ui_unavailable, unavailable, unavailable,
                      ui_unavailable, unavailable,      unavailable,    unavailable, unavailable,
                      unavailable};

const OverlayApi kOverlayApi = {table(2), ui_unavailable, api_overlay_clear};


