/*
 * Computes what each kind of dimension measures and draws its block. Measurement is derived from
 * the stored points on every call, so it follows any change to them. The UpdateBlock methods read
 * the style, begin with createBlock, add definition points and lines, and add the text last;
 * unless the user placed the text, they also write its new position back to the dimension. The
 * aligned and linear kinds work with vectors in space, while diameter, radius and ordinate lay out
 * their lines in the XY plane.
 */
#include "entities/dimension_kinds.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "entities/line.h"
#include "entities/mtext.h"
#include "entities/point.h"
#include "io/number_format.h"
#include "math/math_helper.h"
#include "math/matrix.h"

namespace ostrel::entities {

using document::DimensionStyle;
using math::XY;
using math::XYZ;
using math::MathHelper::Epsilon;
using math::MathHelper::FixZero;
using math::VectorExtensions::Dot;
using math::VectorExtensions::GetLength;

namespace {

// flat drops the Z of a stored point and onPlane returns a result at Z 0, so lines laid out
// through this pair do not keep the height of the measured points.
XYZ onPlane(const XY &p) { return XYZ(p.X, p.Y, 0); }
XY flat(const XYZ &p) { return XY(p.X, p.Y); }

// The unit vector, or the fallback for a zero vector (whose direction is undefined).
XYZ unitOr(const XYZ &v, const XYZ &fallback)
{
    return math::VectorExtensions::IsZero(v) ? fallback : math::VectorExtensions::Normalize(v);
}

// The common point of two lines: the closest point of the first to the second when the two
// closest points agree within a tolerance relative to the coordinates; NaN for parallel lines
// and lines that pass each other.
XYZ intersectLines(const XYZ &o1, const XYZ &d1, const XYZ &o2, const XYZ &d2)
{
    // Solves for the parameters at which the distance between the lines is smallest. For the X
    // axis through (0, 0) and a vertical line through (2, -1): w = (-2, 1), a = 1, b = 0, c = 1, d
    // = -2, e = 1, so den = 1, the first parameter is 2 and p = (2, 0); the second is 1 and q is
    // the same point.
    const XYZ w = o1 - o2;
    const double a = Dot(d1, d1), b = Dot(d1, d2), c = Dot(d2, d2), d = Dot(d1, w),
                 e = Dot(d2, w);
    const double den = a * c - b * b;
    // den is a * c times the squared sine of the angle between the lines, so comparing it with a *
    // c makes the test independent of the lengths of the directions. The negated form also rejects
    // NaN and a zero direction.
    if (!(std::fabs(den) > Epsilon * a * c)) return XYZ::NaN;
    const XYZ p = o1 + d1 * ((b * e - c * d) / den);
    const XYZ q = o2 + d2 * ((a * e - b * d) / den);
    const double scale = std::max({1.0, GetLength(o1), GetLength(o2), GetLength(p)});
    return GetLength(p - q) <= 1e-9 * scale ? p : XYZ::NaN;
}

// The angle between two legs: 0 for equal legs, 0 or pi for parallel ones (same or opposite
// sense), else the angle between them. A zero leg fails with invalid operation.
double legAngle(const XYZ &e1, const XYZ &e2)
{
    // Must stay first: two zero legs are equal too and give 0 here, before the code that needs a
    // direction.
    if (e1 == e2) return 0;
    // The sign of the dot product settles parallel legs, which gives exactly 0 or pi.
    if (math::VectorExtensions::IsParallel(e1, e2)) return Dot(e1, e2) > 0 ? 0 : std::numbers::pi;
    return math::VectorExtensions::AngleBetweenVectors(e1, e2);
}

// At most two decimals, trailing zeros and a zero integer part dropped: 0.5 gives ".5",
// 12.3 "12.3", 0 the empty text.
std::string twoDecimalsOrLess(double value)
{
    std::string s = io::FormatFixed(value, 2);
    // Zeros are stripped only behind a decimal point, so "100.00" becomes "100" and loses no digit
    // of its integer part.
    if (const size_t dot = s.find('.'); dot != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    const bool negative = !s.empty() && s[0] == '-';
    const size_t digits = negative ? 1 : 0;
    if (s.size() > digits && s[digits] == '0') s.erase(digits, 1);
    // A small negative value can round to "-0.00", which has shrunk to a lone minus sign by now;
    // it is treated like zero.
    if (s == "-") s.clear();
    return s;
}

// Where an extension line meets the dimension line: the definition point itself when the
// point found lies on it (the layout this library writes, whose definition point ends the
// dimension line at the second extension line), else the point found. Other programs keep the
// definition point elsewhere on the dimension line (ezdxf on the first extension line), and
// their dimensions must not get a line of zero length.
XYZ lineEndAt(const XYZ &found, const XYZ &definition)
{
    const double scale = std::max({1.0, GetLength(found), GetLength(definition)});
    return GetLength(found - definition) <= 1e-9 * scale ? definition : found;
}

math::Matrix4 rotationAbout(const XYZ &normal, double angle)
{
    return math::Matrix4::CreateFromAxisAngle(normal, angle);
}

} // namespace

// ---- Aligned ---------------------------------------------------------------------------------

DimensionAligned::DimensionAligned() : DimensionAligned(DimensionType::Aligned) {}

// Starts with the definition point on the second point, which is an offset of 0.
DimensionAligned::DimensionAligned(DimensionType type) : Dimension(type)
{
    SetDefinitionPoint(secondPoint_);
}

DimensionAligned::DimensionAligned(const XYZ &firstPoint, const XYZ &secondPoint)
    : DimensionAligned(DimensionType::Aligned)
{
    firstPoint_ = firstPoint;
    secondPoint_ = secondPoint;
    SetDefinitionPoint(secondPoint);
}

// A length, so it has no sign: after SetOffset(-3) it returns 3. signedOffset tells the side.
double DimensionAligned::Offset() const { return GetLength(secondPoint_ - DefinitionPoint()); }

// Moves the definition point square to the measured segment, starting from the second point. For
// (0, 0) to (10, 0) with the normal along +Z the side is +Y, so 3 gives (10, 3) and -3 gives (10,
// -3). The two points must be set first and must differ, as there is no fallback direction here.
// Moving a point afterwards does not carry the definition point along.
void DimensionAligned::SetOffset(double value)
{
    const XYZ side =
        math::VectorExtensions::Normalize(XYZ::Cross(Normal(), secondPoint_ - firstPoint_));
    SetDefinitionPoint(secondPoint_ + side * value);
}

// Projects onto the side direction, so that it does not matter how far along the dimension line
// the definition point sits. For (0, 0) to (10, 0) and a definition point at (4, 3) this is 3,
// while Offset returns about 6.7.
double DimensionAligned::signedOffset() const
{
    const XYZ side = unitOr(XYZ::Cross(Normal(), unitOr(secondPoint_ - firstPoint_, XYZ(1, 0, 0))),
                            XYZ(0, 1, 0));
    return Dot(DefinitionPoint() - secondPoint_, side);
}

double DimensionAligned::Measurement() const { return GetLength(secondPoint_ - firstPoint_); }

void DimensionAligned::UpdateBlock()
{
    createBlock();
    const DimensionStyle &style = *Style();
    const double scale = style.ScaleFactor();
    const double gap = style.DimensionLineGap() * scale;
    const XYZ dir = unitOr(secondPoint_ - firstPoint_, XYZ(1, 0, 0));
    const XYZ side = unitOr(XYZ::Cross(Normal(), dir), XYZ(0, 1, 0));
    // The offset on the side the definition point is on, so a dimension placed on either
    // side of the measured points keeps its line parallel to them.
    const double offset = signedOffset();
    const XYZ lineStart = firstPoint_ + side * offset;
    const XYZ lineEnd = lineEndAt(secondPoint_ + side * offset, DefinitionPoint());

    addToBlock(createDefinitionPoint(firstPoint_));
    addToBlock(createDefinitionPoint(secondPoint_));
    addToBlock(createDefinitionPoint(lineStart));
    addToBlock(createDefinitionPoint(lineEnd));

    // The dimension line is drawn in one piece, so suppressing either half drops the whole line
    // and both arrows.
    if (!style.SuppressFirstDimensionLine() && !style.SuppressSecondDimensionLine()) {
        addToBlock(dimensionLine(lineStart, lineEnd, style));
        // The arrows point outwards, away from each other, with their tips on the extension lines.
        addToBlock(dimensionArrow(lineStart, -dir, style, style.DimArrow1()));
        addToBlock(dimensionArrow(lineEnd, dir, style, style.DimArrow2()));
    }

    // Carries the side over to the gap and the overshoot. With an offset of -3 both are negative,
    // so the extension line still starts away from the measured point and ends beyond the
    // dimension line. With an offset of 0 there is no side and both are zero.
    const double s = offset > 0 ? 1 : offset < 0 ? -1 : 0;
    const double extOffset = s * style.ExtensionLineOffset() * scale;
    const double extReach = s * style.ExtensionLineExtension() * scale;
    if (!style.SuppressFirstExtensionLine())
        addToBlock(extensionLine(firstPoint_ + side * extOffset, lineStart + side * extReach, style,
                                 style.LineTypeExt1()));
    if (!style.SuppressSecondExtensionLine())
        addToBlock(extensionLine(secondPoint_ + side * extOffset, lineEnd + side * extReach,
                                 style, style.LineTypeExt2()));

    // When the text would read backwards it goes to the other side of the line.
    const double textShift = readsBackwards(extLineRotation_) ? -gap : gap;
    if (!IsTextUserDefinedLocation())
        SetTextMiddlePoint(math::VectorExtensions::Mid(lineStart, lineEnd) + side * textShift);
    addToBlock(createTextEntity(TextMiddlePoint(), GetMeasurementText()));
}

void DimensionAligned::ApplyTransform(const math::Transform &transform)
{
    // transformBase fills both matrices, so it has to run before the points are converted with
    // them.
    math::Matrix3 planeToWorld, worldToPlane;
    transformBase(transform, planeToWorld, worldToPlane);
    firstPoint_ = applyWorldMatrix(firstPoint_, transform, planeToWorld, worldToPlane);
    secondPoint_ = applyWorldMatrix(secondPoint_, transform, planeToWorld, worldToPlane);
}

// Spans the measured points only; the dimension line, the arrows and the text may lie outside. The
// other kinds' boxes are built from two of their points in the same way.
math::BoundingBox DimensionAligned::GetBoundingBox() const
{
    return math::BoundingBox(firstPoint_, secondPoint_);
}

// ---- Linear ----------------------------------------------------------------------------------

DimensionLinear::DimensionLinear() : DimensionAligned(DimensionType::Linear) {}

// The direction is the Y axis turned by the rotation, so the first point plays no part. With a
// second point of (10, 5) and a rotation of 90 degrees, 3 gives (7, 5).
void DimensionLinear::SetOffset(double value)
{
    const XYZ up = rotationAbout(Normal(), rotation_) * XYZ(0, 1, 0);
    SetDefinitionPoint(SecondPoint() +
                       math::VectorExtensions::Normalize(FixZero(up)) * value);
}

// The length of the measured segment projected onto the rotated direction. From (0, 0) to (3, 4)
// this is 3 at rotation 0 and 4 at 90 degrees. The absolute value makes the order of the points
// irrelevant, and the early return keeps a zero vector from being normalised.
double DimensionLinear::Measurement() const
{
    const XYZ v = SecondPoint() - FirstPoint();
    const double length = GetLength(v);
    if (length == 0) return 0;
    const XYZ along(std::cos(rotation_), std::sin(rotation_), 0);
    return length * std::fabs(Dot(along, math::VectorExtensions::Normalize(v)));
}

void DimensionLinear::UpdateBlock()
{
    createBlock();
    const DimensionStyle &style = *Style();
    const double scale = style.ScaleFactor();
    const double gap = style.DimensionLineGap() * scale;
    const math::Matrix4 r = rotationAbout(Normal(), rotation_);
    const XYZ side = math::VectorExtensions::Normalize(FixZero(r * XYZ(0, 1, 0)));
    const XYZ dir = math::VectorExtensions::Normalize(FixZero(r * XYZ(1, 0, 0)));
    const XYZ first = FirstPoint(), second = SecondPoint(), definition = DefinitionPoint();
    // Where the extension lines meet the dimension line: each measured point moved across to
    // the line through the definition point.
    const XYZ lineStart = first + side * Dot(definition - first, side);
    // For (0, 0) and (3, 4) at rotation 0 with the definition point at (3, 6), the side is +Y and
    // the line runs from (0, 6) to (3, 6).
    const XYZ lineEnd = lineEndAt(second + side * Dot(definition - second, side), definition);
    // Taken from the ends and not from the rotation, because the second point may lie behind the
    // first; the arrows would then point inwards. dir serves when both ends coincide.
    const XYZ q = unitOr(lineEnd - lineStart, dir);

    addToBlock(createDefinitionPoint(first));
    addToBlock(createDefinitionPoint(second));
    addToBlock(createDefinitionPoint(lineStart));
    addToBlock(createDefinitionPoint(lineEnd));

    if (!style.SuppressFirstDimensionLine() && !style.SuppressSecondDimensionLine()) {
        addToBlock(dimensionLine(lineStart, lineEnd, style));
        addToBlock(dimensionArrow(lineStart, -q, style, style.DimArrow1()));
        addToBlock(dimensionArrow(lineEnd, q, style, style.DimArrow2()));
    }

    // Each extension line has its own direction, since the dimension line may pass between the
    // points. With (0, 0) and (3, 4) and the line at y = 2, the first goes up and the second down.
    const XYZ k1 = unitOr(lineStart - first, side);
    const XYZ k2 = unitOr(lineEnd - second, side);
    const double extOffset = style.ExtensionLineOffset() * scale;
    const double extReach = style.ExtensionLineExtension() * scale;
    if (!style.SuppressFirstExtensionLine())
        addToBlock(extensionLine(first + k1 * extOffset, lineStart + k1 * extReach, style,
                                 style.LineTypeExt1()));
    if (!style.SuppressSecondExtensionLine())
        addToBlock(extensionLine(second + k2 * extOffset, lineEnd + k2 * extReach, style,
                                 style.LineTypeExt2()));

    const double textShift = readsBackwards(rotation_) ? -gap : gap;
    if (!IsTextUserDefinedLocation())
        SetTextMiddlePoint(math::VectorExtensions::Mid(lineStart, lineEnd) + side * textShift);
    addToBlock(createTextEntity(TextMiddlePoint(), GetMeasurementText()));
}

// ---- Angular from two lines -------------------------------------------------------------------

DimensionAngular2Line::DimensionAngular2Line() : Dimension(DimensionType::Angular) {}

// Intersects the line through the definition point and the angle vertex with the one through the
// first and second points. If either pair coincides there is no line, and the result is NaN, as it
// is for lines that do not meet.
XYZ DimensionAngular2Line::Center() const
{
    const XYZ d1 = DefinitionPoint() - angleVertex_, d2 = secondPoint_ - firstPoint_;
    if (math::VectorExtensions::IsZero(d1) || math::VectorExtensions::IsZero(d2)) return XYZ::NaN;
    return intersectLines(DefinitionPoint(), d1, firstPoint_, d2);
}

double DimensionAngular2Line::Offset() const { return GetLength(secondPoint_ - DefinitionPoint()); }

// The definition point is also an end of the second measured line, so this turns that line and can
// change Center and Measurement.
void DimensionAngular2Line::SetOffset(double value)
{
    const XYZ side =
        math::VectorExtensions::Normalize(XYZ::Cross(Normal(), secondPoint_ - firstPoint_));
    SetDefinitionPoint(secondPoint_ + side * value);
}

// Two crossing lines form an angle a and its supplement, and the arc point decides which is meant.
// The cross products g and j have the same sign when it lies between e1 and e2 or in the opposite
// sector. With e1 at 0 and e2 at 60 degrees, an arc point at 135 degrees gives g > 0 and j < 0,
// hence 120 degrees; one at 27 degrees gives 60.
double DimensionAngular2Line::Measurement() const
{
    const XYZ e1 = secondPoint_ - firstPoint_;
    const XYZ e2 = DefinitionPoint() - angleVertex_;
    const double a = math::VectorExtensions::AngleBetweenVectors(e1, e2);
    const XYZ w = dimensionArc_ - Center();
    // Written as a negation so that a NaN centre, from parallel lines, also ends here, as does an
    // arc point on the centre itself.
    if (!(GetLength(w) > Epsilon)) return a;
    const double g = Dot(XYZ::Cross(e1, w), Normal());
    const double j = Dot(XYZ::Cross(w, e2), Normal());
    if ((g < 0 && j > 0) || (g > 0 && j < 0)) return std::numbers::pi - a;
    return a;
}

// The four points are this class's own. A point added later has to be transformed here too, or it
// stays behind when the dimension moves.
void DimensionAngular2Line::ApplyTransform(const math::Transform &transform)
{
    Dimension::ApplyTransform(transform);
    firstPoint_ = transformWorldPoint(transform, firstPoint_);
    secondPoint_ = transformWorldPoint(transform, secondPoint_);
    angleVertex_ = transformWorldPoint(transform, angleVertex_);
    dimensionArc_ = transformWorldPoint(transform, dimensionArc_);
}

math::BoundingBox DimensionAngular2Line::GetBoundingBox() const
{
    return math::BoundingBox(firstPoint_, secondPoint_);
}

// ---- Angular from three points ----------------------------------------------------------------

DimensionAngular3Pt::DimensionAngular3Pt() : Dimension(DimensionType::Angular3Point) {}

// Only the directions from the vertex count, not the lengths of the legs or the definition point:
// (2, 0) and (0, 5) about the origin give pi / 2.
double DimensionAngular3Pt::Measurement() const
{
    return legAngle(firstPoint_ - angleVertex_, secondPoint_ - angleVertex_);
}

void DimensionAngular3Pt::ApplyTransform(const math::Transform &transform)
{
    Dimension::ApplyTransform(transform);
    firstPoint_ = transformWorldPoint(transform, firstPoint_);
    secondPoint_ = transformWorldPoint(transform, secondPoint_);
    angleVertex_ = transformWorldPoint(transform, angleVertex_);
}

math::BoundingBox DimensionAngular3Pt::GetBoundingBox() const
{
    return math::BoundingBox(firstPoint_, secondPoint_);
}

// ---- Arc length ------------------------------------------------------------------------------

DimensionArc::DimensionArc() : Dimension(DimensionType::Angular3Point) {}

// Angle in radians times radius. The radius comes from the first point; the second gives only a
// direction. Around (0, 0), the points (2, 0) and (0, 2) give pi / 2 * 2, about 3.14.
double DimensionArc::Measurement() const
{
    const XYZ e1 = firstPoint_ - center_, e2 = secondPoint_ - center_;
    return legAngle(e1, e2) * GetLength(e1);
}

// ARC_DIMENSION is not one of the built-in DXF entities, so a file that holds one needs an entry
// in its CLASSES section.
std::shared_ptr<document::DxfClass> DimensionArc::GetDxfClass() const
{
    return document::GetDxfClassDefinition("DimensionArc");
}

void DimensionArc::ApplyTransform(const math::Transform &transform)
{
    Dimension::ApplyTransform(transform);
    firstPoint_ = transformWorldPoint(transform, firstPoint_);
    secondPoint_ = transformWorldPoint(transform, secondPoint_);
    center_ = transformWorldPoint(transform, center_);
    leaderPoint1_ = transformWorldPoint(transform, leaderPoint1_);
    leaderPoint2_ = transformWorldPoint(transform, leaderPoint2_);
}

math::BoundingBox DimensionArc::GetBoundingBox() const
{
    return math::BoundingBox(firstPoint_, secondPoint_);
}

// ---- Diameter --------------------------------------------------------------------------------

DimensionDiameter::DimensionDiameter() : Dimension(DimensionType::Diameter) {}

XYZ DimensionDiameter::Center() const
{
    return math::VectorExtensions::Mid(angleVertex_, DefinitionPoint());
}

double DimensionDiameter::Measurement() const
{
    return GetLength(DefinitionPoint() - angleVertex_);
}

void DimensionDiameter::UpdateBlock()
{
    createBlock();
    const DimensionStyle &style = *Style();
    const double scale = style.ScaleFactor();
    const double gap = style.DimensionLineGap() * scale;
    const double textDistance = GetLength(DefinitionPoint() - TextMiddlePoint());
    const double radius = Measurement() / 2;
    const double room = (2 * style.ArrowSize() + style.DimensionLineGap()) * scale;
    const XY vertex = flat(angleVertex_), definition = flat(DefinitionPoint());
    const double angle = (vertex - definition).GetAngle();

    // reach is the distance from the definition point at which the line ends, before the gap is
    // taken off. A text distance within room of the radius is moved to the edge of that band;
    // others are kept. With radius 5 and room 1, 5.5 becomes 6, 4.5 becomes 4, while 8 and 2 stay.
    // Exactly 5 takes the first branch and becomes 6.
    int16_t side;
    double reach;
    if (radius <= textDistance && textDistance <= radius + room) {
        side = -1;
        reach = radius + room;
    } else if (radius - room <= textDistance && textDistance <= radius) {
        side = 1;
        reach = radius - room;
    } else {
        side = textDistance > radius ? -1 : 1;
        reach = textDistance;
    }
    const XY lineEnd = definition + XY(std::cos(angle), std::sin(angle)) * (reach - gap);

    addToBlock(createDefinitionPoint(onPlane(vertex)));
    if (!style.SuppressFirstDimensionLine() && !style.SuppressSecondDimensionLine())
        addToBlock(dimensionRadialLine(lineEnd, vertex, angle, side));
    // Zero means no centre mark. The test uses the absolute value because a negative size is valid
    // as well.
    if (std::fabs(style.CenterMarkSize()) > Epsilon)
        for (auto &line : centerCross(Center(), radius, style)) addToBlock(std::move(line));

    const std::string text = twoDecimalsOrLess(Measurement());
    double textAngle = angle;
    int flip = 1;
    // Turning the text by pi reverses its direction, and flip reverses the distance below to
    // match. The text point is therefore the same either way, at -side * gap from the vertex along
    // angle; only the attachment changes sides.
    if (readsBackwards(angle)) {
        textAngle = angle + std::numbers::pi;
        flip = -1;
    }
    if (!IsTextUserDefinedLocation())
        SetTextMiddlePoint(
            onPlane(vertex + XY(std::cos(textAngle), std::sin(textAngle)) * (-flip * side * gap)));
    auto mtext = createTextEntity(TextMiddlePoint(), text);
    mtext->SetAttachmentPoint(side * flip < 0 ? AttachmentPointType::MiddleLeft
                                              : AttachmentPointType::MiddleRight);
    addToBlock(std::move(mtext));
}

void DimensionDiameter::ApplyTransform(const math::Transform &transform)
{
    Dimension::ApplyTransform(transform);
    angleVertex_ = transformWorldPoint(transform, angleVertex_);
}

math::BoundingBox DimensionDiameter::GetBoundingBox() const
{
    return math::BoundingBox(DefinitionPoint(), angleVertex_);
}

// ---- Radius ----------------------------------------------------------------------------------

DimensionRadius::DimensionRadius() : Dimension(DimensionType::Radius) {}

double DimensionRadius::Measurement() const { return GetLength(DefinitionPoint() - angleVertex_); }

// The shared angularBlock does the drawing. It receives the radius, both points flattened to XY,
// and two arrow sizes at the style's scale.
void DimensionRadius::UpdateBlock()
{
    createBlock();
    const DimensionStyle &style = *Style();
    angularBlock(Measurement(), flat(DefinitionPoint()), flat(angleVertex_),
                 style.ArrowSize() * 2 * style.ScaleFactor(), false);
}

void DimensionRadius::ApplyTransform(const math::Transform &transform)
{
    Dimension::ApplyTransform(transform);
    angleVertex_ = transformWorldPoint(transform, angleVertex_);
}

math::BoundingBox DimensionRadius::GetBoundingBox() const
{
    return math::BoundingBox(DefinitionPoint(), angleVertex_);
}

// ---- Ordinate --------------------------------------------------------------------------------

DimensionOrdinate::DimensionOrdinate() : Dimension(DimensionType::Ordinate) {}

bool DimensionOrdinate::IsOrdinateTypeX() const
{
    return (Flags() & DimensionType::OrdinateTypeX) == DimensionType::OrdinateTypeX;
}

// Changes this one bit and leaves the rest of the type value as it was.
void DimensionOrdinate::SetIsOrdinateTypeX(bool value)
{
    SetFlags(value ? Flags() | DimensionType::OrdinateTypeX
                   : Flags() & ~DimensionType::OrdinateTypeX);
}

// The distance of the definition point from the line through the feature along d. With direction
// 0, a definition point at (0, 0) and a feature at (3, 4), type X has d = (0, 1) and foot (3, 0),
// which gives 3; the other type has foot (0, 4) and gives 4.
double DimensionOrdinate::Measurement() const
{
    const double theta = HorizontalDirection();
    const XY d = IsOrdinateTypeX() ? XY(-std::sin(theta), std::cos(theta))
                                   : XY(std::cos(theta), std::sin(theta));
    const XY definition = flat(DefinitionPoint()), feature = flat(featureLocation_);
    const XY foot = feature + d * Dot(d, definition - feature);
    return GetLength(definition - foot);
}

void DimensionOrdinate::UpdateBlock()
{
    createBlock();
    const DimensionStyle &style = *Style();
    const double scale = style.ScaleFactor();
    const double gap = style.DimensionLineGap() * scale;
    const double room = 2 * style.ArrowSize();
    const XY b = flat(featureLocation_), c = flat(leaderEndpoint_);
    // The leader leaves the feature along this angle. Rotating by -a puts the endpoint in a frame
    // where u runs along the leader and v across it.
    const double a = HorizontalDirection() + (IsOrdinateTypeX() ? std::numbers::pi / 2 : 0);
    const XY uv = XY::Rotate(c - b, -a);
    const double u = uv.X, v = uv.Y;

    // g and h are the positions along u of the two bends, at (h, 0) and (g, v). With room 1 and an
    // endpoint at (5, 2), both are 4 and the middle piece is square to the leader. At (1.5, 2), g
    // is 0.5 but h stays at 1, so the first piece keeps its length and the middle one slants back.
    // A negative u mirrors this, and f keeps the sign.
    double g, h;
    int f;
    if (u >= 0) {
        g = u - room;
        f = 1;
        h = u >= 2 * room ? g : room;
    } else {
        g = u + room;
        f = -1;
        h = u <= -2 * room ? g : -room;
    }
    const XY m = b + XY::Rotate(XY(h, 0), a);
    const XY t = b + XY::Rotate(XY(g, v), a);
    const XY along(std::cos(a), std::sin(a));

    addToBlock(createDefinitionPoint(DefinitionPoint()));
    addToBlock(createDefinitionPoint(featureLocation_));
    addToBlock(std::make_shared<Line>(onPlane(b + along * (style.ExtensionLineOffset() * scale)),
                                      onPlane(m)));
    addToBlock(std::make_shared<Line>(onPlane(m), onPlane(t)));
    addToBlock(std::make_shared<Line>(onPlane(t), onPlane(c)));

    // The text sits one gap beyond the endpoint, on the side away from the feature, and the
    // attachment below makes it grow in that direction.
    if (!IsTextUserDefinedLocation()) SetTextMiddlePoint(onPlane(c + along * (f * gap)));
    auto mtext = createTextEntity(TextMiddlePoint(), GetMeasurementText());
    mtext->SetAttachmentPoint(f == -1 ? AttachmentPointType::MiddleRight
                                      : AttachmentPointType::MiddleLeft);
    addToBlock(std::move(mtext));
}

void DimensionOrdinate::ApplyTransform(const math::Transform &transform)
{
    Dimension::ApplyTransform(transform);
    featureLocation_ = transformWorldPoint(transform, featureLocation_);
    leaderEndpoint_ = transformWorldPoint(transform, leaderEndpoint_);
}

math::BoundingBox DimensionOrdinate::GetBoundingBox() const
{
    return math::BoundingBox(featureLocation_, leaderEndpoint_);
}

} // namespace ostrel::entities
