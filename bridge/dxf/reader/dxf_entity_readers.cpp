/*
 * Reads the groups of inserts, leaders, shapes, splines, tolerances and viewports, and creates the
 * templates they are read into. A reader is called with one current group: it stores names and
 * handles in the template, appends list values to the entity, and passes the remaining codes to
 * the class map of the entity's subclass. Its result tells the calling loop whether the group was
 * taken. ReadInsertRecord works a level higher, running that loop itself over an insert and then
 * over the attribute and end records behind it.
 */
#include "dxf/reader/dxf_entity_readers.h"

#include <string>

#include "entities/arc.h"
#include "entities/attribute.h"
#include "entities/circle.h"
#include "entities/insert.h"
#include "entities/leader.h"
#include "entities/line.h"
#include "entities/lw_polyline.h"
#include "entities/point.h"
#include "entities/seqend.h"
#include "entities/shape.h"
#include "entities/spline.h"
#include "entities/tolerance.h"
#include "entities/viewport.h"
#include "io/templates/cad_entity_kind_templates.h"
#include "io/templates/cad_insert_template.h"
#include "io/templates/cad_leader_template.h"
#include "io/templates/cad_text_templates.h"
#include "io/templates/cad_viewport_template.h"

namespace ostrel::dxf {

namespace {

using document::DxfMap;

// The last point of a list that a Y or Z group changes; none is an error of the record.
math::XYZ &lastPoint(std::vector<math::XYZ> &points, int code)
{
    // Calling back() on an empty vector is undefined, so a Y or Z without its X becomes an error
    // that readEntity can name.
    if (points.empty())
        throw CadException(ErrorKind::InvalidOperation,
                           "Group " + std::to_string(code) + " comes before the X of its point.");
    return points.back();
}

// X groups start a point, Y and Z groups complete the last one; false for other codes.
bool readPoint(std::vector<math::XYZ> &points, int code, double value, int xCode)
{
    // The Y and Z codes are the X code plus 10 and plus 20. With xCode 11, groups 11 = 1, 21 = 2,
    // 31 = 3 give {1, 2, 3}; without the 31, Z stays 0. The next 11 starts another point.
    if (code == xCode) {
        points.push_back({value, 0, 0});
        return true;
    }
    if (code == xCode + 10) {
        lastPoint(points, code).Y = value;
        return true;
    }
    if (code == xCode + 20) {
        lastPoint(points, code).Z = value;
        return true;
    }
    return false;
}

// Picks the class map by the entity's own marker, so the same helper serves shapes and tolerances.
// Throws when the record's map lacks that marker.
bool assignOwn(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, const DxfMap &map)
{
    return base.tryAssignCurrentValue(*tmpl.CadObject, RequireSubClass(map, tmpl.CadObject->SubclassMarker()));
}

} // namespace

std::shared_ptr<io::CadEntityTemplate> NewInsertTemplate() { return std::make_shared<io::CadInsertTemplate>(); }
std::shared_ptr<io::CadEntityTemplate> NewLeaderTemplate() { return std::make_shared<io::CadLeaderTemplate>(); }
std::shared_ptr<io::CadEntityTemplate> NewShapeTemplate()
{
    return std::make_shared<io::CadShapeTemplate>(std::make_shared<entities::Shape>());
}
std::shared_ptr<io::CadEntityTemplate> NewSplineTemplate() { return std::make_shared<io::CadSplineTemplate>(); }
std::shared_ptr<io::CadEntityTemplate> NewToleranceTemplate() { return std::make_shared<io::CadToleranceTemplate>(); }
std::shared_ptr<io::CadEntityTemplate> NewViewportTemplate() { return std::make_shared<io::CadViewportTemplate>(); }

const document::DxfClassMap &RequireSubClass(const DxfMap &map, std::string_view marker)
{
    // A missing marker is turned into an exception here, so callers can use the reference without
    // a test.
    const document::DxfClassMap *found = map.FindSubClass(marker);
    if (!found)
        throw CadException(ErrorKind::KeyNotFound,
                           "The given key '" + std::string(marker) + "' was not present in the dictionary.");
    return *found;
}

bool ReadShape(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, DxfMap &map, std::string_view)
{
    // The name goes to the template, not to the entity, and never reaches the class map.
    if (base.Reader().Code() == 2) {
        static_cast<io::CadShapeTemplate &>(tmpl).ShapeFileName = base.Reader().ValueAsString();
        return true;
    }
    return assignOwn(base, tmpl, map);
}

bool ReadTolerance(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, DxfMap &map, std::string_view)
{
    if (base.Reader().Code() == 3) {
        static_cast<io::CadToleranceTemplate &>(tmpl).DimensionStyleName = base.Reader().ValueAsString();
        return true;
    }
    return assignOwn(base, tmpl, map);
}

bool ReadViewport(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, DxfMap &map, std::string_view)
{
    auto &reader = base.Reader();
    auto &viewport = static_cast<io::CadViewportTemplate &>(tmpl);
    switch (reader.Code()) {
    // Only the value 1 gives 1; any other, such as 2, is stored as 0.
    case 67: tmpl.EntityMode = reader.ValueAsShort() == 1 ? 1 : 0; return true;
    // Taken without being stored, which keeps it from the class map in the default branch.
    case 68: return true;
    case 69: viewport.ViewportId = reader.ValueAsShort(); return true;
    // The group repeats, and each occurrence adds one handle.
    case 331: viewport.FrozenLayerHandles.Add(reader.ValueAsHandle()); return true;
    case 348: viewport.VisualStyleHandle = reader.ValueAsHandle(); return true;
    default: return base.tryAssignCurrentValue(*tmpl.CadObject, RequireSubClass(map, "AcDbViewport"));
    }
}

bool ReadInsert(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, DxfMap &map, std::string_view)
{
    auto &reader = base.Reader();
    switch (reader.Code()) {
    case 2: static_cast<io::CadInsertTemplate &>(tmpl).BlockName = reader.ValueAsString(); return true;
    // The attributes are found by the names of the records that follow, so the flag in 66 is not
    // needed. 100 is also a common entity code; listing it here means it is reported as taken
    // before the test below is reached.
    case 66:
    case 100: return true;
    default:
        // Returning false hands the group to the common codes and saves a lookup in the class map.
        if (IsCommonEntityCode(reader.Code())) return false;
        return base.tryAssignCurrentValue(*tmpl.CadObject, RequireSubClass(map, "AcDbBlockReference"));
    }
}

// Reads the insert's own groups first, because its handle is needed as the owner of everything
// after it. On return the reader is on the first record that is neither part of the run of ATTRIB
// records nor of the SEQEND records behind it. The owned templates go to AddTemplate here, while
// the insert's own is left to the caller.
std::shared_ptr<io::CadEntityTemplate> ReadInsertRecord(DxfSectionReaderBase &base)
{
    auto &reader = base.Reader();
    auto insert = std::make_shared<io::CadInsertTemplate>();
    base.readEntityCodes(*insert, entities::Insert::DxfDescriptor(), ReadInsert);

    // The attributes and the SEQEND that follow an insert are its own, whatever owner they
    // name (R12 names none, some writers name the insert's block record); without handles they
    // are attached here.
    const uint64_t handle = insert->CadObject->Handle();
    auto adopt = [&](const std::shared_ptr<io::CadEntityTemplate> &owned) {
        owned->OwnerHandle = handle;
        // Handle 0 means the record gave none, so there is nothing to list it by.
        if (owned->CadObject->Handle() != 0) insert->OwnedObjectsHandlers().Add(owned->CadObject->Handle());
        base.AddTemplate(owned);
    };
    auto &target = *insert->Typed();
    // Attributes are taken only as an unbroken run before the SEQEND; another record name ends it.
    while (reader.Code() == 0 && reader.ValueAsString() == "ATTRIB") {
        // These records do not pass through readEntityRecord, so the marker of the one before must
        // be cleared here.
        base.currentSubclass.clear();
        auto attribute = std::make_shared<entities::AttributeEntity>();
        auto tmpl = std::make_shared<io::CadAttributeTemplate>(attribute);
        base.readEntityCodes(*tmpl, entities::AttributeEntity::DxfDescriptor(), ReadAttributeDefinition);
        // With no handle to connect it by later, the attribute is put into the insert directly.
        if (attribute->Handle() == 0) target.Attributes().Add(attribute);
        adopt(tmpl);
    }
    while (reader.Code() == 0 && reader.ValueAsString() == "SEQEND") {
        base.currentSubclass.clear();
        auto seqend = std::make_shared<entities::Seqend>();
        auto tmpl = std::make_shared<io::CadEntityTemplateT<entities::Seqend>>(seqend);
        base.readEntityCodes(*tmpl, entities::Seqend::DxfDescriptor(), DxfSectionReaderBase::ReadEntitySubclassMap);
        // One of two ways to connect it: by handle through the template, or directly when it has
        // none.
        if (seqend->Handle() != 0)
            insert->SeqendHandle = seqend->Handle();
        else
            target.Attributes().SetSeqend(seqend);
        adopt(tmpl);
    }
    return insert;
}

bool ReadSpline(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, DxfMap &map, std::string_view)
{
    auto &reader = base.Reader();
    auto &spline = static_cast<entities::Spline &>(*tmpl.CadObject);
    const int code = reader.Code();
    switch (code) {
    case 10:
    case 20:
    // The code is always one of the three that readPoint knows, so this returns true or throws.
    case 30: return readPoint(spline.ControlPoints(), code, reader.ValueAsDouble(), 10);
    case 11:
    case 21:
    case 31: return readPoint(spline.FitPoints(), code, reader.ValueAsDouble(), 11);
    case 40: spline.Knots().push_back(reader.ValueAsDouble()); return true;
    case 41: spline.Weights().push_back(reader.ValueAsDouble()); return true;
    // The counts of knots, control points and fit points are dropped: the vectors grow by one with
    // each group, so nothing depends on them.
    case 72:
    case 73:
    case 74: return true;
    default: return base.tryAssignCurrentValue(spline, RequireSubClass(map, "AcDbSpline"));
    }
}

bool ReadLeader(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, DxfMap &map, std::string_view)
{
    auto &reader = base.Reader();
    auto &leader = static_cast<io::CadLeaderTemplate &>(tmpl);
    const int code = reader.Code();
    switch (code) {
    case 3: leader.DIMSTYLEName = reader.ValueAsString(); return true;
    case 10:
    case 20:
    // Vertices go straight into the leader, while the style name and the annotation handle wait in
    // the template.
    case 30: return readPoint(leader.Typed()->Vertices(), code, reader.ValueAsDouble(), 10);
    // Taken but not stored, so these two never reach the AcDbLeader map.
    case 75:
    case 76: return true;
    case 340: leader.AnnotationHandle = reader.ValueAsHandle(); return true;
    default: return base.tryAssignCurrentValue(*tmpl.CadObject, RequireSubClass(map, "AcDbLeader"));
    }
}

} // namespace ostrel::dxf
