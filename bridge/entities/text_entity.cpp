/*
 * Gives single-line text its document binding and its geometry, and holds the text-style helpers
 * shared by the text kinds. A style is looked up in the text styles table of the owner's document,
 * so the helpers do their work only while the owner has one; without it a style is simply kept.
 * Joining therefore runs the entity part first and binds afterwards, while leaving drops the
 * registration first and detaches afterwards. ApplyTransform carries the text's width and height
 * vectors through the transform and reads rotation, slant, height and width factor back from the
 * results.
 */
#include "entities/text_entity.h"

#include <algorithm>
#include <cmath>

#include "document/cad_document.h"
#include "document/tables.h"
#include "io/cad_exception.h"
#include "math/math_helper.h"

namespace ostrel::entities {

using document::TextStyle;
using math::Matrix3;
using math::XY;
using math::XYZ;
using math::MathHelper::FixZero;

namespace {

constexpr double kPi = 3.141592653589793;
// 85 degrees.
constexpr double kMaxOblique = 1.4835298641951802;

// A borrowed pointer, null when the owner has no document or the lookup yields no table; callers
// test for null.
document::TextStylesTable *textStyles(const Entity &owner)
{
    if (!owner.Document()) return nullptr;
    return owner.Document()
        ->GetTable<document::TextStylesTable>(document::DocumentTable::TextStyles)
        .get();
}

} // namespace

// The two lambdas keep the raw slot pointer, so slot must be a member of the owner that stays at
// its address for as long as the table holds the registration.
std::shared_ptr<TextStyle> BindTextStyle(Entity &owner, std::shared_ptr<TextStyle> style,
                                         std::shared_ptr<TextStyle> *slot)
{
    document::TextStylesTable *table = textStyles(owner);
    if (!table) return style;
    return table->UpdateReference(
        owner, std::move(style),
        document::FollowingAssign<TextStyle>([slot] { return *slot; },
                                             [slot](std::shared_ptr<TextStyle> s) { *slot = s; }));
}

void AssignTextStyle(Entity &owner, std::shared_ptr<TextStyle> *slot)
{
    // The owner must already have its new document here, because both the comparison and the
    // binding read owner.Document().
    if (!*slot) return;
    if ((*slot)->Document() && (*slot)->Document() != owner.Document())
        *slot = document::CloneTyped(**slot);
    *slot = BindTextStyle(owner, *slot, slot);
}

void ReleaseTextStyle(Entity &owner, const std::shared_ptr<TextStyle> &style)
{
    if (!style || style->Name().empty()) return;
    if (document::TextStylesTable *table = textStyles(owner))
        table->RemoveReference(style->Name(), owner);
}

TextEntity::TextEntity() : style_(TextStyle::Default()) {}

TextEntity::TextEntity(const std::string &value) : TextEntity() { value_ = value; }

// The style is dereferenced without a test, which relies on style_ never being null.
TextEntity::TextEntity(const TextEntity &other)
    : Entity(other),
      IText(other),
      value_(other.value_),
      insertPoint_(other.insertPoint_),
      alignmentPoint_(other.alignmentPoint_),
      normal_(other.normal_),
      thickness_(other.thickness_),
      height_(other.height_),
      widthFactor_(other.widthFactor_),
      rotation_(other.rotation_),
      obliqueAngle_(other.obliqueAngle_),
      style_(document::CloneTyped(*other.style_)),
      mirror_(other.mirror_),
      horizontalAlignment_(other.horizontalAlignment_),
      verticalAlignment_(other.verticalAlignment_)
{
}

void TextEntity::SetStyle(std::shared_ptr<TextStyle> style)
{
    // Throws before anything changes, so a rejected null leaves the present style in place.
    if (!style) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "value");
    style_ = BindTextStyle(*this, std::move(style), &style_);
}

void TextEntity::AssignDocument(document::CadDocument &document)
{
    Entity::AssignDocument(document);
    AssignTextStyle(*this, &style_);
}

void TextEntity::UnassignDocument()
{
    // Needs Document() and the style's registered name, so it comes before the entity part leaves.
    // The clone afterwards gives the detached text a style of its own.
    ReleaseTextStyle(*this, style_);
    Entity::UnassignDocument();
    style_ = document::CloneTyped(*style_);
}

void TextEntity::ApplyTransform(const math::Transform &transform)
{
    const XYZ newNormal = transformNormal(transform, normal_);
    Matrix3 planeToWorld, worldToPlane;
    // Fills planeToWorld and worldToPlane, which the calls below need. All of them read the old
    // normal and points, so the members are stored only at the end.
    const Matrix3 linear = getWorldMatrix(transform, normal_, newNormal, planeToWorld, worldToPlane);
    const XYZ newInsert = FixZero(applyWorldMatrix(insertPoint_, transform, planeToWorld, worldToPlane));
    const XYZ newAlignment =
        FixZero(applyWorldMatrix(alignmentPoint_, transform, planeToWorld, worldToPlane));

    // Baseline and slanted up vector in the text plane. With height 2, width factor 1.5, slant 45
    // degrees and rotation 0 they are (3, 0) and (2, 2). An identity transform then gives up = 45
    // degrees, slant 0 - 45 + 90 = 45, height cos(45) * 2.83 = 2 and width factor 3 / 2 = 1.5.
    const std::vector<XY> plane = applyRotation(
        {XY(widthFactor_ * height_, 0), XY(std::tan(obliqueAngle_) * height_, height_)},
        rotation_);
    const XY u = plane[0];
    const XYZ uc = carryVector(XYZ(u.X, u.Y, 0), linear, planeToWorld, worldToPlane);
    const XYZ vc = carryVector(XYZ(plane[1].X, plane[1].Y, 0), linear, planeToWorld, worldToPlane);

    double rotation = std::atan2(uc.Y, uc.X);
    const double up = std::atan2(vc.Y, vc.X);
    // A negative cross product means the up vector now lies clockwise of the baseline, so the
    // transform reflects the text.
    const bool mirrored = uc.X * vc.Y - uc.Y * vc.X < 0;
    double oblique;
    if ((static_cast<int16_t>(mirror_) & static_cast<int16_t>(TextMirrorFlag::Backward)) != 0) {
        // Reflecting text that is already backward cancels out, so the flag is cleared instead of
        // an alignment being swapped.
        if (mirrored) {
            oblique = kPi / 2 - (rotation - up);
            if (horizontalAlignment_ != TextHorizontalAlignment::Aligned &&
                horizontalAlignment_ != TextHorizontalAlignment::Fit)
                rotation += kPi;
            mirror_ = static_cast<TextMirrorFlag>(static_cast<int16_t>(mirror_) &
                                                  ~static_cast<int16_t>(TextMirrorFlag::Backward));
        } else {
            oblique = rotation - up + kPi / 2;
        }
    } else if (mirrored) {
        oblique = kPi / 2 - (rotation - up);
        // Tells which way the reflection went. Mirrored left to right, (3, 0) becomes (-3, 0) and
        // d is -9: the baseline is turned back by half a turn and Left and Right swap. Mirrored
        // top to bottom, d stays positive and Top and Bottom swap.
        const double d = uc.X * u.X + uc.Y * u.Y;
        if (d < 0) {
            rotation += kPi;
            if (horizontalAlignment_ == TextHorizontalAlignment::Left)
                horizontalAlignment_ = TextHorizontalAlignment::Right;
            else if (horizontalAlignment_ == TextHorizontalAlignment::Right)
                horizontalAlignment_ = TextHorizontalAlignment::Left;
        } else {
            // Read and set through the virtual methods, so a derived kind with its own vertical
            // alignment has that one flipped.
            const TextVerticalAlignmentType v = VerticalAlignment();
            if (v == TextVerticalAlignmentType::Bottom)
                SetVerticalAlignment(TextVerticalAlignmentType::Top);
            else if (v == TextVerticalAlignmentType::Top)
                SetVerticalAlignment(TextVerticalAlignmentType::Bottom);
        }
    } else {
        oblique = rotation - up + kPi / 2;
    }

    // The difference of two angles taken in (-pi, pi], so a pair on either side of the
    // negative X axis gives the slant and not a whole turn more.
    oblique = std::remainder(oblique, 2 * kPi);
    if (oblique > kPi) oblique = kPi - oblique;
    // Keeps the cosine below positive; at 90 degrees the height would collapse to zero.
    oblique = std::clamp(oblique, -kMaxOblique, kMaxOblique);
    double height = std::cos(oblique) * std::hypot(vc.X, vc.Y);
    // The height divides the baseline length next, so it must not be zero.
    if (std::fabs(height) <= math::MathHelper::Epsilon) height = math::MathHelper::Epsilon;
    const double widthFactor = std::clamp(std::hypot(uc.X, uc.Y) / height, 0.01, 100.0);

    insertPoint_ = newInsert;
    alignmentPoint_ = newAlignment;
    normal_ = newNormal;
    rotation_ = rotation;
    height_ = height;
    widthFactor_ = widthFactor;
    obliqueAngle_ = oblique;
}

math::BoundingBox TextEntity::GetBoundingBox() const { return math::BoundingBox(insertPoint_); }

} // namespace ostrel::entities
