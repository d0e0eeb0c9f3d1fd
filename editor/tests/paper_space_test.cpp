// Paper space: viewports drawn through model space into any sink, the LAYOUT and viewport
// commands, undo inside a viewport, and layouts that survive saving and reopening.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "app_test_support.h"
#include "cmd_support.h"
#include "dxf_read_support.h"
#include "files/dxf_reader.h"
#include "files/dxf_save.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/undo.h"
#include "model/layouts.h"
#include "output/paper_commands.h"
#include "output/viewport.h"
#include "output/viewport_undo.h"
#include "recording_sink.h"
#include "text_font_fixture.h"
#include "view/render_walk.h"

namespace {

using cmd_test::Doc;

// A layout "A" current in paper space holding one viewport; model space holds what the caller adds.
struct Sheet {
    // Starts every test with layout "A" current, so `d.entities` is the paper list from the first
    // append onwards. Index 1 in `layout_activate` is the first layout, since 0 stands for model
    // space.
    Drawing d;
    Sheet()
    {
        drawing_init(&d);
        char msg[128];
        layout_create(&d, "A", msg, sizeof msg);
        layout_activate(&d, 1);
    }
    ~Sheet() { drawing_free(&d); }
    // While "A" is current its paper entities sit in `d.entities`, and the model space list is
    // parked in the layout's own block. Looking up `*Paper_Space` therefore gives model space
    // here, despite the name. Once the two lists are swapped, as when working inside a viewport,
    // the same call gives the paper list instead.
    EntityList &model() { return d.blocks[block_lookup(&d, "*Paper_Space")].entities; }
    void model_line(Vec3 a, Vec3 b)
    {
        EntityRecord e = entity_init(ENTITY_LINE, 0);
        e.p0 = a;
        e.p1 = b;
        entity_list_append(&model(), e);
    }
    // A 100 x 50 viewport at (150, 100) showing the model around (0, 0) at 1:1.
    EntityRecord *viewport()
    {
        // The scale is paper height over view height, 50 / 50 = 1, so a model point (x, y) lands
        // on paper at (150 + x, 100 + y). The frame runs from (100, 75) to (200, 125), and the
        // expected coordinates in the tests follow from these numbers.
        EntityRecord v = entity_init(ENTITY_VIEWPORT, 0);
        v.p0 = Vec3{150, 100, 0};
        v.side.edit()->vp_width = 100;
        v.side.edit()->vp_height = 50;
        v.side.edit()->view_height = 50;
        v.side.edit()->view_direction = Vec3{0, 0, 1};
        // Id 1 is the one value that would make the viewport draw nothing, and a zero status would
        // leave only its frame.
        v.side.edit()->vp_id = 2;
        v.side.edit()->vp_status = 1;
        // The pointer refers to the record in the paper list, so a test can still change the
        // viewport before drawing. Lines added through `model_line` go to the other list.
        return entity_list_append(&d.entities, v);
    }
    // Renders the current list, which is the paper one, with an identity transform. What the sink
    // records is thus in paper units, and model content reaches it only through a viewport.
    void draw(RecordingSink &r)
    {
        Xform id;
        xform_identity(&id);
        render_entity_list(&d, &d.entities, &r.sink, 0, 0, 0, id, 0);
    }
};

bool near(Vec3 a, Vec3 b) { return vec3_distance(a, b) < 1e-9; }

// Accepts the end points in either order, because a segment means the same whichever way the
// renderer or the clipping emits it.
bool has_segment(const RecordingSink &r, Vec3 a, Vec3 b)
{
    for (const RecordedSegment &s : r.segments)
        if ((near(s.a, a) && near(s.b, b)) || (near(s.a, b) && near(s.b, a))) return true;
    return false;
}

// Returns what the script printed, for the caller to search. A failing script is reported with
// EXPECT, since ASSERT cannot be used in a function that returns a value, so the caller carries on
// with whatever output there was.
std::string run_ezdxf(const std::string &dir, const std::string &script, const std::string &args = "")
{
    int status = 0;
    std::string out = dxftest::run_python(dir, "import ezdxf, sys\n" + script, args, &status);
    EXPECT_EQ(status, 0) << "python3-ezdxf: " << out;
    return out;
}

}  // namespace

TEST(PaperViewports, FramesClipAndMapping)
{
    // Each case adjusts a fresh sheet in `setup`, which runs after the default model line and the
    // viewport exist but before drawing. `check` then sees only the recorded output. The lambdas
    // capture nothing, which is what lets them convert to plain function pointers.
    struct Case {
        const char *name;
        void (*setup)(Sheet &, EntityRecord *, RecordingSink &);
        void (*check)(const RecordingSink &);
    } cases[] = {
        {"id 1 draws nothing",
         [](Sheet &, EntityRecord *v, RecordingSink &) { v->side.edit()->vp_id = 1; },
         [](const RecordingSink &r) { EXPECT_TRUE(r.segments.empty()); }},
        {"an off viewport draws only its frame",
         [](Sheet &, EntityRecord *v, RecordingSink &) { v->side.edit()->vp_status = 0; },
         [](const RecordingSink &r) {
             // Four segments are the sides of the frame, so the model line must not have added a
             // fifth.
             EXPECT_EQ(r.segments.size(), 4u);
             EXPECT_TRUE(has_segment(r, Vec3{100, 75, 0}, Vec3{200, 75, 0}));
         }},
        {"plotting without borders: content clipped, no frame",
         [](Sheet &, EntityRecord *, RecordingSink &r) { r.sink.plotting = 1; },
         [](const RecordingSink &r) {
             // The model line from x = -80 to 80 maps to 70 to 230 on paper and is cut to 100 to
             // 200. Being the only segment, it also proves the frame is left out.
             ASSERT_EQ(r.segments.size(), 1u);
             EXPECT_TRUE(has_segment(r, Vec3{100, 100, 0}, Vec3{200, 100, 0}));  // cut at the frame
         }},
        {"plotting with borders draws the frame",
         [](Sheet &, EntityRecord *, RecordingSink &r) { r.sink.plotting = r.sink.plot_viewport_borders = 1; },
         [](const RecordingSink &r) { EXPECT_EQ(r.segments.size(), 5u); }},
        {"a segment on the frame edge survives, one outside and parallel does not",
         [](Sheet &s, EntityRecord *, RecordingSink &) {
             // y = 25 maps to 125, exactly on the top edge, and y = 26 maps to 126, just beyond
             // it. A clip test that treats the boundary as outside would lose the first line.
             s.model_line(Vec3{-10, 25, 0}, Vec3{10, 25, 0});
             s.model_line(Vec3{-10, 26, 0}, Vec3{10, 26, 0});
         },
         [](const RecordingSink &r) {
             EXPECT_TRUE(has_segment(r, Vec3{140, 125, 0}, Vec3{160, 125, 0}));
             for (const RecordedSegment &s : r.segments) EXPECT_LE(s.a.y, 125 + 1e-9);
         }},
        {"twist 90 draws +X along -Y",
         [](Sheet &s, EntityRecord *v, RecordingSink &) {
             v->side.edit()->view_twist = 90;
             // Drops the default line so that the ten unit line is the only model content. Its end
             // (10, 0) has to arrive 10 below the viewport centre, at (150, 90).
             s.model().count = 0;
             s.model_line(Vec3{0, 0, 0}, Vec3{10, 0, 0});
         },
         [](const RecordingSink &r) { EXPECT_TRUE(has_segment(r, Vec3{150, 100, 0}, Vec3{150, 90, 0})); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Sheet s;
        s.model_line(Vec3{-80, 0, 0}, Vec3{80, 0, 0});
        EntityRecord *v = s.viewport();
        RecordingSink r;
        c.setup(s, v, r);
        s.draw(r);
        c.check(r);
    }
}

// Checks filled shapes against two frame edges at once, where clipping adds new corners and the
// result has to be split into triangles again.
TEST(PaperViewports, CornerCutTriangleAndTransform)
{
    Sheet s;
    EntityRecord f = entity_init(ENTITY_3DFACE, 0);
    f.vertices = static_cast<Vertex4 *>(mem_alloc_checked(4 * sizeof(Vertex4)));
    f.vertex_count = 4;
    // Cut by the frame's top right corner (50, 25) in model units around the view centre.
    f.vertices[0] = Vertex4{30, 0, 0, 0};
    f.vertices[1] = Vertex4{80, 0, 0, 0};
    f.vertices[2] = Vertex4{30, 60, 0, 0};
    // A 3DFACE has four corners, and a triangle is written by repeating the third as the fourth.
    f.vertices[3] = f.vertices[2];
    entity_list_append(&s.model(), f);
    s.viewport();
    RecordingSink r;
    s.draw(r);
    // The slanted side passes outside the corner (50, 25): at x = 50 it is at y = (80 - 50) * 60 /
    // 50 = 36. The visible part is therefore the rectangle from (30, 0) to (50, 25), or (180, 100)
    // to (200, 125) on paper. Two triangles would cover it, so the count of three depends on how
    // the face with its repeated corner is split, and may change if that splitting does.
    ASSERT_EQ(r.triangles.size(), 3u);
    for (const RecordedTriangle &t : r.triangles)
        for (Vec3 p : {t.a, t.b, t.c}) {
            EXPECT_LE(p.x, 200 + 1e-9);
            EXPECT_LE(p.y, 125 + 1e-9);
        }
}

// Texts are stroked in the viewport: placed by their frame and rotation, clipped to the frame.
TEST(PaperViewports, TextStrokesAreMappedAndClipped)
{
    FontFolder fonts;
    fonts.write("VpText.cxf", "[0041] A\nL 0,0,9,0\n");
    Sheet s;
    // Copying an existing style fills in its other fields, so only the name and font file need
    // setting.
    StyleRecord st = s.d.text_styles[0];
    std::snprintf(st.name, sizeof st.name, "VP");
    std::snprintf(st.font_file, sizeof st.font_file, "VpText.cxf");
    s.d.text_styles[s.d.text_style_count++] = st;
    auto text = [&](Vec3 at, double rotation) {
        EntityRecord e = entity_init(ENTITY_TEXT, 0);
        entity_set_text(&e, "AA");
        entity_set_style(&e, "VP");
        e.text_height = 9;
        e.rotation = rotation;
        e.p0 = at;
        entity_list_append(&s.model(), e);
    };
    // The glyph is a single stroke 9 units long and the text height is 9, so at 1:1 the first
    // stroke runs from (190, 100) to (190, 109).
    text(Vec3{40, 0, 0}, 90);    // up from (190, 100); the second glyph is cut at y = 125
    text(Vec3{500, 0, 0}, 0);    // far outside the frame
    s.viewport();
    RecordingSink r(false, false);
    s.draw(r);
    EXPECT_TRUE(has_segment(r, Vec3{190, 100, 0}, Vec3{190, 109, 0}));
    for (const RecordedSegment &g : r.segments) EXPECT_LE(std::fmax(g.a.y, g.b.y), 125 + 1e-9);
    // An exact count also shows that the distant text contributes nothing, not even a stroke
    // squeezed onto the frame.
    EXPECT_EQ(r.segments.size(), 6u);  // the frame and two strokes
}

// A layer frozen by a viewport's group 331 is hidden in that viewport only.
TEST(PaperViewports, FrozenLayerHidesInItsViewportOnly)
{
    std::string dir = dxftest::temp_dir("vpfreeze");
    run_ezdxf(dir, R"(
doc = ezdxf.new('R2018')
doc.layers.add('HIDDEN')
msp = doc.modelspace()
msp.add_line((-10, 0), (10, 0), dxfattribs={'layer': 'HIDDEN'})
msp.add_line((0, -10), (0, 10))
a = doc.layouts.new('A')
v1 = a.add_viewport(center=(50, 50), size=(40, 40), view_center_point=(0, 0), view_height=40)
v2 = a.add_viewport(center=(150, 50), size=(40, 40), view_center_point=(0, 0), view_height=40)
v1.frozen_layers = ['HIDDEN']
doc.saveas('f.dxf')
)");
    Drawing d;
    drawing_init(&d);
    char msg[256];
    ASSERT_TRUE(dxf_read_file((dir + "/f.dxf").c_str(), &d, 0, msg, sizeof msg)) << msg;
    // `layout_find` counts layouts from 0, while `layout_activate` keeps 0 for model space, hence
    // the + 1.
    ASSERT_TRUE(layout_activate(&d, layout_find(&d, "A") + 1));
    RecordingSink r;
    // Plotting without borders leaves out the frames, whose sides would otherwise be counted as
    // horizontal or vertical lines below.
    r.sink.plotting = 1;
    Xform id;
    xform_identity(&id);
    render_entity_list(&d, &d.entities, &r.sink, 0, 0, 0, id, 0);
    int horizontal_left = 0, horizontal_right = 0, vertical = 0;
    for (const RecordedSegment &s : r.segments) {
        // Both viewports show the model at 1:1 with its origin at their centres, (50, 50) and
        // (150, 50). The hidden layer's line would appear at y = 50 in each, and x = 100 separates
        // the two.
        if (std::fabs(s.a.y - s.b.y) < 1e-9 && std::fabs(s.a.y - 50) < 1e-9) (s.a.x < 100 ? horizontal_left : horizontal_right)++;
        if (std::fabs(s.a.x - s.b.x) < 1e-9) ++vertical;
    }
    EXPECT_EQ(horizontal_left, 0);
    EXPECT_EQ(horizontal_right, 1);
    // The vertical line is on a layer that is not frozen, so it must appear once per viewport.
    // This rules out a left viewport that is simply empty.
    EXPECT_EQ(vertical, 2);
    drawing_free(&d);
    dxftest::remove_dir(dir);
}

TEST(LayoutCommands, OptionsAndRefusals)
{
    Doc f;
    Drawing *d = &f.doc->drawing;
    f.add_line(Vec3{0, 0, 0}, Vec3{100, 50, 0});
    f.run("LAYOUT NEW A");
    ASSERT_EQ(d->active_layout, 1);
    f.run("MVIEW FIT");
    ASSERT_EQ(d->entities.count, 1u);
    // Viewport ids given by MVIEW start at 2, as id 1 is the one that is not drawn, and the next
    // viewport gets 3.
    EXPECT_EQ(d->entities.items[0].side->vp_id, 2);
    EXPECT_DOUBLE_EQ(d->entities.items[0].side->vp_width, 287);
    f.run("MVIEW 10,10 60,60");
    ASSERT_EQ(d->entities.count, 2u);
    EXPECT_EQ(d->entities.items[1].side->vp_id, 3);

    // Refusals leave the drawing and the undo history as they were.
    struct Refusal {
        // The inputs cover a protected name, unknown names, a name differing from "A" only in
        // case, XP scales used outside a viewport, and a viewport of zero width (x from 5 to 5).
        const char *line, *message;
    } refusals[] = {
        {"LAYOUT DELETE Model", "Layout not found; Model cannot be deleted."},
        {"LAYOUT SET nothing", "Layout not found."},
        {"LAYOUT NEW a", "Choose a unique layout name without reserved characters."},
        {"LAYOUT RENAME nothing|B", "Layout not found."},
        {"2XP", "Enter a layout viewport with MSPACE before using XP."},
        {"VPSCALE 2XP", "Enter a layout viewport with MSPACE before using XP."},
        {"MVIEW 5,5 5,9", "Viewport must have positive width and height."},
    };
    for (const Refusal &r : refusals) {
        const uint64_t revision = f.doc->revision;
        const int32_t undo = f.doc->undo.undo_count;
        // The bare "2XP" entry is the argument of ZOOM, so the command name is put in front of it
        // here.
        f.run(r.line[0] == '2' ? std::string("ZOOM ") + r.line : r.line);
        EXPECT_EQ(f.last_log(), r.message) << r.line;
        EXPECT_EQ(f.doc->revision, revision) << r.line;
        EXPECT_EQ(f.doc->undo.undo_count, undo) << r.line;
        // A refused command may still be waiting for input, and would then take the next line of
        // the table as its answer.
        command_cancel(f.doc);
    }

    f.run("MSPACE");
    EXPECT_EQ(std::string(f.doc->prompt), "Select viewport to activate:");
    // The point lies inside both viewports, the fitted one and the one from (10, 10) to (60, 60).
    // The view height checked below shows that the smaller one is entered.
    f.point(35, 35);
    ASSERT_TRUE(d->model_space_in_layout);
    const int32_t undo = f.doc->undo.undo_count;
    f.run("VPSCALE 0");
    EXPECT_EQ(f.last_log(), "Invalid paper/model scale.");
    EXPECT_EQ(f.doc->undo.undo_count, undo);
    f.run("ZOOM 1/2XP");
    // The view height is the paper height over the XP factor: 50 / (1/2) = 100. The fitted
    // viewport, 200 high, would give 400.
    EXPECT_DOUBLE_EQ(layout_active_viewport(f.doc)->side->view_height, 100);
    f.run("PSPACE");
    EXPECT_FALSE(d->model_space_in_layout);

    // Changing only the case must work even though names are compared without regard to case, so a
    // layout may not clash with itself.
    f.run("LAYOUT RENAME A|a");
    EXPECT_STREQ(d->layouts[0].name, "a");
    f.run("LAYOUT COPY a|B");
    ASSERT_EQ(d->layout_count, 2);
    EXPECT_STREQ(d->layouts[1].block_name, "*Paper_Space1");
    EXPECT_EQ(d->layouts[1].tab_order, 2);
    EXPECT_EQ(d->active_layout, 1);
    // "A" is still current and back in paper space, so its own entities are in `d->entities`,
    // while those of the copy are found in the copy's block.
    const EntityList &copy = d->blocks[block_lookup(d, "*Paper_Space1")].entities;
    ASSERT_EQ(copy.count, 2u);
    // Handles identify records across the whole drawing, so a copy needs new ones. Viewport ids
    // are carried over unchanged.
    EXPECT_NE(copy.items[0].handle, d->entities.items[0].handle);
    EXPECT_EQ(copy.items[1].side->vp_id, 3);

    f.run("LAYOUT SET model");
    EXPECT_EQ(d->active_layout, 0);
    // Going back to model space restores its list, which holds just the line added at the start
    // and none of the viewports.
    EXPECT_EQ(d->entities.count, 1u);
    EXPECT_EQ(d->entities.items[0].type, ENTITY_LINE);
}

TEST(ViewportCommands, UndoKeepsTheViewportAndPanningSharesOneStep)
{
    Doc f;
    Drawing *d = &f.doc->drawing;
    f.add_line(Vec3{0, 0, 0}, Vec3{100, 50, 0});
    f.run("LAYOUT NEW A");
    f.run("MVIEW 10,10 60,60");
    f.run("MVIEW 100,10 200,110");
    // With a viewport already selected MSPACE enters it directly, without the prompt that appears
    // when there is a choice to make.
    d->entities.items[1].selected = 1;
    f.run("MSPACE");
    ASSERT_TRUE(d->model_space_in_layout);
    EXPECT_EQ(layout_active_viewport(f.doc)->side->vp_id, 3);

    // A pan that stores every frame makes one undo step.
    const int32_t before = f.doc->undo.undo_count;
    // Imitates an interactive pan, which moves the view and stores it in the viewport on each
    // frame. One undo step per frame would make the user undo a single drag many times over.
    for (int frame = 1; frame <= 5; ++frame) {
        f.doc->pan_x += 3;
        viewport_view_store(f.doc);
    }
    EXPECT_EQ(f.doc->undo.undo_count, before + 1);
    // Kept so that the undo below can be shown to take back the zoom alone and leave the pan in
    // place.
    const double moved = layout_active_viewport(f.doc)->side->view_centre.x;

    f.run("ZOOM 1/10XP");
    // 100 / (1/10) = 1000.
    EXPECT_DOUBLE_EQ(layout_active_viewport(f.doc)->side->view_height, 1000);
    f.run("UNDO");
    // Undo has to restore the view without dropping back to paper space or switching to the other
    // viewport.
    ASSERT_TRUE(d->model_space_in_layout);
    EXPECT_EQ(layout_active_viewport(f.doc)->side->vp_id, 3);
    EXPECT_DOUBLE_EQ(layout_active_viewport(f.doc)->side->view_centre.x, moved);
    EXPECT_NE(layout_active_viewport(f.doc)->side->view_height, 1000);
}

TEST(LayoutFaults, ActivateChecksBothBlocksFirst)
{
    Sheet s;
    char msg[128];
    ASSERT_TRUE(layout_create(&s.d, "B", msg, sizeof msg));
    // Model space of A entered through a viewport, then B's block goes missing.
    s.model_line(Vec3{0, 0, 0}, Vec3{1, 1, 0});
    // Swaps the two lists by hand, which is the state inside a viewport: the model is in
    // `d.entities` and the paper of "A" is in its block. After the swap `model()` returns the
    // paper list.
    EntityList t = s.d.entities;
    s.d.entities = s.model();
    s.model() = t;
    s.d.model_space_in_layout = 1;
    // Renaming the block makes the lookup for layout "B" fail, although the layout itself is still
    // listed.
    std::strcpy(s.d.blocks[block_lookup(&s.d, "*Paper_Space1")].name, "gone");
    // Leaving the viewport and opening "B" both move entity lists. If the missing block were
    // noticed only after the first move, the drawing would be left half switched, so the mode, the
    // active layout and the single model line must all be unchanged.
    EXPECT_FALSE(layout_activate(&s.d, 2));
    EXPECT_TRUE(s.d.model_space_in_layout);
    EXPECT_EQ(s.d.active_layout, 1);
    EXPECT_EQ(s.d.entities.count, 1u);
}

TEST(LayoutFaults, NewRecordsNeverWrapOntoHandlesInUse)
{
    Sheet s;
    layout_activate(&s.d, 0);
    KeptRecord k;
    std::memset(&k, 0, sizeof k);
    std::strcpy(k.section, "OBJECTS");
    dxf_groups_push(&k.groups, 0, "XRECORD");
    // Only 1025 larger values fit in 64 bits after this handle, so simply counting on from the
    // highest handle in use could wrap round to small numbers.
    dxf_groups_push(&k.groups, 5, "FFFFFFFFFFFFFBFE");
    drawing_append_kept(&s.d, k);
    layouts_write_objects(&s.d);
    std::vector<uint64_t> seen;
    for (uint64_t i = 0; i < s.d.kept_count; ++i) {
        // The "0" stands in when a record has no group 5, so a missing handle fails the lower
        // bound instead of passing unnoticed.
        uint64_t h = dxf_handle_parse(dxf_groups_find(&s.d.kept_records[i].groups, 5, "0"));
        EXPECT_GE(h, 256u);
        for (uint64_t o : seen) EXPECT_NE(o, h);
        seen.push_back(h);
    }
    EXPECT_EQ(seen.size(), 7u);  // the record, two dictionaries, two block records, two layouts
}

// The headless script: a sheet with a 1:50 viewport saved, audited by ezdxf and reopened.
TEST(PaperProgram, ScriptedSheetSurvivesSaveAndReopen)
{
    app_test::TempDir dir;
    app_test::write_file(dir / "s.scr", "LAYOUT NEW A\nMVIEW FIT\nMSPACE\nZOOM 1/50XP\nPSPACE\n");
    // The paths are put in single quotes because the command is passed on as one string.
    app_test::RunResult r = app_test::run(app_test::program(dir) + " --headless --demo --script '" +
                                          (dir / "s.scr") + "' --export '" + (dir / "a.dxf") + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    std::string out = run_ezdxf(dir.path, R"(
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
print('errors', len(auditor.errors))
for v in doc.layouts.get('A').query('VIEWPORT'):
    print('vp %.6g %.6g %.6g %.6g %.6g' % (v.dxf.width, v.dxf.height, v.dxf.center[0], v.dxf.center[1], v.dxf.view_height))
)", "'" + (dir / "a.dxf") + "'");
    EXPECT_NE(out.find("errors 0"), std::string::npos) << out;
    // Width 287 and height 200 around (148.5, 105) span (5, 5) to (292, 205). At 1/50XP the view
    // height is 200 * 50 = 10000.
    EXPECT_NE(out.find("vp 287 200 148.5 105 10000\n"), std::string::npos) << out;
    // Looks for a second "vp " after the first, as the saved layout must hold exactly one
    // viewport.
    EXPECT_EQ(out.find("vp ", out.find("vp ") + 1), std::string::npos) << out;

    // The second run starts from the saved file, so the list it prints shows that the layout was
    // read back and not just written.
    app_test::write_file(dir / "r.scr", "LAYOUT SET A\nLAYOUT ?\n");
    r = app_test::run(app_test::program(dir) + " --headless '" + (dir / "a.dxf") + "' --script '" + (dir / "r.scr") + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\nModel\nA (current)\n"), std::string::npos) << r.out;
}

// LAYOUT DELETE removes the layout and its block record, never a group of the same name.
TEST(PaperProgram, DeleteKeepsASameNamedGroup)
{
    app_test::TempDir dir;
    run_ezdxf(dir.path, R"(
doc = ezdxf.new('R2018')
msp = doc.modelspace()
line = msp.add_line((0, 0), (10, 0))
doc.layouts.new('A')
doc.groups.new('A').extend([line])
doc.saveas('in.dxf')
)");
    app_test::write_file(dir / "d.scr", "LAYOUT DELETE A\n");
    app_test::RunResult r = app_test::run(app_test::program(dir) + " --headless '" + (dir / "in.dxf") +
                                          "' --script '" + (dir / "d.scr") + "' --export '" + (dir / "out.dxf") + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    std::string out = run_ezdxf(dir.path, R"(
doc = ezdxf.readfile('out.dxf')
print('layouts', doc.layout_names())
print('records', sorted(r.dxf.name for r in doc.block_records))
print('group', 'A' in doc.groups, len(doc.groups.get('A')) if 'A' in doc.groups else -1)
print('errors', len(doc.audit().errors))
)");
    EXPECT_NE(out.find("layouts ['Model', 'Layout1']"), std::string::npos) << out;
    // Layout and record names are printed in quotes but the group line prints only a flag and a
    // count, so a quoted 'A' can come only from a layout or block record left behind.
    EXPECT_EQ(out.find("'A'"), std::string::npos) << out;
    // ezdxf gives the first sheet, Layout1, the block `*Paper_Space`, and the added layout "A"
    // gets `*Paper_Space0`. That block has to go with its layout.
    EXPECT_EQ(out.find("*Paper_Space0"), std::string::npos) << out;
    // The count of 1 shows that the group still refers to its line, and has not merely kept its
    // name.
    EXPECT_NE(out.find("group True 1"), std::string::npos) << out;
    EXPECT_NE(out.find("errors 0"), std::string::npos) << out;
}
