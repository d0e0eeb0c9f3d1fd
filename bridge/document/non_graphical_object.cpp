#include "document/non_graphical_object.h"

namespace ostrel::document {

NonGraphicalObject::NonGraphicalObject(const NonGraphicalObject &other)
    : CadObject(other), INamedCadObject(), name_(other.name_)
{
}

void NonGraphicalObject::SetName(const std::string &name)
{
    if (OnNameChanged.HasHandlers()) {
        OnNameChangedArgs e(name_, name);
        OnNameChanged.Raise(e);
    }
    name_ = name;
}

std::string NonGraphicalObject::ToString() const
{
    if (name_.empty()) return CadObject::ToString();
    return ObjectName() + ":" + name_ + ":" + std::to_string(Handle());
}

} // namespace ostrel::document
