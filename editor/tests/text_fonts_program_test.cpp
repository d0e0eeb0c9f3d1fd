/*
 * Runs the built program as a child process and searches its output for font reports. A copy in an
 * empty folder first has no fonts, then a damaged Standard.cxf, and must still exit with 0 both
 * times; the build folder's own copy must report nothing.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// Runs ./mirelkan in dir with its own HOME and answers its output; status receives the exit code.
std::string run_copy(const std::string &dir, const std::string &home, const char *args, int *status) {
    // Standard error is folded into standard output because popen reads one stream, so a report is
    // found on either.
    std::string cmd = "cd '" + dir + "' && HOME='" + home + "' XDG_CONFIG_HOME= XDG_DATA_HOME= ./mirelkan " + args +
                      " 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int rc = pclose(p);
    *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

TEST(ShippedFonts, MissingOrDamagedStandardFontIsReported) {
    char tmpl[] = "/tmp/mirelkan-nofonts-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string copy = "cp '" MIRELKAN_BINARY "' '" + dir + "/mirelkan'";
    ASSERT_EQ(system(copy.c_str()), 0);
    int status = -1;
    std::string out = run_copy(dir, dir, "--headless --demo", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Font file Standard.cxf is missing from the fonts folder."), std::string::npos) << out;

    mkdir((dir + "/fonts").c_str(), 0700);
    FILE *f = fopen((dir + "/fonts/Standard.cxf").c_str(), "wb");
    // Every seventh byte is a newline, which cuts the noise into lines of at most six bytes; the
    // others run from 255 down to 56, for example 254 at i = 1.
    for (int i = 0; i < 4000; i++) fputc(i % 7 ? 0xFF - i % 200 : '\n', f);
    fclose(f);
    out = run_copy(dir, dir, "--headless --demo", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Font file Standard.cxf holds no glyphs; it may be damaged."), std::string::npos) << out;

    // With the shipped fonts beside the working folder nothing is reported.
    out = run_copy(MIRELKAN_BUILD_DIR, dir, "--headless", &status);
    EXPECT_EQ(out.find("Font file"), std::string::npos) << out;
    ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

}  // namespace
