// Kept DXF records: group lists, table handles, kept-group transforms, extension-dictionary copies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/drawing.h"
#include "model/entity_transform.h"
#include "model/kept_records.h"
#include "model/memory.h"

namespace {

// The record is returned by value together with the storage its groups have grown, so the receiver
// must release it. The tests pass it straight to drawing_append_kept and then free just the
// drawing.
KeptRecord kept(const char *section, const char *table, std::initializer_list<std::pair<int, const char *>> groups)
{
    // Every field starts at zero, which gives the pushes below a valid empty group list and leaves
    // no stray bytes in the fields not set here.
    KeptRecord r{};
    str_copy_bounded(r.section, sizeof r.section, section);
    str_copy_bounded(r.table, sizeof r.table, table);
    for (auto &g : groups)
        dxf_groups_push(&r.groups, g.first, g.second);
    return r;
}

std::string value_of(const DxfGroupList *list, int code, int nth = 0)
{
    // nth drops only on a code match, because && skips the right side otherwise. With codes 330,
    // 1005, 330 and nth = 1, the first 330 lowers nth to 0, 1005 leaves it alone, and the second
    // 330 is returned.
    for (uint64_t i = 0; i < list->count; ++i)
        if (list->items[i].code == code && nth-- == 0)
            return list->items[i].value;
    return "<none>";
}

} // namespace

TEST(KeptRecords, GroupListBasics)
{
    DxfGroupList l{};
    // A lookup in a list that was never filled must answer the caller's fallback.
    EXPECT_STREQ(dxf_groups_find(&l, 8, "dflt"), "dflt");
    dxf_groups_push(&l, 8, "WALLS");
    dxf_groups_push(&l, 40, "1");
    // The second argument is a position, not a group code: position 1 is the group with code 40.
    // The sum is 0.30000000000000004 as a double, so the expected "0.3" shows that reals are
    // written with fewer digits than a full round trip needs.
    dxf_group_set_real(&l, 1, 0.1 + 0.2);
    EXPECT_STREQ(l.items[1].value, "0.3");
    // Handles are written as upper-case hexadecimal without a prefix or leading zeros.
    dxf_group_set_handle(&l, 1, 0x3ffa);
    EXPECT_STREQ(l.items[1].value, "3FFA");
    DxfGroupList c = dxf_groups_clone(&l);
    // The addresses must differ, because both lists are freed separately below.
    EXPECT_NE(c.items[0].value, l.items[0].value);
    EXPECT_STREQ(dxf_groups_find(&c, 8, ""), "WALLS");
    dxf_groups_free(&l);
    dxf_groups_free(&c);
    EXPECT_EQ(l.count, 0u);
    // Parsing accepts both letter cases and stops at the first character that is not a hexadecimal
    // digit: 1 and a give 0x1A, and Z ends the number.
    EXPECT_EQ(dxf_handle_parse("1aZ"), 0x1Au);
}

// Texts live in the list's own storage: earlier texts stay in place while the list grows,
// replacements longer or shorter than the old text, inserts and erases keep every other text,
// and a clone outlives its source.
TEST(KeptRecords, GroupTextsStayValidThroughEdits)
{
    DxfGroupList l{};
    std::string long_text(70000, 'x');  // larger than any storage block grown by pushes
    dxf_groups_push(&l, 1, "first");
    // This address is compared again after thousands of pushes, so a list that moved its texts
    // while growing would fail even if the characters were still right.
    const char *first = l.items[0].value;
    // Position 0 is already taken, so the text of number i lands at position i + 1; that is why
    // position 4999 holds "4998". The codes cycle through 10, 11 and 12.
    for (int i = 0; i < 5000; ++i)
        dxf_groups_push(&l, 10 + i % 3, std::to_string(i).c_str());
    dxf_groups_push(&l, 3, long_text.c_str());
    // A null text is stored as an empty one, so readers of value need no null check. This is the
    // last of 5003 groups, at position 5002.
    dxf_groups_push(&l, 4, nullptr);
    EXPECT_EQ(l.items[0].value, first);
    EXPECT_STREQ(first, "first");
    EXPECT_STREQ(l.items[4999].value, "4998");
    EXPECT_EQ(std::string(l.items[5001].value), long_text);
    EXPECT_STREQ(l.items[5002].value, "");

    dxf_groups_set(&l, 1, "a much longer text than before");
    dxf_groups_set(&l, 2, "");
    // The source is the "3" at position 4. The next line replaces position 4, yet position 3 must
    // still read "3", so the set has to copy the characters rather than share them.
    dxf_groups_set(&l, 3, l.items[4].value);  // from another group of the same list
    // The repeating fraction shows the precision limit: fifteen significant digits, then the text
    // ends.
    dxf_group_set_real(&l, 4, -1.0 / 3.0);
    // The handle needs 40 bits, so any step through a 32-bit integer would lose its upper digits.
    dxf_group_set_handle(&l, 5, 0xABCDEF0123ull);
    EXPECT_STREQ(l.items[1].value, "a much longer text than before");
    EXPECT_STREQ(l.items[2].value, "");
    EXPECT_STREQ(l.items[3].value, "3");
    EXPECT_STREQ(l.items[4].value, "-0.333333333333333");
    EXPECT_STREQ(l.items[5].value, "ABCDEF0123");

    dxf_groups_insert(&l, 0, 0, "LINE");
    // Inserting at a position equal to count is allowed and appends.
    dxf_groups_insert(&l, l.count, 999, "end");
    // Removes three groups starting at position 2. After the insert at the front, those are the
    // long replacement, the empty text and "3", so the real written at old position 4 moves to
    // position 2. The count goes 5003 + 2 - 3 = 5002.
    dxf_groups_erase(&l, 2, 3);
    ASSERT_EQ(l.count, 5002u);
    EXPECT_STREQ(l.items[0].value, "LINE");
    EXPECT_STREQ(l.items[1].value, "first");
    EXPECT_STREQ(l.items[2].value, "-0.333333333333333");
    // This group was pushed with i = 4, so its code is 10 + 4 % 3 = 11. Codes must move along with
    // their texts.
    EXPECT_EQ(l.items[3].code, 11);
    EXPECT_STREQ(l.items[5001].value, "end");

    DxfGroupList c = dxf_groups_clone(&l);
    dxf_groups_free(&l);
    ASSERT_EQ(c.count, 5002u);
    EXPECT_STREQ(c.items[1].value, "first");
    // The long text was pushed at position 5001; one insert before it and three erased groups
    // bring it to 4999.
    EXPECT_EQ(std::string(c.items[4999].value), long_text);
    // The source is already freed here, so the clone must be able to grow on storage of its own.
    dxf_groups_push(&c, 5, "after clone");
    EXPECT_STREQ(c.items[3].value, "ABCDEF0123");
    EXPECT_STREQ(c.items[c.count - 1].value, "after clone");
    dxf_groups_free(&c);
    EXPECT_EQ(c.items, nullptr);
}

TEST(KeptRecords, TableHandleOfDimstyleUses105)
{
    Drawing d;
    drawing_init(&d);
    // The record carries both a group 5 and a group 105. Taking the handle from group 5, as for
    // the LAYER record, would give 0xAA instead of 0x27.
    drawing_append_kept(&d, kept("TABLES", "DIMSTYLE", {{0, "DIMSTYLE"}, {5, "AA"}, {105, "27"}, {2, "STANDARD"}}));
    drawing_append_kept(&d, kept("TABLES", "LAYER", {{0, "LAYER"}, {5, "10"}, {2, "Walls"}}));
    // Names are matched without regard to case, and 0 means that no entry was found.
    EXPECT_EQ(kept_table_handle(&d, "DIMSTYLE", "DIMSTYLE", "standard"), 0x27u);
    EXPECT_EQ(kept_table_handle(&d, "LAYER", "LAYER", "WALLS"), 0x10u);
    EXPECT_EQ(kept_table_handle(&d, "LAYER", "LAYER", "none"), 0u);
    EXPECT_EQ(kept_record_handle(&d.kept_records[0]), 0x27u);
    drawing_free(&d);
}

TEST(KeptRecords, VerbatimSplineTransformMovesPointsAndTurnsTangents)
{
    EntityRecord s = entity_init(ENTITY_SPLINE, 0);
    s.preserved = preserved_new("SPLINE");
    s.preserved->verbatim = 1;
    const std::pair<int, const char *> groups[] = {
        {0, "SPLINE"}, {10, "1"}, {20, "2"}, {30, "0"}, {11, "3"}, {21, "4"}, {31, "0"},
        {12, "1"}, {22, "0"}, {32, "0"}, {13, "0"}, {23, "1"}, {33, "0"}, {40, "2"}};
    for (auto &g : groups)
        dxf_groups_push(&s.preserved->groups, g.first, g.second);
    // Scales by 2, does not turn, then shifts by 10 along x. A point maps to (2x + 10, 2y), so (1,
    // 2) becomes (12, 4) and (3, 4) becomes (16, 8). Directions must skip the shift, so (1, 0)
    // becomes (2, 0).
    Xform t = xform_insert_2d(2, 2, 0, Vec3{10, 0, 0}, Vec3{0, 0, 0});
    EntityRecord c = entity_clone_transformed(&s, t);
    const DxfGroupList *g = &c.preserved->groups;
    EXPECT_EQ(value_of(g, 10), "12");
    EXPECT_EQ(value_of(g, 20), "4");
    EXPECT_EQ(value_of(g, 11), "16");
    EXPECT_EQ(value_of(g, 21), "8");
    EXPECT_EQ(value_of(g, 12), "2");  // tangent scaled, not moved
    EXPECT_EQ(value_of(g, 23), "2");
    EXPECT_EQ(value_of(g, 40), "2");  // knots untouched
    entity_destroy(&c);

    // A grip edit writes vertices back into groups 10/20/30.
    entity_set_vertex_count(&s, 1);
    // The record holds a single 10/20/30 triple, so one vertex is enough to fill it.
    s.vertices[0] = Vertex4{7, 8, 9, 0};
    preserved_sync_points(&s);
    EXPECT_EQ(value_of(&s.preserved->groups, 10), "7");
    EXPECT_EQ(value_of(&s.preserved->groups, 30), "9");
    entity_destroy(&s);

    // A polyline takes the other path: the clone loses its verbatim flag and the kept text stays
    // at "1", although the transform would carry x = 1 to 12. Code that reads the groups of such a
    // clone must look at the flag first.
    EntityRecord lw = entity_init(ENTITY_POLYLINE, 0);
    lw.preserved = preserved_new("LWPOLYLINE");
    lw.preserved->verbatim = 1;
    dxf_groups_push(&lw.preserved->groups, 10, "1");
    c = entity_clone_transformed(&lw, t);
    EXPECT_EQ(c.preserved->verbatim, 0);
    EXPECT_EQ(value_of(&c.preserved->groups, 10), "1");
    entity_destroy(&c);
    entity_destroy(&lw);
}

TEST(KeptRecords, XdictionaryCloneCopiesOwnedObjects)
{
    // largest is the handle of a LAYER record, and expected is the first new handle. With "2A"
    // every handle in the drawing lies below 0x100, and numbering starts at 0x100. With "3FF" it
    // starts one past the largest, at 0x400.
    struct Case {
        const char *largest;
        uint64_t expected;
    } cases[] = {{"2A", 0x100}, {"3FF", 0x400}};
    for (const Case &k : cases) {
        Drawing d;
        drawing_init(&d);
        // The chain under test runs downwards by 360, from entity 40 to dictionary 50 to XRECORD
        // 51, and back up by 330. Both directions must be renumbered in the copy.
        drawing_append_kept(&d, kept("OBJECTS", "", {{0, "DICTIONARY"}, {5, "50"}, {330, "40"}, {3, "DATA"}, {360, "51"}}));
        drawing_append_kept(&d, kept("OBJECTS", "", {{0, "XRECORD"}, {5, "51"}, {330, "50"}, {1, "payload"}}));
        drawing_append_kept(&d, kept("TABLES", "LAYER", {{0, "LAYER"}, {5, k.largest}, {2, "L"}}));
        EntityRecord e = entity_init(ENTITY_LINE, 0);
        e.preserved = preserved_new("LINE");
        e.dxf_handle = 0x40;
        const std::pair<int, const char *> groups[] = {
            {0, "LINE"}, {5, "40"}, {102, "{ACAD_XDICTIONARY"}, {360, "50"}, {102, "}"}, {8, "0"}};
        for (auto &g : groups)
            dxf_groups_push(&e.preserved->groups, g.first, g.second);
        EntityRecord copy = entity_clone(&e);
        entity_list_append(&d.entities, e);
        // The pointer is taken from the last append, since a further append could move the
        // records. The list now holds both entities, so drawing_free releases them and neither e
        // nor copy is destroyed here.
        EntityRecord *placed = entity_list_append(&d.entities, copy);
        xdictionary_clone(&d, &d, placed);
        uint64_t a = k.expected;
        ASSERT_EQ(placed->dxf_handle, a) << k.largest;
        // Three records were there before, and copies of the dictionary and the XRECORD follow at
        // positions 3 and 4. The LAYER record is not duplicated.
        ASSERT_EQ(d.kept_count, 5u);
        char h[32];
        // The cast makes the argument match %llX on platforms where uint64_t is unsigned long. New
        // handles run in order: a for the entity, a + 1 for the dictionary, a + 2 for the XRECORD.
        snprintf(h, sizeof h, "%llX", (unsigned long long)a);
        EXPECT_EQ(value_of(&placed->preserved->groups, 5), h);
        snprintf(h, sizeof h, "%llX", (unsigned long long)(a + 1));
        EXPECT_EQ(value_of(&placed->preserved->groups, 360), h);
        const KeptRecord *dict = &d.kept_records[3];
        const KeptRecord *xrec = &d.kept_records[4];
        EXPECT_EQ(value_of(&dict->groups, 0), "DICTIONARY");
        // h still holds a + 1 from the entity's 360 check, so this also proves that the entity
        // points at the copied dictionary.
        EXPECT_EQ(value_of(&dict->groups, 5), h);
        snprintf(h, sizeof h, "%llX", (unsigned long long)a);
        EXPECT_EQ(value_of(&dict->groups, 330), h);
        snprintf(h, sizeof h, "%llX", (unsigned long long)(a + 2));
        EXPECT_EQ(value_of(&dict->groups, 360), h);
        // h is a + 2 here, the same text the dictionary's 360 was just compared with.
        EXPECT_EQ(value_of(&xrec->groups, 5), h);
        snprintf(h, sizeof h, "%llX", (unsigned long long)(a + 1));
        EXPECT_EQ(value_of(&xrec->groups, 330), h);
        EXPECT_EQ(value_of(&xrec->groups, 1), "payload");
        // The source entity and objects keep their handles.
        EXPECT_EQ(value_of(&d.entities.items[0].preserved->groups, 360), "50");
        EXPECT_EQ(value_of(&d.kept_records[0].groups, 5), "50");
        drawing_free(&d);
    }
}

TEST(KeptRecords, RemapOwner)
{
    EntityRecord e = entity_init(ENTITY_LINE, 0);
    e.preserved = preserved_new("LINE");
    dxf_groups_push(&e.preserved->groups, 330, "1F");
    dxf_groups_push(&e.preserved->groups, 1005, "1f");
    dxf_groups_push(&e.preserved->groups, 330, "20");
    // Handles are compared as numbers, so "1F" and "1f" both match 0x1F, in group 330 as well as
    // in 1005. The unrelated 330 with "20" must stay as it is.
    preserved_remap_owner(&e, 0x1F, 0xABC);
    EXPECT_EQ(value_of(&e.preserved->groups, 330, 0), "ABC");
    EXPECT_EQ(value_of(&e.preserved->groups, 1005), "ABC");
    EXPECT_EQ(value_of(&e.preserved->groups, 330, 1), "20");
    entity_destroy(&e);
}

TEST(KeptRecords, XdictionaryFollowsOnlyOwnedSoftReferences)
{
    Drawing d;
    drawing_init(&d);
    // The dictionary names two objects by 350: one it owns (330 = dictionary), one it does not.
    drawing_append_kept(&d, kept("OBJECTS", "", {{0, "DICTIONARY"}, {5, "60"}, {330, "10"}, {350, "61"}, {350, "62"}}));
    drawing_append_kept(&d, kept("OBJECTS", "", {{0, "XRECORD"}, {5, "61"}, {330, "60"}}));
    drawing_append_kept(&d, kept("OBJECTS", "", {{0, "XRECORD"}, {5, "62"}, {330, "99"}}));
    EntityRecord e = entity_init(ENTITY_LINE, 0);
    e.preserved = preserved_new("LINE");
    e.dxf_handle = 0x10;
    dxf_groups_push(&e.preserved->groups, 102, "{ACAD_XDICTIONARY");
    dxf_groups_push(&e.preserved->groups, 360, "60");
    dxf_groups_push(&e.preserved->groups, 102, "}");
    dxf_groups_push(&e.preserved->groups, 360, "62");  // outside the brace group: not followed
    EntityRecord *placed = entity_list_append(&d.entities, e);
    xdictionary_clone(&d, &d, placed);
    ASSERT_EQ(d.kept_count, 5u);  // dictionary and the owned XRECORD
    // The largest handle in the drawing is 0x62, and the 99 is merely referred to. The entity gets
    // 0x100, the dictionary 0x101 and the owned XRECORD 0x102.
    EXPECT_EQ(placed->dxf_handle, 0x100u);
    EXPECT_EQ(value_of(&d.kept_records[3].groups, 350, 0), "102");
    // Object 62 names 99 as its owner, so it is not copied, and the dictionary's copy goes on
    // referring to the original.
    EXPECT_EQ(value_of(&d.kept_records[3].groups, 350, 1), "62");
    EXPECT_EQ(value_of(&d.kept_records[4].groups, 5), "102");
    EXPECT_EQ(value_of(&placed->preserved->groups, 360, 1), "62");

    EntityRecord plain = entity_init(ENTITY_LINE, 0);
    xdictionary_clone(&d, &d, &plain);  // no kept record: nothing happens
    EXPECT_EQ(d.kept_count, 5u);
    drawing_free(&d);
}

TEST(KeptRecords, TransformOfSubEntitiesAndTextGroups)
{
    EntityRecord m = entity_init(ENTITY_MTEXT, 0);
    m.preserved = preserved_new("MTEXT");
    m.preserved->verbatim = 1;
    const std::pair<int, const char *> groups[] = {
        {0, "MTEXT"}, {10, "1"}, {20, "0"}, {40, "2.5"}, {41, "10"}, {11, "0"}, {21, "3"}};
    for (auto &g : groups)
        dxf_groups_push(&m.preserved->groups, g.first, g.second);
    EntityRecord line = entity_init(ENTITY_TEXT, 0);
    line.text_height = 1;
    entity_list_append(&m.preserved->owned_entities, line);
    // A quarter turn with doubled size maps (x, y) to (-2y, 2x), so the point (1, 0) lands on (0,
    // 2).
    Xform t = xform_insert_2d(2, 2, 90, Vec3{0, 0, 0}, Vec3{0, 0, 0});
    // Works in place on m, unlike entity_clone_transformed, which returns a new record.
    preserved_transform(&m, &t);
    const DxfGroupList *g = &m.preserved->groups;
    // For MTEXT groups 40 and 41 are lengths and grow with the scale, from 2.5 to 5 and from 10 to
    // 20. The same code 40 in a spline is a knot and must not change, so the entity kind decides
    // what a code means.
    EXPECT_EQ(value_of(g, 40), "5");
    EXPECT_EQ(value_of(g, 41), "20");
    EXPECT_EQ(value_of(g, 20), "2");   // the point (1, 0) turned and doubled
    EXPECT_EQ(value_of(g, 11), "-1");  // the direction (0, 3) turned and made unit length
    // Compared with a tolerance, because the cosine of 90 degrees computed in radians is not
    // exactly zero.
    EXPECT_NEAR(strtod(value_of(g, 21).c_str(), nullptr), 0, 1e-12);
    const EntityRecord *sub = &m.preserved->owned_entities.items[0];
    // Entities owned by the preserved record must follow the same transform: height 1 becomes 2,
    // and the rotation, held in degrees, goes from 0 to 90.
    EXPECT_DOUBLE_EQ(sub->text_height, 2);
    EXPECT_NEAR(sub->rotation, 90, 1e-12);
    entity_destroy(&m);
}
