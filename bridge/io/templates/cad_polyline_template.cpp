#include "io/templates/cad_polyline_template.h"

#include "entities/seqend.h"

namespace ostrel::io {

void CadPolyLineTemplate::SetPolyLineObject(std::shared_ptr<entities::PolylineBase> polyline)
{
    auto old = Typed();
    polyline->SetHandle(old->Handle());
    polyline->SetColor(old->GetColor());
    polyline->SetLineWeight(old->LineWeight());
    polyline->SetLineTypeScale(old->LineTypeScale());
    polyline->SetIsInvisible(old->IsInvisible());
    polyline->SetTransparency(old->GetTransparency());
    CadObject = std::move(polyline);
}

void CadVertexTemplate::SetVertexObject(std::shared_ptr<entities::Vertex> vertex)
{
    auto old = Vertex();
    vertex->SetHandle(old->Handle());
    vertex->SetOwner(old->Owner());
    vertex->SetXDictionary(old->XDictionary());
    vertex->SetColor(old->GetColor());
    vertex->SetLineWeight(old->LineWeight());
    vertex->SetLineTypeScale(old->LineTypeScale());
    vertex->SetIsInvisible(old->IsInvisible());
    vertex->SetTransparency(old->GetTransparency());
    vertex->SetLocation(old->Location());
    vertex->SetStartWidth(old->StartWidth());
    vertex->SetEndWidth(old->EndWidth());
    vertex->SetBulge(old->Bulge());
    vertex->SetFlags(old->Flags());
    vertex->SetCurveTangent(old->CurveTangent());
    vertex->SetId(old->Id());
    CadObject = std::move(vertex);
}

void CadPolyLineTemplate::build(CadDocumentBuilder &builder)
{
    CadEntityTemplate::build(builder);

    std::shared_ptr<entities::Seqend> seqend;
    if (builder.TryGetCadObject(SeqendHandle, seqend)) attachSeqend(builder, seqend);

    if (FirstVertexHandle) {
        addVertices(builder, getEntitiesCollection<entities::Vertex>(builder, *FirstVertexHandle,
                                                                     LastVertexHandle.value_or(0)));
        return;
    }

    auto polyline = Polyline();
    if (auto *mesh = dynamic_cast<entities::PolyfaceMesh *>(polyline.get())) {
        for (uint64_t handle : ownedObjectsHandlers_) {
            std::shared_ptr<entities::Entity> entity;
            if (builder.TryGetCadObject(handle, entity)) addPolyfaceEntity(builder, *mesh, entity);
        }
        return;
    }

    for (uint64_t handle : ownedObjectsHandlers_) {
        std::shared_ptr<entities::Vertex> vertex;
        if (builder.TryGetCadObject(handle, vertex)) {
            addVertices(builder, {vertex});
        } else if (builder.TryGetCadObject(handle, seqend)) {
            attachSeqend(builder, seqend);
        } else {
            builder.Notify("Vertex " + std::to_string(handle) + " not found for polyline " +
                               std::to_string(CadObject->Handle()),
                           NotificationType::Warning);
        }
    }
}

void CadPolyLineTemplate::addVertices(CadDocumentBuilder &builder,
                                      const std::vector<std::shared_ptr<entities::Vertex>> &vertices)
{
    auto polyline = Polyline();
    auto addAs = [&](auto &target) {
        using V = typename std::remove_reference_t<decltype(target)>::VertexType;
        for (const auto &vertex : vertices) {
            auto typed = std::dynamic_pointer_cast<V>(vertex);
            if (typed) {
                target.Vertices().Add(typed);
                continue;
            }
            std::string message = "Vertex " + std::to_string(vertex->Handle()) + " of type " +
                                  vertex->QualifiedName() + " does not fit polyline " +
                                  std::to_string(target.Handle()) + " of type " + target.QualifiedName();
            // A vertex of another kind loses only itself when the read goes on after failures.
            if (!builder.Failsafe()) throw CadException(ErrorKind::InvalidCast, message);
            builder.Notify(message + ", vertex dropped", NotificationType::Warning);
        }
    };
    if (auto *p2 = dynamic_cast<entities::Polyline2D *>(polyline.get())) {
        addAs(*p2);
    } else if (auto *p3 = dynamic_cast<entities::Polyline3D *>(polyline.get())) {
        addAs(*p3);
    } else if (auto *mesh = dynamic_cast<entities::PolygonMesh *>(polyline.get())) {
        addAs(*mesh);
    } else if (auto *face = dynamic_cast<entities::PolyfaceMesh *>(polyline.get())) {
        for (const auto &vertex : vertices) addPolyfaceEntity(builder, *face, vertex);
    } else {
        builder.Notify("Unknown polyline type " + CadObject->SubclassMarker(), NotificationType::Warning);
    }
}

void CadPolyLineTemplate::addPolyfaceEntity(CadDocumentBuilder &builder, entities::PolyfaceMesh &mesh,
                                            const std::shared_ptr<entities::Entity> &entity)
{
    if (auto vertex = std::dynamic_pointer_cast<entities::VertexFaceMesh>(entity))
        mesh.Vertices().Add(vertex);
    else if (auto face = std::dynamic_pointer_cast<entities::VertexFaceRecord>(entity))
        mesh.Faces().Add(face);
    else if (auto seqend = std::dynamic_pointer_cast<entities::Seqend>(entity))
        mesh.Vertices().SetSeqend(seqend);
    else
        builder.Notify("Unidentified type for PolyfaceMesh " + entity->QualifiedName(), NotificationType::None);
}

void CadPolyLineTemplate::attachSeqend(CadDocumentBuilder &builder, const std::shared_ptr<entities::Seqend> &seqend)
{
    auto polyline = Polyline();
    if (auto *p2 = dynamic_cast<entities::Polyline2D *>(polyline.get()))
        p2->Vertices().SetSeqend(seqend);
    else if (auto *p3 = dynamic_cast<entities::Polyline3D *>(polyline.get()))
        p3->Vertices().SetSeqend(seqend);
    else if (auto *face = dynamic_cast<entities::PolyfaceMesh *>(polyline.get()))
        face->Vertices().SetSeqend(seqend);
    else if (auto *mesh = dynamic_cast<entities::PolygonMesh *>(polyline.get()))
        mesh->Vertices().SetSeqend(seqend);
    else
        builder.Notify("Unknown polyline type " + CadObject->SubclassMarker(), NotificationType::Warning);
}

} // namespace ostrel::io
