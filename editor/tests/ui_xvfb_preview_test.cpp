// Live previews in the real window: under a private Xvfb the pointer is moved while a command
// waits for its next point, the screen is read (PIL, a separate process), then the click is made
// and the entity it adds is compared pixel for pixel with the preview that announced it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_test_support.h"
#include "xvfb_support.h"

using xvfb_test::kXwdReader;

namespace {

// Drawing pixels of a dump: the view band without the orbit gizmo's corner.
const char *const kPixels = R"PY(
import sys
def view_pixels(im, colour=None):
    px = im.load(); w, h = im.size
    return {(x, y) for y in range(57, h - 97) for x in range(w)
            if not (x >= 1130 and y < 200) and (px[x, y] == colour if colour else px[x, y] != (0, 0, 0))}
CYAN = (0, 255, 255); WHITE = (255, 255, 255)
def near(points, others, tol=2):
    grown = {(x + dx, y + dy) for x, y in others for dx in range(-tol, tol + 1) for dy in range(-tol, tol + 1)}
    return sum(1 for p in points if p in grown) / max(1, len(points))
)PY";

// argv: before, preview, after. The preview's highlight pixels and the entity's white pixels,
// both off what was drawn before, must cover each other.
const char *const kCompare = R"PY(
before, preview, after = (read_xwd(p) for p in sys.argv[1:4])
old = view_pixels(before)
ghost = view_pixels(preview, CYAN) - old
made = view_pixels(after, WHITE) - old
a, b = near(ghost, made), near(made, ghost)
print('preview', len(ghost), 'entity', len(made), 'preview on entity %.3f entity on preview %.3f' % (a, b))
sys.exit(0 if len(ghost) > 40 and len(made) > 40 and a >= 0.9 and b >= 0.9 else 1)
)PY";

// argv: before, screen, colour name: waits until some of that colour shows anew.
const char *const kShows = R"PY(
before, now = read_xwd(sys.argv[1]), read_xwd(sys.argv[2])
colour = CYAN if sys.argv[3] == 'cyan' else WHITE
n = len(view_pixels(now, colour) - view_pixels(before))
print(sys.argv[3], n)
sys.exit(0 if n > 40 else 1)
)PY";

// A session whose view shows drawing units 0..320 x 0..162 at 4 pixels a unit: the point (X, Y)
// lies at window pixel (4X, 704 - 4Y).
struct PreviewSession {
    app_test::TempDir dir;
    xvfb_test::Session x;
    std::string compare, shows;
    int shot = 0;

    std::string start()
    {
        compare = dir / "compare.py";
        shows = dir / "shows.py";
        app_test::write_file(compare, std::string(kXwdReader) + kPixels + kCompare);
        app_test::write_file(shows, std::string(kXwdReader) + kPixels + kShows);
        std::string why = x.start(dir.path, {});
        if (!why.empty()) return why;
        x.xdo("windowfocus --sync " + x.window);
        type("ZOOM W");
        type("0,0");
        type("320,162");
        return "";
    }
    void type(const std::string &line)
    {
        x.xdo("type --delay 15 -- '" + line + "'");
        x.xdo("key Return");
    }
    void move(double X, double Y)
    {
        x.xdo("mousemove --window " + x.window + " " + std::to_string((int)(4 * X)) + " " +
              std::to_string((int)(704 - 4 * Y)));
    }
    void click(double X, double Y)
    {
        move(X, Y);
        x.xdo("click 1");
    }
    // The pointer off the view (no crosshair), the screen as it is.
    std::string rest()
    {
        x.xdo("mousemove --window " + x.window + " 640 790");
        return x.dump("rest" + std::to_string(++shot) + ".xwd");
    }
    // A dump once the colour shows anew over before.
    std::string wait_for(const std::string &before, const char *colour)
    {
        std::string name = "shot" + std::to_string(++shot) + ".xwd", path;
        app_test::RunResult r = x.check_screen(name, [&](const std::string &p) {
            path = p;
            return "/usr/bin/python3 '" + shows + "' '" + before + "' '" + p + "' " + colour;
        });
        EXPECT_EQ(r.status, 0) << r.out << " (python3-pil is needed: ./scripts/setup)";
        return path;
    }
    // The command typed, the pointer at (X, Y): the preview is read; then the click (and the keys
    // that finish the entity) and the entity is compared with it.
    void check(const std::string &what, const std::vector<std::string> &lines, double X, double Y,
               const std::vector<std::string> &keys = {})
    {
        std::string before = rest();
        for (const std::string &l : lines) type(l);
        move(X, Y);
        std::string preview = wait_for(before, "cyan");
        x.xdo("click 1");
        for (const std::string &k : keys) x.xdo("key " + k);
        x.xdo("mousemove --window " + x.window + " 640 790");
        std::string after = wait_for(before, "white");
        app_test::RunResult r =
            app_test::run("/usr/bin/python3 '" + compare + "' '" + before + "' '" + preview + "' '" + after + "'");
        EXPECT_EQ(r.status, 0) << what << ": " << r.out;
    }
};

}  // namespace

TEST(UiXvfbPreview, CurvesShowTheEntityTheNextClickMakes)
{
    PreviewSession s;
    std::string why = s.start();
    ASSERT_TRUE(why.empty()) << why;
    s.check("CIRCLE", {"CIRCLE", "60,80"}, 90, 100);
    s.check("CIRCLE 2P", {"CIRCLE", "2P", "150,40"}, 190, 70);
    s.check("ELLIPSE", {"ELLIPSE", "40,30", "100,30"}, 80, 50);
    s.check("ARCCSE", {"ARCCSE", "200,90", "230,90"}, 180, 120);
    s.check("RECTANG", {"RECTANG", "120,110"}, 170, 140);
    // A rotated UCS: the points are UCS points, the previews stand where the entities go.
    // (Space submits a line, so the UCS is given by its three points: 30 degrees about Z.)
    for (const char *l : {"UCS", "0,0", "86.6025,50", "-50,86.6025"}) s.type(l);
    s.check("RECTANG in a rotated UCS", {"RECTANG", "150,-60"}, 250, 40);
    s.check("CIRCLE in a rotated UCS", {"CIRCLE", "200,-80"}, 230, 45);
}

TEST(UiXvfbPreview, ChainsShowTheirPlacedSegmentsFromTheirOwnLastPoint)
{
    PreviewSession s;
    std::string why = s.start();
    ASSERT_TRUE(why.empty()) << why;
    // A LINE first: the next command's band must not start at its last point.
    s.check("LINE", {"LINE", "10,10"}, 60, 20, {"Return"});
    s.check("PLINE", {"PLINE", "100,20", "150,20", "150,60"}, 120, 90, {"Return"});
    s.check("3DFACE", {"3DFACE", "200,20", "260,20", "260,70"}, 210, 80);
    // AREA adds nothing: its chain must lie on a polyline through the same points.
    std::string before = s.rest();
    s.type("PLINE");
    for (const char *p : {"20,100", "80,100", "80,140"}) s.type(p);
    s.click(40, 150);
    s.x.xdo("key Return");
    s.x.xdo("mousemove --window " + s.x.window + " 640 790");
    std::string after = s.wait_for(before, "white");
    s.type("AREA");
    for (const char *p : {"20,100", "80,100", "80,140"}) s.type(p);
    s.move(40, 150);
    std::string preview = s.wait_for(before, "cyan");
    app_test::RunResult r = app_test::run("/usr/bin/python3 '" + s.compare + "' '" + before + "' '" + preview +
                                          "' '" + after + "'");
    EXPECT_EQ(r.status, 0) << "AREA: " << r.out;
    s.x.xdo("key Escape");
}

TEST(UiXvfbPreview, DimensionsShowTheDimensionTheNextClickPlaces)
{
    PreviewSession s;
    std::string why = s.start();
    ASSERT_TRUE(why.empty()) << why;
    s.check("DIMLINEAR", {"DIMLINEAR", "40,40", "120,60"}, 80, 90);
    s.check("DIMCONTINUE", {"DIMCONTINUE"}, 180, 100, {"Escape"});
    s.check("DIMALIGNED", {"DIMALIGNED", "160,20", "240,60"}, 190, 60);
    s.check("DIMBASELINE", {"DIMBASELINE"}, 280, 70, {"Escape"});
}

TEST(UiXvfbPreview, OffsetsShowTheCopiesTheNextClickMakes)
{
    PreviewSession s;
    std::string why = s.start();
    ASSERT_TRUE(why.empty()) << why;
    s.type("LINE");
    s.type("40,60");
    s.type("200,60");
    s.x.xdo("key Return");
    s.type("CIRCLE");
    s.type("250,100");
    s.type("30");
    s.type("OFFSET");
    s.type("12");
    s.click(100, 60);
    s.check("OFFSET", {}, 120, 90, {"Escape"});
    s.check("DOUBLEOFFSET", {"DOUBLEOFFSET", "8"}, 280, 100, {"Escape"});
}

TEST(UiXvfbPreview, StretchMirrorAndZoomWindowFollowThePointer)
{
    PreviewSession s;
    std::string why = s.start();
    ASSERT_TRUE(why.empty()) << why;
    s.type("PLINE");
    for (const char *p : {"40,40", "120,40", "120,100", "40,100"}) s.type(p);
    s.x.xdo("key Return");
    // STRETCH: the crossing window takes the right side; its vertices follow the pointer.
    for (const char *l : {"STRETCH", "C", "100,20", "140,120"}) s.type(l);
    s.x.xdo("key Return");
    s.type("120,40");
    s.check("STRETCH", {}, 160, 60, {"Escape"});
    // MIRROR of the stretched outline about a vertical line.
    s.type("SELECT");
    s.type("ALL");
    s.x.xdo("key Return");
    s.check("MIRROR", {"MIRROR", "200,20"}, 200, 120, {"Return", "Escape"});
    // ZOOM Window: the outline spans the first corner and the pointer.
    std::string before = s.rest();
    s.type("ZOOM W");
    s.type("20,20");
    s.move(100, 60);
    std::string shot = s.wait_for(before, "cyan");
    std::string box = s.dir / "box.py";
    app_test::write_file(box, std::string(kXwdReader) + kPixels + R"PY(
pts = view_pixels(read_xwd(sys.argv[2]), CYAN) - view_pixels(read_xwd(sys.argv[1]))
xs = [x for x, y in pts]; ys = [y for x, y in pts]
print(min(xs), min(ys), max(xs), max(ys), len(pts))
ok = abs(min(xs) - 80) <= 1 and abs(max(xs) - 400) <= 1 and abs(min(ys) - 464) <= 1 and abs(max(ys) - 624) <= 1
sys.exit(0 if ok and len(pts) > 900 else 1)
)PY");
    app_test::RunResult r = app_test::run("/usr/bin/python3 '" + box + "' '" + before + "' '" + shot + "'");
    EXPECT_EQ(r.status, 0) << "ZOOM window outline: " << r.out;
    s.x.xdo("key Escape");
}

TEST(UiXvfbPreview, ADraggedGripShowsTheEntityItWillMake)
{
    PreviewSession s;
    std::string why = s.start();
    ASSERT_TRUE(why.empty()) << why;
    s.type("LINE");
    s.type("50,50");
    s.type("200,50");
    s.x.xdo("key Return");
    s.type("CIRCLE");
    s.type("250,110");
    s.type("25");
    // The line picked, its end grip taken and dragged; the click moves it there. Esc then
    // drops the selection, so the moved line is drawn as any other.
    s.click(120, 50);
    s.click(50, 50);
    s.check("LINE end grip", {}, 80, 120, {"Escape"});
    s.click(250, 135);
    s.click(275, 110);  // a quadrant grip of the circle: the radius follows
    s.check("CIRCLE quadrant grip", {}, 290, 110, {"Escape"});
}
