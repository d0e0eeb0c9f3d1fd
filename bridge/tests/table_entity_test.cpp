// Table entities: the views onto the content, cells, and clones that own their content.
#include <memory>

#include <gtest/gtest.h>

#include "document/block_record.h"
#include "entities/table_entity.h"
#include "exception_support.h"

using namespace ostrel::document;
using ostrel::ErrorKind;
using ostrel::entities::TableEntity;
using test_support::raised;

namespace {

// Two rows of three cells each.
std::shared_ptr<TableEntity> smallTable()
{
    // Rows and columns are separate lists, so both are sized here to agree. Valid cells are rows 0
    // to 1 and columns 0 to 2.
    auto table = std::make_shared<TableEntity>();
    for (int r = 0; r < 2; ++r) {
        TableEntity::Row row;
        row.Cells.resize(3);
        table->Rows().push_back(row);
    }
    table->Columns().resize(3);
    return table;
}

} // namespace

// The table keeps no style, rows or merged ranges apart from its content: the test compares
// pointers and addresses, so a getter that returned an equal copy would fail.
TEST(TableEntity, PropertiesAreViewsOntoTheContent)
{
    TableEntity table;
    EXPECT_TRUE(table.Rows().empty());
    EXPECT_TRUE(table.Columns().empty());
    // The assertion is fatal because the next line dereferences the style.
    ASSERT_NE(table.Style(), nullptr);
    EXPECT_EQ(table.Style()->Name(), "Standard");
    EXPECT_EQ(table.Style(), table.Content()->Style());
    EXPECT_EQ(table.GetBoundingBox().Extent(), ostrel::math::BoundingBoxExtent::Null);
    EXPECT_EQ(table.ObjectName(), "ACAD_TABLE");

    auto style = std::make_shared<TableStyle>("Wide");
    // Setting the style on the table must write through to the content, not just to the table.
    table.SetStyle(style);
    EXPECT_EQ(table.Content()->Style(), style);
    EXPECT_EQ(&table.Rows(), &table.Content()->Rows());
    EXPECT_EQ(&table.MergedCellRanges(), &table.Content()->MergedCellRanges());

    auto c = table.GetDxfClass();
    EXPECT_EQ(c->DxfName, "ACAD_TABLE");
    EXPECT_EQ(c->CppClassName, "AcDbTable");
    EXPECT_EQ(c->ItemClassId(), 498);
    EXPECT_EQ(static_cast<int>(c->GetProxyFlags()), 1025);
}

TEST(TableEntity, BlockConstructorAndCells)
{
    auto block = std::make_shared<BlockRecord>("*T1");
    TableEntity table(block);
    EXPECT_EQ(table.TableBlock(), block);
    // The braces keep the failing construction inside the lambda, so that raised can catch the
    // exception and hand it back for the checks on kind and parameter name.
    auto e = raised([] { TableEntity none(nullptr); });
    EXPECT_EQ(e.Kind(), ErrorKind::NullArgument);
    EXPECT_EQ(e.ParamName(), "block");

    auto t = smallTable();
    // GetCell returns a reference into Rows, so a change made through it shows up at
    // Rows()[1].Cells[2].
    t->GetCell(1, 2).ToolTip = "here";
    EXPECT_EQ(t->Rows()[1].Cells[2].ToolTip, "here");
    // Each pair breaks one bound of the 2 by 3 table: row 2 and column 3 are one past the end, and
    // -1 is below the start.
    for (auto [row, column] : {std::pair{2, 0}, {0, 3}, {-1, 0}, {0, -1}}) {
        SCOPED_TRACE(std::to_string(row) + "," + std::to_string(column));
        EXPECT_EQ(raised([&] { t->GetCell(row, column); }).Kind(), ErrorKind::IndexOutOfRange);
    }

    TableEntity::Cell &cell = t->GetCell(0, 0);
    EXPECT_EQ(cell.Content(), nullptr);
    // Content() yields a pointer when the cell holds exactly one content. With none or with two it
    // is null, so callers of a cell with several contents must go through Contents.
    cell.Contents.emplace_back();
    EXPECT_EQ(cell.Content(), &cell.Contents[0]);
    EXPECT_FALSE(cell.HasMultipleContent());
    cell.Contents.emplace_back();
    EXPECT_TRUE(cell.HasMultipleContent());
    EXPECT_EQ(cell.Content(), nullptr);
    EXPECT_FALSE(cell.StyleOverride.HasData);
}

// The copy is changed at three depths (a cell, the row list and the style), because a shallow copy
// at one depth would still pass the checks of the others.
TEST(TableEntity, CloneDoesNotShareTheContent)
{
    auto table = smallTable();
    auto copy = std::static_pointer_cast<TableEntity>(table->Clone());
    EXPECT_NE(copy->Content(), table->Content());
    copy->GetCell(0, 0).ToolTip = "copy";
    copy->Rows().emplace_back();
    copy->Style()->SetHorizontalCellMargin(1);
    EXPECT_FALSE(table->GetCell(0, 0).ToolTip.has_value());
    EXPECT_EQ(table->Rows().size(), 2u);
    // The copy's margin is now 1, so the 0.06 here shows that the style was cloned along with the
    // content.
    EXPECT_EQ(table->Style()->HorizontalCellMargin(), 0.06);
    EXPECT_EQ(copy->Style(), copy->Content()->Style());
}
