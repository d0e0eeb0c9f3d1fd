// Helpers of the module host tests: the host record, the example module, small records.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "modules/host_api.h"
#include "modules/host_internal.h"

namespace modules_test {

inline const HostApi &host()
{
    static HostApi h = [] {
        HostApi r{};
        host_query(1, 20, 0, sizeof r, &r);
        return r;
    }();
    return h;
}

template <typename T>
void head(T &record)
{
    std::memset(&record, 0, sizeof record);
    record.header = ApiHeader{uint32_t(sizeof record), KV_ABI_MAJOR, KV_ABI_MINOR, 0};
}

// A private copy of the example module (each copy loads as its own library).
inline std::string example_copy(const std::string &folder, const std::string &name)
{
    std::filesystem::create_directories(folder);
    std::string path = folder + "/" + name;
    std::filesystem::copy_file(EXAMPLE_MODULE, path, std::filesystem::copy_options::overwrite_existing);
    return path;
}

// The id of the example module, loaded once per process.
inline uint64_t example_module_id()
{
    static uint64_t id = [] {
        uint64_t out = 0;
        ::setenv("EXAMPLE_MODULE_MODE", "", 1);
        ::setenv("EXAMPLE_MODULE_NAME", "example", 1);
        int32_t st = host().module->module_load(EXAMPLE_MODULE, std::strlen(EXAMPLE_MODULE), &out);
        EXPECT_EQ(st, KV_OK);
        return out;
    }();
    return id;
}

inline Value string_value(const char *text)
{
    Value v{};
    v.kind = VALUE_STRING;
    v.u.string.data = const_cast<char *>(text);
    v.u.string.length = std::strlen(text);
    return v;
}

}  // namespace modules_test
