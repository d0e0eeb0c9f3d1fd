// Letting go of the objects an extended record links to.
#pragma once

#include <cstdint>
#include <vector>

#include "document/cad_dictionary.h"

namespace ostrel::document {

// Gives every object the record links to to `out` and leaves its handle in the entry instead,
// so a link back to the record or to one of its owners no longer keeps them alive.
inline void ReleaseLinks(XRecord &record, std::vector<DxfObject> &out)
{
    for (const auto &entry : record.Entries()) {
        const DxfObject *linked = entry->Value().TryGet<DxfObject>();
        if (!linked) continue;
        DxfObject object = *linked;
        const uint64_t handle = object ? object->Handle() : 0;
        entry->SetValue(DxfValue(handle));
        out.push_back(std::move(object));
    }
}

} // namespace ostrel::document
