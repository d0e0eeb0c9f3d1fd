// The library file exists at its fixed place and loads.
#include <gtest/gtest.h>
#include <dlfcn.h>

TEST(Library, Loads)
{
    void *h = dlopen(OSTREL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    dlclose(h);
}
