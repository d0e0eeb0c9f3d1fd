/*
 * Turns the record under the reader into an entity template by looking up its DXF name in a
 * constant table of rows. The name goes through a small hash index to its row, and the row picks
 * the path: a reader of the whole record, a group loop made for one reader, or the general loop
 * that calls the row's reader. Control enters at readEntity, which wraps readEntityRecord so that
 * a failure names its record. A name without a row can still be kept as an unknown entity when the
 * document's class list holds it; otherwise its groups are skipped up to the next record.
 */
#include "dxf/reader/dxf_entity_dispatch.h"
#include "dxf/reader/dxf_entity_readers.h"
#include "dxf/reader/dxf_primitive_readers.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <string>

#include "entities/arc.h"
#include "entities/attribute.h"
#include "entities/circle.h"
#include "entities/dimension.h"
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
#include "entities/multileader.h"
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
#include "entities/table_entity.h"
#include "entities/text_entity.h"
#include "entities/tolerance.h"
#include "entities/underlay.h"
#include "entities/unknown_entity.h"
#include "entities/vertex.h"
#include "entities/viewport.h"
#include "entities/wipeout.h"
#include "entities/xline.h"
#include "io/strings.h"
#include "io/templates/cad_entity_kind_templates.h"

namespace ostrel::dxf {

namespace {

using Base = DxfSectionReaderBase;
using entities::Entity;

// In name order.
const EntityDispatchRow kRows[] = {
    {"3DFACE", MakeEntityTemplate<entities::Face3D>, DescriptorOf<entities::Face3D>, Base::ReadEntitySubclassMap},
    {"3DSOLID", NewSolid3DTemplate, DescriptorOf<entities::Solid3D>, ReadSolid3d},
    {"ACAD_PROXY_ENTITY", NewProxyEntityTemplate, DescriptorOf<entities::ProxyEntity>, ReadProxyEntity},
    {"ACAD_TABLE", NewTableEntityTemplate, DescriptorOf<entities::TableEntity>, ReadTableEntity},
    {"ARC", MakeEntityTemplate<entities::Arc>, DescriptorOf<entities::Arc>, ReadArc, nullptr, nullptr, true,
     Base::ReadEntityCodesOf<ReadArc>},
    {"ARC_DIMENSION", NewDimensionTemplate, DescriptorOf<entities::Dimension>, ReadDimension, nullptr, KeepDimension},
    {"ATTDEF", NewAttributeDefinitionTemplate, DescriptorOf<entities::AttributeDefinition>, ReadAttributeDefinition},
    {"ATTRIB", NewAttributeTemplate, DescriptorOf<entities::AttributeEntity>, ReadAttributeDefinition},
    {"BODY", NewModelerTemplate<entities::CadBody>, DescriptorOf<entities::CadBody>, ReadModelerGeometry},
    {"CIRCLE", MakeEntityTemplate<entities::Circle>, DescriptorOf<entities::Circle>, ReadCircle, nullptr, nullptr, true,
     Base::ReadEntityCodesOf<ReadCircle>},
    {"DIMENSION", NewDimensionTemplate, DescriptorOf<entities::Dimension>, ReadDimension, nullptr, KeepDimension},
    {"ELLIPSE", MakeEntityTemplate<entities::Ellipse>, DescriptorOf<entities::Ellipse>, Base::ReadEntitySubclassMap},
    {"EXTRUDEDSURFACE", NewModelerTemplate<entities::ExtrudedSurface>, DescriptorOf<entities::ExtrudedSurface>, ReadSurfaceEntity},
    {"HATCH", NewHatchTemplate, DescriptorOf<entities::Hatch>, ReadHatch},
    {"IMAGE", NewRasterImageTemplate, DescriptorOf<entities::RasterImage>, ReadWipeoutBase},
    {"INSERT", NewInsertTemplate, DescriptorOf<entities::Insert>, ReadInsert, ReadInsertRecord},
    {"LEADER", NewLeaderTemplate, DescriptorOf<entities::Leader>, ReadLeader},
    {"LINE", MakeEntityTemplate<entities::Line>, DescriptorOf<entities::Line>, ReadLine, nullptr, nullptr, true,
     Base::ReadEntityCodesOf<ReadLine>},
    {"LOFTEDSURFACE", NewModelerTemplate<entities::LoftedSurface>, DescriptorOf<entities::LoftedSurface>, ReadSurfaceEntity},
    {"LWPOLYLINE", MakeEntityTemplate<entities::LwPolyline>, DescriptorOf<entities::LwPolyline>, ReadLwPolyline, nullptr, nullptr, true,
     Base::ReadEntityCodesOf<ReadLwPolyline>},
    {"MESH", NewMeshTemplate, DescriptorOf<entities::Mesh>, ReadMesh},
    {"MLINE", NewMLineTemplate, DescriptorOf<entities::MLine>, ReadMLine},
    {"MTEXT", NewMTextTemplate, DescriptorOf<entities::MText>, ReadTextEntity},
    {"MULTILEADER", NewMLeaderTemplate, DescriptorOf<entities::MultiLeader>, ReadMLeader},
    {"NURBSURFACE", NewModelerTemplate<entities::NurbSurface>, DescriptorOf<entities::NurbSurface>, ReadSurfaceEntity},
    {"OLE2FRAME", NewOle2FrameTemplate, DescriptorOf<entities::Ole2Frame>, ReadOle2Frame},
    {"PDFUNDERLAY", NewPdfUnderlayTemplate, DescriptorOf<entities::PdfUnderlay>, ReadUnderlayEntity},
    {"PLANESURFACE", NewModelerTemplate<entities::PlaneSurface>, DescriptorOf<entities::PlaneSurface>, ReadSurfaceEntity},
    {"POINT", MakeEntityTemplate<entities::Point>, DescriptorOf<entities::Point>, ReadPoint, nullptr, nullptr, true,
     Base::ReadEntityCodesOf<ReadPoint>},
    {"POLYLINE", NewPolylineTemplate, DescriptorOf<Entity>, ReadPolyline, ReadPolylineRecord},
    {"RAY", MakeEntityTemplate<entities::Ray>, DescriptorOf<entities::Ray>, Base::ReadEntitySubclassMap},
    {"REGION", NewModelerTemplate<entities::Region>, DescriptorOf<entities::Region>, ReadModelerGeometry},
    {"REVOLVEDSURFACE", NewModelerTemplate<entities::RevolvedSurface>, DescriptorOf<entities::RevolvedSurface>, ReadSurfaceEntity},
    {"SEQEND", MakeEntityTemplate<entities::Seqend>, DescriptorOf<entities::Seqend>, Base::ReadEntitySubclassMap},
    {"SHAPE", NewShapeTemplate, DescriptorOf<entities::Shape>, ReadShape},
    {"SOLID", MakeEntityTemplate<entities::Solid>, DescriptorOf<entities::Solid>, Base::ReadEntitySubclassMap},
    {"SPLINE", NewSplineTemplate, DescriptorOf<entities::Spline>, ReadSpline},
    {"SURFACE", NewModelerTemplate<entities::Surface>, DescriptorOf<entities::Surface>, ReadSurfaceEntity},
    {"SWEPTSURFACE", NewModelerTemplate<entities::SweptSurface>, DescriptorOf<entities::SweptSurface>, ReadSurfaceEntity},
    {"TEXT", NewTextTemplate, DescriptorOf<entities::TextEntity>, ReadTextEntity},
    {"TOLERANCE", NewToleranceTemplate, DescriptorOf<entities::Tolerance>, ReadTolerance},
    {"TRACE", MakeEntityTemplate<entities::Trace>, DescriptorOf<entities::Solid>, Base::ReadEntitySubclassMap},
    {"VERTEX", NewVertexTemplate, DescriptorOf<Entity>, ReadVertex},
    {"VIEWPORT", NewViewportTemplate, DescriptorOf<entities::Viewport>, ReadViewport},
    {"WIPEOUT", NewWipeoutTemplate, DescriptorOf<entities::Wipeout>, ReadWipeoutBase},
    {"XLINE", MakeEntityTemplate<entities::XLine>, DescriptorOf<entities::XLine>, Base::ReadEntitySubclassMap},
};

// The rows by a hash of the name, with linear probing: a slot holds a row's position plus one,
// or 0 when free.
class NameIndex {
public:
    // Enters the rows in table order; a row whose slot is taken moves to the next free one,
    // wrapping from 255 to 0. Find walks the same way, so the two must keep the same hash and
    // step.
    NameIndex()
    {
        // Fewer than 128 rows leaves free slots, and a free slot is what ends the probing here and
        // in Find. It also keeps row + 1 within the uint8_t of a slot.
        static_assert(std::size(kRows) < kSlots / 2, "the name index is too small for the table");
        for (size_t row = 0; row < std::size(kRows); ++row) {
            size_t slot = hash(kRows[row].Name);
            while (slots_[slot]) slot = (slot + 1) & (kSlots - 1);
            slots_[slot] = uint8_t(row + 1);
        }
    }
    // A free slot proves the name absent, because rows are never removed from the index. The whole
    // name is compared at each taken slot, since different names can share a hash. The result
    // points into kRows and so stays valid.
    const EntityDispatchRow *Find(std::string_view name) const
    {
        for (size_t slot = hash(name); slots_[slot]; slot = (slot + 1) & (kSlots - 1)) {
            const EntityDispatchRow &row = kRows[slots_[slot] - 1];
            if (row.Name == name) return &row;
        }
        return nullptr;
    }

private:
    // Must stay a power of two: masking with kSlots - 1 takes the place of a modulo in the hash
    // and in the probing.
    static constexpr size_t kSlots = 256;
    static size_t hash(std::string_view name)
    {
        // An empty name has no characters to index. No row has an empty name, so Find still ends
        // in null.
        if (name.empty()) return 0;
        const size_t n = name.size();
        // Mixes the length with the first, middle and last characters, so the cost does not grow
        // with the name. ARC gives 3 * 31 + 65 * 7 + 82 * 3 + 67 = 861, and 861 & 255 is slot 93.
        return (n * 31 + uint8_t(name[0]) * 7 + uint8_t(name[n / 2]) * 3 + uint8_t(name[n - 1])) & (kSlots - 1);
    }
    uint8_t slots_[kSlots] = {};
};

} // namespace

const EntityDispatchRow *FindEntityDispatchRow(std::string_view name)
{
    // Built on the first call and only read afterwards; the language runs this construction once
    // even if several threads arrive together.
    static const NameIndex index;
    return index.Find(name);
}

// Expects the reader on the 0 group with the record's name. A null result is not a failure: it
// means the record gave no entity to keep.
std::shared_ptr<io::CadEntityTemplate> DxfSectionReaderBase::readEntity()
{
    // A short copy (names fit in the string itself): the failure names the record it came from.
    const std::string name = _reader.ValueAsString();
    // Only a CadException gets the record's name added; other exceptions pass through unchanged.
    try {
        return readEntityRecord();
    } catch (const CadException &) {
        rethrowNaming("a " + name + " entity", 0);
    }
}

std::shared_ptr<io::CadEntityTemplate> DxfSectionReaderBase::readEntityRecord()
{
    // Drops the marker left by the previous record, so that this one starts outside any subclass.
    currentSubclass.clear();
    // Valid until the next group is read, which happens only once the row is chosen.
    const std::string &name = _reader.ValueAsString();
    const EntityDispatchRow *row = lastRow_;
    // Runs of the same kind are common in drawings, so the last row is tried before the index. A
    // failed lookup stores null, and the next record then searches again.
    if (!row || row->Name != name) row = lastRow_ = FindEntityDispatchRow(name);
    // Tested before the factory because INSERT and POLYLINE have both; their record readers create
    // the template and also take the records that follow.
    if (row && row->Record) return row->Record(*this);
    if (row && row->MakeTemplate) {
        std::shared_ptr<io::CadEntityTemplate> tmpl = row->MakeTemplate();
        // A row's own loop wins over the general one: ARC goes through Loop, while TEXT has none
        // and passes its Reader to readEntityCodes.
        if (row->Loop) row->Loop(*this, *tmpl, row->Descriptor());
        else readEntityCodes(*tmpl, row->Descriptor(), row->Reader, row->LeavesCommonCodes);
        // Can only be decided once all groups are read. A rejected record is already consumed, so
        // reading goes on with the next one.
        if (row->Keep && !row->Keep(*this, *tmpl)) return nullptr;
        return tmpl;
    }

    // A kind without a reader yet, or a name nobody knows.
    const document::DxfMap &map = recordMapOf(Entity::DxfDescriptor()).Map;
    std::shared_ptr<io::CadEntityTemplate> tmpl;
    std::shared_ptr<document::DxfClass> dxfClass;
    // The class list is asked only for names outside the table; a row without a factory takes the
    // plain notice below. When no class matches, tmpl stays null and the loop merely skips groups.
    if (!row && _builder.DocumentToBuild().Classes().TryGetByName(name, dxfClass)) {
        notify("Entity not supported read as an UnknownEntity: " + name, io::NotificationType::NotImplemented);
        tmpl = std::make_shared<io::CadUnknownEntityTemplate>(std::make_shared<entities::UnknownEntity>(dxfClass));
        tmpl->DxfClass = dxfClass;
    } else {
        notify("Entity not supported: " + name, io::NotificationType::NotImplemented);
    }
    // Leaves the 0 group, without which the loop below would end at once. The name reference must
    // not be used from here on, which is why both notices come earlier.
    _reader.ReadNext();
    // After the common part (a marker other than AcDbEntity starts the kind's own groups),
    // a kept entity keeps its groups as read, so the writer can give them back.
    auto *unknown = tmpl ? static_cast<entities::UnknownEntity *>(tmpl->CadObject.get()) : nullptr;
    if (unknown) {
        // The document may have no header yet, and the version then stays Unknown.
        const auto header = _builder.DocumentToBuild().Header();
        unknown->Kept.ReadVersion = header ? header->Version() : document::ACadVersion::Unknown;
    }
    // Turns true at the first marker other than AcDbEntity and stays true. That marker is itself
    // kept, as the test below follows at once.
    bool own = false;
    while (_reader.Code() != 0) {
        // Without a template, or with keeping switched off, the groups are passed over unread; the
        // template is still returned in the second case.
        if (tmpl && _builder.Configuration.KeepUnknownEntities) {
            const int code = _reader.Code();
            if (code == 100 && !io::EqualsIgnoreCase(_reader.ValueAsString(), "AcDbEntity")) own = true;
            // Codes from 1000 up are extended data and go to the common reader even after the
            // kind's own groups have begun.
            if (own && code < 1000) {
                keepGroup(unknown->Kept);
                _reader.ReadNext();
                continue;
            }
            bool isExtendedData = false;
            readCommonEntityCodes(*tmpl, isExtendedData, map);
            // Extended data leaves the reader on a group not yet looked at, so another ReadNext
            // would lose it.
            if (isExtendedData) continue;
        }
        _reader.ReadNext();
    }
    return tmpl;
}

} // namespace ostrel::dxf
