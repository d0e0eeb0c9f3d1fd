// Templates of heavy polylines and their vertices. A DXF record of R13 and later starts with a
// placeholder object that its subclass marker replaces by the concrete kind.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "entities/polyline.h"
#include "entities/vertex.h"
#include "io/templates/cad_entity_template.h"

namespace ostrel::io {

class CadPolyLineTemplate : public CadEntityTemplate, public ICadOwnerTemplate {
public:
    // A polyline of no kind yet, until the subclass marker names one; never part of a document.
    class PolyLinePlaceholder : public entities::Polyline<entities::Vertex> {
    public:
        PolyLinePlaceholder() = default;
        bool HasPlaneCoordinates() const override { return true; }
        document::ObjectType GetObjectType() const override { return document::ObjectType::INVALID; }
        std::string QualifiedName() const override
        {
            return "Ostrel.IO.Templates.CadPolyLineTemplate.PolyLinePlaceholder";
        }
        std::shared_ptr<document::CadObject> Clone() const override
        {
            return std::shared_ptr<PolyLinePlaceholder>(new PolyLinePlaceholder(*this));
        }

    protected:
        PolyLinePlaceholder(const PolyLinePlaceholder &) = default;
    };

    CadPolyLineTemplate() : CadEntityTemplate(std::make_shared<PolyLinePlaceholder>()) {}
    explicit CadPolyLineTemplate(std::shared_ptr<entities::PolylineBase> polyline)
        : CadEntityTemplate(std::move(polyline)) {}

    std::optional<uint64_t> FirstVertexHandle;
    std::optional<uint64_t> LastVertexHandle;
    std::optional<uint64_t> SeqendHandle;

    HandleSet &OwnedObjectsHandlers() override { return ownedObjectsHandlers_; }

    // The wrapped polyline, or null while the object is of another class.
    std::shared_ptr<entities::PolylineBase> Polyline() const
    {
        return std::dynamic_pointer_cast<entities::PolylineBase>(CadObject);
    }
    bool IsPlaceholder() const { return dynamic_cast<const PolyLinePlaceholder *>(CadObject.get()) != nullptr; }

    // Wraps the concrete polyline, taking handle, colour, line weight, line-type scale,
    // invisibility and transparency from the object read so far.
    void SetPolyLineObject(std::shared_ptr<entities::PolylineBase> polyline);

protected:
    void build(CadDocumentBuilder &builder) override;

private:
    void addVertices(CadDocumentBuilder &builder, const std::vector<std::shared_ptr<entities::Vertex>> &vertices);
    void addPolyfaceEntity(CadDocumentBuilder &builder, entities::PolyfaceMesh &mesh,
                           const std::shared_ptr<entities::Entity> &entity);
    void attachSeqend(CadDocumentBuilder &builder, const std::shared_ptr<entities::Seqend> &seqend);
    HandleSet ownedObjectsHandlers_;
};

class CadVertexTemplate : public CadEntityTemplate {
public:
    // A vertex of no kind yet, until the subclass marker names one.
    class VertexPlaceholder : public entities::Vertex {
    public:
        VertexPlaceholder() = default;
        document::ObjectType GetObjectType() const override { return document::ObjectType::INVALID; }
        std::string QualifiedName() const override
        {
            return "Ostrel.IO.Templates.CadVertexTemplate.VertexPlaceholder";
        }
        std::shared_ptr<document::CadObject> Clone() const override
        {
            return std::shared_ptr<VertexPlaceholder>(new VertexPlaceholder(*this));
        }

    protected:
        VertexPlaceholder(const VertexPlaceholder &) = default;
    };

    CadVertexTemplate() : CadEntityTemplate(std::make_shared<VertexPlaceholder>()) {}
    explicit CadVertexTemplate(std::shared_ptr<entities::Vertex> vertex) : CadEntityTemplate(std::move(vertex)) {}

    std::shared_ptr<entities::Vertex> Vertex() const { return std::dynamic_pointer_cast<entities::Vertex>(CadObject); }
    bool IsPlaceholder() const { return dynamic_cast<const VertexPlaceholder *>(CadObject.get()) != nullptr; }

    // Wraps the concrete vertex, taking the common values and the vertex data read so far.
    void SetVertexObject(std::shared_ptr<entities::Vertex> vertex);
};

} // namespace ostrel::io
