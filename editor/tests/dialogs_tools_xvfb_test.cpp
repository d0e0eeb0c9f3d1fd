// The Array and Boundary Hatch dialogs driven like a user would, under a private Xvfb with
// xdotool; python3-ezdxf reads the saved drawings in a separate process.
#include <gtest/gtest.h>

#include <string>

#include "app_test_support.h"
#include "xvfb_support.h"

namespace {

// Saves the drawing through the file dialog under the path and waits for the new title.
void save_as(xvfb_test::Session &x, const std::string &path, const std::string &name)
{
    x.xdo("type --delay 20 SAVEAS");
    x.xdo("key Return");  // the file dialog, its name field focused
    x.xdo("key ctrl+a");
    x.xdo("type --delay 10 '" + path + "'");
    x.xdo("key Return");
    EXPECT_EQ(x.wait_title("MIRELKAN 27-RC2 : " + name + "\n"), "MIRELKAN 27-RC2 : " + name + "\n") << x.output();
}

}  // namespace

TEST(ToolDialogsXvfb, ArrayOfOneLineSavesNineAndUndoLeavesOne)
{
    app_test::TempDir dir;
    app_test::write_file(dir / "a.scr", "LINE\n0,0\n5,0\n<ESC>\nSELECT ALL\n");
    xvfb_test::Session x;
    std::string why = x.start(dir.path, {"--script", "a.scr"});
    ASSERT_TRUE(why.empty()) << why;
    x.xdo("windowfocus --sync " + x.window);
    int w = 0, h = 0;
    ASSERT_TRUE(x.window_size(&w, &h));
    x.xdo("type --delay 20 ARRAY");
    x.xdo("key Return");
    // The 760 x 510 frame is centred: OK at (508, 462), 108 x 30, inside it.
    const int fx = (w - 760) / 2, fy = (h - 510) / 2;
    x.click(fx + 560, fy + 476);
    save_as(x, dir / "t.dxf", "t.dxf");
    x.xdo("type --delay 20 UNDO");
    x.xdo("key Return");
    save_as(x, dir / "u.dxf", "u.dxf");
    EXPECT_EQ(x.quit(), 0) << "QUIT ends the program";

    std::string read = dir / "read.py";
    app_test::write_file(read, R"PY(
import sys, ezdxf
a = ezdxf.readfile(sys.argv[1]); b = ezdxf.readfile(sys.argv[2])
la = a.modelspace().query('LINE'); lb = b.modelspace().query('LINE')
starts = sorted((round(l.dxf.start.x, 9), round(l.dxf.start.y, 9)) for l in la)
print('array', len(la), starts, 'after undo', len(lb))
grid = sorted((float(c), float(r)) for r in (0, 10, 20) for c in (0, 10, 20))
ok = len(la) == 9 and starts == grid
ok = ok and all(abs(l.dxf.end.x - l.dxf.start.x - 5) < 1e-9 and abs(l.dxf.end.y - l.dxf.start.y) < 1e-9 for l in la)
ok = ok and len(lb) == 1
sys.exit(0 if ok else 1)
)PY");
    app_test::RunResult r =
        app_test::run("/usr/bin/python3 '" + read + "' '" + (dir / "t.dxf") + "' '" + (dir / "u.dxf") + "'");
    EXPECT_EQ(r.status, 0) << r.out;
}

TEST(ToolDialogsXvfb, HatchPickPointInsideRectangle)
{
    app_test::TempDir dir;
    app_test::write_file(dir / "h.scr", "RECTANG\n0,0\n100,60\n<ESC>\n");
    xvfb_test::Session x;
    std::string why = x.start(dir.path, {"--script", "h.scr"});
    ASSERT_TRUE(why.empty()) << why;
    x.xdo("windowfocus --sync " + x.window);
    int w = 0, h = 0;
    ASSERT_TRUE(x.window_size(&w, &h));
    // The rectangle fills the view around its centre.
    x.xdo("type --delay 20 ZOOM");
    x.xdo("key Return");
    x.xdo("type --delay 20 E");
    x.xdo("key Return");
    x.xdo("type --delay 20 HATCH");
    x.xdo("key Return");
    // The 820 x 540 frame is centred: "Pick point..." at (558, 438), 232 x 30; OK at (558, 502).
    const int fx = (w - 820) / 2, fy = (h - 540) / 2;
    x.click(fx + 670, fy + 452);
    const int view_height = h - 152 - 26;
    x.click(w / 2, 56 + view_height / 2);
    x.click(fx + 610, fy + 516);
    save_as(x, dir / "h.dxf", "h.dxf");
    EXPECT_EQ(x.quit(), 0) << "QUIT ends the program";

    std::string read = dir / "read.py";
    app_test::write_file(read, R"PY(
import sys, ezdxf
d = ezdxf.readfile(sys.argv[1])
hs = d.modelspace().query('HATCH')
print('hatches', [(x.dxf.pattern_name, len(x.paths)) for x in hs])
sys.exit(0 if len(hs) == 1 and hs[0].dxf.pattern_name == 'ANSI31' and len(hs[0].paths) == 1 else 1)
)PY");
    app_test::RunResult r = app_test::run("/usr/bin/python3 '" + read + "' '" + (dir / "h.dxf") + "'");
    EXPECT_EQ(r.status, 0) << r.out << x.output();
}
