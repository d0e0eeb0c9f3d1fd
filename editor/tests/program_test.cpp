// The program starts and answers --version.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>

// Runs the built binary through popen and requires exit status 0 and an exact first output line.
TEST(Program, PrintsVersion)
{
    FILE *p = popen(MIRELKAN_BINARY " --version", "r");
    ASSERT_NE(p, nullptr);
    char line[128] = {0};
    ASSERT_NE(fgets(line, sizeof line, p), nullptr);
    EXPECT_EQ(pclose(p), 0);
    EXPECT_EQ(std::string(line), "MIRELKAN 27-RC2\n");
}
