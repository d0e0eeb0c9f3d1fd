/*
 * Implements multi-line text: its style binding, its splitting into lines, and a transform that
 * swaps the attachment point when the text is mirrored. The rotation is not stored but derived
 * from alignmentPoint_, so ApplyTransform turns the text by rewriting that vector. It carries the
 * text direction and its perpendicular through the plane of the text, and reads scale, new
 * direction and mirroring from the two results.
 */
#include "entities/mtext.h"

#include <cmath>

#include "document/text_processor.h"
#include "io/cad_exception.h"
#include "math/math_helper.h"

namespace ostrel::entities {

using document::TextStyle;
using math::Matrix3;
using math::XYZ;
using math::MathHelper::FixZero;

namespace {

// Centre attachments have no left or right and come back unchanged.
AttachmentPointType swapLeftRight(AttachmentPointType a)
{
    using A = AttachmentPointType;
    switch (a) {
    case A::TopLeft: return A::TopRight;
    case A::TopRight: return A::TopLeft;
    case A::MiddleLeft: return A::MiddleRight;
    case A::MiddleRight: return A::MiddleLeft;
    case A::BottomLeft: return A::BottomRight;
    case A::BottomRight: return A::BottomLeft;
    default: return a;
    }
}

// The middle row comes back unchanged.
AttachmentPointType swapTopBottom(AttachmentPointType a)
{
    using A = AttachmentPointType;
    switch (a) {
    case A::TopLeft: return A::BottomLeft;
    case A::BottomLeft: return A::TopLeft;
    case A::TopCenter: return A::BottomCenter;
    case A::BottomCenter: return A::TopCenter;
    case A::TopRight: return A::BottomRight;
    case A::BottomRight: return A::TopRight;
    default: return a;
    }
}

} // namespace

MText::MText() : style_(TextStyle::Default()), columnData_(std::make_shared<TextColumnData>()) {}

MText::MText(const std::string &value) : MText() { value_ = value; }

// Style and column data sit behind shared pointers and are cloned, or edits to the copy would show
// in the original. The style is dereferenced unchecked and so must not be null, while column data
// may be.
MText::MText(const MText &other)
    : Entity(other),
      IText(other),
      value_(other.value_),
      insertPoint_(other.insertPoint_),
      alignmentPoint_(other.alignmentPoint_),
      normal_(other.normal_),
      height_(other.height_),
      rectangleWidth_(other.rectangleWidth_),
      horizontalWidth_(other.horizontalWidth_),
      verticalHeight_(other.verticalHeight_),
      lineSpacing_(other.lineSpacing_),
      backgroundScale_(other.backgroundScale_),
      rectangleHeight_(other.rectangleHeight_),
      backgroundColor_(other.backgroundColor_),
      attachmentPoint_(other.attachmentPoint_),
      drawingDirection_(other.drawingDirection_),
      lineSpacingStyle_(other.lineSpacingStyle_),
      backgroundFillFlags_(other.backgroundFillFlags_),
      backgroundTransparency_(other.backgroundTransparency_),
      style_(document::CloneTyped(*other.style_)),
      columnData_(other.columnData_ ? other.columnData_->Clone() : nullptr),
      isAnnotative_(other.isAnnotative_)
{
}

// In radians from -pi to pi, using only world X and Y: a direction of (0, 1) gives pi/2.
double MText::Rotation() const { return std::atan2(alignmentPoint_.Y, alignmentPoint_.X); }

void MText::SetStyle(std::shared_ptr<TextStyle> style)
{
    if (!style) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "value");
    style_ = BindTextStyle(*this, std::move(style), &style_);
}

void MText::AssignDocument(document::CadDocument &document)
{
    Entity::AssignDocument(document);
    AssignTextStyle(*this, &style_);
}

void MText::UnassignDocument()
{
    // The reverse order of AssignDocument: the style is released while the entity is still
    // attached, then replaced by a private clone.
    ReleaseTextStyle(*this, style_);
    Entity::UnassignDocument();
    style_ = document::CloneTyped(*style_);
}

std::string MText::PlainText() const
{
    // Text the parser gives no result for becomes an empty string.
    return document::TextProcessor::Parse(value_).value_or(std::string());
}

// The result has at least one entry, and a trailing break adds an empty one: "a\Pb" followed by a
// line feed gives "a", "b" and "".
std::vector<std::string> MText::SplitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::string current;
    for (size_t i = 0; i < text.size();) {
        size_t separator = 0;
        // The two-character breaks are tested first; otherwise a CR LF pair would count as two
        // line ends.
        if (text.compare(i, 2, "\r\n") == 0 || text.compare(i, 2, "\\P") == 0) separator = 2;
        else if (text[i] == '\r' || text[i] == '\n') separator = 1;
        if (separator) {
            lines.push_back(std::move(current));
            // A moved-from string has unspecified contents, so it is cleared before reuse.
            current.clear();
            i += separator;
        } else {
            current.push_back(text[i++]);
        }
    }
    lines.push_back(std::move(current));
    return lines;
}

std::vector<std::string> MText::GetTextLines() const { return SplitLines(value_); }

// Formatting is parsed before splitting, whereas GetTextLines splits the raw value with its codes
// still in it.
std::vector<std::string> MText::GetPlainTextLines() const { return SplitLines(PlainText()); }

void MText::ApplyTransform(const math::Transform &transform)
{
    // The new position and normal wait in locals, because the steps below still need the old
    // normal_.
    const XYZ newInsert = FixZero(transform.Matrix() * insertPoint_);
    const XYZ newNormal = transformNormal(transform, normal_);
    Matrix3 planeToWorld, worldToPlane;
    const Matrix3 linear = getWorldMatrix(transform, normal_, newNormal, planeToWorld, worldToPlane);

    // The text direction in the old plane, and its perpendicular.
    const XYZ inPlane = Matrix3::ArbitraryAxis(normal_) * alignmentPoint_;
    const double angle = std::atan2(inPlane.Y, inPlane.X);
    // The vector has length 1, so the length s of its carried image is the scale along the text:
    // with s = 2, a height of 2.5 becomes 5.
    const XYZ u(std::cos(angle), std::sin(angle), 0);
    const XYZ uc = carryVector(u, linear, planeToWorld, worldToPlane);
    const XYZ vc = carryVector(XYZ(-u.Y, u.X, 0), linear, planeToWorld, worldToPlane);
    const double s = std::hypot(uc.X, uc.Y);

    XYZ direction(uc.X, uc.Y, 0);
    // A negative cross product means the carried axes changed handedness, so the text is mirrored.
    // With u = (1, 0), images (-1, 0) and (0, 1) give -1 and point backwards, so left and right
    // swap and the direction is reversed. Images (1, 0) and (0, -1) also give -1 but still run
    // forwards, so top and bottom swap.
    if (uc.X * vc.Y - uc.Y * vc.X < 0) {
        if (uc.X * u.X + uc.Y * u.Y < 0) {
            // Read the other way round, the text keeps its direction on the page.
            attachmentPoint_ = swapLeftRight(attachmentPoint_);
            direction = -direction;
        } else {
            attachmentPoint_ = swapTopBottom(attachmentPoint_);
        }
    }

    double height = s * height_;
    // Keeps the height from collapsing to zero when the transform flattens the text direction.
    if (std::fabs(height) <= math::MathHelper::Epsilon) height = math::MathHelper::Epsilon;
    height_ = height;
    rectangleWidth_ = s * rectangleWidth_;
    insertPoint_ = newInsert;
    normal_ = newNormal;
    // With s at zero there is no direction left to derive and the division would fail, so the old
    // alignment vector stays.
    if (s > 0) {
        const double length = math::VectorExtensions::GetLength(alignmentPoint_);
        // The transposed axis matrix leads from the new plane back to world coordinates. The
        // vector keeps its former length, or gets length 1 if it was zero.
        const XYZ world = Matrix3::ArbitraryAxis(newNormal).Transpose() * (direction * (1 / s));
        alignmentPoint_ = FixZero(world * (length > 0 ? length : 1.0));
    }
}

// The box is the insertion point alone; the extent of the text is not measured.
math::BoundingBox MText::GetBoundingBox() const { return math::BoundingBox(insertPoint_); }

} // namespace ostrel::entities
