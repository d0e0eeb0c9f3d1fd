// Undo history: capped stacks, redo, handles and change stamps across undo.
#include <gtest/gtest.h>

#include "model/undo.h"

#include <algorithm>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A Form A change works on a clone; when it fails part-way the clone is released and neither
// stack moves: redo still gives the undone edit back and undo still reaches the start.
TEST_F(UndoHistoryTest, FailedFormAChangeLeavesHistory)
{
    edit(&history, &live, &revision, 1);
    edit(&history, &live, &revision, 2);
    ASSERT_EQ(undo_step(&history, &live), 1);
    Drawing *copy = drawing_clone(&live);
    entity_list_append(&copy->entities, entity_init(ENTITY_LINE, 0));
    drawing_release(copy);  // the change failed part-way
    EXPECT_EQ(history.undo_count, 1);
    EXPECT_EQ(history.redo_count, 1);
    EXPECT_EQ(live.entities.count, 1u);
    ASSERT_EQ(redo_step(&history, &live), 1);
    ASSERT_EQ(live.entities.count, 2u);
    EXPECT_DOUBLE_EQ(live.entities.items[1].p0.x, 2);
    ASSERT_EQ(undo_step(&history, &live), 1);
    ASSERT_EQ(undo_step(&history, &live), 1);
    EXPECT_EQ(live.entities.count, 0u);
    EXPECT_EQ(undo_step(&history, &live), 0);
}

#include "model/entity_transform.h"
#include "model/hatch_data.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/pline_fit.h"

// Form A edit of entities that own every kind of data: undo gives back the exact geometry and
// handles, redo the moved state; the sanitizer build checks that no owned block is shared.
TEST_F(UndoHistoryTest, FormATransformOfOwningEntitiesUndoesExactly)
{
    EntityRecord pl = entity_init(ENTITY_POLYLINE, 0);
    entity_set_vertex_count(&pl, 2);
    pl.vertices[1] = Vertex4{4, 0, 0, 0.5};
    pl.fit = static_cast<PlineFitData *>(mem_calloc_checked(1, sizeof(PlineFitData)));
    pl.preserved = preserved_new("LWPOLYLINE");
    dxf_groups_push(&pl.preserved->groups, 10, "4");
    entity_list_append(&pl.preserved->owned_entities, entity_init(ENTITY_LINE, 0));
    entity_list_append(&live.entities, pl);
    EntityRecord h = entity_init(ENTITY_HATCH, 0);
    h.hatch = static_cast<HatchData *>(mem_calloc_checked(1, sizeof(HatchData)));
    h.hatch->x_axis = Vec3{1, 0, 0};
    h.hatch->y_axis = Vec3{0, 1, 0};
    entity_list_append(&h.hatch->display, entity_init(ENTITY_LINE, 0));
    entity_list_append(&live.entities, h);
    EntityRecord img = entity_init(ENTITY_IMAGE, 0);
    img.side.edit()->image_path = mem_strdup_checked("plan.png");
    entity_list_append(&live.entities, img);
    uint64_t handles[3];
    for (int i = 0; i < 3; ++i)
        handles[i] = live.entities.items[i].handle;

    Drawing *copy = drawing_clone(&live);
    Xform move = xform_insert_2d(1, 1, 0, Vec3{5, 5, 0}, Vec3{0, 0, 0});
    for (uint64_t i = 0; i < copy->entities.count; ++i) {
        EntityRecord moved = entity_clone_transformed(&copy->entities.items[i], move);
        entity_destroy(&copy->entities.items[i]);
        copy->entities.items[i] = moved;
    }
    undo_record(&history, &live);
    drawing_free(&live);
    live = *copy;
    free(copy);
    live.change_stamp = ++revision;

    EXPECT_DOUBLE_EQ(live.entities.items[0].vertices[1].x, 9);
    ASSERT_EQ(undo_step(&history, &live), 1);
    EXPECT_DOUBLE_EQ(live.entities.items[0].vertices[1].x, 4);
    EXPECT_STREQ(live.entities.items[0].preserved->groups.items[0].value, "4");
    EXPECT_STREQ(live.entities.items[2].side->image_path, "plan.png");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(live.entities.items[i].handle, handles[i]);
    ASSERT_EQ(redo_step(&history, &live), 1);
    EXPECT_DOUBLE_EQ(live.entities.items[0].vertices[1].x, 9);
    EXPECT_DOUBLE_EQ(live.entities.items[2].p0.x, 5);
}

// Moves every record, so that each snapshot holds a whole copy of the drawing's records.
void move_all(Drawing *d)
{
    for (uint64_t i = 0; i < d->entities.count; ++i)
        d->entities.items[i].p0.y += 1;
}

// A drawing of n LINEs, so every snapshot of it holds about the same bytes.
void add_lines(Drawing *d, int n)
{
    for (int i = 0; i < n; ++i) {
        EntityRecord e = entity_init(ENTITY_LINE, 0);
        e.p1 = Vec3{double(i), 1, 0};
        entity_list_append(&d->entities, e);
    }
}

TEST_F(UndoHistoryTest, BudgetDropsTheOldestStepsAndKeepsTheNewest)
{
    add_lines(&live, 1500);
    struct Case {
        double snapshots;  // budget in snapshots of the drawing; 0 = the default budget
        int32_t steps;     // steps kept after ten edits
    } cases[] = {{0, 10}, {40, 10}, {5.5, 5}, {1.5, 1}, {0.5, 0}};
    for (const Case &c : cases) {
        undo_history_clear(&history);
        const uint64_t budget = uint64_t(c.snapshots * double(drawing_bytes(&live)));
        history.budget_bytes = budget;
        const uint64_t base = live.entities.count;
        const double y0 = live.entities.items[0].p0.y;
        for (int i = 1; i <= 10; ++i) {
            edit(&history, &live, &revision, i);
            move_all(&live);
        }
        EXPECT_EQ(history.undo_count, c.steps) << c.snapshots;
        EXPECT_EQ(history.shortened, c.steps < 10) << c.snapshots;
        EXPECT_EQ(live.entities.count, base + 10) << "the edits themselves never fail";
        // The history counts what the snapshots hold.
        uint64_t held = 0;
        for (int32_t k = 0; k < history.undo_count; ++k)
            held += history.undo_bytes[k];
        EXPECT_EQ(undo_history_bytes(&history), held);
        if (budget) {
            EXPECT_LE(undo_history_bytes(&history), budget);
        }
        // The newest steps are the ones left: each undo removes the last point added.
        for (int k = 0; k < c.steps; ++k) {
            ASSERT_EQ(undo_step(&history, &live), 1);
            EXPECT_EQ(live.entities.count, base + 9 - k) << c.snapshots;
            EXPECT_DOUBLE_EQ(live.entities.items[0].p0.y, y0 + 9 - k) << c.snapshots;
        }
        EXPECT_EQ(undo_step(&history, &live), 0);
        if (budget) {
            EXPECT_LE(undo_history_bytes(&history), budget);
        }
        while (redo_step(&history, &live)) {
        }
        EXPECT_EQ(live.entities.count, base + 10) << c.snapshots;
    }
}

TEST_F(UndoHistoryTest, ClearKeepsTheBudgetAndTheDefaultIsAQuarterOfMemory)
{
    EXPECT_EQ(history.budget_bytes, 0u);
    EXPECT_GT(undo_budget(&history), uint64_t(1) << 26);
    history.budget_bytes = 12345;
    edit(&history, &live, &revision, 1);
    undo_history_clear(&history);
    EXPECT_EQ(history.budget_bytes, 12345u);
    EXPECT_EQ(undo_budget(&history), 12345u);
    EXPECT_EQ(history.undo_count, 0);
}

TEST(UndoBudget, DefaultFollowsTheAddressSpaceLimit)
{
    // In a child, so the limit binds nothing else: 8 GiB of address space give a 2 GiB budget
    // (a machine with less than 8 GiB of memory gives a quarter of that instead).
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        UndoHistory h{};
        const uint64_t before = undo_budget(&h);
        struct rlimit limit{uint64_t(8) << 30, uint64_t(8) << 30};
        struct rlimit old;
        getrlimit(RLIMIT_AS, &old);
        if (old.rlim_max != RLIM_INFINITY && old.rlim_max < limit.rlim_max) limit.rlim_max = limit.rlim_cur = old.rlim_max;
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
        const uint64_t expect = std::min<uint64_t>(before, uint64_t(limit.rlim_cur) / 4);
        _exit(undo_budget(&h) == expect ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// What a step holds is measured again for chunks written since they were last shared, and only
// for those: a polyline grown in place after an undo step was dropped counts at its new size.
TEST_F(UndoHistoryTest, StepBytesFollowRecordsGrownInPlace)
{
    auto polylines = [](Drawing *d) {
        for (int i = 0; i < 1000; ++i) {
            EntityRecord e = entity_init(ENTITY_POLYLINE, 0);
            entity_set_vertex_count(&e, 4);
            entity_list_append(&d->entities, e);
        }
    };
    polylines(&live);
    undo_record(&history, &live);  // measures every chunk
    undo_history_clear(&history);
    entity_set_vertex_count(&live.entities.items[500], 4000);
    undo_record(&history, &live);

    Drawing same{};
    drawing_init(&same);
    polylines(&same);
    entity_set_vertex_count(&same.entities.items[500], 4000);
    UndoHistory fresh{};
    undo_record(&fresh, &same);
    EXPECT_EQ(history.undo_bytes[0], fresh.undo_bytes[0]);
    EXPECT_GT(history.undo_bytes[0], 4000 * sizeof(Vertex4));
    undo_history_clear(&fresh);
    drawing_free(&same);
}
