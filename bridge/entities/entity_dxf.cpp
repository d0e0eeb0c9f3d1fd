// The DXF descriptions of the entities, in declaration order. Rows without an accessor are
// bound when their class's members exist.
#include "entities/dxf_descriptor_rows.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/ellipse.h"
#include "entities/entity.h"
#include "entities/face3d.h"
#include "entities/line.h"
#include "entities/lw_polyline.h"
#include "entities/modeler_geometry.h"
#include "entities/polyline.h"
#include "entities/point.h"
#include "entities/ray.h"
#include "entities/seqend.h"
#include "entities/solid.h"
#include "entities/spline.h"
#include "entities/vertex.h"
#include "entities/xline.h"

namespace ostrel::entities {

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

const PropertyDescriptor kCircleProperties[] = {
    {"Thickness", K::Double, {39}, R::None, Accessor<&Circle::Thickness, &Circle::SetThickness>()},
    {"Center", K::XYZ, {10, 20, 30}, R::None, Accessor<&Circle::Center, &Circle::SetCenter>()},
    {"Radius", K::Double, {40}, R::None, Accessor<&Circle::Radius, &Circle::SetRadius>()},
    {"Normal", K::XYZ, {210, 220, 230}, R::None, Accessor<&Circle::Normal, &Circle::SetNormal>()},
};

const PropertyDescriptor kArcProperties[] = {
    {"StartAngle", K::Double, {50}, R::IsAngle,
     Accessor<&Arc::StartAngle, &Arc::SetStartAngle>()},
    {"EndAngle", K::Double, {51}, R::IsAngle, Accessor<&Arc::EndAngle, &Arc::SetEndAngle>()},
};

const PropertyDescriptor kEllipseProperties[] = {
    {"EndParameter", K::Double, {42}, R::None,
     Accessor<&Ellipse::EndParameter, &Ellipse::SetEndParameter>()},
    {"StartParameter", K::Double, {41}, R::None,
     Accessor<&Ellipse::StartParameter, &Ellipse::SetStartParameter>()},
    {"Thickness", K::Double, {39}, R::None,
     Accessor<&Ellipse::Thickness, &Ellipse::SetThickness>()},
    {"RadiusRatio", K::Double, {40}, R::None,
     Accessor<&Ellipse::RadiusRatio, &Ellipse::SetRadiusRatio>()},
    {"Center", K::XYZ, {10, 20, 30}, R::None, Accessor<&Ellipse::Center, &Ellipse::SetCenter>()},
    {"MajorAxisEndPoint", K::XYZ, {11, 21, 31}, R::None,
     Accessor<&Ellipse::MajorAxisEndPoint, &Ellipse::SetMajorAxisEndPoint>()},
    {"Normal", K::XYZ, {210, 220, 230}, R::None,
     Accessor<&Ellipse::Normal, &Ellipse::SetNormal>()},
};

const PropertyDescriptor kFace3DProperties[] = {
    {"Flags", K::Enum, {70}, R::None, Accessor<&Face3D::Flags, &Face3D::SetFlags>(),
     "InvisibleEdgeFlags"},
    {"FirstCorner", K::XYZ, {10, 20, 30}, R::None,
     Accessor<&Face3D::FirstCorner, &Face3D::SetFirstCorner>()},
    {"SecondCorner", K::XYZ, {11, 21, 31}, R::None,
     Accessor<&Face3D::SecondCorner, &Face3D::SetSecondCorner>()},
    {"ThirdCorner", K::XYZ, {12, 22, 32}, R::None,
     Accessor<&Face3D::ThirdCorner, &Face3D::SetThirdCorner>()},
    {"FourthCorner", K::XYZ, {13, 23, 33}, R::None,
     Accessor<&Face3D::FourthCorner, &Face3D::SetFourthCorner>()},
};

const PropertyDescriptor kSolidProperties[] = {
    {"Thickness", K::Double, {39}, R::None, Accessor<&Solid::Thickness, &Solid::SetThickness>()},
    {"FirstCorner", K::XYZ, {10, 20, 30}, R::None,
     Accessor<&Solid::FirstCorner, &Solid::SetFirstCorner>()},
    {"SecondCorner", K::XYZ, {11, 21, 31}, R::None,
     Accessor<&Solid::SecondCorner, &Solid::SetSecondCorner>()},
    {"ThirdCorner", K::XYZ, {12, 22, 32}, R::None,
     Accessor<&Solid::ThirdCorner, &Solid::SetThirdCorner>()},
    {"FourthCorner", K::XYZ, {13, 23, 33}, R::None,
     Accessor<&Solid::FourthCorner, &Solid::SetFourthCorner>()},
    {"Normal", K::XYZ, {210, 220, 230}, R::None, Accessor<&Solid::Normal, &Solid::SetNormal>()},
};

const PropertyDescriptor kModelerGeometryProperties[] = {
    {"ModelerFormatVersion", K::Int16, {70}, R::None,
     Accessor<&ModelerGeometry::ModelerFormatVersion,
              &ModelerGeometry::SetModelerFormatVersion>()},
    {"ProprietaryData", K::String, {1}, R::None,
     Accessor<&ModelerGeometry::ProprietaryData, &ModelerGeometry::SetProprietaryData>()},
    {"Guid", K::String, {2}, R::None,
     Accessor<&ModelerGeometry::GuidText, &ModelerGeometry::SetGuidText>(), "Guid"},
};

const PropertyDescriptor kSurfaceProperties[] = {
    {"UIsolines", K::Int16, {71}, R::None,
     Accessor<&Surface::UIsolines, &Surface::SetUIsolines>()},
    {"VIsolines", K::Int16, {72}, R::None,
     Accessor<&Surface::VIsolines, &Surface::SetVIsolines>()},
};

const PropertyDescriptor kVertexProperties[] = {
    {"Location", K::XYZ, {10, 20, 30}, R::None,
     Accessor<&Vertex::Location, &Vertex::SetLocation>()},
    {"StartWidth", K::Double, {40}, R::Optional,
     Accessor<&Vertex::StartWidth, &Vertex::SetStartWidth>()},
    {"EndWidth", K::Double, {41}, R::Optional,
     Accessor<&Vertex::EndWidth, &Vertex::SetEndWidth>()},
    {"Bulge", K::Double, {42}, R::Optional, Accessor<&Vertex::Bulge, &Vertex::SetBulge>()},
    {"CurveTangent", K::Double, {50}, R::IsAngle,
     Accessor<&Vertex::CurveTangent, &Vertex::SetCurveTangent>()},
    {"Flags", K::Enum, {70}, R::None, Accessor<&Vertex::Flags, &Vertex::SetFlags>(),
     "VertexFlags"},
    {"Id", K::Int32, {91}, R::Ignored, Accessor<&Vertex::Id, &Vertex::SetId>()},
};

const PropertyDescriptor kVertexFaceRecordProperties[] = {
    {"Index1", K::Int16, {71}, R::None,
     Accessor<&VertexFaceRecord::Index1, &VertexFaceRecord::SetIndex1>()},
    {"Index2", K::Int16, {72}, R::None,
     Accessor<&VertexFaceRecord::Index2, &VertexFaceRecord::SetIndex2>()},
    {"Index3", K::Int16, {73}, R::None,
     Accessor<&VertexFaceRecord::Index3, &VertexFaceRecord::SetIndex3>()},
    {"Index4", K::Int16, {74}, R::None,
     Accessor<&VertexFaceRecord::Index4, &VertexFaceRecord::SetIndex4>()},
};

const PropertyDescriptor kLwPolylineProperties[] = {
    {"Flags", K::Enum, {70}, R::None, Accessor<&LwPolyline::Flags, &LwPolyline::SetFlags>(),
     "LwPolylineFlags"},
    {"ConstantWidth", K::Double, {43}, R::None,
     Accessor<&LwPolyline::ConstantWidth, &LwPolyline::SetConstantWidth>()},
    {"Elevation", K::Double, {38}, R::None,
     Accessor<&LwPolyline::Elevation, &LwPolyline::SetElevation>()},
    {"Thickness", K::Double, {39}, R::None,
     Accessor<&LwPolyline::Thickness, &LwPolyline::SetThickness>()},
    {"Normal", K::XYZ, {210, 220, 230}, R::None,
     Accessor<&LwPolyline::Normal, &LwPolyline::SetNormal>()},
    {"Vertices", K::Sequence, {90}, R::Count,
     Accessor<static_cast<const std::vector<LwPolyline::Vertex> &(LwPolyline::*)() const>(
         &LwPolyline::Vertices)>(),
     "Vertex"},
};

const PropertyDescriptor kPolylineProperties[] = {
    {"Flags", K::Enum, {70}, R::None, Accessor<&PolylineBase::Flags, &PolylineBase::SetFlags>(),
     "PolylineFlags"},
    {"Elevation", K::Double, {30}, R::None,
     Accessor<&PolylineBase::Elevation, &PolylineBase::SetElevation>()},
    {"Thickness", K::Double, {39}, R::None,
     Accessor<&PolylineBase::Thickness, &PolylineBase::SetThickness>()},
    {"StartWidth", K::Double, {40}, R::None,
     Accessor<&PolylineBase::StartWidth, &PolylineBase::SetStartWidth>()},
    {"EndWidth", K::Double, {41}, R::None,
     Accessor<&PolylineBase::EndWidth, &PolylineBase::SetEndWidth>()},
    {"SmoothSurface", K::Enum, {75}, R::None,
     Accessor<&PolylineBase::SmoothSurface, &PolylineBase::SetSmoothSurface>(),
     "SmoothSurfaceType"},
    {"Normal", K::XYZ, {210, 220, 230}, R::None,
     Accessor<&PolylineBase::Normal, &PolylineBase::SetNormal>()},
};

const PropertyDescriptor kPolyfaceMeshProperties[] = {
    {"Faces", K::Sequence, {72}, R::Count, {}, "VertexFaceRecord"},
};

const PropertyDescriptor kPolygonMeshProperties[] = {
    {"MVertexCount", K::Int16, {71}, R::Optional,
     Accessor<&PolygonMesh::MVertexCount, &PolygonMesh::SetMVertexCount>()},
    {"NVertexCount", K::Int16, {72}, R::Optional,
     Accessor<&PolygonMesh::NVertexCount, &PolygonMesh::SetNVertexCount>()},
    {"MSmoothSurfaceDensity", K::Int16, {73}, R::Optional,
     Accessor<&PolygonMesh::MSmoothSurfaceDensity, &PolygonMesh::SetMSmoothSurfaceDensity>()},
    {"NSmoothSurfaceDensity", K::Int16, {74}, R::Optional,
     Accessor<&PolygonMesh::NSmoothSurfaceDensity, &PolygonMesh::SetNSmoothSurfaceDensity>()},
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

const ClassDescriptor &CircleDescriptor()
{
    static const ClassDescriptor d{"Circle", "Ostrel.Entities.Circle", "CIRCLE",
                                   DxfSubClass{"AcDbCircle", false}, &EntityDescriptor,
                                   kCircleProperties};
    return d;
}

const ClassDescriptor &ArcDescriptor()
{
    static const ClassDescriptor d{"Arc", "Ostrel.Entities.Arc", "ARC",
                                   DxfSubClass{"AcDbArc", false}, &CircleDescriptor,
                                   kArcProperties};
    return d;
}

const ClassDescriptor &EllipseDescriptor()
{
    static const ClassDescriptor d{"Ellipse", "Ostrel.Entities.Ellipse", "ELLIPSE",
                                   DxfSubClass{"AcDbEllipse", false}, &EntityDescriptor,
                                   kEllipseProperties};
    return d;
}

const ClassDescriptor &Face3DDescriptor()
{
    static const ClassDescriptor d{"Face3D", "Ostrel.Entities.Face3D", "3DFACE",
                                   DxfSubClass{"AcDbFace", false}, &EntityDescriptor,
                                   kFace3DProperties};
    return d;
}

const ClassDescriptor &SolidDescriptor()
{
    static const ClassDescriptor d{"Solid", "Ostrel.Entities.Solid", "SOLID",
                                   DxfSubClass{"AcDbTrace", false}, &EntityDescriptor,
                                   kSolidProperties};
    return d;
}

const ClassDescriptor &ModelerGeometryDescriptor()
{
    static const ClassDescriptor d{"ModelerGeometry", "Ostrel.Entities.ModelerGeometry", nullptr,
                                   DxfSubClass{"AcDbModelerGeometry", false}, &EntityDescriptor,
                                   kModelerGeometryProperties};
    return d;
}

const ClassDescriptor &CadBodyDescriptor()
{
    static const ClassDescriptor d{"CadBody", "Ostrel.Entities.CadBody", "BODY", std::nullopt,
                                   &ModelerGeometryDescriptor, {}};
    return d;
}

const ClassDescriptor &RegionDescriptor()
{
    static const ClassDescriptor d{"Region", "Ostrel.Entities.Region", "REGION", std::nullopt,
                                   &ModelerGeometryDescriptor, {}};
    return d;
}

const ClassDescriptor &Solid3DDescriptor()
{
    static const ClassDescriptor d{"Solid3D", "Ostrel.Entities.Solid3D", "3DSOLID",
                                   DxfSubClass{"AcDb3dSolid", false}, &ModelerGeometryDescriptor,
                                   {}};
    return d;
}

const ClassDescriptor &SurfaceDescriptor()
{
    static const ClassDescriptor d{"Surface", "Ostrel.Entities.Surface", "SURFACE",
                                   DxfSubClass{"AcDbSurface", false}, &ModelerGeometryDescriptor,
                                   kSurfaceProperties};
    return d;
}

#define OSTREL_SURFACE_DESCRIPTOR(Class, Name, Marker)                                        \
    const ClassDescriptor &Class##Descriptor()                                                 \
    {                                                                                          \
        static const ClassDescriptor d{#Class, "Ostrel.Entities." #Class, Name,                \
                                       DxfSubClass{Marker, false}, &SurfaceDescriptor, {}};    \
        return d;                                                                              \
    }                                                                                          \
    const ClassDescriptor &Class::DxfDescriptor() { return Class##Descriptor(); }

OSTREL_SURFACE_DESCRIPTOR(ExtrudedSurface, "EXTRUDEDSURFACE", "AcDbExtrudedSurface")
OSTREL_SURFACE_DESCRIPTOR(LoftedSurface, "LOFTEDSURFACE", "AcDbLoftedSurface")
OSTREL_SURFACE_DESCRIPTOR(NurbSurface, "NURBSURFACE", "AcDbNurbSurface")
OSTREL_SURFACE_DESCRIPTOR(PlaneSurface, "PLANESURFACE", "AcDbPlaneSurface")
OSTREL_SURFACE_DESCRIPTOR(RevolvedSurface, "REVOLVEDSURFACE", "AcDbRevolvedSurface")
OSTREL_SURFACE_DESCRIPTOR(SweptSurface, "SWEPTSURFACE", "AcDbSweptSurface")
#undef OSTREL_SURFACE_DESCRIPTOR

const ClassDescriptor &Circle::DxfDescriptor() { return CircleDescriptor(); }
const ClassDescriptor &Arc::DxfDescriptor() { return ArcDescriptor(); }
const ClassDescriptor &Ellipse::DxfDescriptor() { return EllipseDescriptor(); }
const ClassDescriptor &Face3D::DxfDescriptor() { return Face3DDescriptor(); }
const ClassDescriptor &Solid::DxfDescriptor() { return SolidDescriptor(); }
const ClassDescriptor &ModelerGeometry::DxfDescriptor() { return ModelerGeometryDescriptor(); }
const ClassDescriptor &CadBody::DxfDescriptor() { return CadBodyDescriptor(); }
const ClassDescriptor &Region::DxfDescriptor() { return RegionDescriptor(); }
const ClassDescriptor &Solid3D::DxfDescriptor() { return Solid3DDescriptor(); }
const ClassDescriptor &Surface::DxfDescriptor() { return SurfaceDescriptor(); }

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

const ClassDescriptor &Vertex::DxfDescriptor() { return VertexDescriptor(); }
const ClassDescriptor &Vertex2D::DxfDescriptor() { return Vertex2DDescriptor(); }
const ClassDescriptor &Vertex3D::DxfDescriptor() { return Vertex3DDescriptor(); }
const ClassDescriptor &PolygonMeshVertex::DxfDescriptor() { return PolygonMeshVertexDescriptor(); }
const ClassDescriptor &VertexFaceMesh::DxfDescriptor() { return VertexFaceMeshDescriptor(); }
const ClassDescriptor &VertexFaceRecord::DxfDescriptor() { return VertexFaceRecordDescriptor(); }

const ClassDescriptor &LwPolylineDescriptor()
{
    static const ClassDescriptor d{"LwPolyline", "Ostrel.Entities.LwPolyline", "LWPOLYLINE",
                                   DxfSubClass{"AcDbPolyline", false}, &EntityDescriptor,
                                   kLwPolylineProperties};
    return d;
}

// POLYLINE: no marker of its own; its codes go under the kind's marker.
const ClassDescriptor &PolylineDescriptor()
{
    static const ClassDescriptor d{"Polyline", "Ostrel.Entities.Polyline", "POLYLINE",
                                   DxfSubClass{nullptr, true}, &EntityDescriptor,
                                   kPolylineProperties};
    return d;
}

const ClassDescriptor &Polyline2DDescriptor()
{
    static const ClassDescriptor d{"Polyline2D", "Ostrel.Entities.Polyline2D", "POLYLINE",
                                   DxfSubClass{"AcDb2dPolyline", false}, &PolylineDescriptor, {}};
    return d;
}

const ClassDescriptor &Polyline3DDescriptor()
{
    static const ClassDescriptor d{"Polyline3D", "Ostrel.Entities.Polyline3D", "POLYLINE",
                                   DxfSubClass{"AcDb3dPolyline", false}, &PolylineDescriptor, {}};
    return d;
}

const ClassDescriptor &PolyfaceMeshDescriptor()
{
    static const ClassDescriptor d{"PolyfaceMesh", "Ostrel.Entities.PolyfaceMesh", "POLYLINE",
                                   DxfSubClass{"AcDbPolyFaceMesh", false}, &PolylineDescriptor,
                                   kPolyfaceMeshProperties};
    return d;
}

const ClassDescriptor &PolygonMeshDescriptor()
{
    static const ClassDescriptor d{"PolygonMesh", "Ostrel.Entities.PolygonMesh", "POLYLINE",
                                   DxfSubClass{"AcDbPolygonMesh", false}, &PolylineDescriptor,
                                   kPolygonMeshProperties};
    return d;
}

const ClassDescriptor &LwPolyline::DxfDescriptor() { return LwPolylineDescriptor(); }
const ClassDescriptor &PolylineBase::DxfDescriptor() { return PolylineDescriptor(); }
const ClassDescriptor &Polyline2D::DxfDescriptor() { return Polyline2DDescriptor(); }
const ClassDescriptor &Polyline3D::DxfDescriptor() { return Polyline3DDescriptor(); }
const ClassDescriptor &PolyfaceMesh::DxfDescriptor() { return PolyfaceMeshDescriptor(); }
const ClassDescriptor &PolygonMesh::DxfDescriptor() { return PolygonMeshDescriptor(); }

} // namespace ostrel::entities
