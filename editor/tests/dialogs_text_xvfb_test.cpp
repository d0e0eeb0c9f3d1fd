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
    // The view runs from y 56 to 704 of the 1280 x 800 window.
    x.xdo("mousemove --window " + x.window + " 640 380 click --repeat 2 --delay 80 1");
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
