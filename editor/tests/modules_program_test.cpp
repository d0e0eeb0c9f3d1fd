// The program with modules: a module command in a headless script, start-up refusals and the
// analysis module beside the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app_test_support.h"

namespace {

using app_test::run;

// Follows one module command through a whole run: it starts, parks on an event wait, and is woken
// by the LINE that the script draws next. The order of the printed lines is what shows this.
TEST(ModuleProgram, ScriptedModuleCommandSeesItsWordsChildAndTheLineDrawn)
{
    app_test::TempDir home;
    app_test::TempDir work;
    const std::string prog = app_test::program(home);
    // A first run writes the demo drawing, so the second one opens a real file from the command
    // line.
    ASSERT_EQ(run(prog + " --headless --demo --export '" + (work / "d.dxf") + "'").status, 0);
    // The two spaces must survive into the module's words. The empty line at the end finishes
    // LINE, which would otherwise go on asking for points.
    app_test::write_file(work / "s.scr", "EXAMPLE first  second\nLINE 0,0 10,10\n\n");
    // Changes folder first because the drawing and the script are given by relative names.
    auto r = run("cd '" + work.path + "' && " + prog + " --headless d.dxf --module " EXAMPLE_MODULE
                 " --script s.scr");
    ASSERT_EQ(r.status, 0) << r.out;
    const char *expected[] = {
        "Module loaded: " EXAMPLE_MODULE,
        "example: words \"first  second\"",
        "example: child finished KV_OK \"child done\"",
        "example: event wait 0",
        "example: event KV_OK {kind: 1,",
        "example: finished 0",
        "example: shutdown 1",
    };
    size_t at = 0;
    for (const char *line : expected) {
        size_t found = r.out.find(line);
        EXPECT_NE(found, std::string::npos) << line << "\n" << r.out;
        // The load message only has to be present. Each other line must be found at or after the
        // one before it, and a missing line leaves the position alone so that it does not cause
        // further failures.
        if (found != std::string::npos && std::string(line).rfind("Module", 0) != 0) {
            EXPECT_GE(found, at) << line;
            at = found;
        }
    }
}

// Checks the drawing through the exported file and a separate DXF reader, so an error shared by
// the program's own writer and reader would still show.
TEST(ModuleProgram, TransactionDrawingAndBuiltInRunReachTheExportedFile)
{
    app_test::TempDir home;
    app_test::TempDir work;
    app_test::write_file(work / "s.scr", "EXAMPLEDRAW\nEXAMPLERUN\n");
    auto r = run("cd '" + work.path + "' && " + app_test::program(home) + " --headless --module " EXAMPLE_MODULE
                 " --script s.scr --export out.dxf");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("example: drew 0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("API: example drawing"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("example: run KV_OK created 1"), std::string::npos) << r.out;
    // Prints a bulge from either form of polyline, old or lightweight, so the check does not
    // depend on which one the export chose. Poly-face meshes are also POLYLINE entities and have
    // to be sorted out first.
    app_test::write_file(work / "check.py",
                         "import sys, ezdxf\n"
                         "doc = ezdxf.readfile(sys.argv[1])\n"
                         "msp = doc.modelspace()\n"
                         "print('lines', len(msp.query('LINE')))\n"
                         "for p in msp.query('POLYLINE'):\n"
                         "    if p.is_poly_face_mesh: print('polyface', len(list(p.faces())))\n"
                         "    else: print('bulge', p.vertices[0].dxf.bulge)\n"
                         "for p in msp.query('LWPOLYLINE'): print('bulge', p.get_points()[0][4])\n");
    // Needs the system's python3 with ezdxf installed; without it the test fails here and does not
    // skip.
    auto check = run("/usr/bin/python3 '" + (work / "check.py") + "' '" + (work / "out.dxf") + "'");
    ASSERT_EQ(check.status, 0) << "python3-ezdxf: " << check.out;
    EXPECT_NE(check.out.find("lines 2"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("bulge 0.5"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("polyface 2"), std::string::npos) << "the quad as two triangles\n" << check.out;
}

TEST(ModuleProgram, MissingModuleEndsStartUp)
{
    app_test::TempDir home;
    // The order of the redirections matters: standard error is sent to the captured pipe first and
    // standard output is dropped after that. Swapped, both would be dropped. The exact comparison
    // below then proves that nothing else is reported.
    auto r = run("cd '" + home.path + "' && " + app_test::program(home) + " --headless --module ./missing.so 2>&1 >/dev/null",
                 false);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Module ./missing.so: KV_E_IO\n");
}

// Looks for modules/qora/qora.so next to the running binary, so the test builds an install folder
// of its own with a copy of the program. The example module plays the analysis module. Naming a
// module with --module must turn the automatic loading off.
TEST(ModuleProgram, AnalysisModuleBesideTheProgramLoadsUnlessOneIsNamed)
{
    app_test::TempDir home;
    namespace fs = std::filesystem;
    const std::string install = home / "install";
    fs::create_directories(install + "/modules/qora");
    fs::copy_file(MIRELKAN_BINARY, install + "/mirelkan");
    fs::permissions(install + "/mirelkan", fs::perms::owner_all);
    fs::copy_file(EXAMPLE_MODULE, install + "/modules/qora/qora.so");
    fs::create_directories(home / "other");
    // Same file name in a folder the program does not search by itself, so it can load through its
    // given path alone.
    fs::copy_file(EXAMPLE_MODULE, home / "other/qora.so");
    // Home and the XDG folders are redirected so that the user's own settings cannot affect the
    // result, and the dummy video driver lets SDL run without a display.
    const std::string env = "env HOME='" + home.path + "' XDG_CONFIG_HOME= XDG_DATA_HOME= SDL_VIDEODRIVER=dummy ";
    auto automatic = run(env + "'" + install + "/mirelkan' --headless");
    EXPECT_EQ(automatic.status, 0) << automatic.out;
    EXPECT_NE(automatic.out.find("qora automatic loading: KV_OK"), std::string::npos) << automatic.out;
    auto named = run(env + "'" + install + "/mirelkan' --headless --module '" + (home / "other/qora.so") + "'");
    EXPECT_EQ(named.status, 0) << named.out;
    EXPECT_EQ(named.out.find("qora automatic loading"), std::string::npos) << named.out;
    EXPECT_NE(named.out.find("Module loaded: " + (home / "other/qora.so")), std::string::npos) << named.out;
}

// Lists the functions in the module's dynamic symbol table; type T is a global symbol in the code
// section. A helper that lost its hidden visibility would show up as an extra line, and sorting
// makes the comparison independent of link order.
TEST(ModuleProgram, ExampleModuleExportsItsTwoEntryPoints)
{
    auto r = run("nm -D --defined-only " EXAMPLE_MODULE " | awk '$2 == \"T\" {print $3}' | sort");
    ASSERT_EQ(r.status, 0) << "nm: " << r.out;
    EXPECT_EQ(r.out, "kv_plugin_init\nkv_plugin_prepare_save\n");
}

}  // namespace
