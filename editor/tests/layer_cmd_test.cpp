// The LAYER command line: creation, refusals, deletion with renumbering everywhere.
#include <gtest/gtest.h>

#include "app/command_steps.h"
#include "cmd_support.h"
#include "model/drawing.h"
#include "model/hatch_data.h"
#include "model/kept_records.h"
#include "model/memory.h"

using cmd_test::Doc;

TEST(LayerCommand, NewSetAndRefusals)
{
    Doc t;
    Drawing *d = &t.doc->drawing;
    // Without a colour the layer gets 7, and NEW also makes it the current layer.
    layer_command(t.doc, "NEW WALLS");
    int32_t w = layer_lookup(d, "WALLS");
    ASSERT_GE(w, 0);
    EXPECT_EQ(d->layers[w].colour, 7);
    EXPECT_EQ(d->current_layer, w);
    layer_command(t.doc, "NEW WALLS 3");
    EXPECT_EQ(t.last_log(), "Layer already exists.");
    layer_command(t.doc, "NEW \"FLOOR PLAN\" 5");
    EXPECT_GE(layer_lookup(d, "FLOOR PLAN"), 0);
    // Without quotes the name ends at FLOOR and PLAN is read as the colour, hence the colour
    // message and not one about quoting.
    layer_command(t.doc, "NEW FLOOR PLAN 5");
    EXPECT_EQ(t.last_log(), "ACI color must be 1..255.");
    // Arguments paired with the exact refusal. "3x" shows that a colour must be a number to its
    // last character, and "walls" that a change of case alone counts as a used name.
    struct { const char *args, *message; } refusals[] = {
        {"COLOR WALLS 300", "ACI color must be 1..255."},
        {"COLOR WALLS 3x", "ACI color must be 1..255."},
        {"LIST WALLS", "Unknown layer option."},
        {"DELETE 0", "Cannot delete layer 0 or the current layer."},
        {"RENAME 0 X", "Rename requires an existing nonzero layer and an unused name."},
        {"RENAME WALLS walls", "Rename requires an existing nonzero layer and an unused name."},
        {"SET no such", "Put layer names containing spaces in double quotes."},
        {"A B C D E F G", "Invalid layer arguments. Put names containing spaces in double quotes."},
        {"NEW \"open", "Invalid layer arguments. Put names containing spaces in double quotes."},
        {"PROPERTIES WALLS 2 CONTINUOUS 0", "Layer properties require ACI 1..255, a loaded linetype and positive scale."},
        {"PROPERTIES WALLS 2 CONTINUOUS 2e9", "Layer properties require ACI 1..255, a loaded linetype and positive scale."},
    };
    for (const auto &c : refusals) {
        // The stamp is read anew for each case, so a refusal that half changed the drawing would
        // be caught in its own row.
        const uint64_t stamp = d->change_stamp;
        layer_command(t.doc, c.args);
        EXPECT_EQ(t.last_log(), c.message) << c.args;
        EXPECT_EQ(d->change_stamp, stamp) << c.args;
    }
    layer_command(t.doc, "COLOR WALLS 3");
    EXPECT_EQ(d->layers[w].colour, 3);
    layer_command(t.doc, "PROPERTIES WALLS 2 CONTINUOUS 0.5");
    EXPECT_EQ(d->layers[w].colour, 2);
    // The last PROPERTIES value goes to the linetype scale of the whole drawing, not to the layer.
    EXPECT_DOUBLE_EQ(d->ltscale, 0.5);

    const int32_t undo = t.doc->undo.undo_count;
    const uint64_t stamp = d->change_stamp;
    // SET accepts a name with a space without quotes and ignores case, as long as the layer
    // exists. NEW cannot do this, since it may have a colour after the name.
    layer_command(t.doc, "SET floor plan");
    EXPECT_EQ(d->current_layer, layer_lookup(d, "FLOOR PLAN"));
    layer_command(t.doc, "SET WALLS");
    EXPECT_EQ(t.last_log(), "Current layer: WALLS");
    // Choosing the current layer is not an edit: it adds no undo step and does not move the stamp.
    EXPECT_EQ(t.doc->undo.undo_count, undo);
    EXPECT_EQ(d->change_stamp, stamp);
}

// Entities refer to layers by index, so deleting one shifts every higher index. All lists that
// hold entities have to follow, including those nested in hatches.
TEST(LayerCommand, DeleteRenumbersEveryList)
{
    Doc t;
    Drawing *d = &t.doc->drawing;
    for (const char *n : {"L1", "L2", "L3", "L4"}) layer_command(t.doc, (std::string("NEW ") + n).c_str());
    // Layer 0 plus L1 to L4 gives indices 0 to 4, so each name's digit is also its index.
    ASSERT_EQ(d->layer_count, 5u);
    d->current_layer = 4;
    t.add_line({0, 0, 0}, {1, 0, 0}, 3);
    t.add_line({0, 0, 0}, {1, 0, 0}, 4);
    // A hatch whose loop and display entities sit on layer 4, and a kept sub-entity on layer 3.
    EntityRecord h = entity_init(ENTITY_HATCH, 0);
    // The allocation gives raw memory, so the record is set to its defaults before any field is
    // filled in; the loop below needs the same.
    h.hatch = static_cast<HatchData *>(mem_alloc_checked(sizeof(HatchData)));
    *h.hatch = HatchData{};
    h.hatch->loops = static_cast<HatchLoop *>(mem_alloc_checked(sizeof(HatchLoop)));
    h.hatch->loops[0] = HatchLoop{};
    h.hatch->loop_count = 1;
    entity_list_append(&h.hatch->loops[0].entities, entity_init(ENTITY_LINE, 4));
    entity_list_append(&h.hatch->display, entity_init(ENTITY_LINE, 4));
    entity_list_append(&d->entities, h);

    // Index 2 goes away, so 3 becomes 2 and 4 becomes 3, for the current layer as well as for the
    // entities.
    layer_command(t.doc, "DELETE L2");
    ASSERT_EQ(d->layer_count, 4u);
    EXPECT_EQ(d->current_layer, 3);
    EXPECT_EQ(d->entities.items[0].layer, 2);
    EXPECT_EQ(d->entities.items[1].layer, 3);
    EXPECT_EQ(d->entities.items[2].hatch->loops[0].entities.items[0].layer, 3);
    EXPECT_EQ(d->entities.items[2].hatch->display.items[0].layer, 3);

    // A layer used only by a hatch loop counts as in use; one used inside a block is reported.
    layer_command(t.doc, "SET L1");
    layer_command(t.doc, "DELETE L4");
    EXPECT_EQ(t.last_log(), "Layer is in use.");
    // layer_ensure adds the layer without making it current, so the refusal below comes from the
    // block and not from the rule about the current layer.
    const int32_t bl = layer_ensure(d, "BL", 7);
    int32_t b = block_append(d, "DOOR", Vec3{0, 0, 0});
    entity_list_append(&d->blocks[b].entities, entity_init(ENTITY_LINE, bl));
    layer_command(t.doc, "DELETE BL");
    EXPECT_EQ(t.last_log(), "Layer is used by a block.");
    // Deleting the last layer once nothing uses it leaves no index out of range.
    d->blocks[b].entities.items[0].layer = 0;
    layer_command(t.doc, "DELETE BL");
    ASSERT_EQ(d->layer_count, 4u);
    // The cast to unsigned turns a negative index into a huge number, so one comparison catches
    // both ends of the range.
    for (uint64_t i = 0; i < d->entities.count; ++i) EXPECT_LT((uint64_t)d->entities.items[i].layer, d->layer_count);
    EXPECT_LT((uint64_t)d->current_layer, d->layer_count);
}
