// The DXF descriptions of the non-graphical objects.
#include "document/book_color.h"
#include "document/dxf_descriptors.h"

namespace ostrel::document {

namespace {

// One property takes both group codes, 62 for an indexed colour and 420 for a true colour, so
// either form goes through the same getter and setter.
const PropertyDescriptor kBookColorProperties[] = {
    {"Color", DxfValueKind::Color, {62, 420}, DxfReferenceType::None,
     Accessor<&BookColor::GetColor, &BookColor::SetColor>()},
};

} // namespace

const ClassDescriptor &NonGraphicalObjectDescriptor()
{
    // The base is passed as a function address and is not called here, so building this
    // description does not build the base's.
    static const ClassDescriptor d{"NonGraphicalObject", "Ostrel.Objects.NonGraphicalObject",
                                   nullptr, DxfSubClass{nullptr, true}, &CadObjectDescriptor,
                                   {}};
    return d;
}

const ClassDescriptor &BookColorDescriptor()
{
    // Built on the first call, which C++ makes thread-safe, and shared by later calls.
    static const ClassDescriptor d{"BookColor", "Ostrel.Objects.BookColor", "DBCOLOR",
                                   DxfSubClass{"AcDbColor", false}, &NonGraphicalObjectDescriptor,
                                   kBookColorProperties};
    return d;
}

} // namespace ostrel::document
