// A module written in C++ whose callbacks throw: THROWING_MODULE_MODE "init" throws from
// kv_plugin_init, "save" from kv_plugin_prepare_save; the command THROWNOW always throws from
// its start callback. Every throw is a std::runtime_error that nothing in the module catches.
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "mirelkan_api.h"

namespace {

const HostApi *g_host;
const char *g_mode = "";

bool mode_is(const char *m)
{
    return std::strcmp(g_mode, m) == 0;
}

int32_t thrownow_start(void *, uint64_t)
{
    throw std::runtime_error("command failed");
}

}  // namespace

extern "C" int32_t kv_plugin_init(const HostApi *host, uint64_t module_id, ModuleInfo *info)
{
    const char *mode = std::getenv("THROWING_MODULE_MODE");
    g_mode = mode ? mode : "";
    g_host = host;
    if (mode_is("init")) throw std::runtime_error("init failed");
    info->name = "thrower";
    info->name_length = 7;
    info->version = "1.0";
    info->version_length = 3;
    CommandRegistration reg;
    std::memset(&reg, 0, sizeof reg);
    reg.header.size = sizeof reg;
    reg.header.abi_major = KV_ABI_MAJOR;
    reg.header.abi_minor = KV_ABI_MINOR;
    reg.module_id = module_id;
    reg.name = "THROWNOW";
    reg.name_length = 8;
    reg.description = "Throws";
    reg.description_length = 6;
    reg.start = thrownow_start;
    return g_host->command->command_register(&reg);
}

extern "C" int32_t kv_plugin_prepare_save(uint64_t)
{
    if (mode_is("save")) throw std::runtime_error("save failed");
    return KV_OK;
}
