// The content of a table: rows, columns, cells with their contents, merged ranges and the
// style, held by the chain LinkedData -> LinkedTableData -> FormattedTableData ->
// TableContent (TABLECONTENT). The records are those a table entity shows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/class_descriptor.h"
#include "document/dxf_class.h"
#include "document/dxf_kept_groups.h"
#include "document/non_graphical_object.h"
#include "document/side_records.h"
#include "document/table_style.h"
#include "math/vector.h"

namespace ostrel::document {

enum class CellType : int32_t {
    Text = 1,
    Block = 2,
};

enum class TableCellStateFlags : int32_t {
    None = 0,
    ContentLocked = 1,
    ContentReadOnly = 2,
    Linked = 4,
    ContentModifiedAfterUpdate = 8,
    FormatLocked = 16,
    FormatReadOnly = 32,
    FormatModifiedAfterUpdate = 64,
};

enum class TableCellContentType : int32_t {
    Unknown = 0,
    Value = 1,
    Field = 2,
    Block = 4,
};

enum class BreakFlowDirection : int32_t {
    Right = 1,
    Vertical = 2,
    Left = 4,
};

enum class BreakOptionFlags : int32_t {
    None = 0,
    EnableBreaks = 1,
    RepeatTopLabels = 2,
    RepeatBottomLabels = 4,
    AllowManualPositions = 8,
    AllowManualHeights = 16,
};

// A named value a row, column or cell carries.
struct CustomDataEntry {
    std::optional<std::string> Name;
    CadValue Value;
};

// The content of one cell: its kind, format and value.
struct CellContent {
    TableCellContentType ContentType = TableCellContentType::Unknown; // 90
    TableStyle::ContentFormat Format;
    document::CadValue CadValue;
};

// Where a cell's content sits.
struct CellContentGeometry {
    math::XYZ DistanceTopLeft{0, 0, 0};
    math::XYZ DistanceCenter{0, 0, 0};
    double ContentWidth = 0;
    double ContentHeight = 0;
    double Width = 0;
    double Height = 0;
    int32_t Flags = 0;
};

// One cell of a row.
struct TableCell {
    enum class OverrideFlags : int32_t {
        None = 0,
        CellAlignment = 1,
        BackgroundFillNone = 2,
        BackgroundColor = 4,
        ContentColor = 8,
        TextStyle = 16,
        TextHeight = 32,
        TopGridColor = 64,
        RightGridColor = 128,
        BottomGridColor = 256,
        LeftGridColor = 512,
        TopGridLineWeight = 1024,
        RightGridLineWeight = 2048,
        BottomGridLineWeight = 4096,
        LeftGridLineWeight = 8192,
        TopVisibility = 16384,
        RightVisibility = 32768,
        BottomVisibility = 65536,
        LeftVisibility = 131072,
    };

    CellType Type = static_cast<CellType>(0);             // 171
    TableCellStateFlags StateFlags = TableCellStateFlags::None; // 90
    int16_t EdgeFlags = 0;                                // 172
    int16_t MergedValue = 0;                              // 173
    bool AutoFit = false;                                 // 174
    int32_t BorderWidth = 0;                              // 175
    int32_t BorderHeight = 0;                             // 176
    int16_t VirtualEdgeFlag = 0;                          // 178
    double Rotation = 0;                                  // 145
    double BlockScale = 0;                                // 144
    bool HasLinkedData = false;                           // 92
    int32_t CustomData = 0;                               // 91
    std::optional<std::string> ToolTip;                   // 300
    std::vector<CellContent> Contents;
    std::vector<CustomDataEntry> CustomDataCollection;
    std::optional<CellContentGeometry> Geometry;
    std::optional<TableStyle::CellStyle> Style;
    TableStyle::CellStyle StyleOverride;
    int16_t CellOverrideFlags = 0;                        // 177 in DXF
    // The cell's DXF groups this record does not hold (text style and height, alignment, border
    // visibility, block and attribute references...), as read and in their order, each with its
    // place in the cell's run: before the content, after it, or after the style overrides.
    struct KeptGroup : DxfKeptGroup {
        uint8_t Slot = 0;
    };
    std::vector<KeptGroup> KeptGroups;

    bool HasMultipleContent() const { return Contents.size() > 1; }
    // The only content; null for none or several.
    const CellContent *Content() const
    {
        return Contents.size() == 1 ? &Contents.front() : nullptr;
    }
    CellContent *Content() { return Contents.size() == 1 ? &Contents.front() : nullptr; }
};

// What rows and columns share.
struct TableComponent {
    std::optional<TableStyle::CellStyle> CellStyle;
    TableStyle::CellStyle CellStyleOverride;
    int32_t CustomData = 0;
    std::vector<CustomDataEntry> CustomDataCollection;
};

struct TableRow : TableComponent {
    std::vector<TableCell> Cells;
    double Height = 1.0; // 141; CustomData on 90
};

struct TableColumn : TableComponent {
    std::string Name;    // 300
    double Width = 1.0;  // 142; CustomData on 91
};

// A rectangle of merged cells.
struct CellRange {
    int32_t TopRowIndex = 0;      // 91
    int32_t LeftColumnIndex = 0;  // 92
    int32_t BottomRowIndex = 0;   // 93
    int32_t RightColumnIndex = 0; // 94
};

// The rows one part of a broken table shows.
struct BreakRowRange {
    math::XYZ Position{0, 0, 0};
    int32_t StartRowIndex = 0;
    int32_t EndRowIndex = 0;
};

// How a table breaks into parts.
struct TableBreakData {
    struct BreakHeight {
        double Height = 0;
        math::XYZ Position{0, 0, 0};
    };
    BreakOptionFlags Flags = BreakOptionFlags::None;
    BreakFlowDirection FlowDirection = static_cast<BreakFlowDirection>(0);
    double BreakSpacing = 0;
    std::vector<BreakHeight> Heights;
};

struct TableAttribute {
    std::optional<std::string> Value;
};

// Data linked to an outside source.
class LinkedData : public NonGraphicalObject {
public:
    LinkedData() = default;

    std::optional<std::string> Description() const { return description_; }
    void SetDescription(std::optional<std::string> text) { description_ = std::move(text); }

    std::string SubclassMarker() const override { return "AcDbLinkedData"; }
    std::string QualifiedName() const override { return "Ostrel.Objects.LinkedData"; }
    std::shared_ptr<CadObject> Clone() const override
    {
        return std::shared_ptr<LinkedData>(new LinkedData(*this));
    }

    static const ClassDescriptor &DxfDescriptor();

protected:
    LinkedData(const LinkedData &other) = default;

private:
    std::optional<std::string> description_;
};

// Linked data laid out in rows and columns.
class LinkedTableData : public LinkedData {
public:
    LinkedTableData() = default;

    std::vector<TableRow> &Rows() { return rows_; }
    const std::vector<TableRow> &Rows() const { return rows_; }
    std::vector<TableColumn> &Columns() { return columns_; }
    const std::vector<TableColumn> &Columns() const { return columns_; }

    std::string SubclassMarker() const override { return "AcDbLinkedTableData"; }
    std::string QualifiedName() const override { return "Ostrel.Objects.LinkedTableData"; }
    std::shared_ptr<CadObject> Clone() const override
    {
        return std::shared_ptr<LinkedTableData>(new LinkedTableData(*this));
    }

    static const ClassDescriptor &DxfDescriptor();

protected:
    LinkedTableData(const LinkedTableData &other) = default;

private:
    std::vector<TableRow> rows_;
    std::vector<TableColumn> columns_;
};

// Table data with merged ranges and a cell style override.
class FormattedTableData : public LinkedTableData {
public:
    FormattedTableData() = default;

    std::vector<CellRange> &MergedCellRanges() { return mergedCellRanges_; }
    const std::vector<CellRange> &MergedCellRanges() const { return mergedCellRanges_; }
    TableStyle::CellStyle &CellStyleOverride() { return cellStyleOverride_; }
    const TableStyle::CellStyle &CellStyleOverride() const { return cellStyleOverride_; }

    std::string SubclassMarker() const override { return "AcDbFormattedTableData"; }
    std::string QualifiedName() const override { return "Ostrel.Objects.FormattedTableData"; }
    std::shared_ptr<CadObject> Clone() const override
    {
        return std::shared_ptr<FormattedTableData>(new FormattedTableData(*this));
    }

    static const ClassDescriptor &DxfDescriptor();

protected:
    FormattedTableData(const FormattedTableData &other) = default;

private:
    std::vector<CellRange> mergedCellRanges_;
    TableStyle::CellStyle cellStyleOverride_;
};

// The content of a table entity with its style.
class TableContent : public FormattedTableData, public IDxfClassDefined {
public:
    TableContent() : style_(TableStyle::Default()) {}

    // A shared reference to the table's style.
    std::shared_ptr<TableStyle> Style() const { return style_; }
    void SetStyle(std::shared_ptr<TableStyle> style) { style_ = std::move(style); }
    std::shared_ptr<TableStyle> StyleOverride() const { return styleOverride_; }
    void SetStyleOverride(std::shared_ptr<TableStyle> style) { styleOverride_ = std::move(style); }

    std::string ObjectName() const override { return "TABLECONTENT"; }
    ObjectType GetObjectType() const override { return ObjectType::UNLISTED; }
    std::string SubclassMarker() const override { return "AcDbTableContent"; }
    std::string QualifiedName() const override { return "Ostrel.Objects.TableContent"; }
    // A detached copy with its own rows, columns and ranges and clones of the styles.
    std::shared_ptr<CadObject> Clone() const override
    {
        return std::shared_ptr<TableContent>(new TableContent(*this));
    }
    std::shared_ptr<DxfClass> GetDxfClass() const override
    {
        return GetDxfClassDefinition("TableContent");
    }

    static const ClassDescriptor &DxfDescriptor();

protected:
    TableContent(const TableContent &other)
        : FormattedTableData(other), IDxfClassDefined(other),
          style_(other.style_ ? CloneTyped(*other.style_) : nullptr),
          styleOverride_(other.styleOverride_ ? CloneTyped(*other.styleOverride_) : nullptr)
    {
    }

private:
    std::shared_ptr<TableStyle> style_;
    std::shared_ptr<TableStyle> styleOverride_;
};

} // namespace ostrel::document
