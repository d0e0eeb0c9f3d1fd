// The program's command line, headless path, desktop start and screenshots.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app_test_support.h"

using namespace app_test;

TEST(Startup, CommandLineErrorsAndInformation)
{
    TempDir home;
    std::string modules;
    // One module more than the 32 allowed. The files do not exist, but the count is refused before
    // any is loaded, so no loading error appears in the output.
    for (int i = 0; i < 33; ++i) modules += " --module m" + std::to_string(i) + ".so";
    // An option that needs a value and stands last is reported as unknown. --version answers as
    // soon as it is met, so the --bogus behind it is never looked at.
    struct Case {
        const char *name;
        std::string args;
        int status;
        std::string output;
    } cases[] = {
        {"script last", "--script", 2, "Unknown option: --script\n"},
        {"export last", "--headless --export", 2, "Unknown option: --export\n"},
        {"unknown", "--bogus", 2, "Unknown option: --bogus\n"},
        {"33 modules", modules, 2, "At most 32 startup modules.\n"},
        {"version stops the scan", "--version --bogus", 0, "MIRELKAN 27-RC2\n"},
    };
    for (const Case &c : cases) {
        RunResult r = run(program(home) + " " + c.args);
        // Status 2 stands for a command line that cannot be used; a run that starts and then fails
        // ends with 1, as the headless tests show.
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.out, c.output) << c.name;
    }
    std::string drawings;
    // One drawing more than the 128 allowed, again refused before any of the missing files is
    // opened.
    for (int i = 0; i < 129; ++i) drawings += " d" + std::to_string(i) + ".dxf";
    RunResult r = run(program(home) + " --headless" + drawings);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "At most 128 drawings can be opened at startup.\n");
}

TEST(Startup, HelpPrintsUsageAndQuickReference)
{
    TempDir home;
    RunResult r = run(program(home) + " --help");
    EXPECT_EQ(r.status, 0);
    // rfind with position 0 can match only at the start, so this compares the beginning of the
    // output and leaves the rest of the command list free to change.
    EXPECT_EQ(r.out.rfind("MIRELKAN 27-RC2 [drawing.dxf ...] [--demo] [--script file.scr] [--headless] "
                          "[--export out.dxf|out.dwg|out.stl|out.svg] [--smoke] [--screenshot out.bmp] "
                          "[--version] [--modules] [--module path]\nLINE CIRCLE ARC ARCCSE(ACS)",
                          0),
              0u)
        << r.out;
    EXPECT_NE(r.out.find("\nF1 help F2 text F3 osnap F7 grid F8 ortho F9 grid snap. Esc cancels.\n"),
              std::string::npos);
    // Help answers before the user folders are prepared, so asking for it leaves nothing in the
    // home folder.
    EXPECT_FALSE(exists(home / ".config/mirelkan"));
}

TEST(Startup, HeadlessPrintsTheLogAndPreparesTheUserFolders)
{
    TempDir home;
    RunResult r = run(program(home) + " --headless", false);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("MIRELKAN 27-RC2 - Native CAD editor\n"
                          "F1 Help  F3 Osnap  F7 Grid  F8 Ortho  F9 Snap  Esc Cancel\n"
                          "Lua module: not installed (optional Lua package is not installed)\n",
                          0),
              0u)
        << r.out;
    // The home folder starts empty, so the first headless run must itself create the options file
    // and the three data folders.
    EXPECT_TRUE(exists(home / ".config/mirelkan/options.conf"));
    EXPECT_TRUE(exists(home / ".local/share/mirelkan/cadlib"));
    EXPECT_TRUE(exists(home / ".local/share/mirelkan/examples"));
    EXPECT_TRUE(exists(home / ".local/share/mirelkan/textures"));
}

TEST(Startup, ModulesReportNeedsNoUserFolders)
{
    TempDir home;
    RunResult r = run(program(home) + " --modules", false);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Lua module: not installed\noptional Lua package is not installed\nPath: ", 0), 0u)
        << r.out;
    // Like --help, the report must end before the user folders are created.
    EXPECT_FALSE(exists(home / ".config/mirelkan"));
}

TEST(Startup, HeadlessScriptsAndDrawings)
{
    TempDir home;
    write_file(home / "ok.scr", "; a comment only\n");
    // The file can be read but holds a command that does not exist, which separates a failing
    // command from a failing script.
    write_file(home / "fails.scr", "FOO\n");
    RunResult ok = run(program(home) + " --headless --script " + (home / "ok.scr"), false);
    EXPECT_EQ(ok.status, 0);
    // A failing command inside the script is logged; the script itself ran.
    RunResult failed = run(program(home) + " --headless --script " + (home / "fails.scr"), false);
    EXPECT_EQ(failed.status, 0);
    EXPECT_NE(failed.out.find("FOO"), std::string::npos) << failed.out;
    RunResult missing = run(program(home) + " --headless --script " + (home / "none.scr"));
    // Here the script itself cannot be read, and unlike the failing command above this does change
    // the exit status.
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("Cannot read script: " + (home / "none.scr")), std::string::npos);
    // A folder opens but cannot be read as a script.
    RunResult folder = run(program(home) + " --headless --script " + home.path);
    EXPECT_EQ(folder.status, 1);
    RunResult drawing = run(program(home) + " --headless " + (home / "none.dxf"));
    EXPECT_EQ(drawing.status, 1);
    RunResult module = run(program(home) + " --headless --module " + (home / "none.so"));
    EXPECT_EQ(module.status, 1);
    // The message has to name the module, since several can be given on one command line.
    EXPECT_NE(module.out.find("Module " + (home / "none.so") + ": "), std::string::npos) << module.out;
}

// An export type the program does not write fails and writes nothing.
TEST(Startup, UnknownExportTypeFailsAndWritesNothing)
{
    TempDir home;
    // --demo supplies a drawing to export, so the file type is the only reason left for the
    // failure.
    RunResult r = run(program(home) + " --headless --demo --export " + (home / "demo.pdf"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Cannot export: unknown file type .pdf\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Saved"), std::string::npos) << r.out;
    EXPECT_FALSE(exists(home / "demo.pdf"));
    // Guards against falling back to DXF by adding an extension to the name that was refused.
    EXPECT_FALSE(exists(home / "demo.pdf.dxf"));
}

// Without a display and without --headless the program says so at once.
TEST(Startup, NoDisplayExitsAtOnce)
{
    TempDir home;
    auto start = std::chrono::steady_clock::now();
    // The display variables are removed so that neither X11 nor Wayland can be found. timeout ends
    // a hanging program with status 124, so the expected 1 must come from the program itself.
    RunResult r = run("env -u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY HOME='" + home.path +
                      "' XDG_CONFIG_HOME= XDG_DATA_HOME= timeout 10 " MIRELKAN_BINARY " --demo");
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "No display available: set DISPLAY or run with --headless.\n");
    EXPECT_LT(seconds, 8.0);  // at once, not after the 10 s of timeout
}

TEST(Startup, DesktopSmokeWithTheDummyDriver)
{
    TempDir home;
    RunResult r = run(program(home) + " --smoke --demo");
    EXPECT_EQ(r.status, 0) << r.out;
}

TEST(Startup, DesktopSmokeUnderXvfb)
{
    // A missing xvfb-run fails the test with a clear reason instead of skipping it, so the X11
    // path cannot go untested unnoticed.
    ASSERT_EQ(run("command -v xvfb-run").status, 0) << "xvfb-run (Debian package xvfb) is not installed";
    TempDir home;
    // The X11 video path leaves allocations of the system's D-Bus and X libraries behind; once
    // the view draws, some come from X and GL libraries that SDL unloads at exit, so their origin
    // cannot be named in a suppression and leak checking is left to the dummy-driver runs.
    write_file(home / "lsan.supp", "leak:libdbus-1.so\nleak:libX11.so\nleak:libxcb.so\n");
    // xvfb-run -a picks a free display number, so runs side by side do not collide, and timeout
    // bounds a window loop that never ends.
    RunResult r = run("env HOME='" + home.path + "' XDG_CONFIG_HOME= XDG_DATA_HOME= SDL_VIDEODRIVER=x11 "
                      "LSAN_OPTIONS=detect_leaks=0:suppressions=" + (home / "lsan.supp") + " "
                      "timeout 60 xvfb-run -a " MIRELKAN_BINARY " --smoke");
    EXPECT_EQ(r.status, 0) << r.out;
}

TEST(Startup, ScreenshotIsWrittenThroughATemporaryName)
{
    TempDir home;
    std::string shot = home / "shot.bmp";
    // A file is already there, so the screenshot must replace it and not refuse or append.
    write_file(shot, "old");
    RunResult r = run(program(home) + " --smoke --screenshot " + shot);
    EXPECT_EQ(r.status, 0) << r.out;
    std::string bmp = read_file(shot);
    // A BMP begins with a 14-byte file header and commonly a 40-byte info header, 54 bytes
    // together; a larger file therefore has pixel data too.
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // The output is compared and not the status, because grep ends with 1 when it counts no match.
    // A 0 means the temporary file was renamed or removed.
    EXPECT_EQ(run("ls '" + home.path + "' | grep -c tmp").out, "0\n");

    // The target folder does not exist, so the file cannot be created; the program must report it
    // and end with 1 instead of seeming to succeed.
    RunResult bad = run(program(home) + " --screenshot " + (home / "no/such/folder/shot.bmp"));
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.out.find("screenshot"), std::string::npos) << bad.out;
}
