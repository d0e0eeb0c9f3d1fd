// PURGE, block rename and delete, and layer isolation.
#include <gtest/gtest.h>

#include "cmd_support.h"
#include "model/drawing.h"
#include "model/memory.h"
#include "ops/table_edits.h"
#include "model/kept_records.h"
#include "model/linetypes.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

using cmd_test::Doc;

// These tests change a document's tables and check that everything referring to them follows.
// Purging removes entries that nothing reaches, renumbers the rest, and counts what went;
// references may run through blocks or through kept DXF records linked by handles. Renaming and
// deleting blocks must respect references held inside other blocks. Layer isolation changes layer
// visibility while remembering the state before the first isolation. Several tests also watch the
// undo count and change stamp, since an operation that changes nothing must leave both alone.
TEST(Purge, LayersOnlyUnusedGoAndRenumber)
{
    Doc t;
    Drawing *d = &t.doc->drawing;
    // Nothing is drawn on Defpoints either, yet it must survive the purge that removes OLD.
    layer_ensure(d, "Defpoints", 7);
    const int32_t old = layer_ensure(d, "OLD", 7);
    const int32_t wall = layer_ensure(d, "WALL", 7);
    // OLD has to come before WALL, so that removing it shifts WALL's index. Entities store the
    // index, which is why the line's layer is compared with a fresh lookup afterwards.
    ASSERT_LT(old, wall);
    t.add_line({0, 0, 0}, {1, 0, 0}, wall);
    PurgeResult r{};
    ASSERT_TRUE(drawing_purge(t.doc, kPurgeLayers, &r));
    EXPECT_EQ(r.layers, 1u);
    EXPECT_LT(layer_lookup(d, "OLD"), 0);
    EXPECT_GE(layer_lookup(d, "Defpoints"), 0);
    EXPECT_EQ(d->entities.items[0].layer, layer_lookup(d, "WALL"));
    EXPECT_EQ(t.doc->undo.undo_count, 1);

    // A purge that finds nothing still succeeds, with a count of 0, but adds no undo step and
    // keeps the stamp.
    const uint64_t stamp = d->change_stamp;
    ASSERT_TRUE(drawing_purge(t.doc, kPurgeLayers, &r));
    EXPECT_EQ(r.layers, 0u);
    EXPECT_EQ(t.doc->undo.undo_count, 1);
    EXPECT_EQ(d->change_stamp, stamp);
    // Masks 0 and 32 are refused outright, unlike a valid mask with nothing to remove.
    EXPECT_FALSE(drawing_purge(t.doc, 0, &r));
    EXPECT_FALSE(drawing_purge(t.doc, 32, &r));
}

TEST(Purge, StyleInsideUsedBlockLives)
{
    Doc t;
    Drawing *d = &t.doc->drawing;
    ASSERT_LT(d->text_style_count, kMaxStyles);
    d->text_styles[d->text_style_count] = d->text_styles[0];
    str_copy_bounded(d->text_styles[d->text_style_count].name, kNameSize, "NOTE");
    d->text_style_count++;
    // The style is reached only through a chain: the INSERT uses TAG, whose MTEXT uses NOTE. The
    // purge must follow references into block contents to keep it.
    int32_t b = block_append(d, "TAG", Vec3{0, 0, 0});
    EntityRecord m = entity_init(ENTITY_MTEXT, 0);
    entity_set_style(&m, "NOTE");
    entity_list_append(&d->blocks[b].entities, m);
    EntityRecord ins = entity_init(ENTITY_INSERT, 0);
    entity_set_name(&ins, "TAG");
    entity_list_append(&d->entities, ins);
    PurgeResult r{};
    ASSERT_TRUE(drawing_purge(t.doc, kPurgeTextStyles | kPurgeBlocks, &r));
    EXPECT_EQ(r.text_styles, 0u);
    EXPECT_EQ(r.blocks, 0u);
    d->entities.count = 0;  // the INSERT goes (plain record, nothing owned)
    // Style and block go in the same call, so a style used only inside an unused block being
    // purged does not count as used.
    ASSERT_TRUE(drawing_purge(t.doc, kPurgeTextStyles | kPurgeBlocks, &r));
    EXPECT_EQ(r.text_styles, 1u);
    EXPECT_EQ(r.blocks, 1u);
}

TEST(Blocks, RenameAndDelete)
{
    Doc t;
    Drawing *d = &t.doc->drawing;
    block_append(d, "DOOR", Vec3{0, 0, 0});
    int32_t outer = block_append(d, "FRAME", Vec3{0, 0, 0});
    EntityRecord ins = entity_init(ENTITY_INSERT, 0);
    // The reference is in lower case while the block is DOOR: names match without regard to case.
    entity_set_name(&ins, "door");
    entity_list_append(&d->blocks[outer].entities, ins);
    char msg[128];
    const int32_t undo = t.doc->undo.undo_count;
    // Renaming a block to its own name succeeds without recording an undo step.
    EXPECT_TRUE(doc_block_rename(t.doc, "DOOR", "DOOR", msg, sizeof msg));
    EXPECT_EQ(t.doc->undo.undo_count, undo);
    EXPECT_FALSE(doc_block_rename(t.doc, "DOOR", "DO OR", msg, sizeof msg));
    EXPECT_STREQ(msg, "Enter a valid, unused block name.");
    EXPECT_FALSE(doc_block_rename(t.doc, "DOOR", "frame", msg, sizeof msg));
    EXPECT_STREQ(msg, "Choose an existing block and an unused valid name.");
    // FRAME itself is inserted nowhere, but its reference to DOOR is enough to block the deletion.
    EXPECT_FALSE(doc_block_delete(t.doc, "DOOR", msg, sizeof msg));
    EXPECT_STREQ(msg, "Block is in use; erase or explode its references before deleting.");
    EXPECT_FALSE(doc_block_delete(t.doc, "NONE", msg, sizeof msg));
    EXPECT_STREQ(msg, "Block not found.");
    const uint64_t stamp = t.doc->drawing.change_stamp;
    ASSERT_TRUE(doc_block_rename(t.doc, "DOOR", "GATE", msg, sizeof msg));
    d = &t.doc->drawing;
    // The rename must also reach references stored inside other blocks, or FRAME would point at a
    // name that is gone.
    EXPECT_STREQ(d->blocks[block_lookup(d, "FRAME")].entities.items[0].name, "GATE");
    EXPECT_NE(d->change_stamp, stamp);
    ASSERT_TRUE(doc_block_delete(t.doc, "FRAME", msg, sizeof msg));
    EXPECT_LT(block_lookup(&t.doc->drawing, "FRAME"), 0);
}

TEST(Isolation, SecondIsolationKeepsFirstMemory)
{
    Doc t;
    Drawing *d = &t.doc->drawing;
    const int32_t a = layer_ensure(d, "A", 1), b = layer_ensure(d, "B", 2);
    // B is off before the first isolation, so the remembered state differs between the layers.
    d->layers[b].on = 0;
    const uint64_t stamp = d->change_stamp;
    doc_layer_isolate(t.doc, a);
    EXPECT_NE(d->change_stamp, stamp);
    EXPECT_EQ(t.last_log(), "Isolated layer: A");
    EXPECT_EQ(d->current_layer, a);
    EXPECT_EQ(d->layers[0].on, 0);
    doc_layer_isolate(t.doc, b);
    EXPECT_EQ(d->layers[a].on, 0);
    // The remembered current layer is still 0. Saving again at the second isolation would have
    // stored A here.
    EXPECT_EQ(t.doc->isolation_saved_current, 0);
    EXPECT_EQ(t.doc->isolation_saved_on[b], 0);
    EXPECT_EQ(t.doc->isolation_saved_on[a], 1);
}

namespace {

// The record starts zeroed, so the first push works on an empty group list. Each pair is a DXF
// group code and its value.
KeptRecord kept_of(const char *section, const char *table, std::initializer_list<std::pair<int, const char *>> groups)
{
    KeptRecord r{};
    str_copy_bounded(r.section, sizeof r.section, section);
    str_copy_bounded(r.table, sizeof r.table, table);
    for (const auto &g : groups) dxf_groups_push(&r.groups, g.first, g.second);
    return r;
}

// Despite the name, this looks at the groups of every kept record, whatever the record type or
// group code, and needs an exact match of the whole value.
bool dictionary_has(const Drawing *d, const char *value)
{
    for (uint64_t i = 0; i < d->kept_count; ++i)
        for (uint64_t g = 0; g < d->kept_records[i].groups.count; ++g)
            if (strcmp(d->kept_records[i].groups.items[g].value, value) == 0) return true;
    return false;
}

}  // namespace

TEST(Purge, KeptRecordsLiveAndDieWithTheirEntry)
{
    Doc t;
    Drawing *d = &t.doc->drawing;
    layer_ensure(d, "OLD", 7);
    // Counts are compared with this starting value, so records the new drawing may already hold do
    // not matter.
    const uint64_t base = d->kept_count;
    drawing_append_kept(d, kept_of("TABLES", "LAYER", {{0, "LAYER"}, {5, "A10"}, {2, "OLD"}}));
    // Group 5 is a record's own handle and 330 points at another: A11 hangs on A10, the record of
    // layer OLD, and must leave with it.
    drawing_append_kept(d, kept_of("OBJECTS", "", {{0, "XRECORD"}, {5, "A11"}, {330, "A10"}}));
    PurgeResult r{};
    ASSERT_TRUE(drawing_purge(t.doc, kPurgeLayers, &r));
    d = &t.doc->drawing;
    EXPECT_EQ(r.layers, 1u);
    EXPECT_EQ(d->kept_count, base);  // the layer's record and the object it owns went
    EXPECT_FALSE(dictionary_has(d, "A11"));

    // A dictionary that stands for nothing is a root: what it refers to keeps its layer alive.
    layer_ensure(d, "OLD", 7);
    drawing_append_kept(d, kept_of("TABLES", "LAYER", {{0, "LAYER"}, {5, "A10"}, {2, "OLD"}}));
    drawing_append_kept(d, kept_of("OBJECTS", "", {{0, "XRECORD"}, {5, "A11"}, {330, "A10"}}));
    // Now the dictionary A12 refers to A11, which refers to A10. The chain starts at a root, so
    // the layer is kept although no entity uses it.
    drawing_append_kept(d, kept_of("OBJECTS", "", {{0, "DICTIONARY"}, {5, "A12"}, {3, "DATA"}, {350, "A11"}}));
    ASSERT_TRUE(drawing_purge(t.doc, kPurgeLayers, &r));
    EXPECT_EQ(r.layers, 0u);
    EXPECT_GE(layer_lookup(&t.doc->drawing, "OLD"), 0);
}

TEST(Purge, LinetypeLoadLogsPlainSuccess)
{
    Doc t;
    // The process id keeps test processes running at the same time from sharing one file.
    const std::string path = testing::TempDir() + "purge_test_extra." + std::to_string(getpid()) + ".lin";
    FILE *f = fopen(path.c_str(), "w");
    ASSERT_TRUE(f);
    fputs("*KVTESTDASH,Test dash __ __\nA,.5,-.25\n", f);
    fclose(f);
    t.run("LINETYPE LOAD \"" + path + "\"");
    EXPECT_GE(linetype_lookup(&t.doc->drawing, "KVTESTDASH"), 0) << t.last_log();
    EXPECT_EQ(t.doc->pending_severity, 0);
    remove(path.c_str());
    // With the file removed, the same load must report an error severity instead of 0.
    t.run("LINETYPE LOAD " + path);
    EXPECT_EQ(t.doc->pending_severity, 100);
}
