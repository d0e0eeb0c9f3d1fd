// The DXF descriptions of the linked-data chain behind table entities.
#include "document/dxf_descriptors.h"
#include "document/table_content.h"

namespace ostrel::document {

namespace {

using K = DxfValueKind;
using R = DxfReferenceType;
using NGO = NonGraphicalObject;

// Each row gives a property's name, value kind, group codes, reference kind and accessor. Name is
// bound to the NonGraphicalObject members, so group 1 of this subclass reads and sets the
// inherited name.
const PropertyDescriptor kLinkedDataProperties[] = {
    {"Name", K::String, {1}, R::None, Accessor<&NGO::Name, &NGO::SetName>()},
    {"Description", K::String, {300}, R::None,
     Accessor<&LinkedData::Description, &LinkedData::SetDescription>()},
};

// Both rows have an empty code list and an empty accessor: they name the collection and its
// element type, but no member can be reached through them.
const PropertyDescriptor kLinkedTableDataProperties[] = {
    {"Rows", K::Sequence, {}, R::None, {}, "Row"},
    {"Columns", K::Sequence, {}, R::None, {}, "Column"},
};

const PropertyDescriptor kFormattedTableDataProperties[] = {
    {"MergedCellRanges", K::Sequence, {}, R::None, {}, "CellRange"},
    {"CellStyleOverride", K::Other, {}, R::None, {}, "CellStyle"},
};

// Style is tied to group 340 as a handle. StyleOverride can be read and set through its accessor
// but has no code of its own, so a lookup by group code cannot find it.
const PropertyDescriptor kTableContentProperties[] = {
    {"Style", K::NamedObject, {340}, R::Handle,
     Accessor<&TableContent::Style, &TableContent::SetStyle>(), "TableStyle"},
    {"StyleOverride", K::NamedObject, {}, R::None,
     Accessor<&TableContent::StyleOverride, &TableContent::SetStyleOverride>(), "TableStyle"},
};

} // namespace

// Type is stringized for both names: LinkedData gives "LinkedData" and
// "Ostrel.Objects.LinkedData". Base is taken as a function address and not called here, so
// building one descriptor does not build its parent.
#define OSTREL_DESCRIPTOR(Type, DxfName, Marker, Base, Rows)                                   \
    const ClassDescriptor &Type::DxfDescriptor()                                               \
    {                                                                                          \
        static const ClassDescriptor d{#Type, "Ostrel.Objects." #Type, DxfName,                \
                                       DxfSubClass{Marker, false}, &Base, Rows};               \
        return d;                                                                              \
    }

// The chain runs from TableContent through FormattedTableData and LinkedTableData to LinkedData,
// then to NonGraphicalObject. Only TableContent has a DXF name; the other three contribute just a
// subclass marker and rows.
OSTREL_DESCRIPTOR(LinkedData, nullptr, "AcDbLinkedData", NonGraphicalObjectDescriptor,
                  kLinkedDataProperties)
OSTREL_DESCRIPTOR(LinkedTableData, nullptr, "AcDbLinkedTableData", LinkedData::DxfDescriptor,
                  kLinkedTableDataProperties)
OSTREL_DESCRIPTOR(FormattedTableData, nullptr, "AcDbFormattedTableData",
                  LinkedTableData::DxfDescriptor, kFormattedTableDataProperties)
OSTREL_DESCRIPTOR(TableContent, "TABLECONTENT", "AcDbTableContent",
                  FormattedTableData::DxfDescriptor, kTableContentProperties)

#undef OSTREL_DESCRIPTOR

} // namespace ostrel::document
