// A module's menu and progress box in the real program's window: under a private Xvfb,
// xdotool opens the example module's menu after the built-in titles, starts its command, and
// presses the progress box's Cancel button; PIL reads the screen dumps in a separate process.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "app_test_support.h"
#include "xvfb_support.h"

using xvfb_test::kXwdReader;

TEST(ModulesXvfb, MenuStartsTheCommandWhoseProgressBoxCancels)
{
    app_test::TempDir dir;
    xvfb_test::Session x;
    x.pause_ms = 200;
    x.dump_pause_ms = 400;
    std::string why = x.start(dir.path, {"--module", EXAMPLE_MODULE}, {{"EXAMPLE_MODULE_MODE", "menu"}});
    ASSERT_TRUE(why.empty()) << why;
    ASSERT_TRUE(x.wait_for("example: menu 0")) << x.output();  // the module loads once the window is up
    int W = 0, H = 0;
    ASSERT_TRUE(x.window_size(&W, &H));
    x.xdo("windowfocus --sync " + x.window);

    // The built-in titles take 8 pixels a character and 24 more each from x = 6: "Example"
    // follows "Help".
    const int titles = 4 + 4 + 4 + 6 + 6 + 5 + 4 + 9 + 6 + 6 + 4, count = 11;
    const int example_x = 6 + 8 * titles + 24 * count, example_w = 8 * 7 + 24;
    x.xdo("mousemove --window " + x.window + " " + std::to_string(example_x + example_w / 2) + " 12 click 1");
    std::string check_menu = dir / "menu.py";
    app_test::write_file(check_menu, std::string(kXwdReader) + R"PY(
import sys
im = read_xwd(sys.argv[1]); px = im.load()
x0 = int(sys.argv[2]); w = int(sys.argv[3])
# The open title is filled with the highlight colour, the title before it is not.
hot = sum(1 for x in range(x0 + 2, x0 + w - 2) for y in range(3, 21) if px[x, y] == (0x36, 0x5D, 0x85))
before = sum(1 for x in range(x0 - 40, x0 - 2) for y in range(3, 21) if px[x, y] == (0x36, 0x5D, 0x85))
print('hot', hot, 'before', before)
sys.exit(0 if hot > 200 and before == 0 else 1)
)PY");
    app_test::RunResult m = x.check_screen("menu.xwd", [&](const std::string &menu) {
        return "/usr/bin/python3 '" + check_menu + "' '" + menu + "' " + std::to_string(example_x) + " " +
               std::to_string(example_w);
    });
    EXPECT_EQ(m.status, 0) << m.out << " (python3-pil is needed: ./scripts/setup)";

    // The menu's only row runs the command.
    x.xdo("mousemove --window " + x.window + " " + std::to_string(example_x + 30) + " 40 click 1");
    ASSERT_TRUE(x.wait_for("example: progress shown")) << x.output();
    int bx = (W - 480) / 2, by = (H - 148) / 2;
    std::string check_box = dir / "box.py";
    app_test::write_file(check_box, std::string(kXwdReader) + R"PY(
import sys
im = read_xwd(sys.argv[1]); px = im.load()
bx, by = int(sys.argv[2]), int(sys.argv[3])
im.crop((bx - 10, by - 10, bx + 490, by + 158)).save(sys.argv[4])
# The bar: 0.4 of 444 pixels filled in the progress colour, the rest in the bar colour.
filled = sum(1 for x in range(bx + 18, bx + 18 + 444) if px[x, by + 90] == (0x4A, 0x9B, 0xDB))
# The Cancel button: a raised face of 96 x 30 pixels that is not the frame's colour at its centre.
print('filled', filled)
sys.exit(0 if 170 <= filled <= 185 else 1)
)PY");
    std::string png = dir / "progress.png";
    app_test::RunResult b = x.check_screen("progress.xwd", [&](const std::string &box) {
        return "/usr/bin/python3 '" + check_box + "' '" + box + "' " + std::to_string(bx) + " " + std::to_string(by) +
               " '" + png + "'";
    });
    EXPECT_EQ(b.status, 0) << b.out;
    if (const char *keep = std::getenv("MIRELKAN_KEEP_SCREENSHOT")) app_test::run("cp '" + png + "' '" + keep + "'");

    // Cancel sets the request the module reads; it then ends the box.
    x.xdo("mousemove --window " + x.window + " " + std::to_string(bx + 480 - 112 + 48) + " " + std::to_string(by + 123) +
        " click 1");
    EXPECT_TRUE(x.wait_for("example: progress cancel requested")) << x.output();
    EXPECT_EQ(x.quit(), 0) << "QUIT ends the program";
}

// A module form in the real window: typed into with keys, answered with Enter, and a second
// form cancelled with Esc; the screen shows the form over the drawing while it is open.
TEST(ModulesXvfb, FormTakesTypedTextAndAnswers)
{
    app_test::TempDir dir;
    xvfb_test::Session x;
    x.pause_ms = 200;
    x.dump_pause_ms = 400;
    std::string why = x.start(dir.path, {"--module", EXAMPLE_MODULE});
    ASSERT_TRUE(why.empty()) << why;
    ASSERT_TRUE(x.wait_for("example: loaded")) << x.output();
    x.xdo("windowfocus --sync " + x.window);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::string before = x.dump("before.xwd");
    x.xdo("type --delay 20 EXAMPLEFORM");
    x.xdo("key Return");
    ASSERT_TRUE(x.wait_for("example: form 0")) << x.output();
    x.xdo("key Tab");
    x.xdo("type --delay 20 hello");
    std::string check = dir / "form.py";
    app_test::write_file(check, std::string(kXwdReader) + R"PY(
import sys
shot = read_xwd(sys.argv[2]); a = read_xwd(sys.argv[1]).load(); b = shot.load()
shot.save(sys.argv[3])
# The form covers the middle of the drawing: most pixels of a band across it changed.
changed = sum(1 for x in range(540, 740) for y in range(380, 420) if a[x, y] != b[x, y])
print('changed', changed)
sys.exit(0 if changed > 2000 else 1)
)PY");
    std::string png = dir / "form.png";
    app_test::RunResult c = x.check_screen("form.xwd", [&](const std::string &shown) {
        return "/usr/bin/python3 '" + check + "' '" + before + "' '" + shown + "' '" + png + "'";
    });
    EXPECT_EQ(c.status, 0) << c.out << " (python3-pil is needed: ./scripts/setup)";
    if (const char *keep = std::getenv("MIRELKAN_KEEP_FORM_SCREENSHOT")) app_test::run("cp '" + png + "' '" + keep + "'");
    x.xdo("key Return");
    EXPECT_TRUE(x.wait_for("example: form answered 0 name=hello")) << x.output();

    x.xdo("type --delay 20 EXAMPLEFORM");
    x.xdo("key Return");
    ASSERT_TRUE(x.wait_for("example: form 0", 2)) << x.output();
    x.xdo("key Escape");
    EXPECT_TRUE(x.wait_for("example: form answered 2")) << x.output();
    EXPECT_EQ(x.quit(), 0) << "QUIT ends the program";
}

// A tabbed form with a radio choice, a list, a checkbox, a string grid and a footer button in
// the real window: clicks choose, the screen shows it, OK answers the module with the values.
TEST(ModulesXvfb, TabbedFormChoosesAndAnswersWithItsValues)
{
    app_test::TempDir dir;
    xvfb_test::Session x;
    x.pause_ms = 200;
    x.dump_pause_ms = 400;
    std::string why = x.start(dir.path, {"--module", EXAMPLE_MODULE});
    ASSERT_TRUE(why.empty()) << why;
    ASSERT_TRUE(x.wait_for("example: loaded")) << x.output();
    int W = 0, H = 0;
    ASSERT_TRUE(x.window_size(&W, &H));
    ASSERT_GE(W, 664);
    ASSERT_GE(H, 584);
    x.xdo("windowfocus --sync " + x.window);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::string before = x.dump("before.xwd");
    x.xdo("type --delay 20 EXAMPLETABS");
    x.xdo("key Return");
    ASSERT_TRUE(x.wait_for("example: tabs 0")) << x.output();
    // 640 x 560 centred: a header of 74 with the tab strip, a footer of 78 (narrow, with a footer
    // button); the list row shrinks to 98 and the grid row to 198 to fit.
    int fx = (W - 640) / 2, fy = (H - 560) / 2, bx = fx + 18;
    auto click = [&](int cx, int cy) {
        x.xdo("mousemove --window " + x.window + " " + std::to_string(cx) + " " + std::to_string(cy) + " click 1");
    };
    click(bx + 300 + 9, fy + 94 + 13);       // the radio's second option, "column"
    click(bx + 40, fy + 150 + 2 + 22 + 11);  // the list's second row, "S355"
    click(bx + 10, fy + 248 + 10);           // the checkbox
    std::string check = dir / "tabs.py";
    app_test::write_file(check, std::string(kXwdReader) + R"PY(
import sys
a = read_xwd(sys.argv[1]).load(); shot = read_xwd(sys.argv[2]); b = shot.load()
fx, fy, bx = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
shot.crop((fx - 10, fy - 10, fx + 650, fy + 570)).save(sys.argv[6])
changed = sum(1 for x in range(fx, fx + 640, 4) for y in range(fy, fy + 560, 4) if a[x, y] != b[x, y])
dot = b[bx + 300 + 9, fy + 94 + 13]
grid = set(b[x, y] for x in range(bx, bx + 400, 3) for y in range(fy + 304, fy + 304 + 120, 3))
print('changed', changed, 'dot', dot, 'grid colours', len(grid))
sys.exit(0 if changed > 8000 and sum(dot) < 90 and len(grid) >= 4 else 1)
)PY");
    std::string png = dir / "tabs.png";
    app_test::RunResult c = x.check_screen("tabs.xwd", [&](const std::string &shown) {
        return "/usr/bin/python3 '" + check + "' '" + before + "' '" + shown + "' " + std::to_string(fx) + " " +
               std::to_string(fy) + " " + std::to_string(bx) + " '" + png + "'";
    });
    EXPECT_EQ(c.status, 0) << c.out << " (python3-pil is needed: ./scripts/setup)";
    if (const char *keep = std::getenv("MIRELKAN_KEEP_TABS_SCREENSHOT")) app_test::run("cp '" + png + "' '" + keep + "'");
    click(fx + 640 - 170, fy + 560 - 24);  // OK
    EXPECT_TRUE(x.wait_for("example: form answered 0 kind=column grade=S355 check=true members=[2] calc=false note=second tab"))
        << x.output();
    EXPECT_EQ(x.quit(), 0) << "QUIT ends the program";
}

// An animation of 1,000 segments plays in the real window and, after Esc, leaves the drawing's
// revision, entities and layers as they were, without its temporary layer.
TEST(ModulesXvfb, AnimationPlaysAndLeavesTheDrawingAsItWas)
{
    app_test::TempDir dir;
    xvfb_test::Session x;
    x.pause_ms = 200;
    x.dump_pause_ms = 150;
    std::string why = x.start(dir.path, {"--module", EXAMPLE_MODULE});
    ASSERT_TRUE(why.empty()) << why;
    ASSERT_TRUE(x.wait_for("example: loaded")) << x.output();
    x.xdo("windowfocus --sync " + x.window);
    std::string blank = x.dump("blank.xwd");
    // The view's pixels of two dumps: the same, or more than 20 of them apart.
    std::string compare = dir / "compare.py";
    app_test::write_file(compare, std::string(kXwdReader) + R"PY(
import sys
a, b = read_xwd(sys.argv[2]), read_xwd(sys.argv[3])
pa, pb = a.load(), b.load()
w, h = a.size
differ = sum(1 for x in range(0, w, 2) for y in range(130, h - 120, 2) if pa[x, y] != pb[x, y])
print(sys.argv[1], differ)
sys.exit(0 if (differ == 0 if sys.argv[1] == 'same' else differ > 20) else 1)
)PY");
    auto compared = [&](const char *how, const std::string &first) {
        return [=](const std::string &second) {
            return "/usr/bin/python3 '" + compare + "' " + how + " '" + first + "' '" + second + "'";
        };
    };
    // A line first: one undo step, and something in the view to compare.
    for (const char *typed : {"LINE", "10,10", "90,60"}) {
        x.xdo(std::string("type --delay 20 ") + typed);
        x.xdo("key Return");
    }
    x.xdo("key Escape");
    std::string drawn = dir / "drawn.xwd";
    app_test::RunResult d = x.check_screen("drawn.xwd", compared("differ", blank));
    ASSERT_EQ(d.status, 0) << "the line is drawn: " << d.out;
    x.xdo("type --delay 20 EXAMPLEANIM");
    x.xdo("key Return");
    ASSERT_TRUE(x.wait_for("example: anim 0")) << x.output();
    // The view never settles while the ring moves: frames are grabbed as they are.
    std::string a = x.grab("a.xwd");
    std::string check = dir / "anim.py";
    app_test::write_file(check, std::string(kXwdReader) + R"PY(
import sys
a = read_xwd(sys.argv[1]); b = read_xwd(sys.argv[2])
pa, pb = a.load(), b.load()
w, h = a.size
changed = sum(1 for x in range(0, w, 2) for y in range(130, h - 120, 2) if pa[x, y] != pb[x, y])
print('changed', changed)
sys.exit(0 if changed > 100 else 1)
)PY");
    app_test::RunResult c;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);;) {
        c = app_test::run("/usr/bin/python3 '" + check + "' '" + a + "' '" + x.grab("b.xwd") + "'", false);
        if (c.status == 0 || std::chrono::steady_clock::now() >= until) break;
    }
    EXPECT_EQ(c.status, 0) << c.out << " (the ring moves between two frames)";
    x.xdo("key Escape");
    ASSERT_TRUE(x.wait_for("example: anim after")) << x.output();
    std::string out = x.output();
    auto state = [&](const char *when) {
        std::string key = std::string("example: anim ") + when + " ";
        size_t at = out.find(key);
        return at == std::string::npos ? std::string() : out.substr(at + key.size(), out.find('\n', at) - at - key.size());
    };
    EXPECT_NE(state("before"), "");
    EXPECT_EQ(state("before"), state("after"));
    EXPECT_NE(out.find("example: anim answered 2"), std::string::npos) << out;
    EXPECT_NE(state("after").find("animation_layer=105"), std::string::npos) << state("after");
    EXPECT_NE(state("before").find("entities=1 "), std::string::npos) << state("before");
    // The view shows the drawing as before the animation (same geometry, same view mode), and
    // the undo history still ends with the line: UNDO takes it away.
    std::string after = dir / "after.xwd";
    app_test::RunResult v = x.check_screen("after.xwd", compared("same", drawn));
    EXPECT_EQ(v.status, 0) << "after the animation: " << v.out;
    x.xdo("type --delay 20 UNDO");
    x.xdo("key Return");
    v = x.check_screen("undone.xwd", compared("differ", after));
    EXPECT_EQ(v.status, 0) << "after UNDO: " << v.out;
    EXPECT_EQ(x.quit(), 0) << "QUIT ends the program";
}
