// Drawing records: handles, lists, deep copies, layers, blocks, strings and UTF-8.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>

#include "model/drawing.h"
#include "model/hatch_data.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/pline_fit.h"
#include "model/undo.h"

namespace {

// A polyline owning vertices, fit data and a preserved record with a sub-entity.
EntityRecord rich_polyline()
{
    // Fills each kind of owned storage with at least one recognisable value, so that a clone that
    // shares or skips a part can be detected. The caller must destroy the entity or hand it to a
    // list.
    EntityRecord e = entity_init(ENTITY_POLYLINE, 0);
    entity_set_vertex_count(&e, 3);
    e.vertices[1] = Vertex4{1, 2, 3, 0.5};
    // Owned parts come from the same checked allocator the model uses and start zeroed, so the
    // fields not set here are zero and entity_destroy can release them.
    e.fit = static_cast<PlineFitData *>(mem_calloc_checked(1, sizeof(PlineFitData)));
    e.fit->record_count = 2;
    e.fit->records = static_cast<PlineVertexData *>(mem_calloc_checked(2, sizeof(PlineVertexData)));
    e.fit->records[1].start_width = 4;
    e.preserved = preserved_new("LWPOLYLINE");
    dxf_groups_push(&e.preserved->groups, 0, "LWPOLYLINE");
    dxf_groups_push(&e.preserved->groups, 5, "2A");
    entity_list_append(&e.preserved->owned_entities, entity_init(ENTITY_LINE, 0));
    return e;
}

EntityRecord hatch_entity()
{
    // Ownership is nested here: the hatch owns its loops, each loop an entity list, each pattern
    // line its dash array, and the hatch a further list of display entities. A copy has to follow
    // every one of these levels.
    EntityRecord e = entity_init(ENTITY_HATCH, 0);
    e.hatch = static_cast<HatchData *>(mem_calloc_checked(1, sizeof(HatchData)));
    e.hatch->loop_count = 1;
    e.hatch->loops = static_cast<HatchLoop *>(mem_calloc_checked(1, sizeof(HatchLoop)));
    e.hatch->loops[0].flag = 1;
    entity_list_append(&e.hatch->loops[0].entities, entity_init(ENTITY_CIRCLE, 0));
    e.hatch->line_count = 1;
    e.hatch->lines = static_cast<HatchPatternLine *>(mem_calloc_checked(1, sizeof(HatchPatternLine)));
    e.hatch->lines[0].dash_count = 2;
    e.hatch->lines[0].dashes = static_cast<double *>(mem_calloc_checked(2, sizeof(double)));
    e.hatch->lines[0].dashes[0] = 3;
    entity_list_append(&e.hatch->display, entity_init(ENTITY_LINE, 0));
    return e;
}

} // namespace

// Runs only as a child of HandlesStartAtOneInAFreshProcess (disabled, so the suite never runs it itself).
TEST(EntityHandlesChild, DISABLED_FirstAppends)
{
    // The parent test sets this variable. Without it the handle counter may already have moved,
    // and the checks for 1 and 2 would mean nothing.
    ASSERT_TRUE(getenv("MIRELKAN_FRESH_HANDLE_CHILD"));
    EntityList list{};
    EXPECT_EQ(entity_list_append(&list, entity_init(ENTITY_LINE, 0))->handle, 1u);
    EXPECT_EQ(entity_list_append(&list, entity_init(ENTITY_LINE, 0))->handle, 2u);
    entity_list_free(&list);
}

TEST(EntityHandles, HandlesStartAtOneInAFreshProcess)
{
    // readlink does not terminate its result. The zeroed buffer and the size reduced by one keep a
    // terminator at the end.
    char self[4096] = {0};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // The handle counter is shared by the whole process and earlier tests may have advanced it, so
    // the first values can be seen only in a new process. The quotes keep a path with spaces in
    // one piece.
    std::string cmd = std::string("MIRELKAN_FRESH_HANDLE_CHILD=1 '") + self +
                      "' --gtest_also_run_disabled_tests --gtest_filter=EntityHandlesChild.DISABLED_FirstAppends >/dev/null 2>&1";
    // The child's output is discarded, so its exit status is the sole result: zero when its checks
    // passed.
    EXPECT_EQ(system(cmd.c_str()), 0);
}

TEST(EntityHandles, GivenHandleIsKeptAndCounterMovesOnlyForZero)
{
    EntityList list{};
    EntityRecord seven = entity_init(ENTITY_POINT, 0);
    seven.handle = 7;
    // The counter is compared relative to this value, because tests run earlier in the process may
    // have moved it.
    uint64_t before = next_entity_handle;
    EXPECT_EQ(entity_list_append(&list, seven)->handle, 7u);
    EXPECT_EQ(next_entity_handle, before);
    EXPECT_EQ(entity_list_append(&list, entity_init(ENTITY_POINT, 0))->handle, before);
    // entity_list_append_new ignores the handle 7 that the record brings and draws a fresh one.
    // The append before it used up the value in before, hence before + 1.
    EXPECT_EQ(entity_list_append_new(&list, seven)->handle, before + 1);
    entity_list_free(&list);
    // Freeing also clears the list's fields, so it can be used again as an empty list.
    EXPECT_EQ(list.items, nullptr);
    EXPECT_EQ(list.capacity, 0u);
}

TEST(EntityList, CapacityStartsAt64ThenDoubles)
{
    EntityList list{};
    for (int i = 0; i < 64; ++i)
        entity_list_append(&list, entity_init(ENTITY_LINE, 0));
    EXPECT_EQ(list.capacity, 64u);
    // The 65th record is the first that does not fit, so it triggers the growth to 128.
    entity_list_append(&list, entity_init(ENTITY_LINE, 0));
    EXPECT_EQ(list.capacity, 128u);
    EXPECT_EQ(list.count, 65u);
    list.items[3].selected = 1;
    // Position 64 lies just past the first capacity, so the count of selected records must also
    // cover what was added after growing.
    list.items[64].selected = 1;
    EXPECT_EQ(entity_list_count_selected(&list), 2u);
    entity_list_free(&list);
}

TEST(EntityRecord, InitDefaults)
{
    EntityRecord e = entity_init(ENTITY_TEXT, 3);
    EXPECT_EQ(e.type, ENTITY_TEXT);
    EXPECT_EQ(e.layer, 3);
    EXPECT_STREQ(e.linetype, "BYLAYER");
    EXPECT_STREQ(e.style, "STANDARD");
    EXPECT_EQ(e.lineweight, -1);
    // The default sweep is a full turn in radians.
    EXPECT_DOUBLE_EQ(e.sweep, 6.283185307179586);
    EXPECT_DOUBLE_EQ(e.text_height, 2.5);
    // No side record has been made yet, so this value comes from the shared defaults.
    EXPECT_DOUBLE_EQ(e.side->scale_y, 1.0);
    EXPECT_DOUBLE_EQ(e.normal.z, 1.0);
    // Zero means that no handle has been given yet; entity_list_append replaces it.
    EXPECT_EQ(e.handle, 0u);
    EXPECT_STREQ(kEntityTypeNames[ENTITY_3DFACE], "3DFACE");
    EXPECT_STREQ(entity_type_name(ENTITY_WIPEOUT), "WIPEOUT");
}

TEST(EntityRecord, CloneIsDeepAndKeepsHandle)
{
    EntityRecord src = rich_polyline();
    src.handle = 99;
    src.side.edit()->image_path = mem_strdup_checked("a.png");
    EntityRecord c = entity_clone(&src);
    // A clone keeps the entity's own handle, yet the entities nested in its preserved record get
    // fresh ones, as checked below. Callers who want a new top-level handle need
    // entity_list_append_new.
    EXPECT_EQ(c.handle, 99u);
    ASSERT_NE(c.vertices, src.vertices);
    EXPECT_DOUBLE_EQ(c.vertices[1].w, 0.5);
    ASSERT_NE(c.fit, src.fit);
    EXPECT_DOUBLE_EQ(c.fit->records[1].start_width, 4);
    ASSERT_NE(c.preserved, src.preserved);
    EXPECT_STREQ(dxf_groups_find(&c.preserved->groups, 5, ""), "2A");
    ASSERT_EQ(c.preserved->owned_entities.count, 1u);
    // The clone's nested list has the usual first capacity, even though it holds a single entity.
    EXPECT_EQ(c.preserved->owned_entities.capacity, kEntityListFirstCapacity);
    EXPECT_NE(c.preserved->owned_entities.items[0].handle, src.preserved->owned_entities.items[0].handle);
    EXPECT_STREQ(c.side->image_path, "a.png");
    EXPECT_NE(c.side->image_path, src.side->image_path);
    // The source goes first and its pointers are cleared. Destroying the clone afterwards would
    // free memory twice if the two still shared any part.
    entity_destroy(&src);
    EXPECT_EQ(src.vertices, nullptr);
    EXPECT_EQ(src.vertex_count, 0u);
    entity_destroy(&c);

    EntityRecord empty = entity_init(ENTITY_LINE, 0);
    EntityRecord ec = entity_clone(&empty);
    // With no vertices to copy, the clone keeps a null pointer instead of an empty allocation.
    EXPECT_EQ(ec.vertices, nullptr);
    entity_destroy(&ec);
}

// Viewport, dimension, image and insert scale fields live in a side record: a record without one
// reads zeros and unit scales and owns nothing; a copy has its own, which a shared chunk's copy and
// an undo step keep apart.
TEST(EntityRecord, SideRecordsAreOwnedAndCopied)
{
    EntityRecord line = entity_init(ENTITY_LINE, 0);
    EXPECT_EQ(line.side->vp_width, 0.0);
    EXPECT_EQ(line.side->dim_kind, 0);
    EXPECT_EQ(line.side->image_path, nullptr);
    // Checked after the reads above, so reading through side must not create a record. Use edit()
    // for writing, since that is what makes one.
    EXPECT_TRUE(entity_owns_nothing(&line));

    // Unit scales need no side record; others make one set to the defaults besides them.
    EntityRecord ins = entity_init(ENTITY_INSERT, 0);
    entity_set_scales(&ins, 1, 1, 1);
    EXPECT_TRUE(entity_owns_nothing(&ins));
    entity_set_scales(&ins, 2, -1, 1);
    ASSERT_NE(ins.side.record, nullptr);
    EXPECT_EQ(ins.side->scale_x, 2.0);
    EXPECT_EQ(ins.side->scale_y, -1.0);
    EXPECT_EQ(ins.side->scale_z, 1.0);
    EXPECT_EQ(ins.side->vp_width, 0.0);
    // Cloned while the scale is 2, so the later reset of ins to 1 must not reach it.
    EntityRecord scaled = entity_clone(&ins);
    entity_set_scales(&ins, 1, 1, 1);  // a record that has one keeps it
    EXPECT_EQ(ins.side->scale_x, 1.0);
    EXPECT_EQ(scaled.side->scale_x, 2.0);
    EntityRecord side_only = entity_init(ENTITY_IMAGE, 0);
    // A record first made by edit() starts with unit scales, not zeros; a zero scale would flatten
    // whatever is drawn with it.
    EXPECT_EQ(side_only.side.edit()->scale_z, 1.0);
    entity_destroy(&side_only);
    entity_destroy(&scaled);
    entity_destroy(&ins);

    Drawing d;
    drawing_init(&d);
    EntityRecord vp = entity_init(ENTITY_VIEWPORT, 0);
    vp.side.edit()->vp_width = 40;
    vp.side.edit()->view_direction = Vec3{0, 0, 1};
    EXPECT_FALSE(entity_owns_nothing(&vp));
    EntityRecord c = entity_clone(&vp);
    ASSERT_NE(c.side.record, vp.side.record);
    // Changes the copy to 80 while the original must stay at 40, which fails if both point at one
    // side record.
    c.side.edit()->vp_width = 80;
    EXPECT_EQ(vp.side->vp_width, 40.0);
    entity_destroy(&c);
    EXPECT_EQ(c.side.record, nullptr);
    // The list takes over vp and its side record, so vp is not destroyed separately; drawing_free
    // releases it.
    entity_list_append(&d.entities, vp);
    entity_list_append(&d.entities, line);

    UndoHistory h{};
    // The state is recorded before the change, so that undo_step has the width 40 to return to.
    undo_record(&h, &d);
    d.entities.items[0].side.edit()->vp_width = 120;
    // The width was written directly into the entity, so the test raises the stamp itself to mark
    // the drawing as changed.
    d.change_stamp++;
    ASSERT_TRUE(undo_step(&h, &d));
    // as_const selects the read-only access to items, so looking at the result cannot count as an
    // edit that separates shared storage.
    EXPECT_EQ(std::as_const(d.entities.items)[0].side->vp_width, 40.0);
    EXPECT_EQ(std::as_const(d.entities.items)[0].side->view_direction.z, 1.0);
    EXPECT_EQ(std::as_const(d.entities.items)[1].side.record, nullptr);
    undo_history_clear(&h);
    drawing_free(&d);
}

// Texts and names are cut to their capacities, outlive the buffer they came from and survive
// every kind of copy and the destruction of a copy (undo snapshots, clipboard, block copies).
TEST(EntityRecord, TextsKeepCapacitiesAndOutliveCopies)
{
    std::string long_text(700, 'x'), long_name(200, 'n');
    long_text[510] = 'E';
    // One loop serves all four fields through plain function pointers; lambdas without captures
    // convert to them. limit is the longest text that is kept, without its terminator.
    struct Case {
        const char *label;
        void (*set)(EntityRecord *, const char *);
        const char *(*get)(const EntityRecord &);
        size_t limit;
    } cases[] = {
        {"text", entity_set_text, [](const EntityRecord &e) -> const char * { return e.text; }, kEntityTextSize - 1},
        {"name", entity_set_name, [](const EntityRecord &e) -> const char * { return e.name; }, kNameSize - 1},
        {"style", entity_set_style, [](const EntityRecord &e) -> const char * { return e.style; }, kNameSize - 1},
        {"linetype", entity_set_linetype, [](const EntityRecord &e) -> const char * { return e.linetype; },
         kNameSize - 1},
    };
    for (const Case &c : cases) {
        EntityRecord e = entity_init(ENTITY_TEXT, 0);
        // Both inputs are longer than the limits they are paired with, so every field really gets
        // cut.
        const std::string &src = c.limit == kNameSize - 1 ? long_name : long_text;
        c.set(&e, src.c_str());
        EXPECT_EQ(std::string(c.get(e)), src.substr(0, c.limit)) << c.label;
        char buffer[32] = "first";
        c.set(&e, buffer);
        // Overwriting the buffer after the set shows whether the record took the characters or
        // just remembered the address.
        std::strcpy(buffer, "changed");
        // bitwise is a plain structure copy and cloned goes through entity_clone. Destroying the
        // clone and then giving bitwise another text must both leave "first" in e, so setting a
        // text must never write into characters another copy can see.
        EntityRecord bitwise = e, cloned = entity_clone(&e);
        entity_destroy(&cloned);
        c.set(&bitwise, "other");
        EXPECT_STREQ(c.get(e), "first") << c.label;
        EXPECT_STREQ(c.get(bitwise), "other") << c.label;
        c.set(&e, nullptr);
        EXPECT_STREQ(c.get(e), "") << c.label;
    }
    // A zero-filled record reads empty texts rather than null pointers.
    EntityRecord zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_STREQ(zero.text, "");
    EXPECT_EQ(std::strlen(zero.name), 0u);
    // Lists hold whole records, so every byte added here is paid for by each entity. Rare or bulky
    // data belongs in the side record or other owned storage.
    EXPECT_LT(sizeof(EntityRecord), 600u);
}

TEST(EntityRecord, HatchCopyGivesFreshHandlesAndOwnDashes)
{
    EntityRecord h = hatch_entity();
    EntityRecord c = entity_clone(&h);
    ASSERT_NE(c.hatch, h.hatch);
    EXPECT_EQ(c.hatch->loops[0].flag, 1);
    // The nested entities are new objects with handles of their own, in the loops as well as in
    // the display list.
    EXPECT_NE(c.hatch->loops[0].entities.items[0].handle, h.hatch->loops[0].entities.items[0].handle);
    EXPECT_NE(c.hatch->lines[0].dashes, h.hatch->lines[0].dashes);
    EXPECT_DOUBLE_EQ(c.hatch->lines[0].dashes[0], 3);
    EXPECT_NE(c.hatch->display.items[0].handle, h.hatch->display.items[0].handle);
    // Both are destroyed, which would release the dash array and the lists twice if the copy
    // shared them.
    entity_destroy(&h);
    entity_destroy(&c);
}

TEST(Drawing, InitDefaults)
{
    Drawing *d = static_cast<Drawing *>(mem_calloc_checked(1, sizeof(Drawing)));
    drawing_init(d);
    ASSERT_EQ(d->layer_count, 1u);
    EXPECT_STREQ(d->layers[0].name, "0");
    EXPECT_EQ(d->layers[0].colour, 7);
    EXPECT_EQ(d->layers[0].on, 1);
    EXPECT_STREQ(d->layers[0].linetype, "CONTINUOUS");
    EXPECT_STREQ(d->layers[0].material.name, "Default");
    EXPECT_EQ(d->current_layer, 0);
    EXPECT_EQ(d->linetype_count, 29);
    EXPECT_EQ(d->text_style_count, 1);
    EXPECT_EQ(d->dim_style_count, 1);
    EXPECT_STREQ(d->text_styles[0].font_file, "Standard.cxf");
    EXPECT_DOUBLE_EQ(d->text_styles[0].size, 1.0);
    EXPECT_DOUBLE_EQ(d->dim_styles[0].size, 2.5);
    EXPECT_EQ(d->dim_styles[0].arrow_kind, DIM_ARROW_TICK);
    EXPECT_EQ(d->wipeout_frame, 1);
    EXPECT_DOUBLE_EQ(d->ucs_y_dir.y, 1.0);
    drawing_free(d);
    // Initialising again after drawing_free must give the same single default layer, so the same
    // structure can be reused for another drawing.
    drawing_init(d);
    EXPECT_EQ(d->layer_count, 1u);
    drawing_free(d);
    // drawing_free releases what the drawing owns but not the structure, which came from the heap
    // here and needs its own free.
    free(d);
}

TEST(Drawing, CloneIsDeepWithHandlesKept)
{
    Drawing d;
    drawing_init(&d);
    EntityRecord *first = entity_list_append(&d.entities, rich_polyline());
    // The handle is copied out at once, because the next append could move the records and leave
    // first dangling.
    uint64_t h = first->handle;
    entity_list_append(&d.entities, hatch_entity());
    int32_t b = block_append(&d, "DOOR", Vec3{1, 2, 3});
    entity_list_append(&d.blocks[b].entities, entity_init(ENTITY_ARC, 0));
    KeptRecord k{};
    str_copy_bounded(k.section, sizeof k.section, "OBJECTS");
    dxf_groups_push(&k.groups, 0, "XRECORD");
    // The drawing takes over the groups of k, so k is not freed here.
    drawing_append_kept(&d, k);
    layer_ensure(&d, "WALLS", 3);

    Drawing *c = drawing_clone(&d);
    EXPECT_EQ(c->entities.count, 2u);
    // The clone's list is sized for its contents: room for 4 with 2 entities, rather than the 64 a
    // list gets on its first append.
    EXPECT_EQ(c->entities.capacity, 4u);
    // Entities at the top level keep their handles, so both drawings can be matched entity by
    // entity.
    EXPECT_EQ(c->entities.items[0].handle, h);
    EXPECT_NE(c->entities.items, d.entities.items);
    EXPECT_NE(c->layers, d.layers);
    EXPECT_EQ(c->layer_count, 2u);
    ASSERT_EQ(c->block_count, 1u);
    EXPECT_STREQ(c->blocks[0].name, "DOOR");
    EXPECT_DOUBLE_EQ(c->blocks[0].base_point.y, 2);
    EXPECT_EQ(c->blocks[0].entities.count, 1u);
    ASSERT_EQ(c->kept_count, 1u);
    // The kept table is shared until one of the two changes it; then that one has its own copy.
    EXPECT_EQ(c->kept_records, d.kept_records);
    // Kept records must be changed through drawing_kept_edit, which first gives this drawing its
    // own table. Writing through kept_records while it is shared would change the other drawing
    // too.
    dxf_groups_set(&drawing_kept_edit(c)->groups, 0, "DICTIONARY");
    EXPECT_NE(c->kept_records[0].groups.items, d.kept_records[0].groups.items);
    EXPECT_STREQ(c->kept_records[0].groups.items[0].value, "DICTIONARY");
    EXPECT_STREQ(d.kept_records[0].groups.items[0].value, "XRECORD");
    // The source is freed while the clone still exists, so the clone must not depend on anything
    // the source owned.
    drawing_free(&d);
    drawing_free(c);
    free(c);
}

TEST(Drawing, LayerEnsureAndLookup)
{
    Drawing d;
    drawing_init(&d);
    int32_t walls = layer_ensure(&d, "walls", 300);
    EXPECT_EQ(walls, 1);
    // Colour 300 lies outside the palette and falls back to 7.
    EXPECT_EQ(d.layers[1].colour, 7);
    // The name matches an existing layer without regard to case, so its index is returned and the
    // requested colour 1 is ignored.
    EXPECT_EQ(layer_ensure(&d, "WALLS", 1), walls);
    EXPECT_EQ(d.layers[1].colour, 7);
    EXPECT_EQ(d.layer_count, 2u);
    EXPECT_EQ(layer_lookup(&d, "Walls"), 1);
    EXPECT_EQ(layer_lookup(&d, "none"), -1);
    std::string long_name(120, 'L');
    int32_t l = layer_ensure(&d, long_name.c_str(), 2);
    EXPECT_EQ(strlen(d.layers[l].name), 95u);
    // The stored name was cut to 95 characters. The lookup has to cut the 120-character name the
    // same way, or each call would add another layer.
    EXPECT_EQ(layer_ensure(&d, long_name.c_str(), 2), l);
    drawing_free(&d);
}

TEST(Drawing, BlockNestingAndStatistics)
{
    Drawing d;
    drawing_init(&d);
    // A inserts B inserts A.
    int32_t a = block_append(&d, "A", Vec3{});
    int32_t b = block_append(&d, "B", Vec3{});
    EntityRecord ins = entity_init(ENTITY_INSERT, 0);
    // Block names are matched without regard to case, so "b" leads to block B, and from there the
    // insert of A closes the loop.
    entity_set_name(&ins, "b");
    entity_list_append(&d.blocks[a].entities, ins);
    entity_set_name(&ins, "A");
    entity_list_append(&d.blocks[b].entities, ins);
    EXPECT_TRUE(block_references_name(&d, a, "A", 0));
    drawing_free(&d);

    // A chain of 40 distinct blocks: N0 inserts N1 ... inserts N39.
    drawing_init(&d);
    for (int i = 0; i < 40; ++i) {
        char name[16];
        snprintf(name, sizeof name, "N%d", i);
        block_append(&d, name, Vec3{});
    }
    for (int i = 0; i < 39; ++i) {
        EntityRecord e = entity_init(ENTITY_INSERT, 0);
        char name[16];
        snprintf(name, sizeof name, "N%d", i + 1);
        entity_set_name(&e, name);
        entity_list_append(&d.blocks[i].entities, e);
    }
    // No block is called ZZZ, yet the answer is true: from N0 the chain is 39 inserts deep, and a
    // search that reaches its depth limit reports a reference. From N20 just 19 inserts remain, so
    // the search finishes and answers false. A true result can therefore also mean that the
    // nesting is too deep.
    EXPECT_TRUE(block_references_name(&d, 0, "ZZZ", 0));
    EXPECT_FALSE(block_references_name(&d, 20, "ZZZ", 0));
    drawing_free(&d);

    drawing_init(&d);
    block_append(&d, "*D1", Vec3{});
    block_append(&d, "DOOR", Vec3{});
    block_append(&d, "*Paper_Space", Vec3{});
    entity_list_append(&d.entities, entity_init(ENTITY_INSERT, 0));
    entity_list_append(&d.entities, entity_init(ENTITY_LINE, 0));
    DrawingStatistics s = drawing_statistics(&d);
    EXPECT_EQ(s.entity_count, 2u);
    EXPECT_EQ(s.insert_count, 1u);
    // Names that begin with an asterisk are not counted, which leaves DOOR out of three blocks.
    // block_lookup still counts them all, so DOOR has index 1.
    EXPECT_EQ(s.named_block_count, 1u);
    EXPECT_EQ(block_lookup(&d, "door"), 1);
    EXPECT_EQ(block_lookup(&d, "window"), -1);
    drawing_free(&d);
}

TEST(Strings, BoundedCopyAndCaseBlindCompare)
{
    char small[4];
    // The size includes the terminator, so four bytes hold three characters.
    str_copy_bounded(small, sizeof small, "ABCDEFGH");
    EXPECT_STREQ(small, "ABC");
    char untouched[2] = {'x', 'y'};
    // With a size of zero not even a terminator may be written.
    str_copy_bounded(untouched, 0, "ABC");
    EXPECT_EQ(untouched[0], 'x');
    char overlap[16] = "abcdef";
    // Source and target overlap by design: the copy must cope with a text being shifted within its
    // own buffer.
    str_copy_bounded(overlap, sizeof overlap, overlap + 2);
    EXPECT_STREQ(overlap, "cdef");
    EXPECT_EQ(str_compare_nocase("Layer1", "LAYER1"), 0);
    // The two bytes sequences are the small and capital e with acute accent. Case folding covers
    // ASCII letters alone, so they count as different.
    EXPECT_NE(str_compare_nocase("\xC3\xA9", "\xC3\x89"), 0);
    EXPECT_LT(str_compare_nocase("abc", "ABD"), 0);
    EXPECT_GT(str_compare_nocase("abc", "AB"), 0);
}

TEST(Utf8, DecodeLengthAndDropLast)
{
    // advance is the number of bytes consumed. 0xC3 0xA9 gives 3 * 64 + 0x29 = 0xE9 in two bytes.
    // A lead byte without a proper continuation, a stray continuation byte and the overlong 0xC0
    // 0x80 each yield the first byte itself and consume one, so a decoding loop always moves on.
    // At the end of the text the result is 0 with no advance.
    struct Case {
        const char *bytes;
        uint32_t code;
        int advance;
    } cases[] = {
        {"\xC3\xA9", 0xE9, 2},   {"\xC3\x41", 0xC3, 1},  {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4}, {"\x80", 0x80, 1}, {"\xC0\x80", 0xC0, 1},
        {"A", 'A', 1},           {"", 0, 0},
    };
    for (const Case &c : cases) {
        const char *p = c.bytes;
        EXPECT_EQ(utf8_decode_next(&p), c.code) << c.bytes;
        EXPECT_EQ(p - c.bytes, c.advance) << c.bytes;
    }
    EXPECT_EQ(utf8_length("a\xC3\xA9\xE2\x82\xAC"), 3u);
    char s1[] = "a\xC3\xA9";
    // Removes the whole last character, here two bytes, so that no half sequence stays behind.
    utf8_drop_last(s1);
    EXPECT_STREQ(s1, "a");
    char s2[] = "";
    utf8_drop_last(s2);
    EXPECT_STREQ(s2, "");
    // With no lead byte to stop at, the step back runs to the start of the buffer and must end
    // there, which empties the text.
    char s3[] = "\x80\x80";
    utf8_drop_last(s3);
    EXPECT_STREQ(s3, "");
}

TEST(MemoryDeathTest, OutOfMemoryMessage)
{
    // The threadsafe style runs the test binary again for the dying child instead of continuing
    // from a bare fork, which matters when other threads exist. EXPECT_DEATH then looks for the
    // message on the child's standard error.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(mem_oom_abort(), "MIRELKAN: out of memory");
}
