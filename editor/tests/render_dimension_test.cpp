// Linear dimensions drawn by the walk: the broken dimension line, extension lines, arrows,
// colours, text frame and tolerance texts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "render_recorder.h"

namespace {

// Builds one horizontal dimension from (0,0) to (length,0) with its dimension line at y = 5, draws
// it through the walk and sorts the recorded strokes by colour. The constructor gives dimension
// line and extension lines different colours, 3 and 4, so that a test can tell them apart. Tests
// change the style or the entity through the two pointers first and call draw() afterwards, since
// the checks read what draw() recorded.
struct LinearDim {
    TestDrawing t;
    StyleRecord *style;
    EntityRecord *dim;
    WalkRecorder rec;
    LinearDim(double length = 10)
    {
        style = &t.d.dim_styles[0];
        style->text_above = 0;
        style->text_gap = 0.625;
        style->dimline_extension = 0;
        style->dimline_colour = 3;
        style->extline_colour = 4;
        style->text_colour = 256;
        style->size = 10.0 / 7.0;  // text height 10/7: four blank characters measure c = 2
        EntityRecord e = entity_init(ENTITY_DIMENSION, 0);
        e.side.edit()->dim_kind = 0;
        e.p0 = Vec3{0, 0, 0};
        e.p1 = Vec3{length, 0, 0};
        e.p2 = Vec3{0, 5, 0};
        e.colour = 1;
        entity_set_text(&e, "    ");
        // The pointer leads to the entity stored in the drawing, so later changes through dim show
        // up when it is drawn. Changing the local record after this would not be the same thing.
        dim = t.add(e);
    }
    void draw() { render_drawing(&t.d, &rec.sink); }
    // Horizontal strokes on the dimension line in the dimension-line colour, as (x0, x1).
    std::vector<std::pair<double, double>> line_pieces() const
    {
        // Arrow strokes use colour 3 too, but they leave y = 5 at one end or both, so the test on
        // both ends drops them.
        std::vector<std::pair<double, double>> out;
        for (const WalkSegment &s : rec.segments)
            if (s.colour == 3 && std::fabs(s.a.y - 5) < 1e-9 && std::fabs(s.b.y - 5) < 1e-9)
                out.push_back({s.a.x, s.b.x});
        return out;
    }
    size_t count_colour(int32_t colour) const
    {
        size_t n = 0;
        for (const WalkSegment &s : rec.segments)
            n += s.colour == colour;
        return n;
    }
};

TEST(LinearDimension, LineBreaksAroundTheText)
{
    LinearDim d;
    d.draw();
    auto pieces = d.line_pieces();
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_NEAR(pieces[0].first, 0, 1e-9);
    // The gap reaches 2.625 to each side of the middle: 5 - 2.625 = 2.375 on the left and 5 +
    // 2.625 = 7.625 on the right.
    EXPECT_NEAR(pieces[0].second, 2.375, 1e-9);  // V = (0.625 + 2) / 10 = 0.2625
    EXPECT_NEAR(pieces[1].first, 7.625, 1e-9);
    EXPECT_NEAR(pieces[1].second, 10, 1e-9);
    EXPECT_EQ(d.count_colour(4), 2u);  // extension lines
    // The first extension line starts DIMEXO above p0 and runs DIMEXE past the line.
    for (const WalkSegment &s : d.rec.segments)
        if (s.colour == 4 && s.a.x == 0) {
            // The offset from the measured point is 1, and 6.5 is the dimension line at 5 plus an
            // overrun of 1.5.
            EXPECT_NEAR(s.a.y, 1, 1e-9);
            EXPECT_NEAR(s.b.y, 6.5, 1e-9);
        }
    ASSERT_EQ(d.rec.texts.size(), 1u);
    EXPECT_EQ(d.rec.texts[0].name, "$DIMTEXT");
    EXPECT_EQ(d.rec.texts[0].colour, 7);  // 256: the layer's colour, not the entity's red
    EXPECT_EQ(d.rec.texts[0].style, "STANDARD");
}

TEST(LinearDimension, TextAboveGivesOneStroke)
{
    LinearDim d;
    // Text above the line needs no gap, so the same dimension gives one stroke from 0 to 10.
    d.style->text_above = 1;
    d.draw();
    auto pieces = d.line_pieces();
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_NEAR(pieces[0].first, 0, 1e-9);
    EXPECT_NEAR(pieces[0].second, 10, 1e-9);
}

TEST(LinearDimension, ArrowsThatDoNotFitContinueOutside)
{
    struct Case {
        const char *name;
        int32_t kind;
        bool continued;
    } cases[] = {{"open", DIM_ARROW_OPEN, true}, {"tick", DIM_ARROW_TICK, false}};
    for (const Case &c : cases) {
        LinearDim d(3);
        d.style->size = 2;
        d.style->text_above = 1;
        d.style->arrow_kind = c.kind;
        d.draw();
        bool left = false, right = false;
        for (auto [x0, x1] : d.line_pieces()) {
            // The direction of the stroke counts: it must start at the extension line and run
            // outwards, from 0 to -3.
            left |= std::fabs(x0) < 1e-9 && std::fabs(x1 + 3) < 1e-9;
            right |= std::fabs(x0 - 3) < 1e-9 && std::fabs(x1 - 6) < 1e-9;
        }
        EXPECT_EQ(left, c.continued) << c.name;
        EXPECT_EQ(right, c.continued) << c.name;
    }
}

TEST(LinearDimension, TextOutsideWithoutForcedLine)
{
    LinearDim d;
    d.style->force_line_inside = 0;
    d.dim->text_moved = 1;
    // x = 15 puts the text beyond the right end at 10. With force_line_inside off, the line
    // between the extension lines is then left out, but the extension lines and ticks stay.
    d.dim->side.edit()->def_point2 = Vec3{15, 7, 0};
    d.draw();
    EXPECT_TRUE(d.line_pieces().empty());
    EXPECT_EQ(d.count_colour(4), 2u);
    EXPECT_EQ(d.count_colour(3), 2u);  // the two tick arrows
}

TEST(LinearDimension, RotatedTextFrameAndTolerances)
{
    LinearDim d;
    d.dim->rotation = 90;
    d.style->tolerances = 1;
    d.style->tol_plus = 0.1;
    d.style->tol_minus = 0.05;
    d.draw();
    ASSERT_EQ(d.rec.texts.size(), 3u);
    const WalkText &main = d.rec.texts[0];
    // p1 and p2 of the recorded text are the axes of its frame, not positions. Turned by 90
    // degrees, the frame's X points along world Y and its Y along world -X.
    EXPECT_NEAR(main.p1.x, 0, 1e-12);
    EXPECT_NEAR(main.p1.y, 1, 1e-12);
    EXPECT_NEAR(main.p2.x, -1, 1e-12);
    // rfind with position 0 can match at the start alone, so this checks that the text begins with
    // the sign.
    EXPECT_EQ(d.rec.texts[1].text.rfind("+", 0), 0u);
    EXPECT_EQ(d.rec.texts[2].text.rfind("-", 0), 0u);
    EXPECT_NE(d.rec.texts[1].text.find("1"), std::string::npos);
    EXPECT_NE(d.rec.texts[2].text.find("05"), std::string::npos);
    double th = 10.0 / 7.0;
    EXPECT_NEAR(d.rec.texts[1].height, th * 0.65, 1e-12);
    // Upper 0.5 th above the start of the tolerances, lower th x DIMTFAC below, along frame Y.
    EXPECT_NEAR(d.rec.texts[1].p0.x - d.rec.texts[2].p0.x, -(0.5 * th + th * 0.65), 1e-9);
}

TEST(LinearDimension, DegenerateDrawsNothing)
{
    // Both measured points coincide, so the dimension line has no direction; the text is skipped
    // together with the strokes.
    LinearDim d(0);
    d.draw();
    EXPECT_TRUE(d.rec.segments.empty());
    EXPECT_TRUE(d.rec.texts.empty());
}

}  // namespace
