// Helpers of the drawing-file dispatch tests: the stand-in conversion library, a private
// TMPDIR, and leftovers of conversions.
#pragma once

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "app_test_support.h"
#include "files/converter_worker.h"

namespace files_test {

using app_test::TempDir;

// Names in a folder that contain the fragment.
inline int count_entries(const std::string &folder, const char *fragment)
{
    int n = 0;
    if (DIR *d = opendir(folder.c_str())) {
        while (dirent *e = readdir(d))
            if (std::strstr(e->d_name, fragment)) ++n;
        closedir(d);
    }
    return n;
}

// The worker runs as the editor binary, binds the stand-in library in the given mode and keeps
// its interchange folders in a private TMPDIR.
struct ConverterEnv {
    TempDir tmp;
    std::string log;
    explicit ConverterEnv(const char *mode = "ok", const char *library = FAKE_OSTREL_LIBRARY)
    {
        converter_set_own_path(MIRELKAN_BINARY);
        setenv("ZELPA_OSTREL_LIBRARY", library, 1);
        setenv("FAKE_OSTREL_MODE", mode, 1);
        log = tmp / "calls.log";
        setenv("FAKE_OSTREL_LOG", log.c_str(), 1);
        setenv("TMPDIR", tmp.path.c_str(), 1);
        unsetenv("FAKE_OSTREL_REJECT");
    }
    ~ConverterEnv()
    {
        unsetenv("ZELPA_OSTREL_LIBRARY");
        unsetenv("FAKE_OSTREL_MODE");
        unsetenv("FAKE_OSTREL_LOG");
        unsetenv("TMPDIR");
    }
    void mode(const char *m) { setenv("FAKE_OSTREL_MODE", m, 1); }
    std::string calls() const { return app_test::exists(log) ? app_test::read_file(log) : ""; }
    int interchange_left() const { return count_entries(tmp.path, "kv-interchange-"); }
};

// A copy of the editor binary in a folder of its own under the build tree (a hard link when
// possible), so that the folder beside "the program" is one the test controls.
struct ProgramCopy {
    std::string folder;
    std::string exe;
    ProgramCopy()
    {
        std::string tmpl = std::string(MIRELKAN_BUILD_DIR) + "/files-test-XXXXXX";
        folder = mkdtemp(tmpl.data());
        exe = folder + "/mirelkan";
        if (link(MIRELKAN_BINARY, exe.c_str()) != 0) {
            std::filesystem::copy_file(MIRELKAN_BINARY, exe);
            chmod(exe.c_str(), 0755);
        }
    }
    ~ProgramCopy() { std::filesystem::remove_all(folder); }
};

}  // namespace files_test
