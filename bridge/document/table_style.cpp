/*
 * Implements deep copying of cell content formats and builds the four stock cell styles. Copying a
 * format clones its text style, so two formats never share one through a copy. Cell styles inherit
 * this behaviour, and with it the copy of a whole table style.
 */
#include "document/table_style.h"

namespace ostrel::document {

// A null text style stays null in the copy; otherwise a clone is taken.
TableStyle::ContentFormat::ContentFormat(const ContentFormat &other)
    : TextStyle(other.TextStyle ? CloneTyped(*other.TextStyle) : nullptr),
      ValueFormatString(other.ValueFormatString), Rotation(other.Rotation), Scale(other.Scale),
      TextHeight(other.TextHeight), Alignment(other.Alignment),
      PropertyFlags(other.PropertyFlags), PropertyOverrideFlags(other.PropertyOverrideFlags),
      ValueDataType(other.ValueDataType), ValueUnitType(other.ValueUnitType),
      HasData(other.HasData), Color(other.Color)
{
}

TableStyle::ContentFormat &TableStyle::ContentFormat::operator=(const ContentFormat &other)
{
    if (this != &other) {
        // The copy is completed before any member changes, so if cloning throws, the target keeps
        // its old values.
        ContentFormat copy(other);
        TextStyle = std::move(copy.TextStyle);
        ValueFormatString = std::move(copy.ValueFormatString);
        Rotation = copy.Rotation;
        Scale = copy.Scale;
        TextHeight = copy.TextHeight;
        Alignment = copy.Alignment;
        PropertyFlags = copy.PropertyFlags;
        PropertyOverrideFlags = copy.PropertyOverrideFlags;
        ValueDataType = copy.ValueDataType;
        ValueUnitType = copy.ValueUnitType;
        HasData = copy.HasData;
        Color = copy.Color;
    }
    return *this;
}

std::string TableStyle::CellStyle::ToString() const
{
    // A style with id 3 and the name "_DATA" gives "3|_DATA"; without a name the result is "3|".
    return std::to_string(Id) + "|" + Name.value_or("");
}

namespace {

// Sets only what differs between the stock styles, plus HasData. Margins, borders and colors keep
// the defaults of the struct. The callers use the ids 1 to 4 for title, header, data and table, so
// the ids stay distinct.
TableStyle::CellStyle defaultCellStyle(const char *name, TableStyle::CellStyleClass styleClass,
                                       int32_t id)
{
    TableStyle::CellStyle style;
    style.Name = name;
    style.StyleClass = styleClass;
    style.Id = id;
    style.HasData = true;
    return style;
}

} // namespace

TableStyle::CellStyle TableStyle::DefaultTitleCellStyle()
{
    return defaultCellStyle(CellStyle::TitleCellStyleName, CellStyleClass::Data, 1);
}

TableStyle::CellStyle TableStyle::DefaultHeaderCellStyle()
{
    return defaultCellStyle(CellStyle::HeaderCellStyleName, CellStyleClass::Data, 2);
}

TableStyle::CellStyle TableStyle::DefaultDataCellStyle()
{
    return defaultCellStyle(CellStyle::DataCellStyleName, CellStyleClass::Label, 3);
}

TableStyle::CellStyle TableStyle::DefaultTableCellStyle()
{
    return defaultCellStyle(CellStyle::TableCellStyleName, CellStyleClass::Label, 4);
}

TableStyle::TableStyle() = default;

TableStyle::TableStyle(const std::string &name) { initName(name); }

} // namespace ostrel::document
