/*
 * Supplies the parts of the class descriptions that are not templates: kind names, the search for
 * a property row, and the description of CadObject at which a chain of Base links ends. The owner
 * is read and written through raw pointers, so these accessors never extend its lifetime.
 */
#include "document/class_descriptor.h"

#include <cstring>

namespace ostrel::document {

// Other gives "Object", while the kind Object gives "CadObject". The final return covers values
// outside the enumeration.
const char *DxfValueKindName(DxfValueKind kind)
{
    switch (kind) {
    case DxfValueKind::Other: return "Object";
    case DxfValueKind::String: return "String";
    case DxfValueKind::Bool: return "Boolean";
    case DxfValueKind::Byte: return "Byte";
    case DxfValueKind::Char: return "Char";
    case DxfValueKind::Int16: return "Int16";
    case DxfValueKind::Int32: return "Int32";
    case DxfValueKind::Int64: return "Int64";
    case DxfValueKind::UInt16: return "UInt16";
    case DxfValueKind::UInt64: return "UInt64";
    case DxfValueKind::Double: return "Double";
    case DxfValueKind::Bytes: return "Byte[]";
    case DxfValueKind::XY: return "XY";
    case DxfValueKind::XYZ: return "XYZ";
    case DxfValueKind::DateTime: return "DateTime";
    case DxfValueKind::TimeSpan: return "TimeSpan";
    case DxfValueKind::Enum: return "Enum";
    case DxfValueKind::Object: return "CadObject";
    case DxfValueKind::NamedObject: return "TableEntry";
    case DxfValueKind::Sequence: return "IEnumerable";
    case DxfValueKind::Color: return "Color";
    case DxfValueKind::Transparency: return "Transparency";
    case DxfValueKind::PaperMargin: return "PaperMargin";
    }
    return "Object";
}

// Searches only the rows this class declares, by exact name; to find inherited properties, follow
// BaseDescriptor.
const PropertyDescriptor *ClassDescriptor::FindProperty(std::string_view name) const
{
    for (const PropertyDescriptor &p : Properties)
        if (name == p.Name) return &p;
    return nullptr;
}

namespace {

// The owner as a non-owning object value (the owner may be the document).
DxfValue getOwner(const CadObject &o)
{
    IHandledCadObject *owner = o.Owner();
    if (!owner) return {};
    // Sharing ownership with an empty pointer gives a value that is not null yet counts no
    // reference, so it must not be used after the owner is destroyed.
    return DxfValue(DxfObject(std::shared_ptr<void>(), owner));
}

void setOwner(CadObject &o, const DxfValue &v)
{
    if (v.Empty()) {
        o.SetOwner(nullptr);
        return;
    }
    o.SetOwner(v.Get<DxfObject>().get());
}

// Owner needs its own functions because the generic adapters handle objects held by shared_ptr,
// not raw pointers.
const PropertyDescriptor kCadObjectProperties[] = {
    {"Handle", DxfValueKind::UInt64, {5}, DxfReferenceType::None,
     Accessor<&CadObject::Handle, &CadObject::SetHandle>()},
    {"Owner", DxfValueKind::Object, {330}, DxfReferenceType::Handle, {&getOwner, &setOwner}},
};

} // namespace

const ClassDescriptor &CadObjectDescriptor()
{
    static const ClassDescriptor d{"CadObject", "Ostrel.CadObject", nullptr, std::nullopt,
                                   nullptr, kCadObjectProperties};
    return d;
}

} // namespace ostrel::document
