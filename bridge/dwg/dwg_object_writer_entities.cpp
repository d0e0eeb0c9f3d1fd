// The entity family's writing dispatch: which model classes the simple, text, insert,
// polyline, curve and dimension records write, the routine of each, and the children that follow
// an insert's or a polyline's record.
#include "dwg/dwg_object_writer.h"

#include "entities/seqend.h"
#include "entities/table_entity.h"
#include "io/cad_exception.h"

#include <typeinfo>

namespace ostrel::dwg {

// The order is fixed: common data, the class's own fields, registration, then children. False
// means the class has no writer here and nothing was written. True also covers an entity whose
// common data call declined it; that one is not registered and its children are not visited.
bool DwgObjectWriter::writeEntityRecord(entities::Entity &entity)
{
    if (!hasEntityRecordWriter(entity)) return false;
    if (!writeCommonEntityData(entity)) return true;
    // Reached when hasEntityRecordWriter accepts a class for which writeEntityFields has no
    // branch. The common data is already written by then, so returning false as if nothing had
    // happened is no longer possible.
    if (!writeEntityFields(entity))
        throw CadException(ErrorKind::NotImplemented, "Entity not implemented : " + entity.QualifiedName());
    registerObject(entity);
    // Runs after registerObject, so the parent's record is finished before the first child's
    // begins.
    writeEntityChildren(entity);
    return true;
}

bool DwgObjectWriter::hasEntityRecordWriter(const document::CadObject &object)
{
    // One answer per class: the casts are asked for every entity written.
    return byClass<&entityClassHasRecordWriter>(object);
}

// The answer is kept per class, so it may depend on the object's type alone; a test on a field
// would give the first object's answer to the rest of its class. Casts also accept derived
// classes, so one that is not named, such as Arc, passes only through a listed base.
bool DwgObjectWriter::entityClassHasRecordWriter(const document::CadObject &object)
{
    using namespace entities;
    // A table is an insert with content of its own: not written here, so it is never saved as a plain insert.
    if (dynamic_cast<const TableEntity *>(&object)) return false;
    // Each family returns from its own list, so a dimension of an unlisted kind is refused here,
    // before any data is written, instead of reaching the throw in writeEntityFields. The vertex
    // and polyline lists below work the same way, and each must match its chain there.
    if (dynamic_cast<const Dimension *>(&object))
        return dynamic_cast<const DimensionAligned *>(&object) || dynamic_cast<const DimensionRadius *>(&object) ||
               dynamic_cast<const DimensionAngular2Line *>(&object) ||
               dynamic_cast<const DimensionAngular3Pt *>(&object) || dynamic_cast<const DimensionArc *>(&object) ||
               dynamic_cast<const DimensionDiameter *>(&object) || dynamic_cast<const DimensionOrdinate *>(&object);
    if (dynamic_cast<const Vertex *>(&object))
        return dynamic_cast<const Vertex2D *>(&object) || dynamic_cast<const Vertex3D *>(&object) ||
               dynamic_cast<const PolygonMeshVertex *>(&object) || dynamic_cast<const VertexFaceMesh *>(&object) ||
               dynamic_cast<const VertexFaceRecord *>(&object);
    if (dynamic_cast<const PolylineBase *>(&object))
        return dynamic_cast<const Polyline2D *>(&object) || dynamic_cast<const Polyline3D *>(&object) ||
               dynamic_cast<const PolyfaceMesh *>(&object) || dynamic_cast<const PolygonMesh *>(&object);
    return dynamic_cast<const Circle *>(&object) || dynamic_cast<const Ellipse *>(&object) ||
           dynamic_cast<const Insert *>(&object) || dynamic_cast<const Face3D *>(&object) ||
           dynamic_cast<const Line *>(&object) || dynamic_cast<const LwPolyline *>(&object) ||
           dynamic_cast<const Mesh *>(&object) || dynamic_cast<const MLine *>(&object) ||
           dynamic_cast<const MText *>(&object) || dynamic_cast<const Point *>(&object) ||
           dynamic_cast<const Ray *>(&object) || dynamic_cast<const Shape *>(&object) ||
           dynamic_cast<const Solid *>(&object) || dynamic_cast<const Spline *>(&object) ||
           dynamic_cast<const TextEntity *>(&object) || dynamic_cast<const Tolerance *>(&object) ||
           dynamic_cast<const XLine *>(&object);
}

bool DwgObjectWriter::writeEntityFields(entities::Entity &entity)
{
    using namespace entities;
    // A pointer is used because a failed dynamic_cast then gives null and the chain moves on; on a
    // reference it would throw std::bad_cast.
    Entity *e = &entity;
    // The common classes themselves go straight to their routine; the chain below answers the rest.
    enum class Exact : uint8_t { Other, Line, Arc, Circle, LwPolyline, Point, Text, MText, Insert };
    // One table per thread, so lookups need no lock.
    thread_local ClassAnswers<Exact> exact;
    // The lambda sorts a class by its exact dynamic type. An Arc object gives Exact::Arc and goes
    // straight to writeArc; a class derived from Arc equals none of these types, gives Other, and
    // is written by the first cast of the chain below.
    switch (exact.get(typeid(entity), [&] {
        const std::type_info &t = typeid(entity);
        if (t == typeid(Line)) return Exact::Line;
        if (t == typeid(Arc)) return Exact::Arc;
        if (t == typeid(Circle)) return Exact::Circle;
        if (t == typeid(LwPolyline)) return Exact::LwPolyline;
        if (t == typeid(Point)) return Exact::Point;
        // Matches plain text only. Attributes and attribute definitions have types of their own,
        // so they fall to Other and are told apart in the chain.
        if (t == typeid(TextEntity)) return Exact::Text;
        if (t == typeid(MText)) return Exact::MText;
        if (t == typeid(Insert)) return Exact::Insert;
        return Exact::Other;
    })) {
    // The static_cast in these cases rests on the exact type match above, so no run-time check is
    // repeated.
    case Exact::Line: writeLine(static_cast<Line &>(entity)); return true;
    case Exact::Arc: writeArc(static_cast<Arc &>(entity)); return true;
    case Exact::Circle: writeCircle(static_cast<Circle &>(entity)); return true;
    case Exact::LwPolyline: writeLwPolyline(static_cast<LwPolyline &>(entity)); return true;
    case Exact::Point: writePoint(static_cast<Point &>(entity)); return true;
    case Exact::Text: writeTextEntity(static_cast<TextEntity &>(entity)); return true;
    case Exact::MText: writeMText(static_cast<MText &>(entity)); return true;
    case Exact::Insert: writeInsert(static_cast<Insert &>(entity)); return true;
    case Exact::Other: break;
    }
    // The first match wins, so a more specific class must stand before its base: with Circle ahead
    // of Arc, an arc that is also a circle would lose its arc fields.
    if (auto *x = dynamic_cast<Arc *>(e)) writeArc(*x);
    else if (auto *x = dynamic_cast<Circle *>(e)) writeCircle(*x);
    else if (auto *x = dynamic_cast<Dimension *>(e)) {
        // Shared dimension fields precede those of the kind. DimensionLinear is then matched by
        // exact type ahead of the DimensionAligned cast, so an object passing both tests gets the
        // linear routine.
        writeCommonDimensionData(*x);
        if (typeid(*x) == typeid(DimensionLinear)) writeDimensionLinear(static_cast<DimensionLinear &>(*x));
        else if (auto *d = dynamic_cast<DimensionAligned *>(x)) writeDimensionAligned(*d);
        else if (auto *d = dynamic_cast<DimensionRadius *>(x)) writeDimensionRadius(*d);
        else if (auto *d = dynamic_cast<DimensionAngular2Line *>(x)) writeDimensionAngular2Line(*d);
        else if (auto *d = dynamic_cast<DimensionAngular3Pt *>(x)) writeDimensionAngular3Pt(*d);
        else if (auto *d = dynamic_cast<DimensionArc *>(x)) writeDimensionArc(*d);
        else if (auto *d = dynamic_cast<DimensionDiameter *>(x)) writeDimensionDiameter(*d);
        else if (auto *d = dynamic_cast<DimensionOrdinate *>(x)) writeDimensionOrdinate(*d);
        else throw CadException(ErrorKind::NotImplemented, "Dimension not implemented : " + x->QualifiedName());
    } else if (auto *x = dynamic_cast<Ellipse *>(e)) writeEllipse(*x);
    else if (auto *x = dynamic_cast<Insert *>(e)) writeInsert(*x);
    else if (auto *x = dynamic_cast<Face3D *>(e)) writeFace3D(*x);
    else if (auto *x = dynamic_cast<Line *>(e)) writeLine(*x);
    else if (auto *x = dynamic_cast<LwPolyline *>(e)) writeLwPolyline(*x);
    else if (auto *x = dynamic_cast<Mesh *>(e)) writeMesh(*x);
    else if (auto *x = dynamic_cast<MLine *>(e)) writeMLine(*x);
    else if (auto *x = dynamic_cast<MText *>(e)) writeMText(*x);
    else if (auto *x = dynamic_cast<Point *>(e)) writePoint(*x);
    else if (dynamic_cast<PolylineBase *>(e)) {
        if (auto *p = dynamic_cast<PolyfaceMesh *>(e)) writePolyfaceMesh(*p);
        else if (auto *p = dynamic_cast<Polyline2D *>(e)) writePolyline2D(*p);
        else if (auto *p = dynamic_cast<Polyline3D *>(e)) writePolyline3D(*p);
        else if (auto *p = dynamic_cast<PolygonMesh *>(e)) writePolygonMesh(*p);
        else throw CadException(ErrorKind::NotImplemented, "Polyline not implemented : " + e->QualifiedName());
    } else if (auto *x = dynamic_cast<Ray *>(e)) writeRay(*x);
    else if (auto *x = dynamic_cast<Shape *>(e)) writeShape(*x);
    else if (auto *x = dynamic_cast<Solid *>(e)) writeSolid(*x);
    else if (auto *x = dynamic_cast<Spline *>(e)) writeSpline(*x);
    else if (auto *x = dynamic_cast<TextEntity *>(e)) {
        // Both attribute kinds are tried before the plain text routine, which would otherwise take
        // them and leave out what their own routines write.
        if (auto *a = dynamic_cast<AttributeEntity *>(x)) writeAttribute(*a);
        else if (auto *d = dynamic_cast<AttributeDefinition *>(x)) writeAttDefinition(*d);
        else writeTextEntity(*x);
    } else if (auto *x = dynamic_cast<Tolerance *>(e)) writeTolerance(*x);
    else if (dynamic_cast<Vertex *>(e)) {
        // Vertex2D and VertexFaceRecord have routines of their own; the three remaining kinds
        // share writeVertex.
        if (auto *v = dynamic_cast<Vertex2D *>(e)) writeVertex2D(*v);
        else if (auto *v = dynamic_cast<VertexFaceRecord *>(e)) writeFaceRecord(*v);
        else if (dynamic_cast<Vertex3D *>(e) || dynamic_cast<VertexFaceMesh *>(e) ||
                 dynamic_cast<PolygonMeshVertex *>(e))
            writeVertex(static_cast<Vertex &>(*e));
        else throw CadException(ErrorKind::NotImplemented, "Vertex not implemented : " + e->QualifiedName());
    } else if (auto *x = dynamic_cast<XLine *>(e)) writeXLine(*x);
    else return false;
    return true;
}

void DwgObjectWriter::writeEntityChildren(entities::Entity &entity)
{
    using namespace entities;
    // The five classes tested here and the branches further down must stay in step: a class
    // missing here returns early and its children are never passed on.
    thread_local ClassAnswers<bool> hasChildren;
    if (!hasChildren.get(typeid(entity), [&] {
            return dynamic_cast<Insert *>(&entity) || dynamic_cast<PolyfaceMesh *>(&entity) ||
                   dynamic_cast<Polyline2D *>(&entity) || dynamic_cast<Polyline3D *>(&entity) ||
                   dynamic_cast<PolygonMesh *>(&entity);
        }))
        return;
    std::vector<std::shared_ptr<Entity>> children;
    // A borrowed pointer, owned by the collection. It stays null when the collection has no Seqend
    // or holds one that is not an Entity.
    Entity *seqend = nullptr;
    auto add = [&](const auto &collection) {
        for (const auto &child : collection.Elements()) children.push_back(child);
        // This assigns rather than appends, so a second call to add for the same entity would
        // replace the first collection's end marker.
        seqend = dynamic_cast<Entity *>(collection.Seqend().get());
    };
    if (auto *insert = dynamic_cast<Insert *>(&entity)) {
        add(insert->Attributes());
    } else if (auto *mesh = dynamic_cast<PolyfaceMesh *>(&entity)) {
        add(mesh->Vertices());
        // Faces are appended by hand, not through add, which keeps the vertices' end marker. They
        // come after the vertices: 8 vertices and 6 faces give 14 children, with the faces at
        // positions 8 to 13.
        for (const auto &face : mesh->Faces().Elements()) children.push_back(face);
    } else if (auto *p = dynamic_cast<Polyline2D *>(&entity)) {
        add(p->Vertices());
    } else if (auto *p = dynamic_cast<Polyline3D *>(&entity)) {
        add(p->Vertices());
    } else if (auto *p = dynamic_cast<PolygonMesh *>(&entity)) {
        add(p->Vertices());
    } else {
        return;
    }
    // Also called with an empty list, for example for an insert without attributes.
    writeChildEntities(children, seqend);
}

} // namespace ostrel::dwg
