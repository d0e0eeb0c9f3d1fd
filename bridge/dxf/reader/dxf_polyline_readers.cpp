/*
 * Reads a POLYLINE record with the VERTEX and SEQEND records that follow it. The concrete class of
 * each object is found while reading: with subclass markers a placeholder is replaced when its
 * marker arrives, while in legacy form the object starts as a default kind and the flags group, or
 * a marker that disagrees, replaces it. The record functions run the base loop, which calls back
 * ReadPolyline or ReadVertex for the groups. Children are then linked to the polyline by handle,
 * or put straight into its collections when a legacy vertex has no handle. The vertex kind depends
 * on the polyline's kind, so the polyline's own groups must be read first.
 */
#include <string>
#include <typeinfo>

#include "dxf/reader/dxf_entity_readers.h"
#include "entities/polyline.h"
#include "entities/seqend.h"
#include "entities/vertex.h"
#include "io/templates/cad_polyline_template.h"

namespace ostrel::dxf {

namespace {

using document::DxfMap;

template <class T> std::shared_ptr<T> make() { return std::make_shared<T>(); }

// A kind of polyline or vertex: its marker (the class's own) and its class. No class derives
// from a kind, so the exact type of an object tells its kind.
struct Kind {
    const char *Marker;
    // Held as a function so that building the static tables does not already ask for the class
    // descriptors.
    const document::ClassDescriptor &(*Descriptor)();
    const std::type_info &Type;
};

template <class T> Kind kindOf(const char *marker) { return {marker, T::DxfDescriptor, typeid(T)}; }

// Gives null for an object whose exact type has no row, such as a placeholder; callers must handle
// that case.
const Kind *findKindOf(const Kind *kinds, size_t count, const document::CadObject &object)
{
    // The same type description first (a comparison of names would compare the text of each).
    const std::type_info &type = typeid(object);
    for (size_t i = 0; i < count; ++i)
        if (&kinds[i].Type == &type) return &kinds[i];
    // The same type can have more than one type_info object when it is used across shared
    // libraries, so an address mismatch alone does not prove the types differ.
    for (size_t i = 0; i < count; ++i)
        if (kinds[i].Type == type) return &kinds[i];
    return nullptr;
}

const Kind *findKind(const Kind *kinds, size_t count, std::string_view marker)
{
    for (size_t i = 0; i < count; ++i)
        if (marker == kinds[i].Marker) return &kinds[i];
    return nullptr;
}

// The row order matters: legacyVertex switches on the index of a row, so inserting or moving a row
// means changing its cases too.
const Kind kPolylineKinds[] = {
    kindOf<entities::Polyline2D>("AcDb2dPolyline"),
    kindOf<entities::Polyline3D>("AcDb3dPolyline"),
    kindOf<entities::PolyfaceMesh>("AcDbPolyFaceMesh"),
    kindOf<entities::PolygonMesh>("AcDbPolygonMesh"),
};

// Searched by type or by marker only, so unlike the polyline table its row order carries no
// meaning.
const Kind kVertexKinds[] = {
    kindOf<entities::Vertex2D>("AcDb2dVertex"),
    kindOf<entities::Vertex3D>("AcDb3dPolylineVertex"),
    kindOf<entities::VertexFaceMesh>("AcDbPolyFaceMeshVertex"),
    kindOf<entities::VertexFaceRecord>("AcDbFaceRecord"),
    kindOf<entities::PolygonMeshVertex>("AcDbPolygonMeshVertex"),
};

// Callers pass only markers that findKind accepted, so the last return stands for
// "AcDbPolygonMesh". A new row in kPolylineKinds needs a branch here, or it would silently produce
// a polygon mesh.
std::shared_ptr<entities::PolylineBase> newPolyline(std::string_view marker)
{
    if (marker == "AcDb2dPolyline") return make<entities::Polyline2D>();
    if (marker == "AcDb3dPolyline") return make<entities::Polyline3D>();
    if (marker == "AcDbPolyFaceMesh") return make<entities::PolyfaceMesh>();
    return make<entities::PolygonMesh>();
}

// Relies on the same earlier check as newPolyline: the fall-through is the polygon mesh vertex.
std::shared_ptr<entities::Vertex> newVertex(std::string_view marker)
{
    if (marker == "AcDb2dVertex") return make<entities::Vertex2D>();
    if (marker == "AcDb3dPolylineVertex") return make<entities::Vertex3D>();
    if (marker == "AcDbPolyFaceMeshVertex") return make<entities::VertexFaceMesh>();
    if (marker == "AcDbFaceRecord") return make<entities::VertexFaceRecord>();
    return make<entities::PolygonMeshVertex>();
}

// A kind marker the record already has (from its map, or named twice) is a duplicate key.
void checkNewMarker(const DxfMap &map, const document::CadObject &object, std::string_view marker)
{
    if (map.FindSubClass(marker) || object.SubclassMarker() == marker)
        throw CadException(ErrorKind::DuplicateKey, "An item with the same key has already been added. Key: " +
                                                        std::string(marker));
}

// The current group through the class map of the object's own marker: from the record's map,
// else from the map of the kind that replaced the placeholder.
bool assignByKind(DxfSectionReaderBase &base, document::CadObject &object, const DxfMap &map, const Kind *kinds,
                  size_t count)
{
    // The object's type is looked at before its marker text, because the object may have been
    // replaced since the record's map was chosen.
    if (const Kind *kind = findKindOf(kinds, count, object)) {
        if (const document::DxfClassMap *own = map.FindSubClass(kind->Marker))
            return base.tryAssignCurrentValue(object, *own);
        // A record begun with the general entity descriptor can have no entry for the kind found
        // later, so the entry comes from the shared map of that kind.
        return base.tryAssignCurrentValue(object, RequireSubClass(base.SharedMap(kind->Descriptor()), kind->Marker));
    }
    // Reached by objects of no listed type; here the marker the object reports is all there is to
    // search with.
    const std::string marker = object.SubclassMarker();
    if (const document::DxfClassMap *own = map.FindSubClass(marker)) return base.tryAssignCurrentValue(object, *own);
    const Kind *kind = findKind(kinds, count, marker);
    if (!kind) return base.tryAssignCurrentValue(object, RequireSubClass(map, marker));
    return base.tryAssignCurrentValue(object, RequireSubClass(base.SharedMap(kind->Descriptor()), marker));
}

bool isRecord(IDxfStreamReader &reader, const char *name)
{
    return reader.Code() == 0 && reader.ValueAsString() == name;
}

std::shared_ptr<io::CadEntityTemplate> readSeqend(DxfSectionReaderBase &base)
{
    // The marker last met in the previous record must not carry over into this one.
    base.currentSubclass.clear();
    auto tmpl = std::make_shared<io::CadEntityTemplateT<entities::Seqend>>();
    base.readEntityCodes(*tmpl, entities::Seqend::DxfDescriptor(), DxfSectionReaderBase::ReadEntitySubclassMap);
    return tmpl;
}

// Files without subclass markers tell the kind only by the flags (70) of the polyline and of
// each vertex: a polyline starts as a 2D polyline and its vertices as vertices of its kind.
constexpr int32_t kPolyline3DFlag = 8;
constexpr int32_t kPolygonMeshFlag = 16;
constexpr int32_t kPolyfaceMeshFlag = 64;
constexpr int32_t kFaceRecordFlags = 128;
// Used as a mask over both bits: 128 & 192 gives 128, a face record, while 192 & 192 gives 192 and
// the vertex stays a mesh vertex.
constexpr int32_t kFaceVertexFlags = 192;

// Replaces the polyline read so far by another kind, keeping its values.
void replacePolyline(io::CadPolyLineTemplate &tmpl, const std::shared_ptr<entities::PolylineBase> &kind)
{
    // Taken before the template gets its new object, since afterwards the template no longer leads
    // to the old values.
    auto old = tmpl.Polyline();
    tmpl.SetPolyLineObject(kind);
    if (!old) return;
    // These are the only values this function copies; a further property shared by the polyline
    // kinds needs its own line here to survive the switch.
    kind->SetFlags(old->Flags());
    kind->SetElevation(old->Elevation());
    kind->SetThickness(old->Thickness());
    kind->SetStartWidth(old->StartWidth());
    kind->SetEndWidth(old->EndWidth());
    kind->SetSmoothSurface(old->SmoothSurface());
    kind->SetNormal(old->Normal());
}

void switchLegacyPolyline(io::CadPolyLineTemplate &tmpl, int32_t flags)
{
    auto old = tmpl.Polyline();
    if (!old) return;
    const entities::PolylineBase &current = *old;
    // Only a polyline still of the starting kind may switch, so a kind already set by a marker or
    // by earlier flags is kept.
    if (typeid(current) != typeid(entities::Polyline2D)) return;
    // The first matching bit wins: flags of 72 (64 + 8) give a polyface mesh, not a 3D polyline.
    if (flags & kPolyfaceMeshFlag)
        replacePolyline(tmpl, make<entities::PolyfaceMesh>());
    else if (flags & kPolygonMeshFlag)
        replacePolyline(tmpl, make<entities::PolygonMesh>());
    else if (flags & kPolyline3DFlag)
        replacePolyline(tmpl, make<entities::Polyline3D>());
}

std::shared_ptr<entities::Vertex> legacyVertex(const entities::PolylineBase &polyline)
{
    // The vertex of each row of kPolylineKinds.
    const Kind *kind = findKindOf(kPolylineKinds, std::size(kPolylineKinds), polyline);
    // The pointer difference is the row index, so a polyface mesh gives 2. A polyline without a
    // row counts as 0 and gets 2D vertices.
    switch (kind ? kind - kPolylineKinds : 0) {
    case 1: return make<entities::Vertex3D>();
    case 2: return make<entities::VertexFaceMesh>();
    case 3: return make<entities::PolygonMeshVertex>();
    default: return make<entities::Vertex2D>();
    }
}

const document::ClassDescriptor &vertexDescriptor(const entities::Vertex &vertex)
{
    if (const Kind *kind = findKindOf(kVertexKinds, std::size(kVertexKinds), vertex)) return kind->Descriptor();
    return entities::Vertex2D::DxfDescriptor();
}

// Adds only when both the polyline and the vertex have the requested types; otherwise it changes
// nothing and returns false, which lets calls be chained.
template <class P, class V>
bool addTo(entities::PolylineBase &polyline, const std::shared_ptr<entities::Vertex> &vertex)
{
    auto *typed = dynamic_cast<P *>(&polyline);
    auto v = std::dynamic_pointer_cast<V>(vertex);
    if (!typed || !v) return false;
    typed->Vertices().Add(v);
    return true;
}

void attachLegacyVertex(DxfSectionReaderBase &base, entities::PolylineBase &polyline,
                        const std::shared_ptr<entities::Vertex> &vertex)
{
    if (auto *mesh = dynamic_cast<entities::PolyfaceMesh *>(&polyline)) {
        // Face records belong in a collection of their own and match none of the pairs tried
        // below, so they are handled first.
        if (auto face = std::dynamic_pointer_cast<entities::VertexFaceRecord>(vertex)) {
            mesh->Faces().Add(face);
            return;
        }
    }
    // Evaluation stops at the first pair that fits, so a vertex is added at most once.
    if (addTo<entities::Polyline2D, entities::Vertex2D>(polyline, vertex) ||
        addTo<entities::Polyline3D, entities::Vertex3D>(polyline, vertex) ||
        addTo<entities::PolygonMesh, entities::PolygonMeshVertex>(polyline, vertex) ||
        addTo<entities::PolyfaceMesh, entities::VertexFaceMesh>(polyline, vertex))
        return;
    // Reached when a marker gave the vertex a kind foreign to its polyline, for example a 3D
    // polyline vertex under a 2D polyline.
    base.notify("Vertex of type " + vertex->QualifiedName() + " does not fit polyline of type " +
                    polyline.QualifiedName() + ", vertex dropped",
                io::NotificationType::Warning);
}

} // namespace

std::shared_ptr<io::CadEntityTemplate> NewPolylineTemplate() { return std::make_shared<io::CadPolyLineTemplate>(); }
std::shared_ptr<io::CadEntityTemplate> NewVertexTemplate() { return std::make_shared<io::CadVertexTemplate>(); }

// Returns null when no marker named a polyline kind; otherwise the stream is left on the first
// record that is neither VERTEX nor SEQEND.
std::shared_ptr<io::CadEntityTemplate> ReadPolylineRecord(DxfSectionReaderBase &base)
{
    if (base.LegacyForm()) return ReadLegacyPolyline(base);

    auto &reader = base.Reader();
    auto polyline = std::make_shared<io::CadPolyLineTemplate>();
    // The kind is still unknown, so reading starts from the general entity descriptor and
    // ReadPolyline puts in the real object on its marker.
    base.readEntityCodes(*polyline, entities::Entity::DxfDescriptor(), ReadPolyline);
    if (polyline->IsPlaceholder()) {
        base.notify("[POLYLINE] Subclass not found, entity discarded", io::NotificationType::Warning);
        return nullptr;
    }
    // Read only after the record's groups, when the handle has been met and the final object is in
    // place.
    const uint64_t handle = polyline->CadObject->Handle();
    // Links a child both ways by handle and registers its template; an owner the child's record
    // already named is kept.
    auto own = [&](const std::shared_ptr<io::CadEntityTemplate> &tmpl) {
        if (!tmpl->OwnerHandle) tmpl->OwnerHandle = handle;
        polyline->OwnedObjectsHandlers().Add(tmpl->CadObject->Handle());
        base.AddTemplate(tmpl);
    };
    while (isRecord(reader, "VERTEX")) {
        base.currentSubclass.clear();
        auto vertex = std::make_shared<io::CadVertexTemplate>();
        base.readEntityCodes(*vertex, entities::Entity::DxfDescriptor(), ReadVertex);
        own(vertex);
    }
    while (isRecord(reader, "SEQEND")) own(readSeqend(base));
    return polyline;
}

std::shared_ptr<io::CadEntityTemplate> ReadLegacyPolyline(DxfSectionReaderBase &base)
{
    auto &reader = base.Reader();
    // Starts from a real 2D polyline, not a placeholder, because a file without markers may never
    // name the kind.
    auto polyline = std::make_shared<io::CadPolyLineTemplate>(std::make_shared<entities::Polyline2D>());
    base.readEntityCodes(*polyline, entities::Polyline2D::DxfDescriptor(), ReadPolyline);
    // Must follow the reading above: ReadPolyline may have replaced the object, and an earlier
    // pointer would collect vertices for the discarded one.
    auto target = polyline->Polyline();
    while (isRecord(reader, "VERTEX")) {
        base.currentSubclass.clear();
        auto tmpl = std::make_shared<io::CadVertexTemplate>(legacyVertex(*target));
        base.readEntityCodes(*tmpl, vertexDescriptor(*tmpl->Vertex()), ReadVertex);
        if (tmpl->CadObject->Handle() == 0) {
            // A file without handles: the vertex joins its polyline now.
            attachLegacyVertex(base, *target, tmpl->Vertex());
        } else {
            // With a handle the vertex is only recorded by it and its template registered, rather
            // than added to the collection here.
            polyline->OwnedObjectsHandlers().Add(tmpl->CadObject->Handle());
            base.AddTemplate(tmpl);
        }
    }
    while (isRecord(reader, "SEQEND")) {
        // The end record is set directly on the vertex collection of whichever kind the polyline
        // turned out to be; its template is not registered.
        auto seqend = std::static_pointer_cast<entities::Seqend>(readSeqend(base)->CadObject);
        if (auto *p2 = dynamic_cast<entities::Polyline2D *>(target.get())) p2->Vertices().SetSeqend(seqend);
        else if (auto *p3 = dynamic_cast<entities::Polyline3D *>(target.get())) p3->Vertices().SetSeqend(seqend);
        else if (auto *pf = dynamic_cast<entities::PolyfaceMesh *>(target.get())) pf->Vertices().SetSeqend(seqend);
        else if (auto *pm = dynamic_cast<entities::PolygonMesh *>(target.get())) pm->Vertices().SetSeqend(seqend);
    }
    return polyline;
}

bool ReadPolyline(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, DxfMap &map, std::string_view)
{
    auto &reader = base.Reader();
    auto &polyline = static_cast<io::CadPolyLineTemplate &>(tmpl);
    switch (reader.Code()) {
    case 100: {
        const std::string &marker = reader.ValueAsString();
        // Markers that name no polyline kind are left to the caller by returning false.
        if (!findKind(kPolylineKinds, std::size(kPolylineKinds), marker)) return false;
        if (base.LegacyForm()) {
            // Writers that put markers into R12 files name the kind the flags gave already.
            if (tmpl.CadObject->SubclassMarker() != marker) replacePolyline(polyline, newPolyline(marker));
            return true;
        }
        // Checked before the replacement, because the new object would itself report this marker
        // and every first occurrence would look like a duplicate.
        checkNewMarker(map, *tmpl.CadObject, marker);
        polyline.SetPolyLineObject(newPolyline(marker));
        return true;
    }
    // These groups are taken without storing anything. Group 30 is not among them, so it still
    // goes through the class map.
    case 10:
    case 20:
    case 66: return true;
    default: {
        bool took = assignByKind(base, *tmpl.CadObject, map, kPolylineKinds, std::size(kPolylineKinds));
        // The switch comes after the assignment so that the flags are already on the old object
        // and get copied. With flags of 8, the 2D polyline receives 8, then a 3D polyline takes
        // over that value.
        if (took && reader.Code() == 70 && base.LegacyForm()) switchLegacyPolyline(polyline, reader.ValueAsInt());
        return took;
    }
    }
}

bool ReadVertex(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, DxfMap &map, std::string_view)
{
    auto &reader = base.Reader();
    if (reader.Code() == 100) {
        const std::string &marker = reader.ValueAsString();
        // This marker is common to the vertex kinds and selects none, so it is taken without
        // touching the object.
        if (marker == "AcDbVertex") return true;
        if (!findKind(kVertexKinds, std::size(kVertexKinds), marker)) return false;
        if (base.LegacyForm()) {
            // A marker that agrees with the present object must not replace it, or the values read
            // so far would be put at risk for no gain.
            if (tmpl.CadObject->SubclassMarker() != marker)
                static_cast<io::CadVertexTemplate &>(tmpl).SetVertexObject(newVertex(marker));
            return true;
        }
        checkNewMarker(map, *tmpl.CadObject, marker);
        static_cast<io::CadVertexTemplate &>(tmpl).SetVertexObject(newVertex(marker));
        return true;
    }
    bool took = assignByKind(base, *tmpl.CadObject, map, kVertexKinds, std::size(kVertexKinds));
    // A vertex of a polyface mesh without markers is a face record when its flags say so.
    const document::CadObject &vertex = *tmpl.CadObject;
    // Only a vertex that started as a polyface mesh vertex can turn into a face, so the same bits
    // on other kinds have no effect here.
    if (took && reader.Code() == 70 && base.LegacyForm() && typeid(vertex) == typeid(entities::VertexFaceMesh) &&
        (reader.ValueAsInt() & kFaceVertexFlags) == kFaceRecordFlags) {
        auto face = make<entities::VertexFaceRecord>();
        static_cast<io::CadVertexTemplate &>(tmpl).SetVertexObject(face);
        // The flags were assigned to the object just replaced, so they are set again on the face
        // from the group that is still current.
        face->SetFlags(static_cast<entities::VertexFlags>(reader.ValueAsInt()));
    }
    return took;
}

} // namespace ostrel::dxf
