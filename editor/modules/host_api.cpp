// The host record and its service tables, status names, the text rules and the thread rule.
#include "modules/host_api.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "model/entity.h"
#include "modules/host_internal.h"
#include "modules/service_tables.h"

HostCounters g_host;

namespace {

thread_local char t_thread_marker;
const void *g_owner_thread;

void *api_mem_alloc(uint64_t n)
{
    return n ? std::malloc(n) : nullptr;
}

void api_mem_free(void *block)
{
    std::free(block);
}

constexpr ApiHeader table_header(uint32_t entries)
{
    return ApiHeader{16 + 8 * entries, KV_ABI_MAJOR, KV_ABI_MINOR, 0};
}

const MemoryApi kMemoryApi = {table_header(2), api_mem_alloc, api_mem_free};

const CommandApi kCommandApi = {table_header(13), command_count, command_info_at, command_find,
                                operation_start, operation_result, operation_cancel,
                                operation_result_release, command_register, command_unregister,
                                operation_resume, operation_context, operation_complete, operation_release};

const ModuleApi kModuleApi = {table_header(4), module_load, module_unload, module_count, module_info_at};

const EventApi kEventApi = {table_header(5), event_subscribe, event_unsubscribe, event_next,
                            event_record_release, event_wait};

struct FlagGroup {
    uint64_t mask;
    uint32_t minimum_size;
};
constexpr FlagGroup kFlagGroups[] = {
    {0x2070, 104}, {0x4000, 112}, {0x380, 128}, {0x19C00, 168}, {0x20000, 176}, {0x40000, 184},
};

uint64_t default_clock()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

}  // namespace

uint64_t (*g_host_clock)() = nullptr;

uint64_t host_clock_ms()
{
    return g_host_clock ? g_host_clock() : default_clock();
}

int32_t host_query(uint32_t major, uint32_t minor, uint64_t flags, uint32_t size, HostApi *out)
{
    if (!out) return KV_E_INVALID_ARGUMENT;
    if (size < 72) return KV_E_BUFFER_TOO_SMALL;
    if (major != KV_ABI_MAJOR || minor > KV_ABI_MINOR) return KV_E_ABI_MISMATCH;
    if (flags > KV_CAPABILITIES_ALL) return KV_E_UNSUPPORTED;
    for (const FlagGroup &g : kFlagGroups)
        if ((flags & g.mask) && g.minimum_size > size) return KV_E_BUFFER_TOO_SMALL;
    HostApi host;
    std::memset(&host, 0, sizeof host);
    uint32_t copied = size < sizeof(HostApi) ? size : uint32_t(sizeof(HostApi));
    host.header = ApiHeader{copied, KV_ABI_MAJOR, KV_ABI_MINOR, 0};
    host.capabilities = KV_CAPABILITIES_ALL;
    host.product_name = "MIRELKAN";
    host.product_name_length = 8;
    host.product_version = "27-RC2";
    host.product_version_length = 6;
    host.memory = &kMemoryApi;
    host.command = &kCommandApi;
    host.document = &kDocumentApi;
    host.entity = &kEntityApi;
    host.layer = &kLayerApi;
    host.transaction = &kTransactionApi;
    host.module = &kModuleApi;
    host.ui = &kUiApi;
    host.overlay = &kOverlayApi;
    host.file = &kFileApi;
    host.process = &kProcessApi;
    host.table_export = &kTableExportApi;
    host.event = &kEventApi;
    host.store = &kStoreApi;
    host.selection = &kSelectionApi;
    host.style = &kStyleApi;
    std::memcpy(out, &host, copied);
    return KV_OK;
}

const char *status_name(int32_t status)
{
    switch (status) {
    case 0: return "KV_OK";
    case 1: return "KV_PENDING";
    case 2: return "KV_CANCELLED";
    case 100: return "KV_E_INVALID_ARGUMENT";
    case 101: return "KV_E_ABI_MISMATCH";
    case 102: return "KV_E_BUFFER_TOO_SMALL";
    case 103: return "KV_E_UNSUPPORTED";
    case 104: return "KV_E_OUT_OF_MEMORY";
    case 105: return "KV_E_NOT_FOUND";
    case 106: return "KV_E_DOCUMENT_CLOSED";
    case 107: return "KV_E_ENTITY_GONE";
    case 108: return "KV_E_BUSY";
    case 109: return "KV_E_LAYER_LOCKED";
    case 110: return "KV_E_TRANSACTION";
    case 111: return "KV_E_UI_UNAVAILABLE";
    case 112: return "KV_E_COMMAND_CONFLICT";
    case 113: return "KV_E_IO";
    case 114: return "KV_E_TIMEOUT";
    case 115: return "KV_E_INTERNAL";
    case 116: return "KV_E_WRONG_THREAD";
    case 117: return "KV_E_ALREADY_EXISTS";
    default: return "KV_E_UNKNOWN";
    }
}

int32_t api_thread_check()
{
    return api_thread_is_owner() ? KV_OK : KV_E_WRONG_THREAD;
}

void api_thread_set_owner(bool set)
{
    g_owner_thread = set ? &t_thread_marker : nullptr;
}

bool api_thread_is_owner()
{
    return !g_owner_thread || g_owner_thread == &t_thread_marker;
}

bool api_thread_owner_set()
{
    return g_owner_thread != nullptr;
}

bool host_idle()
{
    return g_host.callback_depth == 0 && g_host.pump_depth == 0 && g_host.builtin_count == 0 &&
           api_thread_is_owner();
}

bool utf8_valid(const char *text, uint64_t length)
{
    if (length > kApiTextMax || (!text && length)) return false;
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
    uint64_t i = 0;
    while (i < length) {
        unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        uint32_t need, minimum, cp;
        if (c >= 0xC2 && c <= 0xDF) need = 1, minimum = 0x80, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF) need = 2, minimum = 0x800, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4) need = 3, minimum = 0x10000, cp = c & 0x07;
        else return false;
        if (length - i - 1 < need) return false;
        for (uint32_t k = 1; k <= need; ++k) {
            unsigned char d = s[i + k];
            if (d < 0x80 || d > 0xBF) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += need + 1;
    }
    return true;
}

bool api_text_copy(char *destination, size_t destination_size, const char *text, uint64_t length)
{
    if (length >= destination_size || (!text && length)) return false;
    if (length && std::memchr(text, 0, length)) return false;
    if (!utf8_valid(text, length)) return false;
    if (length) std::memcpy(destination, text, length);
    destination[length] = 0;
    return true;
}

bool command_name_normalize(char destination[40], const char *text, uint64_t length)
{
    if (length == 0 || !api_text_copy(destination, 40, text, length)) return false;
    for (char *p = destination; *p; ++p) {
        char c = *p;
        if (c >= 'a' && c <= 'z') *p = char(c - 'a' + 'A');
        else if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

int32_t api_document(uint64_t document_id, Document **out)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (document_id == 0) return KV_E_INVALID_ARGUMENT;
    DocumentRegistryRecord *r = registry_find_id(document_id);
    if (!r) return KV_E_DOCUMENT_CLOSED;
    if (out) *out = r->document;
    return KV_OK;
}

bool api_identifier_copy(const char *text, uint64_t length, char out[32])
{
    if (length == 0 || length > 31 || !text) return false;
    for (uint64_t i = 0; i < length; ++i) {
        char c = text[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    std::memcpy(out, text, length);
    out[length] = 0;
    return true;
}

const char *api_entity_type_name(const EntityRecord *entity)
{
    if (entity->type < 0 || entity->type >= kEntityTypeCount) return "UNKNOWN";
    if (entity->type == ENTITY_3DFACE && std::strcmp(entity->name, "SOLID") == 0) return "SOLID";
    return kEntityTypeNames[entity->type];
}

void api_header_fill(ApiHeader *header, uint32_t size)
{
    *header = ApiHeader{size, KV_ABI_MAJOR, KV_ABI_MINOR, 0};
}

int32_t api_header_check(const ApiHeader *header, uint32_t record_size)
{
    if (header->size < record_size) return KV_E_BUFFER_TOO_SMALL;
    if (header->abi_major != KV_ABI_MAJOR || header->abi_minor > KV_ABI_MINOR) return KV_E_ABI_MISMATCH;
    if (header->reserved != 0) return KV_E_INVALID_ARGUMENT;
    return KV_OK;
}
