// The TABLECONTENT record: its four subclass sections, the blocks of columns, rows, cells,
// cell contents and data maps, and the formatting blocks (style overrides, cell table formats,
// margins, grid lines, content formats).
//
// Every block reader is entered on the group that selected it and first advances; it works
// while the code is not 0 and returns with its end keyword current, which its caller passes
// over. Keywords compare without regard to case. A group no case takes goes to the block's
// fields, else it is reported at level None.
#include <cmath>

#include "document/color.h"
#include "document/table_content.h"
#include "dxf/reader/dxf_objects_reader.h"
#include "io/cad_exception.h"
#include "io/strings.h"
#include "io/templates/cad_table_templates.h"

namespace ostrel::dxf {

using document::CellContent;
using document::TableStyle;
using io::CadTemplate;

namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// Colours in these records are index numbers, read as 16-bit values; the field tables below share
// this conversion.
document::Color indexColor(const IDxfStreamReader &r) { return document::Color(r.ValueAsShort()); }

// The fields the DXF description of each nested record declares, by group code.
bool assignCellField(const IDxfStreamReader &r, document::TableCell &cell)
{
    // Like the other field tables, this one looks at the current group without advancing. A false
    // result means that no field has this code, and the caller then reports the group.
    switch (r.Code()) {
    case 90: cell.StateFlags = static_cast<document::TableCellStateFlags>(r.ValueAsInt()); return true;
    case 91: cell.CustomData = r.ValueAsInt(); return true;
    case 92: cell.HasLinkedData = r.ValueAsBool(); return true;
    case 144: cell.BlockScale = r.ValueAsDouble(); return true;
    case 145: cell.Rotation = r.ValueAsDouble(); return true;
    case 171: cell.Type = static_cast<document::CellType>(r.ValueAsInt()); return true;
    case 172: cell.EdgeFlags = r.ValueAsShort(); return true;
    case 173: cell.MergedValue = r.ValueAsShort(); return true;
    case 174: cell.AutoFit = r.ValueAsBool(); return true;
    case 175: cell.BorderWidth = r.ValueAsInt(); return true;
    case 176: cell.BorderHeight = r.ValueAsInt(); return true;
    case 178: cell.VirtualEdgeFlag = r.ValueAsShort(); return true;
    case 300: cell.ToolTip = r.ValueAsString(); return true;
    default: return false;
    }
}

// Used on both levels of a content, in readLinkedTableCellContent and in readCellContent, so a 90
// on the inner level replaces the type read on the outer one.
bool assignContentField(const IDxfStreamReader &r, CellContent &content)
{
    if (r.Code() != 90) return false;
    content.ContentType = static_cast<document::TableCellContentType>(r.ValueAsInt());
    return true;
}

bool assignValueField(const IDxfStreamReader &r, document::CadValue &value)
{
    switch (r.Code()) {
    case 90: value.ValueType = static_cast<document::CadValueType>(r.ValueAsInt()); return true;
    case 93: value.Flags = r.ValueAsInt(); return true;
    case 94: value.Units = static_cast<document::CadValueUnitType>(r.ValueAsInt()); return true;
    case 300: value.Format = r.ValueAsString(); return true;
    case 302: value.FormattedValue = r.ValueAsString(); return true;
    default: return false;
    }
}

// Six codes (62, 90, 91, 92, 170, 300) also appear in assignContentFormatField with other targets.
// readStyleOverride asks this table first, so there these codes set the cell style fields.
bool assignCellStyleField(const IDxfStreamReader &r, TableStyle::CellStyle &style)
{
    switch (r.Code()) {
    case 62: style.TextColor = indexColor(r); return true;
    case 63: style.BackgroundColor = indexColor(r); return true;
    case 64: style.ContentColor = indexColor(r); return true;
    case 90: style.Type = static_cast<TableStyle::CellStyleType>(r.ValueAsInt()); return true;
    case 91: style.StyleClass = static_cast<TableStyle::CellStyleClass>(r.ValueAsInt()); return true;
    case 92:
        style.TableCellStylePropertyFlags = static_cast<TableStyle::CellStylePropertyFlags>(r.ValueAsInt());
        return true;
    case 170: style.CellAlignment = static_cast<TableStyle::CellAlignmentType>(r.ValueAsInt()); return true;
    case 171: style.MarginOverrideFlags = static_cast<TableStyle::MarginFlags>(r.ValueAsInt()); return true;
    case 283: style.IsFillColorOn = r.ValueAsBool(); return true;
    case 300: style.Name = r.ValueAsString(); return true;
    default: return false;
    }
}

bool assignContentFormatField(const IDxfStreamReader &r, TableStyle::ContentFormat &format)
{
    switch (r.Code()) {
    // The file gives degrees and the format keeps radians, so 90 is stored as about 1.5708.
    case 40: format.Rotation = r.ValueAsDouble() * kRadiansPerDegree; return true;
    case 62: format.Color = indexColor(r); return true;
    case 90: format.PropertyFlags = r.ValueAsInt(); return true;
    case 91: format.PropertyOverrideFlags = static_cast<TableStyle::CellStylePropertyFlags>(r.ValueAsInt()); return true;
    case 92: format.ValueDataType = r.ValueAsInt(); return true;
    case 93: format.ValueUnitType = r.ValueAsInt(); return true;
    case 94: format.Alignment = r.ValueAsInt(); return true;
    case 140: format.TextHeight = r.ValueAsDouble(); return true;
    case 144: format.Scale = r.ValueAsDouble(); return true;
    case 170: format.HasData = r.ValueAsBool(); return true;
    case 300: format.ValueFormatString = r.ValueAsString(); return true;
    default: return false;
    }
}

// Serves the groups that readGridFormat does not take itself; that one handles 62, 92, 93 and 340
// before asking here.
bool assignBorderField(const IDxfStreamReader &r, TableStyle::CellBorder &border)
{
    switch (r.Code()) {
    case 40: border.DoubleLineSpacing = r.ValueAsDouble(); return true;
    case 64: border.Color = indexColor(r); return true;
    case 90: border.PropertyOverrideFlags = static_cast<TableStyle::BorderPropertyFlags>(r.ValueAsInt()); return true;
    case 91: border.Type = static_cast<TableStyle::BorderType>(r.ValueAsShort()); return true;
    // The edge is fixed when the border is made.
    case 95: return true;
    case 274: border.LineWeight = static_cast<document::LineWeightType>(r.ValueAsShort()); return true;
    case 284: border.IsInvisible = r.ValueAsBool(); return true;
    default: return false;
    }
}

} // namespace

bool DxfObjectsSectionReader::isKeyword(int code, std::string_view keyword) const
{
    // The code is compared first, so the value is read as text only when the group has the
    // expected code.
    return _reader.Code() == code && io::EqualsIgnoreCase(_reader.ValueAsString(), keyword);
}

void DxfObjectsSectionReader::notifyUnhandledIn(const char *reader, bool withPosition)
{
    // Leaves before the message is built. With a position the text ends like "at readCell 120.",
    // without one like "at readCell method.".
    if (!listening()) return;
    notify("Unhandled dxf code " + std::to_string(_reader.Code()) + " value " + _reader.ValueAsString() + " at " +
               reader + (withPosition ? " " + std::to_string(_reader.Position()) : std::string(" method")) + ".",
           io::NotificationType::None);
}

// Runs one assignment and shields the read from a bad value. In failsafe mode an exception becomes
// an error notification and the result is false, the same as for an unknown code, so the caller
// goes on to report the group as unhandled too. Outside that mode the exception passes through
// unchanged.
template <class F> bool DxfObjectsSectionReader::assignGuarded(F &&assign)
{
    try {
        return assign();
    } catch (...) {
        if (!Failsafe()) throw;
        notify("An error occurred while assigning a property using mapper", io::NotificationType::Error,
               std::current_exception());
        return false;
    }
}

// A nested reader may have stopped on the end of the record. Reading on from there would hide the
// 0 from the enclosing loops, which rely on seeing it to unwind one after another.
void DxfObjectsSectionReader::advanceUnlessEnd()
{
    if (_reader.Code() != 0) _reader.ReadNext();
}

// ---- The record and its sections --------------------------------------------------------------

bool DxfObjectsSectionReader::readTableContent(CadTemplate &tmpl, document::DxfMap &map)
{
    // Work starts on subclass markers only. Other groups, and markers not named below, are
    // answered with false and left to the caller.
    if (_reader.Code() != 100) return false;
    const std::string marker = _reader.ValueAsString();
    auto &content = static_cast<io::CadTableContentTemplate &>(tmpl);
    if (marker == "AcDbTableContent") {
        // Set before the section is read, so that currentSubclass already names the section while
        // its groups are looked up in the map.
        currentSubclass = marker;
        readTableContentSubclass(content, map);
    } else if (marker == "AcDbFormattedTableData") {
        currentSubclass = marker;
        readFormattedTableDataSubclass(content, map);
    } else if (marker == "AcDbLinkedTableData") {
        currentSubclass = marker;
        readLinkedTableDataSubclass(content, map);
    } else if (marker == "AcDbLinkedData") {
        currentSubclass = marker;
        readLinkedData(content, map);
    } else {
        return false;
    }
    // The section ends on the next marker or on the end of the record.
    lockPointer = true;
    return true;
}

// Reads until the next subclass marker or the end of the record and leaves that group current.
// There are no nested blocks here, so each group is looked up in the map or reported.
void DxfObjectsSectionReader::readLinkedData(io::CadTableContentTemplate &tmpl, const document::DxfMap &map)
{
    _reader.ReadNext();
    while (_reader.Code() != 0 && _reader.Code() != 100) {
        if (!assignFromMap(tmpl, map, "AcDbLinkedData")) notifyUnhandledIn("readLinkedData", true);
        _reader.ReadNext();
    }
}

void DxfObjectsSectionReader::readLinkedTableDataSubclass(io::CadTableContentTemplate &tmpl,
                                                          const document::DxfMap &map)
{
    auto &content = *tmpl.Typed();
    _reader.ReadNext();
    while (_reader.Code() != 0 && _reader.Code() != 100) {
        switch (_reader.Code()) {
        // Taken without being stored; the columns and rows are found by their keywords and the
        // lists grow with each block.
        case 90: case 91: case 92: break;
        default:
            if (isKeyword(300, "COLUMN"))
                content.Columns().push_back(readTableColumn());
            else if (isKeyword(301, "ROW"))
                content.Rows().push_back(readTableRow());
            else if (!assignFromMap(tmpl, map, "AcDbLinkedTableData"))
                notifyUnhandledIn("readLinkedTableDataSubclass", true);
            break;
        }
        // After a column or row this passes over its end keyword, and after a plain group over the
        // group itself.
        advanceUnlessEnd();
    }
}

void DxfObjectsSectionReader::readFormattedTableDataSubclass(io::CadTableContentTemplate &tmpl,
                                                             const document::DxfMap &map)
{
    auto &content = *tmpl.Typed();
    // Points to the merged range being filled, or is null between ranges. The list grows only
    // while this is null, so the pointer is not left dangling by a reallocation.
    document::CellRange *open = nullptr;
    auto range = [&]() -> document::CellRange & {
        // Creates the range on the first group that needs it, so a range may start with any of its
        // four indices.
        if (!open) {
            content.MergedCellRanges().emplace_back();
            open = &content.MergedCellRanges().back();
        }
        return *open;
    };
    _reader.ReadNext();
    while (_reader.Code() != 0 && _reader.Code() != 100) {
        switch (_reader.Code()) {
        case 90: break;
        case 91: range().TopRowIndex = _reader.ValueAsInt(); break;
        case 92: range().LeftColumnIndex = _reader.ValueAsInt(); break;
        case 93: range().BottomRowIndex = _reader.ValueAsInt(); break;
        case 94:
            range().RightColumnIndex = _reader.ValueAsInt();
            // The right column closes the range. Groups 91, 92, 93, 94 with 0, 1, 2, 3 give rows 0
            // to 2 and columns 1 to 3, and the next 91 starts another range.
            open = nullptr;
            break;
        default:
            if (isKeyword(300, "TABLEFORMAT")) {
                io::CadCellStyleTemplate style(content.CellStyleOverride());
                readStyleOverride(style);
            } else if (!assignFromMap(tmpl, map, "AcDbFormattedTableData")) {
                notifyUnhandledIn("readFormattedTableDataSubclass", true);
            }
            break;
        }
        advanceUnlessEnd();
    }
}

void DxfObjectsSectionReader::readTableContentSubclass(io::CadTableContentTemplate &tmpl, const document::DxfMap &map)
{
    _reader.ReadNext();
    while (_reader.Code() != 0 && _reader.Code() != 100) {
        // The style is a reference to another object, so its handle is kept on the template and
        // not written to the content here.
        if (_reader.Code() == 340)
            tmpl.SytleHandle = _reader.ValueAsHandle();
        else if (!assignFromMap(tmpl, map, "AcDbTableContent"))
            notifyUnhandledIn("readTableContentSubclass", true);
        _reader.ReadNext();
    }
}

// ---- Columns -----------------------------------------------------------------------------------

document::TableColumn DxfObjectsSectionReader::readTableColumn()
{
    // Gathers one column from up to three blocks: linked data, formatted data and the column
    // proper. The last of them finishes the column, and its end keyword is left for the caller to
    // pass over.
    document::TableColumn column;
    _reader.ReadNext();
    while (_reader.Code() != 0) {
        bool advance = true;
        if (isKeyword(1, "LINKEDTABLEDATACOLUMN_BEGIN")) {
            // False means the block met a foreign code 1 marker, which must stay current so that
            // the next round can recognise it.
            advance = readLinkedTableColumn(column);
        } else if (isKeyword(1, "FORMATTEDTABLEDATACOLUMN_BEGIN")) {
            readFormattedTableColumn(column);
        } else if (isKeyword(1, "TABLECOLUMN_BEGIN")) {
            readTableColumn(column);
            // Returning here keeps the following COLUMN keyword for the enclosing section, which
            // is the one that starts new columns.
            return column;
        } else {
            notifyUnhandledIn("readTableColumn", false);
        }
        // A block cut short by another marker leaves that marker to be tested here.
        if (advance) advanceUnlessEnd();
    }
    // The record ended before the last block was complete; what was read so far is kept.
    return column;
}

bool DxfObjectsSectionReader::readLinkedTableColumn(document::TableColumn &column)
{
    _reader.ReadNext();
    while (_reader.Code() != 0) {
        switch (_reader.Code()) {
        case 1:
            // Its own begin keyword is tolerated inside the block, while another code 1 text means
            // that the end keyword is missing and a new block has begun.
            if (!isKeyword(1, "LINKEDTABLEDATACOLUMN_BEGIN")) return false;
            break;
        case 91: column.CustomData = _reader.ValueAsInt(); break;
        // Here a 300 is the column name, whatever its text, so the nested block is announced by
        // 301 instead.
        case 300: column.Name = _reader.ValueAsString(); break;
        default:
            if (isKeyword(301, "CUSTOMDATA"))
                readCustomData();
            else if (isKeyword(309, "LINKEDTABLEDATACOLUMN_END"))
                return true;
            else
                notifyUnhandledIn("readLinkedTableColumn", false);
            break;
        }
        advanceUnlessEnd();
    }
    // The end of the record also counts as a regular end. The caller needs no special case, since
    // advanceUnlessEnd does not move from a 0.
    return true;
}

void DxfObjectsSectionReader::readFormattedTableColumn(document::TableColumn &column)
{
    _reader.ReadNext();
    while (_reader.Code() != 0) {
        // The COLUMNTABLEFORMAT heading tested below is merely passed over; the format itself
        // starts at this keyword, and readStyleOverride reads on to its TABLEFORMAT_END.
        if (isKeyword(1, "TABLEFORMAT_BEGIN")) {
            io::CadCellStyleTemplate style(column.CellStyleOverride);
            readStyleOverride(style);
        } else if (isKeyword(300, "COLUMNTABLEFORMAT")) {
        } else if (isKeyword(309, "FORMATTEDTABLEDATACOLUMN_END")) {
            return;
        } else {
            notifyUnhandledIn("readFormattedTableColumn", false);
        }
        advanceUnlessEnd();
    }
}

// Reads the innermost block, which carries the width. It shares its name with the reader of the
// whole column and is told apart by its parameter.
bool DxfObjectsSectionReader::readTableColumn(document::TableColumn &column)
{
    _reader.ReadNext();
    while (_reader.Code() != 0) {
        switch (_reader.Code()) {
        case 1:
            if (!isKeyword(1, "TABLECOLUMN_BEGIN")) return false;
            break;
        case 40: column.Width = _reader.ValueAsDouble(); break;
        case 90: break;
        default:
            if (isKeyword(309, "TABLECOLUMN_END")) return true;
            notifyUnhandledIn("readTableColumn", false);
            break;
        }
        advanceUnlessEnd();
    }
    return true;
}

// ---- Rows --------------------------------------------------------------------------------------

document::TableRow DxfObjectsSectionReader::readTableRow()
{
    // Works like the column reader, with TABLEROW as the finishing block. The row blocks run to
    // their own end keyword or to the end of the record and do not stop at a foreign marker, so no
    // advance flag is needed.
    document::TableRow row;
    _reader.ReadNext();
    while (_reader.Code() != 0) {
        if (isKeyword(1, "LINKEDTABLEDATAROW_BEGIN")) {
            readLinkedTableRow(row);
        } else if (isKeyword(1, "FORMATTEDTABLEDATAROW_BEGIN")) {
            readFormattedTableRow(row);
        } else if (isKeyword(1, "TABLEROW_BEGIN")) {
            readTableRow(row);
            return row;
        } else {
            notifyUnhandledIn("readTableRow", false);
        }
        advanceUnlessEnd();
    }
    return row;
}

void DxfObjectsSectionReader::readLinkedTableRow(document::TableRow &row)
{
    _reader.ReadNext();
    while (_reader.Code() != 0) {
        switch (_reader.Code()) {
        case 90: break;
        case 91: row.CustomData = _reader.ValueAsInt(); break;
        default:
            if (isKeyword(1, "LINKEDTABLEDATAROW_BEGIN")) {
            } else if (isKeyword(300, "CELL")) {
                // readCell returns on the end keyword of the cell; the advance below passes over
                // it, and the next CELL keyword adds another cell in file order.
                row.Cells.push_back(readCell());
            } else if (isKeyword(301, "CUSTOMDATA")) {
                readCustomData();
            } else if (isKeyword(309, "LINKEDTABLEDATAROW_END")) {
                return;
            } else {
                notifyUnhandledIn("readLinkedTableRow", false);
            }
            break;
        }
        advanceUnlessEnd();
    }
}

void DxfObjectsSectionReader::readFormattedTableRow(document::TableRow &row)
{
    _reader.ReadNext();
    while (_reader.Code() != 0) {
        // Both the begin keyword and the ROWTABLEFORMAT heading may appear; the override of the
        // row is read at the former, as for columns.
        if (isKeyword(1, "TABLEFORMAT_BEGIN")) {
            io::CadCellStyleTemplate style(row.CellStyleOverride);
            readStyleOverride(style);
        } else if (isKeyword(300, "ROWTABLEFORMAT")) {
        } else if (isKeyword(309, "FORMATTEDTABLEDATAROW_END")) {
            return;
        } else {
            notifyUnhandledIn("readFormattedTableRow", false);
        }
        advanceUnlessEnd();
    }
}

void DxfObjectsSectionReader::readTableRow(document::TableRow &row)
{
    _reader.ReadNext();
    while (_reader.Code() != 0) {
        switch (_reader.Code()) {
        // The height is the one value kept from this block; the 90 is dropped.
        case 40: row.Height = _reader.ValueAsDouble(); break;
        case 90: break;
        default:
            if (isKeyword(309, "TABLEROW_END")) return;
            notifyUnhandledIn("readTableRow", false);
            break;
        }
        advanceUnlessEnd();
    }
}

// ---- Cells and their contents ----------------------------------------------------------------------

document::TableCell DxfObjectsSectionReader::readCell()
{
    // The same cell passes through the three block readers, each adding its part. A field set by
    // an earlier block is replaced when a later one gives the same code, since they share
    // assignCellField.
    document::TableCell cell;
    _reader.ReadNext();
    while (_reader.Code() != 0) {
        if (isKeyword(1, "LINKEDTABLEDATACELL_BEGIN")) {
            readLinkedTableCell(cell);
        } else if (isKeyword(1, "FORMATTEDTABLEDATACELL_BEGIN")) {
            readFormattedTableCell(cell);
        } else if (isKeyword(1, "TABLECELL_BEGIN")) {
            readTableCell(cell);
            // TABLECELL is the finishing block. Its end keyword stays current for
            // readLinkedTableRow to pass over.
            return cell;
        } else {
            notifyUnhandledIn("readCell", false);
        }
        advanceUnlessEnd();
    }
    return cell;
}

void DxfObjectsSectionReader::readLinkedTableCell(document::TableCell &cell)
{
    _reader.ReadNext();
    while (_reader.Code() != 0) {
        if (_reader.Code() == 95) {
        } else if (isKeyword(301, "CUSTOMDATA")) {
            readCustomData();
        } else if (isKeyword(302, "CONTENT")) {
            io::CadTableCellContentTemplate content = readLinkedTableCellContent();
            // The content is built inside the template and taken out of it here, which makes the
            // cell the place where contents collect in file order.
            cell.Contents.push_back(content.TakeContent());
        } else if (isKeyword(309, "LINKEDTABLEDATACELL_END")) {
            return;
        } else if (!assignGuarded([&] { return assignCellField(_reader, cell); })) {
            notifyUnhandledIn("readLinkedTableCell", true);
        }
        advanceUnlessEnd();
    }
}

void DxfObjectsSectionReader::readFormattedTableCell(document::TableCell &cell)
{
    _reader.ReadNext();
    while (_reader.Code() != 0) {
        // Has to be tested before the fields, because assignCellField takes a 300 as the tool tip
        // and would store the keyword there.
        if (isKeyword(300, "CELLTABLEFORMAT")) {
            // It ends on the first group after its own, which is tested next.
            readCellTableFormat(cell);
            // Skips the advance at the bottom of the loop. That group may be the end keyword of
            // this block, and passing over it would carry the loop into the groups of the blocks
            // that follow.
            continue;
        }
        if (isKeyword(309, "FORMATTEDTABLEDATACELL_END")) return;
        if (!assignGuarded([&] { return assignCellField(_reader, cell); }))
            notifyUnhandledIn("readFormattedTableCell", true);
        advanceUnlessEnd();
    }
}

void DxfObjectsSectionReader::readTableCell(document::TableCell &cell)
{
    _reader.ReadNext();
    while (_reader.Code() != 0) {
        switch (_reader.Code()) {
        // Taken without being stored, so they do not show up as unhandled.
        case 40: case 41: case 330: break;
        default:
            if (isKeyword(309, "TABLECELL_END")) return;
            if (!assignGuarded([&] { return assignCellField(_reader, cell); }))
                notifyUnhandledIn("readTableCell", true);
            break;
        }
        advanceUnlessEnd();
    }
}

io::CadTableCellContentTemplate DxfObjectsSectionReader::readLinkedTableCellContent()
{
    io::CadTableCellContentTemplate tmpl;
    // Refers to the content inside the template, so what the two nested readers write ends up in
    // the template that is returned.
    CellContent &content = tmpl.Content();
    _reader.ReadNext();
    while (_reader.Code() != 0) {
        if (isKeyword(1, "CELLCONTENT_BEGIN")) {
            readCellContent(tmpl);
        } else if (isKeyword(1, "FORMATTEDCELLCONTENT_BEGIN")) {
            readFormattedCellContent(content);
            // The formatted block finishes the content. Its end keyword stays current and
            // readLinkedTableCell passes over it.
            return tmpl;
        } else if (!assignGuarded([&] { return assignContentField(_reader, content); })) {
            notifyUnhandledIn("readLinkedTableCellContent", true);
        }
        advanceUnlessEnd();
    }
    return tmpl;
}

void DxfObjectsSectionReader::readCellContent(io::CadTableCellContentTemplate &tmpl)
{
    CellContent &content = tmpl.Content();
    _reader.ReadNext();
    while (_reader.Code() != 0) {
        if (_reader.Code() == 91) {
        } else if (_reader.Code() == 340) {
            // A block is referred to by handle, which has its place on the template and not in the
            // content.
            tmpl.BlockRecordHandle = _reader.ValueAsHandle();
        } else if (isKeyword(300, "VALUE")) {
            auto value = std::make_shared<io::CadValueTemplate>(readCadValue(std::make_shared<document::CadValue>()));
            // The value is copied into the content before the template pointer is moved away on
            // the next line; the other way round the pointer would be empty here.
            content.CadValue = *value->Value;
            tmpl.CadValueTemplate = std::move(value);
        } else if (isKeyword(309, "CELLCONTENT_END")) {
            return;
        } else if (!assignGuarded([&] { return assignContentField(_reader, content); })) {
            notifyUnhandledIn("readCellContent", true);
        }
        advanceUnlessEnd();
    }
}

void DxfObjectsSectionReader::readFormattedCellContent(CellContent &content)
{
    _reader.ReadNext();
    while (_reader.Code() != 0) {
        // The keyword test has to come first: assignContentFormatField reads a 300 as the value
        // format string and would store the keyword as the format. Both paths write to the same
        // format object, so fields may stand inside the nested block or directly in this one.
        if (isKeyword(300, "CONTENTFORMAT")) {
            io::CellContentFormatTemplate format(content.Format);
            readContentFormat(format);
        } else if (isKeyword(309, "FORMATTEDCELLCONTENT_END")) {
            return;
        } else if (!assignGuarded([&] { return assignContentFormatField(_reader, content.Format); })) {
            notifyUnhandledIn("readFormattedCellContent", false);
        }
        advanceUnlessEnd();
    }
}

// ---- Data maps (read over: what they carry is not kept) -------------------------------------------

void DxfObjectsSectionReader::readCustomData()
{
    // The block is walked properly although nothing is kept, because its groups would mean
    // something else to the callers. In a linked column, for instance, a 300 left over from here
    // would replace the column name.
    _reader.ReadNext();
    while (_reader.Code() != 0) {
        switch (_reader.Code()) {
        case 90: _reader.ValueAsInt(); break;
        case 300: break;
        default:
            if (isKeyword(1, "DATAMAP_BEGIN")) {
            } else if (isKeyword(301, "DATAMAP_VALUE")) {
                // Each entry carries a nested value with an end keyword of its own, which the
                // advance below passes over.
                readDataMapValue();
            } else if (isKeyword(309, "DATAMAP_END")) {
                return;
            } else {
                notifyUnhandledIn("readCustomData", false);
            }
            break;
        }
        advanceUnlessEnd();
    }
}

void DxfObjectsSectionReader::readDataMapValue()
{
    // Filled by the field table and then discarded; it is there so that known codes are recognised
    // and the rest reported.
    document::CadValue value;
    _reader.ReadNext();
    while (_reader.Code() != 0) {
        switch (_reader.Code()) {
        case 11: case 21: case 31: case 91: case 92: case 140: case 310: break;
        default:
            // A value closes with a 304, unlike the surrounding blocks, which close with a 309.
            if (isKeyword(304, "ACVALUE_END")) return;
            if (!assignGuarded([&] { return assignValueField(_reader, value); }))
                notifyUnhandledIn("readDataMapValue", false);
            break;
        }
        advanceUnlessEnd();
    }
}

// ---- Formats -----------------------------------------------------------------------------------------

void DxfObjectsSectionReader::readCellTableFormat(document::TableCell &cell)
{
    _reader.ReadNext();
    // This block has no end keyword. It lasts while code 1 groups follow one another, and the
    // first group with another code is left current for readFormattedTableCell. After a
    // TABLEFORMAT block and a CELLSTYLE block, a 309 that closes the cell data stops the loop.
    while (_reader.Code() == 1) {
        bool advance = true;
        if (isKeyword(1, "TABLEFORMAT_BEGIN")) {
            io::CadCellStyleTemplate style(cell.StyleOverride);
            readStyleOverride(style);
        } else if (isKeyword(1, "CELLSTYLE_BEGIN")) {
            io::CadCellStyleTemplate style;
            // The result decides whether to advance: true leaves CELLSTYLE_END to be passed over,
            // false leaves a marker still to be examined or the end of the record.
            advance = readCellStyle(style);
        } else if (!assignGuarded([&] { return assignCellField(_reader, cell); })) {
            notifyUnhandledIn("readCellTableFormat", true);
        }
        // A cell style block cut short by a code 1 group leaves it to be tested here.
        if (advance) advanceUnlessEnd();
    }
}

// Reads over the block without storing anything, which is why the parameter has no name; its
// groups are reported one by one. The result is true only when the end keyword was found.
bool DxfObjectsSectionReader::readCellStyle(io::CadCellStyleTemplate &)
{
    _reader.ReadNext();
    while (_reader.Code() != 1 && _reader.Code() != 0) {
        if (isKeyword(309, "CELLSTYLE_END")) return true;
        notifyUnhandledIn("readCellStyle", true);
        _reader.ReadNext();
    }
    return false;
}

void DxfObjectsSectionReader::readStyleOverride(io::CadCellStyleTemplate &tmpl)
{
    TableStyle::CellStyle &style = tmpl.GetCellStyle();
    // The edge announced by the latest 95; it applies to the grid formats after it until another
    // 95 changes it. At 0 no border is chosen.
    int edge = 0;
    _reader.ReadNext();
    // Entered either on a 300 TABLEFORMAT, with the begin keyword still to come, or on
    // TABLEFORMAT_BEGIN itself. That is why the begin keyword is accepted inside the loop and does
    // nothing.
    while (_reader.Code() != 0) {
        if (_reader.Code() == 95) {
            edge = _reader.ValueAsInt();
        } else if (isKeyword(1, "TABLEFORMAT_BEGIN")) {
        } else if (isKeyword(300, "CONTENTFORMAT")) {
            // Tested ahead of the field tables, since a 300 that is no keyword is taken there as
            // the name of the style.
            readContentFormat(tmpl);
        } else if (isKeyword(301, "MARGIN")) {
            readCellMargin(tmpl);
        } else if (isKeyword(302, "GRIDFORMAT")) {
            // Each grid format starts from a fresh border, so a second one for the same edge
            // replaces the first as a whole and does not merge with it.
            TableStyle::CellBorder border(static_cast<TableStyle::CellEdgeFlags>(edge));
            readGridFormat(tmpl, border);
            // The edges are single bits: a 95 with 4 followed by a grid format sets the bottom
            // border. A value such as 0 or 3 matches no case and its border is dropped, but the
            // block has still been read, so the reader stands on its end keyword as usual.
            switch (edge) {
            case 1: style.TopBorder = border; break;
            case 2: style.RightBorder = border; break;
            case 4: style.BottomBorder = border; break;
            case 8: style.LeftBorder = border; break;
            case 16: style.VerticalInsideBorder = border; break;
            case 32: style.HorizontalInsideBorder = border; break;
            default: break;
            }
        } else if (isKeyword(309, "TABLEFORMAT_END")) {
            return;
        } else if (!assignGuarded([&] { return assignCellStyleField(_reader, style); }) &&
                   !assignGuarded([&] { return assignContentFormatField(_reader, style); })) {
            // Reached when neither table took the group. The second one adds codes such as 40, 93,
            // 94, 140 and 144, which the cell style table does not have.
            notifyUnhandledIn("readStyleOverride", false);
        }
        advanceUnlessEnd();
    }
}

void DxfObjectsSectionReader::readCellMargin(io::CadCellStyleTemplate &tmpl)
{
    TableStyle::CellStyle &style = tmpl.GetCellStyle();
    // The values share code 40 and are told apart by position alone, so the order of this array is
    // the order of the file.
    double *margins[] = {&style.VerticalMargin,  &style.HorizontalMargin,        &style.BottomMargin,
                         &style.RightMargin,     &style.MarginHorizontalSpacing, &style.MarginVerticalSpacing};
    int count = 0;
    _reader.ReadNext();
    while (_reader.Code() != 0) {
        if (_reader.Code() == 40) {
            const double value = _reader.ValueAsDouble();
            // Two values of 1.5 and 2 set the vertical and the horizontal margin and leave the
            // other four as they were. A seventh value is counted but not stored, which keeps the
            // index inside the array.
            if (count < 6) *margins[count] = value;
            ++count;
        } else if (isKeyword(1, "CELLMARGIN_BEGIN")) {
        } else if (isKeyword(309, "CELLMARGIN_END")) {
            return;
        } else {
            notifyUnhandledIn("readCellMargin", false);
        }
        advanceUnlessEnd();
    }
}

void DxfObjectsSectionReader::readGridFormat(io::CadCellStyleTemplate &tmpl, TableStyle::CellBorder &border)
{
    _reader.ReadNext();
    while (_reader.Code() != 0) {
        switch (_reader.Code()) {
        case 62: border.Color = indexColor(_reader); break;
        // The number is narrowed to 16 signed bits before the cast, so 65535 becomes -1 and
        // negative weights survive being written as unsigned.
        case 92: border.LineWeight = static_cast<document::LineWeightType>(static_cast<int16_t>(_reader.ValueAsInt())); break;
        case 93: border.IsInvisible = _reader.ValueAsBool(); break;
        // The line type is a reference, kept as a handle together with the edge flags that tell
        // which border it belongs to.
        case 340: tmpl.BorderLineTypePairs.emplace_back(border.EdgeFlags, _reader.ValueAsHandle()); break;
        default:
            // Leaves the switch and not the loop, so the begin keyword is passed over by the
            // advance below.
            if (isKeyword(1, "GRIDFORMAT_BEGIN")) break;
            if (isKeyword(309, "GRIDFORMAT_END")) return;
            if (!assignGuarded([&] { return assignBorderField(_reader, border); }))
                notifyUnhandledIn("readGridFormat", false);
            break;
        }
        advanceUnlessEnd();
    }
}

void DxfObjectsSectionReader::readContentFormat(io::CellContentFormatTemplate &tmpl)
{
    // Refers to the format the template stands for. readStyleOverride passes its cell style
    // template here and readFormattedCellContent one made for a single content, so both share this
    // reader.
    TableStyle::ContentFormat &format = tmpl.Format();
    _reader.ReadNext();
    while (_reader.Code() != 0) {
        if (_reader.Code() == 340) {
            // The text style is kept as a handle on the template, while the plain fields go
            // straight into the format.
            tmpl.TextStyleHandle = _reader.ValueAsHandle();
        } else if (isKeyword(1, "CONTENTFORMAT_BEGIN")) {
        } else if (isKeyword(309, "CONTENTFORMAT_END")) {
            return;
        } else if (!assignGuarded([&] { return assignContentFormatField(_reader, format); })) {
            notifyUnhandledIn("readContentFormat", false);
        }
        advanceUnlessEnd();
    }
}

} // namespace ostrel::dxf
