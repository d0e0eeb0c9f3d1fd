/*
 * Copies an object's name, handle and related data into a record that keeps no reference to the
 * object itself.
 */
#include "io/notification.h"

#include "document/cad_object.h"

namespace ostrel::io {

CadObjectData::CadObjectData(const document::CadObject &object, std::optional<uint64_t> ownerHandle,
                             std::optional<uint64_t> xdictHandle,
                             std::optional<io::EntityData> entityData)
    : objectName_(object.ObjectName()), handle_(object.Handle()), ownerHandle_(ownerHandle),
      xdictHandle_(xdictHandle), entityData_(std::move(entityData))
{
    // Only objects that also implement INamedCadObject get a name; for others name_ stays empty.
    if (auto named = dynamic_cast<const document::INamedCadObject *>(&object)) name_ = named->Name();
}

std::string CadObjectData::ToString() const
{
    return objectName_ + ":" + std::to_string(handle_);
}

} // namespace ostrel::io
