// The script runner's line kinds and the demonstration drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "app/demo.h"
#include "app/document.h"
#include "app/script.h"
#include "ops/block.h"
#include "app_test_support.h"

using namespace app_test;

namespace {

struct DocFixture {
    std::unique_ptr<Document> doc = std::make_unique<Document>();
    DocFixture() { document_init(doc.get()); }
    ~DocFixture() { document_free(doc.get()); }
    bool logged(const std::string &part) const
    {
        for (int32_t i = 0; i < doc->log_count; ++i)
            if (std::string(doc->message_log[i]).find(part) != std::string::npos) return true;
        return false;
    }
};

}  // namespace

TEST(Script, LineKinds)
{
    TempDir dir;
    DocFixture f;
    write_file(dir / "s.scr",
               "; comment\r\n   ; indented comment\n#word comment\n#12,5\n#12 \nKEEPME 1\r\n <ESC>\n");
    f.doc->drawing.entities.count = 0;
    ASSERT_TRUE(script_run(f.doc.get(), (dir / "s.scr").c_str()));
    EXPECT_TRUE(f.logged("#12"));
    EXPECT_FALSE(f.logged("#12,5"));
    EXPECT_FALSE(f.logged("#word"));
    EXPECT_FALSE(f.logged("comment"));
    EXPECT_TRUE(f.logged("KEEPME"));
    EXPECT_TRUE(f.logged("<ESC>"));  // with a blank before it the marker is a command line
}

TEST(Script, EscapeCancelsAndDeselects)
{
    TempDir dir;
    DocFixture f;
    entity_list_append(&f.doc->drawing.entities, entity_init(ENTITY_LINE, 0));
    f.doc->drawing.entities.items[0].selected = 1;
    std::strcpy(f.doc->command_name, "MOVE");
    write_file(dir / "s.scr", "<ESC>\n");
    int32_t before = f.doc->log_count;
    ASSERT_TRUE(script_run(f.doc.get(), (dir / "s.scr").c_str()));
    EXPECT_STREQ(f.doc->command_name, "");
    EXPECT_STREQ(f.doc->prompt, "Command:");
    EXPECT_EQ(f.doc->drawing.entities.items[0].selected, 0);
    EXPECT_EQ(f.doc->log_count, before);
    EXPECT_FALSE(script_run(f.doc.get(), (dir / "missing.scr").c_str()));
}

TEST(Demo, FloorPlanContents)
{
    DocFixture f;
    demo_drawing_build(f.doc.get());
    const Drawing *d = &f.doc->drawing;
    ASSERT_EQ(d->layer_count, 4u);
    EXPECT_STREQ(d->layers[1].name, "WALLS");
    EXPECT_EQ(d->layers[2].colour, 3);
    EXPECT_STREQ(d->layers[3].name, "FIXTURES");
    EXPECT_EQ(d->current_layer, 1);
    ASSERT_EQ(d->block_count, 1u);
    EXPECT_STREQ(d->blocks[0].name, "COLUMN");
    ASSERT_EQ(d->blocks[0].entities.count, 3u);
    EXPECT_EQ(d->blocks[0].entities.items[0].type, ENTITY_CIRCLE);
    EXPECT_EQ(d->blocks[0].entities.items[0].selected, 0);
    const EntityType order[18] = {ENTITY_INSERT, ENTITY_INSERT, ENTITY_INSERT, ENTITY_INSERT, ENTITY_INSERT,
                                  ENTITY_INSERT, ENTITY_INSERT, ENTITY_INSERT, ENTITY_POLYLINE, ENTITY_POLYLINE,
                                  ENTITY_LINE, ENTITY_LINE, ENTITY_ARC, ENTITY_TEXT, ENTITY_TEXT,
                                  ENTITY_TEXT, ENTITY_DIMENSION, ENTITY_DIMENSION};
    ASSERT_EQ(d->entities.count, 18u);
    for (int i = 0; i < 18; ++i) EXPECT_EQ(d->entities.items[i].type, order[i]) << i;
    const EntityRecord *e = d->entities.items;
    EXPECT_EQ(e[0].layer, 3);
    EXPECT_EQ(e[7].p0.x, 115);
    EXPECT_EQ(e[7].p0.y, 75);
    EXPECT_EQ(e[0].selected, 0);
    ASSERT_EQ(e[9].vertex_count, 4u);
    EXPECT_EQ(e[9].vertices[2].x, 123);
    EXPECT_EQ(e[9].vertices[2].y, 83);
    EXPECT_NE(e[8].handle, e[9].handle);
    EXPECT_EQ(e[12].sweep, M_PI / 2);
    EXPECT_STREQ(e[13].text, "MIRELKAN");
    EXPECT_EQ(e[15].text_height, 3);
    EXPECT_EQ(e[17].p2.x, 138);
    EXPECT_FALSE(document_is_modified(f.doc.get()));
    EXPECT_EQ(f.doc->undo.undo_count, 0);
    EXPECT_STREQ(f.doc->message_log[f.doc->log_count - 1],
                 "Demonstration drawing: reusable COLUMN blocks, layers and dimensions.");
}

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
    EXPECT_FALSE(block_define(d.get(), std::string(96, 'N').c_str(), msg, sizeof msg, origin));
    EXPECT_STREQ(msg, "Invalid block name.");
    EXPECT_FALSE(block_define(d.get(), "DO OR", msg, sizeof msg, origin));
    ASSERT_TRUE(block_define(d.get(), std::string(95, 'N').c_str(), msg, sizeof msg, origin)) << msg;
    ASSERT_EQ(d->entities.count, 2u);
    EXPECT_EQ(d->entities.items[1].type, ENTITY_INSERT);
    EXPECT_EQ(d->entities.items[1].selected, 1);
    EXPECT_EQ(d->blocks[0].entities.count, 2u);
    EXPECT_FALSE(block_define(d.get(), std::string(95, 'n').c_str(), msg, sizeof msg, origin));
    EXPECT_STREQ(msg, "Block already exists; choose another name.");

    // The selected INSERT refers to the new name: refused.
    d->entities.items[0].selected = 0;
    EXPECT_FALSE(block_define(d.get(), std::string(95, 'N').c_str(), msg, sizeof msg, origin));
    EXPECT_FALSE(block_insert(d.get(), "NONE", msg, 10, 1, 1, 0, origin));
    EXPECT_STREQ(msg, "Unknown b");
    EXPECT_FALSE(block_insert(d.get(), std::string(95, 'n').c_str(), msg, sizeof msg, 1e-13, 1, 0, origin));
    EXPECT_STREQ(msg, "Invalid insertion scale or angle.");
    ASSERT_TRUE(block_insert(d.get(), std::string(95, 'n').c_str(), msg, sizeof msg, -1, 2, 30, Vec3{5, 6, 0}));
    const EntityRecord &ins = d->entities.items[d->entities.count - 1];
    EXPECT_EQ(ins.scale_x, -1);
    EXPECT_EQ(ins.rotation, 30);
    EXPECT_EQ(ins.selected, 0);
    d->layers[0].locked = 1;
    d->entities.items[0].selected = 1;
    EXPECT_FALSE(block_define(d.get(), "LOCKED", msg, sizeof msg, origin));
    EXPECT_STREQ(msg, "Selected objects are on a locked layer.");
    drawing_free(d.get());
}
