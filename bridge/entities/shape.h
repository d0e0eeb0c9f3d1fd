// The shape entity: one shape of a shape file (a text style flagged as a shape file) placed at
// a point.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "document/text_style.h"
#include "entities/entity.h"

namespace ostrel::entities {

// SHAPE, marker AcDbShape.
class Shape : public Entity {
public:
    // No shape style (readers set it later).
    Shape() = default;
    // The style goes through the setter.
    explicit Shape(std::shared_ptr<document::TextStyle> style);

    // Inside a document the document's text style of that name.
    std::shared_ptr<document::TextStyle> ShapeStyle() const { return shapeStyle_; }
    // Null, or a style that is not a shape file, fails with null argument "value".
    void SetShapeStyle(std::shared_ptr<document::TextStyle> style);
    // The number of the shape in the file.
    uint16_t ShapeIndex() const { return shapeIndex_; }
    void SetShapeIndex(uint16_t index) { shapeIndex_ = index; }
    math::XYZ InsertionPoint() const { return insertionPoint_; }
    void SetInsertionPoint(const math::XYZ &p) { insertionPoint_ = p; }
    double Size() const { return size_; }
    void SetSize(double s) { size_ = s; }
    double RelativeXScale() const { return relativeXScale_; }
    void SetRelativeXScale(double s) { relativeXScale_ = s; }
    // Radians.
    double Rotation() const { return rotation_; }
    void SetRotation(double r) { rotation_ = r; }
    // Radians.
    double ObliqueAngle() const { return obliqueAngle_; }
    void SetObliqueAngle(double a) { obliqueAngle_ = a; }
    double Thickness() const { return thickness_; }
    void SetThickness(double t) { thickness_ = t; }
    math::XYZ Normal() const { return normal_; }
    void SetNormal(const math::XYZ &n) { normal_ = n; }

    std::string ObjectName() const override { return "SHAPE"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::SHAPE; }
    std::string SubclassMarker() const override { return "AcDbShape"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.Shape"; }
    // A detached copy with a clone of the shape style (none when the source has none).
    std::shared_ptr<document::CadObject> Clone() const override;

    void AssignDocument(document::CadDocument &document) override;
    // The shape keeps a private clone of its style.
    void UnassignDocument() override;

    // The normal is carried; only the translation moves the insertion point (rotation, scale
    // and size stay).
    void ApplyTransform(const math::Transform &transform) override;
    // A point box at the insertion point.
    math::BoundingBox GetBoundingBox() const override;

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    Shape(const Shape &other);
    bool HasZeroNormal() const override { return normal_ == math::XYZ::Zero; }

private:
    std::shared_ptr<document::TextStyle> pointStyle(std::shared_ptr<document::TextStyle> style);

    std::shared_ptr<document::TextStyle> shapeStyle_;
    uint16_t shapeIndex_ = 0;
    math::XYZ insertionPoint_{0, 0, 0};
    double size_ = 1.0;
    double relativeXScale_ = 1.0;
    double rotation_ = 0.0;
    double obliqueAngle_ = 0.0;
    double thickness_ = 0.0;
    math::XYZ normal_{0, 0, 1};
};

} // namespace ostrel::entities
