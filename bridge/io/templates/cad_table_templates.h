// Templates of tables and what hangs off them: the table entity with its cells, cell contents,
// rows and columns, cell values that point at objects, table styles with their cell styles and
// content formats, table content, fields and field lists.
//
// Cells, contents, rows and columns are values held in the lists of their table; their
// templates find them by position, so a list that grows while the table is read leaves the
// templates valid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/annotation_context.h"
#include "document/side_records.h"
#include "document/table_content.h"
#include "document/table_style.h"
#include "entities/table_entity.h"
#include "io/templates/cad_insert_template.h"
#include "io/templates/cad_template.h"
#include "io/templates/cad_value_template.h"

namespace ostrel::io {

// The content format of a cell style or a cell content with the text style it names.
class CellContentFormatTemplate {
public:
    // Fills the format in place; the format must outlive the template.
    explicit CellContentFormatTemplate(document::TableStyle::ContentFormat &format) : format_(&format) {}
    virtual ~CellContentFormatTemplate() = default;

    document::TableStyle::ContentFormat &Format() const { return *format_; }

    std::string TextStyleName;
    std::optional<uint64_t> TextStyleHandle;

    // The text style by handle, else by name in the text style table.
    void Build(CadDocumentBuilder &builder);

protected:
    // A template that holds its own format.
    explicit CellContentFormatTemplate(std::shared_ptr<document::TableStyle::ContentFormat> owned)
        : owned_(std::move(owned)), format_(owned_.get())
    {
    }

private:
    std::shared_ptr<document::TableStyle::ContentFormat> owned_;
    document::TableStyle::ContentFormat *format_;
};

// A cell style and the line types of its borders.
class CadCellStyleTemplate : public CellContentFormatTemplate {
public:
    // A new cell style held by the template.
    CadCellStyleTemplate() : CellContentFormatTemplate(std::make_shared<document::TableStyle::CellStyle>()) {}
    // Fills the cell style in place; it must outlive the template.
    explicit CadCellStyleTemplate(document::TableStyle::CellStyle &style) : CellContentFormatTemplate(style) {}

    document::TableStyle::CellStyle &GetCellStyle() const
    {
        return static_cast<document::TableStyle::CellStyle &>(Format());
    }

    // (the edge of the border, line-type handle); the build does not use them.
    std::vector<std::pair<document::TableStyle::CellEdgeFlags, uint64_t>> BorderLineTypePairs;
};

class CadTableStyleTemplate : public CadTemplateT<document::TableStyle> {
public:
    CadTableStyleTemplate() : CadTableStyleTemplate(std::make_shared<document::TableStyle>()) {}
    explicit CadTableStyleTemplate(std::shared_ptr<document::TableStyle> style) : CadTemplateT(std::move(style)) {}

    std::vector<std::shared_ptr<CadCellStyleTemplate>> CellStyleTemplates;
    std::shared_ptr<CadCellStyleTemplate> CurrentCellStyleTemplate;
    std::shared_ptr<CadCellStyleTemplate> TableCellStyleTemplate;

    // A new cell style template, made current and appended to CellStyleTemplates.
    CadCellStyleTemplate &CreateCurrentCellStyleTemplate();

protected:
    void build(CadDocumentBuilder &builder) override;
};

// Where a cell of a table entity sits.
struct TableCellPosition {
    entities::TableEntity *Table = nullptr;
    size_t Row = 0;
    size_t Column = 0;

    document::TableCell &Cell() const { return Table->Rows().at(Row).Cells.at(Column); }
};

// A value of a block attribute of a cell content.
class CadTableAttributeTemplate {
public:
    explicit CadTableAttributeTemplate(document::TableAttribute attribute) : Attribute(std::move(attribute)) {}
    document::TableAttribute Attribute;
    std::optional<uint64_t> AttDefHandle;
    // The attribute definition is not resolved.
    void Build(CadDocumentBuilder &) {}
};

// One content of a cell.
class CadTableCellContentTemplate {
public:
    // The content at `index` of a table cell.
    CadTableCellContentTemplate(TableCellPosition cell, size_t index) : cell_(cell), index_(index) {}
    // A content held by the template until its cell takes it (TakeContent).
    explicit CadTableCellContentTemplate(document::CellContent content = {})
        : owned_(std::make_shared<document::CellContent>(std::move(content)))
    {
    }

    document::CellContent &Content() const { return owned_ ? *owned_ : cell_.Cell().Contents.at(index_); }
    // The content held by the template, moved out.
    document::CellContent TakeContent() { return std::move(*owned_); }

    std::shared_ptr<io::CadValueTemplate> CadValueTemplate;
    std::vector<CadTableAttributeTemplate> AttTemplates;
    std::optional<uint64_t> BlockRecordHandle;
    std::optional<uint64_t> FieldHandle;
    // The text style of the content's format.
    std::optional<uint64_t> FormatTextStyleHandle;

    // Resolves the value's object into the content's value, the format's text style, then the
    // attributes.
    void Build(CadDocumentBuilder &builder);

private:
    std::shared_ptr<document::CellContent> owned_;
    TableCellPosition cell_;
    size_t index_ = 0;
};

// One cell of a table entity.
class CadTableCellTemplate {
public:
    explicit CadTableCellTemplate(TableCellPosition position) : position_(position) {}

    document::TableCell &Cell() const { return position_.Cell(); }
    const TableCellPosition &Position() const { return position_; }

    // Appends a new content to the cell and its template to ContentTemplates.
    CadTableCellContentTemplate &AddContent();

    std::vector<CadTableCellContentTemplate> ContentTemplates;
    std::vector<std::pair<uint64_t, std::string>> AttributeHandles;
    int32_t StyleId = 0;
    std::optional<double> FormatTextHeight;
    // The text style of the cell's style override.
    std::optional<uint64_t> TextStyleOverrideHandle;
    std::optional<uint64_t> UnknownHandle;
    std::optional<uint64_t> ValueHandle;

    void Build(CadDocumentBuilder &builder);

private:
    TableCellPosition position_;
};

// A row or a column of a table entity that carries a cell style.
class CadTableComponentTemplate {
public:
    CadTableComponentTemplate(entities::TableEntity &table, bool isRow, size_t index)
        : table_(&table), isRow_(isRow), index_(index)
    {
    }

    document::TableComponent &Component() const
    {
        return isRow_ ? static_cast<document::TableComponent &>(table_->Rows().at(index_))
                      : static_cast<document::TableComponent &>(table_->Columns().at(index_));
    }

    // 1 title, 2 header, 3 data.
    int32_t StyleId = 0;
    // Holds the text style of the component's style override (its own style is not used).
    std::shared_ptr<CadCellStyleTemplate> CellStyleTemplate;

    // The component takes the style's title, header or data cell style by its id; its
    // override takes the text style of CellStyleTemplate.
    void Build(CadDocumentBuilder &builder, document::TableStyle *style);

private:
    entities::TableEntity *table_;
    bool isRow_;
    size_t index_;
};

class CadTableEntityTemplate : public CadInsertTemplate {
public:
    CadTableEntityTemplate() : CadTableEntityTemplate(std::make_shared<entities::TableEntity>()) {}
    explicit CadTableEntityTemplate(std::shared_ptr<entities::TableEntity> table) : CadInsertTemplate(table) {}

    entities::TableEntity *TableEntity() const { return dynamic_cast<entities::TableEntity *>(CadObject.get()); }

    std::optional<uint64_t> StyleHandle;
    std::optional<uint64_t> BlockOwnerHandle;
    std::optional<double> HorizontalMargin;
    std::optional<uint64_t> NullHandle;
    std::vector<uint64_t> FieldHandles;
    std::vector<std::shared_ptr<CadTableCellTemplate>> CadTableCellTemplates;
    std::vector<CadTableComponentTemplate> CadTableComponentTemplates;
    std::shared_ptr<CadTableCellTemplate> CurrentCellTemplate;
    std::shared_ptr<CadCellStyleTemplate> CellStyleTemplate;
    // Where the current cell's run has got to: 0 before its content, 1 after it, 2 after a style
    // override; the place of a group kept as read.
    uint8_t CellPart = 0;

    // The cell of CurrentCellTemplate; null while there is none.
    document::TableCell *CurrentCell() const { return CurrentCellTemplate ? &CurrentCellTemplate->Cell() : nullptr; }

    // The next cell in row-major order, made current. A cell for which the table has no row
    // (no columns, or more cells than rows hold) is dropped: there is then no current cell and
    // the build reports the dropped cells.
    CadTableCellTemplate *CreateCell(document::CellType type);
    int32_t CellCount() const { return cellCounter_; }
    int32_t DroppedCells() const { return droppedCells_; }

protected:
    void build(CadDocumentBuilder &builder) override;

private:
    int32_t cellCounter_ = 0;
    int32_t droppedCells_ = 0;
};

class CadTableContentTemplate : public CadTemplateT<document::TableContent> {
public:
    CadTableContentTemplate() : CadTableContentTemplate(std::make_shared<document::TableContent>()) {}
    explicit CadTableContentTemplate(std::shared_ptr<document::TableContent> content)
        : CadTemplateT(std::move(content))
    {
    }
    // The table style (340); the build does not use it.
    uint64_t SytleHandle = 0;
};

class CadFieldTemplate : public CadTemplateT<document::Field> {
public:
    CadFieldTemplate() : CadFieldTemplate(std::make_shared<document::Field>()) {}
    explicit CadFieldTemplate(std::shared_ptr<document::Field> field) : CadTemplateT(std::move(field)) {}

    std::vector<uint64_t> CadObjectsHandles;
    std::vector<uint64_t> ChildrenHandles;
    // The field's values as read; the build does not resolve them.
    std::vector<CadValueTemplate> CadValueTemplates;

protected:
    void build(CadDocumentBuilder &builder) override;
};

class CadFieldListTemplate : public CadTemplateT<document::FieldList> {
public:
    CadFieldListTemplate() : CadFieldListTemplate(std::make_shared<document::FieldList>()) {}
    explicit CadFieldListTemplate(std::shared_ptr<document::FieldList> list) : CadTemplateT(std::move(list)) {}

    HandleSet OwnedObjectsHandlers;

protected:
    void build(CadDocumentBuilder &builder) override;
};

} // namespace ostrel::io
