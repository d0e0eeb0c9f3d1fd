/*
 * Keeps a leader's dimension style tied to the right owner while the leader is cloned, joins a
 * document or leaves it, and derives its geometry from the vertex path. Style changes go through
 * pointStyle, which registers the leader with the document's style table, or returns the style
 * unchanged when there is no document or table. Joining needs the base class call before that
 * registration, and leaving needs the reference removed before the base class call. Transforms
 * rewrite the vertices, normal and horizontal direction in place.
 */
#include "entities/leader.h"

#include <cmath>

#include "document/cad_document.h"
#include "document/table.h"
#include "document/tables.h"
#include "entities/dimension_style_override.h"
#include "io/cad_exception.h"
#include "math/math_helper.h"

namespace ostrel::entities {

using document::CadObject;
using document::DimensionStyle;
using document::DimensionStylesTable;
using document::DocumentTable;
using document::FollowingAssign;
using math::XYZ;
using math::MathHelper::Epsilon;
using math::MathHelper::FixZero;
using math::VectorExtensions::GetLength;

Leader::Leader() : style_(DimensionStyle::Default()) {}

// The style is cloned so that changes to one leader's style do not reach the other. The annotation
// pointer is copied as it is.
Leader::Leader(const Leader &other)
    : Entity(other), style_(other.style_ ? document::CloneTyped(*other.style_) : nullptr),
      arrowHeadEnabled_(other.arrowHeadEnabled_), pathType_(other.pathType_),
      creationType_(other.creationType_), hookLineDirection_(other.hookLineDirection_),
      textHeight_(other.textHeight_), textWidth_(other.textWidth_), vertices_(other.vertices_),
      associatedAnnotation_(other.associatedAnnotation_), normal_(other.normal_),
      horizontalDirection_(other.horizontalDirection_), blockOffset_(other.blockOffset_),
      annotationOffset_(other.annotationOffset_)
{
}

std::shared_ptr<CadObject> Leader::Clone() const
{
    // The copy constructor is protected, which rules out std::make_shared here.
    return std::shared_ptr<Leader>(new Leader(*this));
}

std::shared_ptr<DimensionStyle> Leader::pointStyle(std::shared_ptr<DimensionStyle> style)
{
    if (!style || !Document()) return style;
    auto table = Document()->GetTable<DimensionStylesTable>(DocumentTable::DimensionStyles);
    if (!table) return style;
    // The table keeps callbacks that capture this leader, so the reference has to be removed when
    // the leader leaves the document.
    return table->UpdateReference(
        *this, std::move(style),
        FollowingAssign<DimensionStyle>(
            [this] { return style_; },
            [this](std::shared_ptr<DimensionStyle> s) { style_ = std::move(s); },
            // A removed style falls back to the table's default; never null.
            [this](std::shared_ptr<DimensionStyle> s) {
                if (s) style_ = std::move(s);
            }));
}

void Leader::SetStyle(std::shared_ptr<DimensionStyle> style)
{
    // The check precedes the assignment, so a null argument leaves style_ as it was.
    if (!style) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "value");
    style_ = pointStyle(std::move(style));
}

bool Leader::HasHookline() const
{
    if (vertices_.size() < 2) return false;
    const XYZ v = vertices_[vertices_.size() - 2] - vertices_.back();
    if (math::VectorExtensions::IsZero(v) || math::VectorExtensions::IsZero(horizontalDirection_))
        throw CadException(ErrorKind::InvalidOperation,
                           "Cannot calculate the angle between two vectors, if one is zero.");
    // The angle from the cross and dot products: exact for parallel vectors in any
    // orientation, where the arc cosine of the normalised dot product loses eight digits
    // (or gives NaN once rounding lifts the cosine above 1).
    const double sine = GetLength(XYZ::Cross(v, horizontalDirection_));
    const double cosine = math::VectorExtensions::Dot(v, horizontalDirection_);
    // The sine is a vector length and cannot be negative, so the angle runs from 0 to pi. With
    // last vertices (10,5,0) and (8,5,0) and direction (1,0,0), v is (2,0,0) and the angle is 0: a
    // hook line. With (12,5,0) as the last vertex, v is (-2,0,0) and the angle is pi: none.
    const double angle = std::atan2(sine, cosine);
    return angle >= -Epsilon && angle <= Epsilon;
}

void Leader::SetDimensionOverride(const DimensionStyle &other)
{
    SetStyleOverrideMap(DimensionOverrideMap(*style_, other));
}

void Leader::SetStyleOverrideMap(const document::DxfClassMap &map)
{
    WriteStyleOverrideMap(*this, map);
}

void Leader::AssignDocument(document::CadDocument &document)
{
    Entity::AssignDocument(document);
    if (!style_) return;
    // A style of another document joins as a copy.
    if (style_->Document() && style_->Document() != &document)
        style_ = document::CloneTyped(*style_);
    // pointStyle reads Document(), which is why the base class assignment comes first.
    style_ = pointStyle(style_);
}

void Leader::UnassignDocument()
{
    if (document::CadDocument *doc = Document()) {
        if (style_ && !style_->Name().empty())
            if (auto t = doc->GetTable<DimensionStylesTable>(DocumentTable::DimensionStyles))
                t->RemoveReference(style_->Name(), *this);
    }
    Entity::UnassignDocument();
    // From here on, edits to the leader's style no longer touch the entry the table holds.
    if (style_) style_ = document::CloneTyped(*style_);
}

void Leader::ApplyTransform(const math::Transform &transform)
{
    normal_ = transformNormal(transform, normal_);
    for (XYZ &v : vertices_) v = FixZero(transform.ApplyTransform(v, false));
    // A direction has no position, so only the linear part applies and a translation leaves it
    // alone. Scaling by 2 turns (1,0,0) into (2,0,0), which is normalised back to (1,0,0).
    const XYZ direction = FixZero(linearPart(transform) * horizontalDirection_);
    // A direction collapsed to zero length cannot be normalised and is stored as zero; HasHookline
    // then throws.
    horizontalDirection_ =
        GetLength(direction) > 0 ? FixZero(math::VectorExtensions::Normalize(direction))
                                 : direction;
}

math::BoundingBox Leader::GetBoundingBox() const
{
    return math::BoundingBox::FromPoints(vertices_);
}

} // namespace ostrel::entities
