/*
 * Stores the handle of an entity in the polyline or insert template that owns it. Only the handle
 * is kept, and the return value tells the caller whether the owner took the object.
 */
#include "io/templates/owner_assignment.h"

#include <typeinfo>

#include "entities/attribute.h"
#include "entities/seqend.h"
#include "entities/vertex.h"
#include "io/templates/cad_insert_template.h"
#include "io/templates/cad_polyline_template.h"

namespace ostrel::io {

bool AssignToSequenceOwner(ICadObjectTemplate &owner, document::CadObject &object)
{
    const bool isSeqend = typeid(object) == typeid(entities::Seqend);
    // An exact type match, so templates derived from CadPolyLineTemplate fail this test, while the
    // insert test below uses dynamic_cast and accepts derived ones.
    if (typeid(owner) == typeid(CadPolyLineTemplate)) {
        auto &polyline = static_cast<CadPolyLineTemplate &>(owner);
        if (dynamic_cast<const entities::Vertex *>(&object)) {
            polyline.OwnedObjectsHandlers().Add(object.Handle());
            return true;
        }
        if (isSeqend) {
            // A later SEQEND replaces the handle of an earlier one.
            polyline.SeqendHandle = object.Handle();
            return true;
        }
        return false;
    }
    if (auto *insert = dynamic_cast<CadInsertTemplate *>(&owner)) {
        if (typeid(object) == typeid(entities::AttributeEntity)) {
            insert->OwnedObjectsHandlers().Add(object.Handle());
            return true;
        }
        if (isSeqend) {
            insert->SeqendHandle = object.Handle();
            return true;
        }
    }
    return false;
}

} // namespace ostrel::io
