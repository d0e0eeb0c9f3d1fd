// The shared library exports its kv_ostrel_ entry points and nothing else.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

TEST(Visibility, OnlyEntryPointsAreExported)
{
    const std::string cmd = std::string("nm -D --defined-only '") + OSTREL_LIBRARY + "' 2>/dev/null";
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int status = pclose(p);
    if (status != 0)
        FAIL() << "nm is not available";
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        const std::string name = line.substr(line.rfind(' ') + 1);
        EXPECT_EQ(name.rfind("kv_ostrel_", 0), 0u) << "exported: " << name;
    }
}
