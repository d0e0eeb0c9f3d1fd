// Kept DXF records shared between undo steps and the drawing: copied only when changed.
#include <gtest/gtest.h>

#include <utility>

#include "model/drawing.h"
#include "model/entity_transform.h"
#include "model/kept_records.h"
#include "model/undo.h"
#include "ops/selection_transform.h"

namespace {

// A LINE with xdata (groups not written back), a verbatim SPLINE with a sampled sub-entity,
// and a CIRCLE whose kept groups hold an xdata point; all selected.
void add_kept(Drawing *d)
{
    EntityRecord line = entity_init(ENTITY_LINE, 0);
    line.p1 = Vec3{1, 0, 0};
    line.preserved = preserved_new("LINE");
    for (auto g : {std::pair{0, "LINE"}, {1001, "APP"}, {1000, "tag"}, {1010, "7"}})
        dxf_groups_push(&line.preserved->groups, g.first, g.second);
    EntityRecord spline = entity_init(ENTITY_SPLINE, 0);
    entity_set_vertex_count(&spline, 2);
    spline.vertices[1] = Vertex4{2, 0, 0, 0};
    spline.preserved = preserved_new("SPLINE");
    spline.preserved->verbatim = 1;
    for (auto g : {std::pair{0, "SPLINE"}, {10, "0"}, {20, "0"}, {30, "0"}, {10, "2"}, {20, "0"}, {30, "0"}})
        dxf_groups_push(&spline.preserved->groups, g.first, g.second);
    EntityRecord sampled = entity_init(ENTITY_POLYLINE, 0);
    entity_set_vertex_count(&sampled, 2);
    sampled.vertices[1] = Vertex4{2, 0, 0, 0};
    entity_list_append(&spline.preserved->owned_entities, sampled);
    EntityRecord circle = entity_init(ENTITY_CIRCLE, 0);
    circle.radius = 1;
    circle.preserved = preserved_new("CIRCLE");
    dxf_groups_push(&circle.preserved->groups, 0, "CIRCLE");
    for (EntityRecord *e : {&line, &spline, &circle}) {
        e->selected = 1;
        entity_list_append(&d->entities, *e);
    }
}

struct KeptShare : ::testing::Test {
    Drawing live{};
    UndoHistory history{};
    void SetUp() override
    {
        drawing_init(&live);
        add_kept(&live);
    }
    void TearDown() override
    {
        undo_history_clear(&history);
        drawing_free(&live);
    }
    const EntityRecord &snapshot(uint64_t i) const { return std::as_const(history.undo_snapshots[0]->entities).items[i]; }
    const EntityRecord &now(uint64_t i) const { return std::as_const(live.entities).items[i]; }
};

}  // namespace

// MOVE with undo: groups that hold no geometry stay one record for the step and the drawing;
// the SPLINE's are copied once, moved in the drawing and as they were in the step; undo and redo
// give each state back and the sub-entity keeps its handle.
TEST_F(KeptShare, MoveSharesGroupsWithoutGeometryAndUndoGivesBackTheRest)
{
    const uint64_t sampled_handle = std::as_const(now(1).preserved->owned_entities).items[0].handle;
    undo_record(&history, &live);
    ASSERT_EQ(selection_transform(&live, false, xform_translation(Vec3{5, 0, 0})), 3u);
    EXPECT_EQ(now(0).preserved, snapshot(0).preserved);
    EXPECT_EQ(now(2).preserved, snapshot(2).preserved);
    EXPECT_EQ(now(0).preserved->shares, 1u);
    EXPECT_NE(now(1).preserved, snapshot(1).preserved);
    EXPECT_STREQ(now(1).preserved->groups.items[4].value, "7");
    EXPECT_STREQ(snapshot(1).preserved->groups.items[4].value, "2");
    EXPECT_DOUBLE_EQ(std::as_const(now(1).preserved->owned_entities).items[0].vertices[1].x, 7);
    EXPECT_DOUBLE_EQ(std::as_const(snapshot(1).preserved->owned_entities).items[0].vertices[1].x, 2);
    EXPECT_EQ(std::as_const(now(1).preserved->owned_entities).items[0].handle, sampled_handle);
    EXPECT_DOUBLE_EQ(now(0).p1.x, 6);

    ASSERT_EQ(undo_step(&history, &live), 1);
    EXPECT_STREQ(now(1).preserved->groups.items[4].value, "2");
    EXPECT_DOUBLE_EQ(now(0).p1.x, 1);
    ASSERT_EQ(redo_step(&history, &live), 1);
    EXPECT_STREQ(now(1).preserved->groups.items[4].value, "7");
    EXPECT_DOUBLE_EQ(now(2).p0.x, 5);
}

// A changeable access to a shared record gives the drawing its own first; reading does not.
TEST_F(KeptShare, ChangingASharedRecordLeavesTheStepAsItWas)
{
    undo_record(&history, &live);
    const PreservedRecord *shared = now(0).preserved;
    EntityRecord &line = live.entities.items[0];  // the chunk becomes the drawing's own
    EXPECT_EQ(std::as_const(line).preserved, shared);
    dxf_groups_set(&line.preserved->groups, 2, "changed");
    EXPECT_NE(std::as_const(line).preserved, shared);
    EXPECT_EQ(shared->shares, 0u);
    EXPECT_STREQ(now(0).preserved->groups.items[2].value, "changed");
    EXPECT_STREQ(snapshot(0).preserved->groups.items[2].value, "tag");
    ASSERT_EQ(undo_step(&history, &live), 1);
    EXPECT_STREQ(now(0).preserved->groups.items[2].value, "tag");
}

// COPY makes records of their own with new handles; dropping the steps frees every share once
// (the sanitizer build checks).
TEST_F(KeptShare, CopyOfSharedRecordsIsItsOwn)
{
    undo_record(&history, &live);
    ASSERT_EQ(selection_transform(&live, true, xform_translation(Vec3{0, 3, 0})), 3u);
    ASSERT_EQ(live.entities.count, 6u);
    for (uint64_t i = 0; i < 3; ++i) {
        EXPECT_NE(now(i + 3).preserved, now(i).preserved);
        EXPECT_EQ(now(i + 3).preserved->shares, 0u);
        EXPECT_NE(now(i + 3).dxf_handle, now(i).dxf_handle);
    }
    EXPECT_EQ(now(0).preserved, snapshot(0).preserved);
    undo_history_clear(&history);
    EXPECT_EQ(now(0).preserved->shares, 0u);
}
