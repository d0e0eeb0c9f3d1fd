// ACAD_TABLE records: the R2010+ form both ways (the insert data, the table content with its
// columns, rows, cells and cell contents, and the break data), the R2007- form read.
#include "dwg/dwg_object_reader.h"
#include "dwg/dwg_object_writer.h"

#include "document/table_content.h"
#include "entities/table_entity.h"
#include "io/cad_exception.h"
#include "io/templates/cad_table_templates.h"

namespace ostrel::dwg {

using document::DwgReferenceType;
using io::NotificationType;

// ---- reading --------------------------------------------------------------------------------

void DwgObjectReader::readCustomTableData(std::vector<document::CustomDataEntry> &entries)
{
    // Entries are appended to whatever the vector already holds. Cells, columns and rows all use
    // this list form, each after its own CustomData number.
    IDwgStreamReader &r = *_mergedReaders;
    const int32_t n = r.ReadBitLong();
    checkCount(n, 8, "custom data");
    for (int32_t i = 0; i < n; ++i) {
        document::CustomDataEntry entry;
        entry.Name = r.ReadVariableText();
        // Each entry gets a new value object, which readCadValue fills and which is then copied
        // into the entry. The result of readCadValue is not kept here, unlike in
        // readTableCellContent.
        auto value = std::make_shared<document::CadValue>();
        readCadValue(value);
        entry.Value = *value;
        entries.push_back(std::move(entry));
    }
}

// A cell style read into a style of its own, then copied into place; the caller's template
// resolves its text style when the document is built.
document::TableStyle::CellStyle DwgObjectReader::readTableCellStyle(std::optional<uint64_t> &textStyle)
{
    io::CadCellStyleTemplate cell;
    readCellStyle(cell);
    // Handle 0 and no handle at all both come out as nullopt. The output is assigned in either
    // case, so a previous value in textStyle does not survive the call.
    textStyle = cell.TextStyleHandle.value_or(0) != 0 ? cell.TextStyleHandle : std::nullopt;
    return cell.GetCellStyle();
}

// The content type selects the payload, then attributes and an optional format follow for each
// type. Text styles, fields and blocks are only noted as handles in the template.
void DwgObjectReader::readTableCellContent(io::CadTableCellContentTemplate &tmpl)
{
    IDwgStreamReader &r = *_mergedReaders;
    document::CellContent &content = tmpl.Content();
    content.ContentType = static_cast<document::TableCellContentType>(r.ReadBitLong());
    // Only types 1, 2 and 4 have a payload. For any other type nothing is read here and the
    // attribute count comes next.
    switch (static_cast<int32_t>(content.ContentType)) {
    case 1: {
        auto value = std::make_shared<document::CadValue>();
        // The template that comes with the value is kept for later, while the value itself is
        // copied into the content.
        tmpl.CadValueTemplate = readCadValue(value);
        content.CadValue = *value;
        break;
    }
    case 2: tmpl.FieldHandle = handleReference(); break;
    case 4: tmpl.BlockRecordHandle = handleReference(); break;
    default: break;
    }
    const int32_t attributes = r.ReadBitLong();
    checkCount(attributes, 8, "cell attribute");
    for (int32_t i = 0; i < attributes; ++i) {
        // The handle comes before the text in the stream, but the attribute has to exist before
        // the template entry can be made. It is therefore held in a local and set on the new entry
        // afterwards.
        const uint64_t definition = handleReference();
        document::TableAttribute attribute;
        attribute.Value = r.ReadVariableText();
        r.ReadBitLong();
        tmpl.AttTemplates.emplace_back(std::move(attribute));
        tmpl.AttTemplates.back().AttDefHandle = definition;
    }
    // The format is present only if this short is not 0, and the flag on the content records that.
    content.Format.HasData = r.ReadBitShort() != 0;
    if (content.Format.HasData) {
        document::TableStyle::ContentFormat format;
        // The template is built on the local format, so both are used within this block only. The
        // result is copied into the content, and the text style handle is saved in tmpl before
        // they go out of scope.
        io::CellContentFormatTemplate formatTemplate(format);
        readCellContentFormat(formatTemplate, format);
        // Set after the format has been read and before the copy, so that the copied format is
        // marked as present.
        format.HasData = true;
        tmpl.Content().Format = format;
        if (formatTemplate.TextStyleHandle.value_or(0) != 0)
            tmpl.FormatTextStyleHandle = formatTemplate.TextStyleHandle;
    }
}

void DwgObjectReader::readTableCell(io::CadTableCellTemplate &tmpl)
{
    IDwgStreamReader &r = *_mergedReaders;
    tmpl.Cell().StateFlags = static_cast<document::TableCellStateFlags>(r.ReadBitLong());
    tmpl.Cell().ToolTip = r.ReadVariableText();
    tmpl.Cell().CustomData = r.ReadBitLong();
    readCustomTableData(tmpl.Cell().CustomDataCollection);
    // Only the value 1 announces a data link. The handle and three numbers in the branch below are
    // in the stream only in that case.
    tmpl.Cell().HasLinkedData = r.ReadBitLong() == 1;
    if (tmpl.Cell().HasLinkedData) {
        // The data link is kept as a handle only; it is not read.
        tmpl.ValueHandle = _mergedReaders->HandleReference();
        // These three numbers belong to the link. They are read just to reach the count of the
        // contents.
        r.ReadBitLong();
        r.ReadBitLong();
        r.ReadBitLong();
    }
    const int32_t contents = r.ReadBitLong();
    checkCount(contents, 8, "cell content");
    for (int32_t i = 0; i < contents; ++i)
        readTableCellContent(tmpl.AddContent());
    // The style override is stored in the cell. Its text style handle goes to the template, as
    // does the style id that follows.
    tmpl.Cell().StyleOverride = readTableCellStyle(tmpl.TextStyleOverrideHandle);
    tmpl.StyleId = r.ReadBitLong();
    // A nonzero value brings in an optional block. writeTableCell writes 0 here, so records made
    // by this writer end at this point.
    if (r.ReadBitLong() != 0) {
        r.ReadBitLong();
        r.ReadBitDouble();
        r.ReadBitDouble();
        // The geometry indicator stands before the handle, but the data it announces comes after
        // it. The value must be held until the handle has been read.
        const int32_t geometry = r.ReadBitLong();
        tmpl.UnknownHandle = handleReference();
        if (geometry != 0) {
            document::CellContentGeometry g;
            g.DistanceTopLeft = r.Read3BitDouble();
            g.DistanceCenter = r.Read3BitDouble();
            g.ContentWidth = r.ReadBitDouble();
            g.ContentHeight = r.ReadBitDouble();
            g.Width = r.ReadBitDouble();
            g.Height = r.ReadBitDouble();
            g.Flags = r.ReadBitLong();
            // Assigned only when geometry was stored, so cells without it keep the initial state
            // of the field.
            tmpl.Cell().Geometry = g;
        }
    }
}

void DwgObjectReader::readTableContent(io::CadTableEntityTemplate &tmpl)
{
    // Reads the body of the R2010+ form in a fixed order: name and description, columns, rows with
    // their cells, fields, the table's cell style, merged ranges and the style handle.
    // writeTableContent must follow the same order.
    IDwgStreamReader &r = *_mergedReaders;
    entities::TableEntity &table = *tmpl.TableEntity();
    document::TableContent &content = *table.Content();
    const std::string name = r.ReadVariableText();
    // An empty name is not applied, so the content keeps the name it already has.
    if (!name.empty())
        content.SetName(name);
    content.SetDescription(r.ReadVariableText());

    const int32_t columns = r.ReadBitLong();
    checkCount(columns, 8, "column");
    for (int32_t c = 0; c < columns; ++c) {
        table.Columns().emplace_back();
        // The template refers to the column by table and index, not by address. Adding the next
        // column may move the elements of the vector, but an index stays valid.
        io::CadTableComponentTemplate component(table, false, table.Columns().size() - 1);
        // This reference is used only until the end of the pass, before the next emplace_back can
        // invalidate it.
        auto &column = table.Columns().back();
        column.Name = r.ReadVariableText();
        column.CustomData = r.ReadBitLong();
        readCustomTableData(column.CustomDataCollection);
        component.CellStyleTemplate = NewTemplate<io::CadCellStyleTemplate>();
        // The override itself goes into the column. Only the text style handle goes to the
        // component template, which exists to carry that handle and the style id.
        column.CellStyleOverride = readTableCellStyle(component.CellStyleTemplate->TextStyleHandle);
        component.StyleId = r.ReadBitLong();
        column.Width = r.ReadBitDouble();
        tmpl.CadTableComponentTemplates.push_back(std::move(component));
    }

    const int32_t rows = r.ReadBitLong();
    checkCount(rows, 8, "row");
    for (int32_t row = 0; row < rows; ++row) {
        table.Rows().emplace_back();
        const size_t rowIndex = table.Rows().size() - 1;
        // The second argument is true for a row and false for a column. Both kinds end up in the
        // same template list, columns first.
        io::CadTableComponentTemplate component(table, true, rowIndex);
        const int32_t cells = r.ReadBitLong();
        checkCount(cells, 8, "cell");
        for (int32_t c = 0; c < cells; ++c) {
            table.Rows()[rowIndex].Cells.emplace_back();
            // The cell is added to the row first, and the template then gets its position as
            // table, row index and cell index. This stays valid while later rows and cells are
            // added.
            auto cell = NewTemplate<io::CadTableCellTemplate>(
                io::TableCellPosition{&table, rowIndex, table.Rows()[rowIndex].Cells.size() - 1});
            readTableCell(*cell);
            // Cell templates of all rows go into one flat list. The position inside each template
            // tells where it belongs.
            tmpl.CadTableCellTemplates.push_back(std::move(cell));
        }
        // The row's own fields come after its cells in the stream. For columns, the same kind of
        // fields open straight after the name.
        auto &current = table.Rows()[rowIndex];
        current.CustomData = r.ReadBitLong();
        readCustomTableData(current.CustomDataCollection);
        component.CellStyleTemplate = NewTemplate<io::CadCellStyleTemplate>();
        current.CellStyleOverride = readTableCellStyle(component.CellStyleTemplate->TextStyleHandle);
        component.StyleId = r.ReadBitLong();
        current.Height = r.ReadBitDouble();
        tmpl.CadTableComponentTemplates.push_back(std::move(component));
    }

    // The field handles are kept in stream order, and zero handles are not filtered out.
    const int32_t fields = r.ReadBitLong();
    checkCount(fields, 8, "field");
    for (int32_t i = 0; i < fields; ++i)
        tmpl.FieldHandles.push_back(_mergedReaders->HandleReference());

    // The template is made from the table's own override and stays in tmpl. Columns, rows and
    // cells go through readTableCellStyle instead.
    tmpl.CellStyleTemplate = NewTemplate<io::CadCellStyleTemplate>(table.CellStyleOverride());
    readCellStyle(*tmpl.CellStyleTemplate);

    const int32_t merged = r.ReadBitLong();
    checkCount(merged, 8, "merged range");
    for (int32_t i = 0; i < merged; ++i) {
        // The four indices are stored as top, left, bottom, right, so both row indices come before
        // their column partner.
        document::CellRange range;
        range.TopRowIndex = r.ReadBitLong();
        range.LeftColumnIndex = r.ReadBitLong();
        range.BottomRowIndex = r.ReadBitLong();
        range.RightColumnIndex = r.ReadBitLong();
        table.MergedCellRanges().push_back(range);
    }
    // The handle of the table style closes the content. The R2007- form has it ahead of the cells
    // instead.
    tmpl.StyleHandle = handleReference();
}

// A table begins as an insert, so the common entity data, the insert data and the insert handles
// are read first, in that order. After that the version picks one of two quite different layouts.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readTableEntity()
{
    auto tmpl = NewTemplate<io::CadTableEntityTemplate>();
    entities::TableEntity &table = *tmpl->TableEntity();
    readCommonEntityData(*tmpl);
    readInsertCommonData(*tmpl);
    readInsertCommonHandles(*tmpl);
    // Versions before R2010 are handled completely by the other method. The code below applies
    // only from R2010 on.
    if (!R2010Plus) {
        readTableEntityR2007Form(*tmpl);
        return tmpl;
    }
    IDwgStreamReader &r = *_mergedReaders;
    // This byte, like the numbers below that are read without being stored, only moves the reader
    // on. writeTableEntity fills the same places with fixed values.
    r.ReadByte();
    tmpl->NullHandle = handleReference();
    r.ReadBitLong();
    // The field changed its width: a long from R2013 on, a single bit in R2010. Taking the wrong
    // one would shift the table content that follows.
    if (R2013Plus)
        r.ReadBitLong();
    else
        r.ReadBit();
    readTableContent(*tmpl);
    r.ReadBitShort();
    table.SetHorizontalDirection(r.Read3BitDouble());
    // Only the value 1 counts as present. The break block is read on the same condition, so flag
    // and data agree.
    table.SetHasBreadData(r.ReadBitLong() == 1);
    if (table.HasBreadData()) {
        auto &breakData = table.BreakData();
        breakData.Flags = static_cast<document::BreakOptionFlags>(r.ReadBitLong());
        breakData.FlowDirection = static_cast<document::BreakFlowDirection>(r.ReadBitLong());
        breakData.BreakSpacing = r.ReadBitDouble();
        // Two numbers stand between the spacing and the number of heights. They are not kept.
        r.ReadBitLong();
        r.ReadBitLong();
        const int32_t heights = r.ReadBitLong();
        checkCount(heights, 8, "break height");
        for (int32_t i = 0; i < heights; ++i) {
            document::TableBreakData::BreakHeight height;
            height.Position = r.Read3BitDouble();
            height.Height = r.ReadBitDouble();
            // Each height entry ends with a number that is not kept, but it has to be read before
            // the next position.
            r.ReadBitLong();
            breakData.Heights.push_back(height);
        }
    }
    // The row ranges come after the break block and have their own count, which is present even if
    // there is no break data.
    const int32_t ranges = r.ReadBitLong();
    checkCount(ranges, 8, "break row range");
    for (int32_t i = 0; i < ranges; ++i) {
        document::BreakRowRange range;
        range.Position = r.Read3BitDouble();
        range.StartRowIndex = r.ReadBitLong();
        range.EndRowIndex = r.ReadBitLong();
        table.BreakRowRanges().push_back(range);
    }
    return tmpl;
}

// One cell of the R2007- form: its data, value and overrides.
void DwgObjectReader::readTableCellData(io::CadTableCellTemplate &tmpl)
{
    IDwgStreamReader &r = *_mergedReaders;
    document::TableCell &cell = tmpl.Cell();
    // The raw number is kept beside the enum value, because the branches below compare it
    // directly.
    const int16_t type = r.ReadBitShort();
    cell.Type = static_cast<document::CellType>(type);
    cell.EdgeFlags = r.ReadByte();
    cell.MergedValue = r.ReadBit() ? 1 : 0;
    cell.AutoFit = r.ReadBit();
    cell.BorderWidth = r.ReadBitLong();
    cell.BorderHeight = r.ReadBitLong();
    cell.Rotation = r.ReadBitDouble();
    tmpl.ValueHandle = handleReference();
    // The text is stored in the cell itself only before R2007 and only if no value handle was
    // given. For AC1021 the value comes at the end of the cell instead.
    if (type == 1 && !R2007Plus && tmpl.ValueHandle.value_or(0) == 0) {
        document::CellContent content;
        content.ContentType = document::TableCellContentType::Value;
        content.CadValue.SetValue(r.ReadVariableText(), document::CadValueType::String);
        cell.Contents.push_back(std::move(content));
    } else if (type == 2) {
        // Type 2 has a block scale, then a bit that says whether attributes follow. In this form
        // their number is a short, where the R2010+ form uses a long.
        cell.BlockScale = r.ReadBitDouble();
        if (r.ReadBit()) {
            const int16_t n = r.ReadBitShort();
            checkCount(n, 8, "cell attribute");
            for (int16_t i = 0; i < n; ++i) {
                // The handle is read into a local first, since a number that is not kept lies
                // between it and the text. Both then go to the template as a pair.
                const uint64_t definition = handleReference();
                r.ReadBitShort();
                tmpl.AttributeHandles.emplace_back(definition, r.ReadVariableText());
            }
        }
    }
    // One bit decides whether the cell overrides its style. Without it nothing of this block is in
    // the stream and HasData is not touched.
    if (r.ReadBit()) {
        document::TableStyle::CellStyle &style = cell.StyleOverride;
        const int32_t flags = r.ReadBitLong();
        cell.VirtualEdgeFlag = r.ReadByte();
        style.HasData = true;
        // From here on each set bit adds a field, and the fields follow in the order of the bits.
        // Flags of 0x21 mean an alignment and then a text height, with nothing in between.
        if (flags & 0x1) style.CellAlignment = static_cast<document::TableStyle::CellAlignmentType>(r.ReadBitShort());
        if (flags & 0x2) style.IsFillColorOn = r.ReadBit();
        if (flags & 0x4) style.BackgroundColor = r.ReadCmColor(R2004Pre);
        if (flags & 0x8) style.ContentColor = r.ReadCmColor(R2004Pre);
        if (flags & 0x10) {
            const uint64_t textStyle = handleReference();
            if (textStyle != 0) tmpl.TextStyleOverrideHandle = textStyle;
        }
        if (flags & 0x20) style.TextHeight = r.ReadBitDouble();
        // The order of this array assigns the bits to the borders: top, right, bottom, left.
        document::TableStyle::CellBorder *borders[4] = {&style.TopBorder, &style.RightBorder, &style.BottomBorder,
                                                         &style.LeftBorder};
        for (int i = 0; i < 4; ++i) {
            // The colour bits run from 0x40 to 0x200, one per border. For i = 2 the bit is 0x100,
            // the bottom border.
            if (flags & (0x40 << i)) borders[i]->Color = r.ReadCmColor(R2004Pre);
            if (flags & (0x400 << i)) {
                borders[i]->LineWeight = static_cast<document::LineWeightType>(r.ReadBitShort());
                // The number in the record states visibility, so its sense is turned round: 0
                // makes the border invisible.
                borders[i]->IsInvisible = r.ReadBitShort() == 0;
            }
        }
    }
    // AC1021 is R2007, the one version in which the value follows the overrides. The inline text
    // above is read only for older versions, so this content is the first one the cell gets here.
    if (_version == document::ACadVersion::AC1021) {
        r.ReadBitLong();
        auto value = std::make_shared<document::CadValue>();
        readCadValue(value);
        document::CellContent content;
        content.ContentType = document::TableCellContentType::Value;
        cell.Contents.push_back(std::move(content));
        cell.Contents.front().CadValue = *value;
    }
}

void DwgObjectReader::readTableEntityR2007Form(io::CadTableEntityTemplate &tmpl)
{
    // Reads the older layout after the shared insert part: sizes and style first, then all cells,
    // then the overrides of the whole table. Columns and rows have only a width or a height here.
    IDwgStreamReader &r = *_mergedReaders;
    entities::TableEntity &table = *tmpl.TableEntity();
    table.SetValueFlag(r.ReadBitShort());
    table.SetHorizontalDirection(r.Read3BitDouble());
    // Both counts stand before the first width, so they are read and checked together.
    const int32_t columns = r.ReadBitLong();
    const int32_t rows = r.ReadBitLong();
    checkCount(columns, 64, "column");
    checkCount(rows, 64, "row");
    for (int32_t c = 0; c < columns; ++c) {
        entities::TableEntity::Column column;
        column.Width = r.ReadBitDouble();
        table.Columns().push_back(std::move(column));
    }
    for (int32_t i = 0; i < rows; ++i) {
        entities::TableEntity::Row row;
        row.Height = r.ReadBitDouble();
        table.Rows().push_back(std::move(row));
    }
    tmpl.StyleHandle = handleReference();
    // Each cell takes at least its type, edge flags and value handle.
    checkCount(int64_t(rows) * columns, 16, "cell");
    // The cells are stored without row or column numbers, so their place follows from the order in
    // which they are created. The type 0 passed here is provisional, since readTableCellData sets
    // the stored one.
    for (int64_t i = 0; i < int64_t(rows) * columns; ++i)
        if (io::CadTableCellTemplate *cell = tmpl.CreateCell(static_cast<document::CellType>(0)))
            readTableCellData(*cell);

    table.SetOverrideFlag(r.ReadBit());
    if (table.OverrideFlag()) {
        auto override = std::make_shared<document::TableStyle>();
        // The override style is attached before it is filled. It is shared, so the settings read
        // below reach the content through the same object.
        table.Content()->SetStyleOverride(override);
        const int32_t flags = r.ReadBitLong();
        // Of all these overrides only the title and header switches are kept. The others are read
        // and dropped, because each set bit means a field that has to be passed to reach the
        // border overrides.
        if (flags & 0x1) override->SetSuppressTitle(r.ReadBit());
        if (flags & 0x2) override->SetSuppressHeaderRow(r.ReadBit());
        if (flags & 0x4) r.ReadBitShort();
        if (flags & 0x8) r.ReadBitDouble();
        if (flags & 0x10) r.ReadBitDouble();
        // Three bits, 0x20, 0x40 and 0x80, each with a colour. The loops below take the next
        // groups of three in the same way, each with its own field type.
        for (int32_t bit = 0x20; bit <= 0x80; bit <<= 1)
            if (flags & bit) r.ReadCmColor(R2004Pre);
        for (int32_t bit = 0x100; bit <= 0x400; bit <<= 1)
            if (flags & bit) r.ReadBit();
        for (int32_t bit = 0x800; bit <= 0x2000; bit <<= 1)
            if (flags & bit) r.ReadCmColor(R2004Pre);
        for (int32_t bit = 0x4000; bit <= 0x10000; bit <<= 1)
            if (flags & bit) r.ReadBitShort();
        // Bits 0x20000, 0x40000 and 0x80000 each stand for a handle, which is read but not
        // recorded in the template.
        for (int32_t bit = 0x20000; bit <= 0x80000; bit <<= 1)
            if (flags & bit) handleReference();
        for (int32_t bit = 0x100000; bit <= 0x400000; bit <<= 1)
            if (flags & bit) r.ReadBitDouble();
    }
    // The border overrides of the 18 borders: colours, line weights, visibility (dropped).
    auto borderOverrides = [&](auto readOne) {
        // A leading bit says whether this group exists. If it is clear, no flags follow, and the
        // returned false is stored as the table's override setting.
        if (!r.ReadBit()) return false;
        const int32_t flags = r.ReadBitLong();
        // 0x20000 is the 18th bit, so the loop visits one bit per border. A value is read only for
        // the bits that are set.
        for (int32_t bit = 1; bit <= 0x20000; bit <<= 1)
            if (flags & bit) readOne();
        return true;
    };
    // The three groups follow one another in the stream, so these calls must keep their order. The
    // callback must read exactly the type its group stores, a colour here and a short in the next
    // two.
    table.SetOverrideBorderColor(borderOverrides([&] { r.ReadCmColor(R2004Pre); }));
    table.SetOverrideBorderLineWeight(borderOverrides([&] { r.ReadBitShort(); }));
    table.SetOverrideBorderVisibility(borderOverrides([&] { r.ReadBitShort(); }));
}

// ---- writing --------------------------------------------------------------------------------

void DwgObjectWriter::writeCustomTableData(const std::vector<document::CustomDataEntry> &entries)
{
    // The count and the pairs match readCustomTableData. An entry without a name is written with
    // an empty one, so the number of entries stays true to the count.
    _writer->WriteBitLong(static_cast<int32_t>(entries.size()));
    for (const auto &entry : entries) {
        _writer->WriteVariableText(entry.Name.value_or(std::string()));
        writeCadValue(entry.Value);
    }
}

void DwgObjectWriter::writeTableCellContent(const document::CellContent &content)
{
    IDwgStreamWriter &w = *_writer;
    // The type decides what the reader expects next, so each case below must write the payload
    // that readTableCellContent takes for it.
    w.WriteBitLong(static_cast<int32_t>(content.ContentType));
    switch (static_cast<int32_t>(content.ContentType)) {
    case 1: writeCadValue(content.CadValue); break;
    // Types 2 and 4 have one handle as payload. It is written as 0, which keeps the layout of the
    // record.
    case 2:
    case 4: w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0)); break;
    default: break;
    }
    // The number of attributes is written as 0, so the reader goes straight on to the format.
    w.WriteBitLong(0);
    // The same flag governs the number and the format after it. Writing one without the other
    // would put the reader out of step.
    w.WriteBitShort(content.Format.HasData ? 1 : 0);
    if (content.Format.HasData)
        writeCellContentFormat(content.Format);
}

void DwgObjectWriter::writeTableCell(const document::TableCell &cell)
{
    IDwgStreamWriter &w = *_writer;
    w.WriteBitLong(static_cast<int32_t>(cell.StateFlags));
    w.WriteVariableText(cell.ToolTip.value_or(std::string()));
    w.WriteBitLong(cell.CustomData);
    writeCustomTableData(cell.CustomDataCollection);
    // A data link is not written: the cell keeps its contents without it.
    if (cell.HasLinkedData)
        notify("The data link of a table cell is not written; the cell keeps its contents.",
               NotificationType::Warning);
    // A value of 0 tells readTableCell that there is no link, so it does not look for the handle
    // and the three numbers.
    w.WriteBitLong(0);
    w.WriteBitLong(static_cast<int32_t>(cell.Contents.size()));
    for (const auto &content : cell.Contents)
        writeTableCellContent(content);
    writeCellStyle(cell.StyleOverride);
    // The cell refers to its style by id, and 0 stands for a cell without one. Columns and rows
    // below do the same.
    w.WriteBitLong(cell.Style ? cell.Style->Id : 0);
    // With 0 the reader skips the optional block that holds the geometry, so the cell ends here.
    w.WriteBitLong(0);
}

void DwgObjectWriter::writeTableContent(const entities::TableEntity &table)
{
    IDwgStreamWriter &w = *_writer;
    // Name and description come from the content object, while columns, rows and merged ranges are
    // taken from the table.
    const document::TableContent &content = *table.Content();
    w.WriteVariableText(content.Name());
    w.WriteVariableText(content.Description().value_or(std::string()));
    w.WriteBitLong(static_cast<int32_t>(table.Columns().size()));
    for (const auto &column : table.Columns()) {
        w.WriteVariableText(column.Name);
        // The order of these fields follows the column loop of readTableContent, with the width
        // after the style id.
        w.WriteBitLong(column.CustomData);
        writeCustomTableData(column.CustomDataCollection);
        writeCellStyle(column.CellStyleOverride);
        w.WriteBitLong(column.CellStyle ? column.CellStyle->Id : 0);
        w.WriteBitDouble(column.Width);
    }
    w.WriteBitLong(static_cast<int32_t>(table.Rows().size()));
    for (const auto &row : table.Rows()) {
        w.WriteBitLong(static_cast<int32_t>(row.Cells.size()));
        for (const auto &cell : row.Cells)
            writeTableCell(cell);
        // The row's own data is written after all its cells, which is where the reader picks it
        // up.
        w.WriteBitLong(row.CustomData);
        writeCustomTableData(row.CustomDataCollection);
        writeCellStyle(row.CellStyleOverride);
        w.WriteBitLong(row.CellStyle ? row.CellStyle->Id : 0);
        w.WriteBitDouble(row.Height);
    }
    w.WriteBitLong(0); // field references
    writeCellStyle(table.CellStyleOverride());
    w.WriteBitLong(static_cast<int32_t>(table.MergedCellRanges().size()));
    // Top, left, bottom, right, the same order in which the reader fills the range.
    for (const auto &range : table.MergedCellRanges()) {
        w.WriteBitLong(range.TopRowIndex);
        w.WriteBitLong(range.LeftColumnIndex);
        w.WriteBitLong(range.BottomRowIndex);
        w.WriteBitLong(range.RightColumnIndex);
    }
    handle(DwgReferenceType::HardPointer, table.Style().get());
}

void DwgObjectWriter::writeTableEntity(entities::TableEntity &table)
{
    // AC1024 is R2010. The check comes before the first write, so for an older version this method
    // throws without having added anything to the record.
    if (!R2010Plus)
        throw CadException(ErrorKind::NotImplemented, "Tables are written only from AC1024 on.");
    writeCommonInsertData(table);
    IDwgStreamWriter &w = *_writer;
    // The fields up to the content are fixed values. readTableEntity reads them too, and of these
    // it keeps only the handle.
    w.WriteByte(0);
    w.HandleReference(DwgReferenceType::SoftPointer, uint64_t(0));
    w.WriteBitLong(0);
    // Follows the same version split as the reader: a long from R2013 on, otherwise a single bit.
    if (R2013Plus)
        w.WriteBitLong(0);
    else
        w.WriteBit(true);
    writeTableContent(table);
    // The reader reads this number and drops it, but it must be there, because the horizontal
    // direction comes right after it.
    w.WriteBitShort(38);
    w.Write3BitDouble(table.HorizontalDirection());
    // Written as 1 or 0, since the reader accepts only 1 as a sign that break data follows.
    w.WriteBitLong(table.HasBreadData() ? 1 : 0);
    if (table.HasBreadData()) {
        const auto &breakData = table.BreakData();
        w.WriteBitLong(static_cast<int32_t>(breakData.Flags));
        w.WriteBitLong(static_cast<int32_t>(breakData.FlowDirection));
        w.WriteBitDouble(breakData.BreakSpacing);
        // Two fixed numbers hold the places that the reader passes over before the count of
        // heights.
        w.WriteBitLong(0);
        w.WriteBitLong(0);
        w.WriteBitLong(static_cast<int32_t>(breakData.Heights.size()));
        for (const auto &height : breakData.Heights) {
            w.Write3BitDouble(height.Position);
            w.WriteBitDouble(height.Height);
            // Each height ends with a number the reader drops. Without it the next position would
            // be read too early.
            w.WriteBitLong(0);
        }
    }
    // Written whether or not there is break data, because the reader expects this count in both
    // cases.
    w.WriteBitLong(static_cast<int32_t>(table.BreakRowRanges().size()));
    for (const auto &range : table.BreakRowRanges()) {
        w.Write3BitDouble(range.Position);
        w.WriteBitLong(range.StartRowIndex);
        w.WriteBitLong(range.EndRowIndex);
    }
}

} // namespace ostrel::dwg
