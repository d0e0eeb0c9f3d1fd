// TABLECONTENT records through the OBJECTS reader: the four sections in any order, columns,
// rows, cells with their contents and values, merged ranges, style overrides with margins,
// grid lines and content formats, and what is reported of groups no block takes.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "document/table_content.h"
#include "io/templates/cad_table_templates.h"
#include "objects_read_support.h"

namespace {

using namespace objects_test;
using document::TableStyle;

// Builds TABLECONTENT records from reusable group fragments, reads them through the OBJECTS reader
// and checks the resulting templates. The fragments below are one record header and four sections,
// and concat joins them in whatever order a test wants, with the header first because its 0 group
// starts the record. One test checks the values of the full record field by field. Another turns
// whole templates into text, so that reads of differently ordered sections can be compared. The
// remaining tests use short bodies of their own for unhandled groups and for a value that makes
// the read fail.
Groups concat(std::initializer_list<Groups> parts)
{
    Groups out;
    for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The handle is hexadecimal, so the tests fetch this record as 0xA0. The 330 group is the owner
// expected in OwnerHandle.
const Groups kHead = {{0, "TABLECONTENT"}, {5, "A0"}, {330, "1"}};

// The meaning of a code depends on the section it stands in: 300 is the description here, but
// opens a column or a cell in the linked table data.
const Groups kLinkedData = {{100, "AcDbLinkedData"}, {1, "TableName"}, {300, "Desc"}};

// The counts agree with the blocks after them: 90 2 stands before two COLUMN blocks, 91 1 before
// one ROW, and 90 2 in the row before two CELL blocks. Keep them in step when adding blocks. The
// second column and the second cell hold only their proper block, which covers the case where the
// other blocks are absent. The custom data map reuses codes 91 and 300 of the cell around it, so
// its values must not end up in the cell's own fields.
const Groups kLinkedTableData = {
    {100, "AcDbLinkedTableData"}, {90, "2"},
    // First column: linked, formatted and proper blocks.
    {300, "COLUMN"}, {1, "LINKEDTABLEDATACOLUMN_BEGIN"}, {91, "7"}, {300, "ColA"}, {309, "LINKEDTABLEDATACOLUMN_END"},
    {1, "FORMATTEDTABLEDATACOLUMN_BEGIN"}, {300, "COLUMNTABLEFORMAT"}, {1, "TABLEFORMAT_BEGIN"}, {62, "3"},
    {309, "TABLEFORMAT_END"}, {309, "FORMATTEDTABLEDATACOLUMN_END"},
    {1, "TABLECOLUMN_BEGIN"}, {90, "0"}, {40, "2.5"}, {309, "TABLECOLUMN_END"},
    // Second column: the proper block alone, without a width.
    {300, "COLUMN"}, {1, "TABLECOLUMN_BEGIN"}, {309, "TABLECOLUMN_END"},
    {91, "1"},
    {301, "ROW"}, {1, "LINKEDTABLEDATAROW_BEGIN"}, {90, "2"},
    {300, "CELL"}, {1, "LINKEDTABLEDATACELL_BEGIN"}, {90, "0"}, {91, "5"}, {300, "tip"}, {92, "0"},
    {301, "CUSTOMDATA"}, {1, "DATAMAP_BEGIN"}, {90, "1"}, {300, "key"}, {301, "DATAMAP_VALUE"}, {93, "0"}, {90, "4"},
    {140, "1.5"}, {11, "0"}, {21, "0"}, {31, "0"}, {91, "3"}, {92, "0"}, {310, "00"}, {304, "ACVALUE_END"},
    {309, "DATAMAP_END"},
    {95, "1"},
    {302, "CONTENT"}, {1, "CELLCONTENT_BEGIN"}, {90, "1"}, {91, "0"}, {300, "VALUE"}, {93, "0"}, {90, "4"},
    {1, "hello"}, {94, "0"}, {300, ""}, {302, "hello"}, {304, "ACVALUE_END"}, {309, "CELLCONTENT_END"},
    {1, "FORMATTEDCELLCONTENT_BEGIN"}, {300, "CONTENTFORMAT"}, {1, "CONTENTFORMAT_BEGIN"}, {40, "90"}, {62, "5"},
    {340, "11"}, {309, "CONTENTFORMAT_END"}, {309, "FORMATTEDCELLCONTENT_END"},
    {309, "LINKEDTABLEDATACELL_END"},
    {1, "FORMATTEDTABLEDATACELL_BEGIN"}, {300, "CELLTABLEFORMAT"}, {1, "TABLEFORMAT_BEGIN"}, {95, "1"},
    {302, "GRIDFORMAT"}, {1, "GRIDFORMAT_BEGIN"}, {62, "1"}, {92, "50"}, {93, "1"}, {95, "4"}, {309, "GRIDFORMAT_END"},
    {95, "3"}, {302, "GRIDFORMAT"}, {1, "GRIDFORMAT_BEGIN"}, {62, "9"}, {309, "GRIDFORMAT_END"},
    {309, "TABLEFORMAT_END"}, {309, "FORMATTEDTABLEDATACELL_END"},
    {1, "TABLECELL_BEGIN"}, {40, "0"}, {41, "0"}, {330, "0"}, {172, "3"}, {309, "TABLECELL_END"},
    {300, "CELL"}, {1, "TABLECELL_BEGIN"}, {309, "TABLECELL_END"},
    {309, "LINKEDTABLEDATAROW_END"},
    {1, "FORMATTEDTABLEDATAROW_BEGIN"}, {300, "ROWTABLEFORMAT"}, {1, "TABLEFORMAT_BEGIN"}, {301, "MARGIN"},
    {1, "CELLMARGIN_BEGIN"}, {40, "1"}, {40, "2"}, {40, "3"}, {40, "4"}, {40, "5"}, {40, "6"}, {40, "7"},
    {309, "CELLMARGIN_END"}, {309, "TABLEFORMAT_END"}, {309, "FORMATTEDTABLEDATAROW_END"},
    {1, "TABLEROW_BEGIN"}, {90, "0"}, {40, "3.5"}, {309, "TABLEROW_END"},
};

// Colour code 62 occurs at three depths, with a different value at each so that a mix-up shows: 2
// in the grid block, 6 in the content format and 4 in the table format itself. After the range
// count of 2, the first range gives all of 91 to 94, while the second gives only 92 and 94.
const Groups kFormattedTableData = {
    {100, "AcDbFormattedTableData"}, {300, "TABLEFORMAT"}, {1, "TABLEFORMAT_BEGIN"}, {95, "16"},
    {302, "GRIDFORMAT"}, {1, "GRIDFORMAT_BEGIN"}, {62, "2"}, {309, "GRIDFORMAT_END"},
    {300, "CONTENTFORMAT"}, {1, "CONTENTFORMAT_BEGIN"}, {62, "6"}, {309, "CONTENTFORMAT_END"},
    {62, "4"}, {309, "TABLEFORMAT_END"},
    {90, "2"}, {91, "2"}, {92, "0"}, {93, "3"}, {94, "1"}, {92, "5"}, {94, "6"},
};

const Groups kTableContent = {{100, "AcDbTableContent"}, {340, "22"}};

// A style field takes part in the comparison of section orders only if it is printed here, so a
// newly read field needs adding to this text to be covered.
std::string styleText(const TableStyle::CellStyle &s)
{
    std::ostringstream out;
    auto border = [&](const char *name, const TableStyle::CellBorder &b) {
        out << name << "(" << b.Color.Index() << "," << int(b.LineWeight) << "," << b.IsInvisible << ")";
    };
    // The margins are printed in the order in which the 40 groups fill them, so the row of the
    // full record gives 1,2,3,4,5,6.
    out << "text " << s.TextColor.Index() << " colour " << s.Color.Index() << " margins " << s.VerticalMargin << ","
        << s.HorizontalMargin << "," << s.BottomMargin << "," << s.RightMargin << "," << s.MarginHorizontalSpacing
        << "," << s.MarginVerticalSpacing << " ";
    border("top", s.TopBorder);
    border("right", s.RightBorder);
    border("bottom", s.BottomBorder);
    border("vin", s.VerticalInsideBorder);
    return out.str();
}

// What the record gave, as text, so that two reads compare at once.
std::string describe(const io::CadTableContentTemplate &tmpl)
{
    // Typed() gives the table content itself; the style handle is taken from the template, where
    // the reader leaves it as a number.
    const auto &c = *tmpl.Typed();
    std::ostringstream out;
    // An absent description prints as "-", which keeps it distinct from one that is present but
    // empty.
    out << c.Name() << "|" << c.Description().value_or("-") << "|style " << tmpl.SytleHandle << "\n";
    for (const auto &col : c.Columns())
        out << "column " << col.Name << " " << col.Width << " " << col.CustomData << " "
            << styleText(col.CellStyleOverride) << "\n";
    for (const auto &row : c.Rows()) {
        out << "row " << row.Height << " " << styleText(row.CellStyleOverride) << "\n";
        for (const auto &cell : row.Cells) {
            out << " cell " << cell.CustomData << " " << cell.ToolTip.value_or("-") << " " << cell.EdgeFlags << " "
                << styleText(cell.StyleOverride) << "\n";
            for (const auto &content : cell.Contents)
                out << "  content " << int(content.ContentType) << " " << content.CadValue.ToString() << " "
                    << content.Format.Rotation << " " << content.Format.Color.Index() << "\n";
        }
    }
    for (const auto &r : c.MergedCellRanges())
        out << "range " << r.TopRowIndex << "," << r.LeftColumnIndex << "," << r.BottomRowIndex << ","
            << r.RightColumnIndex << "\n";
    out << "table " << styleText(c.CellStyleOverride()) << "\n";
    return out.str();
}

TEST(DxfReaderTableContent, WholeRecordRead)
{
    // The sections stand in the order that the next test uses as its baseline.
    ObjectsRead read(concat({kHead, kLinkedData, kLinkedTableData, kFormattedTableData, kTableContent}));
    read.run();
    auto tmpl = read.get<io::CadTableContentTemplate>(0xA0);
    ASSERT_TRUE(tmpl);
    // An empty list means that every group of the fragments was taken, including those whose
    // values are not checked below.
    EXPECT_EQ(read.of(NotificationType::None), std::vector<std::string>{});
    const auto &c = *tmpl->Typed();
    EXPECT_EQ(c.Name(), "TableName");
    EXPECT_EQ(c.Description(), std::optional<std::string>("Desc"));
    EXPECT_EQ(tmpl->SytleHandle, 0x22u);
    EXPECT_EQ(tmpl->OwnerHandle, std::optional<uint64_t>(1));

    ASSERT_EQ(c.Columns().size(), 2u);
    // The three blocks of the first column fill one object: name and custom data come from the
    // linked block, the text colour 3 from the formatted block and the width 2.5 from the proper
    // block.
    EXPECT_EQ(c.Columns()[0].Name, "ColA");
    EXPECT_EQ(c.Columns()[0].CustomData, 7);
    EXPECT_DOUBLE_EQ(c.Columns()[0].Width, 2.5);
    EXPECT_EQ(c.Columns()[0].CellStyleOverride.TextColor.Index(), 3);
    // This column has no 40 group, so its width stays at the default of 1.0.
    EXPECT_DOUBLE_EQ(c.Columns()[1].Width, 1.0);

    ASSERT_EQ(c.Rows().size(), 1u);
    const auto &row = c.Rows()[0];
    EXPECT_DOUBLE_EQ(row.Height, 3.5);
    // Seven 40 groups: six margins, the seventh changes nothing.
    const auto &m = row.CellStyleOverride;
    EXPECT_EQ((std::vector<double>{m.VerticalMargin, m.HorizontalMargin, m.BottomMargin, m.RightMargin,
                                   m.MarginHorizontalSpacing, m.MarginVerticalSpacing}),
              (std::vector<double>{1, 2, 3, 4, 5, 6}));

    ASSERT_EQ(row.Cells.size(), 2u);
    const auto &cell = row.Cells[0];
    // The 5 is the cell's own 91. The custom data map also holds a 91, with value 3, which must
    // not replace it.
    EXPECT_EQ(cell.CustomData, 5);
    EXPECT_EQ(cell.ToolTip, std::optional<std::string>("tip"));
    EXPECT_EQ(cell.EdgeFlags, 3);
    ASSERT_EQ(cell.Contents.size(), 1u);
    const auto &content = cell.Contents[0];
    EXPECT_EQ(content.ContentType, document::TableCellContentType::Value);
    // Code 90 occurs twice in the content: 1 before the VALUE marker gives the content type, and 4
    // after it gives the value type, here a string.
    EXPECT_EQ(content.CadValue.ValueType, document::CadValueType::String);
    EXPECT_EQ(content.CadValue.ToString(), "hello");
    // Group 40 of the content format is in degrees, so 90 is stored as pi / 2 radians.
    EXPECT_NEAR(content.Format.Rotation, M_PI / 2, 1e-12);
    EXPECT_EQ(content.Format.Color.Index(), 5);
    // 95 1 and a grid block: the top border, colour 1, invisible; the 95 inside the grid block
    // changes nothing; a grid block of two edges at once (95 3) is not kept.
    const auto &top = cell.StyleOverride.TopBorder;
    EXPECT_EQ(top.Color.Index(), 1);
    EXPECT_TRUE(top.IsInvisible);
    EXPECT_EQ(int(top.LineWeight), 50);
    EXPECT_EQ(top.EdgeFlags, TableStyle::CellEdgeFlags::Top);
    // Both borders still have their default colour, so colour 9 of the two-edge block reached
    // neither of them. The top border keeping colour 1 shows the same for the remaining edge.
    EXPECT_EQ(cell.StyleOverride.BottomBorder.Color, document::Color::ByBlock);
    EXPECT_EQ(cell.StyleOverride.RightBorder.Color, document::Color::ByBlock);

    ASSERT_EQ(c.MergedCellRanges().size(), 2u);
    const auto &r0 = c.MergedCellRanges()[0], &r1 = c.MergedCellRanges()[1];
    // Codes 91, 92, 93 and 94 give the top row, left column, bottom row and right column: 2, 0, 3,
    // 1.
    EXPECT_EQ((std::vector<int>{r0.TopRowIndex, r0.LeftColumnIndex, r0.BottomRowIndex, r0.RightColumnIndex}),
              (std::vector<int>{2, 0, 3, 1}));
    // Without 91 and 93 both rows are 0. They are not carried over from the first range, whose
    // rows were 2 and 3.
    EXPECT_EQ((std::vector<int>{r1.TopRowIndex, r1.LeftColumnIndex, r1.BottomRowIndex, r1.RightColumnIndex}),
              (std::vector<int>{0, 5, 0, 6}));

    // In a style override 62 is the text colour; in its content-format block the colour.
    const auto &table = c.CellStyleOverride();
    // Edge value 16 selects the vertical inside border, which takes colour 2 from the grid block.
    EXPECT_EQ(table.VerticalInsideBorder.Color.Index(), 2);
    EXPECT_EQ(table.Color.Index(), 6);
    EXPECT_EQ(table.TextColor.Index(), 4);
}

TEST(DxfReaderTableContent, SectionsInAnyOrderGiveTheSameObject)
{
    ObjectsRead inOrder(concat({kHead, kLinkedData, kLinkedTableData, kFormattedTableData, kTableContent}));
    inOrder.run();
    // One order is the exact reverse of the baseline and the other a mix, so each section is read
    // both before and after others it might depend on.
    const Groups orders[][4] = {
        {kTableContent, kFormattedTableData, kLinkedTableData, kLinkedData},
        {kFormattedTableData, kLinkedData, kTableContent, kLinkedTableData},
    };
    const std::string expected = describe(*inOrder.get<io::CadTableContentTemplate>(0xA0));
    for (const auto &order : orders) {
        ObjectsRead read(concat({kHead, order[0], order[1], order[2], order[3]}));
        read.run();
        EXPECT_EQ(describe(*read.get<io::CadTableContentTemplate>(0xA0)), expected);
        // Equal text alone would not show a group that was reported instead of taken, so the
        // messages are checked for each order as well.
        EXPECT_EQ(read.of(NotificationType::None), std::vector<std::string>{});
    }
}

TEST(DxfReaderTableContent, GroupsNoBlockTakesAreReportedAndSkipped)
{
    // A 300 that is not a column, a cell style block of a cell table format, and a cell content
    // left without its formatted block (it runs to the end of the record).
    ObjectsRead read(concat({kHead,
                             {{100, "AcDbLinkedTableData"}, {300, "NOTACOLUMN"},
                              {301, "ROW"}, {1, "LINKEDTABLEDATAROW_BEGIN"}, {300, "CELL"},
                              {1, "FORMATTEDTABLEDATACELL_BEGIN"}, {300, "CELLTABLEFORMAT"}, {1, "CELLSTYLE_BEGIN"},
                              {90, "1"}, {91, "2"}, {309, "CELLSTYLE_END"}, {309, "FORMATTEDTABLEDATACELL_END"},
                              {1, "LINKEDTABLEDATACELL_BEGIN"}, {302, "CONTENT"}, {1, "CELLCONTENT_BEGIN"},
                              {309, "CELLCONTENT_END"}, {309, "LINKEDTABLEDATACELL_END"}},
                             {{0, "TABLECONTENT"}, {5, "A1"}, {100, "AcDbTableContent"}, {340, "5"}}}));
    read.run();
    const auto none = read.of(NotificationType::None);
    // Only a lower bound is asked for, because the unclosed content goes on reporting groups up to
    // the end of the record. The assertion also guards the indexing below.
    ASSERT_GE(none.size(), 4u);
    // rfind with position 0 can match only at the start, so this is a prefix test; whatever
    // follows the reader's name in the message is left open.
    EXPECT_EQ(none[0].rfind("Unhandled dxf code 300 value NOTACOLUMN at readLinkedTableDataSubclass ", 0), 0u);
    EXPECT_EQ(none[1].rfind("Unhandled dxf code 90 value 1 at readCellStyle ", 0), 0u);
    EXPECT_EQ(none[2].rfind("Unhandled dxf code 91 value 2 at readCellStyle ", 0), 0u);
    // The content is still waiting for its formatted block, so the end marker of the enclosing
    // cell is reported as an ordinary unhandled group and does not close the cell.
    EXPECT_EQ(none.back().rfind("Unhandled dxf code 309 value LINKEDTABLEDATACELL_END at readLinkedTableCellContent ", 0),
              0u);
    auto first = read.get<io::CadTableContentTemplate>(0xA0);
    ASSERT_TRUE(first);
    // The row, the cell and the content are kept although the record ended before their blocks
    // were closed.
    ASSERT_EQ(first->Typed()->Rows().size(), 1u);
    ASSERT_EQ(first->Typed()->Rows()[0].Cells.size(), 1u);
    EXPECT_EQ(first->Typed()->Rows()[0].Cells[0].Contents.size(), 1u);
    // The next record is read on its own.
    ASSERT_TRUE(read.get<io::CadTableContentTemplate>(0xA1));
    // The 0 group of the second record ends the unclosed content, so its 340 is read as a style
    // handle again.
    EXPECT_EQ(read.get<io::CadTableContentTemplate>(0xA1)->SytleHandle, 5u);
}

TEST(DxfReaderTableContent, GridColourOutOfRangeIsAReadError)
{
    // Colour 300 lies outside the range that the grid colour accepts. The second record is there
    // to show whether reading goes on after the failure.
    const Groups body = concat({kHead,
                                {{100, "AcDbFormattedTableData"}, {300, "TABLEFORMAT"}, {95, "1"},
                                 {302, "GRIDFORMAT"}, {62, "300"}, {309, "GRIDFORMAT_END"}, {309, "TABLEFORMAT_END"}},
                                {{0, "TABLECONTENT"}, {5, "A1"}, {100, "AcDbTableContent"}}});
    ObjectsRead strict(body);
    EXPECT_TRUE(strict.fails());
    // The second argument makes the read tolerant: the same body then runs to its end, where the
    // strict read fails.
    ObjectsRead tolerant(body, true);
    tolerant.run();
    // The failing record leaves no half-filled template behind, and the loss is confined to that
    // record, since A1 is still found.
    EXPECT_FALSE(tolerant.get<io::CadTableContentTemplate>(0xA0));
    EXPECT_TRUE(tolerant.get<io::CadTableContentTemplate>(0xA1));
}

} // namespace
