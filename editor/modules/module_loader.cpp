// Loading and unloading modules, the module listing, the save hook, start-up loading and the
// exit handler.
#include <dlfcn.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "app/document.h"
#include "app/message_log.h"
#include "app/user_dirs.h"
#include "model/memory.h"
#include "modules/host_api.h"
#include "modules/host_internal.h"
#include "modules/module_files.h"
#include "modules/module_forms.h"
#include "modules/module_host.h"

ModuleRecord *g_modules;

namespace {

uint64_t g_next_module_id = 1;
bool g_exit_handler_registered;
HostApi g_host_record;

void unlink_module(ModuleRecord *m)
{
    ModuleRecord **link = &g_modules;
    while (*link && *link != m) link = &(*link)->next;
    if (*link) *link = m->next;
}

// The shutdown callback runs for a failed module too, so it can stop what it started; an
// exception leaving it is caught like any other.
void call_shutdown(ModuleRecord *m)
{
    if (!m->info.shutdown) return;
    CallbackScope scope;
    try {
        m->info.shutdown(m->info.user_data);
    } catch (...) {
        m->failed = 1;
    }
}

// Takes a refused or unloaded module out: unlink, close, free.
void module_discard(ModuleRecord *m)
{
    module_menus_remove_module(m->id);
    unlink_module(m);
    if (m->library) dlclose(m->library);
    std::free(m);
}

bool info_header_valid(const ModuleInfo &info)
{
    return info.header.size >= sizeof(ModuleInfo) && info.header.abi_major == KV_ABI_MAJOR &&
           info.header.abi_minor <= KV_ABI_MINOR && info.header.reserved == 0;
}

}  // namespace

ModuleRecord *module_find(uint64_t module_id)
{
    for (ModuleRecord *m = g_modules; m; m = m->next)
        if (m->id == module_id) return m;
    return nullptr;
}

int32_t module_listing_by_id(uint64_t module_id, ModuleListing *out)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    ModuleRecord *m = module_find(module_id);
    if (!m || m->unloading) return KV_E_NOT_FOUND;
    if (m->loading) return KV_E_BUSY;
    if (out) *out = m->listing;
    return KV_OK;
}

int32_t module_check(uint64_t module_id)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    ModuleRecord *m = module_find(module_id);
    return m && !m->unloading ? KV_OK : KV_E_NOT_FOUND;
}

int32_t module_load(const char *path, uint64_t length, uint64_t *out_id)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    char copy[kModulePathSize];
    if (!out_id || length == 0 || !api_text_copy(copy, sizeof copy, path, length)) return KV_E_INVALID_ARGUMENT;
    if (g_host.shutting_down || g_host.callback_depth > 0) return KV_E_INVALID_ARGUMENT;
    if (!g_exit_handler_registered) {
        std::atexit(module_exit_handler);
        g_exit_handler_registered = true;
    }
    ModuleRecord *m = static_cast<ModuleRecord *>(std::calloc(1, sizeof(ModuleRecord)));
    if (!m) return KV_E_OUT_OF_MEMORY;
    // A bare file name would make dlopen search the system library folders: load the named
    // file in the working folder instead.
    char open_path[kModulePathSize + 2];
    std::snprintf(open_path, sizeof open_path, "%s%s", std::strchr(copy, '/') ? "" : "./", copy);
    m->library = dlopen(open_path, RTLD_NOW);
    if (!m->library) {
        std::free(m);
        return KV_E_IO;
    }
    for (ModuleRecord *o = g_modules; o; o = o->next)
        if (o->library == m->library) {
            dlclose(m->library);
            std::free(m);
            return KV_E_ALREADY_EXISTS;
        }
    KvPluginInitFn init = reinterpret_cast<KvPluginInitFn>(dlsym(m->library, "kv_plugin_init"));
    if (!init) {
        dlclose(m->library);
        std::free(m);
        return KV_E_ABI_MISMATCH;
    }
    if (g_next_module_id == 0) {
        dlclose(m->library);
        std::free(m);
        return KV_E_INTERNAL;
    }
    m->id = g_next_module_id++;
    m->loading = 1;
    m->next = g_modules;
    g_modules = m;
    host_query(1, 20, 0, sizeof(HostApi), &g_host_record);
    api_header_fill(&m->info.header, sizeof(ModuleInfo));
    str_copy_bounded(m->listing.path, sizeof m->listing.path, copy);
    int32_t result = KV_E_INTERNAL;
    if (!module_call(m->id, "kv_plugin_init", nullptr, [&] { result = init(&g_host_record, m->id, &m->info); }))
        result = KV_E_INTERNAL;
    if (result != KV_OK) {
        module_commands_deactivate(m->id);
        m->unloading = 1;
        module_discard(m);
        return result;
    }
    int32_t refusal = KV_OK;
    if (!info_header_valid(m->info)) refusal = KV_E_ABI_MISMATCH;
    else if (m->info.name_length == 0 ||
             !api_text_copy(m->listing.name, sizeof m->listing.name, m->info.name, m->info.name_length) ||
             !api_text_copy(m->listing.version, sizeof m->listing.version, m->info.version, m->info.version_length))
        refusal = KV_E_INVALID_ARGUMENT;
    else
        for (ModuleRecord *o = g_modules; o; o = o->next)
            if (o != m && std::strcmp(o->listing.name, m->listing.name) == 0) refusal = KV_E_ALREADY_EXISTS;
    if (refusal != KV_OK) {
        module_commands_deactivate(m->id);
        m->unloading = 1;
        if (info_header_valid(m->info)) call_shutdown(m);
        module_discard(m);
        return refusal;
    }
    m->loading = 0;
    api_header_fill(&m->listing.header, sizeof(ModuleListing));
    m->listing.module_id = m->id;
    if (!resolve_path(nullptr, copy, m->listing.path, sizeof m->listing.path))
        str_copy_bounded(m->listing.path, sizeof m->listing.path, copy);
    *out_id = m->id;
    return KV_OK;
}

namespace {

bool module_busy(uint64_t module_id)
{
    for (OperationRecord *r = g_operations; r; r = r->next) {
        if (r->finished) continue;
        if (r->module_id == module_id) return true;
        if (r->command && r->command->registration.module_id == module_id) return true;
    }
    return false;
}

}  // namespace

int32_t module_unload(uint64_t module_id)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    ModuleRecord *m = module_find(module_id);
    if (!m) return KV_E_NOT_FOUND;
    if (m->loading || m->unloading || g_host.callback_depth > 0 || module_busy(module_id)) return KV_E_BUSY;
    m->unloading = 1;
    module_listeners_remove(module_id);
    module_commands_deactivate(module_id);
    call_shutdown(m);
    module_discard(m);
    return KV_OK;
}

int32_t module_count(uint64_t *out)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!out) return KV_E_INVALID_ARGUMENT;
    uint64_t n = 0;
    for (ModuleRecord *m = g_modules; m; m = m->next)
        if (!m->loading && !m->unloading) ++n;
    *out = n;
    return KV_OK;
}

int32_t module_info_at(uint64_t index, uint32_t size, ModuleListing *out)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!out) return KV_E_INVALID_ARGUMENT;
    if (size < sizeof(ModuleListing)) return KV_E_BUFFER_TOO_SMALL;
    for (ModuleRecord *m = g_modules; m; m = m->next) {
        if (m->loading || m->unloading) continue;
        if (index-- == 0) {
            *out = m->listing;
            return KV_OK;
        }
    }
    return KV_E_NOT_FOUND;
}

int32_t module_prepare_save(Document *doc)
{
    bool any = false;
    for (ModuleRecord *m = g_modules; m; m = m->next) any = any || (!m->loading && !m->unloading);
    if (!any) return KV_OK;  // no module has data to prepare
    uint64_t id = registry_document_id(doc);
    if (!id) return KV_E_NOT_FOUND;
    for (ModuleRecord *m = g_modules; m; m = m->next) {
        if (m->loading || m->unloading) continue;
        KvPluginPrepareSaveFn hook = reinterpret_cast<KvPluginPrepareSaveFn>(dlsym(m->library, "kv_plugin_prepare_save"));
        if (!hook) continue;
        int32_t result = KV_E_INTERNAL;
        if (!module_call(m->id, "save callback", doc, [&] { result = hook(id); })) result = KV_E_INTERNAL;
        if (result != KV_OK) {
            modules_unload_failed();
            return result;
        }
    }
    return KV_OK;
}

bool module_failed(uint64_t module_id)
{
    ModuleRecord *m = module_find(module_id);
    return m && m->failed;
}

void module_mark_failed(uint64_t module_id, const char *what, Document *log)
{
    ModuleRecord *m = module_find(module_id);
    if (!m || m->failed) return;
    m->failed = 1;
    if (!log) log = registry_active_document();
    if (!log) return;
    // A module that fails while loading has not named itself yet: its file names it.
    const char *name = m->listing.name[0] ? m->listing.name : m->listing.path;
    log_printf_level(log, KV_E_INTERNAL, "Module %s failed: an exception left its %s. The module is unloaded; the drawing is kept.",
                     name, what);
}

void modules_unload_failed()
{
    if (g_host.callback_depth > 0 || g_host.pump_depth > 0 || g_host.builtin_count > 0) return;
    for (bool again = true; again;) {
        again = false;
        for (ModuleRecord *m = g_modules; m; m = m->next) {
            if (!m->failed || m->loading || m->unloading) continue;
            for (OperationRecord *r = g_operations; r; r = r->next) {
                bool own = r->module_id == m->id || (r->command && r->command->registration.module_id == m->id);
                if (own && !r->finished && !r->finishing) operation_finish(r, KV_E_INTERNAL);
            }
            m->unloading = 1;
            module_listeners_remove(m->id);
            module_commands_deactivate(m->id);
            call_shutdown(m);
            module_discard(m);
            again = true;  // the list changed under the walk
            break;
        }
    }
}

bool module_file_basename_equal(const char *a, const char *b)
{
    auto base = [](const char *p) {
        const char *s = p;
        for (const char *q = p; *q; ++q)
            if (*q == '/' || *q == '\\') s = q + 1;
        return s;
    };
    return std::strcmp(base(a), base(b)) == 0;
}

bool modules_load_startup(Document *doc, const char *const *paths, int32_t count, const char *lua_bridge_path,
                          const char *base_folder)
{
    HostApi host;
    if (host_query(1, 2, 0x4000, sizeof host, &host) != KV_OK) {
        uint64_t n = 0;
        module_count(&n);
        if (n) return false;
        log_printf(doc, "Lua module auto-load skipped: module API is unavailable");
        return true;
    }
    const ModuleApi *api = host.module;
    uint64_t id = 0;
    char qora[kModulePathSize + 32];
    std::snprintf(qora, sizeof qora, "%s/%s", base_folder ? base_folder : ".", "modules/qora/qora.so");
    bool named = false;
    for (int32_t i = 0; i < count; ++i) named = named || module_file_basename_equal(paths[i], qora);
    if (!named) {
        if (FILE *f = std::fopen(qora, "rb")) {
            std::fclose(f);
            int32_t st = api->module_load(qora, std::strlen(qora), &id);
            log_printf(doc, "qora automatic loading: %s", status_name(st));
        }
    }
    bool lua_loaded = false;
    char lua_real[kModulePathSize] = "";
    if (lua_bridge_path && lua_bridge_path[0]) {
        bool lua_named = false;
        for (int32_t i = 0; i < count; ++i) lua_named = lua_named || module_file_basename_equal(paths[i], lua_bridge_path);
        if (!lua_named) {
            int32_t st = api->module_load(lua_bridge_path, std::strlen(lua_bridge_path), &id);
            if (st != KV_OK) {
                log_printf(doc, "Lua module auto-load failed (%s); continuing without Lua", status_name(st));
            } else {
                lua_loaded = true;
                if (!realpath(lua_bridge_path, lua_real)) lua_real[0] = 0;
                log_printf(doc, "Lua module auto-loaded: %s", lua_bridge_path);
            }
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        if (lua_loaded) {
            char real[PATH_MAX];
            if (std::strcmp(paths[i], lua_bridge_path) == 0 ||
                (lua_real[0] && realpath(paths[i], real) && std::strcmp(real, lua_real) == 0))
                continue;
        }
        int32_t st = api->module_load(paths[i], std::strlen(paths[i]), &id);
        if (st != KV_OK) {
            std::fprintf(stderr, "Module %s: %s\n", paths[i], status_name(st));
            return false;
        }
        log_printf(doc, "Module loaded: %s", paths[i]);
    }
    return true;
}

void module_exit_handler()
{
    static bool ran;
    if (ran) return;
    ran = true;
    g_host.shutting_down = 1;
    for (OperationRecord *r = g_operations; r; r = r->next)
        if (!r->finished && !r->finishing) operation_cancel(r->id);
    while (g_modules) {
        ModuleRecord *m = g_modules;
        m->unloading = 1;
        module_commands_deactivate(m->id);
        call_shutdown(m);
        module_discard(m);
    }
    process_jobs_free_all();
    ui_shutdown();
    operations_free_all();
    commands_free_all();
    events_free_all();
    g_host.shutting_down = 0;
}
