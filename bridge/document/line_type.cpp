#include "document/line_type.h"

#include "document/cad_document.h"
#include "document/tables.h"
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
    if (owner_ && style)
        style_ = owner_->pointStyle(*this, std::move(style));
    else
        style_ = std::move(style);
}

std::shared_ptr<LineType::Segment> LineType::Segment::Clone() const
{
    auto copy = std::make_shared<Segment>(*this);
    copy->owner_ = nullptr;
    if (style_) copy->style_ = CloneTyped(*style_);
    return copy;
}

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
    TextStylesTable *table = textStyles(*this);
    for (const auto &s : segments_) {
        if (!s->style_) continue;
        if (table && !s->style_->Name().empty()) table->RemoveReference(s->style_->Name(), *this);
        s->style_ = CloneTyped(*s->style_);
    }
    CadObject::UnassignDocument();
}

} // namespace ostrel::document
