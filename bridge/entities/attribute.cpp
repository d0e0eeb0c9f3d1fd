/*
 * Attributes are copied along two paths. A clone duplicates the whole object, while turning a
 * definition into an attribute or back starts from a default object and assigns the shared values
 * through matchAttributeProperties.
 */
#include "entities/attribute.h"

namespace ostrel::entities {

// The multi-line text is cloned because copying the pointer would leave two attributes editing one
// MText; null stays null.
AttributeBase::AttributeBase(const AttributeBase &other)
    : TextEntity(other),
      tag_(other.tag_),
      flags_(other.flags_),
      attributeType_(other.attributeType_),
      verticalAlignment_(other.verticalAlignment_),
      version_(other.version_),
      mtext_(other.mtext_ ? document::CloneTyped(*other.mtext_) : nullptr),
      isLocked_(other.isLocked_)
{
}

void AttributeBase::matchAttributeProperties(const AttributeBase &source)
{
    MatchProperties(&source);

    SetThickness(source.Thickness());
    SetInsertPoint(source.InsertPoint());
    SetHeight(source.Height());
    SetValue(source.Value());
    SetRotation(source.Rotation());
    SetWidthFactor(source.WidthFactor());
    SetObliqueAngle(source.ObliqueAngle());

    // A style of this attribute's document (or both detached) is shared, else copied.
    const std::shared_ptr<document::TextStyle> style = source.Style();
    // When a converting constructor calls this, Style() is still the one the default constructor
    // left, so that style's document decides.
    if (style->Document() == Style()->Document()) SetStyle(style);
    else SetStyle(document::CloneTyped(*style));

    SetMirror(source.Mirror());
    SetHorizontalAlignment(source.HorizontalAlignment());
    SetAlignmentPoint(source.AlignmentPoint());
    SetNormal(source.Normal());
    // Resolves to the attribute's override on both sides, so the text's own vertical alignment is
    // not touched.
    SetVerticalAlignment(source.VerticalAlignment());
    version_ = source.version_;
    tag_ = source.tag_;
    flags_ = source.flags_;
    attributeType_ = source.attributeType_;
    isLocked_ = source.isLocked_;
}

AttributeDefinition::AttributeDefinition(const AttributeEntity &source)
{
    matchAttributeProperties(source);
}

AttributeEntity::AttributeEntity(const AttributeDefinition &source)
{
    matchAttributeProperties(source);
    // The shared step leaves this out.
    if (source.GetMText()) SetMText(document::CloneTyped(*source.GetMText()));
}

} // namespace ostrel::entities
