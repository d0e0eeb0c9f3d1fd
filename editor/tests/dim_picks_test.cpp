// Dimensions from picks: radial, arc, angular and ordinate picks, the chain base of DIMCONTINUE
// and DIMBASELINE, the text options, and stored indices that follow their entities.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cmd_support.h"
#include "model/dim_geometry.h"
#include "model/undo.h"
#include "ops/block.h"
#include "ops/edit_commit.h"

using cmd_test::Doc;

namespace {

// Runs the dimension commands with typed names, options and picked points, then compares the new
// entity's points, kind and text with hand-worked values. Source geometry is appended straight to
// the entity list, while the chain base is made by DIMLINEAR itself so that the document remembers
// it as the last dimension. The command step shows whether a pick was taken or refused. The
// closing tests check that indices stored in the document still name the same entities after an
// erase or a block definition. Reading the last entity needs a list that is not empty.
const EntityRecord &last(const Doc &f) { return f.doc->drawing.entities.items[f.doc->drawing.entities.count - 1]; }

void add_circle(Doc &f, Vec3 c, double r)
{
    EntityRecord e = entity_init(ENTITY_CIRCLE, 0);
    e.p0 = c;
    e.radius = r;
    entity_list_append(&f.doc->drawing.entities, e);
}

// Start and sweep are in radians, and the arc ends at start + sweep: centre (1, 1), radius 2,
// start 0 and sweep pi / 2 run from (3, 1) to (1, 3).
void add_arc(Doc &f, Vec3 c, double r, double start, double sweep)
{
    EntityRecord e = entity_init(ENTITY_ARC, 0);
    e.p0 = c;
    e.radius = r;
    e.start_angle = start;
    e.sweep = sweep;
    entity_list_append(&f.doc->drawing.entities, e);
}

// Compares x and y only; z is not checked.
void expect_point(Vec3 p, double x, double y, const std::string &what)
{
    EXPECT_NEAR(p.x, x, 1e-9) << what;
    EXPECT_NEAR(p.y, y, 1e-9) << what;
}

// A linear dimension from (0,0) to (10,0) with its line at y = 5, the chain base.
void add_linear(Doc &f)
{
    f.run("DIMLINEAR");
    f.point(0, 0);
    f.point(10, 0);
    f.point(5, 5);
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(last(f).type, ENTITY_DIMENSION);
}

}  // namespace

TEST(DimPicks, RadiusAndDiameterFromACircle)
{
    // The expected kinds are the DXF dimension types, 4 for a radius and 3 for a diameter.
    struct Case {
        const char *command;
        int kind;
    } cases[] = {{"DIMRADIUS", 4}, {"DIMDIAMETER", 3}};
    for (const Case &c : cases) {
        Doc f;
        add_circle(f, Vec3{0, 0, 0}, 5);
        f.run(c.command);
        // This point is on the circle, so the pick finds it.
        f.point(5, 0);
        ASSERT_EQ(f.doc->command_step, 1) << f.last_log();
        EXPECT_STREQ(f.doc->prompt, "Dimension line location or [Mtext/Text/Angle]:");
        // The text on the centre is refused and the command waits.
        f.point(0, 0);
        EXPECT_EQ(f.last_log(), "Place the dimension away from the center.");
        EXPECT_EQ(f.doc->drawing.entities.count, 1u);
        f.point(10, 0);
        ASSERT_EQ(f.doc->drawing.entities.count, 2u) << f.last_log();
        const EntityRecord &d = last(f);
        EXPECT_EQ(d.side->dim_kind, c.kind);
        // p0 is the centre, p1 the point on the circle, and p2 and def_point2 the chosen location.
        // The pick and the location lie on the same ray, so p1 is (5, 0) by either of them.
        expect_point(d.p0, 0, 0, c.command);
        expect_point(d.p1, 5, 0, c.command);
        expect_point(d.p2, 10, 0, c.command);
        expect_point(d.side->def_point2, 10, 0, c.command);
        EXPECT_EQ(d.text_moved, 1);
        EXPECT_EQ(f.doc->command_name[0], 0);
        EXPECT_EQ(f.doc->undo.undo_count, 1);
    }
}

TEST(DimPicks, ObjectRefusals)
{
    // The same pick at (5, 0) serves each case: it is on the circle, on the vertical line, or on
    // nothing.
    struct Case {
        const char *command;
        int what;  // 0 circle, 1 line, 2 nothing
        const char *message;
    } cases[] = {
        {"DIMARC", 0, "Select a circular arc."},
        {"DIMRADIUS", 1, "Select a circle or circular arc on an unlocked layer."},
        {"DIMRADIUS", 2, "Select a circle or circular arc."},
        {"DIMANGULAR", 0, "Select a line or circular arc."},
        {"DIMANGULAR", 2, "Select a line or arc, or Enter for three points."},
    };
    for (const Case &c : cases) {
        Doc f;
        if (c.what == 0) add_circle(f, Vec3{0, 0, 0}, 5);
        if (c.what == 1) f.add_line(Vec3{5, -5, 0}, Vec3{5, 5, 0});
        f.run(c.command);
        f.point(5, 0);
        EXPECT_EQ(f.last_log(), c.message) << c.command << " " << c.what;
        // A refused pick leaves the command at its first step, waiting for another object.
        EXPECT_EQ(f.doc->command_step, 0) << c.command;
    }
}

TEST(DimPicks, ArcLengthAndPolylineArcSegment)
{
    Doc f;
    add_arc(f, Vec3{1, 1, 0}, 2, 0, M_PI / 2);
    f.run("DIMARC");
    // The pick is the middle of the arc, at 45 degrees.
    f.point(1 + 2 * std::cos(M_PI / 4), 1 + 2 * std::sin(M_PI / 4));
    ASSERT_EQ(f.doc->command_step, 1) << f.last_log();
    f.point(4, 4);
    const EntityRecord &d = last(f);
    EXPECT_EQ(d.side->dim_kind, 8);
    expect_point(d.p0, 1, 1, "centre");
    expect_point(d.p1, 3, 1, "start");
    expect_point(d.p2, 1, 3, "end");
    expect_point(d.side->def_point1, 4, 4, "arc line");
    EXPECT_NEAR(d.radius, 2, 1e-12);

    // A bulged polyline segment is measured as its arc: (0,0)-(10,0) with bulge 1 is a half
    // circle of radius 5 about (5,0).
    Doc g;
    EntityRecord pl = entity_init(ENTITY_POLYLINE, 0);
    entity_set_vertex_count(&pl, 3);
    // Bulge is the tangent of a quarter of the sweep, so 1 means 180 degrees. A positive bulge
    // turns counterclockwise, which puts this half circle below the segment with its lowest point
    // at (5, -5), the pick used below.
    pl.vertices[0] = Vertex4{0, 0, 0, 1};
    pl.vertices[1] = Vertex4{10, 0, 0, 0};
    pl.vertices[2] = Vertex4{10, 20, 0, 0};
    entity_list_append(&g.doc->drawing.entities, pl);
    g.run("DIMRADIUS");
    g.point(5, -5);
    ASSERT_EQ(g.doc->command_step, 1) << g.last_log();
    g.point(5, -9);
    const EntityRecord &r = last(g);
    EXPECT_EQ(r.side->dim_kind, 4);
    expect_point(r.p0, 5, 0, "bulge centre");
    expect_point(r.p1, 5, -5, "bulge point");
}

TEST(DimPicks, AngularFromTwoLines)
{
    Doc f;
    f.add_line(Vec3{-10, 0, 0}, Vec3{10, 0, 0});
    f.add_line(Vec3{0, -8, 0}, Vec3{0, 8, 0});
    f.run("DIMANGULAR");
    // The side of the crossing that is picked matters: (5, 0) chooses the right half of the first
    // line and (0, -4) the lower half of the second.
    f.point(5, 0);
    EXPECT_STREQ(f.doc->prompt, "Select second line:");
    f.point(0, -4);
    ASSERT_EQ(f.doc->command_step, 2) << f.last_log();
    // Until the arc line is placed, the dimension is held in the scratch entity and the drawing
    // still has only the two lines.
    const EntityRecord &t = f.doc->scratch_entity;
    // The vertex is where the lines cross, which is an end of neither. Each ray ends at the line's
    // end on the picked side, not at the pick.
    expect_point(t.p0, 0, 0, "vertex");
    expect_point(t.p1, 10, 0, "first ray on the picked side");
    expect_point(t.p2, 0, -8, "second ray on the picked side");
    // This point lies between the two rays, in the lower right quarter.
    f.point(3, -3);
    ASSERT_EQ(f.doc->drawing.entities.count, 3u) << f.last_log();
    EXPECT_EQ(last(f).side->dim_kind, 5);
    expect_point(last(f).side->def_point1, 3, -3, "arc line point");

    // An arc gives its centre and end points at once.
    Doc arc;
    add_arc(arc, Vec3{0, 0, 0}, 5, 0, M_PI / 2);
    arc.run("DIMANGULAR");
    arc.point(5 * std::cos(M_PI / 4), 5 * std::sin(M_PI / 4));
    // One pick on an arc is enough, so the step goes straight to 2 with no second line asked for.
    ASSERT_EQ(arc.doc->command_step, 2) << arc.last_log();
    arc.point(4, 4);
    ASSERT_EQ(arc.doc->drawing.entities.count, 2u) << arc.last_log();
    EXPECT_EQ(last(arc).side->dim_kind, 5);
    expect_point(last(arc).p1, 5, 0, "arc start");
    expect_point(last(arc).p2, 0, 5, "arc end");

    // A line ending on the vertex: its other end is the ray.
    Doc g;
    g.add_line(Vec3{0, 0, 0}, Vec3{6, 0, 0});
    g.add_line(Vec3{0, 0, 0}, Vec3{0, 6, 0});
    g.run("DIMANGULAR");
    // Here the vertex (0, 0) is itself an end of both lines, so a ray to that end would have no
    // length.
    g.point(3, 0);
    g.point(0, 3);
    expect_point(g.doc->scratch_entity.p1, 6, 0, "ray from the shared end");
    expect_point(g.doc->scratch_entity.p2, 0, 6, "second ray from the shared end");
}

TEST(DimPicks, AngularRefusals)
{
    // The first line lies on the x axis. The second is either parallel to it at y = 3, or crosses
    // it in plan but at z = 1, off the UCS plane.
    struct Case {
        Vec3 a, b;
        const char *message;
    } cases[] = {
        {{-5, 3, 0}, {5, 3, 0}, "Lines must not be parallel."},
        {{0, -5, 1}, {0, 5, 1}, "Lines must lie in the current UCS plane."},
    };
    for (const Case &c : cases) {
        Doc f;
        f.add_line(Vec3{-5, 0, 0}, Vec3{5, 0, 0});
        f.add_line(c.a, c.b);
        f.run("DIMANGULAR");
        f.point(2, 0);
        // Picks a point on the second line of the case: (0, 2) on the vertical one, (2, 3) on the
        // parallel one.
        f.point(c.a.x == 0 ? 0 : 2, c.a.x == 0 ? 2 : 3);
        EXPECT_EQ(f.last_log(), c.message);
        EXPECT_EQ(f.doc->pending_severity, KV_E_INVALID_ARGUMENT);
        // The first line stays chosen and only the second is asked for again.
        EXPECT_EQ(f.doc->command_step, 1);
        EXPECT_EQ(f.doc->drawing.entities.count, 2u);
    }

    // Three points: Enter for the vertex, a first ray of zero length is refused.
    Doc g;
    g.run("DIMANGULAR");
    // Enter in place of the first object switches to three points.
    g.enter();
    EXPECT_STREQ(g.doc->prompt, "Angle vertex:");
    g.point(1, 1);
    // Repeating the vertex gives a ray of length 0. The refusal keeps the same question open, so
    // (5, 1) is then taken as the first ray.
    g.point(1, 1);
    EXPECT_EQ(g.last_log(), "Use a nonzero first ray.");
    g.point(5, 1);
    g.point(1, 5);
    EXPECT_STREQ(g.doc->prompt, "Dimension arc line location or [Mtext/Text/Angle]:");
    g.point(3, 3);
    ASSERT_EQ(g.doc->drawing.entities.count, 1u) << g.last_log();
    const EntityRecord &d = last(g);
    EXPECT_EQ(d.side->dim_kind, 5);
    expect_point(d.p0, 1, 1, "vertex");
    expect_point(d.p2, 1, 5, "second ray");
}

TEST(DimPicks, OrdinateDatum)
{
    // Without an option the leader's longer side decides. From (3, 4) to (4, 10) it goes 1 across
    // and 6 up, which gives an x ordinate; to (10, 5) it goes 7 across and 1 up, which gives a y
    // ordinate. The last two cases use the same end points with an option that forces the opposite
    // result.
    struct Case {
        const char *option;
        double lx, ly;
        int x_flag;
    } cases[] = {{nullptr, 4, 10, 1}, {nullptr, 10, 5, 0}, {"Y", 4, 10, 0}, {"XDATUM", 10, 5, 1}};
    for (const Case &c : cases) {
        Doc f;
        f.run("DIMORDINATE");
        f.point(3, 4);
        EXPECT_STREQ(f.doc->prompt, "Leader endpoint or [Xdatum/Ydatum]:");
        if (c.option) f.run(c.option);
        f.point(c.lx, c.ly);
        ASSERT_EQ(f.doc->drawing.entities.count, 1u) << f.last_log();
        const EntityRecord &d = last(f);
        EXPECT_EQ(d.side->dim_kind, 6);
        EXPECT_EQ(d.side->ordinate_x, c.x_flag) << (c.option ? c.option : "auto") << " " << c.lx;
        // The measuring direction has x = 1 for an x ordinate and x = 0 for a y ordinate.
        EXPECT_EQ(d.side->dim_direction.x, c.x_flag ? 1 : 0);
        expect_point(d.p1, 3, 4, "feature");
        expect_point(d.p2, c.lx, c.ly, "leader end");
    }
}

TEST(DimPicks, TextAndAngleOptions)
{
    Doc f;
    add_circle(f, Vec3{0, 0, 0}, 5);
    f.run("DIMDIAMETER");
    f.point(5, 0);
    f.run("T");
    EXPECT_STREQ(f.doc->prompt, "Dimension text <measurement> (<> inserts measurement):");
    // A pick is no answer while text is asked for. It is refused and the text prompt stays, so the
    // next input is still taken as the text.
    f.point(1, 1);
    EXPECT_EQ(f.last_log(), "Enter the requested text or angle.");
    f.run("Bore <> H7");
    // After an option the command returns to the location, now with a prompt that lists no
    // options.
    EXPECT_STREQ(f.doc->prompt, "Dimension line location:");
    f.run("A");
    EXPECT_STREQ(f.doc->prompt, "Dimension text angle <0>:");
    // A word that is not a number is refused and the angle is asked again, so 30 is still
    // accepted.
    f.run("steep");
    EXPECT_EQ(f.last_log(), "Enter a text angle in degrees.");
    f.run("30");
    f.point(8, 8);
    ASSERT_EQ(f.doc->drawing.entities.count, 2u) << f.last_log();
    EXPECT_STREQ(last(f).text, "Bore <> H7");
    // The text angle is kept in degrees, unlike the radians of an arc's start and sweep.
    EXPECT_EQ(last(f).rotation, 30);
}

TEST(DimPicks, ContinueAndBaselineFromTheNewDimension)
{
    Doc f;
    add_linear(f);
    // A copy and not a reference, because the commands below add to the list and its items may
    // move.
    const EntityRecord base = last(f);
    f.run("DIMCONTINUE");
    EXPECT_STREQ(f.doc->prompt, "Next extension point (Enter finishes):");
    f.point(25, 0);
    ASSERT_EQ(f.doc->drawing.entities.count, 2u) << f.last_log();
    const EntityRecord &c = last(f);
    expect_point(c.p0, 10, 0, "continued from the base's second origin");
    expect_point(c.p1, 25, 0, "continued second origin");
    // p2 fixes the dimension line, so an equal p2 keeps the continued dimension in line with its
    // base.
    expect_point(c.p2, base.p2.x, base.p2.y, "same dimension line");
    // The new dimension is the base of the next one.
    f.point(30, 0);
    expect_point(last(f).p0, 25, 0, "chained");
    f.enter();

    Doc g;
    add_linear(g);
    const StyleRecord *s = dim_style_for(&g.doc->drawing, &last(g));
    const double step = s->baseline_spacing * s->overall_scale;
    // With a step of 0 the heights checked below would be 5 for each dimension, and the test would
    // not show any stacking.
    ASSERT_GT(step, 0);
    g.run("DIMBASELINE");
    g.point(20, 0);
    g.point(30, 0);
    ASSERT_EQ(g.doc->drawing.entities.count, 3u) << g.last_log();
    for (int i = 1; i <= 2; ++i) {
        const EntityRecord &d = g.doc->drawing.entities.items[i];
        expect_point(d.p0, 0, 0, "baseline first point");
        // The first baseline dimension is one step above the base's line at y = 5 and the second
        // two steps, while both start at the base's first point.
        EXPECT_NEAR(d.p2.y, 5 + i * step, 1e-9) << i;
    }
}

TEST(DimPicks, ChainBaseRefusals)
{
    Doc empty;
    empty.run("DIMCONTINUE");
    EXPECT_EQ(empty.last_log(), "Create or select a dimension first.");
    EXPECT_EQ(empty.doc->command_name[0], 0);

    // A drawing that holds only a line is refused with the same message as an empty one.
    Doc lines;
    lines.add_line(Vec3{0, 0, 0}, Vec3{1, 0, 0});
    lines.run("DIMBASELINE");
    EXPECT_EQ(lines.last_log(), "Create or select a dimension first.");

    Doc radial;
    add_circle(radial, Vec3{0, 0, 0}, 5);
    // The last dimension exists here, but its kind has no second origin to continue from.
    radial.run("DIMRADIUS");
    radial.point(5, 0);
    radial.point(9, 0);
    radial.run("DIMCONTINUE");
    EXPECT_EQ(radial.last_log(), "Baseline and continued dimensions require a linear dimension.");
    EXPECT_EQ(radial.doc->command_name[0], 0);

    Doc hidden;
    add_linear(hidden);
    // The layer is switched off only after the dimension was made, so the base is still remembered
    // and is refused for its layer.
    hidden.doc->drawing.layers[0].on = 0;
    hidden.run("DIMCONTINUE");
    EXPECT_EQ(hidden.last_log(), "Choose a visible, unlocked dimension.");
}

TEST(DimPicks, StoredIndicesFollowErase)
{
    // Chain base, MATCHPROP source and PEDIT target keep naming their entities when an entity
    // before them is erased, and name nothing once their own entity is erased.
    Doc f;
    f.add_line(Vec3{0, 0, 0}, Vec3{1, 0, 0});
    EntityRecord pl = entity_init(ENTITY_POLYLINE, 0);
    entity_set_vertex_count(&pl, 2);
    pl.vertices[1] = Vertex4{3, 3, 0, 0};
    entity_list_append(&f.doc->drawing.entities, pl);
    f.add_line(Vec3{0, 5, 0}, Vec3{1, 5, 0});
    add_linear(f);
    EntityList *l = &f.doc->drawing.entities;
    ASSERT_EQ(f.doc->last_dimension, 3);
    // Handles are noted before the erase because they stay with an entity while its index changes.
    const uint64_t dim = l->items[3].handle, poly = l->items[1].handle, source = l->items[2].handle;
    f.doc->pedit_target = 1;
    f.doc->target_entity = 2;
    // Erasing item 0 moves each later entity down by one, so the stored 3, 1 and 2 must become 2,
    // 0 and 1.
    l->items[0].selected = 1;
    ASSERT_TRUE(command_erase(f.doc));
    ASSERT_EQ(l->count, 3u);
    ASSERT_EQ(f.doc->last_dimension, 2);
    EXPECT_EQ(l->items[f.doc->last_dimension].handle, dim);
    EXPECT_EQ(l->items[f.doc->pedit_target].handle, poly);
    EXPECT_EQ(l->items[f.doc->target_entity].handle, source);

    // Clears any selection left over, so that the second erase takes the dimension alone.
    drawing_clear_selection(&f.doc->drawing);
    l->items[2].selected = 1;
    ASSERT_TRUE(command_erase(f.doc));
    // -1 stands for no dimension, so no other entity is mistaken for the chain base.
    EXPECT_EQ(f.doc->last_dimension, -1);
}

TEST(DimPicks, StoredIndicesFollowEntitiesMovedIntoABlock)
{
    Doc f;
    f.add_line(Vec3{0, 0, 0}, Vec3{1, 0, 0})->selected = 1;
    EntityRecord pl = entity_init(ENTITY_POLYLINE, 0);
    entity_set_vertex_count(&pl, 2);
    pl.vertices[1] = Vertex4{3, 3, 0, 0};
    entity_list_append(&f.doc->drawing.entities, pl);
    add_linear(f);
    EntityList *l = &f.doc->drawing.entities;
    // Selected again after DIMLINEAR has run, so the block is sure to take the line.
    l->items[0].selected = 1;
    const uint64_t dim = l->items[2].handle, poly = l->items[1].handle;
    f.doc->pedit_target = 1;
    f.doc->inquiry_entity = 1;
    char msg[256];
    // Defining the block takes the selected line out of the list ahead of the other two. The
    // checks go by handle and so assume no particular new index.
    ASSERT_TRUE(doc_block_define(f.doc, "B", msg, sizeof msg, Vec3{0, 0, 0})) << msg;
    // Checked before it is used as an index, since -1 would mean the dimension was lost.
    ASSERT_GE(f.doc->last_dimension, 0);
    EXPECT_EQ(l->items[f.doc->last_dimension].handle, dim);
    ASSERT_LT(f.doc->pedit_target, l->count);
    EXPECT_EQ(l->items[f.doc->pedit_target].handle, poly);
    // The inquiry index named the same polyline as the PEDIT target, so both must arrive at the
    // same handle.
    EXPECT_EQ(l->items[f.doc->inquiry_entity].handle, poly);
}
