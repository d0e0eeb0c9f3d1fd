// The modeler family's reading dispatch: regions, 3D solids, bodies and surfaces, and the
// mechanical and architectural add-on records.
#include "dwg/dwg_object_reader.h"

#include "entities/modeler_geometry.h"

namespace ostrel::dwg {

namespace {

// Creates a new T and wraps it in the geometry template typed for T, then returns it through the
// common base pointer. That lets readModelerGeometry take every such entity through one parameter
// type. T can't be deduced, so callers must name it.
template <class T>
std::shared_ptr<io::CadModelerGeometryTemplate> Geometry()
{
    return NewTemplate<io::CadModelerGeometryTemplateT<T>>(NewEntity<T>());
}

} // namespace

// Compares the name with each literal in turn, exactly and case-sensitively, and returns null when
// none matches.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readModelerRecord(const std::string &name)
{
    // The entity is built only once its name has matched, so a failed comparison allocates
    // nothing.
    if (name == "REGION") return readModelerGeometry(Geometry<entities::Region>());
    // Unlike its neighbours, this record goes to its own routine and is handed no prepared
    // template.
    if (name == "SOLID3D") return readSolid3D();
    if (name == "BODY") return readModelerGeometry(Geometry<entities::CadBody>());
    if (name == "SURFACE") return readModelerGeometry(Geometry<entities::Surface>());
    if (name == "EXTRUDEDSURFACE") return readModelerGeometry(Geometry<entities::ExtrudedSurface>());
    if (name == "LOFTEDSURFACE") return readModelerGeometry(Geometry<entities::LoftedSurface>());
    if (name == "NURBSURFACE") return readModelerGeometry(Geometry<entities::NurbSurface>());
    if (name == "PLANESURFACE") return readModelerGeometry(Geometry<entities::PlaneSurface>());
    if (name == "REVOLVEDSURFACE") return readModelerGeometry(Geometry<entities::RevolvedSurface>());
    if (name == "SWEPTSURFACE") return readModelerGeometry(Geometry<entities::SweptSurface>());
    if (name == "ACMBALLOON") return readAcmBalloon();
    if (name == "ACMPARTLIST") return readAcmPartList();
    if (name == "ACMPARTREF") return readAcmPartRef();
    if (name == "AEC_WALL") return readAecWall();
    if (name == "AEC_WALL_STYLE") return readAecWallStyle();
    if (name == "AEC_CLEANUP_GROUP_DEF") return readAecCleanupGroup();
    if (name == "BINRECORD") return readBinRecord();
    return nullptr;
}

} // namespace ostrel::dwg
