// Library search and binding of the conversion library.
#include "files/bridge_client.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

#include "model/fs.h"
#include "model/memory.h"

// Finds the conversion library and keeps its entry points in one process-wide record.
// bridge_available runs bridge_load, which takes paths from bridge_candidates and tries each until
// one fits. The outcome of the first search stands, even when nothing was found.
BridgeState bridge_state;

int32_t bridge_candidates(char out[kBridgeCandidateCount][kBridgePathSize])
{
    int32_t n = 0;
    const char *env = getenv("ZELPA_OSTREL_LIBRARY");
    // An overlong path is skipped, since a shortened one would name a different file.
    if (env && env[0] && strlen(env) < kBridgePathSize) str_copy_bounded(out[n++], kBridgePathSize, env);
    // Beside the program, resolved through /proc/self/exe, so the folder the editor was started
    // in cannot supply code.
    char folder[kBridgePathSize];
    installation_folder(folder, sizeof folder);
    if (folder[0] == '/') {
        const char *sep = strcmp(folder, "/") == 0 ? "" : "/";
        static const char *const names[] = {"kv_ostrel.so", "ostrel/kv_ostrel.so"};
        for (const char *name : names) {
            int len = snprintf(out[n], kBridgePathSize, "%s%s%s", folder, sep, name);
            // The slot counts only if the path fitted; otherwise the next name overwrites it.
            if (len > 0 && (size_t)len < kBridgePathSize) ++n;
        }
    }
    return n;
}

void bridge_load()
{
    BridgeState *b = &bridge_state;
    if (b->tried) return;
    // Set before the search, so a failed one is not repeated.
    b->tried = 1;
    char candidates[kBridgeCandidateCount][kBridgePathSize];
    int32_t count = bridge_candidates(candidates);
    for (int32_t i = 0; i < count; ++i) {
        // RTLD_NOW makes unresolved functions fail here, where the next candidate can still be
        // tried, and not during a conversion.
        void *handle = dlopen(candidates[i], RTLD_NOW | RTLD_LOCAL);
        if (!handle) continue;
        auto convert = (KvOstrelConvertFn)dlsym(handle, "kv_ostrel_convert");
        auto version = (KvOstrelVersionFn)dlsym(handle, "kv_ostrel_version");
        char text[kBridgeVersionSize] = "";
        if (!convert || !version || version(text, sizeof text) != 1) {
            dlclose(handle);
            continue;
        }
        // The handle stays open from here on, because the stored pointers lead into the library.
        b->convert = convert;
        b->convert_options = (KvOstrelConvertOptionsFn)dlsym(handle, "kv_ostrel_convert_options");
        str_copy_bounded(b->path, sizeof b->path, candidates[i]);
        return;
    }
}

bool bridge_available()
{
    bridge_load();
    return bridge_state.convert != nullptr;
}
