// Command previews through a recording canvas: the dispatch, edit ghosts, the INSERTDRAWING
// file read once per command, dimension previews and the 3D primitive and surface previews.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <string>

#include "app/command_engine.h"
#include "app/command_line.h"
#include "app/command_state.h"
#include "files/dxf_save.h"
#include "model/dim_geometry.h"
#include "model/memory.h"
#include "model/undo.h"
#include "screen_support.h"
#include "view/command_preview.h"

namespace {

// Each test puts a document directly into the middle of a command, draws one preview frame into a
// recorder, and inspects the recorded operations. The fixture fixes the view scale and pan, so
// model points map to predictable pixels. A test sets the command name and step, fills the points
// and values that earlier steps would have left, and then draws with a cursor position. Drawing
// clears the recorder first, so counts cover the latest frame only, while the document's command
// state carries over from one frame to the next.
struct Preview : ScreenFixture {
    Preview() : ScreenFixture(400, 300, false)
    {
        doc()->view_scale = 10;
        doc()->pan_x = doc()->pan_y = 100;
    }
    // This bypasses the command line, so nothing else is reset: step points, modes and scratch
    // values from an earlier part of a test stay in force until overwritten.
    void command(const char *name, int32_t step)
    {
        str_copy_bounded(doc()->command_name, sizeof doc()->command_name, name);
        doc()->command_step = step;
    }
    // The result points at the record in the drawing's list, which lets a caller mark it selected
    // in the same statement.
    EntityRecord *line(Vec3 a, Vec3 b)
    {
        EntityRecord e = entity_init(ENTITY_LINE, 0);
        e.p0 = a;
        e.p1 = b;
        return entity_list_append(&drawing()->entities, e);
    }
    // Points are pushed as the command would store them, in UCS coordinates, whereas the cursor
    // passed to the draw helper is in world coordinates.
    void push(double x, double y) { command_push_point(doc(), Vec3{x, y, 0}); }
    // Runs the preview with a clean recorder; answers its result.
    bool draw(double x, double y, double z = 0)
    {
        clear();
        return view_draw_command_preview(app, Vec3{x, y, z});
    }
    size_t lines() const { return count(CANVAS_LINE); }
    // True when a recorded line joins the screen points of a and b (either way).
    bool has_line(Vec3 a, Vec3 b)
    {
        ScreenPoint p = model_to_screen(app, a), q = model_to_screen(app, b);
        for (size_t i = 0; i < rec.count; ++i) {
            const CanvasOp &o = rec.ops[i];
            if (o.kind != CANVAS_LINE) continue;
            // Each coordinate may differ by just over one pixel, so rounding to whole pixels does
            // not break a match.
            auto near = [](float u, float v) { return std::fabs(u - v) < 1.01f; };
            if ((near(o.x0, p.x) && near(o.y0, p.y) && near(o.x1, q.x) && near(o.y1, q.y)) ||
                (near(o.x0, q.x) && near(o.y0, q.y) && near(o.x1, p.x) && near(o.y1, p.y)))
                return true;
        }
        return false;
    }
};

}  // namespace

TEST(PreviewDispatch, ResultsAndWhatIsDrawn)
{
    {
        Preview f;
        f.line(Vec3{0, 0, 0}, Vec3{4, 0, 0})->selected = 1;
        f.command("MIRROR", 1);
        f.doc()->step_points[0] = Vec3{5, 5, 0};
        EXPECT_TRUE(f.draw(5, 5));  // the cursor on the base: no mirror line
        EXPECT_EQ(f.rec.count, 0u);
        EXPECT_TRUE(f.draw(5, 9));  // a vertical mirror line through x = 5
        // Mirroring about x = 5 maps x to 10 - x, so the selected line from 0 to 4 appears from 10
        // to 6.
        EXPECT_TRUE(f.has_line(Vec3{10, 0, 0}, Vec3{6, 0, 0}));
        // A pending selection window suppresses the command preview, even though the command and
        // step are unchanged.
        f.doc()->window_pending = 1;
        EXPECT_FALSE(f.draw(5, 9));
        EXPECT_EQ(f.rec.count, 0u);
    }
    {
        Preview f;
        f.command("PASTECLIP", 0);
        EXPECT_FALSE(f.draw(1, 1));
        f.doc()->clipboard = (Drawing *)calloc(1, sizeof(Drawing));
        drawing_init(f.doc()->clipboard);
        // An empty clipboard still counts as handled, while a null one gives false. The result
        // therefore does not tell whether anything was drawn, and the record count is checked
        // separately.
        EXPECT_TRUE(f.draw(1, 1));
        EXPECT_EQ(f.rec.count, 0u);
        // The clipboard's own layer table applies, and a layer that is off still shows.
        EntityRecord e = entity_init(ENTITY_LINE, 0);
        e.p1 = Vec3{2, 0, 0};
        entity_list_append(&f.doc()->clipboard->entities, e);
        if (f.doc()->clipboard->layer_count) f.doc()->clipboard->layers[0].on = 0;
        EXPECT_TRUE(f.draw(1, 1));
        EXPECT_TRUE(f.has_line(Vec3{1, 1, 0}, Vec3{3, 1, 0}));
    }
    {
        Preview f;
        f.command("INSERT", 1);
        str_copy_bounded(f.doc()->command_text, sizeof f.doc()->command_text, "NOSUCH");
        // A block name that does not exist is handled the same way: true, with nothing recorded.
        EXPECT_TRUE(f.draw(1, 1));
        EXPECT_EQ(f.rec.count, 0u);
        f.command("TEXT", 1);
        EXPECT_TRUE(f.draw(1, 1));
        f.command("CIRCLE", 1);
        EXPECT_FALSE(f.draw(1, 1));
    }
    {
        Preview f;
        f.command("SPLINE", 1);
        EXPECT_FALSE(f.draw(3, 3));
        f.push(0, 0);
        f.push(2, 2);
        EXPECT_TRUE(f.draw(4, 0));
        EXPECT_GT(f.lines(), 3u);  // a curve through the two points and the cursor
    }
    {
        Preview f;
        f.command("WIPEOUT", 1);
        // With the UCS origin at x = 1, the pushed points (0, 0) and (3, 0) appear at world (1, 0)
        // and (4, 0). The cursor (5, 5) is already in world coordinates and is not shifted.
        f.doc()->ucs_origin = Vec3{1, 0, 0};
        f.push(0, 0);
        f.push(3, 0);
        EXPECT_TRUE(f.draw(5, 5));
        EXPECT_EQ(f.lines(), 2u);
        EXPECT_TRUE(f.has_line(Vec3{1, 0, 0}, Vec3{4, 0, 0}));
        EXPECT_TRUE(f.has_line(Vec3{4, 0, 0}, Vec3{5, 5, 0}));
    }
}

TEST(PreviewGhost, MoveAndRotateByReferenceInAFaceDownUcs)
{
    Preview f;
    f.line(Vec3{1, 0, 0}, Vec3{3, 0, 0})->selected = 1;
    f.command("MOVE", 1);
    f.doc()->step_points[0] = Vec3{0, 0, 0};
    EXPECT_TRUE(f.draw(0, 5));
    EXPECT_TRUE(f.has_line(Vec3{1, 5, 0}, Vec3{3, 5, 0}));

    // ROTATE with Reference: new angle 30 from a reference of 0 in a UCS whose Z points down.
    f.doc()->ucs_y_axis = Vec3{0, -1, 0};
    // The origin stored as base point for MOVE is still in place and serves as the centre of
    // rotation. The selected line also still runs from 1 to 3, because the MOVE preview changed no
    // record.
    f.command("ROTATE", 1);
    f.doc()->reference_mode = 1;
    f.doc()->reference_step = 1;
    f.doc()->reference_value = 0;
    const double a = 30 * M_PI / 180;
    // The cursor at UCS angle 30 (world angle -30).
    EXPECT_TRUE(f.draw(std::cos(a), -std::sin(a)));
    // Both endpoints keep their distances 1 and 3 from the centre and turn to world angle -30,
    // about (0.87, -0.5) and (2.6, -1.5).
    EXPECT_TRUE(f.has_line(Vec3{std::cos(a), -std::sin(a), 0}, Vec3{3 * std::cos(a), -3 * std::sin(a), 0}));
}

TEST(PreviewGhost, InsertDrawingReadsTheFileOnceUntilTheCommandEnds)
{
    // mkdtemp replaces the X characters in place, so the template has to be a writable array.
    char dir[] = "/tmp/mirelkan-preview-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string path = std::string(dir) + "/part.dxf";
    Drawing part;
    drawing_init(&part);
    EntityRecord e = entity_init(ENTITY_LINE, 0);
    e.p1 = Vec3{2, 0, 0};
    entity_list_append(&part.entities, e);
    char msg[512] = "";
    ASSERT_TRUE(dxf_save_file_2018(path.c_str(), &part, msg, sizeof msg)) << msg;
    drawing_free(&part);

    Preview f;
    command_line_execute(f.doc(), "INSERTDRAWING");
    ASSERT_TRUE(command_text_input(f.doc(), path.c_str())) << f.doc()->message_log[f.doc()->log_count - 1];
    ASSERT_EQ(f.doc()->command_step, 1);
    ASSERT_NE(f.doc()->insert_preview, nullptr);
    // The file is gone: frames draw from what was read when it was chosen.
    unlink(path.c_str());
    rmdir(dir);
    EXPECT_TRUE(f.draw(5, 5));
    EXPECT_TRUE(f.has_line(Vec3{5, 5, 0}, Vec3{7, 5, 0}));
    // The drawing that was read belongs to the running command, so cancelling must drop it.
    command_cancel(f.doc());
    EXPECT_EQ(f.doc()->insert_preview, nullptr);
}

TEST(PreviewDimension, LinearDirectionAndMeasurement)
{
    // Mode 0 lets the cursor choose: above the points at (5, 20) it measures along X and gives 10,
    // beside them at (20, 2) it measures along Y and gives 5. Mode 1 forces X even with the cursor
    // at the side, unless both points share the same X, where the measurement would be 0 and Y is
    // taken instead.
    struct Case {
        Vec3 second, cursor;
        int32_t mode;
        double dx, dy, measured;
    } cases[] = {
        {{10, 5, 0}, {5, 20, 0}, 0, 1, 0, 10},
        {{10, 5, 0}, {20, 2, 0}, 0, 0, 1, 5},
        {{0, 10, 0}, {20, 5, 0}, 1, 0, 1, 10},  // Horizontal, but the points have no extent along X
        {{10, 5, 0}, {20, 2, 0}, 1, 1, 0, 10},
    };
    for (const Case &c : cases) {
        Preview f;
        f.command("DIMLINEAR", 2);
        f.doc()->step_points[0] = Vec3{0, 0, 0};
        f.doc()->step_points[1] = c.second;
        f.doc()->command_mode = c.mode;
        EntityRecord e;
        ASSERT_TRUE(preview_dimension_build(f.doc(), c.cursor, &e));
        EXPECT_EQ(e.side->dim_direction.x, c.dx) << c.cursor.x;
        EXPECT_EQ(e.side->dim_direction.y, c.dy) << c.cursor.x;
        EXPECT_EQ(e.colour, kHighlightColour);
        DimensionGeometry g;
        ASSERT_TRUE(dim_geometry(f.drawing(), &e, &g));
        EXPECT_NEAR(g.measurement, c.measured, 1e-12);
        // The caller owns the built record together with its side data, so it is destroyed in each
        // round.
        entity_destroy(&e);
        f.clear();
        preview_dimension(f.app, c.cursor);
        EXPECT_GT(f.lines(), 2u);
    }
    Preview f;
    f.command("DIMLINEAR", 1);
    EntityRecord e;
    // At step 1 the second point is not yet set, so no record is built and there is nothing to
    // destroy.
    EXPECT_FALSE(preview_dimension_build(f.doc(), Vec3{1, 1, 0}, &e));
}

TEST(PreviewDimension, RadialAngularAndLeaderBranches)
{
    Preview f;
    f.command("DIMRADIUS", 1);
    // The scratch entity stands in for the picked geometry. The pointer stays valid through the
    // test because the entity is part of the document, and DIMANGULAR reuses it below with other
    // values.
    EntityRecord *t = &f.doc()->scratch_entity;
    t->p0 = Vec3{0, 0, 0};
    t->radius = 5;
    t->normal = Vec3{0, 0, 1};
    EXPECT_TRUE(f.draw(0, 0));
    EXPECT_EQ(f.rec.count, 0u);  // the cursor on the centre
    EXPECT_TRUE(f.draw(10, 0));
    EXPECT_GT(f.lines(), 0u);

    f.command("DIMANGULAR", 12);
    t->p0 = Vec3{1, 1, 0};
    t->p1 = Vec3{5, 1, 0};
    // Here p0 is the vertex and p1 the end of the first ray; the second ray follows the cursor.
    EXPECT_TRUE(f.draw(1, 6));
    EXPECT_EQ(f.lines(), 2u);
    EXPECT_TRUE(f.has_line(Vec3{1, 1, 0}, Vec3{1, 6, 0}));
    EXPECT_TRUE(f.has_line(Vec3{1, 1, 0}, Vec3{5, 1, 0}));

    f.command("QLEADER", 0);
    EXPECT_TRUE(f.draw(3, 3));
    EXPECT_EQ(f.rec.count, 0u);
    f.push(0, 0);
    f.command("QLEADER", 1);
    EXPECT_TRUE(f.draw(8, 0));
    EXPECT_GT(f.lines(), 0u);
}

TEST(PreviewSolid, PrimitivesOutlinesAndLimits)
{
    Preview f;
    f.doc()->step_points[0] = Vec3{0, 0, 0};
    // The side count is read from the x of the third step point. Both 65 and 2 are out of range,
    // and each of the three steps must then record nothing while still reporting the command as
    // handled.
    for (double sides : {65.0, 2.0}) {
        f.doc()->step_points[2].x = sides;
        f.doc()->command_value = 3;
        f.doc()->step_points[1].x = 1;
        for (int32_t step = 2; step <= 4; ++step) {
            f.command("PYRAMID", step);
            EXPECT_TRUE(f.draw(2, 0, 1));
            EXPECT_EQ(f.rec.count, 0u) << sides << " step " << step;
        }
    }
    f.doc()->step_points[2].x = 6;
    f.command("PYRAMID", 2);
    f.draw(2, 0);
    EXPECT_EQ(f.lines(), 6u);
    // The cursor at (2, 0) is one corner of the hexagon. The next lies 60 degrees on at the same
    // radius, (2 cos 60, 2 sin 60) = (1, 1.732).
    EXPECT_TRUE(f.has_line(Vec3{2, 0, 0}, Vec3{1, std::sqrt(3.0), 0}));

    f.command("BOX", 1);
    f.draw(4, 3);
    EXPECT_EQ(f.lines(), 4u);
    EXPECT_TRUE(f.has_line(Vec3{4, 0, 0}, Vec3{4, 3, 0}));

    f.command("CYLINDER", 1);
    f.drawing()->layers[0].on = 0;  // drawn even on a hidden layer
    f.draw(2, 0);
    EXPECT_GT(f.lines(), 8u);

    f.command("TORUS", 2);
    // The value left by the previous step is the major radius, 3. A cursor distance of 4 exceeds
    // it and draws nothing; a distance of 1 gives a torus.
    f.doc()->command_value = 3;
    f.draw(4, 0);  // tube radius beyond the major radius
    EXPECT_EQ(f.rec.count, 0u);
    f.draw(1, 0);
    EXPECT_GT(f.lines(), 0u);
}

TEST(PreviewSolid, MeshRowsAndRulesurfHover)
{
    Preview f;
    f.command("3DMESH", 2);
    f.doc()->mesh_m_size = 2;
    f.doc()->mesh_n_size = 3;
    const Vec3 p[5] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    // Five of the six vertices of a 2 by 3 mesh are placed, row by row, and the cursor stands for
    // the sixth.
    for (const Vec3 &q : p) f.push(q.x, q.y);
    EXPECT_TRUE(f.draw(2, 2));
    // Five edges join placed neighbours and one runs from the last placed vertex to the cursor.
    EXPECT_EQ(f.lines(), 6u);
    const int pairs[5][2] = {{0, 1}, {1, 2}, {3, 4}, {0, 3}, {1, 4}};
    for (const auto &e : pairs) EXPECT_TRUE(f.has_line(p[e[0]], p[e[1]])) << e[0] << "-" << e[1];
    EXPECT_TRUE(f.has_line(p[4], Vec3{2, 2, 0}));
    // Vertices 2 and 3 follow each other in the list but lie in different rows, so no edge may
    // join them.
    EXPECT_FALSE(f.has_line(p[2], p[3]));

    Preview g;
    g.line(Vec3{0, 0, 0}, Vec3{10, 0, 0});
    g.line(Vec3{0, 5, 0}, Vec3{10, 5, 0});
    g.command("RULESURF", 0);
    g.doc()->picked_curves[0] = 0;
    g.doc()->picked_curve_count = 1;
    g.draw(5, 0);  // over the first curve again: only it is highlighted
    const size_t alone = g.lines();
    EXPECT_GT(alone, 0u);
    // The first frame gives the line count for one highlighted curve; the surface must add more
    // than two lines to that.
    g.draw(5, 5);  // over the second curve: the ruled surface between them
    EXPECT_GT(g.lines(), alone + 2);
}

TEST(PreviewGhost, PeditMarksTheCurrentVertexAndInsertScales)
{
    Preview f;
    EntityRecord pl = entity_init(ENTITY_POLYLINE, 0);
    entity_set_vertex_count(&pl, 3);
    pl.vertices[1] = Vertex4{4, 2, 0, 0};
    pl.vertices[2] = Vertex4{8, 0, 0, 0};
    entity_list_append(&f.drawing()->entities, pl);
    f.command("PEDIT", 0);
    f.doc()->pedit_target = 0;
    f.doc()->pedit_vertex = 1;
    f.doc()->pedit_mode = 2;
    EXPECT_TRUE(f.draw(0, 0));
    EXPECT_EQ(f.rec.count, 0u);  // not in the vertex editor
    f.doc()->pedit_mode = 4;
    EXPECT_TRUE(f.draw(0, 0));
    ASSERT_EQ(f.lines(), 2u);
    const ScreenPoint v = model_to_screen(f.app, Vec3{4, 2, 0});
    // The marker is two strokes reaching 6 pixels from the vertex. The size is fixed in screen
    // pixels, so it is compared with the screen point and not with model units.
    EXPECT_FLOAT_EQ(f.rec.ops[0].x0, v.x - 6);
    EXPECT_FLOAT_EQ(f.rec.ops[0].y1, v.y + 6);
    EXPECT_EQ(op_rgb(f.rec.ops[0]), 0xFF0000);

    // INSERT at step 3: the typed X scale, Y = X, at the picked point.
    Preview g;
    block_append(g.drawing(), "B", Vec3{0, 0, 0});
    EntityRecord e = entity_init(ENTITY_LINE, 0);
    e.p1 = Vec3{1, 0, 0};
    entity_list_append(&g.drawing()->blocks[g.drawing()->block_count - 1].entities, e);
    g.command("INSERT", 3);
    str_copy_bounded(g.doc()->command_text, sizeof g.doc()->command_text, "B");
    g.doc()->step_points[0] = Vec3{2, 2, 0};
    // The x of this point holds the scale 3. The block's end (1, 0) scales to (3, 0) and moves to
    // (5, 2) with the insertion point (2, 2); the cursor at (9, 9) has no part in it.
    g.doc()->step_points[1] = Vec3{3, 7, 0};
    EXPECT_TRUE(g.draw(9, 9));
    EXPECT_TRUE(g.has_line(Vec3{2, 2, 0}, Vec3{5, 2, 0}));
}
