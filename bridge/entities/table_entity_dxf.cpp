// The DXF description of the table entity. Rows and columns are counted from the content.
#include "entities/dxf_descriptor_rows.h"
#include "entities/table_entity.h"

namespace ostrel::entities {

namespace {

using T = TableEntity;

// Fixes the class argument to T, so a row names just its member; it is undefined again after the
// table.
#define OSTREL_ROW(...) OSTREL_PROPERTY_ROW(T, __VA_ARGS__)

using RowsGetter = const std::vector<T::Row> &(T::*)() const;
using ColumnsGetter = const std::vector<T::Column> &(T::*)() const;

// Rows and Columns are overloaded, so the casts to the getter types pick the const versions. The
// parentheses around CodeList keep the preprocessor from splitting 11, 21, 31 at the commas.
// Entries with empty braces for codes, such as Content, have no DXF group code of their own.
const PropertyDescriptor kTableEntityProperties[] = {
    OSTREL_ROW(Version, K::Int16, {280}, R::None),
    {"TableBlock", K::NamedObject, {343}, R::Handle, Accessor<&T::TableBlock>(), "BlockRecord"},
    OSTREL_ROW(Style, K::NamedObject, {342}, R::Handle, "TableStyle"),
    OSTREL_ROW(HorizontalDirection, K::XYZ, (CodeList{11, 21, 31}), R::None),
    OSTREL_ROW(ValueFlag, K::Int32, {90}, R::None),
    {"Rows", K::Sequence, {91}, R::Count, Accessor<static_cast<RowsGetter>(&T::Rows)>(), "Row"},
    {"Columns", K::Sequence, {92}, R::Count, Accessor<static_cast<ColumnsGetter>(&T::Columns)>(),
     "Column"},
    OSTREL_ROW(OverrideFlag, K::Bool, {93}, R::None),
    OSTREL_ROW(OverrideBorderColor, K::Bool, {94}, R::None),
    OSTREL_ROW(OverrideBorderLineWeight, K::Bool, {95}, R::None),
    OSTREL_ROW(OverrideBorderVisibility, K::Bool, {96}, R::None),
    {"Content", K::Object, {}, R::None, Accessor<&T::Content>(), "TableContent"},
    {"MergedCellRanges", K::Sequence, {}, R::None, {}, "CellRange"},
    {"CellStyleOverride", K::Other, {}, R::None, {}, "CellStyle"},
    {"BreakData", K::Other, {}, R::None, {}, "TableBreakData"},
    {"BreakRowRanges", K::Sequence, {}, R::None, {}, "BreakRowRange"},
    OSTREL_ROW(HasBreadData, K::Bool, {}, R::None),
};

#undef OSTREL_ROW

} // namespace

const ClassDescriptor &TableEntityDescriptor()
{
    // Built on the first call and reused by later ones. The insert's descriptor is passed as a
    // function address, not called here, so building this one does not depend on that one existing
    // yet.
    static const ClassDescriptor d{"TableEntity", "Ostrel.Entities.TableEntity", "ACAD_TABLE",
                                   DxfSubClass{"AcDbTable", false}, &Insert::DxfDescriptor,
                                   kTableEntityProperties};
    return d;
}

// Forwards to the free function, so both ways in yield the same object.
const ClassDescriptor &TableEntity::DxfDescriptor() { return TableEntityDescriptor(); }

} // namespace ostrel::entities
