// The workspace driven like a user would: under a private Xvfb, xdotool types and clicks in the
// real program's window; its screen dump is read by PIL and the saved drawing by ezdxf, each in
// a separate process.
#include <gtest/gtest.h>

#include <signal.h>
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

TEST(UiXvfbShell, TypedAndClickedLinesAreSavedAndShown)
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

    std::string ez = dir / "ez.py";
    app_test::write_file(ez, R"PY(
import sys, ezdxf
doc = ezdxf.new('R2010')
msp = doc.modelspace()
for i in range(12):
    msp.add_line((0, i * 10), (200, i * 10 + 40))
msp.add_circle((100, 60), 50)
doc.saveas(sys.argv[1])
)PY");
    ASSERT_EQ(app_test::run("/usr/bin/python3 '" + ez + "' '" + (dir / "ez.dxf") + "'").status, 0);

    Program program;
    program.pid = fork();
    if (program.pid == 0) {
        if (chdir(dir.path.c_str()) != 0) _exit(126);
        setenv("HOME", dir.path.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir.path + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir.path + "/data").c_str(), 1);
        setenv("DISPLAY", server.display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("LSAN_OPTIONS", "detect_leaks=0", 1);  // the X11 and D-Bus libraries' own keepings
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
    ASSERT_FALSE(window.empty()) << "the window titled \"MIRELKAN 27-RC2 : Untitled\" never appeared";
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
    xdo("windowfocus --sync " + window);
    xdo("type --delay 20 LINE");
    xdo("key Return");
    xdo("type --delay 20 0,0");
    xdo("key Return");
    xdo("type --delay 20 100,50");
    xdo("key Return key Return");
    xdo("type --delay 20 ZOOM");
    xdo("key space");  // Space submits like Enter
    xdo("type --delay 20 E");
    xdo("key Return");
    // Zoomed to extents the line's far end lies under the orbit gizmo (a press there orbits):
    // zoom out once so both ends can be clicked.
    xdo("type --delay 20 ZOOM");
    xdo("key space");
    xdo("type --delay 20 .5");
    xdo("key Return");

    // The line's ends on screen, then a second LINE clicked 2 px off them with END snapping.
    std::string shot = dump("one.xwd");
    std::string ends = dir / "ends.py";
    app_test::write_file(ends, std::string(kXwdReader) + R"PY(
import sys
im = read_xwd(sys.argv[1]); px = im.load(); w, h = im.size
pts = [(x, y) for y in range(60, h - 100) for x in range(w) if px[x, y] == (255, 255, 255)]
# The crosshair spans the view; the line is the set of white pixels off its row and column.
rows = {}; cols = {}
for x, y in pts: rows[y] = rows.get(y, 0) + 1; cols[x] = cols.get(x, 0) + 1
line = [(x, y) for x, y in pts if rows[y] < 50 and cols[x] < 50]
a = min(line); b = max(line)
print(a[0], a[1], b[0], b[1])
)PY");
    app_test::RunResult e = app_test::run("/usr/bin/python3 '" + ends + "' '" + shot + "'", false);
    ASSERT_EQ(e.status, 0) << e.out << " (python3-pil is needed: ./scripts/setup)";
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_EQ(sscanf(e.out.c_str(), "%d %d %d %d", &x0, &y0, &x1, &y1), 4) << e.out;
    ASSERT_GT(x1 - x0, 400) << "ZOOM E, then .5, shows the line across half the view";
    xdo("type --delay 20 LINE");
    xdo("key Return");
    xdo("mousemove --window " + window + " " + std::to_string(x0 + 2) + " " + std::to_string(y0 - 2) + " click 1");
    xdo("mousemove --window " + window + " " + std::to_string(x1 - 2) + " " + std::to_string(y1 + 2) + " click 1");
    xdo("key Return");

    // The File menu opens over the view; Esc closes it.
    xdo("mousemove --window " + window + " 30 12 click 1");
    std::string menu = dump("menu.xwd");
    xdo("key Escape");
    std::string check = dir / "screen.py";
    app_test::write_file(check, std::string(kXwdReader) + R"PY(
import sys
im = read_xwd(sys.argv[1]); px = im.load(); w, h = im.size
bar = all(px[x, y] == (0x30, 0x30, 0x30) for y in range(0, 24) for x in (2, 63, 900, 1270))
area = all(px[x, y] == (0x20, 0x20, 0x20) for y in (h - 94, h - 60, h - 30) for x in (900, 1270))
panel = sum(1 for y in range(150, 400, 10) for x in range(120, 230, 10) if px[x, y] == (0x30, 0x30, 0x30))
white = sum(1 for y in range(60, h - 100) for x in range(w) if px[x, y] == (255, 255, 255))
print('bar', bar, 'command area', area, 'panel', panel, 'line pixels', white)
sys.exit(0 if bar and area and panel > 150 and white > 300 else 1)
)PY");
    app_test::RunResult s = app_test::run("/usr/bin/python3 '" + check + "' '" + menu + "'", false);
    EXPECT_EQ(s.status, 0) << s.out;

    // Save As through the file dialog: type "DXF ASCII - native", version 2000, a typed path.
    // The dialog of a 1280 x 800 window is 940 x 640 at (170, 80); its type and version buttons
    // stand at y 590, their lists open upwards from there.
    auto click = [&](int x, int y) {
        xdo("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    };
    xdo("type --delay 20 SAVEAS");
    xdo("key Return");
    click(284, 605);  // type button
    click(284, 535);  // "DXF ASCII - native", the first of three rows
    click(500, 605);  // version button
    click(500, 513);  // "2000 (AC1015)", the sixth of nine rows
    xdo("key ctrl+a");
    xdo("type --delay 10 '" + (dir / "t.dxf") + "'");
    xdo("key Return");
    // The save runs between frames; a busy machine may take a while before the title follows.
    auto wait_title = [&](const std::string &want) {
        app_test::RunResult t;
        for (int i = 0; i < 150; ++i) {
            t = app_test::run(env + xdotool + " getwindowname " + window, false);
            if (t.out == want) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return t.out;
    };
    EXPECT_EQ(wait_title("MIRELKAN 27-RC2 : t.dxf\n"), "MIRELKAN 27-RC2 : t.dxf\n");

    // Ctrl+O: a drawing written by ezdxf shows in the preview pane; Enter opens it in a tab.
    xdo("key ctrl+o");
    xdo("key ctrl+a");
    xdo("type --delay 10 '" + (dir / "ez.dxf") + "'");
    std::string opened = dump("open.xwd");
    std::string pane = dir / "pane.py";
    app_test::write_file(pane, std::string(kXwdReader) + R"PY(
import sys
im = read_xwd(sys.argv[1]); px = im.load()
lit = sum(1 for y in range(185, 565, 2) for x in range(752, 1085, 2) if px[x, y] != (0, 0, 0))
print('lit', lit)
sys.exit(0 if lit > 40 else 1)
)PY");
    app_test::RunResult p = app_test::run("/usr/bin/python3 '" + pane + "' '" + opened + "'", false);
    EXPECT_EQ(p.status, 0) << "the preview pane is not black: " << p.out;
    xdo("key Return");
    EXPECT_EQ(wait_title("MIRELKAN 27-RC2 : ez.dxf [2/2]\n"), "MIRELKAN 27-RC2 : ez.dxf [2/2]\n");

    // RENDERPNG writes the view's size.
    xdo("type --delay 20 RENDERPNG");
    xdo("key Return");
    xdo("key ctrl+a");
    xdo("type --delay 10 '" + (dir / "render.png") + "'");
    xdo("key Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    app_test::RunResult png = app_test::run("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                                            "print(Image.open(sys.argv[1]).size)\" '" + (dir / "render.png") + "'",
                                            false);
    EXPECT_EQ(png.out, "(1280, 648)\n") << png.out;

    xdo("type --delay 20 QUIT");
    xdo("key Return");
    EXPECT_EQ(program.wait(15), 0) << "QUIT ends the program";

    std::string read = dir / "read.py";
    app_test::write_file(read, R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
lines = doc.modelspace().query('LINE')
ok = len(lines) == 2
for l in lines:
    a, b = sorted([tuple(round(v, 6) for v in l.dxf.start), tuple(round(v, 6) for v in l.dxf.end)])
    print(a, b)
    ok = ok and a == (0, 0, 0) and b == (100, 50, 0)
print(doc.dxfversion)
ok = ok and doc.dxfversion == 'AC1015'
auditor = doc.audit()
print('audit errors', len(auditor.errors))
ok = ok and not auditor.has_errors
sys.exit(0 if ok else 1)
)PY");
    app_test::RunResult r = app_test::run("/usr/bin/python3 '" + read + "' '" + (dir / "t.dxf") + "'");
    EXPECT_EQ(r.status, 0) << r.out;
}
