/*
 * Keeps a shape's text style in step with the document it belongs to. The setter and
 * AssignDocument both pass the style through pointStyle, which registers the shape with the
 * document's text style table, and UnassignDocument takes that registration back. Outside a
 * document the style is simply held.
 */
#include "entities/shape.h"

#include "document/cad_document.h"
#include "document/tables.h"
#include "io/cad_exception.h"

namespace ostrel::entities {

using document::DocumentTable;
using document::FollowingAssign;
using document::TextStyle;
using document::TextStylesTable;

Shape::Shape(std::shared_ptr<TextStyle> style) { SetShapeStyle(std::move(style)); }

// Leaves shapeStyle_ null on purpose; Clone fills it afterwards. A new field must be added to this
// list by hand.
Shape::Shape(const Shape &other)
    : Entity(other), shapeIndex_(other.shapeIndex_), insertionPoint_(other.insertionPoint_),
      size_(other.size_), relativeXScale_(other.relativeXScale_), rotation_(other.rotation_),
      obliqueAngle_(other.obliqueAngle_), thickness_(other.thickness_), normal_(other.normal_)
{
}

std::shared_ptr<document::CadObject> Shape::Clone() const
{
    auto copy = std::shared_ptr<Shape>(new Shape(*this));
    if (shapeStyle_) copy->SetShapeStyle(document::CloneTyped(*shapeStyle_));
    return copy;
}

std::shared_ptr<TextStyle> Shape::pointStyle(std::shared_ptr<TextStyle> style)
{
    if (!style || !Document()) return style;
    auto table = Document()->GetTable<TextStylesTable>(DocumentTable::TextStyles);
    if (!table) return style;
    // The two lambdas let the table read and replace shapeStyle_ through this shape.
    return table->UpdateReference(
        *this, std::move(style),
        FollowingAssign<TextStyle>([this] { return shapeStyle_; },
                                   [this](std::shared_ptr<TextStyle> s) { shapeStyle_ = s; }));
}

void Shape::SetShapeStyle(std::shared_ptr<TextStyle> style)
{
    if (!style || !style->IsShapeFile())
        throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "value");
    shapeStyle_ = pointStyle(std::move(style));
}

void Shape::AssignDocument(document::CadDocument &document)
{
    // The base goes first because pointStyle looks the table up through Document().
    Entity::AssignDocument(document);
    if (!shapeStyle_) return;
    // A style that sits in another document is cloned, so the two documents do not share it.
    if (shapeStyle_->Document() && shapeStyle_->Document() != &document)
        shapeStyle_ = document::CloneTyped(*shapeStyle_);
    shapeStyle_ = pointStyle(shapeStyle_);
}

void Shape::UnassignDocument()
{
    // The reference is removed before the base call, while Document() still leads to the table.
    if (document::CadDocument *doc = Document()) {
        if (shapeStyle_)
            if (auto table = doc->GetTable<TextStylesTable>(DocumentTable::TextStyles))
                table->RemoveReference(shapeStyle_->Name(), *this);
    }
    Entity::UnassignDocument();
    if (shapeStyle_) shapeStyle_ = document::CloneTyped(*shapeStyle_);
}

void Shape::ApplyTransform(const math::Transform &transform)
{
    normal_ = transformNormal(transform, normal_);
    insertionPoint_ = insertionPoint_ + transform.Translation();
}

math::BoundingBox Shape::GetBoundingBox() const { return math::BoundingBox(insertionPoint_); }

} // namespace ostrel::entities
