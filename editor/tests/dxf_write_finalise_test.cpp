// The 2018 finaliser and the generated blocks: handles, owners, added linetypes, subclass
// chains, marker and dimension block names, the merged *ACTIVE view.
#include <gtest/gtest.h>

#include <cstring>

#include "dxf_write_support.h"
#include "files/dxf_writer.h"
#include "model/kept_records.h"
#include "model/memory.h"

using namespace dxfwrite;

namespace {

// Runs both stages of a 2018 save: the intermediate text goes to one temporary stream, and the
// finaliser reads that and writes the result to the other. Text is returned even after a refusal,
// so callers check ok first.
std::string finalise(const Drawing *d, bool *ok, std::string *msg)
{
    FILE *a = std::tmpfile(), *b = std::tmpfile();
    dxf_write_intermediate(a, d);
    std::fflush(a);
    // The finaliser reads from the current position, so the stream has to go back to its start; C
    // also demands a flush or a reposition between writing and reading the same stream.
    std::rewind(a);
    char m[256] = "";
    *ok = dxf_finalise_2018(a, b, d, m, sizeof m);
    *msg = m;
    std::string s = read_back(b);
    std::fclose(a);
    std::fclose(b);
    return s;
}

// Builds a LINE held as kept groups instead of geometry. The second subclass marker is a parameter
// so that a test can make a wrong chain, and the handle goes both into the record and into group 5
// so that the two agree.
EntityRecord kept_line(uint64_t handle, const char *second_marker)
{
    EntityRecord e = entity_init(ENTITY_PROXY, 0);
    e.preserved = preserved_new("LINE");
    e.preserved->verbatim = 1;
    e.dxf_handle = handle;
    DxfGroupList &g = e.preserved->groups;
    char h[32];
    // %llX expects an unsigned long long, which uint64_t need not be, hence the cast.
    std::snprintf(h, sizeof h, "%llX", (unsigned long long)handle);
    dxf_groups_push(&g, 0, "LINE");
    dxf_groups_push(&g, 5, h);
    dxf_groups_push(&g, 100, "AcDbEntity");
    dxf_groups_push(&g, 8, "0");
    dxf_groups_push(&g, 100, second_marker);
    dxf_groups_push(&g, 10, "0");
    dxf_groups_push(&g, 20, "0");
    dxf_groups_push(&g, 30, "0");
    dxf_groups_push(&g, 11, "1");
    dxf_groups_push(&g, 21, "1");
    dxf_groups_push(&g, 31, "0");
    return e;
}

} // namespace

TEST(DxfWriteFinalise, HandlesOwnersAndLinetypes)
{
    TestDrawing t;
    entity_list_append(&t.d.entities, kept_line(0x500, "AcDbLine"));
    // The same handle is used twice on purpose: the first line must keep 500 and the second must
    // be given another.
    entity_list_append(&t.d.entities, kept_line(0x500, "AcDbLine"));
    entity_list_append(&t.d.entities, entity_init(ENTITY_LINE, 0));
    bool ok = false;
    std::string msg;
    std::string out = finalise(&t.d, &ok, &msg);
    ASSERT_TRUE(ok) << msg;
    auto all = records_of(out, "LINE");  // the marker blocks hold six, the entities three
    ASSERT_EQ(all.size(), 9u);
    // Blocks are written before the entities, so the last three LINE records are the drawing's
    // own, in list order.
    std::vector<std::vector<std::pair<int, std::string>>> lines(all.end() - 3, all.end());
    EXPECT_EQ(value_of(lines[0], 5), "500");
    uint64_t second = std::strtoull(value_of(lines[1], 5).c_str(), nullptr, 16);
    uint64_t third = std::strtoull(value_of(lines[2], 5).c_str(), nullptr, 16);
    // New handles are above the highest one kept, so they cannot meet a handle that appears later
    // in the file.
    EXPECT_GT(second, 0x500u);
    EXPECT_GT(third, 0x500u);
    EXPECT_NE(second, third);
    // Every entity is owned by the *Model_Space block record.
    std::string model;
    for (auto &r : records_of(out, "BLOCK_RECORD"))
        if (value_of(r, 2) == "*Model_Space")
            model = value_of(r, 5);
    for (auto &l : lines)
        EXPECT_EQ(value_of(l, 330), model);
    // BYLAYER and BYBLOCK are added to the LTYPE table and counted.
    auto g = groups_of(out);
    // A table starts with the pair 0 TABLE and then its name. The bound of i + 3 keeps the look
    // ahead inside the list.
    for (size_t i = 0; i + 3 < g.size(); ++i)
        if (g[i].first == 0 && g[i].second == "TABLE" && g[i + 1].second == "LTYPE") {
            size_t k = i + 2;
            // The handle, owner and markers come between the name and the count, so the search
            // runs on to the first 70.
            while (g[k].first != 70)
                ++k;
            EXPECT_EQ(std::atoi(g[k].second.c_str()), t.d.linetype_count + 2);
        }
    std::set<std::string> ltypes;
    for (auto &r : records_of(out, "LTYPE"))
        ltypes.insert(value_of(r, 2));
    EXPECT_TRUE(ltypes.count("BYLAYER") && ltypes.count("BYBLOCK"));
    // New root objects: ACAD_GROUP, the plot-style dictionary and its placeholder.
    EXPECT_EQ(records_of(out, "ACDBDICTIONARYWDFLT").size(), 1u);
    auto ph = records_of(out, "ACDBPLACEHOLDER");
    ASSERT_EQ(ph.size(), 1u);
    // Each layer refers to its plot style by handle in 390, and here that has to be the one
    // placeholder object.
    for (auto &l : records_of(out, "LAYER"))
        EXPECT_EQ(value_of(l, 390), value_of(ph[0], 5));

    // A kept LINE whose marker chain names a circle is refused.
    TestDrawing bad;
    // The record type says LINE while its chain reads AcDbEntity, AcDbCircle.
    entity_list_append(&bad.d.entities, kept_line(0x600, "AcDbCircle"));
    finalise(&bad.d, &ok, &msg);
    EXPECT_FALSE(ok);
    EXPECT_EQ(msg, "Invalid DXF subclass chain for LINE; destination preserved.");
}

TEST(DxfWriteFinalise, GeneratedBlockNamesAndView)
{
    TestDrawing t;
    // Taking the number 0 of one marker name and one dimension name forces the next free suffix,
    // 1. Names that nobody has taken, such as the open arrow's, keep 0.
    block_append(&t.d, "*KV_MARK_CLOSEDFILLED_0", Vec3{});
    block_append(&t.d, "*KV_D_0_0", Vec3{});
    char name[kDxfMarkerNameSize];
    dxf_marker_block_name(&t.d, DIM_ARROW_CLOSED_FILLED, name);
    EXPECT_STREQ(name, "*KV_MARK_CLOSEDFILLED_1");
    dxf_marker_block_name(&t.d, DIM_ARROW_OPEN, name);
    EXPECT_STREQ(name, "*KV_MARK_OPEN_0");
    char dim[kDxfDimBlockNameSize];
    dxf_dimension_block_name(&t.d, 0, dim);
    EXPECT_STREQ(dim, "*KV_D_0_1");
    dxf_dimension_block_name(&t.d, 1, dim);
    // The first number is the index of the dimension and the second is the suffix that avoids a
    // clash, so index 1 is still free at 0.
    EXPECT_STREQ(dim, "*KV_D_1_0");
    // A dimension in a tilted plane: its block holds 3DFACEs, the XY one SOLIDs.
    for (bool tilted : {false, true}) {
        EntityRecord d = entity_init(ENTITY_DIMENSION, 0);
        d.p0 = Vec3{0, 0, 0};
        d.p1 = Vec3{10, 0, 0};
        d.p2 = Vec3{5, 3, 0};
        d.side.edit()->dim_direction = Vec3{1, 0, 0};
        // The tilted case lies in the XZ plane, so its dimension line point moves from (5, 3, 0)
        // to (5, 0, 3), the same distance from the measured points.
        d.normal = tilted ? Vec3{0, -1, 0} : Vec3{0, 0, 1};
        if (tilted) {
            d.p2 = Vec3{5, 0, 3};
        }
        d.text_height = 1;
        entity_set_style(&d, t.d.dim_styles[0].name);
        FILE *f = std::tmpfile();
        dxf_write_dimension_block(f, &t.d, &d, 7);
        std::string s = read_back(f);
        std::fclose(f);
        EXPECT_EQ(value_of(records_of(s, "BLOCK")[0], 2), "*KV_D_7_0");
        EXPECT_GT(records_of(s, "LINE").size(), 0u);
        // The condition names the kind that must be missing: SOLID in the tilted block, 3DFACE in
        // the flat one.
        EXPECT_EQ(records_of(s, tilted ? "SOLID" : "3DFACE").size(), 0u) << tilted;
        auto texts = records_of(s, "TEXT");
        ASSERT_FALSE(texts.empty());
        // No user style has this name here, so the generated text style carries no suffix.
        EXPECT_EQ(value_of(texts[0], 7), std::string("KV_DIM_") + t.d.dim_styles[0].name);
        entity_destroy(&d);
    }
    // The saved view goes into the first *ACTIVE entry only.
    for (int i = 0; i < 2; ++i) {
        KeptRecord k;
        std::memset(&k, 0, sizeof k);
        std::strcpy(k.section, "TABLES");
        std::strcpy(k.table, "VPORT");
        dxf_groups_push(&k.groups, 0, "VPORT");
        // Several VPORT entries may share this name, one for each tiled view. The mixed case shows
        // that the writer matches the name without regard to case.
        dxf_groups_push(&k.groups, 2, "*Active");
        dxf_groups_push(&k.groups, 40, "123");
        drawing_append_kept(&t.d, k);
    }
    t.d.saved_view = SavedView{Vec3{1, 2, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, 50, 1.5, 1};
    FILE *f = std::tmpfile();
    dxf_write_vport_table(f, &t.d);
    std::fflush(f);
    std::rewind(f);
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    std::fclose(f);
    auto v = records_of(s, "VPORT");
    ASSERT_EQ(v.size(), 2u);
    // The first entry takes the view height 50 in place of its kept 123, and the target's x in 17;
    // the second keeps 123.
    EXPECT_EQ(value_of(v[0], 40), "50");
    EXPECT_EQ(value_of(v[0], 17), "1");
    EXPECT_EQ(value_of(v[1], 40), "123");
}
