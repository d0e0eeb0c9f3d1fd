// Drawings saved as DXF by other CAD programs (the shared sample folder, every file found there)
// open and save with every entity's values as ezdxf reads them in the source.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dxf_read_support.h"
#include "files/dxf_reader.h"
#include "files/dxf_save.h"
#include "model/drawing.h"

namespace {

// The shared folder beside the project's root (or beside a folder above it, for worktrees).
std::string shared_folder(const char *name)
{
    std::filesystem::path at = std::filesystem::path(MIRELKAN_SOURCE_DIR);
    // For a root of /w/proj the first place tried is /w/shared/name, then the search moves up one
    // folder at a time, four tries at most.
    for (int up = 0; up < 4 && !at.empty(); ++up, at = at.parent_path()) {
        const std::filesystem::path p = at / ".." / "shared" / name;
        // canonical throws for a path that does not exist, so it is called only once the folder is
        // known to be there.
        if (std::filesystem::is_directory(p))
            return std::filesystem::canonical(p).string();
        // The parent of a root path is that path itself, so the search would repeat the same
        // folder.
        if (at == at.parent_path())
            break;
    }
    // An empty result means not found; the test asserts on it.
    return "";
}

std::vector<std::string> dxf_files_in(const std::string &dir)
{
    std::vector<std::string> files;
    // With the error code a folder that cannot be opened gives an empty list instead of an
    // exception, and the test then reports the folder.
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(dir, ec)) {
        std::string ext = entry.path().extension().string();
        // Lowercasing lets names ending in ".DXF" count as well.
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        if (entry.is_regular_file() && ext == ".dxf")
            files.push_back(entry.path().string());
    }
    // Directory order is unspecified; sorting keeps the order of samples the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

// Samples are judged one by one with EXPECT, so a file that fails does not hide the results of
// those after it. The entity comparison runs only for files that were both opened and saved.
TEST(DxfOtherPrograms, SamplesOpenAndSaveWithTheirEntities)
{
    const std::string samples = shared_folder("dxf-samples");
    ASSERT_FALSE(samples.empty()) << "the shared dxf-samples folder is missing beside " << MIRELKAN_SOURCE_DIR;
    const std::vector<std::string> files = dxf_files_in(samples);
    ASSERT_FALSE(files.empty()) << samples;
    const std::string dir = dxftest::temp_dir("samples");
    const std::string values = std::string(MIRELKAN_SOURCE_DIR) + "/editor/tests/tools/dxf_entity_values.py";
    for (const std::string &src : files) {
        const std::string name = std::filesystem::path(src).filename().string();
        SCOPED_TRACE(name);
        const std::string out = dir + "/" + name;
        Drawing d;
        drawing_init(&d);
        char msg[4096] = "";
        const bool opened = dxf_read_file_auto(src.c_str(), &d, msg, sizeof msg);
        EXPECT_TRUE(opened) << msg;
        msg[0] = 0;
        // After a failed opening nothing is saved, and the drawing is still freed below before the
        // loop moves on.
        const bool saved = opened && dxf_save_file(out.c_str(), &d, 1032, msg, sizeof msg);
        EXPECT_TRUE(saved) << msg;
        drawing_free(&d);
        if (!saved)
            continue;
        int status = 0;
        // The comparing script is run through exec, with the source and the saved file as its two
        // arguments. Any output other than the single line "same" fails the sample.
        const std::string verdict =
            dxftest::run_python(dir, "exec(open('" + values + "').read())\n", "'" + src + "' '" + out + "'", &status);
        EXPECT_EQ(verdict, "same\n") << "(python3-ezdxf compares the entities)";
    }
    dxftest::remove_dir(dir);
}
