/*
 * Checks how a MaterialRecord is written to a list of DXF groups, read back and validated.
 * material_to_xdata appends groups for a present and valid record, and material_from_xdata finds
 * them again by application name and fills a record only when the whole set is sound. The tests
 * cover an exact round trip, the splitting of long texture paths, and the refusal of altered
 * groups. Group lists own their memory and are freed before reuse.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "model/material.h"
#include "model/memory.h"

namespace {

// Values such as 1/3, 1e-300 and 33.333333333333336 survive the trip through text only if the
// reals are written with enough digits, which the exact comparison later depends on.
MaterialRecord sample() {
    MaterialRecord m = material_default();
    m.present = 1;
    str_copy_bounded(m.name, sizeof m.name, "Brick");
    m.scale_u = 0.1;
    m.scale_v = 1.0 / 3.0;
    m.offset_u = -2.5;
    m.offset_v = 1e-300;
    m.rotation = 33.333333333333336;
    m.opacity = 0.7;
    m.colour = 0xA0522D;
    m.mapping_mode = 2;
    return m;
}

// Pieces come back in list order, so for code 1000 the name is first and the path pieces follow.
std::vector<std::string> texts(const DxfGroupList &g, int32_t code) {
    std::vector<std::string> out;
    for (uint64_t i = 0; i < g.count; i++)
        if (g.items[i].code == code) out.push_back(g.items[i].value);
    return out;
}

TEST(Material, WritesTheGroupLayoutAndReadsItBackExactly) {
    MaterialRecord m = sample();
    std::string path(500, 'p');
    str_copy_bounded(m.texture_path, sizeof m.texture_path, path.c_str());
    DxfGroupList g{};
    material_to_xdata(&m, &g);
    // After the application name come version, colour, mapping mode, name and six reals, then the
    // 500-byte path as three pieces of 240, 240 and 20 bytes.
    const int32_t codes[] = {1001, 1070, 1071, 1070, 1000, 1040, 1040, 1040, 1040, 1040, 1040, 1000, 1000, 1000};
    ASSERT_EQ(g.count, sizeof codes / sizeof codes[0]);
    for (size_t i = 0; i < g.count; i++) EXPECT_EQ(g.items[i].code, codes[i]) << i;
    EXPECT_STREQ(g.items[0].value, "ZELPA_MATERIAL");
    EXPECT_STREQ(g.items[1].value, "1");
    // The colour is written in decimal: 0xA0522D is 160 * 65536 + 82 * 256 + 45 = 10506797.
    EXPECT_STREQ(g.items[2].value, "10506797");
    EXPECT_STREQ(g.items[3].value, "2");
    std::vector<std::string> pieces = texts(g, 1000);
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0], "Brick");
    EXPECT_EQ(pieces[1].size(), 240u);
    EXPECT_EQ(pieces[2].size(), 240u);
    EXPECT_EQ(pieces[3].size(), 20u);

    MaterialRecord back = material_default();
    ASSERT_TRUE(material_from_xdata(&back, &g));
    // The comparison is byte for byte, so it also covers the unused tails of the text arrays.
    EXPECT_EQ(memcmp(&back, &m, sizeof m), 0);
    dxf_groups_free(&g);
}

TEST(Material, PathPiecesNeverSplitACharacter) {
    // A cut at 240 bytes would fall inside the two-byte character. The first piece therefore stops
    // at 239, and the second holds 2 + 10 = 12 bytes.
    MaterialRecord m = sample();
    std::string path(239, 'a');
    path += "\u00E9";  // bytes 240 and 241
    path += std::string(10, 'b');
    str_copy_bounded(m.texture_path, sizeof m.texture_path, path.c_str());
    DxfGroupList g{};
    material_to_xdata(&m, &g);
    std::vector<std::string> pieces = texts(g, 1000);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[1].size(), 239u);
    EXPECT_EQ(pieces[2], "\u00E9" + std::string(10, 'b'));
    MaterialRecord back = material_default();
    ASSERT_TRUE(material_from_xdata(&back, &g));
    EXPECT_EQ(std::string(back.texture_path), path);
    dxf_groups_free(&g);

    // A full 2,047-byte path round-trips; an empty one writes no piece.
    std::string longest(2047, 'z');
    str_copy_bounded(m.texture_path, sizeof m.texture_path, longest.c_str());
    // The list is reused after dxf_groups_free, which must leave it empty, since the writer
    // appends; leftovers would spoil the counts.
    material_to_xdata(&m, &g);
    ASSERT_TRUE(material_from_xdata(&back, &g));
    EXPECT_EQ(std::string(back.texture_path), longest);
    dxf_groups_free(&g);
    m.texture_path[0] = 0;
    material_to_xdata(&m, &g);
    // The one remaining text is the name.
    EXPECT_EQ(texts(g, 1000).size(), 1u);
    dxf_groups_free(&g);
}

TEST(Material, RefusesBadValuesAndLeavesTheRecord) {
    MaterialRecord m = sample();
    DxfGroupList good{};
    material_to_xdata(&m, &good);
    // Indices refer to the written layout: 1 is the version, 2 the colour, 3 the mapping mode, 5
    // the first scale and 10 the opacity. The colour 16777216 is 0xFFFFFF + 1, one past the
    // largest allowed.
    struct Case {
        const char *name;
        int index;  // group to replace, -1 to drop the sixth 1040 (index 10)
        const char *text;
    } cases[] = {
        {"version 2", 1, "2"},
        {"mapping mode 4", 3, "4"},
        {"mapping mode not a number", 3, "2x"},
        {"colour too large", 2, "16777216"},
        {"colour negative", 2, "-1"},
        {"scale zero", 5, "0"},
        {"opacity 1.5", 10, "1.5"},
        {"opacity nan", 10, "nan"},
        {"real with junk", 6, "1.0 m"},
        {"empty real", 7, ""},
        {"five reals", -1, nullptr},
    };
    for (const Case &c : cases) {
        DxfGroupList g{};
        for (uint64_t i = 0; i < good.count; i++) {
            if (c.index == -1 && i == 10) continue;
            dxf_groups_push(&g, good.items[i].code, (int)i == c.index ? c.text : good.items[i].value);
        }
        MaterialRecord keep = material_default();
        // This differs from the 0.7 in the groups, so a reader that stored values before finding
        // the fault would be caught by the byte comparison.
        keep.opacity = 0.25;
        MaterialRecord before = keep;
        EXPECT_FALSE(material_from_xdata(&keep, &g)) << c.name;
        EXPECT_EQ(memcmp(&keep, &before, sizeof keep), 0) << c.name;
        dxf_groups_free(&g);
    }
    // A third 1070 and a path over 2,047 bytes are faults too.
    DxfGroupList g = dxf_groups_clone(&good);
    // The layout has two 1070 groups, version and mapping mode, so an extra one makes the set
    // ambiguous and it is refused.
    dxf_groups_push(&g, 1070, "0");
    MaterialRecord keep = material_default();
    EXPECT_FALSE(material_from_xdata(&keep, &g));
    dxf_groups_free(&g);
    g = dxf_groups_clone(&good);
    std::string big(240, 'q');
    // Nine pieces of 240 bytes make 2160, over the limit of 2047, although no single piece is too
    // long.
    for (int i = 0; i < 9; i++) dxf_groups_push(&g, 1000, big.c_str());
    EXPECT_FALSE(material_from_xdata(&keep, &g));
    EXPECT_FALSE(keep.present);
    dxf_groups_free(&g);

    // Other applications around the material are skipped; the scan stops at the next 1001.
    g = DxfGroupList{};
    dxf_groups_push(&g, 1001, "OTHER_APP");
    // Read as part of the material, this 7 would be a wrong version, and the 1040 after LATER_APP
    // would be a seventh real; success shows that neither is counted.
    dxf_groups_push(&g, 1070, "7");
    for (uint64_t i = 0; i < good.count; i++) dxf_groups_push(&g, good.items[i].code, good.items[i].value);
    dxf_groups_push(&g, 1001, "LATER_APP");
    dxf_groups_push(&g, 1040, "5");
    ASSERT_TRUE(material_from_xdata(&keep, &g));
    EXPECT_TRUE(keep.present);
    EXPECT_STREQ(keep.name, "Brick");
    dxf_groups_free(&g);
    dxf_groups_free(&good);
}

TEST(Material, WritesOnlyPresentValidMaterials) {
    DxfGroupList g{};
    MaterialRecord m = material_default();
    material_to_xdata(&m, &g);
    EXPECT_EQ(g.count, 0u);
    m.present = 1;
    // Being present is not enough: an opacity of 2 fails validation and nothing is written.
    m.opacity = 2;
    material_to_xdata(&m, &g);
    EXPECT_EQ(g.count, 0u);
    m = sample();
    // DXF text puts each value on a line of its own, so a line break inside a name would shift the
    // groups that follow.
    str_copy_bounded(m.name, sizeof m.name, "two\nlines");
    EXPECT_FALSE(material_validate(&m));
    material_to_xdata(&m, &g);
    EXPECT_EQ(g.count, 0u);
    MaterialRecord none = material_default();
    // A list holding another application's name alone has no material, so the reader answers false
    // and present stays unset.
    dxf_groups_push(&g, 1001, "ACAD");
    EXPECT_FALSE(material_from_xdata(&none, &g));
    EXPECT_FALSE(none.present);
    dxf_groups_free(&g);

    // Each change applies to a fresh default record. Mode 3 is the highest accepted, as 4 is
    // refused above; a scale of 1e-9 fails although it is positive, while opacity may be exactly
    // 0.
    struct Case {
        const char *name;
        void (*change)(MaterialRecord *);
        bool valid;
    } cases[] = {
        {"defaults", [](MaterialRecord *) {}, true},
        {"tiny scale", [](MaterialRecord *x) { x->scale_u = 1e-9; }, false},
        {"opacity 0", [](MaterialRecord *x) { x->opacity = 0; }, true},
        {"infinite offset", [](MaterialRecord *x) { x->offset_v = INFINITY; }, false},
        {"mode 3", [](MaterialRecord *x) { x->mapping_mode = 3; }, true},
        {"mode -1", [](MaterialRecord *x) { x->mapping_mode = -1; }, false},
        {"carriage return in path", [](MaterialRecord *x) { strcpy(x->texture_path, "a\rb"); }, false},
    };
    for (const Case &c : cases) {
        MaterialRecord x = material_default();
        c.change(&x);
        EXPECT_EQ(material_validate(&x), c.valid) << c.name;
    }
}

}  // namespace
