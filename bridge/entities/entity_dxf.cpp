// The DXF descriptions of the entities, in declaration order. Rows without an accessor are
// bound when their class's members exist.
#include "entities/dxf_descriptors.h"
#include "entities/entity.h"
#include "entities/line.h"
#include "entities/spline.h"
#include "entities/point.h"
#include "entities/ray.h"
#include "entities/seqend.h"
#include "entities/xline.h"

namespace ostrel::entities {

using document::Accessor;
using document::ClassDescriptor;
using document::DxfSubClass;
using document::PropertyDescriptor;
using K = document::DxfValueKind;
using R = document::DxfReferenceType;

namespace {

const PropertyDescriptor kEntityProperties[] = {
    {"BookColor", K::NamedObject, {430}, R::Name,
     Accessor<&Entity::GetBookColor, &Entity::SetBookColor>(), "BookColor"},
    {"Color", K::Color, {62, 420}, R::None, Accessor<&Entity::GetColor, &Entity::SetColor>()},
    {"IsInvisible", K::Bool, {60}, R::None,
     Accessor<&Entity::IsInvisible, &Entity::SetIsInvisible>()},
    {"Layer", K::NamedObject, {8}, R::Name, Accessor<&Entity::GetLayer, &Entity::SetLayer>(),
     "Layer"},
    {"LineType", K::NamedObject, {6}, R::Name,
     Accessor<&Entity::GetLineType, &Entity::SetLineType>(), "LineType"},
    {"LineTypeScale", K::Double, {48}, R::None,
     Accessor<&Entity::LineTypeScale, &Entity::SetLineTypeScale>()},
    {"LineWeight", K::Enum, {370}, R::None,
     Accessor<&Entity::LineWeight, &Entity::SetLineWeight>(), "LineWeightType"},
    {"Material", K::Object, {347}, R::Handle,
     Accessor<&Entity::GetMaterial, &Entity::SetMaterial>(), "Material"},
    {"Transparency", K::Transparency, {440}, R::None,
     Accessor<&Entity::GetTransparency, &Entity::SetTransparency>()},
};

const PropertyDescriptor kLineProperties[] = {
    {"EndPoint", K::XYZ, {11, 21, 31}, R::None, Accessor<&Line::EndPoint, &Line::SetEndPoint>()},
    {"Normal", K::XYZ, {210, 220, 230}, R::None, Accessor<&Line::Normal, &Line::SetNormal>()},
    {"StartPoint", K::XYZ, {10, 20, 30}, R::None,
     Accessor<&Line::StartPoint, &Line::SetStartPoint>()},
    {"Thickness", K::Double, {39}, R::None, Accessor<&Line::Thickness, &Line::SetThickness>()},
};

const PropertyDescriptor kPointProperties[] = {
    {"Location", K::XYZ, {10, 20, 30}, R::None, Accessor<&Point::Location, &Point::SetLocation>()},
    {"Normal", K::XYZ, {210, 220, 230}, R::None, Accessor<&Point::Normal, &Point::SetNormal>()},
    {"Thickness", K::Double, {39}, R::None, Accessor<&Point::Thickness, &Point::SetThickness>()},
    {"Rotation", K::Double, {50}, R::IsAngle, Accessor<&Point::Rotation, &Point::SetRotation>()},
};

const PropertyDescriptor kRayProperties[] = {
    {"StartPoint", K::XYZ, {10, 20, 30}, R::None,
     Accessor<&Ray::StartPoint, &Ray::SetStartPoint>()},
    {"Direction", K::XYZ, {11, 21, 31}, R::None, Accessor<&Ray::Direction, &Ray::SetDirection>()},
};

const PropertyDescriptor kXLineProperties[] = {
    {"FirstPoint", K::XYZ, {10, 20, 30}, R::None,
     Accessor<&XLine::FirstPoint, &XLine::SetFirstPoint>()},
    {"Direction", K::XYZ, {11, 21, 31}, R::None,
     Accessor<&XLine::Direction, &XLine::SetDirection>()},
};

const PropertyDescriptor kVertexProperties[] = {
    {"Location", K::XYZ, {10, 20, 30}},
    {"StartWidth", K::Double, {40}, R::Optional},
    {"EndWidth", K::Double, {41}, R::Optional},
    {"Bulge", K::Double, {42}, R::Optional},
    {"CurveTangent", K::Double, {50}, R::IsAngle},
    {"Flags", K::Enum, {70}, R::None, {}, "VertexFlags"},
    {"Id", K::Int32, {91}, R::Ignored},
};

const PropertyDescriptor kVertexFaceRecordProperties[] = {
    {"Index1", K::Int16, {71}},
    {"Index2", K::Int16, {72}},
    {"Index3", K::Int16, {73}},
    {"Index4", K::Int16, {74}},
};

// Spline lists are read through their const getters.
template <class T>
using ListGetter = const std::vector<T> &(Spline::*)() const;

const PropertyDescriptor kSplineProperties[] = {
    {"KnotParametrization", K::Enum, {}, R::None,
     Accessor<&Spline::GetKnotParametrization, &Spline::SetKnotParametrization>(),
     "KnotParametrization"},
    {"Degree", K::Int32, {71}, R::None, Accessor<&Spline::Degree, &Spline::SetDegree>()},
    {"ControlPoints", K::Sequence, {73}, R::Count,
     Accessor<static_cast<ListGetter<math::XYZ>>(&Spline::ControlPoints)>(), "XYZ", {10, 20, 30}},
    {"FitPoints", K::Sequence, {74}, R::Count,
     Accessor<static_cast<ListGetter<math::XYZ>>(&Spline::FitPoints)>(), "XYZ", {11, 21, 31}},
    {"Knots", K::Sequence, {72}, R::Count,
     Accessor<static_cast<ListGetter<double>>(&Spline::Knots)>(), "Double", {40}},
    {"Weights", K::Sequence, {}, R::None,
     Accessor<static_cast<ListGetter<double>>(&Spline::Weights)>(), "Double", {41}},
    {"ControlPointTolerance", K::Double, {43}, R::None,
     Accessor<&Spline::ControlPointTolerance, &Spline::SetControlPointTolerance>()},
    {"FitTolerance", K::Double, {44}, R::None,
     Accessor<&Spline::FitTolerance, &Spline::SetFitTolerance>()},
    {"KnotTolerance", K::Double, {42}, R::None,
     Accessor<&Spline::KnotTolerance, &Spline::SetKnotTolerance>()},
    {"Flags", K::Enum, {70}, R::None, Accessor<&Spline::Flags, &Spline::SetFlags>(),
     "SplineFlags"},
    {"Flags1", K::Enum, {}, R::None, Accessor<&Spline::Flags1, &Spline::SetFlags1>(),
     "SplineFlags1"},
    {"EndTangent", K::XYZ, {13, 23, 33}, R::None,
     Accessor<&Spline::EndTangent, &Spline::SetEndTangent>()},
    {"Normal", K::XYZ, {210, 220, 230}, R::None, Accessor<&Spline::Normal, &Spline::SetNormal>()},
    {"StartTangent", K::XYZ, {12, 22, 32}, R::None,
     Accessor<&Spline::StartTangent, &Spline::SetStartTangent>()},
};

} // namespace

const ClassDescriptor &EntityDescriptor()
{
    static const ClassDescriptor d{"Entity", "Ostrel.Entities.Entity", nullptr,
                                   DxfSubClass{"AcDbEntity", false},
                                   &document::CadObjectDescriptor, kEntityProperties};
    return d;
}

const ClassDescriptor &LineDescriptor()
{
    static const ClassDescriptor d{"Line", "Ostrel.Entities.Line", "LINE",
                                   DxfSubClass{"AcDbLine", false}, &EntityDescriptor,
                                   kLineProperties};
    return d;
}

const ClassDescriptor &PointDescriptor()
{
    static const ClassDescriptor d{"Point", "Ostrel.Entities.Point", "POINT",
                                   DxfSubClass{"AcDbPoint", false}, &EntityDescriptor,
                                   kPointProperties};
    return d;
}

const ClassDescriptor &RayDescriptor()
{
    static const ClassDescriptor d{"Ray", "Ostrel.Entities.Ray", "RAY",
                                   DxfSubClass{"AcDbRay", false}, &EntityDescriptor,
                                   kRayProperties};
    return d;
}

const ClassDescriptor &XLineDescriptor()
{
    static const ClassDescriptor d{"XLine", "Ostrel.Entities.XLine", "XLINE",
                                   DxfSubClass{"AcDbXline", false}, &EntityDescriptor,
                                   kXLineProperties};
    return d;
}

const ClassDescriptor &SeqendDescriptor()
{
    static const ClassDescriptor d{"Seqend", "Ostrel.Entities.Seqend", "SEQEND", std::nullopt,
                                   &EntityDescriptor, {}};
    return d;
}

const ClassDescriptor &Entity::DxfDescriptor() { return EntityDescriptor(); }
const ClassDescriptor &Line::DxfDescriptor() { return LineDescriptor(); }
const ClassDescriptor &Point::DxfDescriptor() { return PointDescriptor(); }
const ClassDescriptor &Ray::DxfDescriptor() { return RayDescriptor(); }
const ClassDescriptor &XLine::DxfDescriptor() { return XLineDescriptor(); }
const ClassDescriptor &Seqend::DxfDescriptor() { return SeqendDescriptor(); }

const ClassDescriptor &VertexDescriptor()
{
    static const ClassDescriptor d{"Vertex", "Ostrel.Entities.Vertex", "VERTEX",
                                   DxfSubClass{"AcDbVertex", true}, &EntityDescriptor,
                                   kVertexProperties};
    return d;
}

const ClassDescriptor &Vertex2DDescriptor()
{
    static const ClassDescriptor d{"Vertex2D", "Ostrel.Entities.Vertex2D", "VERTEX",
                                   DxfSubClass{"AcDb2dVertex", false}, &VertexDescriptor, {}};
    return d;
}

const ClassDescriptor &Vertex3DDescriptor()
{
    static const ClassDescriptor d{"Vertex3D", "Ostrel.Entities.Vertex3D", "VERTEX",
                                   DxfSubClass{"AcDb3dPolylineVertex", false}, &VertexDescriptor,
                                   {}};
    return d;
}

const ClassDescriptor &PolygonMeshVertexDescriptor()
{
    static const ClassDescriptor d{"PolygonMeshVertex", "Ostrel.Entities.PolygonMeshVertex",
                                   "VERTEX", DxfSubClass{"AcDbPolygonMeshVertex", false},
                                   &VertexDescriptor, {}};
    return d;
}

const ClassDescriptor &VertexFaceMeshDescriptor()
{
    static const ClassDescriptor d{"VertexFaceMesh", "Ostrel.Entities.VertexFaceMesh", "VERTEX",
                                   DxfSubClass{"AcDbPolyFaceMeshVertex", false},
                                   &VertexDescriptor, {}};
    return d;
}

const ClassDescriptor &VertexFaceRecordDescriptor()
{
    static const ClassDescriptor d{"VertexFaceRecord", "Ostrel.Entities.VertexFaceRecord",
                                   "VERTEX", DxfSubClass{"AcDbFaceRecord", false},
                                   &VertexDescriptor, kVertexFaceRecordProperties};
    return d;
}

const ClassDescriptor &SplineDescriptor()
{
    static const ClassDescriptor d{"Spline", "Ostrel.Entities.Spline", "SPLINE",
                                   DxfSubClass{"AcDbSpline", false}, &EntityDescriptor,
                                   kSplineProperties};
    return d;
}

const ClassDescriptor &Spline::DxfDescriptor() { return SplineDescriptor(); }

} // namespace ostrel::entities
