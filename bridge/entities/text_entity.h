// The single-line text (TEXT) and the text view it shares with the multi-line text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "document/text_style.h"
#include "entities/entity.h"

namespace ostrel::entities {

using document::TextMirrorFlag;

enum class TextHorizontalAlignment : int16_t {
    Left = 0,
    Center = 1,
    Right = 2,
    Aligned = 3,
    Middle = 4,
    Fit = 5,
};

enum class TextVerticalAlignmentType : int16_t {
    Baseline = 0,
    Bottom = 1,
    Middle = 2,
    Top = 3,
};

// What single-line and multi-line texts have in common.
class IText {
public:
    virtual ~IText() = default;
    virtual double Height() const = 0;
    virtual std::string Value() const = 0;
    virtual std::shared_ptr<document::TextStyle> Style() const = 0;
    virtual math::XYZ InsertPoint() const = 0;
    virtual math::XYZ AlignmentPoint() const = 0;
    // Radians.
    virtual double Rotation() const = 0;
};

// A single line of text (TEXT, marker AcDbText). The insertion and alignment points are object
// coordinates of the normal, as DXF stores them; neither is derived from the other.
class TextEntity : public Entity, public IText {
public:
    TextEntity();
    explicit TextEntity(const std::string &value);

    std::string Value() const override { return value_; }
    void SetValue(const std::string &value) { value_ = value; }
    math::XYZ InsertPoint() const override { return insertPoint_; }
    void SetInsertPoint(const math::XYZ &p) { insertPoint_ = p; }
    math::XYZ AlignmentPoint() const override { return alignmentPoint_; }
    void SetAlignmentPoint(const math::XYZ &p) { alignmentPoint_ = p; }
    math::XYZ Normal() const { return normal_; }
    void SetNormal(const math::XYZ &n) { normal_ = n; }
    double Thickness() const { return thickness_; }
    void SetThickness(double t) { thickness_ = t; }
    double Height() const override { return height_; }
    void SetHeight(double h) { height_ = h; }
    double WidthFactor() const { return widthFactor_; }
    void SetWidthFactor(double f) { widthFactor_ = f; }
    double Rotation() const override { return rotation_; }
    void SetRotation(double r) { rotation_ = r; }
    double ObliqueAngle() const { return obliqueAngle_; }
    void SetObliqueAngle(double a) { obliqueAngle_ = a; }
    TextMirrorFlag Mirror() const { return mirror_; }
    void SetMirror(TextMirrorFlag m) { mirror_ = m; }
    TextHorizontalAlignment HorizontalAlignment() const { return horizontalAlignment_; }
    void SetHorizontalAlignment(TextHorizontalAlignment a) { horizontalAlignment_ = a; }
    // Attributes keep their own vertical alignment (group 74).
    virtual TextVerticalAlignmentType VerticalAlignment() const { return verticalAlignment_; }
    virtual void SetVerticalAlignment(TextVerticalAlignmentType a) { verticalAlignment_ = a; }

    // Never null. Setting null fails with null argument "value"; inside a document the
    // document's text style of the same name is stored (the given one is added when missing).
    std::shared_ptr<document::TextStyle> Style() const override { return style_; }
    void SetStyle(std::shared_ptr<document::TextStyle> style);

    std::string ObjectName() const override { return "TEXT"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::TEXT; }
    std::string SubclassMarker() const override { return "AcDbText"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.TextEntity"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<TextEntity>(new TextEntity(*this));
    }

    void AssignDocument(document::CadDocument &document) override;
    void UnassignDocument() override;

    // Both points follow the transform; rotation, height, width factor and oblique angle are
    // those of the carried width and height vectors, and a reflection flips the alignment so
    // the text stays readable.
    void ApplyTransform(const math::Transform &transform) override;
    // The insertion point as a point box.
    math::BoundingBox GetBoundingBox() const override;

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    // The copy made by Clone: with a clone of the style.
    TextEntity(const TextEntity &other);

private:
    std::string value_;
    math::XYZ insertPoint_{0, 0, 0};
    math::XYZ alignmentPoint_{0, 0, 0};
    math::XYZ normal_{0, 0, 1};
    double thickness_ = 0;
    double height_ = 1.0;
    double widthFactor_ = 1.0;
    double rotation_ = 0;
    double obliqueAngle_ = 0;
    std::shared_ptr<document::TextStyle> style_;
    TextMirrorFlag mirror_ = TextMirrorFlag::None;
    TextHorizontalAlignment horizontalAlignment_ = TextHorizontalAlignment::Left;
    TextVerticalAlignmentType verticalAlignment_ = TextVerticalAlignmentType::Baseline;
};

// The text-style binding of the text kinds: the document's style of the given style's name,
// bound so that it follows renames and removals and stored into slot; outside a document the
// style itself.
std::shared_ptr<document::TextStyle> BindTextStyle(Entity &owner,
                                                   std::shared_ptr<document::TextStyle> style,
                                                   std::shared_ptr<document::TextStyle> *slot);
// Joining a document: a style of another document becomes a copy, then it is bound.
void AssignTextStyle(Entity &owner, std::shared_ptr<document::TextStyle> *slot);
// Leaving a document (before the entity part leaves): the registration under the style's name
// is dropped.
void ReleaseTextStyle(Entity &owner, const std::shared_ptr<document::TextStyle> &style);

} // namespace ostrel::entities
