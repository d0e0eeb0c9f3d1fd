// The shell's selected count follows every change of the selection: chunks kept from the last
// count, chunks written since, shared with a copy, cut short and replaced.
#include <gtest/gtest.h>

#include <utility>

#include "model/entity.h"
#include "view/selection_count.h"

namespace {

uint64_t counted(const EntityList *list)
{
    uint64_t n = 0;
    for (uint64_t i = 0; i < list->count; ++i) n += std::as_const(*list).items[i].selected != 0;
    return n;
}

TEST(SelectionCount, FollowsEveryChange)
{
    // Many records (counted again on threads) and a few (on the calling thread).
    for (uint64_t size : {70000u, 900u}) {
        EntityList list{};
        for (uint64_t i = 0; i < size; ++i) {
            EntityRecord e = entity_init(ENTITY_LINE, 0);
            e.selected = i % 3 == 0;
            entity_list_append(&list, e);
        }
        EXPECT_EQ(view_selected_count(&list), counted(&list)) << size;
        entity_list_settle(&list);
        EXPECT_EQ(view_selected_count(&list), counted(&list)) << size << ", settled";
        // One record in a settled chunk, then every record.
        list.items[size / 2].selected ^= 1;
        EXPECT_EQ(view_selected_count(&list), counted(&list)) << size << ", one changed";
        for (uint64_t i = 0; i < size; ++i) list.items[i].selected = 1;
        EXPECT_EQ(view_selected_count(&list), size) << size << ", all";
        // A copy shares the chunks; the copy's changes leave the list's count alone.
        EntityList copy{};
        entity_list_clone_into(&copy, &list);
        EXPECT_EQ(view_selected_count(&list), size) << size << ", shared";
        copy.items[7].selected = 0;
        EXPECT_EQ(view_selected_count(&copy), size - 1) << size << ", copy";
        EXPECT_EQ(view_selected_count(&list), size) << size << ", list beside its copy";
        // Cut short inside a chunk, and emptied.
        entity_list_erase(&list, size - 100, 100);
        EXPECT_EQ(view_selected_count(&list), size - 100) << size << ", cut";
        entity_list_erase(&list, 0, list.count);
        EXPECT_EQ(view_selected_count(&list), 0u) << size << ", empty";
        entity_list_free(&copy);
        entity_list_free(&list);
    }
}

}  // namespace
