// Where the outside DWG reader's npm package (@mlightcad/libdxfrw-web) lies, for the tests that
// read our DWG files with it through node.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace outside_test {

// $LIBDXFRW_WEB_DIR when set; else the package in this build tree's node_modules, else in the
// release tree's (build/, where scripts/setup installs it). A missing package gives the release
// tree's path, so the test fails naming the package.
inline std::string OutsideReaderPackage()
{
    if (const char *dir = std::getenv("LIBDXFRW_WEB_DIR"); dir && *dir) return dir;
    const std::string own = std::string(OSTREL_BUILD_DIR) + "/node_modules/@mlightcad/libdxfrw-web";
    if (std::filesystem::exists(own + "/package.json")) return own;
    return std::string(OSTREL_SOURCE_DIR) + "/build/node_modules/@mlightcad/libdxfrw-web";
}

// What a shell command prints on its standard output and error.
inline std::string Shell(const std::string &command)
{
    std::string out;
    if (FILE *p = popen((command + " 2>&1").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

} // namespace outside_test
