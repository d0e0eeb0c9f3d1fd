// The classic leader: a path of vertices from the arrow point to the annotation, drawn with a
// dimension style, optionally ending in a hook line and tied to an annotation entity.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "document/dimension_style.h"
#include "document/dxf_map.h"
#include "entities/entity.h"

namespace ostrel::entities {

enum class LeaderPathType : int32_t {
    StraightLineSegments = 0,
    Spline = 1,
};

enum class LeaderCreationType : int16_t {
    CreatedWithTextAnnotation = 0,
    CreatedWithToleranceAnnotation = 1,
    CreatedWithBlockReferenceAnnotation = 2,
    CreatedWithoutAnnotation = 3,
};

enum class HookLineDirection : int16_t {
    Opposite = 0,
    Same = 1,
};

// LEADER, marker AcDbLeader. Vertices are world coordinates.
class Leader : public Entity {
public:
    // A free-standing style "Standard", straight segments, no annotation, no vertices.
    Leader();

    // Never null; inside a document the document's style of that name (added when missing).
    std::shared_ptr<document::DimensionStyle> Style() const { return style_; }
    // Null fails with null argument "value" and keeps the old style.
    void SetStyle(std::shared_ptr<document::DimensionStyle> style);

    bool ArrowHeadEnabled() const { return arrowHeadEnabled_; }
    void SetArrowHeadEnabled(bool value) { arrowHeadEnabled_ = value; }
    LeaderPathType PathType() const { return pathType_; }
    void SetPathType(LeaderPathType value) { pathType_ = value; }
    LeaderCreationType CreationType() const { return creationType_; }
    void SetCreationType(LeaderCreationType value) { creationType_ = value; }
    HookLineDirection GetHookLineDirection() const { return hookLineDirection_; }
    void SetHookLineDirection(HookLineDirection value) { hookLineDirection_ = value; }
    double TextHeight() const { return textHeight_; }
    void SetTextHeight(double value) { textHeight_ = value; }
    double TextWidth() const { return textWidth_; }
    void SetTextWidth(double value) { textWidth_ = value; }
    std::vector<math::XYZ> &Vertices() { return vertices_; }
    const std::vector<math::XYZ> &Vertices() const { return vertices_; }
    // A shared reference: clones point at the same annotation.
    std::shared_ptr<Entity> AssociatedAnnotation() const { return associatedAnnotation_; }
    void SetAssociatedAnnotation(std::shared_ptr<Entity> value)
    {
        associatedAnnotation_ = std::move(value);
    }
    math::XYZ Normal() const { return normal_; }
    void SetNormal(const math::XYZ &value) { normal_ = value; }
    math::XYZ HorizontalDirection() const { return horizontalDirection_; }
    void SetHorizontalDirection(const math::XYZ &value) { horizontalDirection_ = value; }
    math::XYZ BlockOffset() const { return blockOffset_; }
    void SetBlockOffset(const math::XYZ &value) { blockOffset_ = value; }
    math::XYZ AnnotationOffset() const { return annotationOffset_; }
    void SetAnnotationOffset(const math::XYZ &value) { annotationOffset_ = value; }

    // Whether the last segment runs against the horizontal direction (the second-to-last vertex
    // lies along the direction from the last one). False with fewer than two vertices;
    // coinciding last vertices or a zero direction fail with invalid operation.
    bool HasHookline() const;

    // Writes as "ACAD" extended data every setting in which `other` differs from Style.
    void SetDimensionOverride(const document::DimensionStyle &other);
    // Writes the map's properties as the "DSTYLE" block of the "ACAD" extended data.
    void SetStyleOverrideMap(const document::DxfClassMap &map);

    std::string ObjectName() const override { return "LEADER"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::LEADER; }
    std::string SubclassMarker() const override { return "AcDbLeader"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.Leader"; }
    // A detached copy with its own vertices and a clone of the style; the annotation is shared.
    std::shared_ptr<document::CadObject> Clone() const override;

    void AssignDocument(document::CadDocument &document) override;
    // The leader keeps a free-standing clone of its style.
    void UnassignDocument() override;

    // Vertices move as points; the normal and the horizontal direction are carried and
    // normalised (a mirror turns the direction with the vertices); the offsets stay.
    void ApplyTransform(const math::Transform &transform) override;
    // The box of the vertices; the null box without vertices.
    math::BoundingBox GetBoundingBox() const override;

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    Leader(const Leader &other);

private:
    std::shared_ptr<document::DimensionStyle> pointStyle(
        std::shared_ptr<document::DimensionStyle> style);

    std::shared_ptr<document::DimensionStyle> style_;
    bool arrowHeadEnabled_ = false;
    LeaderPathType pathType_ = LeaderPathType::StraightLineSegments;
    LeaderCreationType creationType_ = LeaderCreationType::CreatedWithoutAnnotation;
    HookLineDirection hookLineDirection_ = HookLineDirection::Opposite;
    double textHeight_ = 0;
    double textWidth_ = 0;
    std::vector<math::XYZ> vertices_;
    std::shared_ptr<Entity> associatedAnnotation_;
    math::XYZ normal_{0, 0, 1};
    math::XYZ horizontalDirection_{1, 0, 0};
    math::XYZ blockOffset_{0, 0, 0};
    math::XYZ annotationOffset_{0, 0, 0};
};

} // namespace ostrel::entities
