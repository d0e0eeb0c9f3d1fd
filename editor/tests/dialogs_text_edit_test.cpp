// Edit Text without a window: the openings (DDEDIT, its pick, the double click, refusals), the
// dimension form's "<>", Ctrl+Enter in an MTEXT, the 8,191-byte MTEXT limit, the operation's
// refusals in the status line, the entity found again by handle after the list changed, and
// the preview shrinking a long line to the panel.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "app/document.h"
#include "dialogs/dialogs.h"
#include "dialogs/text_edit_dialog.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "ui/shell.h"
#include "ui/text_field.h"
#include "ui/widgets.h"
#include "ui_support.h"
#include "view/view_coords.h"

namespace {

// The tests address entities by index, so the order of the appends here matters: 0 Alpha, 1 Beta,
// 2 the dimension, 3 Locked. Whatever a test adds itself starts at 4.
struct TextFixture : UiFixture {
    TextFixture() : UiFixture(1280, 800, 0)
    {
        dialogs_install_hooks();
        window_resized(app);
        Drawing *d = &doc()->drawing;
        layer_ensure(d, "LOCKED", 1);
        // Relies on the new layer landing at index 1, after the layer 0 that the other entities
        // use. Locked is put on that same index.
        d->layers[1].locked = 1;
        add_text(ENTITY_TEXT, "Alpha", Vec3{0, 0, 0}, 0);   // 0
        add_text(ENTITY_TEXT, "Beta", Vec3{0, 50, 0}, 0);   // 1
        EntityRecord dim = entity_init(ENTITY_DIMENSION, 0);  // 2
        dim.side.edit()->dim_kind = 4;
        entity_list_append(&d->entities, dim);
        add_text(ENTITY_TEXT, "Locked", Vec3{0, 100, 0}, 1);  // 3
    }
    ~TextFixture() { dialogs_release(app); }
    Document *doc() { return &app->active_document; }
    DialogState *ds() { return &app->ui.dialog; }
    EditTextState *st() { return &dialog_copies(app)->text_edit; }
    const EntityRecord &at(uint64_t i) { return doc()->drawing.entities.items[i]; }
    void add_text(EntityType type, const char *text, Vec3 at, int32_t layer)
    {
        EntityRecord e = entity_init(type, layer);
        e.p0 = at;
        // The height has to be positive, because applying the dialog refuses anything else. The
        // DDEDIT test also expects to read it back as "2.5".
        e.text_height = 2.5;
        entity_set_text(&e, text);
        entity_list_append(&doc()->drawing.entities, e);
    }
    // Builds an MTEXT whose content sits in its preserved DXF groups: full chunks of 250 bytes in
    // group 3, then the rest in group 1. The two letters, m and e, make the parts easy to tell
    // apart.
    void add_mtext(size_t bytes)
    {
        EntityRecord m = entity_init(ENTITY_MTEXT, 0);
        m.text_height = 2.5;
        // Zeroed memory, so that the group list starts out empty before the first push.
        m.preserved = (PreservedRecord *)mem_calloc_checked(1, sizeof(PreservedRecord));
        dxf_groups_push(&m.preserved->groups, 0, "MTEXT");
        std::string chunk(250, 'm');
        size_t left = bytes;
        // The comparison is strict, so a length that divides evenly still leaves 250 bytes for
        // group 1. For 8191 bytes the loop runs 32 times, which is 8000 bytes, and 191 remain; for
        // 20 bytes it does not run at all.
        while (left > 250) {
            dxf_groups_push(&m.preserved->groups, 3, chunk.c_str());
            left -= 250;
        }
        dxf_groups_push(&m.preserved->groups, 1, std::string(left, 'e').c_str());
        entity_list_append(&doc()->drawing.entities, m);
    }
    // An empty log gives an empty string and avoids reading the entry at index -1.
    std::string last_log() { return doc()->log_count ? doc()->message_log[doc()->log_count - 1] : ""; }
    void key(SDL_Keycode k, uint16_t mod = 0) { shell_key(app, k, mod, false); }
    void type(const char *text)
    {
        text_input(app, text);
    }
};

}  // namespace

TEST(DialogEditText, OpeningsAndRefusals)
{
    TextFixture f;
    // Text mode takes TEXT and MTEXT only, dimension mode DIMENSION only; never a locked layer.
    EXPECT_FALSE(textdlg_open(f.app, 2, false));
    EXPECT_FALSE(textdlg_open(f.app, 0, true));
    EXPECT_FALSE(textdlg_open(f.app, 3, false));
    // There are four entities, so 99 lies past the end of the list and must be refused without
    // being read.
    EXPECT_FALSE(textdlg_open(f.app, 99, false));
    EXPECT_EQ(f.app->dialog_id, 0);

    // DDEDIT with one text selected opens it at once, with its height and angle.
    f.doc()->drawing.entities.items[1].selected = 1;
    ui_command(f.app, "DDEDIT");
    ASSERT_EQ(f.app->dialog_id, kDialogEditText);
    EXPECT_STREQ(f.st()->content, "Beta");
    // The content has a buffer of its own, while height and angle are numbered fields 1 and 2,
    // written without trailing zeros.
    EXPECT_STREQ(f.ds()->fields[1], "2.5");
    EXPECT_STREQ(f.ds()->fields[2], "0");
    f.key(SDLK_ESCAPE);
    EXPECT_EQ(f.app->dialog_id, 0);

    // Two texts selected: the pick waits; a locked text is refused with the click-a-text line.
    f.doc()->drawing.entities.items[0].selected = 1;
    // Beta is still selected from the step above, so selecting Alpha makes two and the command
    // cannot tell which one is meant.
    ui_command(f.app, "DDEDIT");
    EXPECT_EQ(f.app->dialog_id, 0);
    EXPECT_TRUE(f.app->text_edit_pick);
    EXPECT_EQ(f.last_log(), "Click a visible, unlocked text to edit; Esc cancels.");
    // The view is set before a model point is converted. The points clicked lie 2 units to the
    // right of a text's origin and 1 above it, inside letters 2.5 high: 2,101 hits Locked at 0,100
    // and 2,1 hits Alpha at 0,0.
    f.doc()->view_scale = 4;
    f.doc()->pan_x = 100;
    f.doc()->pan_y = 100;
    ScreenPoint p = model_to_screen(f.app, Vec3{2, 101, 0});
    shell_mouse_button(f.app, (int32_t)p.x, (int32_t)p.y, true, 1);
    EXPECT_EQ(f.app->dialog_id, 0);
    // The refused click leaves the pick waiting, so the next click works without giving the
    // command again.
    EXPECT_TRUE(f.app->text_edit_pick);
    EXPECT_EQ(f.last_log(), "Click a visible, unlocked TEXT or MTEXT entity.");
    p = model_to_screen(f.app, Vec3{2, 1, 0});
    shell_mouse_button(f.app, (int32_t)p.x, (int32_t)p.y, true, 1);
    ASSERT_EQ(f.app->dialog_id, kDialogEditText);
    EXPECT_FALSE(f.app->text_edit_pick);
    EXPECT_STREQ(f.st()->content, "Alpha");
    EXPECT_STREQ(f.ds()->status, "");
}

// A dimension with no text of its own shows its measured value. The form presents that empty text
// as "<>", and OK has to turn it back into an empty string, or the entity would be changed just by
// opening and closing the dialog.
TEST(DialogEditText, DimensionFormKeepsTheMeasuredValue)
{
    TextFixture f;
    ASSERT_TRUE(textdlg_open(f.app, 2, true));
    EXPECT_STREQ(f.st()->content, "<>");
    EXPECT_TRUE(f.st()->dimension_mode);
    const int32_t undo = f.doc()->undo.undo_count;
    f.key(SDLK_TAB);  // stays on the one field
    f.key(SDLK_RETURN);
    EXPECT_EQ(f.app->dialog_id, 0);
    EXPECT_STREQ(f.at(2).text, "");
    EXPECT_EQ(f.doc()->undo.undo_count, undo) << "OK without a change records nothing";

    ASSERT_TRUE(textdlg_open(f.app, 2, true));
    // Selects the whole "<>" so that the typing replaces it.
    f.key(SDLK_a, KMOD_CTRL);
    f.type("12 mm");
    f.key(SDLK_RETURN);
    EXPECT_EQ(f.app->dialog_id, 0);
    EXPECT_STREQ(f.at(2).text, "12 mm");
    ASSERT_TRUE(textdlg_open(f.app, 2, true));
    EXPECT_STREQ(f.st()->content, "12 mm");
}

TEST(DialogEditText, CtrlEnterAndTheOperationsRefusals)
{
    TextFixture f;
    f.add_mtext(20);  // 4
    ASSERT_TRUE(textdlg_open(f.app, 4, false));
    EXPECT_TRUE(f.st()->mtext);
    // Puts the caret at the end, so the break is inserted after the last letter.
    f.key(SDLK_END);
    f.key(SDLK_RETURN, KMOD_CTRL);
    f.type("x");
    // Ctrl+Enter inserts the two characters \P, the paragraph break of MTEXT, so the content grows
    // from 20 to 23 bytes with the x. The dialog stays open; plain Enter is what applies it.
    EXPECT_EQ(std::string(f.st()->content), std::string(20, 'e') + "\\Px");
    EXPECT_EQ(f.app->dialog_id, kDialogEditText);
    f.key(SDLK_RETURN);
    EXPECT_EQ(f.app->dialog_id, 0);
    ASSERT_TRUE(textdlg_open(f.app, 4, false));
    EXPECT_EQ(std::string(f.st()->content), std::string(20, 'e') + "\\Px");
    f.key(SDLK_ESCAPE);

    // In a TEXT, Ctrl+Enter applies; Tab walks content, height, angle.
    ASSERT_TRUE(textdlg_open(f.app, 0, false));
    f.key(SDLK_TAB);
    EXPECT_EQ(f.st()->text_field, 1);
    f.key(SDLK_a, KMOD_CTRL);
    // "0" is a valid number, so the dialog passes it on and the refusal comes from the operation,
    // with its own message.
    f.type("0");
    f.key(SDLK_RETURN, KMOD_CTRL);
    EXPECT_EQ(f.app->dialog_id, kDialogEditText);
    EXPECT_STREQ(f.ds()->status,
                 "Text must fit 511 UTF-8 bytes; height and angle must be finite, with positive height.");
    f.key(SDLK_TAB);  // any other key empties the status line
    EXPECT_STREQ(f.ds()->status, "");
    EXPECT_EQ(f.st()->text_field, 2);
    f.key(SDLK_a, KMOD_CTRL);
    f.type("north");
    f.key(SDLK_RETURN);
    // The height is still 0 here, yet the message is a different one: text that is not a number is
    // caught by the dialog before the operation gets to judge the values.
    EXPECT_STREQ(f.ds()->status, "Enter a positive height and a numeric angle in degrees.");
    f.key(SDLK_a, KMOD_CTRL);
    f.type("30");
    // Tab wraps from the angle, field 2, back to the content. The next one reaches the height, so
    // the bad 0 is replaced by 5 before Enter.
    f.key(SDLK_TAB);
    f.key(SDLK_a, KMOD_CTRL);
    f.type("Gamma");
    f.key(SDLK_TAB);
    f.key(SDLK_a, KMOD_CTRL);
    f.type("5");
    f.key(SDLK_RETURN);
    EXPECT_EQ(f.app->dialog_id, 0) << f.ds()->status;
    EXPECT_STREQ(f.at(0).text, "Gamma");
    EXPECT_DOUBLE_EQ(f.at(0).text_height, 5);
    EXPECT_DOUBLE_EQ(f.at(0).rotation, 30);
}

// Tests both sides of the limit. One byte too many keeps the dialog from opening at all, so the
// content is never cut short and then saved back.
TEST(DialogEditText, MtextLimit)
{
    TextFixture f;
    f.add_mtext(8191);  // 4
    f.add_mtext(8192);  // 5
    ASSERT_TRUE(textdlg_open(f.app, 4, false));
    // The chunks are joined again into one string: 32 times 250 plus 191 is 8191.
    EXPECT_EQ(strlen(f.st()->content), 8191u);
    f.key(SDLK_ESCAPE);
    EXPECT_FALSE(textdlg_open(f.app, 5, false));
    EXPECT_EQ(f.app->dialog_id, 0);
    EXPECT_EQ(f.last_log(), "MTEXT exceeds the editor limit of 8191 bytes.");
}

// The dialog remembers the entity, not its place: a list that changed under it still gets the
// same text edited, and a text that went away is reported instead of editing another.
TEST(DialogEditText, ApplyFindsTheEntityAgainByHandle)
{
    TextFixture f;
    ASSERT_TRUE(textdlg_open(f.app, 1, false));
    entity_list_erase(&f.doc()->drawing.entities, 0, 1);  // Beta is now at 0, the dimension at 1
    f.key(SDLK_a, KMOD_CTRL);
    f.type("Beta 2");
    f.key(SDLK_RETURN);
    EXPECT_EQ(f.app->dialog_id, 0) << f.ds()->status;
    EXPECT_STREQ(f.at(0).text, "Beta 2");
    EXPECT_EQ(f.at(1).type, ENTITY_DIMENSION);
    EXPECT_STREQ(f.at(1).text, "");

    ASSERT_TRUE(textdlg_open(f.app, 0, false));
    entity_list_erase(&f.doc()->drawing.entities, 0, 1);
    // The replacement has the same type, sits on the same unlocked layer and takes the same index,
    // so the handle is what tells it from the text that was opened.
    EntityRecord other = entity_init(ENTITY_TEXT, 0);
    other.text_height = 1;
    entity_set_text(&other, "Other");
    entity_list_insert(&f.doc()->drawing.entities, 0, other);  // another text where it was
    // Taken after the list was changed by hand, so any difference later could come from the Enter
    // alone.
    const uint64_t stamp = f.doc()->drawing.change_stamp;
    f.key(SDLK_RETURN);
    EXPECT_EQ(f.app->dialog_id, kDialogEditText);
    EXPECT_STREQ(f.ds()->status, "Text entity is no longer available.");
    EXPECT_EQ(f.doc()->drawing.change_stamp, stamp);
    EXPECT_STREQ(f.at(0).text, "Other");
}

TEST(DialogEditText, DoubleClickOpensTheText)
{
    TextFixture f;
    f.doc()->view_scale = 4;
    f.doc()->pan_x = 100;
    f.doc()->pan_y = 100;
    ScreenPoint p = model_to_screen(f.app, Vec3{2, 51, 0});
    // The last argument is the click count. A double click arrives as press, release and a second
    // press with count 2, and that second press opens the dialog on Beta at 0,50.
    shell_mouse_button(f.app, (int32_t)p.x, (int32_t)p.y, true, 1);
    shell_mouse_button(f.app, (int32_t)p.x, (int32_t)p.y, false, 1);
    shell_mouse_button(f.app, (int32_t)p.x, (int32_t)p.y, true, 2);
    ASSERT_EQ(f.app->dialog_id, kDialogEditText);
    EXPECT_FALSE(f.st()->dimension_mode);
    EXPECT_STREQ(f.st()->content, "Beta");
}

TEST(DialogEditText, LongLinePreviewFitsThePanel)
{
    TextFixture f;
    f.add_text(ENTITY_TEXT, std::string(200, 'W').c_str(), Vec3{0, 0, 0}, 0);  // 4
    f.doc()->view_scale = 10;
    ASSERT_TRUE(textdlg_open(f.app, 4, false));
    // Draws the dialog directly and not through shell_frame.
    ui_frame_begin(f.app);
    dialog_draw(f.app);
    // The corner of a 760 by 510 dialog centred in the window: x is 260 and y is 145.
    const int32_t x = (1280 - 760) / 2, y = (800 - 510) / 2;
    // Background colour of the preview panel, taken at 290,389, near its left edge. Pixels that
    // differ from it count as ink.
    const uint32_t paper = f.pixel(x + 30, y + 244);
    bool inked_far = false, beyond = false;
    // Looks through rows 388 to 537 and remembers ink found in any of them. Columns from 860 to
    // 960 must have some, which proves the line is not cut off early; columns from 976 to 991,
    // past the panel's inner edge, must have none.
    for (int32_t row = y + 243; row < y + 393; ++row) {
        inked_far |= f.row_has_ink(row, x + 600, x + 700, paper);
        beyond |= f.row_has_ink(row, x + 716, x + 731, paper);
    }
    EXPECT_TRUE(inked_far) << "the line runs across the panel";
    EXPECT_FALSE(beyond) << "and ends inside it";
}
