// The complex family's writing dispatch: viewports, OLE frames, leaders, images, wipeouts,
// underlays, hatches, tables and table styles.
#include "dwg/dwg_object_writer.h"

namespace ostrel::dwg {

// The classes listed here and the branches in writeComplexRecord have to stay in step: that chain
// has no final else, so a class added only here would get its common data and be registered
// without a body of its own.
bool DwgObjectWriter::hasComplexRecordWriter(const document::CadObject &object)
{
    return dynamic_cast<const entities::Viewport *>(&object) || dynamic_cast<const entities::Leader *>(&object) ||
           dynamic_cast<const entities::Ole2Frame *>(&object) || dynamic_cast<const entities::Hatch *>(&object) ||
           dynamic_cast<const entities::CadWipeoutBase *>(&object) ||
           dynamic_cast<const entities::PdfUnderlay *>(&object) ||
           dynamic_cast<const document::TableStyle *>(&object) ||
           dynamic_cast<const entities::TableEntity *>(&object);
}

// False means nothing was written; true means the object was taken, even when the common data call
// declined it and it was left unregistered.
bool DwgObjectWriter::writeComplexRecord(document::CadObject &object)
{
    if (!byClass<&hasComplexRecordWriter>(object))
        return false;
    // A table style is not an entity, so it takes the non-entity common data and returns here;
    // further down, the Entity cast would give null and the answer false.
    if (auto *style = dynamic_cast<const document::TableStyle *>(&object)) {
        if (!writeCommonNonEntityData(*style))
            return true;
        writeTableStyle(*style);
        registerObject(*style);
        return true;
    }
    auto *entity = dynamic_cast<entities::Entity *>(&object);
    if (!entity)
        return false;
    if (!writeCommonEntityData(*entity))
        return true;
    if (auto *x = dynamic_cast<entities::TableEntity *>(entity)) writeTableEntity(*x);
    else if (auto *x = dynamic_cast<const entities::Viewport *>(entity)) writeViewport(*x);
    else if (auto *x = dynamic_cast<const entities::Leader *>(entity)) writeLeader(*x);
    else if (auto *x = dynamic_cast<const entities::Ole2Frame *>(entity)) writeOle2Frame(*x);
    else if (auto *x = dynamic_cast<const entities::Hatch *>(entity)) writeHatch(*x);
    else if (auto *x = dynamic_cast<const entities::CadWipeoutBase *>(entity)) writeCadImage(*x);
    else if (auto *x = dynamic_cast<const entities::PdfUnderlay *>(entity)) writePdfUnderlay(*x);
    registerObject(*entity);
    return true;
}

} // namespace ostrel::dwg
