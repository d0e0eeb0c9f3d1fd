// Apply paths of the style and layer managers: validation, change detection, one undo step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/manager_apply.h"
#include "cmd_support.h"
#include "model/drawing.h"
#include "model/memory.h"

using cmd_test::Doc;

namespace {

// Copies the layer table in order, as a manager dialog would hold it. Row i stands for layer i,
// and edits to the copy reach the drawing only through layer_manager_apply.
std::vector<LayerRecord> rows_of(const Drawing *d) { return std::vector<LayerRecord>(d->layers, d->layers + d->layer_count); }

}  // namespace

TEST(LayerManager, ApplyRulesAndChanges)
{
    Doc t;
    Drawing *d = &t.doc->drawing;
    // After these two calls row 0 is layer 0, row 1 is WALLS and row 2 is DOORS; the cases below
    // rely on this order.
    layer_ensure(d, "WALLS", 1);
    layer_ensure(d, "DOORS", 2);
    char msg[128];
    const int32_t undo = t.doc->undo.undo_count;
    const uint64_t stamp = d->change_stamp;
    auto rows = rows_of(d);
    // Applying untouched rows succeeds but must add no undo step and leave the change stamp alone,
    // or pressing OK without an edit would mark the drawing as changed.
    ASSERT_TRUE(layer_manager_apply(t.doc, rows.data(), rows.size(), msg, sizeof msg, d->ltscale));
    EXPECT_EQ(t.doc->undo.undo_count, undo);
    EXPECT_EQ(d->change_stamp, stamp);

    // Each case renames one row and expects the whole apply to fail. "Walls" clashes with WALLS
    // because names are compared without regard to case.
    struct Case {
        int row;
        const char *name;
        const char *message;
    } refusals[] = {
        {0, "ZERO", "Layer 0 cannot be renamed."},
        {2, "Walls", "Duplicate layer name: Walls"},
        {2, " lead", "Invalid layer name:  lead"},
        {2, "a:b", "Invalid layer name: a:b"},
    };
    for (const Case &c : refusals) {
        // A fresh copy per case keeps one bad name from spoiling the next.
        auto r = rows_of(d);
        str_copy_bounded(r[c.row].name, kNameSize, c.name);
        EXPECT_FALSE(layer_manager_apply(t.doc, r.data(), r.size(), msg, sizeof msg, d->ltscale)) << c.name;
        EXPECT_STREQ(msg, c.message);
    }
    // NaN is false in every ordered comparison, so a check written only as "too small or too big"
    // would let it through. Zero and 2e9 lie just outside either end of the range.
    for (double bad : {0.0, 2e9, std::nan("")}) {
        EXPECT_FALSE(layer_manager_apply(t.doc, rows.data(), rows.size(), msg, sizeof msg, bad));
        EXPECT_STREQ(msg, "Enter a positive global linetype scale (up to 1e9).");
    }
    // Two rows against three stored layers: rows are matched by position, so a different count
    // means the list is stale and nothing may be applied.
    rows.pop_back();
    EXPECT_FALSE(layer_manager_apply(t.doc, rows.data(), rows.size(), msg, sizeof msg, 1));
    EXPECT_STREQ(msg, "The layer list changed. Reopen Layer Manager.");

    // A linetype differing only in case is no change; a rename with a colour change is one step.
    auto r = rows_of(d);
    str_copy_bounded(r[1].linetype, kNameSize, "continuous");
    ASSERT_TRUE(layer_manager_apply(t.doc, r.data(), r.size(), msg, sizeof msg, d->ltscale));
    EXPECT_EQ(t.doc->undo.undo_count, undo);
    str_copy_bounded(r[1].name, kNameSize, "OUTER WALLS");
    r[1].colour = 5;
    ASSERT_TRUE(layer_manager_apply(t.doc, r.data(), r.size(), msg, sizeof msg, d->ltscale));
    // The new name and the new colour of one row together make a single step, so one UNDO reverts
    // both.
    EXPECT_EQ(t.doc->undo.undo_count, undo + 1);
    EXPECT_STREQ(d->layers[1].name, "OUTER WALLS");
    EXPECT_EQ(d->layers[1].colour, 5);
    // Success leaves the message empty, although the same buffer held refusals earlier.
    EXPECT_STREQ(msg, "");
}

TEST(StyleManager, ListLimitsAndSetCurrent)
{
    Doc t;
    Drawing *d = &t.doc->drawing;
    char msg[128];
    std::vector<StyleRecord> rows(d->text_styles, d->text_styles + d->text_style_count);
    // The comparison is <=, so the loop stops at kMaxStyles + 1 rows, one over the limit.
    while (rows.size() <= (size_t)kMaxStyles) {
        StyleRecord s = rows[0];
        snprintf(s.name, kNameSize, "S%zu", rows.size());
        rows.push_back(s);
    }
    EXPECT_FALSE(textstyle_manager_apply(t.doc, rows.data(), (int32_t)rows.size(), msg, sizeof msg));
    EXPECT_STREQ(msg, "The text-style list changed or its limit was reached.");
    if (d->text_style_count > 0) {
        // One row too few is refused as well: a style cannot be removed by leaving out its row.
        EXPECT_FALSE(textstyle_manager_apply(t.doc, rows.data(), d->text_style_count - 1, msg, sizeof msg));
        EXPECT_STREQ(msg, "The text-style list changed or its limit was reached.");
    }
    // An index equal to the count is one past the last stored style, which is what a row added in
    // the dialog but not yet applied would have.
    EXPECT_FALSE(textstyle_set_current(t.doc, d->text_style_count, msg, sizeof msg));
    EXPECT_STREQ(msg, "Apply the new style before setting it current.");
    EXPECT_FALSE(dimstyle_set_current(t.doc, d->dim_style_count, msg, sizeof msg));
    EXPECT_STREQ(msg, "Apply the new style before setting it current.");

    // A stored text style with a new height changes it and keeps its other fields.
    ASSERT_GT(d->text_style_count, 0);
    std::vector<StyleRecord> same(d->text_styles, d->text_styles + d->text_style_count);
    const int32_t undo = t.doc->undo.undo_count;
    // As with layers, applying the stored rows unchanged adds no undo step.
    ASSERT_TRUE(textstyle_manager_apply(t.doc, same.data(), (int32_t)same.size(), msg, sizeof msg));
    EXPECT_EQ(t.doc->undo.undo_count, undo);
    const int32_t decimals = d->text_styles[0].decimals;
    same[0].text_height = 7.5;
    ASSERT_TRUE(textstyle_manager_apply(t.doc, same.data(), (int32_t)same.size(), msg, sizeof msg));
    EXPECT_DOUBLE_EQ(d->text_styles[0].text_height, 7.5);
    EXPECT_EQ(d->text_styles[0].decimals, decimals);
    EXPECT_EQ(t.doc->undo.undo_count, undo + 1);
    // The height in this row is still valid, so the zero width factor alone causes the refusal.
    same[0].width_factor = 0;
    EXPECT_FALSE(textstyle_manager_apply(t.doc, same.data(), (int32_t)same.size(), msg, sizeof msg));
    char expected[160];
    snprintf(expected, sizeof expected, "Style %s requires positive height and width factor.", same[0].name);
    EXPECT_STREQ(msg, expected);
}
