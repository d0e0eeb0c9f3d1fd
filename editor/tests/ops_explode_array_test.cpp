// EXPLODE and ARRAY.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/hatch_data.h"
#include "model/undo.h"
#include "ops/array.h"
#include "ops/explode.h"
#include "ops/hatch.h"
#include "ops_support.h"

using namespace opstest;

namespace {

// Each comparison adds 1 when it is true, so an empty list gives 0.
int count_type(const EntityList *l, EntityType t)
{
    int n = 0;
    for (uint64_t i = 0; i < l->count; ++i) n += l->items[i].type == t;
    return n;
}

// Blocks B1 .. Bdepth, each Bk inserting B(k+1), the last holding a LINE unless empty.
void block_chain(Drawing *d, int depth, bool last_empty)
{
    // Counting down defines the innermost block first, so each insert names a block that the
    // drawing already has. With depth 3 the order is B3 with the line, B2 inserting B3, then B1
    // inserting B2.
    for (int k = depth; k >= 1; --k) {
        char name[16], inner[16];
        snprintf(name, sizeof name, "B%d", k);
        snprintf(inner, sizeof inner, "B%d", k + 1);
        if (k == depth) {
            if (last_empty) add_block(d, name, {});
            else add_block(d, name, {line(Vec3{0, 0, 0}, Vec3{1, 0, 0}, 0, false)});
        } else {
            add_block(d, name, {insert(inner, Vec3{1, 0, 0}, false)});
        }
    }
}

}  // namespace

// The steps share one drawing: the refused first call has to leave the LINE in place, because the
// second half relies on it being entity 0.
TEST(Explode, PolylinesMeshesAndMessages)
{
    Doc f;
    char msg[512];
    entity_list_append(f.space(), line(Vec3{0, 0, 0}, Vec3{1, 0, 0}));
    EXPECT_FALSE(selection_explode(f.d(), msg, sizeof msg));
    EXPECT_STREQ(msg, "Select blocks, polylines or meshes first.");
    EXPECT_EQ(f.space()->count, 1u);

    // The closed ring gives four lines, the last one back to its first corner, and the open ring
    // gives three. In the third polyline, bulge 1 means a half circle over the chord of 4, hence
    // one arc of radius 2 and sweep pi.
    entity_list_append(f.space(), polyline({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 5, 0, 0}, {0, 5, 0, 0}}, true));
    entity_list_append(f.space(), polyline({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 5, 0, 0}, {0, 5, 0, 0}}, false));
    entity_list_append(f.space(), polyline({{0, 0, 0, 1}, {4, 0, 0, 0}}, false));
    EntityRecord mesh = entity_init(ENTITY_MESH, 0);
    // Vertices are taken three at a time: 0-2 and 3-5 become faces, and the seventh is left over
    // without making a third.
    entity_set_vertex_count(&mesh, 7);
    for (int i = 0; i < 7; ++i) mesh.vertices[i] = Vertex4{double(i), 0, 0, 1};
    mesh.selected = 1;
    entity_list_append(f.space(), mesh);
    // With the LINE out of the selection, the explode has to pass it by. Its handle and position
    // are compared afterwards to show that it was neither rebuilt nor moved.
    f.at(0).selected = 0;
    const uint64_t line_handle = f.at(0).handle;
    ASSERT_TRUE(selection_explode(f.d(), msg, sizeof msg)) << msg;
    EXPECT_STREQ(msg, "");
    EXPECT_EQ(f.at(0).handle, line_handle);
    EXPECT_EQ(f.at(0).selected, 0);
    EXPECT_EQ(count_type(f.space(), ENTITY_LINE), 1 + 4 + 3);
    EXPECT_EQ(count_type(f.space(), ENTITY_ARC), 1);
    EXPECT_EQ(count_type(f.space(), ENTITY_3DFACE), 2);
    EXPECT_EQ(count_type(f.space(), ENTITY_POLYLINE), 0);
    for (uint64_t i = 1; i < f.space()->count; ++i) EXPECT_EQ(f.at(i).selected, 1);
    for (uint64_t i = 0; i < f.space()->count; ++i)
        if (f.at(i).type == ENTITY_ARC) {
            // The sweep is compared by magnitude because its sign only tells the direction in
            // which the half circle runs.
            EXPECT_NEAR(f.at(i).radius, 2, 1e-12);
            EXPECT_NEAR(std::fabs(f.at(i).sweep), M_PI, 1e-12);
        }
    // The mesh was appended last and its pieces take its place, so the last entity is the second
    // triangle. That one starts at mesh vertex 3, whose x is 3.
    const EntityRecord &face = f.at(f.space()->count - 1);
    ASSERT_EQ(face.vertex_count, 3u);
    EXPECT_EQ(face.vertices[0].x, 3);
    EXPECT_EQ(face.closed, 1);
}

TEST(Explode, BlockReferencesLayersColoursAndNonUniformScale)
{
    Doc f;
    Drawing *d = f.d();
    const int32_t walls = layer_ensure(d, "WALLS", 5);
    // The contents lie on layer 0, which lets them take the layer of the insert. The polyline has
    // a straight segment from x = 0 to 2 and a half circle from 2 to 4.
    add_block(d, "PART", {line(Vec3{0, 0, 0}, Vec3{1, 0, 0}, 0, false),
                          polyline({{0, 0, 0, 0}, {2, 0, 0, 1}, {4, 0, 0, 0}}, false)});
    EntityRecord ins = insert("PART", Vec3{10, 0, 0}, true, walls);
    ins.colour = 3;
    // Only x is scaled, so a circular arc can't stay circular: the half circle has to come out as
    // an ELLIPSE. The two lines are the block's LINE and the straight polyline segment.
    ins.side.edit()->scale_x = 2;
    entity_list_append(f.space(), ins);
    char msg[512];
    ASSERT_TRUE(selection_explode(d, msg, sizeof msg)) << msg;
    EXPECT_EQ(count_type(f.space(), ENTITY_LINE), 2);
    EXPECT_EQ(count_type(f.space(), ENTITY_ELLIPSE), 1);
    for (uint64_t i = 0; i < f.space()->count; ++i) {
        EXPECT_EQ(f.at(i).layer, walls);
        EXPECT_EQ(f.at(i).colour, 3);
        EXPECT_EQ(f.at(i).selected, 1);
    }
    // The line's end at x = 1 is scaled first and then moved: 1 * 2 + 10 = 12.
    EXPECT_EQ(f.at(0).p1.x, 12);
}

TEST(Explode, NestingLimit)
{
    struct Case {
        int depth;
        bool last_empty;
        bool ok;
    };
    // The limit concerns the depth at which an entity is found, not the number of blocks. A line
    // in the 24th nested block is still reached, one in the 25th is refused, and an empty 25th
    // block passes because it holds nothing to place.
    const Case cases[] = {{25, false, false}, {24, false, true}, {25, true, true}};
    for (const Case &c : cases) {
        Doc f;
        block_chain(f.d(), c.depth, c.last_empty);
        entity_list_append(f.space(), insert("B1", Vec3{0, 0, 0}));
        char msg[512];
        EXPECT_EQ(selection_explode(f.d(), msg, sizeof msg), c.ok) << c.depth;
        // A refusal has to be complete: the insert is still there as an INSERT, with no partly
        // expanded contents in its stead.
        if (!c.ok) {
            EXPECT_STREQ(msg, "Missing or recursive block; EXPLODE cancelled.");
            EXPECT_EQ(f.at(0).type, ENTITY_INSERT);
        }
    }
    Doc f;
    entity_list_append(f.space(), insert("NOWHERE", Vec3{0, 0, 0}));
    // An undefined block is refused with the same message as too deep a chain. Eight bytes hold
    // seven characters and the terminator, so the text is cut to "Missing" without running past
    // the buffer.
    char small[8];
    EXPECT_FALSE(selection_explode(f.d(), small, sizeof small));
    EXPECT_STREQ(small, "Missing");
}

TEST(Explode, DocumentStepIsOneUndo)
{
    Doc f;
    entity_list_append(f.space(), polyline({{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}}, false));
    entity_list_append(f.space(), entity_init(ENTITY_DIMENSION, 0));
    // last_dimension is an index into the entity list. The polyline at 0 becomes two lines in its
    // place, which pushes the dimension from 1 to 2, and the index has to move along or it would
    // point at a line.
    f.doc->last_dimension = 1;
    char msg[512];
    ASSERT_TRUE(doc_explode(f.doc.get(), msg, sizeof msg));
    EXPECT_STREQ(f.doc->message_log[f.doc->log_count - 1], "Exploded.");
    EXPECT_EQ(f.space()->count, 3u);
    EXPECT_EQ(f.doc->last_dimension, 2) << "the chain base follows its dimension";
    ASSERT_EQ(undo_step(&f.doc->undo, f.d()), 1);
    EXPECT_EQ(f.space()->count, 2u);
    EXPECT_EQ(f.at(0).type, ENTITY_POLYLINE);
}

// Each case starts from a line at radius 10 on the x axis and turns it about the origin. The
// source stays selected as item 0, while the copies arrive unselected.
TEST(Array, PolarPlacements)
{
    struct Case {
        int count;
        double fill;
        bool rotate;
        double angles[3];
    };
    // Below a full turn the last item lands on the fill angle, so the step is fill / (count - 1):
    // 180 / 3 = 60. At 360 the last item would cover the first, so the step is 360 / 4 = 90. A
    // negative fill turns clockwise.
    const Case cases[] = {
        {4, 180, true, {60, 120, 180}},
        {4, 360, true, {90, 180, 270}},
        {2, -90, true, {-90}},
        {4, 180, false, {60, 120, 180}},
    };
    for (const Case &c : cases) {
        Doc f;
        entity_list_append(f.space(), line(Vec3{10, 0, 0}, Vec3{12, 0, 0}));
        ArraySettings s{};
        s.polar = 1;
        s.rotate_items = c.rotate;
        s.count = c.count;
        s.fill_angle = c.fill;
        char msg[256];
        ASSERT_TRUE(doc_array_apply(f.doc.get(), &s, msg, sizeof msg)) << msg;
        ASSERT_EQ(f.space()->count, (uint64_t)c.count);
        EXPECT_EQ(f.at(0).selected, 1);
        for (int t = 1; t < c.count; ++t) {
            const double a = c.angles[t - 1] * M_PI / 180;
            const EntityRecord &e = f.at(t);
            EXPECT_EQ(e.selected, 0);
            EXPECT_NEAR(e.p0.x, 10 * std::cos(a), 1e-9) << c.fill << " item " << t;
            EXPECT_NEAR(e.p0.y, 10 * std::sin(a), 1e-9) << c.fill << " item " << t;
            // A rotated copy turns its length of 2 with it, so at 60 degrees it spans 1 in x.
            // Without rotation, p0 still travels round the circle but the line stays parallel to
            // the source.
            const double len_x = c.rotate ? 2 * std::cos(a) : 2;
            EXPECT_NEAR(e.p1.x - e.p0.x, len_x, 1e-9) << "orientation";
        }
        EXPECT_EQ(f.doc->undo.undo_count, 1);
        undo_step(&f.doc->undo, f.d());
        EXPECT_EQ(f.space()->count, 1u);
    }
}

TEST(Array, RectangularAndRefusals)
{
    Doc f;
    entity_list_append(f.space(), line(Vec3{0, 0, 0}, Vec3{1, 0, 0}));
    ArraySettings s{};
    // With a single column, the column spacing is not in use and may stay 0. The three rows then
    // lie at y = 0, 10 and 20.
    s.rows = 3;
    s.columns = 1;
    s.row_spacing = 10;
    s.row_direction = Vec3{0, 1, 0};
    char msg[256];
    ASSERT_TRUE(selection_array(f.d(), &s, msg, sizeof msg)) << msg;
    ASSERT_EQ(f.space()->count, 3u);
    EXPECT_EQ(f.at(1).p0.y, 10);
    EXPECT_EQ(f.at(2).p0.y, 20);

    const char *rect = "Rectangular array: valid rows/columns, at most 10000 cells, nonzero active spacings.";
    const char *copies = "Array must create copies, with at most 1000000 new entities.";
    const char *polar = "Polar array: 2..10000 items and a nonzero fill angle from -360 to 360.";
    struct Case {
        const char *what;
        ArraySettings s;
        const char *message;
    };
    auto rect_of = [](int r, int c, double rs, double cs) {
        ArraySettings a{};
        a.rows = r;
        a.columns = c;
        a.row_spacing = rs;
        a.column_spacing = cs;
        return a;
    };
    auto polar_of = [](int n, double fill) {
        ArraySettings a{};
        a.polar = 1;
        a.count = n;
        a.fill_angle = fill;
        return a;
    };
    // A spacing counts only along a direction with more than one cell, so 1 x 4 fails on its
    // column spacing. 100 x 101 makes 10100 cells, over the limit. 1 x 1 passes those checks but
    // yields no copy, hence the other message. NaN has to be refused like a fill out of range.
    const Case cases[] = {
        {"1 x 4 with zero column spacing", rect_of(1, 4, 0, 0), rect},
        {"100 x 101", rect_of(100, 101, 1, 1), rect},
        {"1 x 1", rect_of(1, 1, 1, 1), copies},
        {"zero rows", rect_of(0, 3, 1, 1), rect},
        {"polar count 1", polar_of(1, 90), polar},
        {"polar fill 400", polar_of(4, 400), polar},
        {"polar fill 0", polar_of(4, 0), polar},
        {"polar NaN", polar_of(4, NAN), polar},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(selection_array(f.d(), &c.s, msg, sizeof msg)) << c.what;
        EXPECT_STREQ(msg, c.message) << c.what;
    }
    EXPECT_EQ(f.space()->count, 3u);

    // 200 selected entities in a polar array of 10000.
    for (int i = 0; i < 197; ++i) entity_list_append(f.space(), line(Vec3{0, 0, 0}, Vec3{1, 1, 0}));
    // The 3 lines from before and 197 new ones make 200 sources. An array of 10000 items is within
    // its own limit, but 200 * 9999 = 1999800 new entities exceed 1000000.
    for (uint64_t i = 0; i < f.space()->count; ++i) f.at(i).selected = 1;
    ArraySettings big = polar_of(10000, 360);
    EXPECT_FALSE(doc_array_apply(f.doc.get(), &big, msg, sizeof msg));
    EXPECT_STREQ(msg, copies);
    EXPECT_EQ(f.doc->undo.undo_count, 0);

    // The settings in s worked at the start of the test, so only the empty selection can cause
    // this refusal.
    drawing_clear_selection(f.d());
    EXPECT_FALSE(selection_array(f.d(), &s, msg, sizeof msg));
    EXPECT_STREQ(msg, "Select visible, unlocked objects before Array.");
}

TEST(Explode, HatchBecomesItsDisplayPieces)
{
    Doc f;
    Drawing *d = f.d();
    entity_list_append(f.space(), polyline({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}, {0, 10, 0, 0}}, true));
    EntityRecord h{};
    char msg[512];
    ASSERT_TRUE(hatch_from_selected(d, Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, &h, msg, sizeof msg)) << msg;
    ASSERT_TRUE(hatch_set_pattern(&h, "ANSI31", msg, sizeof msg, 0, 1)) << msg;
    // The count is taken before the explode, since the hatch and its display list are gone from
    // the drawing afterwards.
    const uint64_t pieces = h.hatch->display.count;
    ASSERT_GT(pieces, 2u);
    h.colour = 5;
    h.selected = 1;

    entity_list_append(f.space(), h);
    // The boundary polyline is deselected, or it would be exploded too and the total would no
    // longer be 1 + pieces.
    f.at(0).selected = 0;
    ASSERT_TRUE(selection_explode(d, msg, sizeof msg)) << msg;
    ASSERT_EQ(f.space()->count, 1 + pieces);
    for (uint64_t i = 1; i < f.space()->count; ++i) {
        EXPECT_EQ(f.at(i).type, ENTITY_LINE);
        EXPECT_EQ(f.at(i).colour, 5);
        EXPECT_EQ(f.at(i).selected, 1);
    }
}
