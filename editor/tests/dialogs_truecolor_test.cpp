// The True Color picker without a window: opening from a caller's "R,G,B" text, the HSV
// conversions, typed fields, square and hue-bar drags with their clamps, and closing.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>

#include "app/document.h"
#include "dialogs/dialogs.h"
#include "model/memory.h"
#include "ui/shell.h"
#include "ui_support.h"

namespace {

// Runs the picker's state through shell and dialog calls and compares it with hand-worked colours.
// The fixture puts a colour text in field 5 of dialog 26 and opens the picker over it, so the
// tests can read the picker's own state on one side and the caller's field on the other. The text
// and the focused field have to be set before the opening call: the picker takes its first colour
// from them, and Return writes the result back there.
struct TrueColorFixture : UiFixture {
    TrueColorFixture() : UiFixture(1280, 800)
    {
        dialogs_install_hooks();
        window_resized(app);
    }
    ~TrueColorFixture() { dialogs_release(app); }
    DialogState *ds() { return &app->ui.dialog; }
    TrueColorState *tc() { return &dialog_copies(app)->truecolor; }
    // Opens the picker over the Options dialog's focused field holding the text.
    void open(const char *text)
    {
        app->dialog_id = 26;
        ds()->focused_field = 5;
        str_copy_bounded(ds()->fields[5], kDialogFieldSize, text);
        truecolor_open(app);
    }
};

}  // namespace

TEST(DialogTrueColor, OpensFromTheCallersText)
{
    // Text that is not three integers from 0 to 255 opens as black: two parts, four parts and 256
    // give 0,0,0, while a trailing blank is accepted. For 255,128,0 the hue is 60 * 128 / 255 =
    // 30.117647; a grey has hue and saturation 0.
    struct Case {
        const char *text;
        uint8_t r, g, b;
        double hue, saturation, value;
    } cases[] = {
        {"255,128,0", 255, 128, 0, 30.117647, 1, 1},
        {"1,2", 0, 0, 0, 0, 0, 0},
        {"1,2,3,4", 0, 0, 0, 0, 0, 0},
        {"256,0,0", 0, 0, 0, 0, 0, 0},
        {"128,128,128", 128, 128, 128, 0, 0, 128 / 255.0},
        {"0,0,255 ", 0, 0, 255, 240, 1, 1},
    };
    for (const Case &c : cases) {
        TrueColorFixture f;
        f.open(c.text);
        ASSERT_EQ(f.app->dialog_id, kDialogTrueColor) << c.text;
        EXPECT_EQ(f.tc()->rgb[0], c.r) << c.text;
        EXPECT_EQ(f.tc()->rgb[1], c.g) << c.text;
        EXPECT_EQ(f.tc()->rgb[2], c.b) << c.text;
        // The expected hue is written with six decimals, so it needs a wider tolerance than the
        // other two.
        EXPECT_NEAR(f.tc()->hue, c.hue, 1e-4) << c.text;
        EXPECT_NEAR(f.tc()->saturation, c.saturation, 1e-9) << c.text;
        EXPECT_NEAR(f.tc()->value, c.value, 1e-9) << c.text;
    }
    // Steps of 7.5 degrees land inside each 60 degree sector and on its borders. Rounding to bytes
    // shifts the hue a little, so bytes are compared, not hues.
    for (double hue = 0; hue < 360; hue += 7.5) {
        uint8_t rgb[3];
        truecolor_hsv_to_rgb(rgb, hue, 1, 1);
        TrueColorFixture f;
        char text[32];
        snprintf(text, sizeof text, "%u,%u,%u", rgb[0], rgb[1], rgb[2]);
        f.open(text);
        uint8_t back[3];
        truecolor_hsv_to_rgb(back, f.tc()->hue, f.tc()->saturation, f.tc()->value);
        EXPECT_EQ(memcmp(back, rgb, 3), 0) << "round trip at hue " << hue;
    }
}

TEST(DialogTrueColor, TypingDraggingAndClosing)
{
    TrueColorFixture f;
    f.open("255,128,0");
    shell_frame(f.app);
    shell_key(f.app, SDLK_TAB, 0, false);
    // Index 1 is the green field, the one that sets rgb[1].
    EXPECT_EQ(f.tc()->rgb_focus, 1);
    EXPECT_TRUE(f.ds()->typing);
    field_select_all(f.app);
    text_input(f.app, "300");
    shell_key(f.app, SDLK_RETURN, 0, false);
    EXPECT_EQ(f.app->dialog_id, kDialogTrueColor) << "300 keeps the picker open";
    EXPECT_STREQ(f.ds()->status, "Red, green and blue must be integers from 0 to 255.");
    EXPECT_STREQ(f.ds()->fields[5], "255,128,0") << "the caller is unchanged";
    field_select_all(f.app);
    text_input(f.app, "64");
    shell_frame(f.app);
    // A valid number reaches the colour without Return, which would close the picker.
    EXPECT_EQ(f.tc()->rgb[1], 64);

    // the square and the hue bar: drags clamp to their ranges
    const UiRect fr{(1280 - 700) / 2, (800 - 470) / 2, 700, 470};
    shell_mouse_button(f.app, fr.x + 100, fr.y + 100, true, 1);
    EXPECT_EQ(f.tc()->drag, 1);
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.x = fr.x + 2000;
    ev.motion.y = fr.y - 50;
    // The button bit must be set, as a motion without it ends the drag.
    ev.motion.state = SDL_BUTTON_LMASK;
    shell_event(f.app, &ev);
    EXPECT_DOUBLE_EQ(f.tc()->saturation, 1);
    EXPECT_DOUBLE_EQ(f.tc()->value, 1) << "above the square is full brightness";
    shell_mouse_button(f.app, fr.x + 100, fr.y + 100, false, 1);
    EXPECT_EQ(f.tc()->drag, 0);
    shell_mouse_button(f.app, fr.x + 360, fr.y + 100, true, 1);
    EXPECT_EQ(f.tc()->drag, 2);
    ev.motion.x = fr.x + 360;
    ev.motion.y = fr.y + 900;
    shell_event(f.app, &ev);
    // The bar stops just short of 360, which would be the same hue as 0.
    EXPECT_DOUBLE_EQ(f.tc()->hue, 359.999);
    ev.motion.state = 0;
    shell_event(f.app, &ev);
    EXPECT_EQ(f.tc()->drag, 0) << "a motion without the button ends the drag";
    shell_frame(f.app);
    // Taken before Return, since the typed 64 and both drags have changed the colour by now.
    char want[32];
    snprintf(want, sizeof want, "%u,%u,%u", f.tc()->rgb[0], f.tc()->rgb[1], f.tc()->rgb[2]);
    shell_key(f.app, SDLK_RETURN, 0, false);
    EXPECT_EQ(f.app->dialog_id, 26);
    EXPECT_EQ(f.ds()->focused_field, 5);
    EXPECT_STREQ(f.ds()->fields[5], want);

    f.open("1,2,3");
    shell_key(f.app, SDLK_ESCAPE, 0, false);
    EXPECT_EQ(f.app->dialog_id, 26);
    EXPECT_STREQ(f.ds()->fields[5], "1,2,3") << "Esc writes nothing";
}
