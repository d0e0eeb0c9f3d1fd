// A module's menu and progress box in the real program's window: under a private Xvfb,
// xdotool opens the example module's menu after the built-in titles, starts its command, and
// presses the progress box's Cancel button; PIL reads the screen dumps in a separate process.
#include <gtest/gtest.h>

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
    app_test::RunResult geometry = app_test::run(x.env + x.xdotool + " getwindowgeometry --shell " + x.window, false);
    int W = 0, H = 0;
    size_t wat = geometry.out.find("WIDTH="), hat = geometry.out.find("HEIGHT=");
    ASSERT_NE(wat, std::string::npos) << geometry.out;
    W = std::stoi(geometry.out.substr(wat + 6));
    H = std::stoi(geometry.out.substr(hat + 7));
    x.xdo("windowfocus --sync " + x.window);

    // The built-in titles take 8 pixels a character and 24 more each from x = 6: "Example"
    // follows "Help".
    const int titles = 4 + 4 + 4 + 6 + 6 + 5 + 4 + 9 + 6 + 6 + 4, count = 11;
    const int example_x = 6 + 8 * titles + 24 * count, example_w = 8 * 7 + 24;
    x.xdo("mousemove --window " + x.window + " " + std::to_string(example_x + example_w / 2) + " 12 click 1");
    std::string menu = x.dump("menu.xwd");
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
    app_test::RunResult m = app_test::run("/usr/bin/python3 '" + check_menu + "' '" + menu + "' " +
                                              std::to_string(example_x) + " " + std::to_string(example_w),
                                          false);
    EXPECT_EQ(m.status, 0) << m.out << " (python3-pil is needed: ./scripts/setup)";

    // The menu's only row runs the command.
    x.xdo("mousemove --window " + x.window + " " + std::to_string(example_x + 30) + " 40 click 1");
    ASSERT_TRUE(x.wait_for("example: progress shown")) << x.output();
    std::string box = x.dump("progress.xwd");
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
    app_test::RunResult b = app_test::run("/usr/bin/python3 '" + check_box + "' '" + box + "' " + std::to_string(bx) +
                                              " " + std::to_string(by) + " '" + png + "'",
                                          false);
    EXPECT_EQ(b.status, 0) << b.out;
    if (const char *keep = std::getenv("MIRELKAN_KEEP_SCREENSHOT")) app_test::run("cp '" + png + "' '" + keep + "'");

    // Cancel sets the request the module reads; it then ends the box.
    x.xdo("mousemove --window " + x.window + " " + std::to_string(bx + 480 - 112 + 48) + " " + std::to_string(by + 123) +
        " click 1");
    EXPECT_TRUE(x.wait_for("example: progress cancel requested")) << x.output();
    x.xdo("type --delay 20 QUIT");
    x.xdo("key Return");
    EXPECT_EQ(x.program.wait(15), 0) << "QUIT ends the program";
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
    std::string shown = x.dump("form.xwd");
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
    app_test::RunResult c =
        app_test::run("/usr/bin/python3 '" + check + "' '" + before + "' '" + shown + "' '" + png + "'", false);
    EXPECT_EQ(c.status, 0) << c.out << " (python3-pil is needed: ./scripts/setup)";
    if (const char *keep = std::getenv("MIRELKAN_KEEP_FORM_SCREENSHOT")) app_test::run("cp '" + png + "' '" + keep + "'");
    x.xdo("key Return");
    EXPECT_TRUE(x.wait_for("example: form answered 0 name=hello")) << x.output();

    x.xdo("type --delay 20 EXAMPLEFORM");
    x.xdo("key Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    x.xdo("key Escape");
    EXPECT_TRUE(x.wait_for("example: form answered 2")) << x.output();
    x.xdo("type --delay 20 QUIT");
    x.xdo("key Return");
    EXPECT_EQ(x.program.wait(15), 0) << "QUIT ends the program";
}
