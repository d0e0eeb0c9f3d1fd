// Screen text: fonts and styles, screen-facing module texts, upright analysis texts, tiny texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "screen_support.h"
#include "text_font_fixture.h"
#include "view/screen_text.h"

namespace {

// Fonts of this file: one glyph "A", a horizontal stroke of four units, or two strokes.
struct ScreenFonts {
    FontFolder dir;
    ScreenFonts()
    {
        dir.write("ScreenOne.cxf", "[0041] A\nL 0,0,4,0\n");
        dir.write("ScreenTwo.cxf", "[0041] A\nL 0,0,4,0\nL 0,0,0,4\n");
    }
};

void add_style(Drawing *d, bool dimension, const char *name, const char *font)
{
    StyleRecord *table = dimension ? d->dim_styles : d->text_styles;
    int32_t &count = dimension ? d->dim_style_count : d->text_style_count;
    StyleRecord s = table[0];
    snprintf(s.name, sizeof s.name, "%s", name);
    snprintf(s.font_file, sizeof s.font_file, "%s", font);
    s.width_factor = 1;
    table[count++] = s;
}

EntityRecord text(const char *style, const char *marker, double height, double rotation)
{
    EntityRecord e = entity_init(ENTITY_TEXT, 0);
    entity_set_text(&e, "A");
    entity_set_style(&e, style);
    entity_set_name(&e, marker);
    e.p0 = Vec3{100, 100, 0};
    e.text_height = height;
    e.rotation = rotation;
    return e;
}

struct Box {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};

Box box_of(const ScreenFixture &f)
{
    Box b;
    for (size_t i = 0; i < f.rec.count; ++i) {
        const CanvasOp &o = f.rec.ops[i];
        b.x0 = std::fmin(b.x0, std::fmin(o.x0, o.x1));
        b.x1 = std::fmax(b.x1, std::fmax(o.x0, o.x1));
        b.y0 = std::fmin(b.y0, std::fmin(o.y0, o.y1));
        b.y1 = std::fmax(b.y1, std::fmax(o.y0, o.y1));
    }
    return b;
}

Xform identity()
{
    Xform x;
    xform_identity(&x);
    return x;
}

}  // namespace

TEST(ScreenText, StyleAndFontChoice)
{
    ScreenFonts fonts;
    ScreenFixture f(400, 300, false);
    Drawing *d = f.drawing();
    add_style(d, false, "SHARED", "ScreenOne.cxf");
    add_style(d, true, "SHARED", "ScreenTwo.cxf");
    add_style(d, true, "DIMONLY", "ScreenTwo.cxf");
    struct Case {
        const char *style, *marker;
        size_t strokes;
    } cases[] = {
        {"SHARED", "", 1},          // a text style wins for plain text
        {"SHARED", "$DIMTEXT", 2},  // the dimension style wins for dimension text
        {"DIMONLY", "", 2},         // only a dimension style of that name
    };
    for (const Case &c : cases) {
        f.clear();
        EntityRecord e = text(c.style, c.marker, 9, 0);
        screen_sink_text(&e, 3, 0, 0, f.app, identity());
        EXPECT_EQ(f.rec.count, c.strokes) << c.style << c.marker;
        if (f.rec.count) {
            EXPECT_EQ(op_rgb(f.rec.ops[0]), 0x00FF00);
        }
    }
    // A style naming a font that does not exist still draws the text (a fallback font).
    add_style(d, false, "LOST", "NoSuchScreenFont.cxf");
    f.clear();
    EntityRecord lost = text("LOST", "", 9, 0);
    screen_sink_text(&lost, 3, 0, 0, f.app, identity());
    EXPECT_GT(f.rec.count, 0u);
    // Selected: ACI 4.
    f.clear();
    EntityRecord sel = text("SHARED", "", 9, 0);
    screen_sink_text(&sel, 3, 1, 0, f.app, identity());
    ASSERT_EQ(f.rec.count, 1u);
    EXPECT_EQ(op_rgb(f.rec.ops[0]), 0x00FFFF);
}

TEST(ScreenText, ScreenTextFacesTheViewer)
{
    ScreenFonts fonts;
    ScreenFixture f(400, 300, false);
    add_style(f.drawing(), false, "S1", "ScreenOne.cxf");
    EntityRecord plain = text("S1", "", 9, 0);
    screen_sink_text(&plain, 3, 0, 0, f.app, identity());
    Box a = box_of(f);
    f.clear();
    EntityRecord screen = text("S1", "$SCREEN_TEXT", 9, 0);
    screen_sink_text(&screen, 3, 0, 0, f.app, identity());
    Box b = box_of(f);
    // Anchored 0.65 x height right of and above its insertion point.
    EXPECT_NEAR(b.x0 - a.x0, 0.65 * 9, 1e-3);
    EXPECT_NEAR(a.y0 - b.y0, 0.65 * 9, 1e-3);
    // In an isometric view the stroke stays horizontal on screen.
    f.clear();
    f.doc()->view_code = 1;
    screen_sink_text(&screen, 3, 0, 0, f.app, identity());
    ASSERT_EQ(f.rec.count, 1u);
    EXPECT_NEAR(f.rec.ops[0].y0, f.rec.ops[0].y1, 1e-3);
    EXPECT_GT(f.rec.ops[0].x1, f.rec.ops[0].x0);
}

TEST(ScreenText, AnalysisTextReadsUpright)
{
    ScreenFonts fonts;
    ScreenFixture f(400, 300, false);
    add_style(f.drawing(), false, "S1", "ScreenOne.cxf");
    EntityRecord plain = text("S1", "", 9, 180);
    screen_sink_text(&plain, 3, 0, 0, f.app, identity());
    ASSERT_EQ(f.rec.count, 1u);
    Box a = box_of(f);
    EXPECT_LT(f.rec.ops[0].x1, f.rec.ops[0].x0);  // upside down: right to left
    for (const char *marker : {"$QORA", "$QORA_LOAD"}) {
        f.clear();
        EntityRecord qora = text("S1", marker, 9, 180);
        screen_sink_text(&qora, 3, 0, 0, f.app, identity());
        ASSERT_EQ(f.rec.count, 1u);
        Box b = box_of(f);
        EXPECT_GT(f.rec.ops[0].x1, f.rec.ops[0].x0) << marker;  // left to right
        EXPECT_NEAR(a.x0, b.x0, 1e-3);
        EXPECT_NEAR(a.x1, b.x1, 1e-3);
    }
    // A layer whose name begins with QORA_ makes an analysis text too.
    int32_t layer = layer_ensure(f.drawing(), "QORA_LABELS", 7);
    f.clear();
    EntityRecord on_layer = text("S1", "", 9, 180);
    on_layer.layer = layer;
    screen_sink_text(&on_layer, 3, 0, 0, f.app, identity());
    ASSERT_EQ(f.rec.count, 1u);
    EXPECT_GT(f.rec.ops[0].x1, f.rec.ops[0].x0);
}

TEST(ScreenText, TinyTextsAreSkippedWhilePanning)
{
    ScreenFonts fonts;
    ScreenFixture f(400, 300, false);
    add_style(f.drawing(), false, "S1", "ScreenOne.cxf");
    f.app->pan_active = 1;
    EntityRecord e = text("S1", "", 2.5, 0);
    screen_sink_text(&e, 3, 0, 0, f.app, identity());
    EXPECT_EQ(f.rec.count, 0u);
    screen_sink_text(&e, 3, 1, 0, f.app, identity());
    EXPECT_EQ(f.rec.count, 1u);
    f.app->pan_active = 0;
    screen_sink_text(&e, 3, 0, 0, f.app, identity());
    EXPECT_EQ(f.rec.count, 2u);
}

TEST(ScreenText, AnalysisTextSeenFromBelowIsFlippedNotMirrored)
{
    ScreenFonts fonts;
    ScreenFixture f(400, 300, false);
    add_style(f.drawing(), false, "S2", "ScreenTwo.cxf");
    f.doc()->view_code = 4;  // looking up from below: screen up is drawing -y
    f.doc()->pan_x = 100;
    f.doc()->pan_y = 250;
    EntityRecord plain = text("S2", "", 9, 0);
    screen_sink_text(&plain, 3, 0, 0, f.app, identity());
    ASSERT_EQ(f.rec.count, 2u);
    EXPECT_GT(f.rec.ops[1].y1, f.rec.ops[1].y0);  // the upward stroke runs down the screen
    f.clear();
    EntityRecord qora = text("S2", "$QORA", 9, 0);
    screen_sink_text(&qora, 3, 0, 0, f.app, identity());
    ASSERT_EQ(f.rec.count, 2u);
    EXPECT_LT(f.rec.ops[1].y1, f.rec.ops[1].y0);  // upright on screen
    EXPECT_GT(f.rec.ops[0].x1, f.rec.ops[0].x0);  // and still left to right
}
