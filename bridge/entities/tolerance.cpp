/*
 * Keeps a tolerance tied to a dimension style and moves its frame with a transform. Inside a
 * document, setting a style or joining registers the tolerance with the dimension styles table,
 * which hands back the style to store. Leaving removes that registration and replaces the style
 * with a private clone.
 */
#include "entities/tolerance.h"

#include "document/cad_document.h"
#include "document/tables.h"
#include "io/cad_exception.h"
#include "math/math_helper.h"

namespace ostrel::entities {

using document::DimensionStyle;
using document::DimensionStylesTable;
using document::DocumentTable;
using document::FollowingAssign;
using math::XYZ;
using math::MathHelper::FixZero;

Tolerance::Tolerance() : style_(DimensionStyle::Default()) {}

Tolerance::Tolerance(const Tolerance &other)
    : Entity(other), style_(other.style_ ? document::CloneTyped(*other.style_) : nullptr),
      insertionPoint_(other.insertionPoint_), direction_(other.direction_),
      normal_(other.normal_), text_(other.text_)
{
}

std::shared_ptr<document::CadObject> Tolerance::Clone() const
{
    return std::shared_ptr<Tolerance>(new Tolerance(*this));
}

// Returns the style unchanged when it is null, or when there is no document or table to register
// with.
std::shared_ptr<DimensionStyle> Tolerance::pointStyle(std::shared_ptr<DimensionStyle> style)
{
    if (!style || !Document()) return style;
    auto table = Document()->GetTable<DimensionStylesTable>(DocumentTable::DimensionStyles);
    if (!table) return style;
    return table->UpdateReference(
        *this, std::move(style),
        FollowingAssign<DimensionStyle>([this] { return style_; },
                                        [this](std::shared_ptr<DimensionStyle> s) {
                                            // A null passed by the table is dropped, so the
                                            // current style stays.
                                            if (s) style_ = s;
                                        }));
}

void Tolerance::SetStyle(std::shared_ptr<DimensionStyle> style)
{
    if (!style) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "value");
    style_ = pointStyle(std::move(style));
}

void Tolerance::AssignDocument(document::CadDocument &document)
{
    // Must come first, because pointStyle finds the table through Document().
    Entity::AssignDocument(document);
    if (!style_) return;
    if (style_->Document() && style_->Document() != &document)
        style_ = document::CloneTyped(*style_);
    style_ = pointStyle(style_);
}

void Tolerance::UnassignDocument()
{
    if (document::CadDocument *doc = Document()) {
        // Done before the entity part leaves, while the style still carries the name it is
        // registered under.
        if (style_)
            if (auto table = doc->GetTable<DimensionStylesTable>(DocumentTable::DimensionStyles))
                table->RemoveReference(style_->Name(), *this);
    }
    Entity::UnassignDocument();
    if (style_) style_ = document::CloneTyped(*style_);
}

void Tolerance::ApplyTransform(const math::Transform &transform)
{
    const XYZ normal = FixZero(transform.ApplyRotation(normal_));
    // A zero vector has no direction to normalize, so it is stored as it is. The direction below
    // is not normalized at all.
    normal_ = math::VectorExtensions::GetLength(normal) > 0
                  ? math::VectorExtensions::Normalize(normal)
                  : normal;
    direction_ = FixZero(transform.ApplyRotation(direction_));
    insertionPoint_ = FixZero(transform.ApplyTransform(insertionPoint_, false));
}

math::BoundingBox Tolerance::GetBoundingBox() const { return math::BoundingBox(insertionPoint_); }

} // namespace ostrel::entities
