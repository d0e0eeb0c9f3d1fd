// The subdivision mesh: vertices, faces as index lists, edges with optional creases, and
// per-vertex texture coordinates kept in an extended record of the extension dictionary.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/dxf_class.h"
#include "entities/entity.h"

namespace ostrel::entities {

// MESH, marker AcDbSubDMesh.
class Mesh : public Entity, public document::IDxfClassDefined {
public:
    // The name of the extended record holding the texture coordinates.
    static constexpr const char *TextureCoordsXRecordName = "ADSK_XREC_SUBDVERTEXTEXCOORDS";

    struct Edge {
        int32_t Start = 0;
        int32_t End = 0;
        std::optional<double> Crease;

        Edge() = default;
        Edge(int32_t start, int32_t end) : Start(start), End(end) {}

        // "{Start}|{End}", then "|{Crease}" when there is a crease.
        std::string ToString() const;
        bool operator==(const Edge &) const = default;
    };

    Mesh() = default;

    int16_t Version() const { return version_; }
    void SetVersion(int16_t v) { version_ = v; }
    bool BlendCrease() const { return blendCrease_; }
    void SetBlendCrease(bool v) { blendCrease_ = v; }
    int32_t SubdivisionLevel() const { return subdivisionLevel_; }
    void SetSubdivisionLevel(int32_t v) { subdivisionLevel_ = v; }
    std::vector<math::XYZ> &Vertices() { return vertices_; }
    const std::vector<math::XYZ> &Vertices() const { return vertices_; }
    // Each face is the list of its vertex indices.
    std::vector<std::vector<int32_t>> &Faces() { return faces_; }
    const std::vector<std::vector<int32_t>> &Faces() const { return faces_; }
    std::vector<Edge> &Edges() { return edges_; }
    const std::vector<Edge> &Edges() const { return edges_; }

    // Read from the texture record: 43 sets u, 44 sets v and 45 completes (u, v, value) when
    // both were seen since the last 45. Empty without the record; reading never creates it.
    std::vector<math::XYZ> TextureCoordinates() const;
    // Replaces the record's entries by (43, X), (44, Y), (45, Z) per coordinate, creating the
    // extension dictionary and the record when missing.
    void SetTextureCoordinates(const std::vector<math::XYZ> &coordinates);
    // Appends one coordinate to the record (created when missing).
    void AddTextureCoordinate(const math::XYZ &coordinate);

    std::string ObjectName() const override { return "MESH"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::UNLISTED; }
    std::string SubclassMarker() const override { return "AcDbSubDMesh"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.Mesh"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<Mesh>(new Mesh(*this));
    }
    // "ObjectDBX Classes" / AcDbSubDMesh / MESH.
    std::shared_ptr<document::DxfClass> GetDxfClass() const override
    {
        return document::GetDxfClassDefinition("Mesh");
    }

    // Every vertex as a point; faces, edges, creases and texture coordinates stay.
    void ApplyTransform(const math::Transform &transform) override;
    // The box of the vertices.
    math::BoundingBox GetBoundingBox() const override;

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    Mesh(const Mesh &) = default;

private:
    int16_t version_ = 2;
    bool blendCrease_ = false;
    int32_t subdivisionLevel_ = 0;
    std::vector<math::XYZ> vertices_;
    std::vector<std::vector<int32_t>> faces_;
    std::vector<Edge> edges_;
};

} // namespace ostrel::entities
