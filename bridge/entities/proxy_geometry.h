// The records of an entity's proxy graphics: the primitives (circles, arcs, polylines, meshes,
// shells, texts, clip and transform brackets) and the sub-entity state changes a proxy-graphics
// block is made of. Each record is a small value holder with public fields: no handle, owner
// or document, nothing validated; a record's lists are its own, so a copy is independent.
#pragma once

#include "document/color.h"
#include "math/matrix.h"
#include "math/vector.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::entities {

class LwPolyline;

// The type code of a record in the block. 15, 17 and 21 do not exist.
enum class GraphicsType : int32_t {
    Unknown = 0,
    Extents = 1,
    Circle = 2,
    CirclePt3 = 3,
    CircularArc = 4,
    CircularArc3Pt = 5,
    Polyline = 6,
    Polygon = 7,
    Mesh = 8,
    Shell = 9,
    Text = 10,
    Text2 = 11,
    XLine = 12,
    Ray = 13,
    SubentColor = 14,
    SubentLayer = 16,
    SubentLineType = 18,
    SubentMarker = 19,
    SubentFillon = 20,
    SubentTrueColor = 22,
    SubentLineWeight = 23,
    SubentLineTypeScale = 24,
    SubentThickness = 25,
    SubentPlotStyleName = 26,
    PushClip = 27,
    PopClip = 28,
    PushModelTransform = 29,
    PushModelTransform2 = 30,
    PopModelTransform = 31,
    PolylineWithNormal = 32,
    LwPolyine = 33,
    SubEntityMaterial = 34,
    SubEntityMapper = 35,
    UnicodeText = 36,
    Unknown37 = 37,
    UnicodeText2 = 38,
};

// Which attribute arrays a traits section holds.
enum class PrimitiveFlags : int32_t {
    None = 0,
    HasColors = 1,
    HasLayers = 2,
    HasLineTypes = 4,
    HasMarkers = 32,
    HasVisibilities = 64,
    HasNormals = 128,
    HasOrientation = 1024,
};

enum class ProxyColorMethod : uint8_t {
    ByLayer = 192,
    ByBlock = 193,
    ByColor = 194,
    ByACI = 195,
    Foreground = 197,
    None = 200,
};

enum class ProxyPlotStyleType : int32_t {
    ByLayer = 0,
    ByBlock = 1,
    DictDefault = 2,
    PlotstyleById = 3,
};

// One record of an entity's proxy graphics.
class IProxyGeometry {
public:
    virtual ~IProxyGeometry() = default;
    virtual GraphicsType GetGraphicsType() const { return GraphicsType::Unknown; }
    // An independent copy.
    virtual std::shared_ptr<IProxyGeometry> Clone() const = 0;
};

using ProxyGeometryList = std::vector<std::shared_ptr<IProxyGeometry>>;

// A record class whose copy is its clone.
template <class Self, GraphicsType Type, class Base = IProxyGeometry>
class ProxyRecord : public Base {
public:
    GraphicsType GetGraphicsType() const override { return Type; }
    std::shared_ptr<IProxyGeometry> Clone() const override
    {
        return std::make_shared<Self>(static_cast<const Self &>(*this));
    }
};

class ProxyExtents : public ProxyRecord<ProxyExtents, GraphicsType::Extents> {
public:
    math::XYZ Min, Max;
};

class ProxyCircle : public ProxyRecord<ProxyCircle, GraphicsType::Circle> {
public:
    math::XYZ Center;
    double Radius = 0;
    math::XYZ Normal = math::XYZ::AxisZ;
};

// A circle through three points.
class ProxyCirclePt3 : public ProxyRecord<ProxyCirclePt3, GraphicsType::CirclePt3> {
public:
    math::XYZ Point1, Point2, Point3;
};

class ProxyCircularArc : public ProxyRecord<ProxyCircularArc, GraphicsType::CircularArc> {
public:
    math::XYZ Center;
    double Radius = 0;
    math::XYZ Normal = math::XYZ::AxisZ;
    math::XYZ StartVectorDirection;
    double SweepAngle = 0;
    int32_t ArcType = 0;
};

class ProxyCircularArc3Pt : public ProxyRecord<ProxyCircularArc3Pt, GraphicsType::CircularArc3Pt> {
public:
    math::XYZ Point1, Point2, Point3;
    int32_t ArcType = 0;
};

class ProxyPolyline : public ProxyRecord<ProxyPolyline, GraphicsType::Polyline> {
public:
    std::vector<math::XYZ> Points;
};

// A polyline with its plane's normal; written and read as type 32 although it is a polyline.
class ProxyPolylineWithNormal : public ProxyPolyline {
public:
    math::XYZ Normal = math::XYZ::AxisZ;
    GraphicsType GetGraphicsType() const override { return GraphicsType::PolylineWithNormal; }
    std::shared_ptr<IProxyGeometry> Clone() const override
    {
        return std::make_shared<ProxyPolylineWithNormal>(*this);
    }
};

class ProxyPolygon : public ProxyRecord<ProxyPolygon, GraphicsType::Polygon> {
public:
    // Absent until set.
    std::optional<std::vector<math::XYZ>> Points;
};

// Per-edge or per-face attributes.
class PrimitiveTraits {
public:
    std::vector<int32_t> Colors;
    std::vector<uint64_t> LayerHandles;
    std::vector<int32_t> MakerIds;
    std::vector<int32_t> VisibilityIndicators;
};

class EdgeTraits : public PrimitiveTraits {
public:
    std::vector<uint64_t> LineTypeHandles;
};

class FaceTraits : public PrimitiveTraits {
public:
    std::vector<math::XYZ> Normals;
};

class VertexTraits {
public:
    // Absent until set.
    std::optional<std::vector<math::XYZ>> Normals;
    int32_t Orientation = 0;
};

// What meshes and shells share: the vertices and the optional traits of each kind.
class ProxyMeshBase : public IProxyGeometry {
public:
    std::vector<math::XYZ> Vertices;
    std::optional<entities::EdgeTraits> EdgeTraits;
    std::optional<entities::FaceTraits> FaceTraits;
    std::optional<entities::VertexTraits> VertexTraits;
};

// A grid mesh; the vertices are row after row.
class ProxyMesh : public ProxyRecord<ProxyMesh, GraphicsType::Mesh, ProxyMeshBase> {
public:
    int32_t RowCount = 0;
    int32_t ColumnCount = 0;
};

// The vertex, edge and face counts of a mesh's grid; a grid without rows or columns has none.
struct MeshCounts {
    int64_t Vertices = 0, Edges = 0, Faces = 0;
    static MeshCounts Of(int32_t rows, int32_t columns)
    {
        MeshCounts c;
        if (rows > 0 && columns > 0) {
            const int64_t r = rows, k = columns;
            c.Vertices = r * k;
            c.Edges = (r - 1) * k + r * (k - 1);
            c.Faces = (r - 1) * (k - 1);
        }
        return c;
    }
};

class ProxyShell : public ProxyRecord<ProxyShell, GraphicsType::Shell, ProxyMeshBase> {
public:
    // One array of vertex indices per face.
    std::vector<std::vector<int32_t>> Faces;
};

class ProxyText : public ProxyRecord<ProxyText, GraphicsType::Text> {
public:
    math::XYZ StartPoint;
    math::XYZ Normal = math::XYZ::AxisZ;
    math::XYZ TextDirection;
    double Height = 0;
    double WidthFactor = 0;
    double ObliqueAngle = 0;
    std::string Text;
};

class ProxyText2 : public ProxyRecord<ProxyText2, GraphicsType::Text2> {
public:
    math::XYZ StartPoint;
    math::XYZ Normal = math::XYZ::AxisZ;
    math::XYZ TextDirection;
    double Height = 0;
    double WidthFactor = 0;
    double ObliqueAngle = 0;
    std::string Text;
    int32_t TextLength = 0;
    double TrackingPercentage = 0;
    bool IsRaw = false;
    bool IsBackwards = false;
    bool IsUpsideDown = false;
    bool IsVertical = false;
    bool IsUnderlined = false;
    bool IsOverlined = false;
    std::string FontFilename;
    std::string BigFontFilename;
};

// A text carried as UTF-16.
class ProxyUnicodeText : public ProxyRecord<ProxyUnicodeText, GraphicsType::UnicodeText> {
public:
    math::XYZ StartPoint;
    math::XYZ Normal = math::XYZ::AxisZ;
    math::XYZ TextDirection;
    double Height = 0;
    double WidthFactor = 0;
    double ObliqueAngle = 0;
    std::string Text;
};

// The TrueType font of a UnicodeText2 record.
class TrueTypeFontDescriptor {
public:
    std::string Typeface;
    std::string FontFilename;
    uint8_t Charset = 0;
    uint8_t PitchAndFamily = 0;
    bool IsBold = false;
    bool IsItalic = false;
};

class ProxyUnicodeText2 : public ProxyRecord<ProxyUnicodeText2, GraphicsType::UnicodeText2> {
public:
    math::XYZ StartPoint;
    math::XYZ Normal = math::XYZ::AxisZ;
    math::XYZ TextDirection;
    double Height = 0;
    double WidthFactor = 0;
    double ObliqueAngle = 0;
    std::string Text;
    int32_t TextLength = 0;
    double TrackingPercentage = 0;
    bool IsRaw = false;
    bool IsBackwards = false;
    bool IsUpsideDown = false;
    bool IsVertical = false;
    bool IsUnderlined = false;
    bool IsOverlined = false;
    std::optional<TrueTypeFontDescriptor> FontDescriptor;
    std::string BigFontFilename;
};

class ProxyXLine : public ProxyRecord<ProxyXLine, GraphicsType::XLine> {
public:
    math::XYZ Point1, Point2;
};

class ProxyRay : public ProxyRecord<ProxyRay, GraphicsType::Ray> {
public:
    math::XYZ ConstructionLinePoint, Point2;
};

class ProxySubentColor : public ProxyRecord<ProxySubentColor, GraphicsType::SubentColor> {
public:
    int32_t ColorIndex = 0;
};

class ProxySubentLayer : public ProxyRecord<ProxySubentLayer, GraphicsType::SubentLayer> {
public:
    int32_t LayerIndex = 0;
};

class ProxySubentLineType : public ProxyRecord<ProxySubentLineType, GraphicsType::SubentLineType> {
public:
    uint32_t LineTypeIndex = 0;
    bool IsByLayer() const { return LineTypeIndex == 0xFFFFFFFFu; }
    bool IsByBlock() const { return LineTypeIndex == 0xFFFFFFFEu; }
};

class ProxySubentMarker : public ProxyRecord<ProxySubentMarker, GraphicsType::SubentMarker> {
public:
    int32_t MarkerIndex = 0;
};

class ProxySubentFillon : public ProxyRecord<ProxySubentFillon, GraphicsType::SubentFillon> {
public:
    bool IsOn = false;
};

class ProxySubentTrueColor : public ProxyRecord<ProxySubentTrueColor, GraphicsType::SubentTrueColor> {
public:
    document::Color Color;
    ProxyColorMethod ColorMethod = ProxyColorMethod::None;
};

class ProxySubentLineWeight : public ProxyRecord<ProxySubentLineWeight, GraphicsType::SubentLineWeight> {
public:
    document::LineWeightType LineWeight = document::LineWeightType::W0;
};

class ProxySubentLineTypeScale : public ProxyRecord<ProxySubentLineTypeScale, GraphicsType::SubentLineTypeScale> {
public:
    double LineTypeScale = 0;
};

class ProxySubentThickness : public ProxyRecord<ProxySubentThickness, GraphicsType::SubentThickness> {
public:
    double Thickness = 0;
};

class ProxySubentPlotStyleName : public ProxyRecord<ProxySubentPlotStyleName, GraphicsType::SubentPlotStyleName> {
public:
    ProxyPlotStyleType Type = ProxyPlotStyleType::ByLayer;
    int32_t PlotStyleIndex = 0;
};

class ProxyPushClip : public ProxyRecord<ProxyPushClip, GraphicsType::PushClip> {
public:
    math::XYZ Extrusion;
    math::XYZ ClipBoundaryOrigin;
    // Absent until set.
    std::optional<std::vector<math::XY>> ClipBoundary;
    // Not part of the stored block.
    int32_t PointCount = 0;
    math::Matrix4 ClipBoundaryTransformMatrix;
    math::Matrix4 InverseBlockTransformMatrix;
    bool FrontClipOn = false;
    bool BackClipOn = false;
    bool DrawBoundary = false;
    double FrontClip = 0;
    double BackClip = 0;
};

class ProxyPopClip : public ProxyRecord<ProxyPopClip, GraphicsType::PopClip> {};

class ProxyPushModelTransform : public ProxyRecord<ProxyPushModelTransform, GraphicsType::PushModelTransform> {
public:
    math::Matrix4 TransformationMatrix;
};

class ProxyPushModelTransform2 : public ProxyRecord<ProxyPushModelTransform2, GraphicsType::PushModelTransform2> {
public:
    math::Matrix4 TransformationMatrix;
};

class ProxyPopModelTransform : public ProxyRecord<ProxyPopModelTransform, GraphicsType::PopModelTransform> {};

class ProxySubEntityMaterial : public ProxyRecord<ProxySubEntityMaterial, GraphicsType::SubEntityMaterial> {
public:
    uint64_t MaterialHandle = 0;
};

class ProxySubEntityMapper : public ProxyRecord<ProxySubEntityMapper, GraphicsType::SubEntityMapper> {
public:
    int32_t Projection = 0;
    int32_t UTiling = 0;
    int32_t VTiling = 0;
    int32_t AutoTransform = 0;
    int32_t DummyValue1 = 0;
    int32_t DummyValue2 = 0;
    int32_t DummyValue3 = 0;
};

class ProxyUnknown37 : public ProxyRecord<ProxyUnknown37, GraphicsType::Unknown37> {};

// A lightweight polyline in the bit coding of the file's version.
class ProxyLwPolyine : public IProxyGeometry {
public:
    std::shared_ptr<LwPolyline> Entity;
    uint8_t Unknown1 = 0;
    uint8_t Unknown2 = 0;
    uint8_t Unknown3 = 0;

    GraphicsType GetGraphicsType() const override { return GraphicsType::LwPolyine; }
    // A copy with its own clone of the polyline.
    std::shared_ptr<IProxyGeometry> Clone() const override;
};

} // namespace ostrel::entities
