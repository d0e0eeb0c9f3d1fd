// The render walk: visibility, invisible flags, culling, block depth, colour and layer
// inheritance, linetypes, lineweights, attribute owners and the guard.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "model/file_op_guard.h"
#include "model/kept_records.h"
#include "render_recorder.h"

namespace {

// Builds small drawings in memory, walks them with a recording sink and compares the segments,
// texts and lineweights that arrive, mostly in drawing order. Options go into the sink before the
// walk, and several tests also look at the sink afterwards, because the walk changes its current
// layer, linetype and lineweight and has to put them back. Properties that an entity record has no
// field for here, such as invisibility or an attribute's owner, are attached as kept DXF groups in
// text form, with the holder created on first use. The last test calls the analysis node builder
// directly, with a sink filled by hand.
void keep_group(EntityRecord *e, int32_t code, const char *text, const char *type = "LINE")
{
    if (!e->preserved)
        e->preserved = preserved_new(type);
    dxf_groups_push(&e->preserved->groups, code, text);
}

TEST(RenderWalk, LayerOffAndPlotOff)
{
    TestDrawing t;
    int32_t off = layer_ensure(&t.d, "OFF", 1);
    int32_t noplot = layer_ensure(&t.d, "NOPLOT", 2);
    t.d.layers[off].on = 0;
    t.d.layers[noplot].no_plot = 1;
    t.line({0, 0, 0}, {1, 0, 0}, off);
    t.line({0, 1, 0}, {1, 1, 0}, noplot);
    // The two switches are independent. Including hidden layers brings back the layer that is off,
    // but does not override no_plot, so "plot all" still yields one line: the one on OFF.
    struct Case {
        const char *name;
        uint8_t include_hidden, plotting;
        size_t expected;
    } cases[] = {{"screen", 0, 0, 1}, {"hidden included", 1, 0, 2}, {"plotting", 0, 1, 0}, {"plot all", 1, 1, 1}};
    for (const Case &c : cases) {
        WalkRecorder rec;
        rec.sink.include_hidden_layers = c.include_hidden;
        rec.sink.plotting = c.plotting;
        render_drawing(&t.d, &rec.sink);
        EXPECT_EQ(rec.segments.size(), c.expected) << c.name;
    }
}

TEST(RenderWalk, InvisibleGroupsOnlyExactOne)
{
    TestDrawing t;
    const char *texts[] = {"1", "10", "01", "0"};
    // Only the exact text "1" hides an entity, so "10" and "01" count as visible. The hidden
    // entity still uses up index 0, which is why the first recorded segment has index 1.
    for (const char *text : texts)
        keep_group(t.line({0, 0, 0}, {1, 0, 0}), 60, text);
    WalkRecorder rec;
    render_drawing(&t.d, &rec.sink);
    ASSERT_EQ(rec.segments.size(), 3u);
    EXPECT_EQ(rec.segments[0].index, 1u);
}

TEST(RenderWalk, CullingMarginMinimumSizeAndSelection)
{
    TestDrawing t;
    t.line({-0.3, 5, 0}, {-0.1, 5, 0});         // 0.1 left of the view: inside the 0.16 margin
    t.line({-0.4, 5, 0}, {-0.2, 5, 0});         // 0.2 left: culled
    t.line({5, 5, 0}, {5.005, 5.001, 0});       // 0.5 px: culled when small ones are skipped
    t.line({6, 5, 0}, {6.005, 5.001, 0})->selected = 1;  // the same but selected
    EntityRecord text = entity_init(ENTITY_TEXT, 0);
    text.p0 = Vec3{-100, -100, 0};
    entity_set_text(&text, "far");
    t.add(text);  // texts have no box and are never culled
    WalkRecorder rec;
    rec.sink.cull = 1;
    rec.sink.view_box_test = 1;
    rec.sink.view_box[2] = rec.sink.view_box[3] = 10;
    rec.sink.min_pixel_size = 0.75;
    render_drawing(&t.d, &rec.sink);
    // The lines at 0 and 3 survive: the first through the margin, the second because selection
    // exempts it from the size test. The other two make up the culled count.
    ASSERT_EQ(rec.segments.size(), 2u);
    EXPECT_EQ(rec.segments[0].index, 0u);
    EXPECT_EQ(rec.segments[1].index, 3u);
    EXPECT_EQ(rec.texts.size(), 1u);
    EXPECT_EQ(rec.sink.culled_count, 2u);
}

TEST(RenderWalk, TwentyFiveNestedInsertsDrawTwentyFourLevels)
{
    TestDrawing t;
    char name[32];
    // Block k holds a line at y = k and an insert of block k + 1, which does not exist yet when it
    // is named, so the name has to be resolved later than this loop.
    for (int k = 1; k <= 25; k++) {
        snprintf(name, sizeof name, "B%d", k);
        int32_t b = block_append(&t.d, name, Vec3{0, 0, 0});
        t.add_to(b, make_line({0, (double)k, 0}, {1, (double)k, 0}));
        if (k < 25) {
            snprintf(name, sizeof name, "b%d", k + 1);  // block names match without case
            t.add_to(b, make_insert(name, {0, 0, 0}));
        }
    }
    t.add(make_insert("B1", {100, 0, 0}));
    WalkRecorder rec;
    render_drawing(&t.d, &rec.sink);
    // B1 to B24 draw one line each and the walk stops before B25, so the greatest y is 24. Nested
    // lines report index 0, that of the top-level INSERT, and take x = 100 from its position.
    ASSERT_EQ(rec.segments.size(), 24u);
    for (const WalkSegment &s : rec.segments) {
        EXPECT_EQ(s.index, 0u);
        EXPECT_EQ(s.a.x, 100);
        EXPECT_LE(s.a.y, 24);
    }
}

TEST(RenderWalk, BlockColourLayerAndMaterialInheritance)
{
    TestDrawing t;
    int32_t ins_layer = layer_ensure(&t.d, "INS", 3);
    int32_t other = layer_ensure(&t.d, "OTHER", 5);
    int32_t b = block_append(&t.d, "DOOR", Vec3{1, 1, 0});
    t.add_to(b, make_line({1, 1, 0}, {2, 1, 0}, 0));      // ByLayer on 0: the INSERT's colour and layer
    t.add_to(b, make_line({1, 1, 0}, {1, 2, 0}, other));  // its own layer
    EntityRecord *byblock = t.add_to(b, make_line({1, 1, 0}, {2, 2, 0}, other));
    byblock->colour = -1;
    EntityRecord ins = make_insert("door", {10, 0, 0}, ins_layer);
    // An explicit colour on the INSERT, different from the 3 of its layer, shows which of the two
    // the block's contents inherit.
    ins.colour = 1;
    ins.rotation = 90;
    t.add(make_line({0, 0, 0}, {1, 0, 0}));
    t.add(ins)->selected = 1;
    WalkRecorder rec;
    rec.sink.on_lit_triangle = nullptr;
    render_drawing(&t.d, &rec.sink);
    ASSERT_EQ(rec.segments.size(), 4u);
    // In drawing order: the plain line on layer 0, then the block's three. ByLayer on layer 0
    // takes both colour 1 and layer INS from the INSERT, a line on OTHER keeps that layer's 5, and
    // colour -1 takes the INSERT's 1 while its layer stays OTHER.
    struct Expect {
        int32_t colour, layer;
    } expect[] = {{7, 0}, {1, ins_layer}, {5, other}, {1, other}};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(rec.segments[k].colour, expect[k].colour) << k;
        EXPECT_EQ(rec.layers_seen[k], expect[k].layer) << k;
    }
    for (int k = 1; k < 4; k++) {
        EXPECT_EQ(rec.segments[k].index, 1u);
        EXPECT_EQ(rec.segments[k].selected, 1);
    }
    // Base point (1,1) lands on (10,0); the block's +x turns to +y.
    EXPECT_NEAR(rec.segments[1].a.x, 10, 1e-12);
    EXPECT_NEAR(rec.segments[1].a.y, 0, 1e-12);
    EXPECT_NEAR(rec.segments[1].b.x, 10, 1e-12);
    EXPECT_NEAR(rec.segments[1].b.y, 1, 1e-12);
    // The last segment was drawn on OTHER, so a 0 here shows that the walk restored the layer.
    EXPECT_EQ(rec.sink.layer_index, 0);
}

TEST(RenderWalk, LinetypesThroughLayersAndBlocks)
{
    TestDrawing t;
    int32_t dashed = layer_ensure(&t.d, "DASHED", 2);
    str_copy_bounded(t.d.layers[dashed].linetype, kNameSize, "DASHED");
    int32_t lt = linetype_lookup(&t.d, "DASHED");
    ASSERT_GE(lt, 0);
    int32_t b = block_append(&t.d, "B", Vec3{0, 0, 0});
    t.add_to(b, make_line({0, 0, 0}, {100, 0, 0}, 0));  // inherits the INSERT's pattern
    t.line({0, 0, 0}, {100, 0, 0}, dashed);
    t.line({0, 0, 0}, {19, 0, 0}, dashed);  // shorter than one period (19.05): solid
    t.line({0, 0, 0}, {100, 0, 0}, 0);       // CONTINUOUS
    t.add(make_insert("B", {0, 10, 0}, dashed));
    EntityRecord text = entity_init(ENTITY_POINT, dashed);
    t.add(text);
    WalkRecorder rec(10);
    rec.sink.apply_linetypes = 1;
    render_drawing(&t.d, &rec.sink);
    size_t per_index[5] = {};
    for (const WalkSegment &s : rec.segments)
        per_index[s.index]++;
    // One period is 12.7 + 6.35 = 19.05. Five periods reach 95.25, and the sixth dash is cut off
    // at 100.
    EXPECT_EQ(per_index[0], 6u);  // DASHED is 12.7, -6.35: six dashes on 100 units
    EXPECT_EQ(per_index[1], 1u);
    EXPECT_EQ(per_index[2], 1u);
    EXPECT_EQ(per_index[3], per_index[0]);
    EXPECT_EQ(per_index[4], 2u);  // a POINT never gets a pattern
    // The pattern and its phase must not outlive the walk, or the next thing drawn through this
    // sink would pick them up.
    EXPECT_EQ(rec.sink.linetype, nullptr);
    EXPECT_EQ(rec.sink.dash_phase, 0);
}

TEST(RenderWalk, LineweightsByLayerByBlockAndRestore)
{
    TestDrawing t;
    int32_t a = layer_ensure(&t.d, "A", 1);
    KeptRecord layer_record{};
    str_copy_bounded(layer_record.section, sizeof layer_record.section, "TABLES");
    str_copy_bounded(layer_record.table, sizeof layer_record.table, "LAYER");
    dxf_groups_push(&layer_record.groups, 0, "LAYER");
    // The record says "a" while the layer is "A", so the two must be matched without regard to
    // case. Group 370 holds hundredths of a millimetre, making 35 come out as 0.35.
    dxf_groups_push(&layer_record.groups, 2, "a");
    dxf_groups_push(&layer_record.groups, 370, "35");
    drawing_append_kept(&t.d, layer_record);
    int32_t b = block_append(&t.d, "B", Vec3{0, 0, 0});
    t.add_to(b, make_line({0, 0, 0}, {1, 0, 0}))->lineweight = -2;
    t.line({0, 0, 0}, {1, 0, 0})->lineweight = -2;  // top level: 0.25
    t.add(make_insert("B", {0, 0, 0}))->lineweight = 50;
    t.line({0, 0, 0}, {1, 0, 0}, a);                 // ByLayer from the kept LAYER record
    t.line({0, 0, 0}, {1, 0, 0}, 0);                 // ByLayer without a record
    t.line({0, 0, 0}, {1, 0, 0})->lineweight = -7;   // other negatives: the default
    WalkRecorder rec;
    rec.record_lineweights();
    // A starting value that no entity here uses makes each restore visible as a 9 in the recorded
    // list.
    rec.sink.lineweight_mm = 9;
    render_drawing(&t.d, &rec.sink);
    std::vector<double> mm;
    for (const WalkLineweight &l : rec.lineweights)
        mm.push_back(l.mm);
    // Each weight is set and then put back, so the values come in nested pairs. The INSERT sets
    // 0.5, its ByBlock line sets 0.5 and returns to the INSERT's 0.5, and only then does the
    // INSERT return to 9.
    std::vector<double> expected = {0.25, 9, 0.5, 0.5, 0.5, 9, 0.35, 9, 0.25, 9, 0.25, 9};
    ASSERT_EQ(mm.size(), expected.size());
    for (size_t k = 0; k < mm.size(); k++)
        EXPECT_DOUBLE_EQ(mm[k], expected[k]) << k;
    EXPECT_EQ(rec.sink.lineweight_mm, 9);
}

TEST(RenderWalk, AttributesFollowTheirInsert)
{
    TestDrawing t;
    int32_t b = block_append(&t.d, "B", Vec3{0, 0, 0});
    EntityRecord hidden_def = entity_init(ENTITY_ATTDEF, 0);
    // Bit 2 of group 70 marks a constant definition. Only such an ATTDEF is drawn with the block;
    // this one, with 0, is left out.
    keep_group(&hidden_def, 70, "0", "ATTDEF");
    entity_set_text(&hidden_def, "hidden");
    t.add_to(b, hidden_def);
    EntityRecord constant_def = entity_init(ENTITY_ATTDEF, 0);
    keep_group(&constant_def, 70, "2", "ATTDEF");
    entity_set_text(&constant_def, "constant");
    t.add_to(b, constant_def);
    EntityRecord ins = make_insert("B", {0, 0, 0});
    ins.preserved = preserved_new("INSERT");
    ins.dxf_handle = 0x2A;
    ins.selected = 1;
    t.add(ins);
    // This line takes index 1, so the attributes start at index 2 and are not adjacent to their
    // INSERT.
    t.line({0, 0, 0}, {1, 0, 0});
    // Owners are hexadecimal handles compared by value, so "2A" and "2a" both find 0x2A and take
    // the INSERT's index and selection. "FF" matches nothing and keeps its own index, 3.
    const char *owners[] = {"2A", "FF", "2a"};
    for (const char *owner : owners) {
        EntityRecord att = entity_init(ENTITY_ATTRIB, 0);
        keep_group(&att, 330, owner, "ATTRIB");
        entity_set_text(&att, owner);
        t.add(att);
    }
    EntityRecord invisible = entity_init(ENTITY_ATTRIB, 0);
    // Bit 1 of group 70 makes an attribute invisible even though its owner exists, so it adds no
    // fifth text.
    keep_group(&invisible, 70, "1", "ATTRIB");
    keep_group(&invisible, 330, "2A", "ATTRIB");
    t.add(invisible);
    WalkRecorder rec;
    render_drawing(&t.d, &rec.sink);
    ASSERT_EQ(rec.texts.size(), 4u);
    EXPECT_EQ(rec.texts[0].text, "constant");
    struct Expect {
        const char *text;
        uint64_t index;
        uint8_t selected;
    } expect[] = {{"2A", 0, 1}, {"FF", 3, 0}, {"2a", 0, 1}};
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(rec.texts[k + 1].text, expect[k].text);
        EXPECT_EQ(rec.texts[k + 1].index, expect[k].index) << expect[k].text;
        EXPECT_EQ(rec.texts[k + 1].selected, expect[k].selected) << expect[k].text;
    }
    // Alone, a top-level ATTRIB finds no owner.
    WalkRecorder alone;
    // Item 2 is the "2A" attribute. The INSERT's index is 0 as well, so it is the missing
    // selection that shows no owner was applied.
    render_entity(&t.d, &t.d.entities.items[2], &alone.sink, identity_xform());
    ASSERT_EQ(alone.texts.size(), 1u);
    EXPECT_EQ(alone.texts[0].index, 0u);
    EXPECT_EQ(alone.texts[0].selected, 0);
}

TEST(RenderWalk, GuardStopEndsTheWalk)
{
    TestDrawing t;
    for (int i = 0; i < 10; i++)
        t.line({0, 0, 0}, {1, 0, 0});
    // The guard is shared state outside the drawing: neither this call nor file_op_end takes one.
    // It has to be ended before the second walk, which then draws the same ten lines.
    file_op_begin("Opening drawing", 0);
    WalkRecorder rec;
    render_drawing(&t.d, &rec.sink);
    file_op_end(true, nullptr, 0);
    EXPECT_TRUE(rec.segments.empty());
    WalkRecorder after;
    render_drawing(&t.d, &after.sink);
    EXPECT_EQ(after.segments.size(), 10u);
}

TEST(RenderWalk, EmptyDrawingAndNoLayers)
{
    TestDrawing t;
    WalkRecorder rec;
    render_drawing(&t.d, &rec.sink);
    EXPECT_TRUE(rec.segments.empty());
    // A drawing whose layer table is empty still draws (everything counts as layer 0).
    Drawing bare{};
    // Layer index 3 has no entry in the empty table. Colour, lineweight and linetype lookups must
    // all cope with that, so the last two are switched on below; the colour falls back to 7.
    EntityRecord line = make_line({0, 0, 0}, {1, 0, 0}, 3);
    entity_list_append(&bare.entities, line);
    rec.record_lineweights();
    rec.sink.apply_linetypes = 1;
    render_drawing(&bare, &rec.sink);
    ASSERT_EQ(rec.segments.size(), 1u);
    EXPECT_EQ(rec.segments[0].colour, 7);
    drawing_free(&bare);
}

// The per-layer profile cache exists only while a drawing walk with analysis preparation runs.
TEST(RenderWalk, AnalysisCachesOnlyDuringTheWalkAndNotForQueries)
{
    TestDrawing t;
    block_append(&t.d, "B", Vec3{0, 0, 0});
    t.line({0, 0, 0}, {1, 0, 0});
    for (uint8_t query_only : {0, 1}) {
        WalkRecorder rec;
        static BlockDefinition **seen;
        // The callback is a plain function pointer, so the lambda cannot capture and reaches these
        // through static storage. They keep their values between rounds and are reset each time; a
        // count still at 99 would mean that no segment arrived.
        static uint64_t seen_count;
        seen = nullptr;
        seen_count = 99;
        // The callback needs the sink itself, because the profile fields can only be observed
        // while the walk is running.
        rec.sink.user = &rec.sink;
        rec.sink.on_segment = [](int32_t, uint8_t, uint64_t, void *u, Vec3, Vec3) {
            seen = static_cast<RenderSink *>(u)->qora_profiles;
            seen_count = static_cast<RenderSink *>(u)->qora_profile_count;
        };
        rec.sink.query_only = query_only;
        render_drawing(&t.d, &rec.sink);
        EXPECT_EQ(seen != nullptr, query_only == 0);
        EXPECT_EQ(seen_count, query_only ? 0u : t.d.layer_count);
        EXPECT_EQ(rec.sink.qora_profiles, nullptr);
        EXPECT_EQ(rec.sink.qora_profile_count, 0u);
    }
}

TEST(RenderWalk, AnalysisNodesMergeNearbyEndsInListOrder)
{
    TestDrawing t;
    int32_t members = layer_ensure(&t.d, "MEMBERS", 1);
    int32_t other = layer_ensure(&t.d, "OTHER", 2);
    t.line({0, 0, 0}, {10, 0, 0}, members);
    t.line({10 + 5e-7, 0, 0}, {10, 10, 0}, members);    // starts within 1e-6 of a node
    t.line({10, 10, 2e-6}, {0, 0, 0}, members);          // 2e-6 off: a new node; the end merges
    t.line({50, 50, 0}, {60, 60, 0}, other);             // not on a member layer
    t.line({-9.9999995e-7, 0, 0}, {1e300, 0, 0}, members);  // across a cell border; a huge end
    t.line({1e300, 0, 0}, {5, 5, 5}, members);
    RenderSink sink{};
    block_append(&t.d, "PROFILE", Vec3{0, 0, 0});
    BlockDefinition *profiles[3] = {};
    // A layer counts as a member layer when its entry is not null. The array has three slots and
    // is indexed by layer, hence the check of layer_count before it is handed over.
    profiles[members] = &t.d.blocks[0];
    ASSERT_EQ(t.d.layer_count, 3u);
    sink.qora_profiles = profiles;
    sink.qora_profile_count = t.d.layer_count;
    // Each line can add at most two nodes, so twice the entity count is enough room even when
    // nothing merges.
    uint64_t cap = 2 * t.d.entities.count + 1;
    std::vector<Vec3> nodes(cap);
    std::vector<const EntityRecord *> owners(cap);
    uint64_t count = 0;
    ASSERT_TRUE(analysis_nodes_build(&t.d, &sink, nodes.data(), owners.data(), &count));
    ASSERT_EQ(count, 6u);
    double expect_x[6] = {0, 10, 10, 10, 1e300, 5};
    uint64_t expect_owner[6] = {0, 0, 1, 2, 4, 5};
    for (uint64_t k = 0; k < count; k++) {
        EXPECT_EQ(nodes[k].x, expect_x[k]) << k;
        EXPECT_EQ(owners[k], &t.d.entities.items[expect_owner[k]]) << k;
    }
}

}  // namespace
