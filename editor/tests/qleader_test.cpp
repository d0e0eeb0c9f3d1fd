// QLEADER: picked points, the annotation text and its placement, one undo step for both.
#include <gtest/gtest.h>

#include <string>

#include "cmd_support.h"
#include "model/kept_records.h"
#include "model/undo.h"

using cmd_test::Doc;

namespace {

// The tests play a whole QLEADER dialogue: points, Enter to end them, then text or Enter for none.
// They then inspect the stored entities and the undo count. Expected sizes come from the drawing's
// current dimension style, looked up by its index, so the checks follow that style instead of
// repeating its values.
const StyleRecord &style(const Doc &f)
{
    const Drawing *d = &f.doc->drawing;
    return d->dim_styles[d->current_dim_style];
}

}  // namespace

TEST(Qleader, TwoPointsWithoutText)
{
    Doc f;
    f.run("QLEADER");
    EXPECT_STREQ(f.doc->prompt, "Leader arrow point:");
    f.point(0, 0);
    f.enter();
    EXPECT_EQ(f.last_log(), "Specify at least two leader points.");
    // The refused Enter keeps the first point and the step, so one more point is enough to go on.
    EXPECT_EQ(f.doc->command_step, 1);
    f.point(5, 5);
    f.enter();
    EXPECT_STREQ(f.doc->prompt, "Annotation text (Enter for none):");
    // A point picked during the text step is refused and must not become a third vertex.
    f.point(6, 6);
    EXPECT_EQ(f.last_log(), "Enter annotation text or press Enter for no text.");
    f.enter();
    ASSERT_EQ(f.doc->drawing.entities.count, 1u);
    const EntityRecord &l = f.doc->drawing.entities.items[0];
    EXPECT_EQ(l.type, ENTITY_LEADER);
    ASSERT_EQ(l.vertex_count, 2u);
    EXPECT_EQ(l.vertices[1].x, 5);
    ASSERT_NE(l.preserved, nullptr);
    EXPECT_STREQ(l.style, style(f).name);
    EXPECT_DOUBLE_EQ(l.text_height, style(f).size * style(f).overall_scale);
    EXPECT_EQ(f.doc->undo.undo_count, 1);
    EXPECT_EQ(f.doc->command_name[0], 0);
}

TEST(Qleader, DiameterTextAboveTheLastPointAndOneUndo)
{
    Doc f;
    StyleRecord *s = &f.doc->drawing.dim_styles[f.doc->drawing.current_dim_style];
    s->overall_scale = 2;
    s->text_gap = 0.5;
    s->text_height = 1.5;
    f.run("QLEADER");
    f.point(0, 0);
    f.point(4, 3);
    f.point(8, 3);
    f.enter();
    f.run("%%c12");
    ASSERT_EQ(f.doc->drawing.entities.count, 2u) << f.last_log();
    const EntityRecord &l = f.doc->drawing.entities.items[0];
    const EntityRecord &t = f.doc->drawing.entities.items[1];
    EXPECT_EQ(l.vertex_count, 3u);
    EXPECT_EQ(t.type, ENTITY_TEXT);
    EXPECT_STREQ(t.text, "\u230012");
    EXPECT_DOUBLE_EQ(t.p0.x, 8);
    // The text sits above the last point by the gap times the overall scale, 3 + 0.5 * 2 = 4, and
    // its height is 1.5 * 2 = 3.
    EXPECT_DOUBLE_EQ(t.p0.y, 3 + 0.5 * 2);
    EXPECT_DOUBLE_EQ(t.text_height, 1.5 * 2);
    EXPECT_EQ(f.doc->undo.undo_count, 1);
    // Leader and text share one undo step, so a single UNDO removes both.
    f.run("UNDO");
    EXPECT_EQ(f.doc->drawing.entities.count, 0u);
}
