// Helpers of the export tests: the library loaded as the editor loads it, its entry points,
// and the texts of replies and files.
#pragma once

#include <cstddef>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <sstream>
#include <string>

namespace exports_test {

typedef int (*VersionFn)(char *, size_t);
typedef int (*ConvertFn)(const char *, const char *, char *, size_t);
typedef int (*ConvertOptionsFn)(const char *, const char *, int, int, int, char *, size_t);
typedef int (*InspectFn)(const char *, char *, size_t);

struct Library {
    void *handle = dlopen(OSTREL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ~Library()
    {
        if (handle) dlclose(handle);
    }
    template <class F> F Get(const char *name) const { return handle ? (F)dlsym(handle, name) : nullptr; }
};

// The first line of a reply.
inline std::string FirstLine(const char *reply)
{
    const char *nl = std::strchr(reply, '\n');
    return nl ? std::string(reply, nl) : std::string(reply);
}

inline std::string Slurp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

} // namespace exports_test
