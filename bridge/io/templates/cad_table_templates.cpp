#include "io/templates/cad_table_templates.h"

#include "io/templates/object_templates.h"

#include "document/text_style.h"
#include "io/cad_document_builder.h"
#include "io/strings.h"

namespace ostrel::io {

using document::TableStyle;

void CadValueTemplate::Build(CadDocumentBuilder &builder)
{
    std::shared_ptr<document::CadObject> object;
    if (Value && builder.TryGetCadObject(ValueHandle, object))
        Value->SetValue(object, document::CadValueType::Handle);
}

void CellContentFormatTemplate::Build(CadDocumentBuilder &builder)
{
    std::shared_ptr<document::TextStyle> style;
    if (builder.TryGetCadObject(TextStyleHandle, style) || builder.TryGetTableEntry(TextStyleName, style)) {
        format_->TextStyle = style;
        return;
    }
    // A null reference without a name is no style.
    if ((!TextStyleHandle || *TextStyleHandle == 0) && TextStyleName.empty()) return;
    const char *formatName = dynamic_cast<CadCellStyleTemplate *>(this) ? "Ostrel.Objects.TableStyle.CellStyle"
                                                                         : "Ostrel.Objects.TableStyle.ContentFormat";
    builder.Notify("Ostrel.Tables.TextStyle table reference with handle: " + FormatHandle(TextStyleHandle) +
                       " | name: " + TextStyleName + " not found for " + formatName,
                   NotificationType::Warning);
}

CadCellStyleTemplate &CadTableStyleTemplate::CreateCurrentCellStyleTemplate()
{
    CurrentCellStyleTemplate = std::make_shared<CadCellStyleTemplate>();
    CellStyleTemplates.push_back(CurrentCellStyleTemplate);
    return *CurrentCellStyleTemplate;
}

void CadTableStyleTemplate::build(CadDocumentBuilder &builder)
{
    CadTemplate::build(builder);
    if (TableCellStyleTemplate) TableCellStyleTemplate->Build(builder);
    for (const auto &cellStyle : CellStyleTemplates) cellStyle->Build(builder);

    auto style = Typed();
    const std::shared_ptr<CadCellStyleTemplate> *data = nullptr, *header = nullptr, *title = nullptr;
    for (const auto &cellStyle : CellStyleTemplates) {
        const auto &name = cellStyle->GetCellStyle().Name;
        if (!name) continue;
        if (!data && EqualsIgnoreCase(*name, TableStyle::CellStyle::DataCellStyleName)) data = &cellStyle;
        if (!header && EqualsIgnoreCase(*name, TableStyle::CellStyle::HeaderCellStyleName)) header = &cellStyle;
        if (!title && EqualsIgnoreCase(*name, TableStyle::CellStyle::TitleCellStyleName)) title = &cellStyle;
    }
    // The cell styles of a TABLESTYLE record come in the order data, title, header (the order
    // they are written in): a standard style no name matched takes the one at its place, unless
    // a name already claimed that one.
    const std::shared_ptr<CadCellStyleTemplate> **slots[] = {&data, &title, &header};
    for (size_t i = 0; i < 3 && i < CellStyleTemplates.size(); ++i) {
        const auto *atPlace = &CellStyleTemplates[i];
        if (!*slots[i] && atPlace != data && atPlace != title && atPlace != header) *slots[i] = atPlace;
    }
    if (data) style->DataCellStyle() = (*data)->GetCellStyle();
    if (header) style->HeaderCellStyle() = (*header)->GetCellStyle();
    if (title) style->TitleCellStyle() = (*title)->GetCellStyle();
}

CadTableCellContentTemplate &CadTableCellTemplate::AddContent()
{
    auto &contents = Cell().Contents;
    contents.emplace_back();
    ContentTemplates.emplace_back(position_, contents.size() - 1);
    return ContentTemplates.back();
}

void CadTableCellContentTemplate::Build(CadDocumentBuilder &builder)
{
    if (CadValueTemplate) {
        CadValueTemplate->Build(builder);
        if (CadValueTemplate->Value) Content().CadValue = *CadValueTemplate->Value;
    }
    if (FormatTextStyleHandle) {
        CellContentFormatTemplate format(Content().Format);
        format.TextStyleHandle = FormatTextStyleHandle;
        format.Build(builder);
    }
    for (auto &attribute : AttTemplates) attribute.Build(builder);
}

void CadTableCellTemplate::Build(CadDocumentBuilder &builder)
{
    for (auto &content : ContentTemplates) content.Build(builder);
    if (TextStyleOverrideHandle) {
        CadCellStyleTemplate override(Cell().StyleOverride);
        override.TextStyleHandle = TextStyleOverrideHandle;
        override.Build(builder);
    }
}

void CadTableComponentTemplate::Build(CadDocumentBuilder &builder, TableStyle *style)
{
    auto &cellStyle = Component().CellStyle;
    if (style) {
        switch (StyleId) {
        case 1: cellStyle = style->TitleCellStyle(); break;
        case 2: cellStyle = style->HeaderCellStyle(); break;
        case 3: cellStyle = style->DataCellStyle(); break;
        default: break;
        }
    }
    if (CellStyleTemplate && (CellStyleTemplate->TextStyleHandle || !CellStyleTemplate->TextStyleName.empty())) {
        CadCellStyleTemplate override(Component().CellStyleOverride);
        override.TextStyleHandle = CellStyleTemplate->TextStyleHandle;
        override.TextStyleName = CellStyleTemplate->TextStyleName;
        override.Build(builder);
    }
}

CadTableCellTemplate *CadTableEntityTemplate::CreateCell(document::CellType type)
{
    entities::TableEntity *table = TableEntity();
    const size_t columns = table ? table->Columns().size() : 0;
    const size_t row = columns == 0 ? 0 : size_t(cellCounter_) / columns;
    ++cellCounter_;
    if (columns == 0 || row >= table->Rows().size()) {
        ++droppedCells_;
        CurrentCellTemplate.reset();
        return nullptr;
    }
    auto &cells = table->Rows()[row].Cells;
    document::TableCell cell;
    cell.Type = type;
    cells.push_back(std::move(cell));
    CurrentCellTemplate = std::make_shared<CadTableCellTemplate>(TableCellPosition{table, row, cells.size() - 1});
    CadTableCellTemplates.push_back(CurrentCellTemplate);
    return CurrentCellTemplate.get();
}

void CadTableEntityTemplate::build(CadDocumentBuilder &builder)
{
    CadInsertTemplate::build(builder);
    entities::TableEntity *table = TableEntity();
    if (!table) return;

    std::shared_ptr<CadTableStyleTemplate> styleTemplate;
    if (builder.TryGetObjectTemplate(StyleHandle, styleTemplate) && styleTemplate->Typed()) {
        table->SetStyle(styleTemplate->Typed());
        styleTemplate->Build(builder);
    } else {
        builder.Notify("[TableStyle] " + FormatHandle(StyleHandle) + " not found for table with handle " +
                           std::to_string(table->Handle()),
                       NotificationType::Warning);
    }
    if (droppedCells_ > 0)
        builder.Notify("[" + table->QualifiedName() + "] " + std::to_string(droppedCells_) +
                           " cells without a row were dropped from the table with handle " +
                           std::to_string(table->Handle()),
                       NotificationType::Warning);

    for (const auto &cell : CadTableCellTemplates) cell->Build(builder);
    for (auto &component : CadTableComponentTemplates) component.Build(builder, table->Style().get());
    if (CellStyleTemplate) CellStyleTemplate->Build(builder);

    // The references among the groups kept as read: a block, attribute definition or field of
    // a cell that names nothing becomes a null handle.
    size_t missing = 0;
    std::shared_ptr<document::CadObject> target;
    std::shared_ptr<CadTemplate> found;
    for (auto &group : table->KeptGroups())
        if (!ResolveKeptReference(builder, group, target, found)) ++missing;
    for (auto &row : table->Rows())
        for (auto &cell : row.Cells)
            for (auto &group : cell.KeptGroups)
                if (!ResolveKeptReference(builder, group, target, found)) ++missing;
    if (missing)
        builder.Notify("[" + table->QualifiedName() + "] " + std::to_string(missing) +
                           (missing == 1 ? " reference names nothing" : " references name nothing") +
                           " in the table with handle " + std::to_string(table->Handle()) +
                           "; written as null handles.",
                       NotificationType::Warning);
}

void CadFieldTemplate::build(CadDocumentBuilder &builder)
{
    CadTemplate::build(builder);
    auto field = Typed();
    for (uint64_t handle : CadObjectsHandles) {
        std::shared_ptr<document::CadObject> object;
        if (builder.TryGetCadObject(handle, object))
            field->CadObjects.push_back(object);
        else
            builder.Notify("[AcDbField] CadObject with handle " + std::to_string(handle) + " not found.",
                           NotificationType::Warning);
    }
    for (uint64_t handle : ChildrenHandles) {
        std::shared_ptr<document::Field> child;
        if (!builder.TryGetCadObject(handle, child)) {
            builder.Notify("[AcDbField] CadObject with handle " + std::to_string(handle) + " not found.",
                           NotificationType::Warning);
            continue;
        }
        try {
            field->Children().Add(child);
        } catch (const std::exception &) {
            builder.Notify("[AcDbField] Field with handle " + std::to_string(handle) +
                               " could not be added as a child of field " + std::to_string(field->Handle()),
                           NotificationType::Error, std::current_exception());
        }
    }
}

void CadFieldListTemplate::build(CadDocumentBuilder &builder)
{
    CadTemplate::build(builder);
    auto list = Typed();
    for (uint64_t handle : OwnedObjectsHandlers) {
        std::shared_ptr<document::Field> field;
        if (builder.TryGetCadObject(handle, field))
            list->Fields().push_back(field);
        else
            builder.Notify("Field " + std::to_string(handle) + " not found for FieldList " +
                               std::to_string(list->Handle()),
                           NotificationType::Warning);
    }
}

} // namespace ostrel::io
