/*
 * Ties a multiline's style to the style collection of its document and moves its vertices under a
 * transform. SetStyle and AssignDocument both go through pointStyle, which registers the style
 * when the entity is in a document with such a collection and otherwise hands it back unchanged.
 * UnassignDocument drops that registration and leaves the entity with a clone of its own.
 */
#include "entities/mline.h"

#include "document/cad_document.h"
#include "document/collection_references.h"
#include "document/table.h"
#include "io/cad_exception.h"
#include "math/math_helper.h"

namespace ostrel::entities {

using document::CadObject;
using document::FollowingAssign;
using document::MLineStyle;
using document::ObjectCollectionKind;
using math::XYZ;
using math::MathHelper::FixZero;
using math::VectorExtensions::GetLength;

void MLine::Vertex::Segment::ApplyScale(double factor)
{
    for (double &p : parameters_) p *= factor;
    for (double &p : areaFillParameters_) p *= factor;
}

MLine::MLine() : style_(MLineStyle::Default()) {}

// A null style stays null, since CloneTyped needs an object to work on. Copying the vertices by
// value also copies their segments and parameter lists.
MLine::MLine(const MLine &other)
    : Entity(other), style_(other.style_ ? document::CloneTyped(*other.style_) : nullptr),
      scaleFactor_(other.scaleFactor_), justification_(other.justification_),
      flags_(other.flags_), startPoint_(other.startPoint_), normal_(other.normal_),
      vertices_(other.vertices_)
{
}

std::shared_ptr<CadObject> MLine::Clone() const
{
    return std::shared_ptr<MLine>(new MLine(*this));
}

std::shared_ptr<MLineStyle> MLine::pointStyle(std::shared_ptr<MLineStyle> style)
{
    if (!style || !Document() ||
        !document::HasObjectCollection(*Document(), ObjectCollectionKind::MLineStyles))
        return style;
    // Both callbacks capture this, so they are usable only while the entity exists.
    auto result = document::UpdateCollectionReference(
        *Document(), ObjectCollectionKind::MLineStyles, *this, std::move(style),
        FollowingAssign<CadObject>(
            [this]() -> std::shared_ptr<CadObject> { return style_; },
            [this](std::shared_ptr<CadObject> s) {
                // A removed style falls back to the collection's default; never null.
                if (auto typed = std::dynamic_pointer_cast<MLineStyle>(s)) style_ = typed;
            }));
    return std::dynamic_pointer_cast<MLineStyle>(result);
}

void MLine::SetStyle(std::shared_ptr<MLineStyle> style)
{
    if (!style)
        throw CadException(ErrorKind::NullArgument, "Multi line style cannot be null", "value");
    style_ = pointStyle(std::move(style));
}

void MLine::AssignDocument(document::CadDocument &document)
{
    // The base call comes first because pointStyle asks for Document(); with none attached it
    // would return the style unregistered.
    Entity::AssignDocument(document);
    if (!style_) return;
    // A style owned by another document is cloned, so the two documents do not share one object.
    if (style_->Document() && style_->Document() != &document)
        style_ = document::CloneTyped(*style_);
    style_ = pointStyle(style_);
}

void MLine::UnassignDocument()
{
    // The reference is removed while the document and the style's name are still at hand; the
    // clone is made once the base has detached the entity.
    if (document::CadDocument *doc = Document()) {
        if (style_ && !style_->Name().empty() &&
            document::HasObjectCollection(*doc, ObjectCollectionKind::MLineStyles))
            document::RemoveCollectionReference(*doc, ObjectCollectionKind::MLineStyles,
                                                style_->Name(), *this);
    }
    Entity::UnassignDocument();
    if (style_) style_ = document::CloneTyped(*style_);
}

void MLine::ApplyTransform(const math::Transform &transform)
{
    const math::Matrix3 linear = linearPart(transform);
    const XYZ normal = FixZero(transform.ApplyRotation(normal_));
    // A zero-length normal has no direction to normalise and is stored as it is.
    normal_ = GetLength(normal) > 0 ? math::VectorExtensions::Normalize(normal) : normal;
    startPoint_ = FixZero(transform.ApplyTransform(startPoint_, false));
    for (Vertex &v : vertices_) {
        v.SetPosition(FixZero(transform.ApplyTransform(v.Position(), false)));
        v.SetDirection(FixZero(linear * v.Direction()));
        // Read before SetMiter overwrites the miter. If the length goes from 1 to 2, the factor is
        // 2 and a parameter of 0.5 becomes 1.
        const double before = GetLength(v.Miter());
        v.SetMiter(FixZero(linear * v.Miter()));
        // The parameters are lengths along the miter: they grow as the miter grows. Scaling by
        // the ratio (not the new length) keeps repeated transforms from compounding.
        if (!(before > 0)) continue;
        const double factor = GetLength(v.Miter()) / before;
        if (factor == 1) continue;
        for (Vertex::Segment &s : v.Segments()) s.ApplyScale(factor);
    }
}

math::BoundingBox MLine::GetBoundingBox() const
{
    // Miter offsets are left out, so the parallel elements can reach beyond this box.
    std::vector<XYZ> points;
    points.reserve(vertices_.size());
    for (const Vertex &v : vertices_) points.push_back(v.Position());
    return math::BoundingBox::FromPoints(points);
}

} // namespace ostrel::entities
