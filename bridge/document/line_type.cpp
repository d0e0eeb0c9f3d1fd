/*
 * Manages the segments of a line type and draws polylines with its pattern. A segment belongs to
 * at most one line type, and its text style is routed through the document's text-style table
 * whenever the line type is in a document. Entering a document points the styles at the table;
 * leaving releases them and substitutes clones. For drawing, CreateLineTypeShape splits a path
 * into edges and LayEdge cuts each edge into pieces: positive lengths are dashes, negative ones
 * gaps, and zero a dot.
 */
#include "document/line_type.h"

#include "document/cad_document.h"
#include "document/tables.h"
#include "entities/polyline.h"
#include "entities/polyline_extensions.h"
#include "io/cad_exception.h"

namespace ostrel::document {

namespace {

TextStylesTable *textStyles(const CadObject &owner)
{
    if (!owner.Document()) return nullptr;
    return owner.Document()->GetTable<TextStylesTable>(DocumentTable::TextStyles).get();
}

} // namespace

void LineType::Segment::SetStyle(std::shared_ptr<TextStyle> style)
{
    // A segment without an owner keeps the style as given; AddSegment points it at the table
    // later.
    if (owner_ && style)
        style_ = owner_->pointStyle(*this, std::move(style));
    else
        style_ = std::move(style);
}

std::shared_ptr<LineType::Segment> LineType::Segment::Clone() const
{
    auto copy = std::make_shared<Segment>(*this);
    // The member-wise copy brings the owner along, and AddSegment would refuse a segment that has
    // one.
    copy->owner_ = nullptr;
    if (style_) copy->style_ = CloneTyped(*style_);
    return copy;
}

// Segments are left out because each points back to its owner; Clone adds copies instead.
LineType::LineType(const LineType &other)
    : TableEntry(other), alignment_(other.alignment_), description_(other.description_)
{
}

std::shared_ptr<CadObject> LineType::Clone() const
{
    std::shared_ptr<LineType> copy(new LineType(*this));
    for (const auto &s : segments_) copy->AddSegment(s->Clone());
    return copy;
}

double LineType::PatternLength() const
{
    double sum = 0;
    // Gaps are negative, so absolute values are summed: 3 and -1 give 4.
    for (const auto &s : segments_) sum += std::fabs(s->Length());
    return sum;
}

bool LineType::HasShapes() const
{
    for (const auto &s : segments_)
        if (s->IsShape()) return true;
    return false;
}

std::shared_ptr<TextStyle> LineType::pointStyle(Segment &segment, std::shared_ptr<TextStyle> style)
{
    TextStylesTable *table = textStyles(*this);
    if (!table || !style) return style;
    Segment *target = &segment;
    return table->UpdateReference(
        *this, std::move(style),
        FollowingAssign<TextStyle>([target] { return target->style_; },
                                   [target](std::shared_ptr<TextStyle> s) { target->style_ = s; }));
}

void LineType::AddSegment(std::shared_ptr<Segment> segment)
{
    if (!segment) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "segment");
    if (segment->owner_)
        throw CadException(ErrorKind::InvalidArgument,
                           "Segment already assigned to a LineType: " + segment->owner_->Name());
    // The style is settled before the owner is set, so if that throws, the segment is still free.
    if (segment->style_) segment->style_ = pointStyle(*segment, segment->style_);
    segment->owner_ = this;
    segments_.push_back(std::move(segment));
}

void LineType::AssignDocument(CadDocument &document)
{
    CadObject::AssignDocument(document);
    for (const auto &s : segments_)
        if (s->style_) s->style_ = pointStyle(*s, s->style_);
}

void LineType::UnassignDocument()
{
    // The table is fetched before the base call, while the document is still known. References are
    // released once per segment, so a style used by two segments is released twice.
    TextStylesTable *table = textStyles(*this);
    for (const auto &s : segments_) {
        if (!s->style_) continue;
        if (table && !s->style_->Name().empty()) table->RemoveReference(s->style_->Name(), *this);
        s->style_ = CloneTyped(*s->style_);
    }
    CadObject::UnassignDocument();
}

namespace {

using entities::Polyline3D;
using math::XYZ;

// An edge laid with the pattern; the last piece ends where the edge does.
void LayEdge(const std::vector<std::shared_ptr<LineType::Segment>> &segments, double patternLength,
             const XYZ &a, const XYZ &b, double pointSize,
             std::vector<std::shared_ptr<Polyline3D>> &result)
{
    double remaining = math::VectorExtensions::DistanceFrom(b, a);
    // Coinciding points draw nothing and have no direction to normalise. The negated test also
    // stops a NaN distance.
    if (!(remaining > 0)) return;
    const XYZ direction = math::VectorExtensions::Normalize(b - a);
    // A pattern of dots only, or one too fine for the edge, never gets along it: the edge is
    // drawn plainly.
    constexpr double kMaxRepeats = 1e6;
    if (!(patternLength > 0) || remaining / patternLength > kMaxRepeats) {
        result.push_back(std::make_shared<Polyline3D>(std::vector<XYZ>{a, b}));
        return;
    }
    XYZ position = a;
    auto current = std::make_shared<Polyline3D>(std::vector<XYZ>{a});
    // With segments 3 and -1 on an edge of length 10, the pieces run 0 to 3, 4 to 7 and 8 to 10;
    // the last dash is cut from 3 to the 2 that remain.
    for (;;) {
        for (const auto &segment : segments) {
            const double length = segment->Length();
            if (remaining > length) {
                position = position + direction * std::fabs(length);
                remaining -= std::fabs(length);
            } else {
                position = position + direction * remaining;
                remaining = 0;
            }
            if (length > 0) {
                current->Vertices().Add(std::make_shared<entities::Vertex3D>(position));
            } else if (length < 0) {
                if (current->Vertices().Count() > 0) result.push_back(current);
                current = std::make_shared<Polyline3D>(std::vector<XYZ>{position});
            } else {
                result.push_back(std::make_shared<Polyline3D>(
                    std::vector<XYZ>{position, position + direction * pointSize}));
                if (current->Vertices().Count() > 0) result.push_back(current);
                current = std::make_shared<Polyline3D>();
            }
            if (!(remaining > 0)) {
                if (current->Vertices().Count() > 0) result.push_back(current);
                return;
            }
        }
    }
}

double PointSizeOf(const entities::IPolyline &polyline)
{
    const auto *entity = dynamic_cast<const entities::Entity *>(&polyline);
    const LineWeightType weight =
        entity ? entity->GetActiveLineWeightType() : LineWeightType::Default;
    // A zero weight would give a dot no length, so a small one is used. Other weights are divided
    // by 100, 25 giving 0.25, with the sign dropped for negative enum values.
    if (weight == LineWeightType::W0) return 0.001;
    return std::fabs(static_cast<double>(weight)) / 100.0;
}

} // namespace

std::vector<std::shared_ptr<Polyline3D>> LineType::CreateLineTypeShape(
    const entities::IPolyline &polyline, std::optional<double> pointSize) const
{
    const double size = pointSize ? *pointSize : PointSizeOf(polyline);
    const std::vector<XYZ> path = entities::PolylineExtensions::GetPoints<XYZ>(polyline);
    std::vector<std::shared_ptr<Polyline3D>> result;
    if (segments_.empty()) {
        result.push_back(std::make_shared<Polyline3D>(path, polyline.IsClosed()));
        return result;
    }
    const double patternLength = PatternLength();
    // Each edge is laid separately, so the pattern starts afresh at every vertex. A closed
    // polyline gets one more edge from last point to first.
    for (size_t i = 0; i + 1 < path.size(); ++i)
        LayEdge(segments_, patternLength, path[i], path[i + 1], size, result);
    if (polyline.IsClosed() && path.size() > 1)
        LayEdge(segments_, patternLength, path.back(), path.front(), size, result);
    return result;
}

std::vector<std::shared_ptr<Polyline3D>> LineType::CreateLineTypeShape(
    std::optional<double> pointSize, const std::vector<XYZ> &points) const
{
    // Checked here for the flat-point overload as well, which converts its points and calls this
    // one.
    if (points.size() < 2)
        throw CadException(ErrorKind::InvalidArgument,
                           "The list must contain at least 2 points to create the shape.");
    const auto path = std::make_shared<Polyline3D>(points);
    return CreateLineTypeShape(*path, pointSize);
}

std::vector<std::shared_ptr<Polyline3D>> LineType::CreateLineTypeShape(
    std::optional<double> pointSize, const std::vector<math::XY> &points) const
{
    std::vector<XYZ> p;
    p.reserve(points.size());
    for (const math::XY &q : points) p.emplace_back(q);
    return CreateLineTypeShape(pointSize, p);
}

} // namespace ostrel::document
