// Table styles and table content: default cell styles and borders, and copies that own
// their parts.
#include <memory>

#include <gtest/gtest.h>

#include "document/table_content.h"
#include "document/table_style.h"

using namespace ostrel::document;
using CellStyle = TableStyle::CellStyle;
using Edge = TableStyle::CellEdgeFlags;

// A style built from a name alone must already hold usable table, data, header and title cell
// styles. These are separate from CellStyles(), which starts out empty.
TEST(TableStyle, StandardHasFourDefaultCellStylesAndSingleByBlockBorders)
{
    TableStyle style(TableStyle::DefaultName);
    EXPECT_EQ(style.Name(), "Standard");
    EXPECT_EQ(style.HorizontalCellMargin(), 0.06);
    EXPECT_EQ(style.VerticalCellMargin(), 0.06);
    EXPECT_FALSE(style.Description().has_value());
    EXPECT_TRUE(style.CellStyles().empty());

    struct Case {
        // The cases refer to the cell styles inside the local style object without copying them,
        // so that object has to outlive the array.
        const CellStyle &style;
        const char *text;
        TableStyle::CellStyleClass styleClass;
    } cases[] = {
        {style.TableCellStyle(), "4|Table", TableStyle::CellStyleClass::Label},
        {style.DataCellStyle(), "3|_DATA", TableStyle::CellStyleClass::Label},
        {style.HeaderCellStyle(), "2|_HEADER", TableStyle::CellStyleClass::Data},
        {style.TitleCellStyle(), "1|_TITLE", TableStyle::CellStyleClass::Data},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.style.ToString(), c.text);
        EXPECT_EQ(c.style.StyleClass, c.styleClass);
        EXPECT_TRUE(c.style.HasData);
        EXPECT_EQ(c.style.HorizontalMargin, 0.06);
        EXPECT_EQ(c.style.TextStyle->Name(), "Standard");
        // The pairs hold references to the borders too. Pairing each border with its own edge
        // catches a default that gives two borders the same flag.
        const std::pair<const TableStyle::CellBorder &, Edge> borders[] = {
            {c.style.TopBorder, Edge::Top},
            {c.style.RightBorder, Edge::Right},
            {c.style.BottomBorder, Edge::Bottom},
            {c.style.LeftBorder, Edge::Left},
            {c.style.HorizontalInsideBorder, Edge::InsideHorizontal},
            {c.style.VerticalInsideBorder, Edge::InsideVertical},
        };
        for (const auto &[border, edge] : borders) {
            EXPECT_EQ(border.EdgeFlags, edge);
            EXPECT_EQ(border.LineWeight, LineWeightType::ByBlock);
            EXPECT_EQ(border.Type, TableStyle::BorderType::Single);
            EXPECT_TRUE(border.Color.IsByBlock());
        }
    }
    // The four text styles share the name "Standard", yet the table and data cell styles must hold
    // different objects, so that renaming one leaves the other alone.
    EXPECT_NE(style.TableCellStyle().TextStyle, style.DataCellStyle().TextStyle);
    // The cast pins the number behind the enumerator. Comparing with Edge::Top, as above, would
    // still pass if the enum were renumbered.
    EXPECT_EQ(static_cast<int>(style.TableCellStyle().TopBorder.EdgeFlags), 1);

    auto c = style.GetDxfClass();
    EXPECT_EQ(c->DxfName, "TABLESTYLE");
    EXPECT_EQ(static_cast<int>(c->DwgVersion), 25);
    EXPECT_EQ(static_cast<int>(c->GetProxyFlags()), 4095);
}

// Sharing is tested in two ways: Default() must build a new style on both calls, and a clone must
// own its cell style list and the text styles its cell styles point to.
TEST(TableStyle, DefaultAndCopiesAreDistinct)
{
    auto a = TableStyle::Default();
    auto b = TableStyle::Default();
    EXPECT_NE(a, b);
    EXPECT_EQ(a->Name(), "Standard");

    // A new style has no entries in CellStyles(), so one is added to give the clone a list element
    // to copy.
    a->CellStyles().push_back(TableStyle::DefaultDataCellStyle());
    auto copy = CloneTyped(*a);
    copy->CellStyles()[0].Name = "changed";
    // The text style is held by pointer. Had the clone copied just the pointer, this rename would
    // reach a as well, and the last check below would read "Other".
    copy->DataCellStyle().TextStyle->SetName("Other");
    EXPECT_EQ(a->CellStyles()[0].Name, "_DATA");
    EXPECT_EQ(a->DataCellStyle().TextStyle->Name(), "Standard");

    // A copied content format owns its text style.
    TableStyle::ContentFormat format;
    // Copy construction and assignment are separate operations in C++, so both are checked. An
    // assignment that copied the pointer would undo what the copy constructor guarantees.
    TableStyle::ContentFormat other = format;
    EXPECT_NE(other.TextStyle, format.TextStyle);
    other = format;
    EXPECT_NE(other.TextStyle, format.TextStyle);
}

// New content comes with a style of its own but no style override, so code that reads
// StyleOverride() has to allow for null.
TEST(TableContent, DefaultsAndClone)
{
    TableContent content;
    ASSERT_NE(content.Style(), nullptr);
    EXPECT_EQ(content.Style()->Name(), "Standard");
    EXPECT_EQ(content.StyleOverride(), nullptr);
    EXPECT_TRUE(content.Rows().empty());
    EXPECT_EQ(content.Name(), "");
    EXPECT_FALSE(content.Description().has_value());
    auto c = content.GetDxfClass();
    EXPECT_EQ(c->DxfName, "TABLECONTENT");
    EXPECT_EQ(c->MaintenanceVersion, 21);
    EXPECT_EQ(static_cast<int>(c->GetProxyFlags()), 1152);

    content.Rows().emplace_back();
    // The last number is the right column index, 1 here. The clone's is set to 5 below, and the
    // source must still read 1.
    content.MergedCellRanges().push_back({0, 0, 1, 1});
    auto copy = CloneTyped(content);
    copy->Rows()[0].Height = 7;
    copy->MergedCellRanges()[0].RightColumnIndex = 5;
    // The clone's height was set to 7, while 1.0 is the height a new row starts with.
    EXPECT_EQ(content.Rows()[0].Height, 1.0);
    EXPECT_EQ(content.MergedCellRanges()[0].RightColumnIndex, 1);
    EXPECT_NE(copy->Style(), content.Style());
}
