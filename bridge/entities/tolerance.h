// The geometric tolerance (feature control frame): its frame text drawn with a dimension style.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "document/dimension_style.h"
#include "entities/entity.h"

namespace ostrel::entities {

// TOLERANCE, marker AcDbFcf.
class Tolerance : public Entity {
public:
    // Style "Standard" (a new style).
    Tolerance();

    // Never null; inside a document the document's dimension style of that name.
    std::shared_ptr<document::DimensionStyle> Style() const { return style_; }
    // Null fails with null argument "value".
    void SetStyle(std::shared_ptr<document::DimensionStyle> style);
    math::XYZ InsertionPoint() const { return insertionPoint_; }
    void SetInsertionPoint(const math::XYZ &p) { insertionPoint_ = p; }
    // The direction of the frame's X axis.
    math::XYZ Direction() const { return direction_; }
    void SetDirection(const math::XYZ &d) { direction_ = d; }
    math::XYZ Normal() const { return normal_; }
    void SetNormal(const math::XYZ &n) { normal_ = n; }
    // The tolerance string with its control codes, unparsed; none by default.
    const std::optional<std::string> &Text() const { return text_; }
    void SetText(std::optional<std::string> text) { text_ = std::move(text); }

    std::string ObjectName() const override { return "TOLERANCE"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::TOLERANCE; }
    std::string SubclassMarker() const override { return "AcDbFcf"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.Tolerance"; }
    // A detached copy with a clone of the style, so the copy holds nothing of the source's
    // document.
    std::shared_ptr<document::CadObject> Clone() const override;

    void AssignDocument(document::CadDocument &document) override;
    // The tolerance keeps a private clone of its style.
    void UnassignDocument() override;

    // Normal and direction turn with the transform's rotation; the insertion point moves with
    // the whole transform.
    void ApplyTransform(const math::Transform &transform) override;
    // A point box at the insertion point.
    math::BoundingBox GetBoundingBox() const override;

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    Tolerance(const Tolerance &other);
    bool HasZeroNormal() const override { return normal_ == math::XYZ::Zero; }

private:
    std::shared_ptr<document::DimensionStyle> pointStyle(
        std::shared_ptr<document::DimensionStyle> style);

    std::shared_ptr<document::DimensionStyle> style_;
    math::XYZ insertionPoint_{0, 0, 0};
    math::XYZ direction_{0, 0, 0};
    math::XYZ normal_{0, 0, 1};
    std::optional<std::string> text_;
};

} // namespace ostrel::entities
