// Defining and inserting blocks: names, selections, recursion, scales and locked layers.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/drawing.h"
#include "ops/block.h"

// The cases share one drawing and build on each other: later steps rely on the block and the
// INSERT left by the one successful definition, so their order matters.
TEST(Block, DefineAndInsertChecks)
{
    auto d = std::make_unique<Drawing>();
    drawing_init(d.get());
    char msg[256];
    Vec3 origin{0, 0, 0};
    EXPECT_FALSE(block_define(d.get(), "DOOR", msg, sizeof msg, origin));
    EXPECT_STREQ(msg, "Select objects before BLOCK.");
    for (int i = 0; i < 3; ++i) entity_list_append(&d->entities, entity_init(ENTITY_LINE, 0));
    d->entities.items[0].selected = d->entities.items[2].selected = 1;
    // 96 characters are refused and 95 accepted below, which pins the longest block name.
    EXPECT_FALSE(block_define(d.get(), std::string(96, 'N').c_str(), msg, sizeof msg, origin));
    EXPECT_STREQ(msg, "Invalid block name.");
    EXPECT_FALSE(block_define(d.get(), "DO OR", msg, sizeof msg, origin));
    EXPECT_STREQ(msg, "Invalid block name.");
    ASSERT_TRUE(block_define(d.get(), std::string(95, 'N').c_str(), msg, sizeof msg, origin)) << msg;
    // Three lines minus the two moved into the block plus the INSERT that replaces them give 2;
    // the unselected line is now item 0.
    ASSERT_EQ(d->entities.count, 2u);
    EXPECT_EQ(d->entities.items[1].type, ENTITY_INSERT);
    EXPECT_EQ(d->entities.items[1].selected, 1);
    EXPECT_EQ(d->blocks[0].entities.count, 2u);
    // The same name in lower case counts as a duplicate, so block names compare without regard to
    // case.
    EXPECT_FALSE(block_define(d.get(), std::string(95, 'n').c_str(), msg, sizeof msg, origin));
    EXPECT_STREQ(msg, "Block already exists; choose another name.");

    // The selected INSERT names the block being defined: refused.
    d->entities.items[0].selected = 0;
    // Renaming the INSERT makes the new block contain a reference to itself. The real name is put
    // back afterwards for the steps that follow.
    entity_set_name(&d->entities.items[1], "GHOST");
    EXPECT_FALSE(block_define(d.get(), "GHOST", msg, sizeof msg, origin));
    EXPECT_STREQ(msg, "Recursive block definition rejected.");
    entity_set_name(&d->entities.items[1], std::string(95, 'N').c_str());
    // With a buffer of 10 the message is cut to nine characters plus the terminating null.
    EXPECT_FALSE(block_insert(d.get(), "NONE", msg, 10, 1, 1, 0, origin));
    EXPECT_STREQ(msg, "Unknown b");
    // A scale of 1e-13 is refused as good as zero, while the negative scale below is a valid
    // mirror.
    EXPECT_FALSE(block_insert(d.get(), std::string(95, 'n').c_str(), msg, sizeof msg, 1e-13, 1, 0, origin));
    EXPECT_STREQ(msg, "Invalid insertion scale or angle.");
    ASSERT_TRUE(block_insert(d.get(), std::string(95, 'n').c_str(), msg, sizeof msg, -1, 2, 30, Vec3{5, 6, 0}));
    const EntityRecord &ins = d->entities.items[d->entities.count - 1];
    EXPECT_EQ(ins.side->scale_x, -1);
    EXPECT_EQ(ins.rotation, 30);
    EXPECT_EQ(ins.selected, 0);
    d->layers[0].locked = 1;
    d->entities.items[0].selected = 1;
    EXPECT_FALSE(block_define(d.get(), "LOCKED", msg, sizeof msg, origin));
    EXPECT_STREQ(msg, "Selected objects are on a locked layer.");
    drawing_free(d.get());
}
