// Inquiry reports inserted as TEXT, section axes, and WIPEOUT from a polygon or a polyline.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cmd_support.h"
#include "model/undo.h"
#include "ops/command_ops.h"
#include "output/section_properties.h"

using cmd_test::Doc;

namespace {

// Runs AREA, SECTIONPROPS and WIPEOUT on a test document through typed answers and picked points,
// then checks entities, prompts, log and undo count. The inquiry tests fill the section values by
// hand and hand them over as the kept result once the command has started, so the reported numbers
// don't depend on any measuring. That result then becomes text lines or axes. The wipeout tests
// start from a square polyline or from picked corners.
EntityRecord *add_square(Doc &f, double side)
{
    EntityRecord e = entity_init(ENTITY_POLYLINE, 0);
    entity_set_vertex_count(&e, 4);
    // Vertex 0 is not written and counts as the origin.
    e.vertices[1] = Vertex4{side, 0, 0, 0};
    e.vertices[2] = Vertex4{side, side, 0, 0};
    e.vertices[3] = Vertex4{0, side, 0, 0};
    // The closed flag supplies the fourth side, from (0, side) back to the origin.
    e.closed = 1;
    return entity_list_append(&f.doc->drawing.entities, e);
}

// Counts by type and not by index, because erasing the polyline shifts the entities behind it.
uint64_t count_type(const Doc &f, EntityType t)
{
    uint64_t n = 0;
    for (uint64_t i = 0; i < f.doc->drawing.entities.count; ++i) n += f.doc->drawing.entities.items[i].type == t;
    return n;
}

}  // namespace

TEST(InquiryText, AreaReportBecomesTwoTextLines)
{
    Doc f;
    // A rotated UCS: the lines run along its X axis and stack along its Y axis.
    f.doc->ucs_x_axis = Vec3{0, 1, 0};
    f.doc->ucs_y_axis = Vec3{-1, 0, 0};
    f.run("AREA");
    SectionProperties s{};
    s.area = 50;
    s.perimeter = 30;
    // The drawing is empty, so 50 and 30 can only come from the values set above.
    inquiry_keep_result(f.doc, &s);
    EXPECT_TRUE(f.logged("Area: 50"));
    EXPECT_EQ(f.last_log(), "Perimeter: 30");
    EXPECT_STREQ(f.doc->prompt, "[Text] to insert results or Enter to finish:");
    f.run("T");
    f.point(1, 2);
    EXPECT_STREQ(f.doc->prompt, "Text height <2.5>:");
    f.run("2.5");
    ASSERT_EQ(f.doc->drawing.entities.count, 2u) << f.last_log();
    const EntityRecord &a = f.doc->drawing.entities.items[0], &b = f.doc->drawing.entities.items[1];
    EXPECT_STREQ(a.text, "Area: 50");
    EXPECT_STREQ(b.text, "Perimeter: 30");
    EXPECT_DOUBLE_EQ(a.text_height, 2.5);
    EXPECT_DOUBLE_EQ(a.p0.x, 1);
    EXPECT_DOUBLE_EQ(a.p0.y, 2);
    // 1.5 h = 3.75 lower along the UCS Y axis (-1, 0).
    EXPECT_DOUBLE_EQ(b.p0.x, 1 + 3.75);
    EXPECT_DOUBLE_EQ(b.p0.y, 2);
    // The text direction equals the UCS X axis (0, 1), so its y is 1.
    EXPECT_DOUBLE_EQ(b.p1.y, 1);
    EXPECT_EQ(f.last_log(), "Inserted inquiry report with text height 2.5.");
    // Both lines belong to one step, so a single UNDO removes them together.
    EXPECT_EQ(f.doc->undo.undo_count, 1);
    f.run("UNDO");
    EXPECT_EQ(f.doc->drawing.entities.count, 0u);
}

TEST(InquiryText, LongReportHasNoTrailingEmptyLine)
{
    SectionProperties s{};
    s.area = 3.14159;
    char text[1536];
    section_report_text(&s, true, text, sizeof text);
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the report.
    EXPECT_EQ(std::string(text).rfind("SECTION PROPERTIES - current UCS\n\n1. GEOMETRY\nArea A: 3.14159 u^2\n", 0), 0u);
    Doc f;
    f.run("SECTIONPROPS");
    inquiry_keep_result(f.doc, &s);
    // The insertion point is stored directly, which skips the pick and the height prompt.
    f.doc->step_points[0] = Vec3{0, 0, 0};
    inquiry_insert_text(f.doc);
    const EntityList &l = f.doc->drawing.entities;
    ASSERT_GT(l.count, 20u);
    // The last entity must be the last line with words in it; a line break at the end of the
    // report must not add one more TEXT.
    EXPECT_STREQ(l.items[l.count - 1].text, "u = drawing length unit. Moments are geometric, not mass moments.");
    EXPECT_STREQ(l.items[1].text, "");  // the empty line after the title stays a line
}

TEST(InquiryText, SectionAxes)
{
    // With ix = iy = 4, a product ixy of 0 gives no separate principal direction, so two axes are
    // enough. With ixy = 1 the larger moment is 4 + 1 = 5 on an axis at 45 degrees, which matches
    // the i1 and angle set below, and four axes are drawn.
    struct Case {
        double ixy;
        size_t lines;
        const char *message;
    } cases[] = {{0, 2, "Drew centroid axes x/y (principal axes coincide)."},
                 {1, 4, "Drew centroid axes x/y and principal axes 1 (maximum)/2 (minimum)."}};
    for (const Case &c : cases) {
        Doc f;
        EntityRecord circle = entity_init(ENTITY_CIRCLE, 0);
        circle.p0 = Vec3{3, 4, 0};
        circle.radius = 2;
        entity_list_append(&f.doc->drawing.entities, circle);
        EXPECT_FALSE(section_axes_draw(f.doc));  // nothing kept yet
        f.run("SECTIONPROPS");
        SectionProperties s{};
        s.xc = 3;
        s.yc = 4;
        s.ix = s.iy = 4;
        s.ixy = c.ixy;
        s.i1 = 5;
        s.axis1_angle = 45;
        // Index 0 is the circle, whose radius gives the axes their length.
        f.doc->inquiry_entity = 0;
        inquiry_keep_result(f.doc, &s);
        ASSERT_TRUE(section_axes_draw(f.doc));
        EXPECT_EQ(f.last_log(), c.message);
        const EntityList &l = f.doc->drawing.entities;
        // The circle plus a line and a label for each axis: 5 entities for two axes, 9 for four.
        ASSERT_EQ(l.count, 1 + 2 * c.lines);
        const char *labels[] = {"x", "y", "1 (max)", "2 (min)"};
        for (size_t i = 0; i < c.lines; ++i) {
            // Each label directly follows its line: for i = 3 the line is item 7 and the label
            // item 8.
            const EntityRecord &line = l.items[1 + 2 * i], &label = l.items[2 + 2 * i];
            EXPECT_EQ(line.type, ENTITY_LINE);
            EXPECT_EQ(line.colour, i < 2 ? 1 : 3);
            EXPECT_STREQ(label.text, labels[i]);
            EXPECT_EQ(label.colour, line.colour);
            // Through the centroid, 1.2 times the radius each way.
            EXPECT_NEAR(vec3_distance(line.p0, line.p1), 4.8, 1e-6);
            EXPECT_NEAR((line.p0.x + line.p1.x) / 2, 3, 1e-9);
            EXPECT_NEAR(label.text_height, 0.025 * 4.8, 1e-6);
        }
        // The first axis runs along x and ends at 3 + 1.2 * 2 = 5.4.
        EXPECT_NEAR(l.items[1].p1.x, 5.4, 1e-6);
        EXPECT_EQ(f.doc->undo.undo_count, 1);
    }
}

TEST(WipeoutPolygon, FromAPolylineWithAndWithoutErase)
{
    struct Case {
        const char *answer;
        bool erased;
    } cases[] = {{"Yes", true}, {"N", false}};
    for (const Case &c : cases) {
        Doc f;
        add_square(f, 10);
        f.add_line(Vec3{20, 0, 0}, Vec3{30, 0, 0});
        // Index 1 is the line. It becomes index 0 when the polyline is erased, so the check below
        // goes by handle.
        f.doc->last_dimension = 1;  // a stored index behind the polyline
        const uint64_t line = f.doc->drawing.entities.items[1].handle;
        f.run("WIPEOUT");
        f.run("P");
        // A point on the square's bottom edge, so the pick finds the polyline.
        f.point(5, 0);
        EXPECT_STREQ(f.doc->prompt, "Erase polyline? [Yes/No] <No>:");
        f.run(c.answer);
        EXPECT_EQ(count_type(f, ENTITY_POLYLINE), c.erased ? 0u : 1u) << c.answer;
        ASSERT_EQ(count_type(f, ENTITY_WIPEOUT), 1u) << f.last_log();
        const EntityRecord &w = f.doc->drawing.entities.items[f.doc->drawing.entities.count - 1];
        EXPECT_EQ(w.type, ENTITY_WIPEOUT);
        EXPECT_GE(w.vertex_count, 4u);
        // Making the wipeout and erasing the polyline count as one step.
        EXPECT_EQ(f.doc->undo.undo_count, 1);
        EXPECT_EQ(f.doc->drawing.entities.items[f.doc->last_dimension].handle, line) << c.answer;
        // An empty name means the command has ended.
        EXPECT_EQ(f.doc->command_name[0], 0);
    }
}

TEST(WipeoutPolygon, PickedPointsInARotatedUcsAndRefusal)
{
    Doc f;
    f.doc->ucs_origin = Vec3{100, 0, 0};
    f.doc->ucs_x_axis = Vec3{0, 1, 0};
    f.doc->ucs_y_axis = Vec3{-1, 0, 0};
    f.run("WIPEOUT");
    // Picks are given in world coordinates. The corner (104, 3) is (3, -4) in this UCS, so a
    // mix-up of the two systems would move it.
    f.point(100, 0);
    f.point(104, 0);
    f.point(104, 3);
    f.enter();
    ASSERT_EQ(f.doc->drawing.entities.count, 1u) << f.last_log();
    const EntityRecord &w = f.doc->drawing.entities.items[0];
    bool found = false;
    // All vertices are searched, so the test does not depend on which corner comes first.
    for (uint64_t i = 0; i < w.vertex_count; ++i)
        found |= std::fabs(w.vertices[i].x - 104) < 1e-9 && std::fabs(w.vertices[i].y - 3) < 1e-9;
    EXPECT_TRUE(found) << "the picked world corner is kept";

    Doc g;
    g.run("WIPEOUT");
    g.point(0, 0);
    g.point(4, 0);
    // Two points enclose no area: Enter is refused with a message, the command stays active and no
    // undo step is made.
    g.enter();
    EXPECT_EQ(g.doc->drawing.entities.count, 0u);
    EXPECT_STREQ(g.doc->command_name, "WIPEOUT");
    EXPECT_EQ(g.doc->undo.undo_count, 0);
    EXPECT_FALSE(g.last_log().empty());
}
