// The message log, the end operations of a command and the shared step services.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "app/command_state.h"
#include "app/document.h"
#include "app/message_log.h"

namespace {

// The destructor body runs before the members are destroyed, so document_free still works on a
// live Document, and unique_ptr deletes the record afterwards. A document filled by document_init
// must not go without that call.
struct DocFixture {
    std::unique_ptr<Document> doc = std::make_unique<Document>();
    DocFixture() { document_init(doc.get()); }
    ~DocFixture() { document_free(doc.get()); }
};

void add_lines(Document *doc, int n)
{
    for (int i = 0; i < n; ++i) entity_list_append(&doc->drawing.entities, entity_init(ENTITY_LINE, 0));
}

}  // namespace

TEST(MessageLog, BannerDropOldestAndCut)
{
    DocFixture f;
    Document *doc = f.doc.get();
    // document_init itself writes the two banner lines, so a new log is not empty; the test sets
    // the count to 0 before it counts its own messages.
    ASSERT_EQ(doc->log_count, 2);
    EXPECT_STREQ(doc->message_log[0], "MIRELKAN 27-RC2 - Native CAD editor");
    EXPECT_STREQ(doc->message_log[1], "F1 Help  F3 Osnap  F7 Grid  F8 Ortho  F9 Snap  Esc Cancel");
    doc->log_count = 0;
    // The log holds 128 lines. The 129th pushes out the oldest, so "message 2" moves to index 0
    // and the newest stands at index 127.
    for (int i = 1; i <= 129; ++i) log_printf(doc, "message %d", i);
    EXPECT_EQ(doc->log_count, 128);
    EXPECT_STREQ(doc->message_log[0], "message 2");
    EXPECT_STREQ(doc->message_log[127], "message 129");
    // A line keeps at most 511 characters; the other 89 of the 600 are dropped.
    log_printf(doc, "%s", std::string(600, 'x').c_str());
    EXPECT_EQ(std::string(doc->message_log[127]), std::string(511, 'x'));
    log_printf_level(doc, 109, "locked");
    // The lower level 100 does not replace the pending 109, although its text becomes the newest
    // line.
    log_printf_level(doc, 100, "bad");
    EXPECT_EQ(doc->pending_severity, 109);
    EXPECT_STREQ(doc->message_log[127], "bad");
}

TEST(CommandState, EndKeepsSelectionAndCommandWord)
{
    DocFixture f;
    Document *doc = f.doc.get();
    add_lines(doc, 5);
    // Entities 1, 3 and 4 of the five are selected. command_end has to store these indexes in list
    // order, so slot 0 holds 1 and slot 2 holds 4.
    doc->drawing.entities.items[1].selected = 1;
    doc->drawing.entities.items[3].selected = 1;
    doc->drawing.entities.items[4].selected = 1;
    std::strcpy(doc->command_name, "MOVE");
    doc->command_step = 3;
    doc->point_modifier_depth = 2;
    doc->target_entity = 4;
    // The pending point, the step, the modifier depth and the target entity are all set to values
    // other than their idle ones, so that command_end can be seen to reset each.
    command_push_point(doc, Vec3{1, 2, 3});
    std::strcpy(doc->prompt, "Specify second point:");
    command_end(doc);
    EXPECT_STREQ(doc->last_command, "MOVE");
    EXPECT_STREQ(doc->command_name, "");
    EXPECT_STREQ(doc->prompt, "Command:");
    EXPECT_EQ(doc->command_step, 0);
    EXPECT_EQ(doc->point_modifier_depth, 0);
    EXPECT_EQ(doc->point_list_count, 0u);
    EXPECT_EQ(doc->target_entity, -1);
    ASSERT_EQ(doc->previous_selection_count, 3u);
    EXPECT_EQ(doc->previous_selection[0], 1u);
    EXPECT_EQ(doc->previous_selection[2], 4u);
    // Ending idle with nothing selected keeps both.
    drawing_clear_selection(&doc->drawing);
    // No command is running and nothing is selected. An empty name or selection must not overwrite
    // what was remembered, or pressing Enter twice would lose it.
    command_end(doc);
    EXPECT_STREQ(doc->last_command, "MOVE");
    EXPECT_EQ(doc->previous_selection_count, 3u);
    // Cancel never changes the last command; Escape also clears the selection.
    std::strcpy(doc->command_name, "COPY");
    doc->drawing.entities.items[0].selected = 1;
    // COPY was running, but a cancelled command is not remembered, so MOVE stays the last one.
    command_cancel_deselect(doc);
    EXPECT_STREQ(doc->last_command, "MOVE");
    EXPECT_EQ(entity_list_count_selected(&doc->drawing.entities), 0u);
}

TEST(CommandState, UcsHistoryAndPrompts)
{
    DocFixture f;
    Document *doc = f.doc.get();
    // Eleven origins with x from 0 to 10 go into a history of ten. The oldest, x 0, is dropped, so
    // slot 0 holds 1 and slot 9 holds 10.
    for (int i = 0; i < 11; ++i) {
        doc->ucs_origin = Vec3{(double)i, 0, 0};
        ucs_history_push(doc);
    }
    EXPECT_EQ(doc->ucs_history_count, 10);
    EXPECT_EQ(doc->ucs_history_origin[0].x, 1);
    EXPECT_EQ(doc->ucs_history_origin[9].x, 10);
    std::strcpy(doc->command_name, "SCALE");
    // At step 1 the wording depends on the command: a length for SCALE, an angle for ROTATE. Step
    // 7 has one text that covers both.
    doc->reference_step = 1;
    reference_prompt(doc);
    EXPECT_STREQ(doc->prompt, "Specify new length or [Points]:");
    std::strcpy(doc->command_name, "ROTATE");
    reference_prompt(doc);
    EXPECT_STREQ(doc->prompt, "Specify new angle or [Points]:");
    doc->reference_step = 7;
    reference_prompt(doc);
    EXPECT_STREQ(doc->prompt, "Specify second new-length/angle point:");
    EXPECT_TRUE(command_is_inquiry("AREA"));
    // Command names are compared with their case, while the keyword checks below ignore it.
    EXPECT_FALSE(command_is_inquiry("area"));
    EXPECT_TRUE(command_is_surface("3DMESH"));
    EXPECT_TRUE(command_is_object_dimension("QLEADER"));
    EXPECT_TRUE(keyword_is_either("yes", "Yes", "Y"));
    EXPECT_TRUE(keyword_is_either("y", "Yes", "Y"));
    // A keyword matches as the whole word or as its short form; a part of the word in between does
    // not count.
    EXPECT_FALSE(keyword_is_either("ye", "Yes", "Y"));
}

TEST(CommandState, NumbersQuotesAndPaths)
{
    struct Case {
        const char *text;
        bool ok;
        double value;
    } cases[] = {
        {" 12.5 ", true, 12.5}, {"12.5x", false, 0}, {"", false, 0}, {"1e16", false, 0},
        {"-1e15", true, -1e15}, {"inf", false, 0}, {"nan", false, 0}, {"1e-400", false, 0},
    };
    // Blanks around a number are allowed, but text after it is not. Besides inf and nan, values
    // too large (1e16, while -1e15 passes) or too small for a double (1e-400) are refused.
    for (const Case &c : cases) {
        double v = -7;
        EXPECT_EQ(parse_number(c.text, &v), c.ok) << c.text;
        // The value is compared only on success, so the test promises nothing about what a refused
        // text leaves in v.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    // These are arrays and not literals because text_unquote edits them in place. A single quote
    // mark cannot be both the opening and the closing one, so it stays.
    char one[] = "\"", two[] = "\"\"", quoted[] = "\"a b\"";
    text_unquote(one);
    text_unquote(two);
    text_unquote(quoted);
    EXPECT_STREQ(one, "\"");
    EXPECT_STREQ(two, "");
    EXPECT_STREQ(quoted, "a b");
    char out[2048];
    // A path that does not exist comes back unchanged instead of failing; an existing one is
    // resolved. The second check relies on /tmp not being a link itself.
    path_realpath("/no/such/thing", out);
    EXPECT_STREQ(out, "/no/such/thing");
    path_realpath("/tmp/../tmp", out);
    EXPECT_STREQ(out, "/tmp");
}
