// The DXF description of the table style; its cell styles are written by the writers.
#include "document/dxf_descriptors.h"
#include "document/table_style.h"

namespace ostrel::document {

namespace {

using K = DxfValueKind;
using R = DxfReferenceType;
using S = TableStyle;

// Passes TableStyle as the class argument, so a row below names just the property, its value kind,
// its group codes and its reference type. The name is undefined again after the table.
#define OSTREL_ROW(...) OSTREL_PROPERTY_ROW(S, __VA_ARGS__)

// Rows with a group code go through OSTREL_ROW. The five cell style rows are spelled out with an
// empty code list, so they name a property and its CellStyle type without tying it to a DXF code.
const PropertyDescriptor kTableStyleProperties[] = {
    OSTREL_ROW(Description, K::String, {3}, R::None),
    OSTREL_ROW(FlowDirection, K::Enum, {70}, R::None, "TableFlowDirectionType"),
    OSTREL_ROW(Flags, K::Int16, {71}, R::None),
    OSTREL_ROW(HorizontalCellMargin, K::Double, {40}, R::None),
    OSTREL_ROW(VerticalCellMargin, K::Double, {41}, R::None),
    OSTREL_ROW(SuppressTitle, K::Bool, {280}, R::None),
    OSTREL_ROW(SuppressHeaderRow, K::Bool, {281}, R::None),
    {"CellStyles", K::Sequence, {}, R::None, {}, "CellStyle"},
    {"TableCellStyle", K::Other, {}, R::None, {}, "CellStyle"},
    {"DataCellStyle", K::Other, {}, R::None, {}, "CellStyle"},
    {"HeaderCellStyle", K::Other, {}, R::None, {}, "CellStyle"},
    {"TitleCellStyle", K::Other, {}, R::None, {}, "CellStyle"},
};

#undef OSTREL_ROW

} // namespace

const ClassDescriptor &TableStyle::DxfDescriptor()
{
    // Built on the first call and shared by later ones, so callers get a reference that stays
    // valid. The base class is linked by address.
    static const ClassDescriptor d{"TableStyle", "Ostrel.Objects.TableStyle", "TABLESTYLE",
                                   DxfSubClass{"AcDbTableStyle", false},
                                   &NonGraphicalObjectDescriptor, kTableStyleProperties};
    return d;
}

} // namespace ostrel::document
