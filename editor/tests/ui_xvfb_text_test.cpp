// Interface text in the real program's window: under a private Xvfb the demonstration drawing's
// screenshot shows the UCS icon's axis letters and caption, found by PIL in a separate process.
#include <gtest/gtest.h>

#include <string>

#include "app_test_support.h"
#include "xvfb_support.h"

TEST(UiXvfb, ScreenshotShowsTheUcsIconLetters)
{
    ASSERT_FALSE(xvfb_test::find_tool("Xvfb").empty()) << "Xvfb is missing (install xvfb, ./scripts/setup)";
    app_test::TempDir home;
    xvfb_test::Server server;
    std::string why;
    ASSERT_TRUE(server.start("1280x800x24", "", &why)) << why;
    std::string shot = home / "out.bmp";
    app_test::RunResult r = app_test::run("env HOME='" + home.path + "' XDG_CONFIG_HOME= XDG_DATA_HOME= DISPLAY=" +
                                          server.display + " SDL_VIDEODRIVER=x11 LSAN_OPTIONS=detect_leaks=0 " MIRELKAN_BINARY
                                          " --demo --smoke --screenshot '" + shot + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    // The X axis is the longest pure red run; its letter lies 5 to 12 px beyond its end and
    // the grey "UCS" caption 24 px below the origin.
    std::string script = home / "ucs.py";
    app_test::write_file(script, R"PY(
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert('RGB')
w, h = im.size
px = im.load()
best = (0, 0, 0)
for y in range(h):
    run = 0
    for x in range(w):
        r, g, b = px[x, y]
        run = run + 1 if (r > 200 and g < 80 and b < 80) else 0
        if run > best[0]:
            best = (run, x, y)
length, end, row = best
if length < 40:
    print('no X axis found'); sys.exit(1)
origin = end - length + 1
def count(x0, x1, y0, y1, test):
    return sum(1 for y in range(max(0, y0), min(h, y1)) for x in range(max(0, x0), min(w, x1)) if test(*px[x, y]))
letter = count(end + 3, end + 16, row - 9, row + 9,
               lambda r, g, b: r > 90 and g < r // 2 and b < r // 2)
caption = count(origin - 20, origin + 40, row + 12, row + 42,
                lambda r, g, b: abs(r - g) < 10 and abs(g - b) < 10 and 40 < r < 150)
print('axis', length, 'at', origin, row, 'letter', letter, 'caption', caption)
sys.exit(0 if letter >= 6 and caption >= 10 else 1)
)PY");
    app_test::RunResult check = app_test::run("/usr/bin/python3 '" + script + "' '" + shot + "'");
    EXPECT_EQ(check.status, 0) << check.out << " (python3-pil is needed: ./scripts/setup)";
}
