// What the walk draws for each entity type.
#include <gtest/gtest.h>

#include <cmath>

#include "model/hatch_data.h"
#include "model/kept_records.h"
#include "model/pline_fit.h"
#include "render_recorder.h"
#include "view/stroke.h"

namespace {

// Builds small drawings, sends them through render_drawing into a recorder and checks the strokes,
// triangles and texts that arrive. The callbacks a recorder offers and the flags on its sink, such
// as shaded, plotting and apply_linetypes, decide which way an entity is drawn, so several tests
// draw the same drawing again with another setup. Many checks index into the recorded vectors and
// so depend on the order in which entities were added and on the order of strokes within one
// entity.
constexpr double kPi = 3.14159265358979323846;

// Gives a polyline its per-vertex records, pair k going to vertex k as start and end width of the
// segment that begins there. The callers pass one pair per vertex. Linetype generation is switched
// on here, so a test that wants it off has to clear it after this call.
void add_widths(EntityRecord *e, std::initializer_list<std::pair<double, double>> widths)
{
    e->fit = static_cast<PlineFitData *>(mem_calloc_checked(1, sizeof(PlineFitData)));
    e->fit->records = static_cast<PlineVertexData *>(mem_calloc_checked(widths.size(), sizeof(PlineVertexData)));
    e->fit->record_count = widths.size();
    e->fit->linetype_generation = 1;
    uint64_t k = 0;
    for (auto [w0, w1] : widths) {
        e->fit->records[k].start_width = w0;
        e->fit->records[k].end_width = w1;
        k++;
    }
}

// Compares each axis on its own, with the tolerance itself still counted as near.
bool near(Vec3 a, Vec3 b, double tol = 1e-9)
{
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

TEST(RenderEntity, PolylinesOpenClosedAndBulged)
{
    // Four vertices give three segments, and the closed flag adds the one back to the first
    // vertex.
    struct Case {
        const char *name;
        bool closed;
        double bulge;
        size_t expected;
    } cases[] = {{"open square", false, 0, 3}, {"closed square", true, 0, 4}};
    for (const Case &c : cases) {
        TestDrawing t;
        t.add(make_polyline({{0, 0, 0, c.bulge}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}}, c.closed));
        WalkRecorder rec;
        render_drawing(&t.d, &rec.sink);
        EXPECT_EQ(rec.segments.size(), c.expected) << c.name;
    }
    // A half-circle bulge of chord 2 at 100 px/unit: 100 px radius gives ceil(pi / 0.1) chords
    // that stay on the circle of radius 1 around (1, 0).
    TestDrawing t;
    t.add(make_polyline({{0, 0, 0, 1}, {2, 0, 0, 0}}));
    WalkRecorder rec;
    render_drawing(&t.d, &rec.sink);
    EXPECT_EQ((int)rec.segments.size(), arc_segment_count(1, kPi, 100));
    for (const WalkSegment &s : rec.segments)
        EXPECT_NEAR(std::hypot(s.a.x - 1, s.a.y), 1, 1e-12);
    // The ends are compared as points because the chords must meet the given vertices, whatever
    // happens to the count between them.
    EXPECT_TRUE(near(rec.segments.front().a, {0, 0, 0}));
    EXPECT_TRUE(near(rec.segments.back().b, {2, 0, 0}));
    EXPECT_LT(rec.segments[rec.segments.size() / 2].a.y, 0);  // positive bulge: to the right
}

TEST(RenderEntity, WideSegmentTaperAndArcSteps)
{
    TestDrawing t;
    EntityRecord taper = make_polyline({{0, 0, 0, 0}, {10, 0, 0, 0}});
    // The half width falls from 1 to 0 over the length of 10. The start cap therefore runs from
    // (0,1) to (0,-1), and the end cap shrinks to the point (10,0).
    add_widths(&taper, {{2, 0}, {0, 0}});
    t.add(taper);
    WalkRecorder rec;
    rec.record_fills();
    render_drawing(&t.d, &rec.sink);
    ASSERT_EQ(rec.triangles.size(), 2u);
    EXPECT_EQ(rec.triangles[0].kind, 'f');
    ASSERT_EQ(rec.segments.size(), 4u);  // start cap, two sides, end cap of length 0
    EXPECT_TRUE(near(rec.segments[0].a, {0, 1, 0}));
    EXPECT_TRUE(near(rec.segments[0].b, {0, -1, 0}));
    EXPECT_TRUE(near(rec.segments[3].a, rec.segments[3].b));
    EXPECT_TRUE(near(rec.segments[3].a, {10, 0, 0}));

    struct Case {
        const char *name;
        double bulge;
        size_t steps;
    } cases[] = {{"quarter circle", std::tan(kPi / 8), 51}, {"semicircle", 1, 101}};
    for (const Case &c : cases) {
        TestDrawing w;
        EntityRecord arc = make_polyline({{0, 0, 0, c.bulge}, {10, 0, 0, 0}});
        add_widths(&arc, {{1, 1}, {0, 0}});
        w.add(arc);
        WalkRecorder r;
        r.record_triangles();  // without a fill callback the band goes to on_triangle
        render_drawing(&w.d, &r.sink);
        // Each step of the band is a quad of two triangles. Its outline has an inner and an outer
        // stroke per step plus two caps: 51 steps give 102 triangles and 104 strokes.
        EXPECT_EQ(r.triangles.size(), 2 * c.steps) << c.name;
        EXPECT_EQ(r.triangles[0].kind, 't') << c.name;
        EXPECT_EQ(r.segments.size(), 2 * c.steps + 2) << c.name;
    }
}

TEST(RenderEntity, DashRestartsPerVertexWithoutLinetypeGeneration)
{
    for (uint8_t generation : {0, 1}) {
        TestDrawing t;
        int32_t layer = layer_ensure(&t.d, "D", 1);
        str_copy_bounded(t.d.layers[layer].linetype, kNameSize, "DASHED");  // 12.7, -6.35
        EntityRecord p = make_polyline({{0, 0, 0, 0}, {15, 0, 0, 0}, {30, 0, 0, 0}});
        p.layer = layer;
        add_widths(&p, {{0, 0}, {0, 0}, {0, 0}});
        // This overrides the value that add_widths has set, so it must come after that call and
        // before the entity is added.
        p.fit->linetype_generation = generation;
        t.add(p);
        WalkRecorder rec(10);
        rec.sink.apply_linetypes = 1;
        render_drawing(&t.d, &rec.sink);
        // The pattern repeats every 19.05. Run through, it draws 0 to 12.7 and then 19.05 to 30;
        // restarted at the middle vertex, it draws 0 to 12.7 and 15 to 27.7. Both give two
        // strokes, so the count alone cannot tell them apart.
        ASSERT_EQ(rec.segments.size(), 2u);
        // The second segment starts at x = 15: a new dash there only when the pattern restarts.
        bool dash_at_15 = false;
        for (const WalkSegment &s : rec.segments)
            dash_at_15 |= std::fabs(s.a.x - 15) < 1e-9;
        EXPECT_EQ(dash_at_15, generation == 0) << (int)generation;
    }
}

TEST(RenderEntity, RaysXlinesPointsImagesWipeouts)
{
    TestDrawing t;
    EntityRecord ray = entity_init(ENTITY_RAY, 0);
    // p1 is a direction, not an end point: its length of 2 does not matter, and the ray is drawn
    // 1000 units along Y.
    ray.p1 = Vec3{0, 2, 0};
    t.add(ray);
    // Its direction is left as entity_init made it, and the walk is expected to draw such a line
    // along X, 1000 units to each side.
    EntityRecord xline = entity_init(ENTITY_XLINE, 0);
    t.add(xline);
    EntityRecord point = entity_init(ENTITY_POINT, 0);
    point.p0 = Vec3{5, 5, 0};
    t.add(point);
    EntityRecord image = entity_init(ENTITY_IMAGE, 0);
    // p1 and p2 are the image's two edge vectors, so the corner opposite p0 is (4,3,0).
    image.p1 = Vec3{4, 0, 0};
    image.p2 = Vec3{0, 3, 0};
    t.add(image);
    // The polyline is left open on purpose: the outline must come back to (0,0,0) all the same.
    EntityRecord wipeout = make_polyline({{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}});
    wipeout.type = ENTITY_WIPEOUT;
    t.add(wipeout);
    WalkRecorder rec;
    render_drawing(&t.d, &rec.sink);
    // The strokes come in the order of adding: ray at 0, construction line at 1, point cross at 2
    // and 3, image at 4 to 7, wipeout at 8 to 10. The index checks below rely on this.
    ASSERT_EQ(rec.segments.size(), 1u + 1 + 2 + 4 + 3);
    EXPECT_TRUE(near(rec.segments[0].a, {0, 0, 0}));
    EXPECT_TRUE(near(rec.segments[0].b, {0, 1000, 0}));
    EXPECT_TRUE(near(rec.segments[1].a, {-1000, 0, 0}));
    EXPECT_TRUE(near(rec.segments[1].b, {1000, 0, 0}));
    // Each arm of the cross is 0.04 units long, which is 4 pixels at the recorder's 100 pixels per
    // unit.
    EXPECT_NEAR(rec.segments[2].b.x - rec.segments[2].a.x, 0.04, 1e-12);
    EXPECT_NEAR(rec.segments[3].b.y - rec.segments[3].a.y, 0.04, 1e-12);
    EXPECT_TRUE(near(rec.segments[5].b, {4, 3, 0}));
    EXPECT_TRUE(near(rec.segments[10].b, {0, 0, 0}));

    // With image and polygon callbacks the entities go to them instead of outlines.
    static int images, polygons;
    // The counters are static because a lambda used as a plain callback cannot capture locals.
    // They keep their values between runs of the test, hence the reset.
    images = polygons = 0;
    WalkRecorder with;
    with.sink.on_image = [](const EntityRecord *, int32_t, uint8_t, uint64_t, void *, Xform) { images++; };
    with.sink.on_polygon = [](const EntityRecord *, int32_t, uint8_t, uint64_t, void *, Xform) { polygons++; };
    render_drawing(&t.d, &with.sink);
    EXPECT_EQ(images, 1);
    EXPECT_EQ(polygons, 1);
    // What remains is the ray, the construction line and the two strokes of the point.
    EXPECT_EQ(with.segments.size(), 4u);
}

TEST(RenderEntity, FacesAndMeshesWithAndWithoutShading)
{
    TestDrawing t;
    // In a face the fourth value of a vertex is an edge mark instead of a bulge: the negative one
    // on the second vertex hides the edge that starts there.
    EntityRecord face = make_polyline({{0, 0, 0, 0}, {1, 0, 0, -1}, {1, 1, 0, 0}, {0, 1, 0, 0}});
    face.type = ENTITY_3DFACE;
    t.add(face);
    EntityRecord mesh = entity_init(ENTITY_MESH, 0);
    // Mesh vertices are taken in threes, so seven of them give two triangles and the last vertex
    // is left over.
    entity_set_vertex_count(&mesh, 7);
    for (int k = 0; k < 7; k++)
        mesh.vertices[k] = Vertex4{(double)k, (double)(k % 3), 0, 0};
    t.add(mesh);
    for (uint8_t shaded : {0, 1}) {
        WalkRecorder rec;
        rec.record_triangles();
        rec.sink.shaded = shaded;
        render_drawing(&t.d, &rec.sink);
        EXPECT_EQ(rec.triangles.size(), 2u + 2u);
        // Shading drops the edges but not the triangles. Unshaded, the face gives three strokes
        // and the mesh two triangles of three edges each.
        EXPECT_EQ(rec.segments.size(), shaded ? 0u : 3u + 6u);  // one hidden face edge
    }
}

TEST(RenderEntity, SolidHatchOutlinesOnlyOnScreen)
{
    TestDrawing t;
    EntityRecord hatch = entity_init(ENTITY_HATCH, 0);
    hatch.hatch = static_cast<HatchData *>(mem_calloc_checked(1, sizeof(HatchData)));
    hatch.hatch->solid = 1;
    // All three edges are marked hidden, yet the outline is expected on screen, so a solid hatch
    // does not follow the marks as a plain face does.
    EntityRecord piece = make_polyline({{0, 0, 0, -1}, {1, 0, 0, -1}, {1, 1, 0, -1}});
    piece.type = ENTITY_3DFACE;
    entity_list_append(&hatch.hatch->display, piece);
    entity_list_append(&hatch.hatch->display, make_line({0, 0, 0}, {5, 5, 0}));
    t.add(hatch);
    for (uint8_t plotting : {0, 1}) {
        WalkRecorder rec;
        rec.record_triangles();
        rec.sink.plotting = plotting;
        render_drawing(&t.d, &rec.sink);
        EXPECT_EQ(rec.triangles.size(), 1u);
        // The line in the display list is drawn in both runs. The three outline strokes of the
        // piece come on top when not plotting.
        EXPECT_EQ(rec.segments.size(), plotting ? 1u : 4u);
    }
}

TEST(RenderEntity, TextsAnalysisCopyAndKeptSubEntities)
{
    TestDrawing t;
    // The layer name's prefix is what marks a text as analysis text; the entity itself has the
    // ordinary text type.
    int32_t qora = layer_ensure(&t.d, "QORA_MEMBERS", 1);
    EntityRecord text = entity_init(ENTITY_TEXT, 0);
    entity_set_text(&text, "plain");
    t.add(text);
    EntityRecord analysis = text;
    analysis.layer = qora;
    entity_set_text(&analysis, "member");
    t.add(analysis);
    EntityRecord spline = entity_init(ENTITY_SPLINE, 0);
    spline.preserved = preserved_new("SPLINE");
    // The spline is drawn through the line kept with it. The one without kept entities, added
    // further down, draws nothing.
    entity_list_append(&spline.preserved->owned_entities, make_line({0, 0, 0}, {3, 0, 0}));
    spline.colour = 2;
    t.add(spline);
    EntityRecord bare_spline = entity_init(ENTITY_SPLINE, 0);
    t.add(bare_spline);
    WalkRecorder rec;
    render_drawing(&t.d, &rec.sink);
    ASSERT_EQ(rec.texts.size(), 2u);
    EXPECT_EQ(rec.texts[0].name, "");
    EXPECT_EQ(rec.texts[0].height, 2.5);
    // The walk hands on a renamed copy with its own height, which lets the sink recognise analysis
    // texts by name.
    EXPECT_EQ(rec.texts[1].name, "$QORA");
    EXPECT_EQ(rec.texts[1].height, 1);  // the default analysis height at unit scale
    // The walk writes the height it used back into the sink.
    EXPECT_EQ(rec.sink.qora_text_height, 1);
    ASSERT_EQ(rec.segments.size(), 1u);
    EXPECT_EQ(rec.segments[0].colour, 2);
    // The kept line is reported with the index of the spline that owns it, third in the drawing,
    // and in the spline's colour.
    EXPECT_EQ(rec.segments[0].index, 2u);

    // Inside a block scaled by 4 the analysis text keeps its world height.
    TestDrawing b;
    int32_t q = layer_ensure(&b.d, "QORA_X", 1);
    int32_t blk = block_append(&b.d, "LABELS", Vec3{0, 0, 0});
    EntityRecord inner = entity_init(ENTITY_TEXT, q);
    b.add_to(blk, inner);
    EntityRecord ins = make_insert("LABELS", {0, 0, 0});
    entity_set_scales(&ins, 4, 4, 1);
    b.add(ins);
    WalkRecorder scaled;
    render_drawing(&b.d, &scaled.sink);
    ASSERT_EQ(scaled.texts.size(), 1u);
    // The text is handed over in block units: 1 / 4 = 0.25, which the insert's scale of 4 brings
    // back to 1.
    EXPECT_DOUBLE_EQ(scaled.texts[0].height, 0.25);
}

TEST(RenderEntity, LeaderArrowheadSizeAndKind)
{
    // A text_height of 0 means that the style's size applies. The short leg limits the arrow: 1.2
    // is 0.4 of its length 3, while 0.4 of a leg of 10 would be 4, more than 2.5, and so has no
    // effect.
    struct Case {
        const char *name;
        double text_height, length, expected_size;
    } cases[] = {
        {"style size 2.5", 0, 10, 2.5},
        {"own arrow size", 1, 10, 1},
        {"short first segment", 0, 3, 1.2},
    };
    for (const Case &c : cases) {
        TestDrawing t;
        t.d.dim_styles[0].leader_arrow_kind = DIM_ARROW_OPEN;
        EntityRecord leader = make_polyline({{0, 0, 0, 0}, {c.length, 0, 0, 0}, {c.length, 5, 0, 0}});
        leader.type = ENTITY_LEADER;
        leader.text_height = c.text_height;
        t.add(leader);
        WalkRecorder rec;
        render_drawing(&t.d, &rec.sink);
        ASSERT_EQ(rec.segments.size(), 4u) << c.name;  // two legs, then the open arrow's two sides
        for (int k = 2; k < 4; k++) {
            // Both sides of the open arrow start at the first vertex, where the leader points, and
            // go back along the first leg.
            EXPECT_TRUE(near(rec.segments[k].a, {0, 0, 0})) << c.name;
            EXPECT_NEAR(rec.segments[k].b.x, c.expected_size, 1e-9) << c.name;
        }
    }
    // Without a leader arrow kind the style's ordinary arrow (a tick) is used.
    TestDrawing t;
    EntityRecord leader = make_polyline({{0, 0, 0, 0}, {10, 0, 0, 0}});
    leader.type = ENTITY_LEADER;
    t.add(leader);
    WalkRecorder rec;
    render_drawing(&t.d, &rec.sink);
    // One leg and one stroke for the tick.
    ASSERT_EQ(rec.segments.size(), 2u);
    EXPECT_NEAR(rec.segments[1].a.x, -rec.segments[1].b.x, 1e-12);  // a tick crosses the tip
}

}  // namespace
