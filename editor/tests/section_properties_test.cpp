// Section measurement of closed boundaries (area, centroid, moments, principal axes, moduli),
// its refusals, curve lengths, and AREA / LENGTH run by a headless script.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app_test_support.h"
#include "cmd_support.h"
#include "files/kept_groups.h"
#include "ops/command_ops.h"
#include "output/section_properties.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A vertex with the bulge of the side that leaves it, in the DXF sense: the tangent of a quarter
// of the arc's angle, positive for counter-clockwise. So 0 is a straight side and 1 a half circle:
// {2, 0, 1} followed by the closing vertex (0, 0) arcs over the top with radius 1.
struct Pt {
    double x, y, bulge;
};

// Sizes the vertex storage before filling it, at z = 0. The closing side comes from the closed
// flag, so callers need not repeat the first vertex. The record holds its own vertices, which the
// table loops release with entity_destroy.
EntityRecord polyline(const std::vector<Pt> &pts, bool closed)
{
    EntityRecord e = entity_init(ENTITY_POLYLINE, 0);
    entity_set_vertex_count(&e, pts.size());
    for (size_t i = 0; i < pts.size(); ++i) e.vertices[i] = Vertex4{pts[i].x, pts[i].y, 0, pts[i].bulge};
    e.closed = closed ? 1 : 0;
    return e;
}

// Also the base of the arcs below: they take this record, change its type to ENTITY_ARC and set
// the sweep themselves.
EntityRecord circle(Vec3 c, double r, Vec3 normal = Vec3{0, 0, 1})
{
    EntityRecord e = entity_init(ENTITY_CIRCLE, 0);
    e.p0 = c;
    e.radius = r;
    e.normal = normal;
    return e;
}

// The corners of a w x h rectangle centred at (cx, cy), turned by deg, optionally clockwise.
EntityRecord rectangle(double cx, double cy, double w, double h, double deg, bool clockwise)
{
    double a = deg * kPi / 180, c = std::cos(a), s = std::sin(a);
    double corners[4][2] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
    std::vector<Pt> pts;
    for (int i = 0; i < 4; ++i) {
        // Reading the corner table backwards keeps the same four points but reverses the direction
        // of travel, which flips the sign of a shoelace sum. Both directions must give the same
        // positive area and moments.
        const double *k = corners[clockwise ? 3 - i : i];
        // Turn about the rectangle's own centre first, then shift to (cx, cy). For 2 x 1 at 30
        // degrees about the origin, corner (-1, -0.5) lands at about (-0.616, -0.933).
        pts.push_back(Pt{cx + c * k[0] - s * k[1], cy + s * k[0] + c * k[1], 0});
    }
    return polyline(pts, true);
}

// n corners on a circle of radius r, giving n straight sides with the closing one. It serves to
// reach the segment limits, and its perimeter is known exactly: n * 2r * sin(pi / n).
EntityRecord regular_polygon(uint64_t n, double r)
{
    std::vector<Pt> pts;
    for (uint64_t i = 0; i < n; ++i) pts.push_back(Pt{r * std::cos(2 * kPi * i / n), r * std::sin(2 * kPi * i / n), 0});
    return polyline(pts, true);
}

// Measures against an empty drawing, so it suits entities that carry their whole geometry. With
// full false just the length is wanted. The default o, x and y are the world origin and axes. The
// buffer starts as "stale" so that a success which forgets to clear the message shows up in the
// caller's check for an empty one.
bool measure(const EntityRecord &e, bool full, SectionProperties *s, std::string *msg, Vec3 o = Vec3{0, 0, 0},
             Vec3 x = Vec3{1, 0, 0}, Vec3 y = Vec3{0, 1, 0})
{
    Drawing d{};
    char text[256] = "stale";
    bool ok = section_properties_compute(&d, &e, full, s, text, sizeof text, o, x, y);
    *msg = text;
    return ok;
}

}  // namespace

TEST(SectionProperties, ClosedBoundaries)
{
    // Parallel axis theorem: pi/8 about the flat side, less area times centroid distance squared,
    // (pi/2) * (4 / (3 pi))^2 = 8 / (9 pi). That leaves about 0.1098.
    const double r = 2, half_ix = (kPi / 8 - 8 / (9 * kPi));  // half disk of radius 1 about its centroid
    struct Case {
        const char *name;
        EntityRecord e;
        // ix, iy and ixy are about the centroid; angle is the direction of the axis with the
        // larger moment, in degrees. The moduli are ix divided by the distance from the centroid
        // to the top and bottom edge. NAN means the value is not compared: a circle or a square,
        // for instance, has equal moments in every direction and so no definite angle.
        double area, perimeter, xc, yc, ix, iy, ixy, angle, w_top, w_bottom;
    } cases[] = {
        {"circle", circle(Vec3{3, 4, 0}, r), kPi * r * r, 2 * kPi * r, 3, 4, kPi * std::pow(r, 4) / 4,
         kPi * std::pow(r, 4) / 4, 0, NAN, kPi * r * r * r / 4, kPi * r * r * r / 4},
        {"counter-clockwise 2x1", rectangle(2, 1.5, 2, 1, 0, false), 2, 6, 2, 1.5, 1.0 / 6, 8.0 / 12, 0, 90, 1.0 / 3,
         1.0 / 3},
        {"clockwise 2x1", rectangle(2, 1.5, 2, 1, 0, true), 2, 6, 2, 1.5, 1.0 / 6, 8.0 / 12, 0, 90, 1.0 / 3,
         1.0 / 3},
        // Turned by 30 degrees: Ix = (Iu + Iv)/2 + (Iu - Iv)/2 cos 60, Ixy = -(Iu - Iv)/2 sin 60.
        {"rotated 2x1", rectangle(0, 0, 2, 1, 30, false), 2, 6, 0, 0, 5.0 / 12 - 0.25 * 0.5, 5.0 / 12 + 0.25 * 0.5,
         0.25 * std::sqrt(3.0) / 2, 120, NAN, NAN},
        {"half disk above", polyline({{0, 0, 0}, {2, 0, 1}}, true), kPi / 2, 2 + kPi, 1, 4 / (3 * kPi), half_ix,
         kPi / 8, 0, 90, half_ix / (1 - 4 / (3 * kPi)), half_ix / (4 / (3 * kPi))},
        {"half disk below", polyline({{0, 0, 0}, {2, 0, -1}}, true), kPi / 2, 2 + kPi, 1, -4 / (3 * kPi), half_ix,
         kPi / 8, 0, 90, half_ix / (4 / (3 * kPi)), half_ix / (1 - 4 / (3 * kPi))},
        {"square repeating its first vertex", polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}, true),
         1, 4, 0.5, 0.5, 1.0 / 12, 1.0 / 12, 0, NAN, 1.0 / 6, 1.0 / 6},
    };
    EntityRecord ellipse = entity_init(ENTITY_ELLIPSE, 0);
    ellipse.p0 = Vec3{1, 1, 0};
    ellipse.p1 = Vec3{3, 0, 0};
    ellipse.p2 = Vec3{0, 2, 0};
    // Starting off the axes and running a whole turn clockwise puts the highest point inside the
    // sweep. Taking the end points alone would give a top of 1 + 2 sin 0.5, about 1.96, instead of
    // 3.
    ellipse.start_angle = 0.5;
    ellipse.sweep = -2 * kPi;
    EntityRecord arc = circle(Vec3{0, 0, 0}, 1);
    arc.type = ENTITY_ARC;
    arc.start_angle = 1;
    arc.sweep = 2 * kPi;
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        SectionProperties s{};
        std::string msg;
        ASSERT_TRUE(measure(c.e, true, &s, &msg)) << msg;
        EXPECT_EQ(msg, "");
        EXPECT_NEAR(s.area, c.area, 1e-9);
        EXPECT_NEAR(s.perimeter, c.perimeter, 1e-9);
        EXPECT_NEAR(s.xc, c.xc, 1e-9);
        EXPECT_NEAR(s.yc, c.yc, 1e-9);
        EXPECT_NEAR(s.ix, c.ix, 1e-9);
        EXPECT_NEAR(s.iy, c.iy, 1e-9);
        EXPECT_NEAR(s.ixy, c.ixy, 1e-9);
        // The values ending in 0 are about the origin of the measuring axes, so they must equal
        // the centroid values plus the area term. For the 2 x 1 rectangle at (2, 1.5), ix0 = 2 *
        // 1.5^2 + 1/6, about 4.667, and ixy0 = 2 * 2 * 1.5 = 6.
        EXPECT_NEAR(s.ix0, s.area * c.yc * c.yc + c.ix, 1e-9);
        EXPECT_NEAR(s.iy0, s.area * c.xc * c.xc + c.iy, 1e-9);
        EXPECT_NEAR(s.ixy0, s.area * c.xc * c.yc + c.ixy, 1e-9);
        // Turning the axes does not change the sum of the two moments, so this holds even where
        // the angle is undefined. i1 is the larger one.
        EXPECT_NEAR(s.i1 + s.i2, c.ix + c.iy, 1e-9);
        EXPECT_GE(s.i1, s.i2);
        if (!std::isnan(c.angle)) {
            EXPECT_NEAR(s.axis1_angle, c.angle, 1e-7);
        }
        // An axis has no head or tail, so 180 degrees is the same line as 0 and must be reported
        // as 0.
        EXPECT_TRUE(s.axis1_angle >= 0 && s.axis1_angle < 180) << s.axis1_angle;
        if (!std::isnan(c.w_top)) {
            EXPECT_NEAR(s.w_top, c.w_top, 1e-9);
            EXPECT_NEAR(s.w_bottom, c.w_bottom, 1e-9);
        }
        entity_destroy(&c.e);
    }
    SectionProperties s{};
    std::string msg;
    ASSERT_TRUE(measure(ellipse, true, &s, &msg)) << msg;
    EXPECT_NEAR(s.area, 6 * kPi, 1e-9);
    // For semi-axes 3 along x and 2 along y, Ix = pi a b^3 / 4 and Iy = pi a^3 b / 4. The
    // perimeter has no such closed form, hence the literal below and its looser tolerance.
    EXPECT_NEAR(s.ix, kPi * 3 * 8 / 4, 1e-9);
    EXPECT_NEAR(s.iy, kPi * 27 * 2 / 4, 1e-9);
    EXPECT_NEAR(s.perimeter, 15.86543958929059, 1e-8);
    EXPECT_NEAR(s.w_top, s.ix / 2, 1e-9);  // the top at y = 3 is reached inside the sweep
    ASSERT_TRUE(measure(arc, true, &s, &msg)) << msg;  // a whole-turn ARC is closed
    EXPECT_NEAR(s.area, kPi, 1e-9);
}

TEST(SectionProperties, UcsPlacesCentroidAndPlane)
{
    // A circle at world z = 5 measured in a UCS turned 90 degrees about Z and moved to (10, 0, 1).
    EntityRecord c = circle(Vec3{10, 3, 5}, 1);
    SectionProperties s{};
    std::string msg;
    ASSERT_TRUE(measure(c, true, &s, &msg, Vec3{10, 0, 1}, Vec3{0, 1, 0}, Vec3{-1, 0, 0})) << msg;
    // The centre less the origin is (0, 3, 4) in world terms. Along the UCS x axis (0, 1, 0) that
    // is 3, along its y axis (-1, 0, 0) it is 0, and along their cross product (0, 0, 1) it is 4.
    // A plane offset in z is therefore reported, not refused.
    EXPECT_NEAR(s.xc, 3, 1e-9);
    EXPECT_NEAR(s.yc, 0, 1e-9);
    EXPECT_NEAR(s.zc, 4, 1e-9);
    EXPECT_NEAR(s.ix0, kPi / 4, 1e-9);
    EXPECT_NEAR(s.iy0, kPi * 9 + kPi / 4, 1e-9);
    // A circle of that UCS's XY plane measured where the world is tilted to it.
    EntityRecord tilted = circle(Vec3{0, 0, 0}, 1, Vec3{0, 0, 1});
    // These axes have the normal (0, -0.8, 0.6), which is not parallel to the circle's (0, 0, 1).
    EXPECT_FALSE(measure(tilted, true, &s, &msg, Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 0.6, 0.8}));
    EXPECT_EQ(msg, "Boundary must lie in a plane parallel to the current UCS XY plane.");
    // Its length is still measured in space.
    ASSERT_TRUE(measure(tilted, false, &s, &msg, Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 0.6, 0.8}));
    EXPECT_NEAR(s.perimeter, 2 * kPi, 1e-9);
}

// Each refusal must return false, give its exact message and leave the caller's result alone. The
// figure eight also fixes the order of the checks: its two loops cancel to a signed area of zero,
// yet it must be reported as self-intersecting and not as zero area.
TEST(SectionProperties, RefusalsLeaveTheResult)
{
    EntityRecord arc = circle(Vec3{0, 0, 0}, 1);
    arc.type = ENTITY_ARC;
    // A tenth of a degree short of a whole turn leaves a gap of about 0.0017 at radius 1, which
    // must not be rounded up to a closed boundary.
    arc.sweep = 359.9 * kPi / 180;
    EntityRecord text = entity_init(ENTITY_TEXT, 0);
    EntityRecord huge = entity_init(ENTITY_LINE, 0);
    // Both ends are finite doubles, but their distance of 2e308 is beyond the largest double,
    // about 1.8e308, so the length would overflow.
    huge.p0 = Vec3{-1e308, 0, 0};
    huge.p1 = Vec3{1e308, 0, 0};
    const char *unsupported = "Select a supported line, arc, circle, ellipse, polyline or spline.";
    struct Case {
        const char *name;
        EntityRecord e;
        // The mode matters to the limits: 5000 segments are refused here for a full analysis but
        // measured in LengthOnlyMode, while 8193 are refused even for length.
        bool full;
        const char *message;
    } cases[] = {
        {"figure eight", polyline({{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}}, true), true,
         "Self-intersecting boundaries are not supported."},
        {"open polyline", polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false), true,
         "Area/properties require one closed boundary."},
        {"arc of 359.9 degrees", arc, true, "Area/properties require one closed boundary."},
        {"5000 segments", regular_polygon(5000, 10), true, "Boundary is too complex for section analysis."},
        {"8193 segments", regular_polygon(8193, 10), false, unsupported},
        {"no vertex", polyline({}, true), false, unsupported},
        {"one open vertex", polyline({{1, 1, 0}}, false), false, unsupported},
        {"text", text, false, unsupported},
        {"collinear", polyline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, true), true, "Boundary area is zero."},
        {"huge line", huge, false, "Curve coordinates exceed the supported numeric range."},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        SectionProperties s{};
        // A marker value: the exact comparison after the call shows that the refusal did not write
        // to the result.
        s.area = 42;
        std::string msg;
        EXPECT_FALSE(measure(c.e, c.full, &s, &msg));
        EXPECT_EQ(msg, c.message);
        EXPECT_EQ(s.area, 42);
        entity_destroy(&c.e);
    }
}

// Length mode accepts open curves and ignores direction: the arc of radius 2 sweeps -pi/2 and
// still measures pi. The open polyline counts 3 + 4 = 7, without a closing side of 5. Unlike a
// refusal, a success overwrites the result, so the marker area of 42 must come back as 0.
TEST(SectionProperties, LengthOnlyMode)
{
    EntityRecord arc = circle(Vec3{5, 5, 0}, 2);
    arc.type = ENTITY_ARC;
    arc.start_angle = 0.3;
    arc.sweep = -kPi / 2;
    struct Case {
        const char *name;
        EntityRecord e;
        double length;
    } cases[] = {
        {"open polyline", polyline({{0, 0, 0}, {3, 0, 0}, {3, 4, 0}}, false), 7},
        {"open bulged polyline", polyline({{0, 0, 1}, {2, 0, 0}}, false), kPi},
        {"arc", arc, kPi},
        {"5000 segments", regular_polygon(5000, 10), 5000 * 2 * 10 * std::sin(kPi / 5000)},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        SectionProperties s{};
        s.area = 42;
        std::string msg;
        ASSERT_TRUE(measure(c.e, false, &s, &msg)) << msg;
        EXPECT_NEAR(s.perimeter, c.length, 1e-9);
        EXPECT_EQ(s.area, 0);
        EXPECT_EQ(s.ix, 0);
        entity_destroy(&c.e);
    }
}

// The spline is handed to preserved_create with this drawing and then measured against the same
// one, so the measure() helper with its empty drawing does not fit. Its points lie on a line from
// x = 0 to 10, which makes the expected length 10; the ends do not meet, so the full analysis
// refuses it.
TEST(SectionProperties, SplineFlattenedByTheRenderWalk)
{
    cmd_test::Doc f;
    EntityRecord e = entity_init(ENTITY_SPLINE, 0);
    entity_set_vertex_count(&e, 3);
    e.vertices[1] = Vertex4{5, 0, 0, 0};
    e.vertices[2] = Vertex4{10, 0, 0, 0};
    ASSERT_TRUE(preserved_create(&f.doc->drawing, &e));
    SectionProperties s{};
    char msg[256];
    ASSERT_TRUE(section_properties_compute(&f.doc->drawing, &e, false, &s, msg, sizeof msg, Vec3{0, 0, 0},
                                           Vec3{1, 0, 0}, Vec3{0, 1, 0}))
        << msg;
    EXPECT_NEAR(s.perimeter, 10, 1e-6);
    EXPECT_FALSE(section_properties_compute(&f.doc->drawing, &e, true, &s, msg, sizeof msg, Vec3{0, 0, 0},
                                            Vec3{1, 0, 0}, Vec3{0, 1, 0}));
    EXPECT_STREQ(msg, "Area/properties require one closed boundary.");
    entity_destroy(&e);
}

TEST(SectionProperties, AxesOfAMeasuredRotatedRectangle)
{
    struct Case {
        double deg;
        int lines;
    } cases[] = {{0, 2}, {30, 4}};
    // At 0 degrees the principal axes fall on the centroid's x and y axes, so two lines are
    // enough. At 30 degrees they differ and two more follow.
    for (const Case &c : cases) {
        cmd_test::Doc f;
        entity_list_append(&f.doc->drawing.entities, rectangle(0, 0, 2, 1, c.deg, false));
        f.run("SECTIONPROPS");
        SectionProperties s{};
        char msg[256];
        ASSERT_TRUE(section_properties_compute(&f.doc->drawing, &f.doc->drawing.entities.items[0], true, &s, msg,
                                               sizeof msg, Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}));
        // The kept result belongs to the entity at this index, so the index has to name the
        // rectangle measured above before section_axes reads them back.
        f.doc->inquiry_entity = 0;
        inquiry_keep_result(f.doc, &s);
        SectionAxis lines[4];
        ASSERT_EQ(section_axes(f.doc, lines), c.lines);
        if (c.lines == 4) {
            // Axis 1 runs across the long side, at 120 degrees.
            Vec3 d = vec3_sub(lines[2].end, lines[2].start);
            // Start to end matters here: the same line drawn the other way would give -60.
            EXPECT_NEAR(std::atan2(d.y, d.x) * 180 / kPi, 120, 1e-7);
        }
    }
}

TEST(SectionProperties, ScriptAreaTextAndLengthReadByEzdxf)
{
    using namespace app_test;
    TempDir home;
    // The empty line ends the corner list of AREA; T then places the result as text at (20, 20)
    // with height 2.5. Each LENGTH picks its curve by a point on it: (53, 50) is on the circle,
    // whose length is 6 pi, and (103, 2) is on the second side of the 3 + 4 polyline.
    write_file(home / "s.scr", "AREA\n0,0\n10,0\n10,5\n0,5\n\nT\n20,20\n2.5\n"
                               "CIRCLE\n50,50\n3\nLENGTH\n53,50\n"
                               "PLINE\n100,0\n103,0\n103,4\n\nLENGTH\n103,2\n");
    RunResult r = run(program(home) + " --headless --script '" + (home / "s.scr") + "' --export '" +
                      (home / "out.dxf") + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Length: 18.84955592"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Length: 7"), std::string::npos) << r.out;
    write_file(home / "check.py", "import sys, ezdxf\n"
                                  "doc = ezdxf.readfile(sys.argv[1])\n"
                                  "for e in doc.modelspace().query('TEXT'):\n"
                                  "    print('TEXT|%s|%g|%g|%g' % (e.dxf.text, e.dxf.insert[0], e.dxf.insert[1],\n"
                                  "                             e.dxf.height))\n");
    RunResult c = run("/usr/bin/python3 '" + (home / "check.py") + "' '" + (home / "out.dxf") + "'");
    ASSERT_EQ(c.status, 0) << c.out;
    // The second text sits 1.5 text heights lower: 20 - 1.5 * 2.5 = 16.25.
    EXPECT_EQ(c.out, "TEXT|Area: 50|20|20|2.5\nTEXT|Perimeter: 30|20|16.25|2.5\n");
}

TEST(SectionProperties, HtmlReportBesideTheDrawing)
{
    using namespace app_test;
    TempDir home;
    // The ampersand must be escaped inside the HTML but stay as it is in the file path and in the
    // message.
    std::string folder = home / "a&b";
    ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
    cmd_test::Doc f;
    entity_list_append(&f.doc->drawing.entities, rectangle(0, 0, 2, 1, 30, false));
    char msg[256];
    // The preconditions are met one at a time: first no file path, then a path but no kept
    // measurement, then both.
    EXPECT_FALSE(section_report_save_html(f.doc, msg, sizeof msg));
    EXPECT_STREQ(msg, "Save the drawing before exporting its section report.");
    snprintf(f.doc->file_path, sizeof f.doc->file_path, "%s/part.dxf", folder.c_str());
    EXPECT_FALSE(section_report_save_html(f.doc, msg, sizeof msg));
    EXPECT_STREQ(msg, "The measured section is no longer available.");
    f.run("SECTIONPROPS");
    SectionProperties s{};
    ASSERT_TRUE(section_properties_compute(&f.doc->drawing, &f.doc->drawing.entities.items[0], true, &s, msg,
                                           sizeof msg, Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}));
    f.doc->inquiry_entity = 0;
    inquiry_keep_result(f.doc, &s);
    std::string report = folder + "/sectionprops.html";
    // An existing report must be replaced, not refused or appended to.
    write_file(report, "old");
    ASSERT_TRUE(section_report_save_html(f.doc, msg, sizeof msg)) << msg;
    EXPECT_EQ(std::string(msg), "Saved report: " + report);
    std::string html = read_file(report);
    EXPECT_EQ(html.rfind("<!doctype html><html lang=\"en\">", 0), 0u);
    // The / operator binds tighter than +, so the temporary folder is joined to the rest of the
    // path first and the paragraph tag is put in front afterwards.
    EXPECT_NE(html.find("<p>Drawing: " + home / "a&amp;b/part.dxf</p>"), std::string::npos);
    EXPECT_NE(html.find("Axis 1 angle from +x (CCW): 120 deg"), std::string::npos);
    EXPECT_NE(html.find(">1 (max)</text>"), std::string::npos);
    size_t paths = 0;
    for (size_t at = html.find("<path "); at != std::string::npos; at = html.find("<path ", at + 1)) ++paths;
    EXPECT_EQ(paths, 4u + 4u);  // four sides and four axes
    EXPECT_EQ(html.substr(html.size() - 7), "</html>");
    // The drawing itself is not listed because the test sets its path without saving it.
    RunResult ls = run("ls '" + folder + "'");
    EXPECT_EQ(ls.out, "sectionprops.html\n");  // no staged file left behind
    // A folder that cannot be written to leaves nothing.
    snprintf(f.doc->file_path, sizeof f.doc->file_path, "%s/missing/part.dxf", folder.c_str());
    EXPECT_FALSE(section_report_save_html(f.doc, msg, sizeof msg));
    EXPECT_EQ(std::string(msg), "Cannot write report: " + folder + "/missing/sectionprops.html");
}
