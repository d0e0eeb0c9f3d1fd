// TABLESTYLE records and the cell style, content format and border sub-records they share with
// table entities.
#include "dwg/dwg_object_reader.h"
#include "dwg/dwg_object_writer.h"

#include "document/table_style.h"
#include "document/tables.h"
#include "io/strings.h"
#include "io/templates/cad_table_templates.h"

#include <array>

namespace ostrel::dwg {

using document::DwgReferenceType;
using document::TableStyle;
using CellStyle = TableStyle::CellStyle;
using CellBorder = TableStyle::CellBorder;
using CellEdgeFlags = TableStyle::CellEdgeFlags;

namespace {

// The borders of a cell style in the order they are written.
std::array<const CellBorder *, 6> Borders(const CellStyle &style)
{
    // The position of each border in this array matches the position of its number in kEdges,
    // which writeCellStyle walks with the same index: entry 0 is the top border with edge 1, entry
    // 4 the vertical inside border with edge 16. Reordering one list without the other would store
    // borders under the wrong edge.
    return {&style.TopBorder, &style.RightBorder, &style.BottomBorder, &style.LeftBorder, &style.VerticalInsideBorder,
            &style.HorizontalInsideBorder};
}

// Turns the edge number that precedes a border in the stream into the member it belongs to. The
// pointer leads into the given style, so what is read through it lands there directly. The numbers
// are single bits; a combination such as 3, or 0, matches no border and gives null.
CellBorder *BorderOfEdge(CellStyle &style, int32_t edge)
{
    switch (edge) {
    case 1: return &style.TopBorder;
    case 2: return &style.RightBorder;
    case 4: return &style.BottomBorder;
    case 8: return &style.LeftBorder;
    case 16: return &style.VerticalInsideBorder;
    case 32: return &style.HorizontalInsideBorder;
    default: return nullptr;
    }
}

// An empty description is none, as the writer writes none.
std::optional<std::string> Described(std::string text)
{
    // Text fields in the stream have no mark for "absent", so a missing description and an empty
    // one look the same when read. Mapping empty to nullopt lets a style without a description
    // come back without one.
    if (text.empty()) return std::nullopt;
    return text;
}

bool SameName(const CellStyle &a, const CellStyle &b)
{
    // A style without a name matches nothing, not even another nameless one. Case is ignored, so
    // "data" and "DATA" count as the same style.
    return a.Name && b.Name && io::EqualsIgnoreCase(*a.Name, *b.Name);
}

} // namespace

// ---- reading --------------------------------------------------------------------------------

void DwgObjectReader::readCellContentFormat(io::CellContentFormatTemplate &tmpl, TableStyle::ContentFormat &format)
{
    // The fields carry no tags and bit longs and bit doubles vary in length, so the calls below
    // must keep the same order and types as writeCellContentFormat. One field too many or too few
    // shifts everything read after it.
    IDwgStreamReader &r = *_mergedReaders;
    format.PropertyOverrideFlags = static_cast<TableStyle::CellStylePropertyFlags>(r.ReadBitLong());
    format.PropertyFlags = r.ReadBitLong();
    format.ValueDataType = r.ReadBitLong();
    format.ValueUnitType = r.ReadBitLong();
    format.ValueFormatString = r.ReadVariableText();
    format.Rotation = r.ReadBitDouble();
    format.Scale = r.ReadBitDouble();
    format.Alignment = r.ReadBitLong();
    format.Color = r.ReadCmColor(R2004Pre);
    // Just the handle is stored on the template at this point; the format's own TextStyle is not
    // set here. The handle still has to be taken between the color and the text height, where the
    // writer puts it.
    tmpl.TextStyleHandle = handleReference();
    format.TextHeight = r.ReadBitDouble();
}

void DwgObjectReader::readBorder(io::CadCellStyleTemplate &tmpl, CellBorder &border)
{
    IDwgStreamReader &r = *_mergedReaders;
    border.PropertyOverrideFlags = static_cast<TableStyle::BorderPropertyFlags>(r.ReadBitLong());
    border.Type = static_cast<TableStyle::BorderType>(r.ReadBitLong());
    border.Color = r.ReadCmColor(R2004Pre);
    border.LineWeight = static_cast<document::LineWeightType>(r.ReadBitLong());
    // The pair is keyed by the EdgeFlags the border already holds, not by the edge number that
    // readCellStyle took from the stream. Each border member therefore has to have its EdgeFlags
    // set before it gets here.
    tmpl.BorderLineTypePairs.emplace_back(border.EdgeFlags, handleReference());
    border.IsInvisible = r.ReadBitLong() == 1;
    border.DoubleLineSpacing = r.ReadBitDouble();
    // Being listed in the stream is what makes a border apply. The flag is not stored as a field
    // of its own: writeCellStyle lists just the borders that have it set.
    border.ApplyBorder = true;
}

void DwgObjectReader::readCellStyle(io::CadCellStyleTemplate &tmpl)
{
    IDwgStreamReader &r = *_mergedReaders;
    CellStyle &style = tmpl.GetCellStyle();
    style.Type = static_cast<TableStyle::CellStyleType>(r.ReadBitLong());
    style.HasData = r.ReadBitShort() != 0;
    // Without data the record ends after the type and this flag, so the remaining members keep the
    // values they had. The id, class and name read by readCellStyleWithId still follow in the
    // stream, as that function reads them after this one returns.
    if (!style.HasData)
        return;
    style.PropertyOverrideFlags = static_cast<TableStyle::CellStylePropertyFlags>(r.ReadBitLong());
    style.TableCellStylePropertyFlags = static_cast<TableStyle::CellStylePropertyFlags>(r.ReadBitLong());
    style.BackgroundColor = r.ReadCmColor(R2004Pre);
    style.ContentLayoutFlags = static_cast<TableStyle::CellContentLayoutFlags>(r.ReadBitLong());
    // A cell style is itself a content format, and its template a content format template, so the
    // shared part is read straight into the same two objects.
    readCellContentFormat(tmpl, style);
    style.MarginOverrideFlags = static_cast<TableStyle::MarginFlags>(r.ReadBitShort());
    // The six margins are in the stream just when the lowest flag bit is set. With flags 0 the
    // next value is already the border count; with flags 1 six doubles come before it.
    // writeCellStyle makes the same test.
    if (static_cast<int32_t>(style.MarginOverrideFlags) & 1) {
        style.VerticalMargin = r.ReadBitDouble();
        style.HorizontalMargin = r.ReadBitDouble();
        style.BottomMargin = r.ReadBitDouble();
        style.RightMargin = r.ReadBitDouble();
        style.MarginHorizontalSpacing = r.ReadBitDouble();
        style.MarginVerticalSpacing = r.ReadBitDouble();
    }
    const int32_t n = r.ReadBitLong();
    // The count comes from the file, so it passes through checkCount before it drives the loop. A
    // count of 0 is normal and leaves the borders as they were.
    checkCount(n, 2, "border");
    for (int32_t i = 0; i < n; ++i) {
        CellBorder *border = BorderOfEdge(style, r.ReadBitLong());
        if (!border)
            break;
        readBorder(tmpl, *border);
    }
}

void DwgObjectReader::readCellStyleWithId(io::CadCellStyleTemplate &tmpl)
{
    readCellStyle(tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    CellStyle &style = tmpl.GetCellStyle();
    style.Id = r.ReadBitLong();
    style.StyleClass = static_cast<TableStyle::CellStyleClass>(r.ReadBitLong());
    style.Name = r.ReadVariableText();
}

// Reads one row of the form used before R2010. The new template becomes the table style's current
// one, which readTableStyle then uses to fill in the name, id, class and HasData, since the row
// itself stores none of them.
void DwgObjectReader::readRowCellStyle(io::CadTableStyleTemplate &tmpl)
{
    IDwgStreamReader &r = *_mergedReaders;
    io::CadCellStyleTemplate &cell = tmpl.CreateCurrentCellStyleTemplate();
    CellStyle &style = cell.GetCellStyle();
    cell.TextStyleHandle = handleReference();
    style.TextHeight = r.ReadBitDouble();
    style.CellAlignment = static_cast<TableStyle::CellAlignmentType>(r.ReadBitShort());
    style.TextColor = r.ReadCmColor(R2004Pre);
    style.BackgroundColor = r.ReadCmColor(R2004Pre);
    style.IsFillColorOn = r.ReadBit();
    // This form has no edge numbers, so a border is known by its place alone. The order differs
    // from that of Borders() and has to equal the one in writeRowCellStyle.
    for (CellBorder *border : {&style.TopBorder, &style.HorizontalInsideBorder, &style.BottomBorder, &style.LeftBorder,
                               &style.VerticalInsideBorder, &style.RightBorder})
        readBorderStyle(*border);
    // The three value fields exist in rows of this one version. Earlier versions go without them,
    // and R2010 and later do not use this row form.
    if (_version == document::ACadVersion::AC1021) {
        style.ValueDataType = r.ReadBitLong();
        style.ValueUnitType = r.ReadBitLong();
        style.ValueFormatString = r.ReadVariableText();
    }
}

void DwgObjectReader::readBorderStyle(CellBorder &border)
{
    IDwgStreamReader &r = *_mergedReaders;
    border.LineWeight = static_cast<document::LineWeightType>(r.ReadBitShort());
    // The stored bit means visible here, so it is inverted: 1 gives IsInvisible false. The newer
    // form in readBorder stores the opposite sense, with 1 for invisible.
    border.IsInvisible = !r.ReadBit();
    border.Color = r.ReadCmColor(R2004Pre);
    // All six borders of a row are present in the stream, so each applies. When such a style is
    // later written in the R2010 form, all six are listed.
    border.ApplyBorder = true;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readTableStyle()
{
    auto style = std::make_shared<TableStyle>();
    auto tmpl = NewTemplate<io::CadTableStyleTemplate>(style);
    readCommonNonEntityData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;

    if (R2010Plus) {
        // This byte, and the two longs and the handle after the description, are read to move past
        // them and then dropped. writeTableStyle fills the same places with zeros and a null
        // handle.
        r.ReadByte();
        style->SetDescription(Described(r.ReadVariableText()));
        r.ReadBitLong();
        r.ReadBitLong();
        handleReference();
        // The table's own cell style stands before the count and has no index in front of it,
        // unlike the styles in the list that follows.
        tmpl->TableCellStyleTemplate = NewTemplate<io::CadCellStyleTemplate>(style->TableCellStyle());
        readCellStyleWithId(*tmpl->TableCellStyleTemplate);
        const int32_t n = r.ReadBitLong();
        checkCount(n, 8, "cell style");
        for (int32_t i = 0; i < n; ++i) {
            // The index is not kept. The writer numbers the entries afresh, while the id that
            // belongs to a style is read with the style itself.
            r.ReadBitLong(); // index
            readCellStyleWithId(tmpl->CreateCurrentCellStyleTemplate());
        }
        return tmpl;
    }

    style->SetDescription(Described(r.ReadVariableText()));
    style->SetFlowDirection(static_cast<document::TableFlowDirectionType>(r.ReadBitShort()));
    style->SetFlags(r.ReadBitShort());
    style->SetHorizontalCellMargin(r.ReadBitDouble());
    style->SetVerticalCellMargin(r.ReadBitDouble());
    style->SetSuppressTitle(r.ReadBit());
    style->SetSuppressHeaderRow(r.ReadBit());
    // Data, title, header: each takes the name, id and class of its role, and carries all
    // its properties and borders.
    const CellStyle roles[3] = {TableStyle::DefaultDataCellStyle(), TableStyle::DefaultTitleCellStyle(),
                                TableStyle::DefaultHeaderCellStyle()};
    // The rows are told apart by position, so the order of roles has to match the three calls that
    // end writeTableStyle. The R2010 form uses another order: title, header, data.
    for (const CellStyle &role : roles) {
        readRowCellStyle(*tmpl);
        CellStyle &cell = tmpl->CurrentCellStyleTemplate->GetCellStyle();
        cell.Name = role.Name;
        cell.Id = role.Id;
        cell.StyleClass = role.StyleClass;
        // A row has no HasData field. Were this left false, writeCellStyle would stop after the
        // flag and leave out the colors, text settings and borders just read.
        cell.HasData = true;
    }
    return tmpl;
}

// ---- writing --------------------------------------------------------------------------------

void DwgObjectWriter::writeTextStyleOf(const TableStyle::ContentFormat &format)
{
    // A format holds a copy of its text style: the reference goes to the document's style of
    // that name.
    std::shared_ptr<document::TextStyle> style;
    // The lookup is skipped when the format has no text style or the document has no text style
    // table. The pointer then stays null, but a reference is written all the same, because the
    // reader expects a handle in this place every time.
    if (format.TextStyle && _document.TextStyles())
        _document.TextStyles()->TryGetValue(format.TextStyle->Name(), style);
    handle(DwgReferenceType::HardPointer, style.get());
}

void DwgObjectWriter::writeCellContentFormat(const TableStyle::ContentFormat &format)
{
    IDwgStreamWriter &w = *_writer;
    w.WriteBitLong(static_cast<int32_t>(format.PropertyOverrideFlags));
    w.WriteBitLong(format.PropertyFlags);
    w.WriteBitLong(format.ValueDataType);
    w.WriteBitLong(format.ValueUnitType);
    // A missing format string goes out as empty text, since the field itself cannot be left out.
    // Reading it back gives an empty string rather than no string.
    w.WriteVariableText(format.ValueFormatString.value_or(std::string()));
    w.WriteBitDouble(format.Rotation);
    w.WriteBitDouble(format.Scale);
    w.WriteBitLong(format.Alignment);
    w.WriteCmColor(format.Color, R2004Pre);
    writeTextStyleOf(format);
    w.WriteBitDouble(format.TextHeight);
}

void DwgObjectWriter::writeBorder(const CellBorder &border)
{
    IDwgStreamWriter &w = *_writer;
    w.WriteBitLong(static_cast<int32_t>(border.PropertyOverrideFlags));
    w.WriteBitLong(static_cast<int32_t>(border.Type));
    w.WriteCmColor(border.Color, R2004Pre);
    w.WriteBitLong(static_cast<int32_t>(border.LineWeight));
    // Border line types are not kept.
    w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0));
    w.WriteBitLong(border.IsInvisible ? 1 : 0);
    w.WriteBitDouble(border.DoubleLineSpacing);
}

void DwgObjectWriter::writeCellStyle(const CellStyle &style)
{
    IDwgStreamWriter &w = *_writer;
    w.WriteBitLong(static_cast<int32_t>(style.Type));
    w.WriteBitShort(style.HasData ? 1 : 0);
    if (!style.HasData)
        return;
    w.WriteBitLong(static_cast<int32_t>(style.PropertyOverrideFlags));
    w.WriteBitLong(static_cast<int32_t>(style.TableCellStylePropertyFlags));
    w.WriteCmColor(style.BackgroundColor, R2004Pre);
    w.WriteBitLong(static_cast<int32_t>(style.ContentLayoutFlags));
    writeCellContentFormat(style);
    w.WriteBitShort(static_cast<int16_t>(style.MarginOverrideFlags));
    // Tests the flags written just above, so the reader comes to the same decision about the six
    // doubles.
    if (static_cast<int32_t>(style.MarginOverrideFlags) & 1) {
        w.WriteBitDouble(style.VerticalMargin);
        w.WriteBitDouble(style.HorizontalMargin);
        w.WriteBitDouble(style.BottomMargin);
        w.WriteBitDouble(style.RightMargin);
        w.WriteBitDouble(style.MarginHorizontalSpacing);
        w.WriteBitDouble(style.MarginVerticalSpacing);
    }
    // The count precedes the borders in the stream, so the applied ones are gathered first. A
    // style with just its top and left borders applied gives the count 2, then edge 1 with its
    // border, then edge 8 with its border.
    std::vector<std::pair<int32_t, const CellBorder *>> applied;
    static const int32_t kEdges[6] = {1, 2, 4, 8, 16, 32};
    const auto borders = Borders(style);
    for (size_t i = 0; i < borders.size(); ++i)
        if (borders[i]->ApplyBorder)
            applied.emplace_back(kEdges[i], borders[i]);
    w.WriteBitLong(static_cast<int32_t>(applied.size()));
    for (const auto &[edge, border] : applied) {
        w.WriteBitLong(edge);
        writeBorder(*border);
    }
}

void DwgObjectWriter::writeCellStyleWithId(const CellStyle &style)
{
    // The id, class and name follow even when writeCellStyle stops early for a style without data,
    // which mirrors readCellStyleWithId.
    writeCellStyle(style);
    IDwgStreamWriter &w = *_writer;
    w.WriteBitLong(style.Id);
    w.WriteBitLong(static_cast<int32_t>(style.StyleClass));
    w.WriteVariableText(style.Name.value_or(std::string()));
}

void DwgObjectWriter::writeBorderStyle(const CellBorder &border)
{
    IDwgStreamWriter &w = *_writer;
    w.WriteBitShort(static_cast<int16_t>(border.LineWeight));
    // Written as a visible bit, the inverse of the member, to match readBorderStyle.
    w.WriteBit(!border.IsInvisible);
    w.WriteCmColor(border.Color, R2004Pre);
}

void DwgObjectWriter::writeRowCellStyle(const CellStyle &style)
{
    IDwgStreamWriter &w = *_writer;
    writeTextStyleOf(style);
    w.WriteBitDouble(style.TextHeight);
    w.WriteBitShort(static_cast<int16_t>(style.CellAlignment));
    w.WriteCmColor(style.TextColor, R2004Pre);
    w.WriteCmColor(style.BackgroundColor, R2004Pre);
    w.WriteBit(style.IsFillColorOn);
    for (const CellBorder *border : {&style.TopBorder, &style.HorizontalInsideBorder, &style.BottomBorder,
                                     &style.LeftBorder, &style.VerticalInsideBorder, &style.RightBorder})
        writeBorderStyle(*border);
    if (_version == document::ACadVersion::AC1021) {
        w.WriteBitLong(style.ValueDataType);
        w.WriteBitLong(style.ValueUnitType);
        w.WriteVariableText(style.ValueFormatString.value_or(std::string()));
    }
}

void DwgObjectWriter::writeTableStyle(const TableStyle &style)
{
    IDwgStreamWriter &w = *_writer;
    if (R2010Plus) {
        w.WriteByte(0);
        w.WriteVariableText(style.Description().value_or(std::string()));
        w.WriteBitLong(0);
        w.WriteBitLong(0);
        w.HandleReference(DwgReferenceType::HardOwnership, uint64_t(0));
        writeCellStyleWithId(style.TableCellStyle());

        // Title, header and data first, then the other styles; none twice.
        const CellStyle *base[3] = {&style.TitleCellStyle(), &style.HeaderCellStyle(), &style.DataCellStyle()};
        // Holds addresses of the elements, not copies, so the entries are good as long as the
        // container behind CellStyles() stays unchanged.
        std::vector<const CellStyle *> others;
        for (const auto &cell : style.CellStyles()) {
            bool isBase = false;
            for (const CellStyle *b : base)
                isBase = isBase || SameName(cell, *b);
            if (!isBase)
                others.push_back(&cell);
        }
        // The three base styles are written in every case, so they count even when the list of
        // cell styles is empty. Two further styles give the count 5 and the indexes 1, 2, 3, 101
        // and 102.
        w.WriteBitLong(static_cast<int32_t>(3 + others.size()));
        // A base style without its data, id or name (as a DXF style of the older form leaves
        // it) is written with them, and without data with all six borders (the older form
        // holds them all): else its properties would be lost and rows could not name it.
        static const char *const kBaseNames[3] = {CellStyle::TitleCellStyleName, CellStyle::HeaderCellStyleName,
                                                  CellStyle::DataCellStyleName};
        int32_t index = 1;
        for (int i = 0; i < 3; ++i) {
            w.WriteBitLong(index);
            // The name is tested for being empty as well as for being absent, because a name read
            // from a DWG file is always set, if perhaps to empty text.
            if (base[i]->HasData && base[i]->Id != 0 && base[i]->Name && !base[i]->Name->empty()) {
                writeCellStyleWithId(*base[i]);
            } else {
                // The style is const here, so the gaps are filled in a copy and the document keeps
                // its own values.
                CellStyle complete = *base[i];
                // Has to run before HasData is set below. A style that has data but lacks an id or
                // name keeps its own choice of applied borders.
                if (!complete.HasData)
                    for (CellBorder *border : {&complete.TopBorder, &complete.RightBorder, &complete.BottomBorder,
                                               &complete.LeftBorder, &complete.VerticalInsideBorder,
                                               &complete.HorizontalInsideBorder})
                        border->ApplyBorder = true;
                complete.HasData = true;
                // The index doubles as the id: a title style with id 0 gets 1, a header 2 and a
                // data style 3. An id other than 0 is left as it is.
                if (complete.Id == 0) complete.Id = index;
                if (!complete.Name || complete.Name->empty()) complete.Name = kBaseNames[i];
                writeCellStyleWithId(complete);
            }
            ++index;
        }
        // The other styles are numbered from 101 up in list order, whatever their ids. The index
        // just marks the list entry; the id is written with the style.
        index = 101;
        for (const CellStyle *cell : others) {
            w.WriteBitLong(index++);
            writeCellStyleWithId(*cell);
        }
        return;
    }

    // The form before R2010 stores flow direction, flags, margins and the two suppress bits, which
    // the branch above does not write. The order and types mirror the second half of
    // readTableStyle.
    w.WriteVariableText(style.Description().value_or(std::string()));
    w.WriteBitShort(static_cast<int16_t>(style.FlowDirection()));
    w.WriteBitShort(style.Flags());
    w.WriteBitDouble(style.HorizontalCellMargin());
    w.WriteBitDouble(style.VerticalCellMargin());
    w.WriteBit(style.SuppressTitle());
    w.WriteBit(style.SuppressHeaderRow());
    // Data, title, header: no name or id goes with a row, so the reader assigns the roles by this
    // order. This form has room for these three styles alone; the table cell style and further
    // cell styles are not written.
    writeRowCellStyle(style.DataCellStyle());
    writeRowCellStyle(style.TitleCellStyle());
    writeRowCellStyle(style.HeaderCellStyle());
}

} // namespace ostrel::dwg
