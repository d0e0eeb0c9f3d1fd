// Layouts: creation and page-setup checks, activation by list swap, and the LAYOUT objects
// read from and written into kept DXF records.
#include <gtest/gtest.h>

#include "dxf_read_support.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/layouts.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Builds one kept record from code and value pairs and returns its index. Groups stay in the order
// given, which matters because the same code can mean different things under different subclass
// markers.
uint64_t add_kept(Drawing *d, const char *section, const char *table, std::initializer_list<std::pair<int, const char *>> groups)
{
    KeptRecord k;
    std::memset(&k, 0, sizeof k);
    str_copy_bounded(k.section, sizeof k.section, section);
    str_copy_bounded(k.table, sizeof k.table, table);
    for (auto [c, v] : groups)
        dxf_groups_push(&k.groups, c, v);
    drawing_append_kept(d, k);
    return d->kept_count - 1;
}

// A minimal LAYOUT object. Code 44 is the paper width in the plot settings part; in the layout
// part, 1 is the name, 71 the tab order and 330 the handle of the block record that holds the
// sheet.
void add_layout_object(Drawing *d, const char *handle, const char *name, const char *tab, const char *owner_br)
{
    add_kept(d, "OBJECTS", "",
             {{0, "LAYOUT"}, {5, handle}, {100, "AcDbPlotSettings"}, {44, "420"}, {100, "AcDbLayout"}, {1, name},
              {71, tab}, {330, owner_br}});
}

} // namespace

TEST(LayoutRecords, CreateUpdateAndActivate)
{
    Drawing d;
    drawing_init(&d);
    char msg[128];
    // A name may have at most 95 characters, so 95 passes and 96 fails.
    EXPECT_TRUE(layout_create(&d, std::string(95, 'a').c_str(), msg, sizeof msg));
    EXPECT_FALSE(layout_create(&d, std::string(96, 'b').c_str(), msg, sizeof msg));
    EXPECT_STREQ(msg, "Choose a unique layout name without reserved characters.");
    // The name of model space is reserved in any case, but only as a whole word: "Modeler" is
    // accepted next.
    EXPECT_FALSE(layout_create(&d, "MODEL", msg, sizeof msg));
    EXPECT_TRUE(layout_create(&d, "Modeler", msg, sizeof msg));
    EXPECT_FALSE(layout_create(&d, "MODELER", msg, sizeof msg));
    EXPECT_FALSE(layout_create(&d, "a/b", msg, sizeof msg));
    // The first layout takes the plain block name and later ones add a number counted from 1, so
    // the second layout owns *Paper_Space1 while its tab order is 2.
    EXPECT_STREQ(d.layouts[0].block_name, "*Paper_Space");
    EXPECT_STREQ(d.layouts[1].block_name, "*Paper_Space1");
    EXPECT_EQ(d.layouts[1].tab_order, 2);
    // Two layouts exist, so this adds L2 to L63 and fills the table to 64. Each name carries its
    // own index, which the duplicate test below uses.
    while (d.layout_count < 64) {
        char n[16];
        std::snprintf(n, sizeof n, "L%d", d.layout_count);
        ASSERT_TRUE(layout_create(&d, n, msg, sizeof msg)) << msg;
    }
    EXPECT_FALSE(layout_create(&d, "one more", msg, sizeof msg));
    EXPECT_STREQ(msg, "Layout limit reached (64).");
    LayoutRecord r = d.layouts[1];
    // Changing only the case of a layout's own name is allowed, so the duplicate check must leave
    // out the layout being updated.
    str_copy_bounded(r.name, sizeof r.name, "modeLER");
    EXPECT_TRUE(layout_update(&d, 1, &r, msg, sizeof msg));
    // L2 is the name of the layout at index 2, so this is a real clash.
    str_copy_bounded(r.name, sizeof r.name, "L2");
    EXPECT_FALSE(layout_update(&d, 1, &r, msg, sizeof msg));
    EXPECT_STREQ(msg, "Invalid or duplicate layout name.");
    r = d.layouts[1];
    // A null message marks an edit that must be accepted. The values sit at the limits: 99 and
    // 32768 dpi fail, 100 passes.
    struct Case {
        const char *name;
        void (*edit)(LayoutRecord *);
        const char *msg;
    } cases[] = {
        {"dpi 99", [](LayoutRecord *x) { x->shade_dpi = 99; }, "Invalid paper, margins, scale, plot window or plot options."},
        {"dpi 32768", [](LayoutRecord *x) { x->shade_dpi = 32768; }, "Invalid paper, margins, scale, plot window or plot options."},
        {"dpi 100", [](LayoutRecord *x) { x->shade_dpi = 100; }, nullptr},
        {"window equal", [](LayoutRecord *x) { x->plot_area = 4; }, "Invalid paper, margins, scale, plot window or plot options."},
        {"window ignored for Layout", [](LayoutRecord *x) { x->plot_area = 5; }, nullptr},
        {"huge width", [](LayoutRecord *x) { x->paper_width = 2e12; }, "Page values must be finite and within range."},
        {"factor", [](LayoutRecord *x) { x->display_lineweight_factor = 0.009; }, "Display lineweight factor must be between 0.01 and 100."},
    };
    for (const Case &c : cases) {
        // Accepted cases change the stored layout, so every case starts from r and not from the
        // drawing.
        LayoutRecord x = r;
        c.edit(&x);
        bool ok = layout_update(&d, 1, &x, msg, sizeof msg);
        EXPECT_EQ(ok, c.msg == nullptr) << c.name;
        if (c.msg) {
            EXPECT_STREQ(msg, c.msg) << c.name;
        }
    }
    // Activation swaps lists: model space parks in the layout's block.
    EntityRecord line = entity_init(ENTITY_LINE, 0);
    // Set so that the end of the test can tell whether switching layouts clears the selection.
    line.selected = 1;
    entity_list_append(&d.entities, line);
    // Here 0 means model space and layouts count from 1, so layout_activate(&d, 1) opens
    // layouts[0].
    EXPECT_TRUE(layout_activate(&d, 0)); // already model space
    ASSERT_TRUE(layout_activate(&d, 1));
    // The working list now holds the empty sheet, while the model line is reached through
    // drawing_active_space.
    EXPECT_EQ(d.entities.count, 0u);
    EXPECT_EQ(drawing_active_space(&d)->count, 1u);
    d.model_space_in_layout = 1; // MSPACE: model space in the working list
    // Copies by hand what entering model space inside a layout does: the model list moves to the
    // working list and the sheet's list into the block.
    std::swap(d.entities, d.blocks[block_lookup(&d, d.layouts[0].block_name)].entities);
    // Leaving in this state must first swap the lists back, or the model line would stay behind as
    // part of the first sheet.
    ASSERT_TRUE(layout_activate(&d, 2));
    EXPECT_EQ(d.model_space_in_layout, 0);
    // The line is now parked in the block of the second layout, which is the active one.
    EXPECT_EQ(d.blocks[block_lookup(&d, d.layouts[1].block_name)].entities.count, 1u);
    ASSERT_TRUE(layout_activate(&d, 0));
    ASSERT_EQ(d.entities.count, 1u);
    EXPECT_EQ(d.entities.items[0].selected, 0);
    // With 64 layouts the highest valid number is 64.
    EXPECT_FALSE(layout_activate(&d, 65));
    drawing_free(&d);
}

TEST(LayoutRecords, ReadObjects)
{
    Drawing d;
    drawing_init(&d);
    // The reader finds a layout's block by handle through these records: 330 "20" leads to
    // *Paper_Space.
    add_kept(&d, "TABLES", "BLOCK_RECORD", {{0, "BLOCK_RECORD"}, {5, "20"}, {2, "*Paper_Space"}});
    add_kept(&d, "TABLES", "BLOCK_RECORD", {{0, "BLOCK_RECORD"}, {5, "21"}, {2, "*Paper_Space0"}});
    add_kept(&d, "TABLES", "BLOCK_RECORD", {{0, "BLOCK_RECORD"}, {5, "22"}, {2, "*Paper_Space1"}});
    // The Model object describes model space and does not become an entry in the layout list.
    add_layout_object(&d, "30", "Model", "0", "1F");
    add_layout_object(&d, "31", "Third", "3", "20");
    add_layout_object(&d, "32", "First", "1", "21");
    add_layout_object(&d, "33", "first", "2", "22"); // same name ignoring case: skipped
    add_layout_object(&d, "34", "Second", "2", "22");
    // No block record has the handle 99, so this object is dropped.
    add_layout_object(&d, "35", "NoBlock", "2", "99");
    // Display settings travel as extended data after code 1001: 1070 switches lineweights on and
    // 1040 gives their factor. The object has no tab order, yet it must still sort last.
    add_kept(&d, "OBJECTS", "", {{0, "LAYOUT"}, {5, "36"}, {100, "AcDbLayout"}, {1, "Disp"}, {330, "22"},
                                 {1001, "MIRELKAN_LAYOUT_DISPLAY"}, {1070, "1"}, {1040, "200"}});
    // A paper space block that no LAYOUT object points to still gets a layout. Four objects are
    // accepted, so it becomes the fifth, Layout5.
    block_add_empty(&d, "*Paper_Space7");
    layouts_read_objects(&d);
    ASSERT_EQ(d.layout_count, 5);
    // Sorted by tab order; the orphan's default tab order 1 keeps it behind the first.
    const char *order[5] = {"First", "Layout5", "Second", "Third", "Disp"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(d.layouts[i].name, order[i]) << i;
    EXPECT_EQ(d.layouts[3].paper_width, 420);
    // Handles are hexadecimal text, so "31" is 0x31 and not 31.
    EXPECT_EQ(d.layouts[3].dxf_handle, 0x31u);
    EXPECT_EQ(d.layouts[4].display_lineweights, 1);
    // The factor falls back to 1, while the switch read from the same data is kept.
    EXPECT_EQ(d.layouts[4].display_lineweight_factor, 1); // 200 is out of range
    EXPECT_STREQ(d.layouts[1].block_name, "*Paper_Space7");
    drawing_free(&d);
}

TEST(LayoutRecords, WriteObjectsRenamesAndIsStable)
{
    Drawing d;
    drawing_init(&d);
    char msg[128];
    // The plain name is taken before the layout exists, which forces the layout onto *Paper_Space1
    // and sets up the rename during writing.
    block_add_empty(&d, "*Paper_Space");
    ASSERT_TRUE(layout_create(&d, "Sheet", msg, sizeof msg));
    ASSERT_STREQ(d.layouts[0].block_name, "*Paper_Space1");
    // An insert that refers to the old block by name. It has to follow that block to its new name,
    // or it would suddenly draw the sheet.
    EntityRecord ins = entity_init(ENTITY_INSERT, 0);
    entity_set_name(&ins, "*Paper_Space");
    entity_list_append(&d.entities, ins);
    layouts_write_objects(&d);
    // On writing, the first layout takes the plain name, and the block that had it moves aside to
    // a backup name.
    EXPECT_STREQ(d.layouts[0].block_name, "*Paper_Space");
    EXPECT_GE(block_lookup(&d, "KV_PAPER_BACKUP_1"), 0);
    EXPECT_STREQ(d.entities.items[0].name, "KV_PAPER_BACKUP_1");
    EXPECT_NE(d.layouts[0].dxf_handle, 0u);
    // Joins all dictionary names (code 3) and the handles they point to (code 350) into one
    // string, so a single comparison covers both.
    auto entries = [&]() {
        std::string s;
        for (uint64_t i = 0; i < d.kept_count; ++i) {
            const KeptRecord &k = d.kept_records[i];
            // strcmp gives nonzero for a difference, so this skips every record that is not a
            // DICTIONARY.
            if (std::strcmp(dxf_groups_find(&k.groups, 0, ""), "DICTIONARY"))
                continue;
            for (uint64_t g = 0; g < k.groups.count; ++g)
                if (k.groups.items[g].code == 3 || k.groups.items[g].code == 350)
                {
                    s += k.groups.items[g].value;
                    s += ';';
                }
        }
        return s;
    };
    std::string first = entries();
    // Model gets a dictionary entry although d.layouts does not list it.
    EXPECT_NE(first.find("Model;"), std::string::npos) << first;
    EXPECT_NE(first.find("Sheet;"), std::string::npos) << first;
    uint64_t kept = d.kept_count;
    // A second write must reuse the records and handles of the first. Otherwise each save would
    // add more objects.
    layouts_write_objects(&d);
    EXPECT_EQ(entries(), first);
    EXPECT_EQ(d.kept_count, kept);
    // What was written reads back as the same layout.
    LayoutRecord before = d.layouts[0];
    layouts_read_objects(&d);
    // Still one layout: neither the Model entry nor the backup block comes back as a sheet.
    ASSERT_EQ(d.layout_count, 1);
    EXPECT_STREQ(d.layouts[0].name, before.name);
    EXPECT_EQ(d.layouts[0].dxf_handle, before.dxf_handle);
    EXPECT_EQ(d.layouts[0].plot_flags, before.plot_flags);
    drawing_free(&d);
}
