// ACAD_TABLE: an insert of the anonymous block that shows the drawn table, with the table's
// structure held in an owned TableContent. Nothing here lays the table out.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "document/property_macros.h"
#include "document/table_content.h"
#include "entities/insert.h"

namespace ostrel::entities {

class TableEntity : public Insert, public document::IDxfClassDefined {
public:
    enum class ValueUnitType : int32_t {
        NoUnits = 0,
        Distance = 1,
        Angle = 2,
        Area = 4,
        Volume = 8,
        Currency = 16,
        Percentage = 32,
    };
    enum class TableOverrideFlags : int32_t {
        None = 0,
        TitleSuppressed = 1,
        HeaderSuppressed = 2,
        FlowDirection = 4,
        HorizontalCellMargin = 8,
        VerticalCellMargin = 16,
        TitleRowColor = 32,
        HeaderRowColor = 64,
        DataRowColor = 128,
        TitleRowFillNone = 256,
        HeaderRowFillNone = 512,
        DataRowFillNone = 1024,
        TitleRowFillColor = 2048,
        HeaderRowFillColor = 4096,
        DataRowFillColor = 8192,
        TitleRowAlign = 16384,
        HeaderRowAlign = 32768,
        DataRowAlign = 65536,
        TitleTextStyle = 131072,
        HeaderTextStyle = 262144,
        DataTextStyle = 524288,
        TitleRowHeight = 1048576,
        HeaderRowHeight = 2097152,
        DataRowHeight = 4194304,
    };
    enum class BorderOverrideFlags : int32_t {
        None = 0,
        TitleHorizontalTop = 1,
        TitleHorizontalInsert = 2,
        TitleHorizontalBottom = 4,
        TitleVerticalLeft = 8,
        TitleVerticalInsert = 16,
        TitleVerticalRight = 32,
        HeaderHorizontalTop = 64,
        HeaderHorizontalInsert = 128,
        HeaderHorizontalBottom = 256,
        HeaderVerticalLeft = 512,
        HeaderVerticalInsert = 1024,
        HeaderVerticalRight = 2048,
        DataHorizontalTop = 4096,
        DataHorizontalInsert = 8192,
        DataHorizontalBottom = 16384,
        DataVerticalLeft = 32768,
        DataVerticalInsert = 65536,
        DataVerticalRight = 131072,
    };
    using CellType = document::CellType;
    using TableCellStateFlags = document::TableCellStateFlags;
    using TableCellContentType = document::TableCellContentType;
    using BreakFlowDirection = document::BreakFlowDirection;
    using BreakOptionFlags = document::BreakOptionFlags;
    using Row = document::TableRow;
    using Column = document::TableColumn;
    using Cell = document::TableCell;
    using CellContent = document::CellContent;
    using CellContentGeometry = document::CellContentGeometry;
    using CellRange = document::CellRange;
    using BreakRowRange = document::BreakRowRange;
    using TableBreakData = document::TableBreakData;
    using CustomDataEntry = document::CustomDataEntry;
    using TableAttribute = document::TableAttribute;

    TableEntity();
    // The insert of the block itself; null fails with null argument "block".
    explicit TableEntity(std::shared_ptr<document::BlockRecord> block);

    OSTREL_PROPERTY(int16_t, Version, 0)
    // The anonymous block of the drawn table (the insert's block).
    std::shared_ptr<document::BlockRecord> TableBlock() const { return GetBlock(); }
    // The style of the content.
    std::shared_ptr<document::TableStyle> Style() const { return content_->Style(); }
    void SetStyle(std::shared_ptr<document::TableStyle> style) { content_->SetStyle(std::move(style)); }
    OSTREL_PROPERTY(math::XYZ, HorizontalDirection, {0, 0, 0})
    OSTREL_PROPERTY(int32_t, ValueFlag, 0)
    // The rows and columns of the content.
    std::vector<Row> &Rows() { return content_->Rows(); }
    const std::vector<Row> &Rows() const { return content_->Rows(); }
    std::vector<Column> &Columns() { return content_->Columns(); }
    const std::vector<Column> &Columns() const { return content_->Columns(); }
    OSTREL_PROPERTY(bool, OverrideFlag, false)
    OSTREL_PROPERTY(bool, OverrideBorderColor, false)
    OSTREL_PROPERTY(bool, OverrideBorderLineWeight, false)
    OSTREL_PROPERTY(bool, OverrideBorderVisibility, false)
    // Owned; never null.
    const std::shared_ptr<document::TableContent> &Content() const { return content_; }
    std::vector<CellRange> &MergedCellRanges() { return content_->MergedCellRanges(); }
    const std::vector<CellRange> &MergedCellRanges() const { return content_->MergedCellRanges(); }
    document::TableStyle::CellStyle &CellStyleOverride() { return content_->CellStyleOverride(); }
    const document::TableStyle::CellStyle &CellStyleOverride() const
    {
        return content_->CellStyleOverride();
    }
    TableBreakData &BreakData() { return breakData_; }
    const TableBreakData &BreakData() const { return breakData_; }
    std::vector<BreakRowRange> &BreakRowRanges() { return breakRowRanges_; }
    const std::vector<BreakRowRange> &BreakRowRanges() const { return breakRowRanges_; }
    OSTREL_PROPERTY(bool, HasBreadData, false)
    // The table's own DXF groups this record does not hold (cell margins, flow direction, the
    // overrides by row type...), as read and in their order; those read after the cells go after
    // them.
    struct KeptGroup : document::DxfKeptGroup {
        bool AfterCells = false;
    };
    std::vector<KeptGroup> &KeptGroups() { return keptGroups_; }
    const std::vector<KeptGroup> &KeptGroups() const { return keptGroups_; }

    // Rows[row].Cells[column]; an index outside either list is index out of range.
    Cell &GetCell(int row, int column);
    const Cell &GetCell(int row, int column) const;

    std::string ObjectName() const override { return "ACAD_TABLE"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::UNLISTED; }
    std::string SubclassMarker() const override { return "AcDbTable"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.TableEntity"; }
    // The insert's copy with its own content.
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<TableEntity>(new TableEntity(*this));
    }
    std::shared_ptr<document::DxfClass> GetDxfClass() const override
    {
        return document::GetDxfClassDefinition("TableEntity");
    }
    // Always the null box.
    math::BoundingBox GetBoundingBox() const override { return math::BoundingBox::Null; }
    // DWG holds tables in the form this library writes only from AC1024 on.
    using Insert::IsValid;
    bool IsValid(document::CadFileFormat format, document::ACadVersion version,
                 std::vector<std::string> &messages) const override;

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    TableEntity(const TableEntity &other);

private:
    std::shared_ptr<document::TableContent> content_;
    TableBreakData breakData_;
    std::vector<BreakRowRange> breakRowRanges_;
    std::vector<KeptGroup> keptGroups_;
};

} // namespace ostrel::entities
