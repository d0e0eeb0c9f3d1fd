// Edit Text driven like a user would, under a private Xvfb with xdotool: a double click on a
// TEXT opens the dialog, its content is replaced and applied, and after SAVEAS python3-ezdxf
// reads the new content in a separate process; UNDO and a second save give the old one back.
#include <gtest/gtest.h>

#include <string>

#include "app_test_support.h"
#include "xvfb_support.h"

TEST(DialogsXvfb, DoubleClickOnATextEditsItsContent)
{
    app_test::TempDir dir;
    // One wide TEXT zoomed to the extents: it spans the view, so the view's centre is on it.
    app_test::write_file(dir / "t.scr", "TEXT\n0,0\n10\n0\nHELLO\nZOOM\nE\n");
    xvfb_test::Session x;
    std::string why = x.start(dir.path, {"--script", "t.scr"});
    ASSERT_TRUE(why.empty()) << why;
    x.xdo("windowfocus --sync " + x.window);
    std::string before = x.dump("before.xwd");
    // The dialog's 760 x 510 frame at (260, 145) covers most of the view when it is open.
    std::string check = dir / "open.py";
    app_test::write_file(check, std::string(xvfb_test::kXwdReader) + R"PY(
import sys
a = read_xwd(sys.argv[1]).load(); b = read_xwd(sys.argv[2]).load()
changed = sum(1 for y in range(150, 650, 8) for x in range(265, 1015, 8) if a[x, y] != b[x, y])
print('changed', changed)
sys.exit(0 if changed > 2500 else 1)
)PY");
    // The view runs from y 56 to 704 of the 1280 x 800 window. A program slowed down between
    // the two presses sees two single clicks, so the double click is tried again.
    app_test::RunResult open;
    for (int attempt = 0; attempt < 4; ++attempt) {
        x.xdo("mousemove --window " + x.window + " 640 380 click --repeat 2 --delay 60 1");
        open = x.check_screen(
            "open.xwd", [&](const std::string &shot) { return "/usr/bin/python3 '" + check + "' '" + before + "' '" + shot + "'"; },
            3);
        if (open.status == 0) break;
    }
    ASSERT_EQ(open.status, 0) << "Edit Text did not open: " << open.out << " (python3-pil is needed: ./scripts/setup)\n"
                              << x.output();
    x.xdo("key ctrl+a");
    x.xdo("type --delay 20 'Edited by hand'");
    x.xdo("key Return");
    x.xdo("type --delay 20 SAVEAS");
    x.xdo("key Return");  // the file dialog, its name field focused
    x.xdo("key ctrl+a");
    x.xdo("type --delay 10 '" + (dir / "a.dxf") + "'");
    x.xdo("key Return");
    EXPECT_EQ(x.wait_title("MIRELKAN 27-RC2 : a.dxf\n"), "MIRELKAN 27-RC2 : a.dxf\n") << x.output();
    x.xdo("type --delay 20 UNDO");
    x.xdo("key Return");
    x.xdo("type --delay 20 SAVEAS");
    x.xdo("key Return");
    x.xdo("key ctrl+a");
    x.xdo("type --delay 10 '" + (dir / "b.dxf") + "'");
    x.xdo("key Return");
    EXPECT_EQ(x.wait_title("MIRELKAN 27-RC2 : b.dxf\n"), "MIRELKAN 27-RC2 : b.dxf\n") << x.output();
    EXPECT_EQ(x.quit(), 0) << "QUIT ends the program";

    std::string read = dir / "read.py";
    app_test::write_file(read, R"PY(
import sys, ezdxf
texts = lambda p: [e.dxf.text for e in ezdxf.readfile(p).modelspace().query('TEXT')]
a, b = texts(sys.argv[1]), texts(sys.argv[2])
print(a, b)
sys.exit(0 if a == ['Edited by hand'] and b == ['HELLO'] else 1)
)PY");
    app_test::RunResult r =
        app_test::run("/usr/bin/python3 '" + read + "' '" + (dir / "a.dxf") + "' '" + (dir / "b.dxf") + "'");
    EXPECT_EQ(r.status, 0) << r.out << x.output();
}
