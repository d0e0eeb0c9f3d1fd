// Undo history: capped stacks, redo, handles and change stamps across undo.
#include <gtest/gtest.h>

#include "model/undo.h"

namespace {

// One Form B edit: record, add a point at x = n, bump the stamp.
void edit(UndoHistory *h, Drawing *live, uint64_t *revision, int n)
{
    undo_record(h, live);
    EntityRecord p = entity_init(ENTITY_POINT, 0);
    p.p0.x = n;
    entity_list_append(&live->entities, p);
    drawing_check_hook(live);
    live->change_stamp = ++*revision;
}

struct Fixture : ::testing::Test {
    Drawing live{};
    UndoHistory history{};
    uint64_t revision = 0;
    void SetUp() override { drawing_init(&live); }
    void TearDown() override
    {
        undo_history_clear(&history);
        drawing_free(&live);
    }
};

} // namespace

using UndoHistoryTest = Fixture;

TEST_F(UndoHistoryTest, FortyEditsKeep32Snapshots)
{
    for (int i = 1; i <= 40; ++i)
        edit(&history, &live, &revision, i);
    EXPECT_EQ(history.undo_count, 32);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(undo_step(&history, &live), 1) << i;
    EXPECT_EQ(live.entities.count, 8u);
    EXPECT_DOUBLE_EQ(live.entities.items[7].p0.x, 8);
    EXPECT_EQ(live.change_stamp, 8u);
    EXPECT_EQ(undo_step(&history, &live), 0);
    EXPECT_EQ(history.redo_count, 32);
    EXPECT_EQ(redo_step(&history, &live), 1);
    EXPECT_EQ(live.entities.count, 9u);
}

TEST_F(UndoHistoryTest, NewEditAfterUndoEmptiesRedo)
{
    edit(&history, &live, &revision, 1);
    ASSERT_EQ(undo_step(&history, &live), 1);
    EXPECT_EQ(history.redo_count, 1);
    edit(&history, &live, &revision, 2);
    EXPECT_EQ(history.redo_count, 0);
    EXPECT_EQ(redo_step(&history, &live), 0);
}

TEST_F(UndoHistoryTest, UndoToSavedStateIsCleanAndKeepsHandles)
{
    edit(&history, &live, &revision, 1);
    uint64_t saved_stamp = live.change_stamp;
    uint64_t handle = live.entities.items[0].handle;
    undo_history_clear(&history);  // as after opening a file
    edit(&history, &live, &revision, 2);
    EXPECT_NE(live.change_stamp, saved_stamp);
    ASSERT_EQ(undo_step(&history, &live), 1);
    EXPECT_EQ(live.change_stamp, saved_stamp);
    EXPECT_EQ(live.entities.items[0].handle, handle);
    ASSERT_EQ(redo_step(&history, &live), 1);
    EXPECT_NE(live.change_stamp, saved_stamp);
    EXPECT_EQ(live.entities.items[0].handle, handle);
}

TEST_F(UndoHistoryTest, FailedFormAChangeLeavesHistory)
{
    edit(&history, &live, &revision, 1);
    Drawing *copy = drawing_clone(&live);
    entity_list_append(&copy->entities, entity_init(ENTITY_LINE, 0));
    drawing_release(copy);  // the change failed part-way
    EXPECT_EQ(history.undo_count, 1);
    EXPECT_EQ(history.redo_count, 0);
    EXPECT_EQ(live.entities.count, 1u);
}
