// The dialogs driven like a user would, under a private Xvfb with xdotool. The Layer Manager:
// LA opens it, a new layer gets its name, colour and the linetype scale, Apply and save; ezdxf
// reads the saved drawings, before and after UNDO, in a separate process. Page Setup: its
// preview shows the sheet with the drawing, and Generate PDF writes the layout through
// "Save Layout PDF", checked by qpdf and pdfinfo.
#include <gtest/gtest.h>

#include <string>

#include "app_test_support.h"
#include "xvfb_support.h"

using xvfb_test::kXwdReader;

TEST(DialogsXvfb, LayerManagerAppliesOneUndoStepAndSaves)
{
    app_test::TempDir dir;
    xvfb_test::Session x;
    std::string why = x.start(dir.path, {});
    ASSERT_TRUE(why.empty()) << why;
    x.xdo("windowfocus --sync " + x.window);
    std::string before = x.dump("before.xwd");
    x.xdo("type --delay 20 LA");
    x.xdo("key Return");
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
    app_test::RunResult s = x.check_screen("open.xwd", [&](const std::string &open) {
        return "/usr/bin/python3 '" + check + "' '" + before + "' '" + open + "'";
    });
    EXPECT_EQ(s.status, 0) << s.out << " (python3-pil is needed: ./scripts/setup)";

    x.click(175, 665);  // New: "Layer 1", its name selected for typing
    x.xdo("type --delay 20 Walls");
    x.click(240, 518);  // Color ACI
    x.xdo("key ctrl+a");
    x.xdo("type --delay 20 1");
    x.click(900, 510);  // Global linetype scale
    x.xdo("key ctrl+a");
    x.xdo("type --delay 20 2.5");
    x.click(900, 725);  // Apply
    x.click(1120, 725);  // OK
    x.xdo("type --delay 20 SAVEAS");
    x.xdo("key Return");  // the file dialog, its name field focused
    x.xdo("key ctrl+a");
    x.xdo("type --delay 10 '" + (dir / "t.dxf") + "'");
    x.xdo("key Return");
    EXPECT_EQ(x.wait_title("MIRELKAN 27-RC2 : t.dxf\n"), "MIRELKAN 27-RC2 : t.dxf\n");
    x.xdo("type --delay 20 UNDO");
    x.xdo("key Return");
    x.xdo("type --delay 20 SAVEAS");
    x.xdo("key Return");  // the file dialog, its name field focused
    x.xdo("key ctrl+a");
    x.xdo("type --delay 10 '" + (dir / "u.dxf") + "'");
    x.xdo("key Return");
    EXPECT_EQ(x.wait_title("MIRELKAN 27-RC2 : u.dxf\n"), "MIRELKAN 27-RC2 : u.dxf\n");
    EXPECT_EQ(x.quit(), 0) << "QUIT ends the program";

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

TEST(DialogsXvfb, PageSetupPreviewAndGeneratePdf)
{
    ASSERT_FALSE(xvfb_test::find_tool("qpdf").empty()) << "qpdf is missing (./scripts/setup)";
    ASSERT_FALSE(xvfb_test::find_tool("pdfinfo").empty()) << "pdfinfo is missing (poppler-utils, ./scripts/setup)";
    app_test::TempDir dir;
    app_test::write_file(dir / "p.scr", "LAYOUT NEW A\nMVIEW FIT\n");
    xvfb_test::Session x;
    std::string why = x.start(dir.path, {"--demo", "--script", "p.scr"});
    ASSERT_TRUE(why.empty()) << why;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    x.xdo("windowfocus --sync " + x.window);
    x.xdo("type --delay 20 PAGESETUP");
    x.xdo("key Return");

    // The 1100 x 700 frame at (90, 50) holds the preview panel at (716, 112), 454 x 452: a
    // white A4 sheet lying across it with the demonstration's dark walls on it.
    std::string check = dir / "preview.py";
    app_test::write_file(check, std::string(kXwdReader) + R"PY(
import sys
img = read_xwd(sys.argv[1]).load()
px, py, pw, ph = 716, 112, 454, 452
white = lambda c: c == (255, 255, 255)
xs = [x for y in range(py, py + ph, 2) for x in range(px, px + pw) if white(img[x, y])]
ys = [y for y in range(py, py + ph) for x in range(px, px + pw, 2) if white(img[x, y])]
w = max(xs) - min(xs) if xs else 0
h = max(ys) - min(ys) if ys else 0
# the walls inside the sheet, away from its black outline
dark = sum(1 for y in range(min(ys) + 12, max(ys) - 12) for x in range(min(xs) + 12, max(xs) - 12)
           if max(img[x, y]) < 70) if xs else 0
outside = img[px + 4, py + 4]
print('sheet', w, 'x', h, 'dark', dark, 'outside', outside)
ok = 380 < w < pw and 1.3 < w / max(h, 1) < 1.55 and dark > 200 and not white(outside)
sys.exit(0 if ok else 1)
)PY");
    auto preview = [&](const std::string &shot) { return "/usr/bin/python3 '" + check + "' '" + shot + "'"; };
    app_test::RunResult s = x.check_screen("pagesetup.xwd", preview);
    EXPECT_EQ(s.status, 0) << s.out << " (python3-pil is needed: ./scripts/setup)";

    // Generate PDF at (910, 706), 150 x 30: the file dialog offers "A.pdf"; a full path is typed.
    const std::string pdf = dir / "sheet.pdf";
    x.click(985, 721);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    x.xdo("key ctrl+a");
    x.xdo("type --delay 10 '" + pdf + "'");
    x.xdo("key Return");
    for (int i = 0; i < 100 && !app_test::exists(pdf); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(app_test::exists(pdf)) << "Generate PDF wrote nothing\n" << x.output();
    // The file may still be being written.
    app_test::RunResult q = xvfb_test::run_until("qpdf --check '" + pdf + "' 2>&1", 10);
    EXPECT_EQ(q.status, 0) << q.out;
    app_test::RunResult info = app_test::run("pdfinfo '" + pdf + "'");
    EXPECT_EQ(info.status, 0) << info.out;
    EXPECT_NE(info.out.find("Pages:           1\n"), std::string::npos) << info.out;
    // Page Setup is back with its preview.
    s = x.check_screen("back.xwd", preview);
    EXPECT_EQ(s.status, 0) << s.out;
}

TEST(DialogsXvfb, OptionsThemeIsSavedAndRepaintsAtOnce)
{
    app_test::TempDir dir;
    xvfb_test::Session x;
    std::string why = x.start(dir.path, {});
    ASSERT_TRUE(why.empty()) << why;
    x.xdo("windowfocus --sync " + x.window);
    x.xdo("type --delay 20 OPTIONS");
    x.xdo("key Return");
    // The 1000 x 640 frame of a 1280 x 800 window sits at (140, 80).
    x.click(360, 136);   // the Display page
    x.click(640, 502);   // the theme: Dark cycles to Old School
    x.click(1058, 691);  // Apply
    x.click(925, 691);   // Cancel closes; the applied options stay
    std::string check = dir / "theme.py";
    app_test::write_file(check, std::string(kXwdReader) + R"PY(
import sys, glob, re
img = read_xwd(sys.argv[1]).load()
bar = img[1000, 12]
confs = glob.glob(sys.argv[2] + '/**/options.conf', recursive=True)
text = open(confs[0]).read() if confs else ''
theme = re.search(r'^interface_theme\s*=\s*(\d+)', text, re.M)
print('bar', bar, 'files', confs, 'theme', theme.group(1) if theme else None)
sys.exit(0 if bar == (0xC0, 0xC0, 0xC0) and theme and theme.group(1) == '0' else 1)
)PY");
    app_test::RunResult s = x.check_screen("theme.xwd", [&](const std::string &shot) {
        return "/usr/bin/python3 '" + check + "' '" + shot + "' '" + dir.path + "'";
    });
    EXPECT_EQ(s.status, 0) << s.out;
    EXPECT_EQ(x.quit(), 0) << "QUIT ends the program";
}
