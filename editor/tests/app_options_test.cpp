// options.conf: defaults, validation, reading, writing and applying.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/document.h"
#include "app/options.h"
#include "app_test_support.h"

using namespace app_test;

namespace {

// make_unique value-initialises the record before options_defaults fills it. The tests compare
// whole records with memcmp, so bytes that no key sets must start out equal too.
std::unique_ptr<Options> defaults()
{
    auto o = std::make_unique<Options>();
    options_defaults(o.get());
    return o;
}

}  // namespace

TEST(Options, WriteThenReadGivesTheSameRecord)
{
    TempDir dir;
    auto o = defaults();
    o->library_path_count = 2;
    std::strcpy(o->library_paths[0], "/lib/one");
    std::strcpy(o->library_paths[1], "/lib/two");
    // 0.1 has no exact binary form. It is written with 17 significant digits, as
    // 0.10000000000000001, which is enough to read back the identical double.
    o->grid_x = 0.1;
    o->wheel_factor = 1.5;
    o->ortho = 1;
    o->snap_modes = 511;
    o->model_background = 0x123456;
    o->save_format = 5;
    // The version has to suit the format: with save_format 5 a version of 1009 would be refused on
    // reading, and the two records would differ.
    o->save_dxf_version = 1015;
    // The buffer starts with text so that the check after the write shows that success clears it.
    char msg[256] = "x";
    ASSERT_TRUE(options_write(o.get(), (dir / "options.conf").c_str(), msg, sizeof msg)) << msg;
    EXPECT_STREQ(msg, "");
    std::string text = read_file(dir / "options.conf");
    EXPECT_EQ(text.rfind("# MIRELKAN general preferences\nversion=1\nlibrary_path=/lib/one\nlibrary_path=/lib/two\n"
                         "grid_x=0.10000000000000001\n",
                         0),
              0u)
        << text;
    // The record is written under a temporary name first, and a successful write must not leave
    // that file behind, since a leftover one blocks the next save.
    EXPECT_FALSE(exists(dir / "options.conf.tmp"));
    auto back = defaults();
    ASSERT_TRUE(options_read(back.get(), (dir / "options.conf").c_str(), msg, sizeof msg)) << msg;
    // Comparing the bytes of the whole record also catches a field that is missing from either the
    // writer or the reader.
    EXPECT_EQ(std::memcmp(back.get(), o.get(), sizeof(Options)), 0);
    // An empty list is written as one line and read back empty.
    auto empty = defaults();
    ASSERT_TRUE(options_write(empty.get(), (dir / "empty.conf").c_str(), msg, sizeof msg));
    // The empty list needs its own line, because a file without library lines keeps whatever list
    // is already set.
    EXPECT_NE(read_file(dir / "empty.conf").find("\nlibrary_paths_empty=1\n"), std::string::npos);
}

TEST(Options, DamagedFilesLeaveTheSettingsUnchanged)
{
    const char *invalid = "Invalid or unsupported options.conf; existing settings were preserved.";
    // Each of these faults makes the whole file unusable, unlike a single refused value, which
    // costs only its own key.
    struct Case {
        const char *name;
        const char *text;
    } cases[] = {
        {"no version", "grid_x=5\n"},
        {"version 2", "version=2\ngrid_x=5\n"},
        {"line without =", "version=1\ngrid_x=5\nbogus\n"},
    };
    TempDir dir;
    // The second line is over 3000 characters long, and valid keys before and after it do not save
    // the file: the read fails as a whole.
    std::string overlong = "version=1\ngrid_x=1" + std::string(3000, '0') + "\nosnap=1\n";
    write_file(dir / "o.conf", overlong);
    auto kept = defaults();
    char overlong_msg[256];
    EXPECT_FALSE(options_read(kept.get(), (dir / "o.conf").c_str(), overlong_msg, sizeof overlong_msg));
    EXPECT_STREQ(overlong_msg, invalid);
    for (const Case &c : cases) {
        write_file(dir / "o.conf", c.text);
        auto o = defaults();
        // 7 differs from the 5 in the files, so a value that was applied before the damage was
        // noticed would show up in the comparison.
        o->grid_x = 7;
        auto before = std::make_unique<Options>(*o);
        char msg[256] = "";
        EXPECT_FALSE(options_read(o.get(), (dir / "o.conf").c_str(), msg, sizeof msg)) << c.name;
        EXPECT_STREQ(msg, invalid) << c.name;
        // In the last case grid_x=5 stands before the faulty line. It may not reach the caller's
        // record, so values have to be held back until the whole file has been accepted.
        EXPECT_EQ(std::memcmp(o.get(), before.get(), sizeof(Options)), 0) << c.name;
    }
    char msg[256];
    auto o = defaults();
    EXPECT_FALSE(options_read(o.get(), (dir / "missing.conf").c_str(), msg, sizeof msg));
    EXPECT_STREQ(msg, "Cannot read options file.");
}

// One refused value keeps its previous setting; the keys around it are still read.
TEST(Options, AnInvalidValueIsRefusedAloneAndTheOtherKeysAreRead)
{
    const char *invalid = "Invalid or unsupported options.conf; existing settings were preserved.";
    struct Case {
        const char *name;
        const char *lines;
        const char *message;
    } cases[] = {
        {"grid 2", "grid=2\n", invalid},
        {"pickbox 2.5", "pickbox=2.5\n", invalid},
        {"crosshair -1", "crosshair=-1\n", invalid},
        {"grid_x not a number", "grid_x=ten\n", invalid},
        {"binary DXF R12", "save_format=5\nsave_dxf_version=1009\n",
         "Invalid display, cursor, selection or file preference value."},
        {"grid spacing 0", "grid_x=0\n", "Grid/snap spacing and text height must be between 0.000001 and 1e9."},
        {"surftab1 2", "surftab1=2\n", "SURFTAB1 must be 3..256; SURFTAB2 must be 2..256."},
        {"theme 3", "interface_theme=3\n", "Invalid interface theme."},
        {"graphics 3", "graphics_mode=3\n", "Graphics mode must be Auto (0), GPU (1) or Software (2)."},
        {"duplicate paths", "library_path=/a\nlibrary_path=/a\n", "Remove duplicate Library paths."},
    };
    TempDir dir;
    for (const Case &c : cases) {
        // The doubtful lines stand between two good keys, so the checks show that reading goes on
        // after a refusal and that earlier values are kept.
        write_file(dir / "o.conf", std::string("version=1\ngrid_y=3\n") + c.lines + "osnap=0\n");
        auto o = defaults();
        // Two of the cases offer a bad grid_x, "ten" and 0, and both must leave this 7 in place.
        o->grid_x = 7;
        char msg[256] = "";
        EXPECT_FALSE(options_read(o.get(), (dir / "o.conf").c_str(), msg, sizeof msg)) << c.name;
        // A value such as grid=2 or pickbox=2.5 gets the general message; one such as grid_x=0
        // gets the message that names its rule.
        EXPECT_STREQ(msg, c.message) << c.name;
        EXPECT_EQ(o->grid_y, 3) << c.name;
        EXPECT_EQ(o->osnap, 0) << c.name;
        EXPECT_EQ(o->grid_x, 7) << c.name;
        char why[256];
        // Although the read returned false, the record it leaves must pass validation as a whole;
        // with the duplicate paths this means the list may not keep both.
        EXPECT_TRUE(options_validate(o.get(), why, sizeof why)) << c.name << ": " << why;
    }
    // Binary DXF cannot be R12: the version is refused, the format read.
    write_file(dir / "o.conf", "version=1\nsave_format=5\nsave_dxf_version=1009\n");
    auto o = defaults();
    // Taken before the read, so that the check holds whatever the default version is.
    const int32_t version = o->save_dxf_version;
    char msg[256];
    EXPECT_FALSE(options_read(o.get(), (dir / "o.conf").c_str(), msg, sizeof msg));
    EXPECT_EQ(o->save_format, 5);
    EXPECT_EQ(o->save_dxf_version, version);
    // A ninth Library path is refused; the first eight stay.
    std::string nine = "version=1\n";
    // The paths run from /1 to /9, so the last one kept, at index 7, is /8.
    for (int i = 1; i <= 9; ++i) nine += "library_path=/" + std::to_string(i) + "\n";
    write_file(dir / "o.conf", nine);
    auto lib = defaults();
    EXPECT_FALSE(options_read(lib.get(), (dir / "o.conf").c_str(), msg, sizeof msg));
    EXPECT_STREQ(msg, invalid);
    ASSERT_EQ(lib->library_path_count, 8);
    EXPECT_STREQ(lib->library_paths[7], "/8");
}

TEST(Options, ValidFilesKeysAndLibraryLists)
{
    TempDir dir;
    char msg[256];
    auto o = defaults();
    o->library_path_count = 1;
    std::strcpy(o->library_paths[0], "/old");
    // The file tries what the reader must put up with: both comment signs, an empty line, blanks
    // around keys and values, a key it does not know, and a last line without a line end.
    write_file(dir / "o.conf", "  # comment\n; another\n\nversion = 1\nfuture_key=whatever\n grid_x = 2.5 \nosnap=0");
    ASSERT_TRUE(options_read(o.get(), (dir / "o.conf").c_str(), msg, sizeof msg)) << msg;
    EXPECT_EQ(o->grid_x, 2.5);
    EXPECT_EQ(o->osnap, 0);
    EXPECT_EQ(o->library_path_count, 1);  // no library line keeps the list
    // Library lines replace the old list instead of adding to it: "/old" goes, and the count is 2,
    // not 3.
    write_file(dir / "o.conf", "version=1\nlibrary_path=/a\nlibrary_path=/b\n");
    ASSERT_TRUE(options_read(o.get(), (dir / "o.conf").c_str(), msg, sizeof msg));
    ASSERT_EQ(o->library_path_count, 2);
    EXPECT_STREQ(o->library_paths[0], "/a");
    EXPECT_STREQ(o->library_paths[1], "/b");
    write_file(dir / "o.conf", "version=1\nlibrary_paths_empty=1\n");
    ASSERT_TRUE(options_read(o.get(), (dir / "o.conf").c_str(), msg, sizeof msg));
    EXPECT_EQ(o->library_path_count, 0);
}

TEST(Options, LeftOverTemporaryFileBlocksSaving)
{
    TempDir dir;
    std::string path = dir / "options.conf";
    write_file(path, "version=1\n");
    // An existing temporary file may belong to another save, so the write refuses to start and
    // leaves both files as they were.
    write_file(path + ".tmp", "left over");
    auto o = defaults();
    char msg[256];
    EXPECT_FALSE(options_write(o.get(), path.c_str(), msg, sizeof msg));
    EXPECT_STREQ(msg, "Cannot create options file. Check folder permissions or an existing options.conf.tmp.");
    EXPECT_EQ(read_file(path), "version=1\n");
    EXPECT_EQ(read_file(path + ".tmp"), "left over");
    EXPECT_FALSE(options_write(o.get(), "", msg, sizeof msg));
    EXPECT_STREQ(msg, "Options path unavailable or too long.");
}

TEST(Options, ApplyDerivesLiveSettingsAndCutsRecentFiles)
{
    auto doc = std::make_unique<Document>();
    document_init(doc.get());
    // Five recent files with a limit of 3 must leave a count of 3, so options_apply cuts the list
    // at once.
    doc->recent_count = 5;
    auto o = defaults();
    o->recent_limit = 3;
    o->grid = 1;
    o->snap_grid = 1;
    o->grid_x = 4;
    o->inquiry_height = 7;
    options_apply(doc.get(), o.get());
    EXPECT_EQ(doc->recent_count, 3);
    EXPECT_EQ(doc->grid_on, 1);
    EXPECT_EQ(doc->grid_spacing, 4);
    EXPECT_EQ(doc->inquiry_height, 7);
    // This setting lives in a global and not in the document.
    EXPECT_EQ(snap_to_grid, 1);
    // The global outlives the document, so it is set back for the tests that follow.
    snap_to_grid = 0;
    document_free(doc.get());
}

TEST(Options, InquiryHeightIsSavedInBothFiles)
{
    TempDir dir;
    auto doc = std::make_unique<Document>();
    document_init(doc.get());
    std::strcpy(doc->options_path, (dir / "options.conf").c_str());
    std::strcpy(doc->inquiry_height_path, (dir / "inquiry-height.txt").c_str());
    doc->inquiry_height = 3.5;
    // One call writes the height twice, to its own small file and as a key in options.conf, so
    // both paths have to be set first.
    inquiry_height_save(doc.get());
    EXPECT_EQ(read_file(dir / "inquiry-height.txt"), "3.5\n");
    EXPECT_NE(read_file(dir / "options.conf").find("\ninquiry_height=3.5\n"), std::string::npos);

    // A link in the temporary file's place is neither followed nor removed; the saved height stays.
    write_file(dir / "elsewhere.txt", "keep\n");
    // Opening the temporary name in the ordinary way would follow the link and overwrite
    // elsewhere.txt. The save has to notice that the name is taken and give up, which keeps 3.5 in
    // the file although the document holds 9.
    ASSERT_EQ(symlink((dir / "elsewhere.txt").c_str(), (dir / "inquiry-height.txt.tmp").c_str()), 0);
    doc->inquiry_height = 9;
    inquiry_height_save(doc.get());
    EXPECT_EQ(read_file(dir / "elsewhere.txt"), "keep\n");
    EXPECT_EQ(read_file(dir / "inquiry-height.txt"), "3.5\n");
    // unlink removes the link itself, not the file it points to.
    unlink((dir / "inquiry-height.txt.tmp").c_str());
    document_free(doc.get());
}

TEST(Options, UndoMemoryBudgetKey)
{
    TempDir dir;
    auto o = defaults();
    EXPECT_EQ(o->undo_memory_mb, 0);
    char msg[256];
    write_file(dir / "o.conf", "version=1\nundo_memory_mb=512\n");
    ASSERT_TRUE(options_read(o.get(), (dir / "o.conf").c_str(), msg, sizeof msg)) << msg;
    EXPECT_EQ(o->undo_memory_mb, 512);
    auto doc = std::make_unique<Document>();
    document_init(doc.get());
    options_apply(doc.get(), o.get());
    // Megabytes become bytes by a shift of 20 bits: 512 gives 536870912. The widening to 64 bits
    // comes before the shift, because 4096 MB would no longer fit in 32.
    EXPECT_EQ(doc->undo.budget_bytes, uint64_t(512) << 20);
    o->undo_memory_mb = 0;
    // Applying again must replace the earlier budget: 0 is passed on as 0 bytes and does not mean
    // that the old 512 MB are kept.
    options_apply(doc.get(), o.get());
    EXPECT_EQ(doc->undo.budget_bytes, 0u);
    document_free(doc.get());
    ASSERT_TRUE(options_write(o.get(), (dir / "w.conf").c_str(), msg, sizeof msg)) << msg;
    EXPECT_NE(read_file(dir / "w.conf").find("\nundo_memory_mb=0\n"), std::string::npos);
    // Zero is the lowest value allowed; a negative one would turn into a huge unsigned byte count.
    o->undo_memory_mb = -1;
    EXPECT_FALSE(options_validate(o.get(), msg, sizeof msg));
    EXPECT_STREQ(msg, "Invalid display, cursor, selection or file preference value.");
}
