// Helpers of the application tests: temporary folders, small files, running the program.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace app_test {

// The outside DWG reader's npm package (@mlightcad/libdxfrw-web): $LIBDXFRW_WEB_DIR when set, else
// this build tree's node_modules, else the release tree's (build/, where scripts/setup installs
// it). A missing package gives the release tree's path, so the test fails naming the package.
inline std::string outside_reader_package()
{
    const char *dir = std::getenv("LIBDXFRW_WEB_DIR");
    if (dir && *dir) return dir;
    std::string own = std::string(MIRELKAN_BUILD_DIR) + "/node_modules/@mlightcad/libdxfrw-web";
    struct stat st;
    if (stat((own + "/package.json").c_str(), &st) == 0) return own;
    return std::string(MIRELKAN_SOURCE_DIR) + "/build/node_modules/@mlightcad/libdxfrw-web";
}

// A fresh temporary folder removed with everything in it at the end of the scope.
struct TempDir {
    std::string path;
    TempDir()
    {
        char tmpl[] = "/tmp/mirelkan-app-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string operator/(const std::string &name) const { return path + "/" + name; }
};

inline void write_file(const std::string &path, const std::string &text)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

inline std::string read_file(const std::string &path)
{
    std::string text;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return "<missing>";
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    return text;
}

inline bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Output of a shell command (stdout, and stderr when merge is set) and its exit status.
struct RunResult {
    std::string out;
    int status;
};

inline RunResult run(const std::string &command, bool merge_stderr = true)
{
    RunResult r{"", -1};
    FILE *p = popen((command + (merge_stderr ? " 2>&1" : "")).c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// The program under a private HOME so that no test touches the user's folders.
inline std::string program(const TempDir &home)
{
    return "env HOME='" + home.path + "' XDG_CONFIG_HOME= XDG_DATA_HOME= SDL_VIDEODRIVER=dummy " MIRELKAN_BINARY;
}

}  // namespace app_test
