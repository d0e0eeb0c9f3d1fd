// Picking, dimension text picking, reach of the selection, and window and crossing selection.
#include <gtest/gtest.h>

#include <cmath>

#include "model/pline_fit.h"
#include "model/undo.h"
#include "render_recorder.h"
#include "view/pick.h"
#include "view/select_window.h"

namespace {

EntityRecord make_text(const char *text, Vec3 at, double height = 2.5)
{
    EntityRecord e = entity_init(ENTITY_TEXT, 0);
    e.p0 = at;
    e.text_height = height;
    entity_set_text(&e, text);
    return e;
}

TEST(Picking, LaterWinsLocksAndTolerance)
{
    TestDrawing t;
    int32_t locked = layer_ensure(&t.d, "LOCKED", 1);
    t.d.layers[locked].locked = 1;
    t.line({0, 0, 0}, {10, 0, 0});
    t.line({0, 0, 0}, {10, 0, 0});
    EXPECT_EQ(drawing_nearest_entity_plan(&t.d, 0.5, Vec3{5, 0.2, 7}), 1);
    EXPECT_EQ(drawing_nearest_entity_plan(&t.d, 0.1, Vec3{5, 0.2, 0}), -1);
    EXPECT_EQ(drawing_nearest_entity_plan(&t.d, 0, Vec3{5, 0, 0}), 1);  // distance 0 <= 0

    t.line({0, 0, 0}, {10, 0, 0}, locked);
    EXPECT_EQ(drawing_nearest_entity_plan(&t.d, 0.5, Vec3{5, 0, 0}), 1);
    t.d.layers[locked].locked = 0;
    EXPECT_EQ(drawing_nearest_entity_plan(&t.d, 0.5, Vec3{5, 0, 0}), 2);
    t.d.layers[locked].on = 0;
    EXPECT_EQ(drawing_nearest_entity_plan(&t.d, 0.5, Vec3{5, 0, 0}), 1);
}

TEST(Picking, InsideTextImageAndWipeoutGiveDistanceZero)
{
    TestDrawing t;
    t.add(make_text("WWWWWWWW", {0, 0, 0}, 10));  // a wide box
    t.line({0, 4.5, 0}, {100, 4.5, 0});           // later and within the tolerance, but not at 0
    EXPECT_EQ(drawing_nearest_entity_plan(&t.d, 1, Vec3{20, 5, 0}), 0);
    TestDrawing u;
    u.line({0, 4.5, 0}, {100, 4.5, 0});
    u.add(make_text("WWWWWWWW", {0, 0, 0}, 10));
    EXPECT_EQ(drawing_nearest_entity_plan(&u.d, 1, Vec3{20, 5, 0}), 1);
    EntityRecord image = entity_init(ENTITY_IMAGE, 0);
    image.p0 = Vec3{10, 2, 0};
    image.p1 = Vec3{20, 0, 0};
    image.p2 = Vec3{0, 6, 0};
    u.add(image);  // later and also at distance 0: it takes over
    EXPECT_EQ(drawing_nearest_entity_plan(&u.d, 1, Vec3{20, 5, 0}), 2);
    EntityRecord wipeout = make_polyline({{15, 0, 0, 0}, {40, 0, 0, 0}, {15, 30, 0, 0}});
    wipeout.type = ENTITY_WIPEOUT;
    u.add(wipeout);
    EXPECT_EQ(drawing_nearest_entity_plan(&u.d, 1, Vec3{20, 5, 0}), 3);
    EXPECT_EQ(drawing_nearest_entity_plan(&u.d, 1, Vec3{-50, -50, 0}), -1);
}

TEST(Picking, TextBoxEdgeAndBlockContents)
{
    TestDrawing t;
    int32_t locked = layer_ensure(&t.d, "L", 1);
    int32_t b = block_append(&t.d, "B", Vec3{0, 0, 0});
    t.add_to(b, make_line({0, 0, 0}, {1, 0, 0}, locked));  // a nested layer lock does not matter
    t.add(make_insert("B", {50, 50, 0}));
    EXPECT_EQ(drawing_nearest_entity_plan(&t.d, 0.1, Vec3{50.5, 50, 0}), 0);
    t.d.entities.items[0].layer = locked;
    t.d.layers[locked].locked = 1;
    EXPECT_EQ(drawing_nearest_entity_plan(&t.d, 0.1, Vec3{50.5, 50, 0}), -1);
}

TEST(Picking, WidePolylineOnItsCentreLine)
{
    TestDrawing t;
    EntityRecord wide = make_polyline({{0, 0, 0, 0}, {10, 0, 0, 0}});
    wide.fit = static_cast<PlineFitData *>(mem_calloc_checked(1, sizeof(PlineFitData)));
    wide.fit->records = static_cast<PlineVertexData *>(mem_calloc_checked(2, sizeof(PlineVertexData)));
    wide.fit->record_count = 2;
    wide.fit->records[0].start_width = wide.fit->records[0].end_width = 4;
    t.add(wide);
    EXPECT_EQ(drawing_nearest_entity_plan(&t.d, 0.5, Vec3{5, 0, 0}), 0);   // 2 from both sides
    EXPECT_EQ(drawing_nearest_entity_plan(&t.d, 0.5, Vec3{5, 2.2, 0}), 0);  // near an outline
    EXPECT_EQ(drawing_nearest_entity_plan(&t.d, 0.5, Vec3{5, 1, 0}), -1);
}

TEST(Picking, DimensionNearestJudgesOnlyTheText)
{
    TestDrawing t;
    t.d.dim_styles[0].text_above = 1;
    EntityRecord dim = entity_init(ENTITY_DIMENSION, 0);
    dim.p0 = Vec3{0, 0, 0};
    dim.p1 = Vec3{100, 0, 0};
    dim.p2 = Vec3{0, 20, 0};
    t.line({0, -50, 0}, {1, -50, 0});
    t.add(dim);
    // The text sits above the middle of the line at y = 20.
    EXPECT_EQ(dimension_nearest(&t.d, 0, 0.5, Vec3{50, 22, 0}), 1);
    EXPECT_EQ(dimension_nearest(&t.d, 0, 0.5, Vec3{5, 20, 0}), -1);  // on the line, far from the text
    EXPECT_EQ(drawing_nearest_entity_plan(&t.d, 0.5, Vec3{5, 20, 0}), 1);
}

TEST(SelectionMaxDistance, PointsTextsAndNothing)
{
    TestDrawing t;
    EXPECT_EQ(selection_max_distance(&t.d, Vec3{0, 0, 0}), 1);
    EntityRecord p = entity_init(ENTITY_POINT, 0);
    p.p0 = Vec3{3, 0, 0};
    t.add(p)->selected = 1;
    EXPECT_DOUBLE_EQ(selection_max_distance(&t.d, Vec3{0, 0, 0}), 3);
    t.line({0, 0, 0}, {0, 0, 12})->selected = 1;
    t.line({0, 0, 0}, {100, 0, 0});  // not selected
    EXPECT_DOUBLE_EQ(selection_max_distance(&t.d, Vec3{0, 0, 0}), 12);
    // A blank text has no strokes: measured on 0.9 x height per character.
    t.add(make_text("          ", {0, 0, 0}, 2))->selected = 1;
    EXPECT_NEAR(selection_max_distance(&t.d, Vec3{0, 0, 0}), std::hypot(18, 2), 1e-12);
}

struct WindowCase {
    const char *name;
    bool crossing;
    Vec3 a, b;
    std::vector<uint8_t> expected;
};

TEST(WindowSelection, WindowCrossingLocksAndHiddenLayers)
{
    TestDrawing t;
    int32_t locked = layer_ensure(&t.d, "LOCKED", 1);
    int32_t off = layer_ensure(&t.d, "OFF", 1);
    t.d.layers[locked].locked = 1;
    t.d.layers[off].on = 0;
    t.line({1, 1, 0}, {9, 9, 0});                 // 0 inside
    t.line({5, 5, 0}, {15, 5, 0});                // 1 one end outside
    t.line({0, 0, 0}, {10, 0, 0});                // 2 on the edge
    EntityRecord circle = entity_init(ENTITY_CIRCLE, 0);
    circle.p0 = Vec3{9, 5, 0};
    circle.radius = 2;
    t.add(circle);                                // 3 partly outside
    t.line({2, 2, 0}, {3, 3, 0}, locked)->selected = 1;  // 4 locked: never selected
    t.line({2, 2, 0}, {3, 3, 0}, off);            // 5 layer off
    t.line({-1e-9, 2, 0}, {-1e-9, 8, 0});         // 6 parallel, just outside the left side
    t.line({20, 20, 0}, {30, 30, 0})->selected = 1;  // 7 outside
    WindowCase cases[] = {
        {"window", false, {0, 0, 0}, {10, 10, 0}, {1, 0, 1, 0, 0, 0, 0, 0}},
        {"crossing", true, {0, 0, 0}, {10, 10, 0}, {1, 1, 1, 1, 0, 0, 0, 0}},
        {"corners in any order", false, {10, 0, 0}, {0, 10, 0}, {1, 0, 1, 0, 0, 0, 0, 0}},
    };
    for (const WindowCase &c : cases) {
        t.d.entities.items[4].selected = 1;
        t.d.entities.items[7].selected = 1;
        selection_window_plan(&t.d, c.crossing, false, c.a, c.b);
        for (size_t i = 0; i < c.expected.size(); i++)
            EXPECT_EQ(t.d.entities.items[i].selected, c.expected[i]) << c.name << " entity " << i;
    }
    t.d.entities.items[7].selected = 1;
    selection_window_plan(&t.d, false, true, Vec3{0, 0, 0}, Vec3{10, 10, 0});
    EXPECT_EQ(t.d.entities.items[7].selected, 1);  // kept
}

TEST(WindowSelection, InsertsAsAWholeAndTextDiagonals)
{
    TestDrawing t;
    int32_t b = block_append(&t.d, "B", Vec3{0, 0, 0});
    t.add_to(b, make_line({0, 0, 0}, {1, 0, 0}));
    t.add_to(b, make_line({0, 0, 0}, {0, 5, 0}));
    t.add(make_insert("B", {1, 1, 0}));
    t.add(make_text("ABCD", {1, 1, 0}, 1));  // diagonal to (3.8, 2)
    selection_window_plan(&t.d, false, false, Vec3{0, 0, 0}, Vec3{3, 3, 0});
    EXPECT_EQ(t.d.entities.items[0].selected, 0);  // its vertical line leaves the window
    EXPECT_EQ(t.d.entities.items[1].selected, 0);  // the diagonal leaves it too
    selection_window_plan(&t.d, false, false, Vec3{0, 0, 0}, Vec3{4, 7, 0});
    EXPECT_EQ(t.d.entities.items[0].selected, 1);
    EXPECT_EQ(t.d.entities.items[1].selected, 1);
    // Crossing only the upper left of the text's box misses its diagonal.
    selection_window_plan(&t.d, true, false, Vec3{1.2, 1.8, 0}, Vec3{1.5, 1.9, 0});
    EXPECT_EQ(t.d.entities.items[1].selected, 0);
    // A zero-width rectangle still selects what crosses it.
    selection_window_plan(&t.d, true, false, Vec3{2, 0, 0}, Vec3{2, 10, 0});
    EXPECT_EQ(t.d.entities.items[1].selected, 1);
}

TEST(Picking, TextWithoutStrokesUsesTheEstimatedBox)
{
    TestDrawing t;
    t.add(make_text("    ", {0, 0, 0}, 1));  // nothing to draw: 0.7 x 1 x 4 = 2.8 wide
    EXPECT_EQ(drawing_nearest_entity_plan(&t.d, 0.05, Vec3{2.7, 0.5, 0}), 0);
    EXPECT_EQ(drawing_nearest_entity_plan(&t.d, 0.05, Vec3{2.8, 0.5, 0}), 0);  // on the edge
    EXPECT_EQ(drawing_nearest_entity_plan(&t.d, 0.05, Vec3{3.5, 0.5, 0}), -1);
}

}  // namespace

// Flags are written only where they change: chunks an undo snapshot shares stay shared unless
// one of their records changes its flag (a crossing on several threads copies no other chunk).
TEST(WindowSelection, SharedChunksStayUnlessTheirFlagsChange)
{
    Drawing d{};
    drawing_init(&d);
    for (int i = 0; i < 70000; ++i) {
        EntityRecord e = entity_init(ENTITY_LINE, 0);
        e.p0 = Vec3{(double)i, 0, 0};
        e.p1 = Vec3{(double)i + 0.5, 1, 0};
        entity_list_append(&d.entities, e);
    }
    UndoHistory history{};
    undo_record(&history, &d);
    const EntityList &live = d.entities;
    auto shared = [&]() {
        uint64_t n = 0;
        for (uint64_t k = 0; k < live.items.chunk_count; ++k) n += live.items.chunks[k]->refs > 1;
        return n;
    };
    uint64_t before = shared();
    EXPECT_EQ(before, live.items.chunk_count);
    // Records 1000 to 1099 lie in chunk 3 and 4 (256 records a chunk).
    selection_window_plan(&d, true, false, Vec3{1000, -1, 0}, Vec3{1099.9, 2, 0});
    EXPECT_EQ(entity_list_count_selected(&d.entities), 100u);
    EXPECT_EQ(shared(), before - 2);
    EXPECT_TRUE(live.items[1000].selected && live.items[1099].selected && !live.items[999].selected);
    undo_history_clear(&history);
    drawing_free(&d);
}
