/*
 * Clears the owner of kept objects that still name this record, then drops the list.
 */
#include "document/dxf_kept_groups.h"

#include "document/cad_object.h"

namespace ostrel::document {

void DxfKeptRecord::ReleaseOwned(const IHandledCadObject &owner)
{
    for (const auto &object : Owned)
        if (object && object->Owner() == &owner) object->SetOwner(nullptr);
    Owned.clear();
}

} // namespace ostrel::document
