// Reader refusals (each leaves the caller's drawing as it was), versions, code pages,
// blocks, polylines, insert arrays and the repairs made while reading.
#include <gtest/gtest.h>

#include "dxf_read_support.h"
#include "files/dxf_group_reader.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/text_style.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using dxftest::dxf_file;

std::string ver(const char *acad)
{
    return std::string("9\n$ACADVER\n1\n") + acad + "\n";
}

std::string line_on(const char *layer, const char *extra = "")
{
    return std::string("0\nLINE\n8\n") + layer + "\n" + extra + "10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n";
}

// A drawing the failed reads must leave alone: one layer MARK and one LINE on it.
void marked(Drawing *d)
{
    drawing_init(d);
    int32_t l = layer_ensure(d, "MARK", 3);
    EntityRecord e = entity_init(ENTITY_LINE, l);
    e.p1 = Vec3{4, 5, 6};
    entity_list_append(&d->entities, e);
}

void expect_marked(const Drawing *d, const char *name)
{
    ASSERT_EQ(d->entities.count, 1u) << name;
    EXPECT_EQ(d->entities.items[0].p1.y, 5) << name;
    EXPECT_GE(layer_lookup(d, "MARK"), 0) << name;
}

std::string nested_blocks(int depth, int inserts_per_block)
{
    std::string blocks;
    for (int i = 1; i <= depth; ++i) {
        blocks += "0\nBLOCK\n2\nB" + std::to_string(i) + "\n10\n0\n20\n0\n30\n0\n";
        if (i < depth)
            for (int k = 0; k < inserts_per_block; ++k)
                blocks += "0\nINSERT\n2\nB" + std::to_string(i + 1) + "\n10\n" + std::to_string(k) + "\n20\n0\n30\n0\n";
        else
            blocks += line_on("0");
        blocks += "0\nENDBLK\n";
    }
    return blocks;
}

std::string many_groups()
{
    std::string s;
    s.reserve(40000100);
    for (int i = 0; i < 10000001; ++i)
        s += "9\n\n";
    return s + "0\nEOF\n";
}

std::string wipeout_circle(int n)
{
    std::string s = "0\nWIPEOUT\n10\n0\n20\n0\n11\n1\n21\n0\n12\n0\n22\n1\n71\n2\n";
    for (int i = 0; i < n; ++i) {
        char b[96];
        std::snprintf(b, sizeof b, "14\n%.12f\n24\n%.12f\n", 100 * std::cos(6.283185307179586 * i / n),
                      100 * std::sin(6.283185307179586 * i / n));
        s += b;
    }
    return s;
}

} // namespace

TEST(DxfReadStructure, RefusalsLeaveTheDrawingUntouched)
{
    std::string insert = "0\nINSERT\n2\nB\n10\n0\n20\n0\n30\n0\n";
    std::string block_b = "0\nBLOCK\n2\nB\n10\n0\n20\n0\n30\n0\n" + line_on("0") + "0\nENDBLK\n";
    struct Case {
        const char *name;
        std::string text;
        int selected;
        const char *msg;
    } cases[] = {
        {"version AC1016", dxf_file(ver("AC1016"), "", "", line_on("0")), 0,
         "Unsupported or malformed DXF $ACADVER; supported versions are R12 through 2018."},
        {"version twice", dxf_file(ver("AC1032") + ver("AC1032"), "", "", line_on("0")), 0,
         "Unsupported or malformed DXF $ACADVER; supported versions are R12 through 2018."},
        {"version mismatch", dxf_file(ver("AC1027"), "", "", line_on("0")), 1032,
         "DXF version mismatch: file is 2013, selected 2018. Use Auto or the matching version."},
        {"utf-8 in 2007", dxf_file(ver("AC1021"), "", "", "0\nTEXT\n8\n0\n1\nA\xC0\n"), 0,
         "DXF text encoding UTF-8 is invalid or unsupported (group 10)."},
        {"lone low surrogate", dxf_file(ver("AC1015"), "", "", "0\nTEXT\n8\n0\n1\n\\U+DE00\n"), 0,
         "Invalid DXF Unicode escape or insufficient memory."},
        {"numeric range", dxf_file("", "", "", "0\nLINE\n62\n40000\n"), 0, "DXF: invalid numeric value at line 14."},
        {"code 1072", dxf_file("", "", "", "0\nLINE\n1072\n1\n"), 0, "DXF: invalid group code at line 13."},
        {"hexadecimal real", dxf_file("", "", "", "0\nLINE\n10\n0x1p3\n"), 0, "DXF: invalid numeric value at line 14."},
        {"nan", dxf_file("", "", "", "0\nLINE\n10\nnan\n"), 0, "DXF: invalid numeric value at line 14."},
        {"overlong value", dxf_file("", "", "", "0\nTEXT\n1\n" + std::string(8191, 'a') + "\n"), 0,
         "DXF: overlong group value at line 14."},
        {"ten million groups", many_groups(), 0,
         "DXF exceeds the limit of 10000000 groups of this machine. Simplify or split the drawing."},
        {"insert array", dxf_file("", "", block_b, "0\nINSERT\n2\nB\n70\n1001\n"), 0, "DXF insert array too large."},
        {"insert product", dxf_file("", "", block_b, "0\nINSERT\n2\nB\n70\n101\n71\n100\n"), 0,
         "DXF insert array too large."},
        {"missing EOF", dxf_file("", "", "", line_on("0"), false), 0,
         "Incomplete ASCII DXF (missing ENTITIES, EOF or SEQEND)."},
        {"missing ENTITIES", "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nEOF\n", 0,
         "Incomplete ASCII DXF (missing ENTITIES, EOF or SEQEND)."},
        {"empty file", "", 0, "Incomplete ASCII DXF (missing ENTITIES, EOF or SEQEND)."},
        {"duplicate blocks",
         dxf_file("", "", "0\nBLOCK\n2\nDoor\n0\nENDBLK\n0\nBLOCK\n2\nDOOR\n0\nENDBLK\n", line_on("0")), 0,
         "DXF has duplicate block definitions."},
        {"undefined block", dxf_file("", "", "", insert), 0, "DXF references an undefined block: B"},
        {"self insert", dxf_file("", "", "0\nBLOCK\n2\nB\n" + insert + "0\nENDBLK\n", line_on("0")), 0,
         "DXF contains cyclic or excessively nested blocks."},
        {"25 nested", dxf_file("", "", nested_blocks(25, 1), "0\nINSERT\n2\nB1\n"), 0,
         "DXF contains cyclic or excessively nested blocks."},
        {"huge x", dxf_file("", "", "", "0\nLINE\n10\n2e15\n"), 0, "DXF coordinates outside the supported range."},
        {"overflowing minor axis", dxf_file(ver("AC1015"), "", "", "0\nELLIPSE\n11\n1e10\n40\n1e300\n"), 0,
         "DXF coordinates outside the supported range."},
        {"bow-tie wipeout",
         dxf_file(ver("AC1015"), "", "",
                  "0\nWIPEOUT\n10\n0\n20\n0\n11\n1\n21\n0\n12\n0\n22\n1\n71\n2\n"
                  "14\n0\n24\n0\n14\n4\n24\n-4\n14\n4\n24\n0\n14\n0\n24\n-2\n"), 0,
         "WIPEOUT boundary must not self-intersect."},
        {"wipeout of 1,025 corners", dxf_file(ver("AC1015"), "", "", wipeout_circle(1025)), 0,
         "WIPEOUT requires 3 to 1024 polygon vertices."},
        {"viewport height", dxf_file(ver("AC1015"), "", "", "0\nVIEWPORT\n40\n10\n41\n-1\n"), 0,
         "Invalid viewport dimensions."},
    };
    // Limits as for a process of 640 MiB.
    dxf_group_limits_set_memory(uint64_t(640) << 20);
    for (const Case &c : cases) {
        Drawing d;
        marked(&d);
        std::string msg;
        EXPECT_FALSE(dxftest::read_text(c.text, &d, &msg, c.selected)) << c.name;
        EXPECT_EQ(msg, c.msg) << c.name;
        expect_marked(&d, c.name);
        drawing_free(&d);
    }
    dxf_group_limits_set_memory(0);
}

TEST(DxfReadStructure, VersionsAndCodePages)
{
    Drawing d;
    drawing_init(&d);
    std::string msg;
    ASSERT_TRUE(dxftest::read_text(dxf_file("", "", "", line_on("0")), &d, &msg)) << msg;
    EXPECT_EQ(d.source_version, 1009); // no $ACADVER: R12
    ASSERT_TRUE(dxftest::read_text("\xEF\xBB\xBF" + dxf_file(ver("AC1032"), "", "", line_on("0")), &d, &msg)) << msg;
    EXPECT_EQ(d.source_version, 1032); // a leading byte order mark is ignored
    std::string r14 = ver("AC1014") + "9\n$DWGCODEPAGE\n3\nANSI_1251\n";
    ASSERT_TRUE(dxftest::read_text(dxf_file(r14, "", "", "0\nTEXT\n8\n0\n1\n\xC0\n"), &d, &msg)) << msg;
    EXPECT_STREQ(d.entities.items[0].text, "\xD0\x90");
    // R2000 without a code page: valid UTF-8 stays, an invalid byte reads as CP1252.
    ASSERT_TRUE(dxftest::read_text(dxf_file(ver("AC1015"), "", "", "0\nTEXT\n1\n\xC3\xA9\n0\nTEXT\n1\n\xE9x\n"), &d, &msg));
    EXPECT_STREQ(d.entities.items[0].text, "\xC3\xA9");
    EXPECT_STREQ(d.entities.items[1].text, "\xC3\xA9x");
    ASSERT_TRUE(dxftest::read_text(dxf_file(ver("AC1018"), "", "", "0\nTEXT\n1\na\\U+00E9b\n"), &d, &msg));
    EXPECT_STREQ(d.entities.items[0].text, "a\xC3\xA9" "b");
    ASSERT_TRUE(dxftest::read_text(dxf_file(ver("AC1027"), "", "", line_on("0")), &d, &msg, 1027));
    char buf[256];
    EXPECT_FALSE(dxf_read_file("/tmp", &d, 0, buf, sizeof buf)); // a folder is refused
    EXPECT_FALSE(dxf_read_file("/tmp/x.dxf", &d, 1013, buf, sizeof buf));
    EXPECT_STREQ(buf, "Unsupported selected DXF version.");
    drawing_free(&d);
}

TEST(DxfReadStructure, BlocksNestingAndArrays)
{
    Drawing d;
    drawing_init(&d);
    std::string msg;
    ASSERT_TRUE(dxftest::read_text(dxf_file("", "", nested_blocks(24, 1), "0\nINSERT\n2\nB1\n"), &d, &msg)) << msg;
    // 24 blocks each inserting the next eight times: 8^23 paths, which only a check that visits each
    // block once gets through (a walk of the paths would not end within the test's time limit).
    ASSERT_TRUE(dxftest::read_text(dxf_file("", "", nested_blocks(24, 8), "0\nINSERT\n2\nB1\n"), &d, &msg)) << msg;
    // A shared chain that passed from depth 1 is checked again when reached deeper.
    std::string chains;
    for (int i = 1; i <= 20; ++i)
        chains += "0\nBLOCK\n2\nC" + std::to_string(i) + "\n" +
                  (i < 20 ? "0\nINSERT\n2\nC" + std::to_string(i + 1) + "\n" : line_on("0")) + "0\nENDBLK\n";
    for (int i = 1; i <= 5; ++i)
        chains += "0\nBLOCK\n2\nD" + std::to_string(i) + "\n0\nINSERT\n2\n" +
                  (i < 5 ? "D" + std::to_string(i + 1) : std::string("C1")) + "\n0\nENDBLK\n";
    EXPECT_FALSE(dxftest::read_text(dxf_file("", "", chains, "0\nINSERT\n2\nC1\n0\nINSERT\n2\nD1\n"), &d, &msg));
    EXPECT_EQ(msg, "DXF contains cyclic or excessively nested blocks.");
    std::string block_b = "0\nBLOCK\n2\nB\n10\n0\n20\n0\n30\n0\n" + line_on("0") + "0\nENDBLK\n";
    std::string array = "0\nINSERT\n5\n2A\n102\n{ACAD_XDICTIONARY\n360\n2B\n102\n}\n2\nB\n10\n1\n20\n2\n30\n0\n"
                        "50\n90\n70\n100\n71\n100\n44\n2\n45\n3\n";
    ASSERT_TRUE(dxftest::read_text(dxf_file("", "", block_b, array), &d, &msg)) << msg;
    ASSERT_EQ(d.entities.count, 10000u);
    // Column spacing turned by the rotation: column 1 is at (1, 2 + 2).
    EXPECT_NEAR(d.entities.items[1].p0.x, 1, 1e-9);
    EXPECT_NEAR(d.entities.items[1].p0.y, 4, 1e-9);
    int with_xdict = 0;
    for (uint64_t i = 0; i < d.entities.count; ++i) {
        const PreservedRecord *p = d.entities.items[i].preserved;
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(dxf_groups_find(&p->groups, 70, "none"), "none");
        for (uint64_t g = 0; g < p->groups.count; ++g)
            if (p->groups.items[g].code == 360)
                ++with_xdict;
    }
    EXPECT_EQ(with_xdict, 1); // the copies do not share the extension dictionary
    EXPECT_NE(d.entities.items[0].handle, d.entities.items[1].handle);
    // *Model_Space contributes nothing; *Paper_Space with entities becomes a block; 67 = 1 goes there.
    std::string blocks = "0\nBLOCK\n2\n*Model_Space\n" + line_on("0") + "0\nENDBLK\n0\nBLOCK\n2\n*Paper_Space\n" +
                         line_on("0") + "0\nENDBLK\n";
    ASSERT_TRUE(dxftest::read_text(dxf_file("", "", blocks, line_on("0", "67\n1\n")), &d, &msg)) << msg;
    EXPECT_EQ(d.entities.count, 0u);
    int32_t ps = block_lookup(&d, "*Paper_Space");
    ASSERT_GE(ps, 0);
    EXPECT_EQ(d.blocks[ps].entities.count, 2u);
    EXPECT_LT(block_lookup(&d, "*Model_Space"), 0);
    drawing_free(&d);
}

TEST(DxfReadStructure, PolylinesMeshesAndRepairs)
{
    Drawing d;
    drawing_init(&d);
    std::string msg;
    std::string polyface = "0\nPOLYLINE\n70\n64\n";
    for (int i = 0; i < 4; ++i)
        polyface += "0\nVERTEX\n10\n" + std::to_string(i) + "\n20\n0\n30\n0\n70\n192\n";
    polyface += "0\nVERTEX\n70\n128\n71\n1\n72\n-2\n73\n3\n74\n4\n0\nSEQEND\n";
    // Face records naming two vertices, or a vertex not read yet, are dropped with a notice
    // naming their polyface; its other faces and the rest of the drawing stay.
    std::string lossy = "0\nPOLYLINE\n5\n4E4\n70\n64\n";
    for (int i = 0; i < 3; ++i)
        lossy += "0\nVERTEX\n10\n" + std::to_string(i) + "\n20\n1\n30\n0\n70\n192\n";
    lossy += "0\nVERTEX\n70\n128\n71\n1\n72\n2\n"                  // two vertices
             "0\nVERTEX\n70\n128\n71\n1\n72\n2\n73\n4\n"          // the fourth is not read yet
             "0\nVERTEX\n70\n128\n71\n1\n72\n0\n73\n2\n74\n3\n" // a zero among the first three
             "0\nVERTEX\n70\n128\n71\n3\n72\n2\n73\n1\n0\nSEQEND\n";
    std::string mesh = "0\nPOLYLINE\n70\n16\n71\n2\n72\n2\n";
    for (int i = 0; i < 4; ++i)
        mesh += "0\nVERTEX\n10\n" + std::to_string(i % 2) + "\n20\n" + std::to_string(i / 2) + "\n30\n0\n70\n64\n";
    mesh += "0\nSEQEND\n";
    std::string tables = "0\nTABLE\n2\nLTYPE\n0\nLTYPE\n2\nDASHED\n70\n0\n3\n__ __\n72\n65\n73\n2\n40\n0.75\n49\n0.5\n74\n0\n49\n-0.25\n74\n0\n"
                         "0\nENDTAB\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nOFF5\n70\n0\n62\n-5\n6\nCONTINUOUS\n"
                         "0\nLAYER\n2\nC300\n70\n0\n62\n300\n0\nLAYER\n2\nC0\n70\n0\n62\n0\n0\nENDTAB\n";
    std::string ents = polyface + mesh + line_on("0", "6\nDASHED\n") + line_on("0", "6\nNOSUCH\n") +
                       line_on("0", "6\nByBlock\n") + lossy;
    ASSERT_TRUE(dxftest::read_text(dxf_file(ver("AC1015"), tables, "", ents), &d, &msg)) << msg;
    ASSERT_EQ(d.entities.count, 6u);
    EXPECT_NE(msg.find("Polyface mesh 4E4: 3 face records naming fewer than three vertices or an unread vertex were "
                       "dropped."),
              std::string::npos)
        << msg;
    const EntityRecord &kept = d.entities.items[5];
    ASSERT_EQ(kept.type, ENTITY_MESH);
    ASSERT_EQ(kept.vertex_count, 3u); // the one whole face: corners 3, 2, 1
    EXPECT_EQ(kept.vertices[0].x, 2);
    EXPECT_EQ(kept.vertices[2].x, 0);
    const EntityRecord &pf = d.entities.items[0];
    ASSERT_EQ(pf.type, ENTITY_MESH);
    ASSERT_EQ(pf.vertex_count, 6u); // a quadrilateral face gives two triangles
    EXPECT_EQ(pf.vertices[1].w, -1); // index -2: the edge from corner 2 is hidden
    EXPECT_EQ(pf.vertices[2].w, -1); // the diagonal
    EXPECT_EQ(pf.vertices[3].w, -1);
    EXPECT_EQ(pf.vertices[5].x, 3);
    // A polygon mesh keeps its whole DXF form, vertices and SEQEND included.
    const EntityRecord &m = d.entities.items[1];
    ASSERT_EQ(m.type, ENTITY_PROXY);
    ASSERT_NE(m.preserved, nullptr);
    EXPECT_EQ(m.preserved->verbatim, 1);
    EXPECT_STREQ(m.preserved->groups.items[m.preserved->groups.count - 1].value, "SEQEND");
    ASSERT_EQ(m.preserved->owned_entities.count, 1u);
    EXPECT_EQ(m.preserved->owned_entities.items[0].vertex_count, 4u);
    EXPECT_STREQ(d.entities.items[2].linetype, "DASHED");
    EXPECT_STREQ(d.entities.items[3].linetype, "BYLAYER");
    EXPECT_STREQ(d.entities.items[4].linetype, "ByBlock");
    int32_t off = layer_lookup(&d, "OFF5"), c300 = layer_lookup(&d, "C300"), c0 = layer_lookup(&d, "C0");
    EXPECT_EQ(d.layers[off].colour, 5);
    EXPECT_EQ(d.layers[off].on, 0);
    EXPECT_EQ(d.layers[c300].colour, 7);
    EXPECT_EQ(d.layers[c0].colour, 7);
    drawing_free(&d);
}

TEST(DxfReadStructure, StylesBeyondTheLimitAndUnnamedStyles)
{
    std::string tables = "0\nTABLE\n2\nSTYLE\n";
    for (int i = 1; i <= 66; ++i)
        tables += "0\nSTYLE\n2\nS" + std::to_string(i) + "\n70\n0\n40\n0\n41\n1\n3\ntxt.shx\n";
    tables += "0\nSTYLE\n2\n\n3\nromans.shx\n0\nSTYLE\n2\n\n0\nENDTAB\n";
    std::string ents = "0\nTEXT\n7\nS66\n1\nlast\n0\nTEXT\n7\nS3\n1\nthird\n";
    Drawing d;
    drawing_init(&d);
    std::string msg;
    ASSERT_TRUE(dxftest::read_text(dxf_file(ver("AC1015"), tables, "", ents), &d, &msg)) << msg;
    EXPECT_EQ(d.text_style_count, 64);
    EXPECT_STREQ(d.entities.items[0].style, "STANDARD");
    EXPECT_STREQ(d.entities.items[1].style, "S3");
    EXPECT_NE(msg.find("64-style limit"), std::string::npos) << msg;
    // Two unnamed styles get numbers 1 and 2; a TEXT with an empty group 7 uses the first.
    tables = "0\nTABLE\n2\nSTYLE\n0\nSTYLE\n2\n\n0\nSTYLE\n2\n\n0\nENDTAB\n";
    ASSERT_TRUE(dxftest::read_text(dxf_file(ver("AC1015"), tables, "", "0\nTEXT\n7\n\n1\nx\n"), &d, &msg)) << msg;
    EXPECT_GE(style_lookup(&d, "KV_UNNAMED_STYLE_1", false), 0);
    EXPECT_GE(style_lookup(&d, "KV_UNNAMED_STYLE_2", false), 0);
    EXPECT_STREQ(d.entities.items[0].style, "KV_UNNAMED_STYLE_1");
    drawing_free(&d);
}
