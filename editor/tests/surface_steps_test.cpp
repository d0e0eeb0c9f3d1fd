// Surface command steps driven through the command engine: curve picks by point and by "#n",
// the later steps of each command, their refusals, and a headless script whose MESH entities
// an outside DXF reader counts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/command_engine.h"
#include "app/command_state.h"
#include "app_test_support.h"
#include "cmd_support.h"
#include "ops/command_ops.h"

using cmd_test::Doc;

namespace {

// Appends straight to the drawing, outside the command engine. The returned pointer refers to the
// record in the list, so use it at once and do not keep it across later appends.
EntityRecord *add_poly(Doc &f, std::initializer_list<Vec3> pts, bool closed)
{
    EntityRecord e = entity_init(ENTITY_POLYLINE, 0);
    entity_set_vertex_count(&e, pts.size());
    uint64_t i = 0;
    for (const Vec3 &p : pts) e.vertices[i++] = Vertex4{p.x, p.y, p.z, 0};
    e.closed = closed;
    return entity_list_append(&f.doc->drawing.entities, e);
}

EntityRecord *add_square(Doc &f, double x0 = 0)
{
    return add_poly(f, {{x0, 0, 0}, {x0 + 1, 0, 0}, {x0 + 1, 1, 0}, {x0, 1, 0}}, true);
}

// Needs a drawing that is not empty. The tests assert the entity count first, which also shows
// that the command really added something.
const EntityRecord &last_entity(Doc &f) { return f.doc->drawing.entities.items[f.doc->drawing.entities.count - 1]; }

}  // namespace

TEST(SurfaceSteps, RulesurfPicksByPointAndBuildsAtOnce)
{
    Doc f;
    f.add_line(Vec3{0, 0, 0}, Vec3{2, 0, 0});
    f.add_line(Vec3{0, 1, 1}, Vec3{2, 1, 1});
    f.run("RULESURF");
    f.point(1, 0);
    EXPECT_STREQ(f.doc->prompt, "Select next boundary curve:");
    // The same point hits the same curve again. The refusal leaves the one pick already made.
    f.point(1, 0);
    EXPECT_EQ(f.last_log(), "That curve is already selected.");
    EXPECT_EQ(f.doc->picked_curve_count, 1u);
    f.point(30, 30);
    EXPECT_EQ(f.last_log(), "No curve at this point.");
    const int32_t undo_before = f.doc->undo.undo_count;
    // The second line lies at z = 1 but is found by its x and y. It completes the pair, so the
    // surface is built without Enter.
    f.point(1, 1);
    ASSERT_EQ(f.doc->drawing.entities.count, 3u);
    EXPECT_EQ(last_entity(f).type, ENTITY_MESH);
    // 15 steps of two triangles with three vertices each.
    EXPECT_EQ(last_entity(f).vertex_count, 90u);
    EXPECT_STREQ(last_entity(f).name, "RULESURF");
    // The whole command is one undo step, counted from just before the pick that builds.
    EXPECT_EQ(f.doc->undo.undo_count, undo_before + 1);
    EXPECT_STREQ(f.doc->command_name, "");
}

TEST(SurfaceSteps, ExtrudeHeightsDirectionAndPath)
{
    Doc f;
    // The picks below use list order: the squares are #1 and #2, the upright line #3.
    add_square(f);
    add_square(f, 3);
    f.add_line(Vec3{0, 0, 0}, Vec3{0, 0, 3});
    f.run("EXTRUDE");
    EXPECT_STREQ(f.doc->prompt, "Select profile curves in order (Enter finishes selection):");
    // Numbers start at one, nothing may follow the digits, and the digits may not be missing. Each
    // refusal leaves the selection step open, so "#1" works right after.
    for (const char *bad : {"#0", "#3x", "#"}) {
        f.run(bad);
        EXPECT_EQ(f.last_log(), "Use # followed by a one-based entity number.") << bad;
    }
    f.run("#1");
    EXPECT_STREQ(f.doc->prompt, "Select next profile (Enter finishes selection):");
    f.enter();
    EXPECT_EQ(f.doc->command_step, 1);
    EXPECT_STREQ(f.doc->prompt, "Specify height or [Direction/Path]:");
    f.run("0");
    EXPECT_EQ(f.last_log(), "Extrusion direction must have nonzero length.");
    // The failed build keeps the profile and the step, so the next height can be typed without
    // picking again.
    EXPECT_EQ(f.doc->command_step, 1);
    f.run("2");
    ASSERT_EQ(f.doc->drawing.entities.count, 4u);
    EXPECT_EQ(last_entity(f).vertex_count, 36u);
    EXPECT_STREQ(last_entity(f).name, "EXTRUDE");
    EXPECT_EQ(last_entity(f).vertices[2].z, 2);

    // Height by a point in the profile's plane: the distance to the first vertex.
    f.run("EXTRUDE");
    f.run("#1");
    f.enter();
    f.point(3, 4);
    ASSERT_EQ(f.doc->drawing.entities.count, 5u);
    // The point (3, 4) is 5 away from the profile's first vertex at the origin.
    EXPECT_NEAR(last_entity(f).vertices[2].z, 5, 1e-12);

    // Direction by two points.
    f.run("EXTRUDE");
    f.run("#1");
    f.enter();
    f.run("D");
    EXPECT_STREQ(f.doc->prompt, "Direction start point:");
    f.run("0,0,0");
    EXPECT_STREQ(f.doc->prompt, "Direction endpoint:");
    f.run("1,0,1");
    ASSERT_EQ(f.doc->drawing.entities.count, 6u);
    // The two points give the length as well as the direction: the corner at x = 1 moves by the
    // full vector (1, 0, 1) to x = 2.
    EXPECT_NEAR(last_entity(f).vertices[2].x, 2, 1e-12);

    // Path: refused with two profiles, swept with one.
    f.run("EXTRUDE");
    f.run("#1");
    f.run("#2");
    f.enter();
    f.run("P");
    EXPECT_STREQ(f.doc->prompt, "Select extrusion path:");
    f.run("#3");
    // Asking for a path is accepted with two profiles, and the refusal comes only once the path is
    // picked. The command is still active then, which is why it is cancelled before the next one.
    EXPECT_EQ(f.last_log(), "Path extrusion requires exactly one profile.");
    command_cancel(f.doc);
    f.run("EXTRUDE");
    f.run("#1");
    f.enter();
    f.run("PATH");
    f.run("#3");
    ASSERT_EQ(f.doc->drawing.entities.count, 7u);
    // An extrusion along a path yields a sweep, and the mesh is named after that.
    EXPECT_STREQ(last_entity(f).name, "SWEEP");
}

TEST(SurfaceSteps, RevolveAndRevsurf)
{
    Doc f;
    // Entities #2 and #3 cover the same stretch of the Y axis, one as a polyline and one as a
    // line, so that only their type differs when REVSURF asks for an axis.
    add_poly(f, {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}}, true);
    add_poly(f, {{0, 0, 0}, {0, 1, 0}}, false);
    f.add_line(Vec3{0, 0, 0}, Vec3{0, 1, 0});
    f.run("REVOLVE");
    // Enter cannot finish the selection while it is empty, and the command keeps waiting for a
    // profile.
    f.enter();
    EXPECT_EQ(f.last_log(), "Select a profile first.");
    f.run("#1");
    f.enter();
    EXPECT_STREQ(f.doc->prompt, "Axis start point:");
    f.run("0,0");
    EXPECT_STREQ(f.doc->prompt, "Axis endpoint:");
    f.run("0,0");
    EXPECT_EQ(f.last_log(), "Axis must have nonzero length.");
    // The rejected endpoint does not lose the start point, so this answers the same prompt again.
    f.run("0,1");
    EXPECT_STREQ(f.doc->prompt, "Angle of revolution <360>:");
    f.run("400");
    EXPECT_EQ(f.last_log(), "Use a nonzero axis and a revolution angle from -360 to 360 degrees.");
    // After the refused 400 the prompt is still open, and Enter takes its default of 360.
    f.enter();
    ASSERT_EQ(f.doc->drawing.entities.count, 4u);
    // 64 steps with 4 quads of two triangles. A full turn closes on itself and has no caps.
    EXPECT_EQ(last_entity(f).vertex_count, 512u * 3);

    f.run("REVSURF");
    f.run("#1");
    EXPECT_STREQ(f.doc->prompt, "Select revolution axis line:");
    f.run("#2");
    EXPECT_EQ(f.last_log(), "Axis must be a nonzero line. Select another axis:");
    // The polyline is not kept as a pick, so only the profile remains and the next pick is again
    // the axis.
    EXPECT_EQ(f.doc->picked_curve_count, 1u);
    f.run("#3");
    EXPECT_STREQ(f.doc->prompt, "Start angle <0>:");
    f.enter();
    EXPECT_STREQ(f.doc->prompt, "Included angle <360>:");
    f.run("90");
    ASSERT_EQ(f.doc->drawing.entities.count, 5u);
    // A quarter turn is 16 steps with 4 quads each, and REVSURF adds no caps.
    EXPECT_EQ(last_entity(f).vertex_count, 128u * 3);
    EXPECT_STREQ(last_entity(f).name, "REVSURF");
}

TEST(SurfaceSteps, ThreeDMeshSizesAndVertices)
{
    Doc f;
    f.run("3DMESH");
    EXPECT_STREQ(f.doc->prompt, "Mesh size in M direction (2..64):");
    f.point(0, 0);
    EXPECT_EQ(f.last_log(), "Enter the mesh sizes first.");
    // 1 and 65 lie just outside the limits, and 2.5 is within them but not whole.
    for (const char *bad : {"1", "2.5", "65"}) {
        f.run(bad);
        EXPECT_EQ(f.last_log(), "Mesh sizes must be integers from 2 to 64.") << bad;
    }
    f.run("2");
    EXPECT_STREQ(f.doc->prompt, "Mesh size in N direction (2..64):");
    f.run("2");
    EXPECT_STREQ(f.doc->prompt, "Mesh vertex (M rows, N vertices per row):");
    for (int i = 0; i < 4; ++i) f.point(1, 1);
    EXPECT_EQ(f.last_log(), "Mesh has no valid faces. Specify another last vertex.");
    // All four vertices coincide, so no triangle has an area. Only the last vertex is dropped, and
    // the user can place it again without entering the others.
    EXPECT_EQ(f.doc->point_list_count, 3u);
    EXPECT_EQ(f.doc->drawing.entities.count, 0u);
    command_cancel(f.doc);
    f.run("3DMESH");
    f.run("2");
    f.run("2");
    f.run("0,0");
    f.run("1,0");
    f.run("0,1");
    f.run("1,1");
    ASSERT_EQ(f.doc->drawing.entities.count, 1u);
    // A mesh of 2 by 2 vertices has a single cell, which is two triangles.
    EXPECT_EQ(last_entity(f).vertex_count, 6u);
    EXPECT_STREQ(f.doc->command_name, "");
}

TEST(SurfaceSteps, PlanesurfRectangleAndObject)
{
    Doc f;
    f.run("PLANESURF");
    EXPECT_STREQ(f.doc->prompt, "First corner or [Object]:");
    f.run("0,0");
    EXPECT_STREQ(f.doc->prompt, "Opposite corner:");
    // The corner shares x = 0 with the first one, so the rectangle would have no width. The first
    // corner is kept for the next try.
    f.run("0,5");
    EXPECT_EQ(f.last_log(), "Rectangle must have nonzero width and length.");
    f.run("2,3");
    ASSERT_EQ(f.doc->drawing.entities.count, 1u);
    EXPECT_EQ(last_entity(f).vertex_count, 6u);
    // The third vertex of the first triangle is the opposite corner.
    EXPECT_EQ(last_entity(f).vertices[2].x, 2);
    EXPECT_EQ(last_entity(f).vertices[2].y, 3);

    // The rectangle built above is entity #1, which makes this square #2.
    add_square(f, 5);
    f.run("PLANESURF");
    f.run("O");
    EXPECT_STREQ(f.doc->prompt, "Select a closed planar boundary:");
    f.run("#2");
    // Rectangle, square and new surface: the picked boundary stays in the drawing.
    ASSERT_EQ(f.doc->drawing.entities.count, 3u);
    EXPECT_STREQ(last_entity(f).name, "PLANESURF");

    // A failed build takes the pick back and stays at the step.
    f.add_line(Vec3{0, 0, 0}, Vec3{1, 0, 0});
    f.run("SURFPATCH");
    f.run("#4");
    EXPECT_EQ(f.last_log(), "Select one closed, planar boundary.");
    EXPECT_EQ(f.doc->picked_curve_count, 0u);
    EXPECT_STREQ(f.doc->command_name, "SURFPATCH");
}

TEST(SurfaceSteps, EdgesurfFromTheSelectionOrder)
{
    Doc f;
    f.add_line(Vec3{0, 0, 0}, Vec3{2, 0, 0});
    f.add_line(Vec3{2, 0, 0}, Vec3{2, 2, 1});
    f.add_line(Vec3{2, 2, 1}, Vec3{0, 2, 0});
    f.add_line(Vec3{0, 2, 0}, Vec3{0, 0, 0});
    f.run("EDGESURF");
    EXPECT_STREQ(f.doc->prompt, "Select four connected boundary curves in order:");
    // #2 and #1 meet at (2, 0, 0), which leaves (0, 0, 0) as the free end, and #3 does not reach
    // it. The order is checked only when the fourth curve is in, so the first three picks pass
    // without complaint.
    f.run("#2");
    f.run("#1");
    f.run("#3");
    f.run("#4");
    EXPECT_EQ(f.last_log(), "Boundary edges must meet end-to-end.");
    // Only the fourth pick is taken back. Since the fault lies in the earlier ones, the command
    // has to be cancelled and started anew.
    EXPECT_EQ(f.doc->picked_curve_count, 3u);
    command_cancel(f.doc);
    f.run("EDGESURF");
    for (const char *pick : {"#1", "#2", "#3", "#4"}) f.run(pick);
    ASSERT_EQ(f.doc->drawing.entities.count, 5u);
    EXPECT_EQ(last_entity(f).vertex_count, 512u * 3);
}

// A headless script of surfaces saved as DXF: an outside reader finds the MESH entities as
// polyface meshes with the expected face counts, closed solids enclosing a positive volume.
TEST(SurfaceSteps, HeadlessScriptExportsMeshes)
{
    app_test::TempDir home;
    // The order in which the entities are written fixes the numbers the command script uses: the
    // squares are #1 and #2 and the four edges #3 to #6.
    app_test::write_file(home / "make.py",
                         "import sys, ezdxf\n"
                         "doc = ezdxf.new('R2018')\n"
                         "msp = doc.modelspace()\n"
                         "msp.add_lwpolyline([(0, 0), (1, 0), (1, 1), (0, 1)], close=True)\n"
                         "msp.add_lwpolyline([(3, 0), (4, 0), (4, 1), (3, 1)], close=True)\n"
                         "for a, b in [((0, 5), (2, 5)), ((2, 5), (2, 7, 1)), ((2, 7, 1), (0, 7)), ((0, 7), (0, 5))]:\n"
                         "    msp.add_line(a, b)\n"
                         "doc.saveas(sys.argv[1])\n");
    const std::string in = home / "in.dxf", out = home / "out.dxf";
    app_test::RunResult made = app_test::run("/usr/bin/python3 '" + (home / "make.py") + "' '" + in + "'");
    ASSERT_EQ(made.status, 0) << made.out;
    // An empty line in the script stands for Enter and ends the selection of profiles. EDGESURF
    // has none, as its fourth pick starts the build.
    app_test::write_file(home / "s.scr",
                         "EXTRUDE\n#1\n\n2\n"
                         "REVOLVE\n#2\n\n0,0\n0,1\n90\n"
                         "EDGESURF\n#3\n#4\n#5\n#6\n"
                         "3DMESH\n2\n3\n0,0\n1,0\n2,0\n0,1\n1,1\n2,1.5\n"
                         "PLANESURF\n10,10\n12,13\n");
    app_test::RunResult r = app_test::run(app_test::program(home) + " '" + in + "' --headless --script '" +
                                          (home / "s.scr") + "' --export '" + out + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    // Prints the face count and signed volume of each mesh in file order. For the quarter turn the
    // 16 flat steps give 16 * 7 / 2 * sin(5.625 deg) = 5.489, while the true arc would give 5.498.
    app_test::write_file(home / "check.py",
                         "import sys, ezdxf\n"
                         "doc = ezdxf.readfile(sys.argv[1])\n"
                         "for e in doc.modelspace().query('POLYLINE'):\n"
                         "    if not e.is_poly_face_mesh: continue\n"
                         "    faces = [[v.dxf.location for v in f] for f in e.faces()]\n"
                         "    vol = sum(f[0].dot(f[1].cross(f[2])) / 6 for f in faces)\n"
                         "    print(len(faces), round(vol, 3))\n");
    app_test::RunResult py = app_test::run("/usr/bin/python3 '" + (home / "check.py") + "' '" + out + "'");
    ASSERT_EQ(py.status, 0) << py.out << r.out;
    // EXTRUDE: 12 faces enclosing 2; REVOLVE of the square 3..4 through 90 degrees: 132 faces
    // enclosing a little less than (16 - 9) pi / 4 (16 flat steps); EDGESURF 512; 3DMESH 2 x 3
    // gives 4; PLANESURF 2.
    EXPECT_EQ(py.out.substr(0, 17), "12 2.0\n132 5.489\n") << py.out << r.out;
    // The volume is not compared here, because an open surface encloses none and the sum depends
    // on where it lies.
    EXPECT_NE(py.out.find("\n512 "), std::string::npos) << py.out;
    // Both meshes lie in the plane z = 0, so each of their terms is zero.
    EXPECT_NE(py.out.find("\n4 0.0\n2 0.0\n"), std::string::npos) << py.out;
}

// EXTRUDE takes the selection made before the command; a module picks curves by handle.
TEST(SurfaceSteps, SelectionFirstAndModulePicks)
{
    Doc f;
    add_square(f)->selected = 1;
    f.run("EXTRUDE");
    // The selected square counts as picked as soon as the command starts, and the height is asked
    // for without an Enter.
    EXPECT_EQ(f.doc->picked_curve_count, 1u);
    EXPECT_STREQ(f.doc->prompt, "Specify height or [Direction/Path]:");
    f.run("1");
    ASSERT_EQ(f.doc->drawing.entities.count, 2u);
    EXPECT_EQ(last_entity(f).vertex_count, 36u);

    // A selection still set at this point could count as a section of the loft, so it is cleared
    // before LOFT starts.
    drawing_clear_selection(&f.doc->drawing);
    // The handle is read out at once, so nothing relies on the record's address after the next
    // append.
    const uint64_t a = f.add_line(Vec3{0, 0, 5}, Vec3{2, 0, 5})->handle;
    const uint64_t b = f.add_line(Vec3{0, 1, 6}, Vec3{2, 1, 6})->handle;
    f.run("LOFT");
    EXPECT_EQ(command_pick_entity(f.doc, a), KV_OK);
    // A repeated pick gives the module an error code and the user the usual message, and the
    // command goes on.
    EXPECT_EQ(command_pick_entity(f.doc, a), KV_E_INVALID_ARGUMENT);
    EXPECT_EQ(f.last_log(), "That curve is already selected.");
    EXPECT_EQ(command_pick_entity(f.doc, b), KV_OK);
    // LOFT accepts further sections after the second, so Enter is needed to build.
    f.enter();
    ASSERT_EQ(f.doc->drawing.entities.count, 5u);
    EXPECT_STREQ(last_entity(f).name, "LOFT");
    EXPECT_EQ(last_entity(f).vertex_count, 90u);
}

// The PLANESURF rectangle lies in the UCS plane through its first corner; SWEEP and TABSURF ask
// for their second curve by name.
TEST(SurfaceSteps, RectangleInTheUcsAndSecondCurvePrompts)
{
    Doc f;
    f.doc->ucs_origin = Vec3{0, 0, 5};
    f.run("PLANESURF");
    f.run("0,0");
    f.run("2,3");
    ASSERT_EQ(f.doc->drawing.entities.count, 1u);
    // The corners were typed without a z, which places them in the plane of the shifted UCS at z =
    // 5.
    for (uint64_t i = 0; i < last_entity(f).vertex_count; ++i) EXPECT_EQ(last_entity(f).vertices[i].z, 5);
    // Back to the world origin before the next commands. The rectangle stays in the drawing as #1,
    // so the profile below is #2 and the path #3.
    f.doc->ucs_origin = Vec3{0, 0, 0};

    add_poly(f, {{-0.5, -0.5, 0}, {0.5, -0.5, 0}, {0.5, 0.5, 0}, {-0.5, 0.5, 0}}, true);
    f.add_line(Vec3{0, 0, 0}, Vec3{0, 0, 3});
    f.run("SWEEP");
    f.run("#2");
    EXPECT_STREQ(f.doc->prompt, "Select sweep path:");
    f.run("#3");
    ASSERT_EQ(f.doc->drawing.entities.count, 4u);
    EXPECT_STREQ(last_entity(f).name, "SWEEP");
    // One straight segment: 8 side triangles and 4 for the caps.
    EXPECT_EQ(last_entity(f).vertex_count, 36u);
    f.run("TABSURF");
    f.run("#2");
    EXPECT_STREQ(f.doc->prompt, "Select direction line:");
    f.run("#3");
    ASSERT_EQ(f.doc->drawing.entities.count, 5u);
    // The same profile and line without caps, which leaves the 8 side triangles.
    EXPECT_EQ(last_entity(f).vertex_count, 24u);
}
