// Saving drawings: the save dispatcher, conversion through the worker, and what a failure
// leaves behind (nothing but the destination as it was).
#include <gtest/gtest.h>

#include <cstring>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "files/file_dispatch.h"
#include "model/file_op_guard.h"
#include "files_support.h"
#include "model/drawing.h"

using app_test::exists;
using app_test::read_file;
using app_test::write_file;
using files_test::ConverterEnv;
using files_test::count_entries;
using files_test::TempDir;

namespace {

struct SmallDrawing {
    std::unique_ptr<Drawing> d = std::make_unique<Drawing>();
    SmallDrawing()
    {
        drawing_init(d.get());
        EntityRecord line = entity_init(ENTITY_LINE, 0);
        line.p1 = Vec3{10, 5, 0};
        entity_list_append(&d->entities, line);
    }
    ~SmallDrawing() { drawing_free(d.get()); }
};

// Expected for version 1010 as well as for 1009, while 1012 is accepted.
const char kMismatchR12[] = "Ostrel binary DXF output requires R13 or newer. Use native ASCII for R12.";

}  // namespace

TEST(DrawingSave, Routes)
{
    TempDir dir;
    SmallDrawing box;
    struct Case {
        const char *name;
        const char *file;
        // The DWG rows pass 0 as version, and the library is then asked for 1032.
        int32_t format, version;
        const char *message;  // null: success
        // The logged call lists the interchange input, the staged output, the version and two more
        // options, the first of them 1 for binary DXF. The staged name adds .kv-convert- and two
        // numbers to the destination and ends in the extension of the format, so even plan is
        // staged with .dwg at the end.
        const char *call;     // regular expression of the library's call, null: none
    } cases[] = {
        {"binary DXF R12", "r12.dxf", 5, 1009, kMismatchR12, nullptr},
        {"binary DXF unsupported version", "bad.dxf", 5, 1010, kMismatchR12, nullptr},
        {"binary DXF R13", "r13.dxf", 5, 1012, nullptr, "options \\S+/drawing\\.dxf \\S+/r13\\.dxf\\.kv-convert-\\d+-\\d+\\.dxf 1012 1 0"},
        {"DWG", "plan.dwg", 2, 0, nullptr, "options \\S+/drawing\\.dxf \\S+/plan\\.dwg\\.kv-convert-\\d+-\\d+\\.dwg 1032 0 0"},
        {"DWG without extension", "plan", 2, 0, nullptr, "options \\S+/drawing\\.dxf \\S+/plan\\.kv-convert-\\d+-\\d+\\.dwg 1032 0 0"},
        {"ASCII DXF", "ascii.dxf", 1, 1015, nullptr, nullptr},
        {"unknown format", "what.dxf", 3, 1032, "Unsupported drawing output format.", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConverterEnv env;
        std::string path = dir / c.file;
        char msg[512] = "";
        bool ok = drawing_file_save(path.c_str(), box.d.get(), c.format, c.version, msg, sizeof msg);
        EXPECT_EQ(ok, c.message == nullptr) << msg;
        if (c.message) {
            EXPECT_STREQ(msg, c.message);
            // A refused format or version must not even create the destination.
            EXPECT_FALSE(exists(path));
        } else {
            // The stand-in library copies the 2018 DXF it is given, so every route ends in DXF text.
            std::string text = read_file(path);
            EXPECT_EQ(text.rfind("0\nSECTION\n", 0), 0u);
            // Only the ASCII row is written without the library, so it alone shows the version it
            // asked for, 1015.
            EXPECT_NE(text.find(c.format == 1 ? "AC1015" : "AC1032"), std::string::npos);
        }
        std::string calls = env.calls();
        if (c.call) {
            // The closing newline pins the last option: without it, a pattern ending in 0 would
            // also match a longer number that starts with 0.
            EXPECT_TRUE(std::regex_search(calls, std::regex(std::string("^") + c.call + "\n"))) << calls;
        } else {
            // calls() gives an empty string when no log was written.
            EXPECT_EQ(calls, "");
        }
        EXPECT_EQ(count_entries(dir.path, ".kv-convert-"), 0);
        EXPECT_EQ(env.interchange_left(), 0);
    }
    // The x shows whether the message buffer was touched: an empty path and one of 2048 characters
    // are refused without a message.
    char msg[64] = "x";
    EXPECT_FALSE(drawing_file_save("", box.d.get(), 1, 0, msg, sizeof msg));
    EXPECT_FALSE(drawing_file_save(std::string(2048, 'a').c_str(), box.d.get(), 1, 0, msg, sizeof msg));
    EXPECT_STREQ(msg, "x");
}

// However the worker ends, the destination keeps its bytes and nothing is left beside it or in
// the temporary folder.
TEST(DrawingSave, FailuresPreserveTheDestination)
{
    TempDir dir;
    SmallDrawing box;
    struct Case {
        const char *mode;
        int32_t format;
        const char *message;
    } cases[] = {
        {"fail", 2, "Fake converter refused the file.\n"},
        {"exit3", 5, "Drawing converter failed (exit 3)."},
        {"segv", 2, "Drawing converter stopped unexpectedly (signal 11). The current drawing was preserved."},
        {"sleep", 2, "Saving drawing stopped: time limit exceeded"},
    };
    std::string path = dir / "keep.dwg";
    const std::string original = "original bytes\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        ConverterEnv env(c.mode);
        // Written anew for each row, so no row depends on how the one before it ended.
        write_file(path, original);
        char msg[512] = "";
        // Only the sleeping worker should meet the limit; the others get room on a loaded machine.
        file_op_begin("Saving drawing", std::strcmp(c.mode, "sleep") == 0 ? 500 : 15000);
        bool ok = drawing_file_save(path.c_str(), box.d.get(), c.format, 1018, msg, sizeof msg);
        // Takes the result of the save and gives the final one. In the sleep row the message
        // begins with the name handed to file_op_begin; in the others the text about the converter
        // remains.
        ok = file_op_end(ok, msg, sizeof msg);
        EXPECT_FALSE(ok);
        EXPECT_EQ(std::string(msg).rfind(c.message, 0), 0u) << msg;
        EXPECT_EQ(read_file(path), original);
        EXPECT_EQ(count_entries(dir.path, ".kv-convert-"), 0);
        EXPECT_EQ(env.interchange_left(), 0);
    }
}

// Each conversion output gets a staged name of its own.
TEST(DrawingSave, EachSaveHasItsOwnStagedName)
{
    TempDir dir;
    SmallDrawing box;
    ConverterEnv env;
    std::string path = dir / "twice.dwg";
    char msg[512] = "";
    ASSERT_TRUE(drawing_file_save(path.c_str(), box.d.get(), 2, 0, msg, sizeof msg)) << msg;
    ASSERT_TRUE(drawing_file_save(path.c_str(), box.d.get(), 2, 0, msg, sizeof msg)) << msg;
    std::string calls = env.calls();
    std::smatch m;
    // The second number is captured because it is the one that must differ between saves.
    std::regex staged("twice\\.dwg\\.kv-convert-\\d+-(\\d+)\\.dwg");
    std::vector<std::string> counters;
    // The iterators refer to calls and staged, so both have to outlive the loop.
    for (auto it = std::sregex_iterator(calls.begin(), calls.end(), staged); it != std::sregex_iterator(); ++it)
        counters.push_back((*it)[1]);
    ASSERT_EQ(counters.size(), 2u);
    EXPECT_NE(counters[0], counters[1]);
}
