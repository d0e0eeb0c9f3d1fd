// PASTECLIP and INSERTDRAWING: merging another drawing into the live one.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dxf_read_support.h"
#include "model/text_style.h"
#include "model/undo.h"
#include "ops/merge.h"
#include "ops/selection_transform.h"
#include "ops_support.h"

using namespace opstest;

TEST(Merge, PastedBlocksAndLayers)
{
    Doc f;
    Drawing *d = f.d();
    // Both drawings define a block of this name, differing only in case and in the direction of
    // the line. The direction later shows which definition a pasted insert refers to.
    add_block(d, "DOOR", {line(Vec3{0, 0, 0}, Vec3{1, 0, 0}, 0, false)});
    const int32_t walls = layer_ensure(d, "WALLS", 1);
    entity_list_append(f.space(), line(Vec3{0, 0, 0}, Vec3{5, 0, 0}, 0, false));

    Drawing *clip = static_cast<Drawing *>(mem_alloc_checked(sizeof(Drawing)));
    drawing_init(clip);
    add_block(clip, "door", {line(Vec3{0, 0, 0}, Vec3{0, 1, 0}, 0, false)});
    // The layer exists in both drawings with different colours. On a clash the live drawing's
    // layer is kept, so its colour stays 1, and the pasted entities are mapped to its index.
    const int32_t cwalls = layer_ensure(clip, "walls", 3);
    const int32_t fresh = layer_ensure(clip, "FRESH", 4);
    clip->layers[fresh].no_plot = 1;
    str_copy_bounded(clip->layers[fresh].linetype, kNameSize, "DASHED");
    // Two states count as nothing to paste: no clipboard drawing at all, and one that has blocks
    // and layers but no entities. Neither may leave an undo step.
    EXPECT_FALSE(clipboard_paste(f.doc.get(), Vec3{0, 0, 0}));
    f.doc->clipboard = clip;
    EXPECT_FALSE(clipboard_paste(f.doc.get(), Vec3{0, 0, 0})) << "an empty clipboard pastes nothing";
    EXPECT_EQ(f.doc->undo.undo_count, 0);
    // The insert spells the name DOOR while the clipboard's block is called door. The reference
    // has to be resolved without regard to case, and after the paste it carries the block's new
    // name, door_P1.
    entity_list_append(&clip->entities, insert("DOOR", Vec3{1, 1, 0}, false, cwalls));
    entity_list_append(&clip->entities, line(Vec3{0, 0, 0}, Vec3{2, 0, 0}, fresh, false));

    ASSERT_TRUE(clipboard_paste(f.doc.get(), Vec3{10, 0, 0}));
    ASSERT_EQ(f.space()->count, 3u);
    EXPECT_STREQ(f.at(1).name, "door_P1");
    // The paste point is added as an offset: 1 + 10 = 11.
    EXPECT_EQ(f.at(1).p0.x, 11);
    EXPECT_EQ(f.at(1).layer, walls);
    EXPECT_EQ(d->layers[walls].colour, 1);
    const int32_t arrived = layer_lookup(d, "FRESH");
    ASSERT_GE(arrived, 0);
    // Layer indices differ between drawings, so the pasted line has to point at the index FRESH
    // received here. A layer that is new to the drawing brings its colour, plot flag and linetype
    // along.
    EXPECT_EQ(f.at(2).layer, arrived);
    EXPECT_EQ(d->layers[arrived].colour, 4);
    EXPECT_EQ(d->layers[arrived].no_plot, 1);
    EXPECT_STREQ(d->layers[arrived].linetype, "DASHED");
    EXPECT_EQ(f.at(0).selected, 0);
    EXPECT_EQ(f.at(1).selected, 1);
    EXPECT_EQ(f.at(2).selected, 1);
    EXPECT_EQ(f.doc->undo.undo_count, 1);

    // A second paste of the same clipboard takes the next free suffix instead of reusing door_P1.
    // Its insert follows the three entities already there, at index 3, and the selection passes
    // from the first paste to this one.
    ASSERT_TRUE(clipboard_paste(f.doc.get(), Vec3{20, 0, 0}));
    EXPECT_STREQ(f.at(3).name, "door_P2");
    EXPECT_EQ(f.at(1).selected, 0);
    EXPECT_GE(block_lookup(d, "DOOR_P2"), 0);
    // The end at y = 1 belongs to the clipboard's line. The live DOOR ends at (1, 0), so a
    // mixed-up definition would show here.
    EXPECT_EQ(d->blocks[block_lookup(d, "DOOR_P2")].entities.items[0].p1.y, 1);
}

TEST(Merge, LinetypesStopAtTheTableLimit)
{
    Drawing target, source;
    drawing_init(&target);
    drawing_init(&source);
    // Fills the target's table to its last row with made-up names, so that the merge finds no room
    // for another linetype.
    for (int i = target.linetype_count; i < kMaxLinetypes; ++i)
        snprintf(target.linetypes[target.linetype_count++].name, kNameSize, "T%d", i);
    // Renaming the source's first row gives it a linetype that the target lacks.
    snprintf(source.linetypes[0].name, kNameSize, "EXTRA");
    EntityRecord e = line(Vec3{0, 0, 0}, Vec3{1, 0, 0}, 0, false);
    entity_set_linetype(&e, "EXTRA");
    entity_list_append(&source.entities, e);
    drawing_merge(&target, &source, Vec3{0, 0, 0});
    // The merge has to stop at the limit instead of writing past the array. The entity still
    // arrives and keeps the linetype name, although no row of the table answers to it.
    EXPECT_EQ(target.linetype_count, kMaxLinetypes);
    EXPECT_LT(linetype_lookup(&target, "EXTRA"), 0);
    EXPECT_STREQ(target.entities.items[0].linetype, "EXTRA");
    drawing_free(&target);
    drawing_free(&source);
}

namespace {

// Python script that writes three drawings below the directory given as its argument. The first
// has a nested block, a layer, a changed Standard style and an insertion base, and its name
// contains a space and a second dot. The second has a name that starts with a dot, and the third
// has no entities.
const char kFiles[] = R"PY(
import os, sys
import ezdxf

root = sys.argv[1]
os.makedirs(os.path.join(root, 'plans'), exist_ok=True)
doc = ezdxf.new('R2018')
doc.styles.get('Standard').dxf.width = 0.8
doc.layers.add('SITE', color=2)
door = doc.blocks.new('DOOR')
door.add_line((0, 0), (0, 9))
msp = doc.modelspace()
msp.add_line((0, 0), (100, 0), dxfattribs={'layer': 'SITE'})
msp.add_text('NORTH', dxfattribs={'style': 'Standard', 'height': 2})
msp.add_blockref('DOOR', (5, 5))
doc.header['$INSBASE'] = (1, 2, 0)
doc.saveas(os.path.join(root, 'plans', 'site plan.rev.dxf'))

hidden = ezdxf.new('R2000')
hidden.modelspace().add_circle((0, 0), 3)
hidden.saveas(os.path.join(root, '.hidden.dxf'))

empty = ezdxf.new('R2000')
empty.saveas(os.path.join(root, 'empty.dxf'))
)PY";

}  // namespace

TEST(InsertDrawing, FileBecomesABlockWithItsStyles)
{
    const std::string dir = dxftest::temp_dir("insertdwg");
    int status = 0;
    // The directory is quoted so that it reaches the script as one argument. Without the status
    // check, a failed script would show up later as puzzling read errors.
    const std::string out = dxftest::run_python(dir, kFiles, "'" + dir + "'", &status);
    ASSERT_EQ(status, 0) << out;
    const std::string site = dir + "/plans/site plan.rev.dxf";

    Doc f;
    Drawing *d = f.d();
    char msg[512];
    // The refusals come first, on an untouched document: scale 0, an infinite angle, a file
    // without entities and a file that does not exist. One undo count after them shows that none
    // recorded a step.
    EXPECT_FALSE(doc_insert_drawing(f.doc.get(), site.c_str(), msg, sizeof msg, 0, 0, Vec3{0, 0, 0}));
    EXPECT_STREQ(msg, "Invalid drawing insertion point, scale or angle.");
    EXPECT_FALSE(doc_insert_drawing(f.doc.get(), site.c_str(), msg, sizeof msg, 1, INFINITY, Vec3{0, 0, 0}));
    EXPECT_FALSE(doc_insert_drawing(f.doc.get(), (dir + "/empty.dxf").c_str(), msg, sizeof msg, 1, 0,
                                    Vec3{0, 0, 0}));
    EXPECT_STREQ(msg, "The drawing contains no supported model-space entities.");
    EXPECT_FALSE(doc_insert_drawing(f.doc.get(), (dir + "/missing.dxf").c_str(), msg, sizeof msg, 1, 0,
                                    Vec3{0, 0, 0}));
    EXPECT_STRNE(msg, "");
    EXPECT_EQ(f.doc->undo.undo_count, 0);

    ASSERT_TRUE(doc_insert_drawing(f.doc.get(), site.c_str(), msg, sizeof msg, 2, 30, Vec3{50, 60, 0})) << msg;
    EXPECT_STREQ(msg, "");
    const int32_t b = block_lookup(d, "site_plan");
    ASSERT_GE(b, 0);
    EXPECT_STREQ(d->blocks[b].name, "site_plan");
    // The block's base point comes from $INSBASE in the file, (1, 2). The insert itself stands at
    // the requested point with the scale on all three axes and the angle in degrees.
    EXPECT_EQ(d->blocks[b].base_point.x, 1);
    EXPECT_EQ(d->blocks[b].base_point.y, 2);
    // The three are the line, the text and the reference to DOOR. The nested block's own line
    // stays in DOOR, which arrives as a separate block.
    EXPECT_EQ(d->blocks[b].entities.count, 3u);
    ASSERT_EQ(f.space()->count, 1u);
    const EntityRecord &ins = f.at(0);
    EXPECT_STREQ(ins.name, "site_plan");
    EXPECT_EQ(ins.p0.x, 50);
    EXPECT_EQ(ins.side->scale_x, 2);
    EXPECT_EQ(ins.side->scale_y, 2);
    EXPECT_EQ(ins.side->scale_z, 2);
    EXPECT_EQ(ins.rotation, 30);
    EXPECT_EQ(ins.selected, 0);
    EXPECT_GE(block_lookup(d, "DOOR"), 0);
    EXPECT_GE(layer_lookup(d, "SITE"), 0);
    // The file's STANDARD differs (width 0.8): it arrives renamed and its text uses it.
    const int32_t renamed = style_lookup(d, "STANDARD_DXF1", false);
    ASSERT_GE(renamed, 0);
    EXPECT_EQ(d->text_styles[renamed].width_factor, 0.8);
    // The flag keeps the loop from passing without a check if the block held no text.
    bool text_found = false;
    for (uint64_t i = 0; i < d->blocks[b].entities.count; ++i) {
        const EntityRecord &e = d->blocks[b].entities.items[i];
        if (e.type != ENTITY_TEXT) continue;
        text_found = true;
        EXPECT_EQ(str_compare_nocase(e.style, "STANDARD_DXF1"), 0) << e.style;
    }
    EXPECT_TRUE(text_found);
    EXPECT_STREQ(f.doc->message_log[f.doc->log_count - 1], "Inserted drawing as block: site_plan");
    const int32_t styles_after_first = d->text_style_count;

    // Inserting the file again gives its own block the suffix _1 and the nested block _P1. The
    // style needs no new name, because STANDARD_DXF1 from the first time is equal to it.
    ASSERT_TRUE(doc_insert_drawing(f.doc.get(), site.c_str(), msg, sizeof msg, 1, 0, Vec3{0, 0, 0})) << msg;
    EXPECT_GE(block_lookup(d, "site_plan_1"), 0);
    EXPECT_GE(block_lookup(d, "DOOR_P1"), 0);
    EXPECT_EQ(d->text_style_count, styles_after_first) << "equal styles are reused";

    ASSERT_TRUE(doc_insert_drawing(f.doc.get(), (dir + "/.hidden.dxf").c_str(), msg, sizeof msg, 1, 0,
                                   Vec3{0, 0, 0}))
        << msg;
    EXPECT_GE(block_lookup(d, "DRAWING"), 0);

    // One undo takes back one insertion, block and styles included.
    ASSERT_EQ(undo_step(&f.doc->undo, d), 1);
    ASSERT_EQ(undo_step(&f.doc->undo, d), 1);
    ASSERT_EQ(undo_step(&f.doc->undo, d), 1);
    // Three insertions were made and three steps taken back, so blocks, styles and inserts must
    // all be gone.
    EXPECT_LT(block_lookup(d, "site_plan"), 0);
    EXPECT_LT(style_lookup(d, "STANDARD_DXF1", false), 0);
    EXPECT_EQ(f.space()->count, 0u);

    // A full style table refuses the file without a change.
    while (d->text_style_count < kMaxStyles) {
        // Copies of the first style under unique names S1, S2 and so on fill the table. The file's
        // differing STANDARD would need one more row, so the insertion has to fail before any
        // block is added.
        StyleRecord s = d->text_styles[0];
        snprintf(s.name, kNameSize, "S%d", d->text_style_count);
        d->text_styles[d->text_style_count++] = s;
    }
    EXPECT_FALSE(doc_insert_drawing(f.doc.get(), site.c_str(), msg, sizeof msg, 1, 0, Vec3{0, 0, 0}));
    EXPECT_STREQ(msg, "Too many styles to insert this drawing without losing definitions.");
    EXPECT_EQ(d->block_count, 0u);
    std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(InsertDrawing, BlockNamesFromPaths)
{
    struct Case {
        const char *path, *name;
    };
    // The name is what follows the last slash or backslash, cut at its first dot, with other
    // characters replaced by underscores. This works byte by byte, so the two bytes of one
    // accented letter give two underscores. If nothing is left, as with a leading dot or a
    // trailing slash, the name is DRAWING.
    const Case cases[] = {
        {"plans/site plan.rev.dxf", "site_plan"},
        {"C:\\work\\a+b.dxf", "a_b"},
        {".hidden.dxf", "DRAWING"},
        {"plans/", "DRAWING"},
        {"noext", "noext"},
        {"d/w\xc3\xa4nd.dxf", "w__nd"},
    };
    for (const Case &c : cases) {
        char out[96];
        insert_drawing_block_name(c.path, out, sizeof out);
        EXPECT_STREQ(out, c.name) << c.path;
    }
    char out[96];
    // The buffer of 96 would hold all 90 characters, so the cut at 70 is a limit of the function
    // itself.
    insert_drawing_block_name(std::string(90, 'x').c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), std::string(70, 'x'));
}

TEST(Merge, PastedAttributesNameTheirPastedInsert)
{
    Drawing target, clip;
    drawing_init(&target);
    drawing_init(&clip);
    add_block(&clip, "TAGGED", {});
    EntityRecord ins = insert("TAGGED", Vec3{0, 0, 0}, false);
    // The insert gets handle 0x2A, and the attribute names that handle as its owner. This link has
    // to survive although pasted entities receive new handles.
    keep(&ins, "INSERT", 0x2A);
    entity_list_append(&clip.entities, ins);
    EntityRecord a = entity_init(ENTITY_ATTRIB, 0);
    keep(&a, "ATTRIB", 0x2B, 0x2A);
    entity_list_append(&clip.entities, a);
    // The same clipboard is merged twice, as with repeated pastes. If the handles were taken over
    // unchanged, both inserts would share one and the attributes could not tell their owners
    // apart.
    for (int round = 0; round < 2; ++round) drawing_merge(&target, &clip, Vec3{5, 0, 0});
    ASSERT_EQ(target.entities.count, 4u);
    for (int k = 0; k < 2; ++k) {
        // Each round appends the insert and then its attribute, so round k sits at 2k and 2k + 1.
        // The block name is free in the first round and taken in the second, hence the suffix.
        const EntityRecord &pi = target.entities.items[2 * k], &pa = target.entities.items[2 * k + 1];
        EXPECT_STREQ(pi.name, k == 0 ? "TAGGED" : "TAGGED_P1");
        EXPECT_EQ(owner_of(pa), pi.dxf_handle);
        EXPECT_EQ(pa.p0.x, 5);
    }
    EXPECT_NE(target.entities.items[0].dxf_handle, target.entities.items[2].dxf_handle);
    drawing_free(&target);
    drawing_free(&clip);
}
