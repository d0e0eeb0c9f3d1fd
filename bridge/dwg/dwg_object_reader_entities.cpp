// The entity family's reading dispatch: the fixed type names and class names of the simple,
// text, insert, polyline, curve and dimension records to their routines.
#include "dwg/dwg_object_reader.h"

#include <string_view>
#include <unordered_map>

namespace ostrel::dwg {

namespace {

// One value for each distinct reading route rather than for each record name, so two names that
// are read alike share a value. A new value needs both a row in Kinds() and a case in
// readEntityRecord: without the row no name reaches it, and without the case its name is
// recognised yet yields null.
enum class Kind {
    Text, Attribute, AttributeDefinition, Seqend, Insert, MInsert, Vertex2D, Vertex3D, VertexMesh, VertexPface,
    PfaceFace, Polyline2D, Polyline3D, Arc, Circle, Line, DimOrdinate, DimLinear, DimAligned, DimAngular3Pt,
    DimAngular2Ln, DimRadius, DimDiameter, DimArc, Point, Face3D, PolylinePface, PolylineMesh, Solid, Shape,
    Ellipse, Spline, Ray, XLine, MText, Tolerance, MLine, LwPolyline, Mesh,
};

// Returns the one table behind both the membership test and the dispatch, so a name accepted by
// IsEntityRecordName is also found by readEntityRecord.
const std::unordered_map<std::string_view, Kind> &Kinds()
{
    // Built once, on the first call, and constant afterwards. The string_view keys own no text,
    // which works because they point at string literals that live as long as the program; a key
    // taken from a temporary string would dangle. Matching is exact and case-sensitive, so the
    // mixed case in DIMENSION_ANG_3_Pt matters. If a key were listed twice, just one of the rows
    // would be kept.
    static const std::unordered_map<std::string_view, Kind> kinds = {
        {"TEXT", Kind::Text},
        {"ATTRIB", Kind::Attribute},
        {"ATTDEF", Kind::AttributeDefinition},
        {"SEQEND", Kind::Seqend},
        {"INSERT", Kind::Insert},
        {"MINSERT", Kind::MInsert},
        {"VERTEX_2D", Kind::Vertex2D},
        {"VERTEX_3D", Kind::Vertex3D},
        {"VERTEX_MESH", Kind::VertexMesh},
        {"VERTEX_PFACE", Kind::VertexPface},
        {"VERTEX_PFACE_FACE", Kind::PfaceFace},
        {"POLYLINE_2D", Kind::Polyline2D},
        {"POLYLINE_3D", Kind::Polyline3D},
        {"ARC", Kind::Arc},
        {"CIRCLE", Kind::Circle},
        {"LINE", Kind::Line},
        {"DIMENSION_ORDINATE", Kind::DimOrdinate},
        {"DIMENSION_LINEAR", Kind::DimLinear},
        {"DIMENSION_ALIGNED", Kind::DimAligned},
        {"DIMENSION_ANG_3_Pt", Kind::DimAngular3Pt},
        {"DIMENSION_ANG_2_Ln", Kind::DimAngular2Ln},
        {"DIMENSION_RADIUS", Kind::DimRadius},
        {"DIMENSION_DIAMETER", Kind::DimDiameter},
        {"ARC_DIMENSION", Kind::DimArc},
        {"POINT", Kind::Point},
        {"FACE3D", Kind::Face3D},
        {"POLYLINE_PFACE", Kind::PolylinePface},
        {"POLYLINE_MESH", Kind::PolylineMesh},
        {"SOLID", Kind::Solid},
        {"TRACE", Kind::Solid},
        {"SHAPE", Kind::Shape},
        {"ELLIPSE", Kind::Ellipse},
        {"SPLINE", Kind::Spline},
        {"RAY", Kind::Ray},
        {"XLINE", Kind::XLine},
        {"MTEXT", Kind::MText},
        {"TOLERANCE", Kind::Tolerance},
        {"MLINE", Kind::MLine},
        {"LWPOLYLINE", Kind::LwPolyline},
        {"LWPLINE", Kind::LwPolyline},
        {"MESH", Kind::Mesh},
    };
    return kinds;
}

} // namespace

// True just for names in this file's table. HATCH or VIEWPORT gives false although
// readComplexRecord handles them, so false does not mean that a record is unreadable.
bool DwgObjectReader::IsEntityRecordName(std::string_view name) { return Kinds().count(name) != 0; }

// Turns the name into a Kind with one hash lookup, then switches to the matching routine. For
// example, TRACE finds Kind::Solid and ends in readSolid, exactly as SOLID does.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readEntityRecord(const std::string &name)
{
    const auto found = Kinds().find(name);
    // An unknown name returns null before any read routine is called.
    if (found == Kinds().end()) return nullptr;
    switch (found->second) {
    case Kind::Text: return readText();
    case Kind::Attribute: return readAttribute();
    case Kind::AttributeDefinition: return readAttributeDefinition();
    case Kind::Seqend: return readSeqend();
    case Kind::Insert: return readInsert();
    case Kind::MInsert: return readMInsert();
    case Kind::Vertex2D: return readVertex2D();
    // These three vertex kinds share one routine and differ just in the entity created here and
    // passed in, so the argument decides the resulting type.
    case Kind::Vertex3D: return readVertex3D(NewEntity<entities::Vertex3D>());
    case Kind::VertexMesh: return readVertex3D(NewEntity<entities::PolygonMeshVertex>());
    case Kind::VertexPface: return readVertex3D(NewEntity<entities::VertexFaceMesh>());
    case Kind::PfaceFace: return readPfaceVertex();
    case Kind::Polyline2D: return readPolyline2D();
    case Kind::Polyline3D: return readPolyline3D();
    case Kind::Arc: return readArc();
    case Kind::Circle: return readCircle();
    case Kind::Line: return readLine();
    case Kind::DimOrdinate: return readDimOrdinate();
    case Kind::DimLinear: return readDimLinear();
    case Kind::DimAligned: return readDimAligned();
    case Kind::DimAngular3Pt: return readDimAngular3pt();
    case Kind::DimAngular2Ln: return readDimLine2pt();
    case Kind::DimRadius: return readDimRadius();
    case Kind::DimDiameter: return readDimDiameter();
    case Kind::DimArc: return readDimArc();
    case Kind::Point: return readPoint();
    case Kind::Face3D: return read3dFace();
    case Kind::PolylinePface: return readPolyfaceMesh();
    case Kind::PolylineMesh: return readPolylineMesh();
    case Kind::Solid: return readSolid();
    case Kind::Shape: return readShape();
    case Kind::Ellipse: return readEllipse();
    case Kind::Spline: return readSpline();
    case Kind::Ray: return readRay();
    case Kind::XLine: return readXLine();
    case Kind::MText: return readMText();
    case Kind::Tolerance: return readTolerance();
    case Kind::MLine: return readMLine();
    case Kind::LwPolyline: return readLWPolyline();
    case Kind::Mesh: return readMesh();
    }
    // The switch has no default, which lets compilers warn when a Kind lacks a case; this return
    // covers such a value.
    return nullptr;
}

} // namespace ostrel::dwg
