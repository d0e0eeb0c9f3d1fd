// The script runner's line kinds and the demonstration drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "app/demo.h"
#include "app/document.h"
#include "app/script.h"
#include "view/extents.h"
#include "app_test_support.h"

using namespace app_test;

namespace {

// Owns one initialised document; document_free runs in the destructor body, before unique_ptr
// deletes the record.
struct DocFixture {
    std::unique_ptr<Document> doc = std::make_unique<Document>();
    DocFixture() { document_init(doc.get()); }
    ~DocFixture() { document_free(doc.get()); }
    // Looks for part of a line in the lines the log still holds, so a short text also matches
    // inside a longer one.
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
    // The script mixes both kinds of line end. The log shows what was taken as a command: "#12"
    // followed by a blank reaches it, while "#12,5", "#word" and the lines that begin with a
    // semicolon do not.
    write_file(dir / "s.scr",
               "; comment\r\n   ; indented comment\n#word comment\n#12,5\n#12 \nKEEPME 1\r\n <ESC>\n");
    ASSERT_TRUE(script_run(f.doc.get(), (dir / "s.scr").c_str()));
    EXPECT_TRUE(f.logged("#12"));
    // Needed beside the check above, because "#12" would also be found inside "#12,5".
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
    // A selected entity and a running command give the marker both things to undo.
    f.doc->drawing.entities.items[0].selected = 1;
    std::strcpy(f.doc->command_name, "MOVE");
    write_file(dir / "s.scr", "<ESC>\n");
    int32_t before = f.doc->log_count;
    ASSERT_TRUE(script_run(f.doc.get(), (dir / "s.scr").c_str()));
    EXPECT_STREQ(f.doc->command_name, "");
    EXPECT_STREQ(f.doc->prompt, "Command:");
    EXPECT_EQ(f.doc->drawing.entities.items[0].selected, 0);
    // The marker works silently: neither the line itself nor the cancelling adds to the log.
    EXPECT_EQ(f.doc->log_count, before);
    EXPECT_FALSE(script_run(f.doc.get(), (dir / "missing.scr").c_str()));
}

// What the demonstration must show: its layers, eight placements of a reusable block on the
// fixtures layer, walls, texts and dimensions, all in one plan-sized box, and nothing to save.
TEST(Demo, FloorPlanContents)
{
    DocFixture f;
    demo_drawing_build(f.doc.get());
    const Drawing *d = &f.doc->drawing;
    const int32_t walls = layer_lookup(d, "WALLS"), fixtures = layer_lookup(d, "FIXTURES");
    // At least 1, not 0: index 0 belongs to the layer that a new drawing already has, so WALLS
    // must be a layer added by the demonstration.
    ASSERT_GE(walls, 1);
    ASSERT_GE(fixtures, 1);
    EXPECT_EQ(d->current_layer, walls);
    const int32_t column = block_lookup(d, "COLUMN");
    // Blocks count from 0, so here 0 is a valid result and only a negative one means that the name
    // was not found.
    ASSERT_GE(column, 0);
    EXPECT_GT(d->blocks[column].entities.count, 0u);
    int counts[kEntityTypeCount] = {};
    bool titled = false;
    for (uint64_t i = 0; i < d->entities.count; ++i) {
        const EntityRecord &e = d->entities.items[i];
        ++counts[e.type];
        EXPECT_EQ(e.selected, 0) << i;
        if (e.type == ENTITY_INSERT) {
            EXPECT_STREQ(e.name, "COLUMN");
            EXPECT_EQ(e.layer, fixtures);
        }
        if (e.type == ENTITY_TEXT && std::strcmp(e.text, "MIRELKAN") == 0) titled = true;
    }
    EXPECT_EQ(counts[ENTITY_INSERT], 8);
    // Walls may be drawn as polylines or as single lines, so the two counts are taken together.
    EXPECT_GE(counts[ENTITY_POLYLINE] + counts[ENTITY_LINE], 2);
    EXPECT_GE(counts[ENTITY_DIMENSION], 2);
    EXPECT_TRUE(titled);
    const Box2 box = drawing_extents(d, false);
    // Without a point the limits of the box mean nothing, so the size checks come after this one.
    ASSERT_TRUE(box.has_point);
    EXPECT_GT(box.xmax - box.xmin, 50);
    EXPECT_GT(box.ymax - box.ymin, 30);
    // The upper bound catches a single stray entity far from the plan, which the two lower bounds
    // would let through.
    EXPECT_LT(box.xmax - box.xmin, 1000);
    EXPECT_FALSE(document_is_modified(f.doc.get()));
    // The build also leaves no undo step, so undoing cannot take the demonstration apart.
    EXPECT_EQ(f.doc->undo.undo_count, 0);
    EXPECT_STREQ(f.doc->message_log[f.doc->log_count - 1],
                 "Demonstration drawing: reusable COLUMN blocks, layers and dimensions.");
}
