// Wipeout boundaries, draw order from SORTENTSTABLE records, and the image and wipeout
// support objects written before a save and read after a read.
#include <gtest/gtest.h>

#include "app/document.h"
#include "dxf_read_support.h"
#include "model/image.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/wipeout.h"
#include "ops/draw_order.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<Vertex4> polygon(std::initializer_list<std::pair<double, double>> pts)
{
    std::vector<Vertex4> v;
    for (auto [x, y] : pts)
        v.push_back(Vertex4{x, y, 0, 0});
    return v;
}

// Gives n corners on a radius of 100 without repeating the first one, so the corner count is
// exactly n.
std::vector<Vertex4> circle(int n)
{
    std::vector<Vertex4> v;
    for (int i = 0; i < n; ++i)
        v.push_back(Vertex4{100 * std::cos(2 * M_PI * i / n), 100 * std::sin(2 * M_PI * i / n), 0, 0});
    return v;
}

// Counts the kept records whose group 0 equals the type; a record without a group 0 is compared as
// an empty string.
int count_type(const Drawing &d, const char *type)
{
    int n = 0;
    for (uint64_t i = 0; i < d.kept_count; ++i)
        if (!std::strcmp(dxf_groups_find(&d.kept_records[i].groups, 0, ""), type))
            ++n;
    return n;
}

} // namespace

TEST(ImageWipeout, BoundaryRules)
{
    struct Case {
        const char *name;
        std::vector<Vertex4> v;
        const char *msg; // null: accepted
        uint64_t kept;
    } cases[] = {
        {"square closed by its first corner", polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}), nullptr, 4},
        {"triangle closed by its first corner", polygon({{0, 0}, {1, 0}, {0, 1}, {0, 0}}), nullptr, 3},
        {"three points, last equals first", polygon({{0, 0}, {1, 0}, {0, 0}}), "WIPEOUT boundary has zero area or crossing edges.", 0},
        {"collinear", polygon({{0, 0}, {1, 0}, {2, 0}}), "WIPEOUT boundary has zero area or crossing edges.", 0},
        {"bow-tie", polygon({{0, 0}, {4, 4}, {4, 0}, {0, 2}}), "WIPEOUT boundary must not self-intersect.", 0},
        {"1024 corners", circle(1024), nullptr, 1024},
        {"1025 corners", circle(1025), "WIPEOUT requires 3 to 1024 polygon vertices.", 0},
        {"two corners", polygon({{0, 0}, {1, 0}}), "WIPEOUT requires 3 to 1024 polygon vertices.", 0},
        {"touching corner", polygon({{0, 0}, {4, 0}, {4, 4}, {2, 0}, {0, 4}}), "WIPEOUT boundary must not self-intersect.", 0},
    };
    // A repeated closing corner is dropped, so five points keep 4. The count is checked before
    // that: three points with a repeat pass it and then fail on area. The bow-tie is lopsided on
    // purpose: its signed area is -4, so it gets past the area test and reaches the crossing test.
    // In the touching case the corner (2, 0) lies on the edge from (0, 0) to (4, 0).
    for (const Case &c : cases) {
        EntityRecord e;
        char msg[128] = "";
        bool ok = wipeout_from_boundary(c.v.data(), c.v.size(), 0, &e, msg, sizeof msg);
        EXPECT_EQ(ok, c.msg == nullptr) << c.name << ": " << msg;
        if (c.msg) {
            EXPECT_STREQ(msg, c.msg) << c.name;
        }
        // The record is destroyed only after success; it is declared without being set up, so a
        // refused call may leave nothing to destroy.
        if (ok) {
            EXPECT_EQ(e.vertex_count, c.kept) << c.name;
            EXPECT_EQ(e.type, ENTITY_WIPEOUT);
            // Only the size of the normal is checked, so either direction is accepted.
            EXPECT_NEAR(std::fabs(e.normal.z), 1, 1e-12);
            entity_destroy(&e);
        }
    }
    std::vector<Vertex4> bulge = polygon({{0, 0}, {1, 0}, {1, 1}});
    // The two bulges lie on either side of the tolerance: 1e-6 counts as an arc and is refused,
    // 1e-13 counts as straight.
    bulge[1].w = 1e-6;
    EntityRecord e;
    char msg[128];
    EXPECT_FALSE(wipeout_from_boundary(bulge.data(), 3, 0, &e, msg, sizeof msg));
    EXPECT_STREQ(msg, "Use finite, straight polygon edges.");
    bulge[1].w = 1e-13;
    ASSERT_TRUE(wipeout_from_boundary(bulge.data(), 3, 0, &e, msg, sizeof msg));
    entity_destroy(&e);
}

TEST(ImageWipeout, SortentsReordersModelSpace)
{
    std::string tables = "0\nTABLE\n2\nBLOCK_RECORD\n0\nBLOCK_RECORD\n5\n1F\n2\n*Model_Space\n0\nENDTAB\n";
    std::string ents;
    // Each line starts at x = handle - A0, so the x values 0 to 3 identify the entities after
    // sorting.
    for (int h = 0xA0; h <= 0xA3; ++h) {
        char b[128];
        std::snprintf(b, sizeof b, "0\nLINE\n5\n%X\n330\n1F\n10\n%d\n20\n0\n11\n1\n21\n1\n", h, h - 0xA0);
        ents += b;
    }
    // A0 sorts after A3; A1 and A2 keep their own handles; an unknown handle does nothing.
    std::string objects = "0\nSECTION\n2\nOBJECTS\n0\nSORTENTSTABLE\n5\n300\n100\nAcDbSortentsTable\n330\n1F\n"
                          "331\nA0\n5\nB0\n331\nFF\n5\n1\n0\nENDSEC\n";
    std::string text = dxftest::dxf_file("9\n$ACADVER\n1\nAC1015\n", tables, "", ents);
    // The OBJECTS section has to stand before the end marker, so it is inserted at the last EOF
    // group.
    text.insert(text.rfind("0\nEOF"), objects);
    Drawing d;
    drawing_init(&d);
    std::string msg;
    ASSERT_TRUE(dxftest::read_text(text, &d, &msg)) << msg;
    ASSERT_EQ(d.entities.count, 4u);
    // The sort keys are B0, A1, A2 and A3, so the line with handle A0 moves behind the other
    // three.
    EXPECT_EQ(d.entities.items[0].p0.x, 1);
    EXPECT_EQ(d.entities.items[1].p0.x, 2);
    EXPECT_EQ(d.entities.items[2].p0.x, 3);
    EXPECT_EQ(d.entities.items[3].p0.x, 0);
    drawing_free(&d);
}

TEST(ImageWipeout, SupportObjectsWrittenOnceAndReadBack)
{
    std::string dir = dxftest::temp_dir("imgobj");
    // Four opaque white pixels of 4 bytes each, for a real 2 x 2 file that the read below can
    // find.
    std::vector<unsigned char> px(16, 255);
    ASSERT_TRUE(save_png((dir + "/pic.png").c_str(), 2, 2, px.data()));
    Drawing d;
    drawing_init(&d);
    EntityRecord img = entity_init(ENTITY_IMAGE, 0);
    // The path is a heap copy because the record owns it and it is released with free. Changes to
    // the side data go through edit(), while plain reads use the arrow.
    img.side.edit()->image_path = mem_strdup_checked((dir + "/pic.png").c_str());
    img.side.edit()->image_width = img.side.edit()->image_height = 2;
    img.p1 = Vec3{2, 0, 0};
    img.p2 = Vec3{0, 2, 0};
    entity_list_append(&d.entities, img);
    std::vector<Vertex4> sq = polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    EntityRecord w;
    char msg[128];
    ASSERT_TRUE(wipeout_from_boundary(sq.data(), sq.size(), 0, &w, msg, sizeof msg));
    entity_list_append(&d.entities, w);
    d.wipeout_frame = 2;
    drawing_write_image_objects(&d);
    uint64_t kept = d.kept_count;
    // The support objects from the first call must be found and used again, or each save would add
    // another set.
    drawing_write_image_objects(&d); // a second write adds nothing
    EXPECT_EQ(d.kept_count, kept);
    EXPECT_EQ(count_type(d, "IMAGEDEF"), 1);
    EXPECT_EQ(count_type(d, "IMAGEDEF_REACTOR"), 1);
    EXPECT_EQ(count_type(d, "WIPEOUTVARIABLES"), 1);
    EXPECT_EQ(count_type(d, "DICTIONARYVAR"), 1);
    EXPECT_EQ(count_type(d, "CLASS"), 6);
    const PreservedRecord *p = d.entities.items[0].preserved;
    ASSERT_NE(p, nullptr);
    EXPECT_GE(d.entities.items[0].dxf_handle, 0x100u);
    // The image refers to its IMAGEDEF by the handle in group 340, and group 1 of that object
    // holds the file path.
    uint64_t def = dxf_handle_parse(dxf_groups_find(&p->groups, 340, "0"));
    DxfGroupList *g = kept_object_find(&d, def, "IMAGEDEF");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(std::string(dxf_groups_find(g, 1, "")), dir + "/pic.png");
    // Reading back: the frame setting from the DICTIONARYVAR, the path resolved again.
    d.wipeout_frame = 1;
    std::free(d.entities.items[0].side->image_path);
    d.entities.items[0].side.edit()->image_path = nullptr;
    drawing_read_image_objects(&d, (dir + "/plan.dxf").c_str());
    EXPECT_EQ(d.wipeout_frame, 2);
    ASSERT_NE(d.entities.items[0].side->image_path, nullptr);
    EXPECT_EQ(d.entities.items[0].type, ENTITY_IMAGE);
    // A missing file turns the IMAGE into a PROXY that is written back unchanged.
    kept_groups_set(g, 1, "missing.png");
    drawing_read_image_objects(&d, (dir + "/plan.dxf").c_str());
    EXPECT_EQ(d.entities.items[0].type, ENTITY_PROXY);
    EXPECT_EQ(d.entities.items[0].preserved->verbatim, 1);
    drawing_free(&d);
    // Frame setting 0 without any WIPEOUT still writes the variables and their two classes.
    drawing_init(&d);
    // A setting of 0 must be stored even with nothing to frame. No image is present, so only two
    // of the six classes above are needed.
    d.wipeout_frame = 0;
    drawing_write_image_objects(&d);
    EXPECT_EQ(count_type(d, "WIPEOUTVARIABLES"), 1);
    EXPECT_EQ(count_type(d, "CLASS"), 2);
    drawing_free(&d);
    dxftest::remove_dir(dir);
}

TEST(ImageWipeout, LayerOrderMovesALayerAndRewritesSortents)
{
    // The document lives on the heap and starts zeroed; it needs document_free for its contents
    // and then free for the block itself.
    Document *doc = (Document *)calloc(1, sizeof(Document));
    document_init(doc);
    Drawing &d = doc->drawing;
    int32_t a = layer_ensure(&d, "A", 1), b = layer_ensure(&d, "B", 2);
    // Stands for the model space block record. Its handle 1F is what group 330 of the sort table
    // below refers to.
    KeptRecord br{};
    str_copy_bounded(br.section, sizeof br.section, "TABLES");
    str_copy_bounded(br.table, sizeof br.table, "BLOCK_RECORD");
    dxf_groups_push(&br.groups, 0, "BLOCK_RECORD");
    dxf_groups_push(&br.groups, 5, "1F");
    dxf_groups_push(&br.groups, 2, "*Model_Space");
    drawing_append_kept(&d, br);
    KeptRecord st{};
    str_copy_bounded(st.section, sizeof st.section, "OBJECTS");
    dxf_groups_push(&st.groups, 0, "SORTENTSTABLE");
    dxf_groups_push(&st.groups, 5, "300");
    dxf_groups_push(&st.groups, 100, "AcDbSortentsTable");
    dxf_groups_push(&st.groups, 330, "1F");
    // An old pair for an entity that does not exist here; the rewrite has to drop it.
    dxf_groups_push(&st.groups, 331, "77");
    dxf_groups_push(&st.groups, 5, "1");
    drawing_append_kept(&d, st);
    // The layers alternate and x numbers the entities, so the order after the move can be read
    // from x.
    int32_t layers[4] = {a, b, a, b};
    for (int i = 0; i < 4; ++i) {
        EntityRecord e = entity_init(ENTITY_LINE, layers[i]);
        e.p0.x = i;
        entity_list_append(&d.entities, e);
    }
    char msg[128];
    // Index 9 names no layer, as only A and B were added.
    EXPECT_FALSE(doc_layer_draw_order(doc, 9, true, msg, sizeof msg));
    EXPECT_STREQ(msg, "Select a valid layer.");
    uint64_t rev = doc->revision;
    ASSERT_TRUE(doc_layer_draw_order(doc, a, true, msg, sizeof msg)) << msg;
    // Layer A goes to the end of the list and both groups keep their inner order: 0, 1, 2, 3
    // becomes 1, 3, 0, 2.
    EXPECT_EQ(d.entities.items[0].p0.x, 1);
    EXPECT_EQ(d.entities.items[1].p0.x, 3);
    EXPECT_EQ(d.entities.items[2].p0.x, 0);
    EXPECT_EQ(d.entities.items[3].p0.x, 2);
    // One move counts as one revision, and the drawing's change stamp follows it.
    EXPECT_EQ(doc->revision, rev + 1);
    EXPECT_EQ(d.change_stamp, doc->revision);
    const DxfGroupList &g = d.kept_records[1].groups;
    ASSERT_EQ(g.count, 4u + 8u); // header groups kept, then 331/5 per entity
    EXPECT_EQ(g.items[4].code, 331);
    // Items 4 to 11 are four pairs of entity handle and sort handle. Item 11 is the last sort
    // handle, and its value 4 shows the entities numbered in their new order.
    EXPECT_STREQ(g.items[11].value, "4");
    // Repeating the move changes nothing, so it is refused with a message and does not report
    // success.
    EXPECT_FALSE(doc_layer_draw_order(doc, a, true, msg, sizeof msg));
    EXPECT_STREQ(msg, "Layer objects are already in this display order, or the layer is empty.");
    EXPECT_FALSE(doc_layer_draw_order(doc, 0, false, msg, sizeof msg)); // layer 0 holds nothing
    document_free(doc);
    free(doc);
}
