// ACAD_TABLE: the block reference part, then the rows, columns and one run of groups per cell,
// each run opened by group 171.
#include <algorithm>
#include <memory>
#include <string>

#include "dxf/reader/dxf_entity_readers.h"
#include "entities/table_entity.h"
#include "io/strings.h"
#include "io/templates/cad_table_templates.h"

namespace ostrel::dxf {

namespace {

using document::DxfMap;

document::Color indexColor(IDxfStreamReader &reader) { return document::Color(reader.ValueAsShort()); }

// Text of group 1 (and 2 in the table part) joined onto the cell's single string content.
void appendCellText(document::TableCell &cell, const std::string &text)
{
    document::CellContent *content = cell.Content();
    if (!content) {
        cell.Contents.emplace_back();
        content = &cell.Contents.back();
        // A text cell's content is a value, as later files and DWG files hold it.
        content->ContentType = document::TableCellContentType::Value;
        content->CadValue.ValueType = document::CadValueType::String;
    }
    const std::string *existing = std::get_if<std::string>(&content->CadValue.Value());
    const std::string joined = existing ? *existing + text : text;
    content->CadValue.ValueType = document::CadValueType::String;
    content->CadValue.SetValue(joined);
}

} // namespace

std::shared_ptr<io::CadEntityTemplate> NewTableEntityTemplate() { return std::make_shared<io::CadTableEntityTemplate>(); }

bool ReadTableEntity(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, DxfMap &map, std::string_view)
{
    auto &reader = base.Reader();
    auto &table = static_cast<io::CadTableEntityTemplate &>(tmpl);
    auto *entity = table.TableEntity();
    document::TableCell *cell = table.CurrentCell();
    const int code = reader.Code();
    const bool tablePart = io::EqualsIgnoreCase(base.currentSubclass, "AcDbTable");
    // A group of the table part that the record does not hold is kept as read: the cell's own
    // after the first cell, the table's before it (and after the cells, where it follows them).
    const auto keep = [&]() {
        if (cell) {
            document::TableCell::KeptGroup group;
            static_cast<document::DxfKeptGroup &>(group) = base.keptGroup();
            group.Slot = table.CellPart;
            cell->KeptGroups.push_back(std::move(group));
        } else if (tablePart) {
            entities::TableEntity::KeptGroup group;
            static_cast<document::DxfKeptGroup &>(group) = base.keptGroup();
            group.AfterCells = table.CellCount() > 0;
            entity->KeptGroups().push_back(std::move(group));
        }
        return true;
    };
    // Cell groups before the first cell have nothing to apply to: taken and dropped.
    auto style = [&]() -> document::TableStyle::CellStyle * {
        if (!cell) return nullptr;
        table.CellPart = 2;
        return &cell->StyleOverride;
    };
    const auto text = [&]() {
        if (!cell) return true;
        appendCellText(*cell, reader.ValueAsString());
        table.CellPart = std::max<uint8_t>(table.CellPart, 1);
        return true;
    };
    switch (code) {
    case 1: return text();
    case 2:
        if (tablePart) return text();
        table.BlockName = reader.ValueAsString();
        return true;
    case 40:
        table.HorizontalMargin = reader.ValueAsDouble();
        return keep();
    case 63:
        if (auto *s = style()) s->BackgroundColor = indexColor(reader);
        return true;
    case 64:
        if (auto *s = style()) s->ContentColor = indexColor(reader);
        return true;
    case 65:
        if (auto *s = style()) s->RightBorder.Color = indexColor(reader);
        return true;
    case 66:
        if (auto *s = style()) s->BottomBorder.Color = indexColor(reader);
        return true;
    case 68:
        if (auto *s = style()) s->LeftBorder.Color = indexColor(reader);
        return true;
    case 69:
        if (auto *s = style()) s->TopBorder.Color = indexColor(reader);
        return true;
    case 275:
        if (auto *s = style()) s->RightBorder.LineWeight = static_cast<document::LineWeightType>(reader.ValueAsShort());
        return true;
    case 276:
        if (auto *s = style()) s->BottomBorder.LineWeight = static_cast<document::LineWeightType>(reader.ValueAsShort());
        return true;
    case 278:
        if (auto *s = style()) s->LeftBorder.LineWeight = static_cast<document::LineWeightType>(reader.ValueAsShort());
        return true;
    case 279:
        if (auto *s = style()) s->TopBorder.LineWeight = static_cast<document::LineWeightType>(reader.ValueAsShort());
        return true;
    case 283:
        if (auto *s = style()) s->IsFillColorOn = reader.ValueAsBool();
        return true;
    case 140:
    case 144:
        if (table.CurrentCellTemplate) table.CurrentCellTemplate->FormatTextHeight = reader.ValueAsDouble();
        return keep();
    case 141: {
        document::TableRow row;
        row.Height = reader.ValueAsDouble();
        entity->Rows().push_back(std::move(row));
        return true;
    }
    case 142: {
        document::TableColumn column;
        column.Width = reader.ValueAsDouble();
        entity->Columns().push_back(std::move(column));
        return true;
    }
    case 145:
        if (cell) cell->Rotation = reader.ValueAsDouble();
        return true;
    case 177:
        if (!cell) return keep();
        cell->CellOverrideFlags = reader.ValueAsShort();
        return true;
    case 170:
    case 179: return keep();
    case 171:
        table.CreateCell(static_cast<document::CellType>(reader.ValueAsInt()));
        table.CellPart = 0;
        return true;
    case 172:
        if (cell) cell->EdgeFlags = reader.ValueAsShort();
        return true;
    case 173:
        if (cell) cell->MergedValue = reader.ValueAsShort();
        return true;
    case 174:
        if (cell) cell->AutoFit = reader.ValueAsBool();
        return true;
    case 175:
        if (cell) cell->BorderWidth = reader.ValueAsInt();
        return true;
    case 176:
        if (cell) cell->BorderHeight = reader.ValueAsInt();
        return true;
    case 178:
        if (cell) cell->VirtualEdgeFlag = reader.ValueAsShort();
        return true;
    case 301: {
        if (!table.CurrentCellTemplate) {
            // A value block with no cell: read and dropped.
            base.readCadValue(std::make_shared<document::CadValue>());
            return true;
        }
        table.CellPart = std::max<uint8_t>(table.CellPart, 1);
        auto &content = table.CurrentCellTemplate->AddContent();
        auto value = std::make_shared<io::CadValueTemplate>(
            base.readCadValue(std::make_shared<document::CadValue>(content.Content().CadValue)));
        content.Content().CadValue = *value->Value;
        content.CadValueTemplate = std::move(value);
        return true;
    }
    case 340:
        if (table.CurrentCellTemplate) table.CurrentCellTemplate->ValueHandle = reader.ValueAsHandle();
        return keep();
    case 342: table.StyleHandle = reader.ValueAsHandle(); return true;
    case 343: table.BlockOwnerHandle = reader.ValueAsHandle(); return true;
    default:
        // In the table part, the block reference's codes (41, 70...) are the table's own:
        // inside a cell every group the cell does not hold is kept, before the first cell those
        // the table's map does not assign. Extended data and markers go to the common codes.
        if (tablePart && code < 1000 && code != 100 && code != 102) {
            if (cell) return keep();
            if (base.tryAssignCurrentValue(*tmpl.CadObject, RequireSubClass(map, "AcDbTable"))) return true;
            return keep();
        }
        if (base.tryAssignCurrentValue(*tmpl.CadObject, RequireSubClass(map, "AcDbBlockReference"))) return true;
        return base.tryAssignCurrentValue(*tmpl.CadObject, RequireSubClass(map, "AcDbTable"));
    }
}

} // namespace ostrel::dxf
