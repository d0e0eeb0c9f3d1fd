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

// The radius a circle keeps when the file gives zero, a negative value or no number.
constexpr double kSmallestRadius = 1e-12;
constexpr double kDegreesToRadians = 0.017453292519943295;

// The last point of a list that a Y or Z group changes; none is an error of the record.
math::XYZ &lastPoint(std::vector<math::XYZ> &points, int code)
{
    if (points.empty())
        throw CadException(ErrorKind::InvalidOperation,
                           "Group " + std::to_string(code) + " comes before the X of its point.");
    return points.back();
}

// X groups start a point, Y and Z groups complete the last one; false for other codes.
bool readPoint(std::vector<math::XYZ> &points, int code, double value, int xCode)
{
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

// The coordinate a group of a point whose X code is xCode gives (X, Y or Z as the code is xCode,
// xCode + 10 or xCode + 20) set in `p`, as the class map sets the point's vector property;
// false for other codes.
bool setCoordinate(math::XYZ &p, int code, int xCode, double value)
{
    if (code == xCode) p.X = value;
    else if (code == xCode + 10) p.Y = value;
    else if (code == xCode + 20) p.Z = value;
    else return false;
    return true;
}

// The thickness (39) and normal (210, 220, 230) of a planar entity; false for other codes.
template <class E>
bool setThicknessOrNormal(E &entity, int code, IDxfStreamReader &reader)
{
    if (code == 39) {
        entity.SetThickness(reader.ValueAsDouble());
        return true;
    }
    if (code < 210 || code > 230) return false;
    math::XYZ n = entity.Normal();
    if (!setCoordinate(n, code, 210, reader.ValueAsDouble())) return false;
    entity.SetNormal(n);
    return true;
}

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
    const document::DxfClassMap *found = map.FindSubClass(marker);
    if (!found)
        throw CadException(ErrorKind::KeyNotFound,
                           "The given key '" + std::string(marker) + "' was not present in the dictionary.");
    return *found;
}

// The points, thickness, normal (and a point's rotation) of lines, points and circles are set
// here directly, as their class maps would; the codes of the common entity codes are left to
// them. Every double code holds a double, whatever the text of its value.
bool ReadLine(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, DxfMap &map, std::string_view subclass)
{
    auto &reader = base.Reader();
    auto &line = static_cast<entities::Line &>(*tmpl.CadObject);
    const int code = reader.Code();
    if (code >= 10 && code <= 31) {
        // 10, 20, 30 the start point; 11, 21, 31 the end point.
        if (code % 10 == 0) {
            math::XYZ p = line.StartPoint();
            setCoordinate(p, code, 10, reader.ValueAsDouble());
            line.SetStartPoint(p);
            return true;
        }
        if (code % 10 == 1) {
            math::XYZ p = line.EndPoint();
            setCoordinate(p, code, 11, reader.ValueAsDouble());
            line.SetEndPoint(p);
            return true;
        }
    } else if (setThicknessOrNormal(line, code, reader)) {
        return true;
    }
    if (IsCommonEntityCode(code)) return false;
    return base.readEntitySubclassMap(tmpl, map, subclass);
}

bool ReadPoint(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, DxfMap &map, std::string_view subclass)
{
    auto &reader = base.Reader();
    auto &point = static_cast<entities::Point &>(*tmpl.CadObject);
    const int code = reader.Code();
    if (code >= 10 && code <= 30) {
        math::XYZ p = point.Location();
        if (setCoordinate(p, code, 10, reader.ValueAsDouble())) {
            point.SetLocation(p);
            return true;
        }
    } else if (code == 50) {
        point.SetRotation(reader.ValueAsDouble() * kDegreesToRadians);
        return true;
    } else if (setThicknessOrNormal(point, code, reader)) {
        return true;
    }
    if (IsCommonEntityCode(code)) return false;
    return base.readEntitySubclassMap(tmpl, map, subclass);
}

bool ReadCircle(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, DxfMap &map, std::string_view)
{
    auto &reader = base.Reader();
    auto &circle = static_cast<entities::Circle &>(*tmpl.CadObject);
    const int code = reader.Code();
    if (code == 40) {
        double radius = reader.ValueAsDouble();
        circle.SetRadius(radius > 0 ? radius : kSmallestRadius);
        return true;
    }
    if (code >= 10 && code <= 30) {
        math::XYZ p = circle.Center();
        if (setCoordinate(p, code, 10, reader.ValueAsDouble())) {
            circle.SetCenter(p);
            return true;
        }
    } else if (setThicknessOrNormal(circle, code, reader)) {
        return true;
    }
    if (IsCommonEntityCode(code)) return false;
    return base.tryAssignCurrentValue(circle, RequireSubClass(map, "AcDbCircle"));
}

bool ReadArc(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, DxfMap &map, std::string_view subclass)
{
    auto &reader = base.Reader();
    const int code = reader.Code();
    if (IsCommonEntityCode(code)) return false;
    // The AcDbArc map holds the two angles alone; they are given in degrees.
    if (code != 50 && code != 51) return ReadCircle(base, tmpl, map, subclass);
    if (reader.GroupCodeValue() == document::GroupCodeValueType::Double) {
        auto &arc = static_cast<entities::Arc &>(*tmpl.CadObject);
        const double angle = reader.ValueAsDouble() * kDegreesToRadians;
        if (code == 50) arc.SetStartAngle(angle);
        else arc.SetEndAngle(angle);
        return true;
    }
    if (base.tryAssignCurrentValue(*tmpl.CadObject, RequireSubClass(map, "AcDbArc"))) return true;
    return ReadCircle(base, tmpl, map, subclass);
}

bool ReadShape(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, DxfMap &map, std::string_view)
{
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
    case 67: tmpl.EntityMode = reader.ValueAsShort() == 1 ? 1 : 0; return true;
    case 68: return true;
    case 69: viewport.ViewportId = reader.ValueAsShort(); return true;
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
    case 66:
    case 100: return true;
    default:
        if (IsCommonEntityCode(reader.Code())) return false;
        return base.tryAssignCurrentValue(*tmpl.CadObject, RequireSubClass(map, "AcDbBlockReference"));
    }
}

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
        if (owned->CadObject->Handle() != 0) insert->OwnedObjectsHandlers().Add(owned->CadObject->Handle());
        base.Builder().AddTemplate(owned);
    };
    auto &target = *insert->Typed();
    while (reader.Code() == 0 && reader.ValueAsString() == "ATTRIB") {
        base.currentSubclass.clear();
        auto attribute = std::make_shared<entities::AttributeEntity>();
        auto tmpl = std::make_shared<io::CadAttributeTemplate>(attribute);
        base.readEntityCodes(*tmpl, entities::AttributeEntity::DxfDescriptor(), ReadAttributeDefinition);
        if (attribute->Handle() == 0) target.Attributes().Add(attribute);
        adopt(tmpl);
    }
    while (reader.Code() == 0 && reader.ValueAsString() == "SEQEND") {
        base.currentSubclass.clear();
        auto seqend = std::make_shared<entities::Seqend>();
        auto tmpl = std::make_shared<io::CadEntityTemplateT<entities::Seqend>>(seqend);
        base.readEntityCodes(*tmpl, entities::Seqend::DxfDescriptor(), DxfSectionReaderBase::ReadEntitySubclassMap);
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
    case 30: return readPoint(spline.ControlPoints(), code, reader.ValueAsDouble(), 10);
    case 11:
    case 21:
    case 31: return readPoint(spline.FitPoints(), code, reader.ValueAsDouble(), 11);
    case 40: spline.Knots().push_back(reader.ValueAsDouble()); return true;
    case 41: spline.Weights().push_back(reader.ValueAsDouble()); return true;
    case 72:
    case 73:
    case 74: return true;
    default: return base.tryAssignCurrentValue(spline, RequireSubClass(map, "AcDbSpline"));
    }
}

bool ReadLwPolyline(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, DxfMap &map, std::string_view)
{
    auto &reader = base.Reader();
    auto &polyline = static_cast<entities::LwPolyline &>(*tmpl.CadObject);
    auto &vertices = polyline.Vertices();
    entities::LwPolyline::Vertex *last = vertices.empty() ? nullptr : &vertices.back();
    switch (reader.Code()) {
    case 10: vertices.emplace_back(reader.ValueAsDouble(), 0.0); return true;
    case 20:
        if (last) last->SetLocation({last->Location().X, reader.ValueAsDouble()});
        return true;
    case 40:
        if (last) last->SetStartWidth(reader.ValueAsDouble());
        return true;
    case 41:
        if (last) last->SetEndWidth(reader.ValueAsDouble());
        return true;
    case 42:
        if (last) last->SetBulge(reader.ValueAsDouble());
        return true;
    case 50:
        if (last) last->SetCurveTangent(reader.ValueAsDouble());
        return true;
    case 91:
        if (last) last->SetId(reader.ValueAsInt());
        return true;
    case 66:
    case 90: return true;
    default:
        if (IsCommonEntityCode(reader.Code())) return false;
        return base.tryAssignCurrentValue(polyline, RequireSubClass(map, "AcDbPolyline"));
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
    case 30: return readPoint(leader.Typed()->Vertices(), code, reader.ValueAsDouble(), 10);
    case 75:
    case 76: return true;
    case 340: leader.AnnotationHandle = reader.ValueAsHandle(); return true;
    default: return base.tryAssignCurrentValue(*tmpl.CadObject, RequireSubClass(map, "AcDbLeader"));
    }
}

} // namespace ostrel::dxf
