// Colours, transparency, line weights and book colours.
#include <gtest/gtest.h>

#include "document/book_color.h"
#include "document/color.h"
#include "io/cad_exception.h"

using namespace ostrel::document;
using ostrel::CadException;
using ostrel::ErrorKind;

TEST(DocumentColor, PaletteRowsAreReproduced)
{
    struct Row {
        int index, r, g, b;
    };
    // Some colours occur twice: rows 0 and 250 are both black, rows 7 and 255 both white. A search
    // for the nearest colour therefore needs a rule for ties.
    const Row rows[] = {{0, 0, 0, 0},       {1, 255, 0, 0},       {7, 255, 255, 255},
                        {9, 192, 192, 192}, {109, 19, 88, 23},    {145, 63, 111, 217},
                        {192, 165, 0, 82},  {203, 142, 82, 165},  {250, 0, 0, 0},
                        {251, 101, 101, 101}, {255, 255, 255, 255}};
    for (const auto &row : rows) {
        // The index parameter is one byte, so 255 is the last row that can be asked for.
        auto rgb = Color::GetIndexRGB(static_cast<uint8_t>(row.index));
        EXPECT_EQ(rgb[0], row.r) << row.index;
        EXPECT_EQ(rgb[1], row.g) << row.index;
        EXPECT_EQ(rgb[2], row.b) << row.index;
    }
    // ByLayer reads row 0, ByEntity row 1.
    EXPECT_EQ(Color::ByLayer.GetRgb(), Color::GetIndexRGB(0));
    EXPECT_EQ(Color::ByEntity.R(), 255);
}

TEST(DocumentColor, ApproxIndexIsTheNearestPaletteColourByRgbDistance)
{
    // Each row is a colour and the palette index expected for it. For 1,2,3 the squared distance
    // to black is 1 + 4 + 9 = 14, and row 250 is taken since row 0 is left out. For 254,254,254
    // rows 7 and 255 are equally near at 3, and the lower index wins.
    struct Row {
        uint8_t r, g, b;
        int index;
    } rows[] = {
        {255, 0, 0, 1},     // exact rows: the first of the equal rows 1 and 10
        {0, 0, 255, 5},
        {255, 128, 0, 30},  // orange, not yellow
        {250, 128, 7, 30},
        {1, 2, 3, 250},     // near black: the darkest grey, never 0 (ByBlock)
        {0, 0, 0, 250},
        {254, 254, 254, 7},
        {128, 128, 129, 8},
    };
    for (const Row &row : rows)
        EXPECT_EQ(Color::ApproxIndex(row.r, row.g, row.b), row.index) << int(row.r) << "," << int(row.g) << "," << int(row.b);
    EXPECT_EQ(Color(0, 0, 255).GetApproxIndex(), 5);
    // A true colour that carries an index keeps it.
    EXPECT_EQ(Color(250, 128, 7).WithStoredIndex(6).GetApproxIndex(), 6);
    EXPECT_EQ(Color(int16_t(5)).GetApproxIndex(), 5);
}

TEST(DocumentColor, TrueColourWordAndText)
{
    Color red(255, 0, 0);
    // The word holds 0x40 in its top byte to mark a true colour and red in its lowest byte.
    // TrueColor() gives the word without the mark, so pure red reads as 255.
    EXPECT_EQ(red.Word(), 0x400000FFu);
    EXPECT_TRUE(red.IsTrueColor());
    EXPECT_EQ(red.TrueColor(), 255);
    // Index() and TrueColor() each answer -1 when the colour is of the other kind.
    EXPECT_EQ(red.Index(), -1);
    EXPECT_EQ(red.ToString(), "True Color RGB:255,0,0");
    EXPECT_EQ(red.GetTrueColorRgb(), (std::vector<uint8_t>{255, 0, 0}));
    EXPECT_TRUE(Color(int16_t(3)).GetTrueColorRgb().empty());

    // 0xFFFFFF is the largest value that fits in 24 bits; 0x1000000, one more, is refused.
    EXPECT_EQ(Color::FromTrueColor(0xFFFFFF).Word(), 0x40FFFFFFu);
    try {
        Color::FromTrueColor(0x1000000);
        // Reached only if the call returned without throwing.
        FAIL();
    } catch (const CadException &e) {
        EXPECT_EQ(e.Kind(), ErrorKind::ArgumentOutOfRange);
        EXPECT_STREQ(e.what(), "True color must be a 24 bit color.");
        EXPECT_EQ(e.ParamName(), "trueColor");
    }
    EXPECT_EQ(Color(std::vector<uint8_t>{1, 2, 3}), Color(1, 2, 3));
    // The vector constructor needs all three channels and throws on two.
    EXPECT_THROW(Color(std::vector<uint8_t>{1, 2}), CadException);
}

TEST(DocumentColor, IndexColoursAndTheirText)
{
    EXPECT_EQ(Color::ByLayer.Index(), 256);
    EXPECT_EQ(Color::ByLayer.ToString(), "ByLayer");
    EXPECT_EQ(Color::ByBlock.ToString(), "ByBlock");
    // 257 is the highest valid index, and it is printed as a plain number, unlike 256 with its
    // name "ByLayer".
    EXPECT_EQ(Color(int16_t(257)).ToString(), "Indexed Color:257");
    EXPECT_EQ(Color(int16_t(42)).TrueColor(), -1);
    // The two values just outside the range 0 to 257. The int16_t type selects the index
    // constructor.
    for (int16_t bad : {int16_t(-1), int16_t(258)}) {
        try {
            Color c(bad);
            FAIL() << bad;
        } catch (const CadException &e) {
            EXPECT_STREQ(e.what(), "True index must be a value between 0 and 257.");
            EXPECT_EQ(e.ParamName(), "index");
        }
    }
}

TEST(DocumentColor, DxfTrueColourValueRoundTrips)
{
    // The value written for group 420 is the one the reader takes back: 0xRRGGBB.
    Color c(0x12, 0x34, 0x56);
    // Red is the highest byte in the DXF value but the lowest in Word(), so the two numbers must
    // not be interchanged.
    EXPECT_EQ(c.GetDxfTrueColor(), 0x123456);
    EXPECT_EQ(Color::FromDxfTrueColor(c.GetDxfTrueColor()), c);
    EXPECT_EQ(Color::FromDxfTrueColor(0xFF8000).R(), 255);
    EXPECT_EQ(Color::FromDxfTrueColor(0xFF8000).G(), 128);
    EXPECT_EQ(Color::FromDxfTrueColor(0xFF8000).B(), 0);
    // An index colour has no true colour to write, which -1 signals.
    EXPECT_EQ(Color::Red.GetDxfTrueColor(), -1);
}

TEST(DocumentColor, TransparencyAlphaWords)
{
    struct Case {
        int16_t value;
        int32_t alpha;
    };
    // The low byte is 255 * (100 - value) / 100 with the fraction dropped: 0 gives 255 (0xFF), 50
    // gives 127 (0x7F) and 90 gives 25 (0x19). The values 100 and -1 do not follow this and have
    // fixed words.
    const Case cases[] = {{0, 0x020000FF}, {90, 0x02000019}, {100, 0x01000000}, {-1, 0x02000001},
                          {50, 0x0200007F}};
    for (const auto &c : cases) {
        Transparency t(c.value);
        EXPECT_EQ(Transparency::ToAlphaValue(t), c.alpha) << c.value;
    }
    EXPECT_EQ(Transparency::FromAlphaValue(0x020000FF).Value(), 0);
    EXPECT_TRUE(Transparency::FromAlphaValue(0x02000000).IsByBlock());
    EXPECT_EQ(Transparency::FromAlphaValue(0x02000019).Value(), 90);
    // A low byte of 1 would mean more than 99 percent and is held at 90. The word written for -1
    // therefore does not read back as -1.
    EXPECT_EQ(Transparency::FromAlphaValue(0x02000001).Value(), 90);
    EXPECT_EQ(Transparency::FromAlphaValue(0x0200007F).Value(), 50);
    // The values 91 to 99 are refused although 100 is accepted; -2 and 101 lie just beyond the two
    // special values.
    for (int16_t bad : {int16_t(-2), int16_t(91), int16_t(99), int16_t(101)}) {
        try {
            Transparency t(bad);
            FAIL() << bad;
        } catch (const CadException &e) {
            EXPECT_STREQ(e.what(), "Transparency must be in range from 0 to 90.");
        }
    }
    Transparency t(40);
    // A refused value leaves the former one in place.
    EXPECT_THROW(t.SetValue(95), CadException);
    EXPECT_EQ(t.Value(), 40);
}

TEST(DocumentColor, LineWeightValues)
{
    // A weight is its number in hundredths, so W211 is 2.11, but W0 gives a small positive width
    // instead of zero. ByLayer and Default have fixed widths of their own.
    EXPECT_DOUBLE_EQ(GetLineWeightValue(LineWeightType::W0), 0.001);
    EXPECT_DOUBLE_EQ(GetLineWeightValue(LineWeightType::W211), 2.11);
    EXPECT_DOUBLE_EQ(GetLineWeightValue(LineWeightType::ByLayer), 0.01);
    EXPECT_DOUBLE_EQ(GetLineWeightValue(LineWeightType::Default), 0.03);
}

TEST(DocumentColor, BookColourNames)
{
    BookColor c("RAL$RAL 1000");
    EXPECT_EQ(c.BookName, "RAL");
    EXPECT_EQ(c.ColorName, "RAL 1000");
    EXPECT_EQ(c.Name(), "RAL$RAL 1000");
    BookColor plain("Red");
    EXPECT_EQ(plain.ColorName, "Red");
    EXPECT_EQ(plain.BookName, "");
    // The separator is kept even without a book; only a colour with neither part has an empty
    // name.
    EXPECT_EQ(plain.Name(), "$Red");
    EXPECT_EQ(BookColor().Name(), "");

    int renames = 0;
    // The handler runs inside SetName and sees both the old and the new full name.
    c.OnNameChanged.Subscribe([&](OnNameChangedArgs &e) {
        EXPECT_EQ(e.OldName, "RAL$RAL 1000");
        EXPECT_EQ(e.NewName, "A$B$C");
        ++renames;
    });
    c.SetName("A$B$C");
    EXPECT_EQ(renames, 1);
    // With more than one separator the first part becomes the book and the last the colour; the
    // middle "B" is in neither field.
    EXPECT_EQ(c.BookName, "A");
    EXPECT_EQ(c.ColorName, "C");

    c.SetColor(Color(10, 20, 30));
    // The clone has its own colour and name and takes over no subscribers. If it did, the rename
    // below would raise the count to 2.
    auto clone = CloneTyped(c);
    clone->SetColor(Color::Red);
    clone->SetName("X$Y"); // no listener on the clone
    EXPECT_EQ(renames, 1);
    EXPECT_EQ(c.GetColor(), Color(10, 20, 30));
    EXPECT_EQ(c.BookName, "A");

    auto cls = c.GetDxfClass();
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->DxfName, "DBCOLOR");
    EXPECT_EQ(cls->CppClassName, "AcDbColor");
    EXPECT_EQ(cls->ApplicationName, "ObjectDBX Classes");
    EXPECT_EQ(cls->ClassNumber, 500);
    EXPECT_EQ(static_cast<int>(cls->DwgVersion), 23);
    EXPECT_EQ(cls->MaintenanceVersion, 14);
    EXPECT_EQ(cls->ItemClassId(), 499);
    EXPECT_FALSE(cls->IsAnEntity());
}
