// The groups of a DXF record of a class the library does not model, kept as read so that a
// file of the same or a later version gets them back.
#pragma once

#include "document/acad_version.h"
#include "document/dxf_value.h"

#include <memory>
#include <vector>

namespace ostrel::document {

class CadObject;
class IHandledCadObject;

// One group. A reference (a handle-valued group) holds the handle as read in `Value` and, once
// the document is built, the object it names in `Target`; it is written with that object's
// handle, or as a null handle when the object is gone.
struct DxfKeptGroup {
    int Code = 0;
    DxfValue Value;
    bool Reference = false;
    std::weak_ptr<CadObject> Target;
};

struct DxfKeptRecord {
    // The record's groups after its common part (its own subclasses, markers included).
    std::vector<DxfKeptGroup> Groups;
    ACadVersion ReadVersion = ACadVersion::Unknown;
    // Objects the record owns (their owner is the record) that no collection of the document
    // holds; they are written with the record. A copy of the record owns none.
    std::vector<std::shared_ptr<CadObject>> Owned;

    // Lets go of the owned objects; one that stays alive elsewhere no longer names `owner`.
    void ReleaseOwned(const IHandledCadObject &owner);

    bool Writable(ACadVersion version) const
    {
        return !Groups.empty() && ReadVersion != ACadVersion::Unknown && version >= ReadVersion;
    }
};

} // namespace ostrel::document
