// The modeler family's writing dispatch: regions, 3D solids and bodies. Surfaces, walls and the
// mechanical entities have no writer; the core reports them as not implemented.
#include "dwg/dwg_object_writer.h"

namespace ostrel::dwg {

namespace {

const entities::ModelerGeometry *WrittenGeometry(const document::CadObject &object)
{
    if (dynamic_cast<const entities::Surface *>(&object))
        return nullptr;
    return dynamic_cast<const entities::ModelerGeometry *>(&object);
}

} // namespace

bool DwgObjectWriter::hasModelerRecordWriter(const document::CadObject &object)
{
    return WrittenGeometry(object) != nullptr;
}

bool DwgObjectWriter::hasDataStorageRecord(const document::CadObject &object) const
{
    if (!R2013Plus)
        return false;
    if (!DataStorageOwners.empty() && DataStorageOwners.count(object.Handle()))
        return true;
    if (!byClass<&hasModelerRecordWriter>(object))
        return false;
    const auto *geometry = WrittenGeometry(object);
    return geometry && geometry->AcisData() && !geometry->AcisData()->empty();
}

bool DwgObjectWriter::writeModelerRecord(document::CadObject &object)
{
    if (!byClass<&hasModelerRecordWriter>(object))
        return false;
    const auto *geometry = WrittenGeometry(object);
    if (!geometry)
        return false;
    if (!writeCommonEntityData(*geometry))
        return true;
    if (auto *solid = dynamic_cast<const entities::Solid3D *>(geometry))
        writeSolid3D(*solid);
    else
        writeModelerGeometry(*geometry);
    registerObject(*geometry);
    return true;
}

} // namespace ostrel::dwg
