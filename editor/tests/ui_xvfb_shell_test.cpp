// The workspace driven like a user would: under a private Xvfb, xdotool types and clicks in the
// real program's window; its screen dump is read by PIL and the saved drawing by ezdxf, each in
// a separate process.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "app_test_support.h"
#include "xvfb_support.h"

using xvfb_test::kXwdReader;

TEST(UiXvfbShell, TypedAndClickedLinesAreSavedAndShown)
{
    app_test::TempDir dir;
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

    xvfb_test::Session x;
    std::string why = x.start(dir.path, {});
    ASSERT_TRUE(why.empty()) << why;
    x.xdo("windowfocus --sync " + x.window);
    x.xdo("type --delay 20 LINE");
    x.xdo("key Return");
    x.xdo("type --delay 20 0,0");
    x.xdo("key Return");
    x.xdo("type --delay 20 100,50");
    x.xdo("key Return key Return");
    x.xdo("type --delay 20 ZOOM");
    x.xdo("key space");  // Space submits like Enter
    x.xdo("type --delay 20 E");
    x.xdo("key Return");
    // Zoomed to extents the line's far end lies under the orbit gizmo (a press there orbits):
    // zoom out once so both ends can be clicked.
    x.xdo("type --delay 20 ZOOM");
    x.xdo("key space");
    x.xdo("type --delay 20 .5");
    x.xdo("key Return");

    // The line's ends on screen, then a second LINE clicked 2 px off them with END snapping.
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
# Zoomed to extents the line spans the view; the half-size zoom is awaited.
sys.exit(0 if 400 < b[0] - a[0] < w * 3 // 4 else 1)
)PY");
    app_test::RunResult e = x.check_screen(
        "one.xwd", [&](const std::string &shot) { return "/usr/bin/python3 '" + ends + "' '" + shot + "'"; });
    ASSERT_EQ(e.status, 0) << e.out << " (python3-pil is needed: ./scripts/setup)";
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_EQ(sscanf(e.out.c_str(), "%d %d %d %d", &x0, &y0, &x1, &y1), 4) << e.out;
    ASSERT_GT(x1 - x0, 400) << "ZOOM E, then .5, shows the line across half the view";
    x.xdo("type --delay 20 LINE");
    x.xdo("key Return");
    x.xdo("mousemove --window " + x.window + " " + std::to_string(x0 + 2) + " " + std::to_string(y0 - 2) + " click 1");
    x.xdo("mousemove --window " + x.window + " " + std::to_string(x1 - 2) + " " + std::to_string(y1 + 2) + " click 1");
    x.xdo("key Return");

    // The File menu opens over the view; Esc closes it.
    x.xdo("mousemove --window " + x.window + " 30 12 click 1");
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
    app_test::RunResult s = x.check_screen(
        "menu.xwd", [&](const std::string &menu) { return "/usr/bin/python3 '" + check + "' '" + menu + "'"; });
    EXPECT_EQ(s.status, 0) << s.out;
    x.xdo("key Escape");

    // Save As through the file dialog: type "DXF ASCII - native", version 2000, a typed path.
    // The dialog of a 1280 x 800 window is 940 x 640 at (170, 80); its type and version buttons
    // stand at y 590, their lists open upwards from there.
    x.xdo("type --delay 20 SAVEAS");
    x.xdo("key Return");
    x.click(284, 605);  // type button
    x.click(284, 535);  // "DXF ASCII - native", the first of three rows
    x.click(500, 605);  // version button
    x.click(500, 513);  // "2000 (AC1015)", the sixth of nine rows
    x.xdo("key ctrl+a");
    x.xdo("type --delay 10 '" + (dir / "t.dxf") + "'");
    x.xdo("key Return");
    // The save runs between frames; a busy machine may take a while before the title follows.
    EXPECT_EQ(x.wait_title("MIRELKAN 27-RC2 : t.dxf\n"), "MIRELKAN 27-RC2 : t.dxf\n");

    // Ctrl+O: a drawing written by ezdxf shows in the preview pane; Enter opens it in a tab.
    x.xdo("key ctrl+o");
    x.xdo("key ctrl+a");
    x.xdo("type --delay 10 '" + (dir / "ez.dxf") + "'");
    std::string pane = dir / "pane.py";
    app_test::write_file(pane, std::string(kXwdReader) + R"PY(
import sys
im = read_xwd(sys.argv[1]); px = im.load()
lit = sum(1 for y in range(185, 565, 2) for x in range(752, 1085, 2) if px[x, y] != (0, 0, 0))
print('lit', lit)
sys.exit(0 if lit > 40 else 1)
)PY");
    app_test::RunResult p = x.check_screen(
        "open.xwd", [&](const std::string &opened) { return "/usr/bin/python3 '" + pane + "' '" + opened + "'"; });
    EXPECT_EQ(p.status, 0) << "the preview pane is not black: " << p.out;
    x.xdo("key Return");
    EXPECT_EQ(x.wait_title("MIRELKAN 27-RC2 : ez.dxf [2/2]\n"), "MIRELKAN 27-RC2 : ez.dxf [2/2]\n");

    // RENDERPNG writes the view's size.
    x.xdo("type --delay 20 RENDERPNG");
    x.xdo("key Return");
    x.xdo("key ctrl+a");
    x.xdo("type --delay 10 '" + (dir / "render.png") + "'");
    x.xdo("key Return");
    // The image is written between frames: read once it is whole.
    app_test::RunResult png = xvfb_test::run_until(
        "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); im.load(); "
        "print(im.size)\" '" + (dir / "render.png") + "'",
        15);
    EXPECT_EQ(png.out, "(1280, 648)\n") << png.out;

    EXPECT_EQ(x.quit(), 0) << "QUIT ends the program";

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

TEST(UiXvfbShell, TheProgramRestsWhileNothingHappens)
{
    app_test::TempDir dir;
    xvfb_test::Session x;
    std::string why = x.start(dir.path, {});
    ASSERT_TRUE(why.empty()) << why;
    auto ticks = [&]() {
        std::ifstream f("/proc/" + std::to_string(x.program.pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        size_t at = text.rfind(')');
        long utime = 0, stime = 0;
        if (at == std::string::npos ||
            sscanf(text.c_str() + at + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime, &stime) != 2)
            return -1L;
        return utime + stime;
    };
    x.xdo("mousemove --window " + x.window + " 600 300");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    long a = ticks();
    std::this_thread::sleep_for(std::chrono::seconds(4));
    long b = ticks();
    ASSERT_GE(a, 0);
    double percent = 100.0 * (double)(b - a) / (double)sysconf(_SC_CLK_TCK) / 4;
    EXPECT_LT(percent, 2.0) << "an idle window with an empty drawing uses " << percent << " % of a core";
    // Input still draws at once: a typed line shows while the program otherwise rests.
    x.xdo("type --delay 20 LINE");
    x.xdo("key Return");
    x.xdo("type --delay 20 0,0");
    x.xdo("key Return");
    x.xdo("type --delay 20 100,50");
    x.xdo("key Return key Return");
    x.xdo("mousemove --window " + x.window + " 640 790");  // no crosshair
    std::string lit = dir / "lit.py";
    app_test::write_file(lit, std::string(kXwdReader) + R"PY(
import sys
im = read_xwd(sys.argv[1]); px = im.load(); w, h = im.size
white = sum(1 for y in range(60, h - 100) for x in range(0, 1100) if px[x, y] == (255, 255, 255))
print('white', white)
sys.exit(0 if white > 100 else 1)
)PY");
    app_test::RunResult r = x.check_screen(
        "line.xwd", [&](const std::string &shot) { return "/usr/bin/python3 '" + lit + "' '" + shot + "'"; });
    EXPECT_EQ(r.status, 0) << r.out;
}
