#include "dxf/reader/dxf_entity_dispatch.h"
#include "dxf/reader/dxf_entity_readers.h"

#include <algorithm>
#include <array>
#include <string>

#include "entities/arc.h"
#include "entities/attribute.h"
#include "entities/circle.h"
#include "entities/ellipse.h"
#include "entities/entity.h"
#include "entities/face3d.h"
#include "entities/hatch.h"
#include "entities/insert.h"
#include "entities/leader.h"
#include "entities/line.h"
#include "entities/lw_polyline.h"
#include "entities/mesh.h"
#include "entities/mline.h"
#include "entities/modeler_geometry.h"
#include "entities/mtext.h"
#include "entities/ole2_frame.h"
#include "entities/point.h"
#include "entities/polyline.h"
#include "entities/proxy_entity.h"
#include "entities/raster_image.h"
#include "entities/ray.h"
#include "entities/seqend.h"
#include "entities/shape.h"
#include "entities/solid.h"
#include "entities/spline.h"
#include "entities/text_entity.h"
#include "entities/tolerance.h"
#include "entities/underlay.h"
#include "entities/vertex.h"
#include "entities/viewport.h"
#include "entities/wipeout.h"
#include "entities/xline.h"

namespace ostrel::dxf {

namespace {

using Base = DxfSectionReaderBase;
using entities::Entity;

// Kinds whose reader is still to come: their records are skipped with a notice.
constexpr std::shared_ptr<io::CadEntityTemplate> (*kNotRead)() = nullptr;

// Sorted by name for the binary search below.
const EntityDispatchRow kRows[] = {
    {"3DFACE", MakeEntityTemplate<entities::Face3D>, DescriptorOf<entities::Face3D>, Base::ReadEntitySubclassMap},
    {"3DSOLID", kNotRead, DescriptorOf<entities::Solid3D>, Base::ReadEntitySubclassMap},
    {"ACAD_PROXY_ENTITY", kNotRead, DescriptorOf<entities::ProxyEntity>, Base::ReadEntitySubclassMap},
    {"ACAD_TABLE", kNotRead, DescriptorOf<Entity>, Base::ReadEntitySubclassMap},
    {"ARC", MakeEntityTemplate<entities::Arc>, DescriptorOf<entities::Arc>, ReadArc},
    {"ARC_DIMENSION", kNotRead, DescriptorOf<Entity>, Base::ReadEntitySubclassMap},
    {"ATTDEF", NewAttributeDefinitionTemplate, DescriptorOf<entities::AttributeDefinition>, ReadAttributeDefinition},
    {"ATTRIB", NewAttributeTemplate, DescriptorOf<entities::AttributeEntity>, ReadAttributeDefinition},
    {"BODY", kNotRead, DescriptorOf<entities::CadBody>, Base::ReadEntitySubclassMap},
    {"CIRCLE", MakeEntityTemplate<entities::Circle>, DescriptorOf<entities::Circle>, ReadCircle},
    {"DIMENSION", kNotRead, DescriptorOf<Entity>, Base::ReadEntitySubclassMap},
    {"ELLIPSE", MakeEntityTemplate<entities::Ellipse>, DescriptorOf<entities::Ellipse>, Base::ReadEntitySubclassMap},
    {"EXTRUDEDSURFACE", kNotRead, DescriptorOf<entities::ExtrudedSurface>, Base::ReadEntitySubclassMap},
    {"HATCH", kNotRead, DescriptorOf<entities::Hatch>, Base::ReadEntitySubclassMap},
    {"IMAGE", kNotRead, DescriptorOf<entities::RasterImage>, Base::ReadEntitySubclassMap},
    {"INSERT", NewInsertTemplate, DescriptorOf<entities::Insert>, ReadInsert, ReadInsertRecord},
    {"LEADER", NewLeaderTemplate, DescriptorOf<entities::Leader>, ReadLeader},
    {"LINE", MakeEntityTemplate<entities::Line>, DescriptorOf<entities::Line>, Base::ReadEntitySubclassMap},
    {"LOFTEDSURFACE", kNotRead, DescriptorOf<entities::LoftedSurface>, Base::ReadEntitySubclassMap},
    {"LWPOLYLINE", MakeEntityTemplate<entities::LwPolyline>, DescriptorOf<entities::LwPolyline>, ReadLwPolyline},
    {"MESH", kNotRead, DescriptorOf<entities::Mesh>, Base::ReadEntitySubclassMap},
    {"MLINE", kNotRead, DescriptorOf<entities::MLine>, Base::ReadEntitySubclassMap},
    {"MTEXT", NewMTextTemplate, DescriptorOf<entities::MText>, ReadTextEntity},
    {"MULTILEADER", kNotRead, DescriptorOf<Entity>, Base::ReadEntitySubclassMap},
    {"NURBSURFACE", kNotRead, DescriptorOf<entities::NurbSurface>, Base::ReadEntitySubclassMap},
    {"OLE2FRAME", kNotRead, DescriptorOf<entities::Ole2Frame>, Base::ReadEntitySubclassMap},
    {"PDFUNDERLAY", kNotRead, DescriptorOf<entities::PdfUnderlay>, Base::ReadEntitySubclassMap},
    {"PLANESURFACE", kNotRead, DescriptorOf<entities::PlaneSurface>, Base::ReadEntitySubclassMap},
    {"POINT", MakeEntityTemplate<entities::Point>, DescriptorOf<entities::Point>, Base::ReadEntitySubclassMap},
    {"POLYLINE", NewPolylineTemplate, DescriptorOf<Entity>, ReadPolyline, ReadPolylineRecord},
    {"RAY", MakeEntityTemplate<entities::Ray>, DescriptorOf<entities::Ray>, Base::ReadEntitySubclassMap},
    {"REGION", kNotRead, DescriptorOf<entities::Region>, Base::ReadEntitySubclassMap},
    {"REVOLVEDSURFACE", kNotRead, DescriptorOf<entities::RevolvedSurface>, Base::ReadEntitySubclassMap},
    {"SEQEND", MakeEntityTemplate<entities::Seqend>, DescriptorOf<entities::Seqend>, Base::ReadEntitySubclassMap},
    {"SHAPE", NewShapeTemplate, DescriptorOf<entities::Shape>, ReadShape},
    {"SOLID", MakeEntityTemplate<entities::Solid>, DescriptorOf<entities::Solid>, Base::ReadEntitySubclassMap},
    {"SPLINE", NewSplineTemplate, DescriptorOf<entities::Spline>, ReadSpline},
    {"SURFACE", kNotRead, DescriptorOf<entities::Surface>, Base::ReadEntitySubclassMap},
    {"SWEPTSURFACE", kNotRead, DescriptorOf<entities::SweptSurface>, Base::ReadEntitySubclassMap},
    {"TEXT", NewTextTemplate, DescriptorOf<entities::TextEntity>, ReadTextEntity},
    {"TOLERANCE", NewToleranceTemplate, DescriptorOf<entities::Tolerance>, ReadTolerance},
    {"TRACE", MakeEntityTemplate<entities::Solid>, DescriptorOf<entities::Solid>, Base::ReadEntitySubclassMap},
    {"VERTEX", NewVertexTemplate, DescriptorOf<Entity>, ReadVertex},
    {"VIEWPORT", NewViewportTemplate, DescriptorOf<entities::Viewport>, ReadViewport},
    {"WIPEOUT", kNotRead, DescriptorOf<entities::Wipeout>, Base::ReadEntitySubclassMap},
    {"XLINE", MakeEntityTemplate<entities::XLine>, DescriptorOf<entities::XLine>, Base::ReadEntitySubclassMap},
};

bool rowLess(const EntityDispatchRow &row, std::string_view name)
{
    return std::string_view(row.Name) < name;
}

} // namespace

const EntityDispatchRow *FindEntityDispatchRow(std::string_view name)
{
    static const bool sorted = std::is_sorted(std::begin(kRows), std::end(kRows),
                                              [](const EntityDispatchRow &a, const EntityDispatchRow &b) {
                                                  return std::string_view(a.Name) < std::string_view(b.Name);
                                              });
    if (!sorted) throw CadException(ErrorKind::InvalidOperation, "The entity dispatch table is not sorted.");
    auto it = std::lower_bound(std::begin(kRows), std::end(kRows), name, rowLess);
    if (it == std::end(kRows) || std::string_view(it->Name) != name) return nullptr;
    return &*it;
}

std::shared_ptr<io::CadEntityTemplate> DxfSectionReaderBase::readEntity()
{
    currentSubclass.clear();
    std::string name = _reader.ValueAsString();
    const EntityDispatchRow *row = FindEntityDispatchRow(name);
    if (row && row->Record) return row->Record(*this);
    if (row && row->MakeTemplate) {
        std::shared_ptr<io::CadEntityTemplate> tmpl = row->MakeTemplate();
        readEntityCodes(*tmpl, row->Descriptor(), row->Reader);
        if (row->Keep && !row->Keep(*this, *tmpl)) return nullptr;
        return tmpl;
    }

    // A kind without a reader yet, or a name nobody knows.
    document::DxfMap map = document::DxfMap::Create(Entity::DxfDescriptor());
    std::shared_ptr<io::CadEntityTemplate> tmpl;
    std::shared_ptr<document::DxfClass> dxfClass;
    if (!row && _builder.DocumentToBuild().Classes().TryGetByName(name, dxfClass)) {
        notify("Entity not supported read as an UnknownEntity: " + name, io::NotificationType::NotImplemented);
        tmpl = std::make_shared<CadUnknownEntityTemplate>(std::make_shared<entities::UnknownEntity>(dxfClass));
        tmpl->DxfClass = dxfClass;
    } else {
        notify("Entity not supported: " + name, io::NotificationType::NotImplemented);
    }
    _reader.ReadNext();
    while (_reader.Code() != 0) {
        if (tmpl && _builder.Configuration.KeepUnknownEntities) {
            bool isExtendedData = false;
            readCommonEntityCodes(*tmpl, isExtendedData, map);
            if (isExtendedData) continue;
        }
        _reader.ReadNext();
    }
    return tmpl;
}

} // namespace ostrel::dxf
