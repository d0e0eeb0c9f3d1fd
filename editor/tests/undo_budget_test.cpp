// The undo budget seen from the command line: edits past it keep working and log the notice.
#include <gtest/gtest.h>

#include <string>

#include "cmd_support.h"
#include "model/undo.h"

TEST(UndoBudget, EditsPastTheBudgetLogTheShortenedHistory)
{
    cmd_test::Doc d;
    for (int i = 0; i < 2000; ++i) d.add_line(Vec3{double(i), 0, 0}, Vec3{double(i), 1, 0});
    // Steps share what they did not change: the newest counts as the whole drawing (its edit
    // may change everything), the budget leaves room for two and a half finished steps beside it.
    d.run("LINE");
    for (int i = 0; i < 3; ++i) d.point(i, 5);
    d.doc->undo.budget_bytes = d.doc->undo.undo_bytes[1] + d.doc->undo.undo_bytes[0] * 5 / 2;
    for (int i = 3; i < 8; ++i) d.point(i, 5);
    d.enter();
    EXPECT_LE(d.doc->undo.undo_count, 3);
    EXPECT_GE(d.doc->undo.undo_count, 2);
    EXPECT_TRUE(d.logged("Undo history shortened to " + std::to_string(d.doc->undo.undo_count) +
                         " steps to stay within memory."));
    EXPECT_EQ(d.doc->drawing.entities.count, 2007u);
    // A history that stays at its shortened depth is announced once, not at every edit.
    int notices = 0;
    for (int32_t i = 0; i < d.doc->log_count; ++i)
        notices += std::string(d.doc->message_log[i]).rfind("Undo history shortened", 0) == 0;
    EXPECT_LE(notices, 2);
    const int32_t kept = d.doc->undo.undo_count;
    for (int32_t i = 0; i < kept; ++i) d.run("UNDO");
    EXPECT_EQ(d.doc->drawing.entities.count, 2007u - kept);
    d.run("UNDO");
    EXPECT_EQ(d.last_log(), "Nothing to undo.");
}
