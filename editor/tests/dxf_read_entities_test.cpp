// Entity decoding and symbol tables: angles, object coordinates, MTEXT lines, splines,
// wipeout clip polygons, dimensions, views, linetypes, layers, styles and arrowheads.
#include <gtest/gtest.h>

#include "dxf_read_support.h"
#include "files/dxf_group_reader.h"
#include "files/dxf_tables_read.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/text_style.h"

#include <cmath>
#include <string>

namespace {

using dxftest::dxf_file;
constexpr double kPi = 3.14159265358979323846;

// DXF text alternates a group code line with a value line, so every fragment in these tests must
// hold complete pairs and end in a newline.
std::string v2000()
{
    return "9\n$ACADVER\n1\nAC1015\n";
}

// Reads a DXF text built from the given sections during construction and keeps the drawing, the
// result and the message for the checks. The drawing is freed in the destructor, so an object must
// not be copied: both copies would free the same data. The blocks section is left empty, so a test
// that needs a block definition calls read_text itself. Check ok and the entity count before e(i),
// which does not test its index.
struct Read {
    Drawing d;
    bool ok;
    std::string msg;
    Read(const std::string &tables, const std::string &entities, const std::string &header = v2000())
    {
        drawing_init(&d);
        ok = dxftest::read_text(dxf_file(header, tables, "", entities), &d, &msg);
    }
    ~Read() { drawing_free(&d); }
    const EntityRecord &e(uint64_t i) const { return d.entities.items[i]; }
};

} // namespace

TEST(DxfReadEntities, AnglesColoursAndObjectCoordinates)
{
    Read r("",
           "0\nARC\n10\n0\n20\n0\n40\n2\n50\n350\n51\n10\n"
           "0\nARC\n40\n1\n50\n30\n51\n30\n"
           "0\nCIRCLE\n10\n2\n20\n3\n30\n0\n40\n1\n210\n0\n220\n0\n230\n-1\n"
           "0\nELLIPSE\n11\n2\n40\n0.5\n41\n1\n42\n1\n"
           "0\nLINE\n62\n-3\n0\nLINE\n62\n0\n0\nLINE\n");
    ASSERT_TRUE(r.ok) << r.msg;
    // The arc runs from 350 to 10 degrees across zero: 10 - 350 + 360 = 20.
    EXPECT_NEAR(r.e(0).sweep, 20 * kPi / 180, 1e-12);
    EXPECT_NEAR(r.e(1).sweep, 2 * kPi, 1e-12); // equal angles: a full circle
    // The normal (0, 0, -1) turns the object X axis to world -X and leaves Y as it is, so the
    // centre (2, 3) lands at (-2, 3) and the radius of 1 points to -1. The circle is held as an
    // ellipse.
    const EntityRecord &c = r.e(2);
    ASSERT_EQ(c.type, ENTITY_ELLIPSE);
    EXPECT_NEAR(c.p0.x, -2, 1e-12);
    EXPECT_NEAR(c.p0.y, 3, 1e-12);
    EXPECT_NEAR(c.p1.x, -1, 1e-12); // major axis along -X
    // Equal start and end parameters give an ellipse a sweep of 0, unlike the ARC above, where
    // equal angles give a full turn.
    EXPECT_EQ(r.e(3).sweep, 0);
    // The major axis (2, 0, 0) turned by the normal is (0, 2, 0), and the ratio 0.5 makes it (0,
    // 1, 0).
    EXPECT_NEAR(r.e(3).p2.y, 1, 1e-12); // (normal x major) x ratio
    // Only the size of a negative colour counts for an entity; 0 means by block, and a missing
    // group 62 means by layer.
    EXPECT_EQ(r.e(4).colour, 3);
    EXPECT_EQ(r.e(5).colour, kColourByBlock);
    EXPECT_EQ(r.e(6).colour, kColourByLayer);
}

TEST(DxfReadEntities, MtextLines)
{
    // Group 41 is the wrapping width. Lines break at a space where there is one, and a word too
    // wide for the column is split between its letters. Group 3 pieces are joined in front of the
    // group 1 text before breaks are looked for. A leading \P leaves an empty first line, while an
    // empty text gives no lines at all.
    struct Case {
        const char *name;
        const char *groups;
        std::vector<std::string> lines;
    } cases[] = {
        {"two words, width 3", "40\n1\n41\n3\n1\nabc def\n", {"abc", "def"}},
        {"width 1.5", "40\n1\n41\n1.5\n1\nabc\n", {"a", "b", "c"}},
        {"paragraphs", "40\n1\n3\nfirst\\P\n1\nsecond\n", {"first", "second"}},
        {"leading break", "40\n1\n1\n\\Pnext\n", {"", "next"}},
        {"empty", "40\n1\n1\n\n", {}},
    };
    for (const Case &c : cases) {
        Read r("", std::string("0\nMTEXT\n10\n0\n20\n0\n") + c.groups);
        ASSERT_TRUE(r.ok) << c.name << r.msg;
        const EntityRecord &m = r.e(0);
        ASSERT_EQ(m.type, ENTITY_MTEXT) << c.name;
        ASSERT_NE(m.preserved, nullptr);
        EXPECT_EQ(m.preserved->verbatim, 1);
        // The broken lines are held as entities owned by the MTEXT's preserved data, one for each
        // line.
        ASSERT_EQ(m.preserved->owned_entities.count, c.lines.size()) << c.name;
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_STREQ(m.preserved->owned_entities.items[i].text, c.lines[i].c_str()) << c.name << " line " << i;
    }
    // Middle centre, height 1, spacing 1, two lines: the first sits at y = 0.3335.
    Read r("", "0\nMTEXT\n10\n0\n20\n0\n40\n1\n71\n5\n1\nab\\Pcd\n");
    ASSERT_TRUE(r.ok) << r.msg;
    const EntityList &lines = r.e(0).preserved->owned_entities;
    ASSERT_EQ(lines.count, 2u);
    // The two lines lie 1.667 apart and the letters are 1 high, so the block is 2.667 high.
    // Centred on y = 0 its top is at 1.3335, which puts the first baseline at 0.3335 and the
    // second at -1.3335.
    EXPECT_NEAR(lines.items[0].p0.y, 0.3335, 1e-9);
    EXPECT_NEAR(lines.items[1].p0.y, 0.3335 - 1.667, 1e-9);
    EXPECT_LT(lines.items[0].p0.x, 0); // moved left by half its width
}

TEST(DxfReadEntities, SplinesWipeoutsAndDimensions)
{
    // A cubic with four control points needs 4 + 3 + 1 = 8 knots. With knots7 the NURBS data is
    // incomplete, so the curve has to come from the fit points; a single fit point is not enough
    // for that.
    std::string ctrl = "10\n0\n20\n0\n10\n1\n20\n1\n10\n2\n20\n1\n10\n3\n20\n0\n";
    std::string knots8 = "40\n0\n40\n0\n40\n0\n40\n0\n40\n1\n40\n1\n40\n1\n40\n1\n";
    std::string knots7 = "40\n0\n40\n0\n40\n0\n40\n0\n40\n1\n40\n1\n40\n1\n";
    std::string fit = "11\n0\n21\n0\n11\n5\n21\n5\n11\n9\n21\n0\n";
    Read r("",
           "0\nSPLINE\n71\n3\n" + knots8 + ctrl + "0\nSPLINE\n71\n3\n" + knots7 + ctrl + fit +
               "0\nSPLINE\n71\n3\n" + knots7 + ctrl + "11\n1\n21\n1\n" +
               "0\nWIPEOUT\n10\n0\n20\n0\n11\n1\n21\n0\n12\n0\n22\n1\n71\n1\n14\n-0.5\n24\n-0.5\n14\n9.5\n24\n-4.5\n"
               "0\nWIPEOUT\n11\n1\n22\n1\n14\n0\n24\n0\n14\n0\n24\n0\n14\n4\n24\n0\n14\n4\n24\n-4\n"
               "0\nDIMENSION\n2\n*D1\n70\n2\n10\n0\n20\n0\n"
               "0\nINSERT\n2\n*D1\n66\n1\n0\nATTRIB\n2\nTAG\n1\nv\n0\nSEQEND\n");
    ASSERT_FALSE(r.ok); // the INSERT names a block the file lacks
    EXPECT_EQ(r.msg, "DXF references an undefined block: *D1");
    {
        // With its block defined the INSERT reads with its attribute; the SEQEND is kept as read.
        Drawing d;
        drawing_init(&d);
        std::string msg;
        ASSERT_TRUE(dxftest::read_text(dxf_file(v2000(), "", "0\nBLOCK\n2\n*D1\n70\n1\n10\n0\n20\n0\n0\nENDBLK\n",
                                                "0\nINSERT\n2\n*D1\n66\n1\n0\nATTRIB\n2\nTAG\n1\nv\n0\nSEQEND\n"),
                                       &d, &msg))
            << msg;
        // The attribute and the SEQEND follow the INSERT as entries of their own in the drawing's
        // list.
        ASSERT_EQ(d.entities.count, 3u);
        EXPECT_EQ(d.entities.items[0].type, ENTITY_INSERT);
        EXPECT_STREQ(d.entities.items[0].name, "*D1");
        EXPECT_EQ(d.entities.items[1].type, ENTITY_ATTRIB);
        EXPECT_STREQ(d.entities.items[1].name, "TAG");
        EXPECT_STREQ(d.entities.items[1].text, "v");
        EXPECT_EQ(d.entities.items[2].type, ENTITY_PROXY);
        drawing_free(&d);
    }
    // The same entities without the INSERT, so that the file reads and each one can be checked.
    Read ok("",
            "0\nSPLINE\n71\n3\n" + knots8 + ctrl + "0\nSPLINE\n71\n3\n" + knots7 + ctrl + fit + "0\nSPLINE\n71\n3\n" +
                knots7 + ctrl + "11\n1\n21\n1\n" +
                "0\nWIPEOUT\n10\n0\n20\n0\n11\n1\n21\n0\n12\n0\n22\n1\n71\n1\n14\n-0.5\n24\n-0.5\n14\n9.5\n24\n-4.5\n"
                "0\nWIPEOUT\n11\n1\n22\n1\n14\n0\n24\n0\n14\n0\n24\n0\n14\n4\n24\n0\n14\n4\n24\n-4\n"
                "0\nDIMENSION\n2\n*D1\n70\n2\n10\n0\n20\n0\n");
    ASSERT_TRUE(ok.ok) << ok.msg;
    ASSERT_EQ(ok.d.entities.count, 5u); // the spline without NURBS data or fit points is skipped
    EXPECT_NE(ok.msg.find("1 unsupported records were skipped"), std::string::npos) << ok.msg;
    const EntityList &nurbs = ok.e(0).preserved->owned_entities;
    ASSERT_EQ(nurbs.count, 1u);
    // The single knot span is drawn in 24 steps, which takes 25 points; the last one is the final
    // control point at x = 3.
    EXPECT_EQ(nurbs.items[0].vertex_count, 25u);
    EXPECT_NEAR(nurbs.items[0].vertices[24].x, 3, 1e-12);
    EXPECT_EQ(ok.e(0).vertex_count, 4u); // control points
    // Three fit points make two segments of 24 steps each: 2 * 24 + 1 = 49.
    EXPECT_EQ(ok.e(1).preserved->owned_entities.items[0].vertex_count, 49u); // two fit segments
    const EntityRecord &w = ok.e(2);
    ASSERT_EQ(w.vertex_count, 4u); // rectangle from two corners
    // Clip points are offset by half a unit and their y runs downwards: x = 9.5 + 0.5 = 10, and y
    // = 0.5 + 4.5 = 5.
    EXPECT_NEAR(w.vertices[1].x, 10, 1e-12);
    EXPECT_NEAR(w.vertices[2].y, 5, 1e-12);
    EXPECT_EQ(ok.e(3).vertex_count, 3u); // the repeated corner is dropped
    const EntityRecord &dim = ok.e(4);
    // Unlike the INSERT, a DIMENSION naming a block that is not defined does not fail the reading;
    // it becomes a proxy that owns one entity with the block's name.
    ASSERT_EQ(dim.type, ENTITY_PROXY);
    ASSERT_EQ(dim.preserved->owned_entities.count, 1u);
    EXPECT_STREQ(dim.preserved->owned_entities.items[0].name, "*D1");
}

TEST(DxfReadEntities, SymbolTables)
{
    std::string dashes33;
    for (int i = 0; i < 33; ++i)
        dashes33 += "49\n0.5\n";
    std::string tables =
        "0\nTABLE\n2\nVPORT\n0\nVPORT\n2\n*ACTIVE\n12\n0\n22\n0\n16\n0\n26\n0\n36\n1\n40\n0\n41\n1\n"
        "0\nVPORT\n2\n*Active\n12\n5\n22\n6\n16\n0\n26\n0\n36\n1\n17\n1\n27\n1\n37\n0\n40\n20\n41\n1.5\n51\n0\n0\nENDTAB\n"
        "0\nTABLE\n2\nLTYPE\n0\nLTYPE\n2\nLONG\n" + dashes33 + "0\nLTYPE\n2\nSHAPED\n49\n1\n74\n2\n0\nLTYPE\n2\nZERO\n49\n0\n49\n0\n"
        "0\nLTYPE\n2\nCONTINUOUS\n3\nSolid\n0\nLTYPE\n2\nMINE\n49\n1\n49\n-0.5\n0\nENDTAB\n"
        "0\nTABLE\n2\nLAYER\n0\nLAYER\n2\n0\n62\n-5\n1001\nZELPA_RENDER\n1040\n0.2\n1040\n0.8\n1040\n0\n1040\n0\n1040\n1\n"
        "0\nLAYER\n2\ndefpoints\n62\n7\n0\nENDTAB\n"
        "0\nTABLE\n2\nSTYLE\n0\nSTYLE\n2\nKV_DIM_STANDARD\n3\ntxt.shx\n0\nSTYLE\n2\nNOTES\n3\nC:\\Fonts\\ROMANS.SHX\n40\n3\n"
        "0\nSTYLE\n2\nWIDE\n3\nArialBlack.ttf\n0\nENDTAB\n"
        "0\nTABLE\n2\nDIMSTYLE\n0\nDIMSTYLE\n105\n30\n2\nLIM\n72\n1\n71\n1\n178\n-3\n146\n12\n342\n40\n"
        "0\nDIMSTYLE\n105\n31\n2\nTICKS\n142\n0.18\n342\n40\n0\nDIMSTYLE\n105\n32\n2\nNONE\n"
        "0\nDIMSTYLE\n105\n33\n2\nLOST\n342\n99\n0\nENDTAB\n"
        "0\nTABLE\n2\nBLOCK_RECORD\n0\nBLOCK_RECORD\n5\n40\n2\n_DOT\n0\nENDTAB\n";
    Read r(tables, "0\nLINE\n");
    ASSERT_TRUE(r.ok) << r.msg;
    const Drawing &d = r.d;
    ASSERT_TRUE(d.saved_view.valid); // the first *ACTIVE has no height; the second sets the view
    // The view centre (5, 6) is added to the view target (1, 1).
    EXPECT_NEAR(d.saved_view.target.x, 6, 1e-12);
    EXPECT_NEAR(d.saved_view.target.y, 7, 1e-12);
    EXPECT_EQ(d.saved_view.height, 20);
    // Linetypes with 33 dashes, with a group 74 element or with only zero lengths are left out
    // without failing the file; a lookup then gives a negative index.
    EXPECT_LT(linetype_lookup(&d, "LONG"), 0);
    EXPECT_LT(linetype_lookup(&d, "SHAPED"), 0);
    EXPECT_LT(linetype_lookup(&d, "ZERO"), 0);
    int32_t mine = linetype_lookup(&d, "MINE");
    ASSERT_GE(mine, 0);
    EXPECT_EQ(d.linetypes[mine].dash_count, 2);
    EXPECT_STREQ(d.linetypes[linetype_lookup(&d, "CONTINUOUS")].description, "Solid");
    // A negative layer colour means the layer is off: -5 gives colour 5 and on = 0.
    EXPECT_EQ(d.layers[0].colour, 5);
    EXPECT_EQ(d.layers[0].on, 0);
    // The five numbers under ZELPA_RENDER on layer 0 are read in order as ambient 0.2, diffuse 0.8
    // and the light direction (0, 0, 1).
    EXPECT_EQ(d.ambient, 0.2);
    EXPECT_EQ(d.diffuse, 0.8);
    EXPECT_EQ(d.light_direction.z, 1);
    // The record spells the name in small letters and has no plot flag; the layer is found
    // regardless of case and set not to plot by its name.
    EXPECT_EQ(d.layers[layer_lookup(&d, "DEFPOINTS")].no_plot, 1);
    EXPECT_LT(style_lookup(&d, "KV_DIM_STANDARD", false), 0);
    int32_t notes = style_lookup(&d, "NOTES", false);
    ASSERT_GE(notes, 0);
    // Folder, case and extension of the font do not matter: C:\Fonts\ROMANS.SHX maps to
    // RomanS.cxf. A font without a match, as in WIDE, falls back to Standard.cxf.
    EXPECT_STREQ(d.text_styles[notes].font_file, "RomanS.cxf");
    EXPECT_EQ(d.text_styles[notes].text_height, 3);
    EXPECT_STREQ(d.text_styles[style_lookup(&d, "WIDE", false)].font_file, "Standard.cxf");
    const StyleRecord &lim = d.dim_styles[style_lookup(&d, "LIM", true)];
    // LIM sets both limits and tolerances, and limits win. Its text colour -3 and tolerance factor
    // 12 are not taken over; 256 and 0.65 stand instead.
    EXPECT_EQ(lim.limits, 1);
    EXPECT_EQ(lim.tolerances, 0);
    EXPECT_EQ(lim.text_colour, 256);
    EXPECT_EQ(lim.tol_text_factor, 0.65);
    // Handle 40 belongs to _DOT in the BLOCK_RECORD table, which comes after the styles, so arrow
    // handles can be resolved only once that table is read. In TICKS the tick size 0.18 overrides
    // the same handle. A style without a handle gets the closed filled arrow, and handle 99, which
    // matches no record, gives the open one.
    EXPECT_EQ(lim.arrow_kind, DIM_ARROW_DOT_FILLED);
    EXPECT_EQ(d.dim_styles[style_lookup(&d, "TICKS", true)].arrow_kind, DIM_ARROW_TICK);
    EXPECT_EQ(d.dim_styles[style_lookup(&d, "NONE", true)].arrow_kind, DIM_ARROW_CLOSED_FILLED);
    EXPECT_EQ(d.dim_styles[style_lookup(&d, "LOST", true)].arrow_kind, DIM_ARROW_OPEN);
}

// The seven 1070 values are taken by position: the second is the angle unit, the third its
// decimals, the fourth the suppressed first dimension line, the sixth the leader arrow and the
// seventh the arc symbol.
TEST(DxfReadEntities, ZelpaDimStyleBlockOnlyInOldFiles)
{
    std::string block = "1001\nZELPA_DXF_STYLE\n1070\n1\n1070\n2\n1070\n3\n1070\n1\n1070\n0\n1070\n4\n1070\n1\n";
    std::string bad = "1001\nZELPA_DXF_STYLE\n1070\n9\n1070\n2\n1070\n3\n1070\n1\n1070\n0\n1070\n4\n1070\n1\n";
    auto tables = [](const std::string &x) {
        return "0\nTABLE\n2\nDIMSTYLE\n0\nDIMSTYLE\n2\nZ\n" + x + "0\nENDTAB\n";
    };
    Read r14(tables(block), "0\nLINE\n", "9\n$ACADVER\n1\nAC1014\n");
    ASSERT_TRUE(r14.ok) << r14.msg;
    const StyleRecord &z = r14.d.dim_styles[style_lookup(&r14.d, "Z", true)];
    EXPECT_EQ(z.angle_unit, 2);
    EXPECT_EQ(z.angle_decimals, 3);
    EXPECT_EQ(z.suppress_dimline1, 1);
    EXPECT_EQ(z.leader_arrow_kind, DIM_ARROW_DOT_FILLED);
    EXPECT_EQ(z.arc_symbol, 1);
    Read bad14(tables(bad), "0\nLINE\n", "9\n$ACADVER\n1\nAC1014\n");
    // Only the first value differs, 9 instead of 1, yet the angle unit of 2 is not applied: the
    // block is refused as a whole.
    EXPECT_EQ(bad14.d.dim_styles[style_lookup(&bad14.d, "Z", true)].angle_unit, 0);
    // The valid block in an AC1015 file changes nothing, so the angle unit stays 0.
    Read r2000(tables(block), "0\nLINE\n");
    EXPECT_EQ(r2000.d.dim_styles[style_lookup(&r2000.d, "Z", true)].angle_unit, 0);
}

// A LINE spelling out thickness and model space at 0 (as converted files do) keeps no groups,
// like one without them; any other value of either keeps them.
TEST(DxfReadEntities, LinesWithDefaultThicknessAndSpaceKeepNoGroups)
{
    const std::string line = "0\nLINE\n5\n2A\n8\n0\n10\n1\n20\n2\n30\n0\n11\n3\n21\n4\n31\n0\n";
    struct Case {
        const char *groups;
        bool kept;
    } cases[] = {
        {"", false},
        {"39\n0\n67\n0\n", false},
        {"67\n0\n39\n0.0\n", false},
        {"39\n2.5\n", true},
        {"67\n1\n", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.groups);
        Read r("", line + c.groups);
        ASSERT_TRUE(r.ok) << r.msg;
        // With group 67 set to 1 the line belongs to paper space, so the model space list is empty
        // and the line is looked for in the first block.
        const EntityList &list = r.d.entities.count ? r.d.entities : r.d.blocks[0].entities;
        ASSERT_EQ(list.count, 1u);
        const EntityRecord &e = list.items[0];
        // The number decides and not its spelling or place: "0.0" counts as 0, and the two groups
        // may come in either order.
        EXPECT_EQ(e.preserved != nullptr, c.kept);
        // The handle, hexadecimal 2A, is kept in the entity itself, so it survives even when no
        // groups are preserved.
        EXPECT_EQ(e.dxf_handle, 0x2Au);
        EXPECT_EQ(e.p1.x, 3);
        EXPECT_EQ(e.p1.y, 4);
    }
}
