// Documents and document tabs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <cstring>
#include <memory>

#include "app/document.h"
#include "app/document_files.h"
#include "app/startup.h"

namespace {

// An Application with its inline document, freed with every tab at the end.
struct AppFixture {
    // calloc zeroes the whole Application, so the tab count is 0 and the tab array null until a
    // tab is added; the destructor's loop then does nothing, and std::free accepts the null array.
    Application *app = (Application *)std::calloc(1, sizeof(Application));
    AppFixture() { document_init(&app->active_document); }
    ~AppFixture()
    {
        for (int32_t i = 0; i < app->document_count; ++i) {
            // A slot may hold no document, so null entries are passed over before document_free
            // reads them.
            if (!app->documents[i]) continue;
            // The order matters: document_free works on the record that std::free releases on the
            // next line.
            document_free(app->documents[i]);
            std::free(app->documents[i]);
        }
        std::free(app->documents);
        // The active document is embedded in the Application, so only its contents are released
        // here; its storage goes with app on the next line.
        document_free(&app->active_document);
        std::free(app);
    }
    Document *active() { return &app->active_document; }
    // Appends one line straight to the entity list, with no command run. That is enough for
    // document_tab_add to keep the tab instead of replacing it.
    void touch() { entity_list_append(&active()->drawing.entities, entity_init(ENTITY_LINE, 0)); }
};

}  // namespace

TEST(Documents, UntouchedTabIsReplacedOthersAreKept)
{
    AppFixture f;
    std::strcpy(f.active()->config_folder, "/cfg");
    f.active()->recent_count = 1;
    std::strcpy(f.active()->recent_files[0], "/r.dxf");
    // The new document takes its folder and recent files from the active tab, so both have to be
    // set before this call.
    Document *second = document_create(f.app);
    EXPECT_STREQ(second->config_folder, "/cfg");
    EXPECT_EQ(second->recent_count, 1);
    // The active tab has no entities yet, so the second document takes its place and the count
    // stays 1.
    document_tab_add(f.app, second);
    EXPECT_EQ(f.app->document_count, 1);
    // With one entity the tab is worth keeping: the next document gets a tab of its own at index 1
    // and becomes active, empty.
    f.touch();
    document_tab_add(f.app, document_create(f.app));
    EXPECT_EQ(f.app->document_count, 2);
    EXPECT_EQ(f.app->active_index, 1);
    EXPECT_EQ(f.active()->drawing.entities.count, 0u);
    // With two tabs, 2 % 2 = 0, so the tab that holds the touched line comes back with its one
    // entity.
    document_tab_switch(f.app, 2);  // taken modulo the tab count
    EXPECT_EQ(f.app->active_index, 0);
    EXPECT_EQ(f.active()->drawing.entities.count, 1u);
    document_tab_switch(f.app, -1);  // from the first tab to the last
    EXPECT_EQ(f.app->active_index, 1);
    EXPECT_EQ(f.active()->drawing.entities.count, 0u);
}

TEST(Documents, SwitchingKeepsClipboardAndUserSwitches)
{
    AppFixture f;
    // Without this entity document_tab_add would replace the first tab, and there would be nothing
    // to switch to.
    f.touch();
    document_tab_add(f.app, document_create(f.app));
    Drawing *clip = (Drawing *)std::calloc(1, sizeof(Drawing));
    drawing_init(clip);
    f.active()->clipboard = clip;
    f.active()->ortho_on = 1;
    f.active()->grid_on = 1;
    // Unlike ortho and grid, axes_on stays with its tab: it is cleared in the second tab only, so
    // the first still shows its own 1 after the switch.
    f.active()->axes_on = 0;
    document_tab_switch(f.app, 0);
    EXPECT_EQ(f.active()->clipboard, clip);
    EXPECT_EQ(f.active()->ortho_on, 1);
    EXPECT_EQ(f.active()->grid_on, 1);
    EXPECT_EQ(f.active()->axes_on, 1);
    // The clipboard pointer moves with the switch. The tab left behind holds null, so one Drawing
    // is never reachable from two documents that are both freed at the end.
    EXPECT_EQ(f.app->documents[1]->clipboard, nullptr);
}

TEST(Documents, ClosingTabsAndExit)
{
    AppFixture f;
    // The grid spacing and library folder are set so that the fresh tab can be seen to take them
    // over from the closed one.
    f.active()->options.grid_x = 3;
    std::strcpy(f.active()->cadlib_folder, "/lib");
    document_tab_close(f.app, false);  // the only tab, unchanged: a fresh one takes its place
    EXPECT_EQ(f.app->document_count, 1);
    EXPECT_EQ(f.active()->options.grid_x, 3);
    EXPECT_STREQ(f.active()->cadlib_folder, "/lib");
    EXPECT_EQ(f.active()->quit_requested, 0);

    // Two modified tabs: EXIT asks first.
    f.touch();
    // The entity was appended without a command, so the test moves the change stamp by hand as
    // well; the tab then counts as modified and closing has to ask.
    f.active()->drawing.change_stamp = 99;
    document_tab_add(f.app, document_create(f.app));
    f.touch();
    f.active()->drawing.change_stamp = 98;
    // The true argument asks for the whole program to exit. A modified tab stops it: the call only
    // raises the prompt, and both tabs stay open until document_tab_close_now.
    document_tab_close(f.app, true);
    EXPECT_EQ(f.app->save_prompt_pending, 1);
    EXPECT_EQ(f.app->dialog_id, 12);
    EXPECT_EQ(f.app->document_count, 2);
    // Discarding both closes them in turn and ends with the quit request.
    document_tab_close_now(f.app);
    EXPECT_EQ(f.app->save_prompt_pending, 1);  // the second tab asks again
    document_tab_close_now(f.app);
    // The flag can still be read after the last tab is closed because the active document is part
    // of the Application and not a slot of the tab array.
    EXPECT_EQ(f.active()->quit_requested, 1);
}

TEST(Documents, NewDrawingAndConfirmations)
{
    AppFixture f;
    f.touch();
    // The change stamp of 5 checked below follows from this revision: 4 + 1. The new drawing gets
    // a new stamp and still counts as unmodified.
    f.active()->revision = 4;
    std::strcpy(f.active()->file_path, "/x.dxf");
    std::strcpy(f.active()->command_name, "LINE");
    document_new(f.active());
    EXPECT_EQ(f.active()->drawing.entities.count, 0u);
    // A new drawing is not wholly empty: it starts with one layer.
    EXPECT_EQ(f.active()->drawing.layer_count, 1u);
    EXPECT_STREQ(f.active()->file_path, "");
    EXPECT_FALSE(document_is_modified(f.active()));
    EXPECT_EQ(f.active()->drawing.change_stamp, 5u);
    EXPECT_STREQ(f.active()->prompt, "Command:");
    EXPECT_STREQ(f.active()->message_log[f.active()->log_count - 1], "New drawing.");
    EXPECT_FALSE(confirm_pending(f.app));
    // Only the command name changes between the two checks, so confirm_pending must go by it.
    std::strcpy(f.active()->command_name, "CONFIRM_EXIT");
    EXPECT_TRUE(confirm_pending(f.app));
}

TEST(Documents, WheelZoomKeepsThePointUnderTheCursor)
{
    AppFixture f;
    Document *doc = f.active();
    // The figures below rest on this starting scale. With a pan of 70, drawing x 20 lies at 20 * 5
    // + 70 = 170; y is counted upwards from 56 + 650 = 706, so 706 - 170 = 536.
    ASSERT_EQ(doc->view_scale, 5);
    // Drawing point (20, 20) sits at window x 170, y 56 + 650 - 170.
    view_zoom_at_cursor(f.app, 170, 536, 1);
    // One wheel step multiplies the scale by 1.2, from 5 to 6. To hold drawing x 20 at window x
    // 170 the pan becomes 170 - 20 * 6 = 50, and y works out the same.
    EXPECT_DOUBLE_EQ(doc->view_scale, 6);
    EXPECT_DOUBLE_EQ(doc->pan_x, 50);
    EXPECT_DOUBLE_EQ(doc->pan_y, 50);
    // Four hundred steps back would give about 6 * 1.2^-400, near 1e-31, so the scale stops at its
    // lower limit of exactly 1e-8.
    view_zoom_at_cursor(f.app, 170, 536, -400);
    EXPECT_EQ(doc->view_scale, 1e-8);
}

TEST(Documents, OpeningAnOpenFileSwitchesToItsTab)
{
    AppFixture f;
    char folder[] = "/tmp/mirelkan-docs-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string path = std::string(folder) + "/a.dxf";
    FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // The file is left empty. The one entity found after the switch can therefore only come from
    // the open tab, not from reading the file again.
    std::fclose(file);
    std::strcpy(f.active()->file_path, path.c_str());
    f.touch();
    document_tab_add(f.app, document_create(f.app));
    ASSERT_EQ(f.app->active_index, 1);
    char quoted[128];
    // The same file is named with quotes around it and an extra "/./" inside, so a plain
    // comparison with file_path would not match: the quotes must go and the path must be resolved
    // first.
    snprintf(quoted, sizeof quoted, "\"%s/./a.dxf\"", folder);
    EXPECT_TRUE(document_open_file(f.app, quoted, 0, 0));
    EXPECT_EQ(f.app->active_index, 0);
    EXPECT_EQ(f.active()->drawing.entities.count, 1u);
    // A file that cannot be opened leaves every tab as it was and logs why.
    int32_t lines = f.active()->log_count;
    EXPECT_FALSE(document_open_file(f.app, (std::string(folder) + "/missing.dxf").c_str(), 0, 0));
    EXPECT_EQ(f.app->document_count, 2);
    EXPECT_EQ(f.app->active_index, 0);
    EXPECT_EQ(f.active()->log_count, lines + 1);
    // rmdir removes only an empty folder, so the file has to go first.
    std::remove(path.c_str());
    rmdir(folder);
}
