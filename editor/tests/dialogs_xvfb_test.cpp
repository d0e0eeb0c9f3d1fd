// The Layer Manager driven like a user would: under a private Xvfb, xdotool opens it with LA,
// makes a layer, types its name, colour and the linetype scale, applies and saves; ezdxf reads
// the saved drawings, before and after UNDO, in a separate process.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "app_test_support.h"
#include "xvfb_support.h"

namespace {

using xvfb_test::kXwdReader;
using xvfb_test::Program;

}  // namespace


TEST(DialogsXvfb, LayerManagerAppliesOneUndoStepAndSaves)
{
    std::string xdotool = xvfb_test::find_tool("xdotool");
    ASSERT_FALSE(xdotool.empty()) << "xdotool is missing (install xdotool, ./scripts/setup)";
    app_test::TempDir dir;
    std::string fb = dir / "fb";
    mkdir(fb.c_str(), 0755);
    xvfb_test::Server server;
    std::string why;
    ASSERT_TRUE(server.start("1280x800x24", fb, &why)) << why;
    std::string env = "env DISPLAY=" + server.display + " ";
    std::string reader = dir / "xwd_reader.py";
    app_test::write_file(reader, kXwdReader);

    Program program;
    program.pid = fork();
    if (program.pid == 0) {
        if (chdir(dir.path.c_str()) != 0) _exit(126);
        setenv("HOME", dir.path.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir.path + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir.path + "/data").c_str(), 1);
        setenv("DISPLAY", server.display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("LSAN_OPTIONS", "detect_leaks=0", 1);
        execl(MIRELKAN_BINARY, "mirelkan", (char *)nullptr);
        _exit(127);
    }
    ASSERT_GT(program.pid, 0);
    std::string window;
    for (int i = 0; i < 100 && window.empty(); ++i) {
        app_test::RunResult r = app_test::run(env + xdotool + " search --name 'MIRELKAN 27-RC2 : Untitled'", false);
        if (r.status == 0 && !r.out.empty()) window = r.out.substr(0, r.out.find('\n'));
        else std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(window.empty()) << "the window never appeared";
    auto xdo = [&](const std::string &args) {
        app_test::RunResult r = app_test::run(env + xdotool + " " + args);
        EXPECT_EQ(r.status, 0) << args << ": " << r.out;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    };
    auto dump = [&](const std::string &name) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::string copy = dir / name;
        app_test::run("cp '" + fb + "/Xvfb_screen0' '" + copy + "'");
        return copy;
    };
    auto click = [&](int x, int y) {
        xdo("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    };
    auto wait_title = [&](const std::string &want) {
        app_test::RunResult title;
        for (int i = 0; i < 150; ++i) {
            title = app_test::run(env + xdotool + " getwindowname " + window, false);
            if (title.out == want) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_EQ(title.out, want);
    };
    xdo("windowfocus --sync " + window);
    std::string before = dump("before.xwd");
    xdo("type --delay 20 LA");
    xdo("key Return");
    std::string open = dump("open.xwd");
    // The frame of a 1280 x 800 window: 1100 x 700 at (90, 50), its title bar black (dark theme).
    std::string check = dir / "frame.py";
    app_test::write_file(check, std::string(kXwdReader) + R"PY(
import sys
a = read_xwd(sys.argv[1]).load(); b = read_xwd(sys.argv[2]).load()
changed = sum(1 for y in range(60, 740, 8) for x in range(100, 1180, 8) if a[x, y] != b[x, y])
title = all(b[x, 70] == (0, 0, 0) for x in range(400, 1000, 20))
border = b[92, 400] != a[92, 400]
print('changed', changed, 'title', title, 'border', border)
sys.exit(0 if changed > 3000 and title and border else 1)
)PY");
    app_test::RunResult s = app_test::run("/usr/bin/python3 '" + check + "' '" + before + "' '" + open + "'", false);
    EXPECT_EQ(s.status, 0) << s.out << " (python3-pil is needed: ./scripts/setup)";

    click(175, 665);  // New: "Layer 1", its name selected for typing
    xdo("type --delay 20 Walls");
    click(240, 518);  // Color ACI
    xdo("key ctrl+a");
    xdo("type --delay 20 1");
    click(900, 510);  // Global linetype scale
    xdo("key ctrl+a");
    xdo("type --delay 20 2.5");
    click(900, 725);  // Apply
    click(1120, 725);  // OK
    xdo("type --delay 20 SAVEAS");
    xdo("key Return");  // the file dialog, its name field focused
    xdo("key ctrl+a");
    xdo("type --delay 10 '" + (dir / "t.dxf") + "'");
    xdo("key Return");
    wait_title("MIRELKAN 27-RC2 : t.dxf\n");
    xdo("type --delay 20 UNDO");
    xdo("key Return");
    xdo("type --delay 20 SAVEAS");
    xdo("key Return");  // the file dialog, its name field focused
    xdo("key ctrl+a");
    xdo("type --delay 10 '" + (dir / "u.dxf") + "'");
    xdo("key Return");
    wait_title("MIRELKAN 27-RC2 : u.dxf\n");
    xdo("type --delay 20 QUIT");
    xdo("key Return");
    EXPECT_EQ(program.wait(15), 0) << "QUIT ends the program";

    std::string read = dir / "read.py";
    app_test::write_file(read, R"PY(
import sys, ezdxf
a = ezdxf.readfile(sys.argv[1]); b = ezdxf.readfile(sys.argv[2])
names = lambda d: sorted(l.dxf.name for l in d.layers)
print(names(a), a.header.get('$LTSCALE'), names(b), b.header.get('$LTSCALE'))
ok = 'Walls' in a.layers and a.layers.get('Walls').dxf.color == 1 and abs(a.header.get('$LTSCALE') - 2.5) < 1e-12
# UNDO takes back the Apply only: the new layer stays with its first name and colour.
ok = ok and 'Walls' not in b.layers and 'Layer 1' in b.layers and b.layers.get('Layer 1').dxf.color == 7
ok = ok and abs(b.header.get('$LTSCALE') - 1.0) < 1e-12
sys.exit(0 if ok else 1)
)PY");
    app_test::RunResult r =
        app_test::run("/usr/bin/python3 '" + read + "' '" + (dir / "t.dxf") + "' '" + (dir / "u.dxf") + "'");
    EXPECT_EQ(r.status, 0) << r.out;
}
