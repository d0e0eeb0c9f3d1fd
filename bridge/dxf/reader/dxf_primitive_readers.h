// The readers of lines, points, circles, arcs and light polylines, the kinds that fill most
// drawings. They are inline so that the group loop of their records (ReadEntityCodesOf, made in
// dxf_section_reader_base.cpp) calls them without an indirect call; the dispatch rows point at
// them as at any reader.
#pragma once

#include <string_view>

#include "document/dxf_map.h"
#include "dxf/reader/dxf_entity_readers.h"
#include "dxf/reader/dxf_section_reader_base.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/line.h"
#include "entities/lw_polyline.h"
#include "entities/point.h"
#include "io/templates/cad_entity_template.h"

namespace ostrel::dxf {

namespace primitive_readers {

// The radius a circle keeps when the file gives zero, a negative value or no number.
inline constexpr double kSmallestRadius = 1e-12;
inline constexpr double kDegreesToRadians = 0.017453292519943295;

// The coordinate a group of a point whose X code is xCode gives (X, Y or Z as the code is xCode,
// xCode + 10 or xCode + 20) set in `p`, as the class map sets the point's vector property;
// false for other codes.
inline bool setCoordinate(math::XYZ &p, int code, int xCode, double value)
{
    if (code == xCode) p.X = value;
    else if (code == xCode + 10) p.Y = value;
    else if (code == xCode + 20) p.Z = value;
    else return false;
    return true;
}

// The thickness (39) and normal (210, 220, 230) of a planar entity; false for other codes.
template <class E> bool setThicknessOrNormal(E &entity, int code, IDxfStreamReader &reader)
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

} // namespace primitive_readers

// The points, thickness, normal (and a point's rotation) of lines, points and circles are set
// here directly, as their class maps would; the codes of the common entity codes are left to
// them. Every double code holds a double, whatever the text of its value.
inline bool ReadLine(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map,
                     std::string_view subclass)
{
    using namespace primitive_readers;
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

inline bool ReadPoint(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map,
                      std::string_view subclass)
{
    using namespace primitive_readers;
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

inline bool ReadCircle(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map,
                       std::string_view)
{
    using namespace primitive_readers;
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

inline bool ReadArc(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map,
                    std::string_view subclass)
{
    using namespace primitive_readers;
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

inline bool ReadLwPolyline(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map,
                           std::string_view)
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

} // namespace ostrel::dxf
