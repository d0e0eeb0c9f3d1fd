// User folders, seeding from the installation, paths and the Lua probe.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "app/alias.h"
#include "app/document.h"
#include "app/user_dirs.h"
#include "app_test_support.h"

using namespace app_test;

namespace {

// A document prepared under a private HOME, freed at the end.
struct SetupFixture {
    // The folders are declared before the document, so they are destroyed after it: the destructor
    // body frees the document's contents, then the document goes, and only then are the folders
    // removed.
    TempDir home;
    TempDir base;
    std::unique_ptr<Document> doc = std::make_unique<Document>();
    // HOME is redirected before document_init, and both XDG variables are cleared so that the user
    // folders can only come from HOME. The environment belongs to the whole process and is not
    // restored, so a test that depends on it has to set it first.
    SetupFixture()
    {
        setenv("HOME", home.path.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        document_init(doc.get());
    }
    // document_free releases what the document holds but not the Document object, which the
    // unique_ptr deletes afterwards. That is why a test may call document_free and document_init
    // again on the same object.
    ~SetupFixture() { document_free(doc.get()); }
    // The base folder plays the part of the installation. Tests call this more than once on one
    // fixture to see what a later start of the program does to the user's files.
    bool setup(char *msg, size_t size) { return user_environment_setup(doc.get(), base.path.c_str(), msg, size); }
    // The argument is relative to the user's data folder, so "cadlib/door.dxf" becomes
    // <home>/.local/share/mirelkan/cadlib/door.dxf.
    std::string data(const std::string &rel) const { return home / (".local/share/mirelkan/" + rel); }
    std::string config(const std::string &rel) const { return home / (".config/mirelkan/" + rel); }
};

// Builds a small installation. Each mkdir creates one level only and write_file gives up silently
// when the folder is missing, so parents have to come before their contents.
void make_tree(const TempDir &base)
{
    mkdir((base / "cadlib").c_str(), 0700);
    mkdir((base / "cadlib/walls").c_str(), 0700);
    write_file(base / "cadlib/door.dxf", "door");
    write_file(base / "cadlib/walls/wall.dxf", "wall");
    mkdir((base / "examples").c_str(), 0700);
    // The upper-case extension and the text file beside it test the choice of examples: plan.DXF
    // has to be copied and readme.txt left behind.
    write_file(base / "examples/plan.DXF", "plan");
    write_file(base / "examples/readme.txt", "text");
    mkdir((base / "materials").c_str(), 0700);
    write_file(base / "materials/brick.png", "png");
    write_file(base / "alias.conf", "ZZ, *ZOOM\n");
}

}  // namespace

// A relative XDG value is ignored in favour of the folder under HOME, while an absolute one is
// used exactly as given, without anything appended.
TEST(UserDirs, FoldersFromHomeAndAbsoluteXdgOnly)
{
    TempDir home;
    setenv("HOME", home.path.c_str(), 1);
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    setenv("XDG_DATA_HOME", "/abs/data", 1);
    char config[2048], data[2048], msg[256];
    ASSERT_TRUE(user_dirs(config, data, msg, sizeof msg));
    EXPECT_EQ(std::string(config), home / ".config");
    EXPECT_EQ(std::string(data), "/abs/data");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    // The slash and 2100 letters make 2101 characters, which cannot fit the 2048-byte buffers. The
    // call has to fail with a message instead of returning a shortened path.
    std::string long_home = "/" + std::string(2100, 'h');
    setenv("HOME", long_home.c_str(), 1);
    EXPECT_FALSE(user_dirs(config, data, msg, sizeof msg));
    EXPECT_STREQ(msg, "User configuration/data path is too long.");
}

// Setup runs twice over the same user folders. The first run fills them; the second meets the
// user's deletions and edits together with a file newly added to the installation.
TEST(UserDirs, SeedingKeepsDeletionsOfTrackedFolders)
{
    SetupFixture f;
    make_tree(f.base);
    char msg[512] = "";
    ASSERT_TRUE(f.setup(msg, sizeof msg)) << msg;
    EXPECT_TRUE(f.doc->environment_ready);
    EXPECT_EQ(read_file(f.data("cadlib/door.dxf")), "door");
    EXPECT_EQ(read_file(f.data("cadlib/walls/wall.dxf")), "wall");
    // Only the size is compared, so the order of the two lines is left open: 9 bytes for door.dxf
    // and 15 for walls/wall.dxf, newlines included, make 24.
    EXPECT_EQ(read_file(f.data("cadlib/.seeded-files")).size(), std::string("door.dxf\nwalls/wall.dxf\n").size());
    EXPECT_EQ(read_file(f.data("examples/plan.DXF")), "plan");
    EXPECT_FALSE(exists(f.data("examples/readme.txt")));
    // The installation's materials folder feeds the user's textures folder, so the name changes on
    // the way.
    EXPECT_EQ(read_file(f.data("textures/brick.png")), "png");
    EXPECT_EQ(read_file(f.config("alias.conf")), "ZZ, *ZOOM\n");
    EXPECT_TRUE(exists(f.config("options.conf")));
    EXPECT_TRUE(exists(f.config("scripts")));
    EXPECT_TRUE(exists(f.config("materials")));
    struct stat st;
    ASSERT_EQ(stat(f.config("").c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions, which must give
    // access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The user deletes a library file and an example, edits a texture; the installation grows.
    unlink(f.data("cadlib/door.dxf").c_str());
    unlink(f.data("examples/plan.DXF").c_str());
    write_file(f.data("textures/brick.png"), "mine");
    write_file(f.base / "cadlib/window.dxf", "window");
    ASSERT_TRUE(f.setup(msg, sizeof msg)) << msg;
    // door.dxf was recorded in .seeded-files by the first run, so its absence counts as a deletion
    // and it stays away. window.dxf was not recorded, so it is copied as new.
    EXPECT_FALSE(exists(f.data("cadlib/door.dxf")));
    EXPECT_EQ(read_file(f.data("cadlib/window.dxf")), "window");
    // Examples behave differently from the library: a deleted one comes back at the next setup.
    EXPECT_EQ(read_file(f.data("examples/plan.DXF")), "plan");
    EXPECT_EQ(read_file(f.data("textures/brick.png")), "mine");
    // The new file joins the record as well, so the list has to be updated on later runs and not
    // just written once.
    EXPECT_NE(read_file(f.data("cadlib/.seeded-files")).find("window.dxf\n"), std::string::npos);
}

TEST(UserDirs, MissingAliasFileDoesNotStopTheSetup)
{
    SetupFixture f;
    make_tree(f.base);
    unlink((f.base / "alias.conf").c_str());
    // The version line matters: the same setting without it is refused in
    // PreferencesAndInquiryHeight.
    write_file(f.base / "options.conf", "version=1\ngrid_x=3\n");
    char msg[512] = "";
    ASSERT_TRUE(f.setup(msg, sizeof msg)) << msg;
    EXPECT_FALSE(exists(f.config("alias.conf")));
    // 3 can only come from the installed options.conf, since the built-in value is 10.
    EXPECT_EQ(f.doc->options.grid_x, 3);
    EXPECT_TRUE(exists(f.data("cadlib/door.dxf")));
    // The leading newline ties the match to the start of a line, so a longer key ending in grid_x
    // would not satisfy it.
    EXPECT_NE(read_file(f.config("options.conf")).find("\ngrid_x=3\n"), std::string::npos);
}

TEST(UserDirs, TheBuildShipsTheAliasFileThatSetUpCopies)
{
    SetupFixture f;
    char msg[512] = "";
    ASSERT_TRUE(user_environment_setup(f.doc.get(), MIRELKAN_BUILD_DIR, msg, sizeof msg)) << msg;
    const std::string shipped = read_file(MIRELKAN_BUILD_DIR "/alias.conf");
    ASSERT_FALSE(shipped.empty()) << "the build holds no alias.conf beside the program";
    EXPECT_EQ(read_file(f.config("alias.conf")), shipped);
    // The table is loaded from the user's copy, not from the shipped file, so the copy is also
    // shown to parse. The checks are EXPECTs, so a failure still reaches alias_table_free.
    AliasTable table{};
    EXPECT_TRUE(alias_table_load(&table, f.config("alias.conf").c_str(), msg, sizeof msg)) << msg;
    EXPECT_TRUE(alias_table_check(&table, msg, sizeof msg)) << msg;
    alias_table_free(&table);
}

TEST(UserDirs, NothingIsSeededFromTheCurrentFolder)
{
    SetupFixture f;
    TempDir cwd;
    // The current folder gets the same layout as an installation, so a lookup by relative path
    // would find something to copy.
    mkdir((cwd / "cadlib").c_str(), 0700);
    write_file(cwd / "cadlib/trojan.dxf", "x");
    mkdir((cwd / "examples").c_str(), 0700);
    write_file(cwd / "examples/trojan.dxf", "x");
    write_file(cwd / "alias.conf", "L, *ERASE\n");
    char old[2048];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(cwd.path.c_str()), 0);
    char msg[512] = "";
    // The result is kept and checked only after the old folder is restored. The current folder is
    // shared by the whole process, and a fatal check here would return with it still changed.
    bool ok = user_environment_setup(f.doc.get(), "", msg, sizeof msg);
    ASSERT_EQ(chdir(old), 0);
    EXPECT_TRUE(ok) << msg;
    EXPECT_FALSE(exists(f.data("cadlib/trojan.dxf")));
    EXPECT_FALSE(exists(f.data("examples/trojan.dxf")));
    EXPECT_FALSE(exists(f.config("alias.conf")));
}

TEST(UserDirs, PreferencesAndInquiryHeight)
{
    SetupFixture f;
    char msg[512];
    // The folders are made by hand, parent first, because the files have to be in place before the
    // first setup reads them.
    mkdir((f.home / ".config").c_str(), 0700);
    mkdir(f.config("").c_str(), 0700);
    write_file(f.config("options.conf"), "grid_x=3\n");  // refused: no version line
    write_file(f.config("inquiry-height.txt"), "4.5\n");
    ASSERT_TRUE(f.setup(msg, sizeof msg)) << msg;
    EXPECT_EQ(f.doc->options.grid_x, 10);
    EXPECT_EQ(f.doc->inquiry_height, 4.5);
    // The newest message sits at log_count - 1, so the refusal must be the last thing setup
    // reports.
    EXPECT_EQ(std::string(f.doc->message_log[f.doc->log_count - 1]),
              "Invalid or unsupported options.conf; existing settings were preserved.");
    EXPECT_EQ(f.doc->options.library_path_count, 1);
    EXPECT_STREQ(f.doc->options.library_paths[0], f.data("cadlib").c_str());
    // Zero, a negative number and NaN all fall back to 2.5. NaN needs its own case because every
    // ordered comparison with it is false, so a plain test for "not above zero" written as height
    // <= 0 would let it through.
    for (const char *bad : {"0\n", "-2\n", "nan\n"}) {
        write_file(f.config("inquiry-height.txt"), bad);
        // Starting from a newly initialised document keeps the height read in the previous round
        // from passing as the result of this one.
        document_free(f.doc.get());
        document_init(f.doc.get());
        ASSERT_TRUE(f.setup(msg, sizeof msg));
        EXPECT_EQ(f.doc->inquiry_height, 2.5) << bad;
    }
}

TEST(UserDirs, SeedFileNeverOverwrites)
{
    TempDir dir;
    // 40000 bytes take several 4096-byte reads, so the comparison below covers a copy longer than
    // one small buffer.
    write_file(dir / "src", std::string(40000, 'a'));
    write_file(dir / "mine", "mine");
    // An existing destination counts as success: the call returns true and leaves the file's
    // contents alone.
    EXPECT_TRUE(seed_file((dir / "src").c_str(), (dir / "mine").c_str()));
    EXPECT_EQ(read_file(dir / "mine"), "mine");
    EXPECT_TRUE(seed_file((dir / "src").c_str(), (dir / "copy").c_str()));
    EXPECT_EQ(read_file(dir / "copy"), std::string(40000, 'a'));
    // A missing source is a failure, and it must not leave an empty destination behind, which
    // later calls would take for an existing file.
    EXPECT_FALSE(seed_file((dir / "none").c_str(), (dir / "copy2").c_str()));
    EXPECT_FALSE(exists(dir / "copy2"));
}

TEST(UserDirs, PathHelpers)
{
    TempDir dir;
    char out[2048];
    write_file(dir / "a.dxf", "");
    // The relative name is looked up beside the first path, here in the folder of plan.dxf. That
    // file does not exist, so only its folder matters.
    EXPECT_TRUE(resolve_path((dir / "plan.dxf").c_str(), "a.dxf", out, sizeof out));
    // The expected text comes from realpath because the temporary folder may be reached through a
    // symbolic link. With a null buffer realpath allocates the result, so it is freed below.
    char *real = realpath((dir / "a.dxf").c_str(), nullptr);
    EXPECT_STREQ(out, real);
    free(real);
    // An absolute path to a file that does not exist is still accepted and returned unchanged.
    EXPECT_TRUE(resolve_path(nullptr, "/no/such/file", out, sizeof out));
    EXPECT_STREQ(out, "/no/such/file");
    EXPECT_FALSE(resolve_path(nullptr, "a\nb", out, sizeof out));
    EXPECT_FALSE(resolve_path(nullptr, "", out, sizeof out));

    EXPECT_TRUE(make_dirs((dir / "x/y/z").c_str()));
    EXPECT_TRUE(exists(dir / "x/y/z"));
    // a.dxf is a regular file, so no folder can be created beneath it.
    EXPECT_FALSE(make_dirs((dir / "a.dxf/sub").c_str()));

    // The file already exists, so exclusive creation has to return null instead of opening or
    // emptying it.
    FILE *f = create_exclusive((dir / "a.dxf").c_str(), true);
    EXPECT_EQ(f, nullptr);
    if (f) fclose(f);

    char exe[2048];
    EXPECT_TRUE(own_executable_path("fallback", exe, sizeof exe));
    EXPECT_NE(std::string(exe).find("mirelkan_tests"), std::string::npos) << exe;
    // A buffer of one byte has room for the terminator only, so the call must fail.
    EXPECT_FALSE(own_executable_path("x", exe, 1));

    FilePlace places[32];
    int n = file_places_list(places, 32);
    int roots = 0;
    // Each comparison adds 0 or 1, so the sum counts the entries for the root folder. It must be
    // listed once, neither missing nor repeated.
    for (int i = 0; i < n; ++i) roots += std::strcmp(places[i].path, "/") == 0;
    EXPECT_EQ(roots, 1);
}

// One installation is built up step by step and probed after each step, taking the state from 0
// (absent) through 1 (planned) and 2 (incomplete) to 3 (detected).
TEST(UserDirs, LuaPackageProbe)
{
    TempDir base;
    LuaPackageProbe probe;
    lua_package_probe(base.path.c_str(), &probe);
    EXPECT_EQ(probe.state, 0);
    EXPECT_STREQ(probe.detail, "optional Lua package is not installed");
    mkdir((base / "modules").c_str(), 0700);
    mkdir((base / "modules/lua").c_str(), 0700);
    mkdir((base / "modules/lua/bin").c_str(), 0700);
    write_file(base / "modules/lua/manifest.json", "{\"status\": \"planned\"}");
    lua_package_probe(base.path.c_str(), &probe);
    EXPECT_EQ(probe.state, 1);
    write_file(base / "modules/lua/manifest.json", "{\"status\":\"installed\"}");
    // With the manifest saying "installed" but only one of the two libraries present, the probe
    // has to answer 2.
    write_file(base / "modules/lua/bin/liblua.so", "");
    lua_package_probe(base.path.c_str(), &probe);
    EXPECT_EQ(probe.state, 2);
    EXPECT_STREQ(lua_package_state_name(probe.state), "incomplete or invalid installation");
    // Both libraries are empty files, which no loader would accept. Reaching state 3 therefore
    // shows that the probe looks for them without loading them.
    write_file(base / "modules/lua/bin/mirelkan_lua.so", "");
    lua_package_probe(base.path.c_str(), &probe);
    EXPECT_EQ(probe.state, 3);
    EXPECT_EQ(std::string(probe.bridge_path), base / "modules/lua/bin/mirelkan_lua.so");
    EXPECT_STREQ(lua_package_state_name(probe.state), "package detected; not loaded");
}

TEST(UserDirs, PlotStylesAreWrittenWhenNotInstalled)
{
    SetupFixture f;
    char msg[512];
    ASSERT_TRUE(f.setup(msg, sizeof msg)) << msg;
    std::string standard = read_file(f.config("plotstyles/standard.kvplot"));
    std::string mono = read_file(f.config("plotstyles/monochrome.kvplot"));
    // rfind with position 0 can match only at the start, so this is a "begins with" test that also
    // fixes the two header lines and the first colour row.
    EXPECT_EQ(standard.rfind("ZELPA_PLOT_STYLE 1\n# ACI red green blue width_mm; 0 mm = hairline\n1 255 0 0 0.25\n", 0),
              0u)
        << standard.substr(0, 120);
    EXPECT_NE(standard.find("\n7 0 0 0 0.25\n"), std::string::npos);
    EXPECT_NE(mono.find("\n1 0 0 0 0.25\n"), std::string::npos);
    // In the monochrome table colour 1 turns black, while grey 250 keeps its 51 51 51.
    EXPECT_NE(mono.find("\n250 51 51 51 0.25\n"), std::string::npos);
    size_t rows = 0;
    for (char c : standard) rows += c == '\n';
    // Two header lines and one row for each of the colours 1 to 255 make 257 newlines.
    EXPECT_EQ(rows, 257u);
    // An installed copy is taken instead, and an existing user file is kept.
    mkdir((f.base / "plotstyles").c_str(), 0700);
    write_file(f.base / "plotstyles/standard.kvplot", "installed");
    // The standard style is removed so that setup has to supply it again, now from the
    // installation. The monochrome one is edited and must survive.
    unlink(f.config("plotstyles/standard.kvplot").c_str());
    write_file(f.config("plotstyles/monochrome.kvplot"), "mine");
    ASSERT_TRUE(f.setup(msg, sizeof msg)) << msg;
    EXPECT_EQ(read_file(f.config("plotstyles/standard.kvplot")), "installed");
    EXPECT_EQ(read_file(f.config("plotstyles/monochrome.kvplot")), "mine");
}
