/*
 * Keeps the line types of a multiline style's elements tied to the document's line type table. The
 * style passes assignment and release on to its elements, and each element registers its reference
 * in the name of the owning style. An element therefore needs its owner before it can bind, and
 * must let go while the style still knows its document. Cloning copies elements and line types, so
 * no element is shared between styles.
 */
#include "document/mline_style.h"

#include "document/cad_document.h"
#include "document/tables.h"
#include "io/cad_exception.h"

namespace ostrel::document {

namespace {

LineTypesTable *lineTypesOf(CadDocument *document)
{
    if (!document) return nullptr;
    return document->GetTable<LineTypesTable>(DocumentTable::LineTypes).get();
}

} // namespace

// Without a table, an owner or a line type the argument comes back unchanged, so callers can store
// the result either way.
std::shared_ptr<LineType> MLineStyle::Element::point(std::shared_ptr<LineType> lineType,
                                                     CadDocument &document)
{
    LineTypesTable *table = lineTypesOf(&document);
    if (!table || !owner_ || !lineType) return lineType;
    // The callbacks hold the element weakly: they neither keep it alive nor touch it once it is
    // gone. This needs an element managed by a shared_ptr; otherwise they do nothing.
    std::weak_ptr<Element> self = weak_from_this();
    auto current = [self] {
        auto e = self.lock();
        return e ? e->lineType_ : nullptr;
    };
    auto store = [self](std::shared_ptr<LineType> lt) {
        if (auto e = self.lock()) e->lineType_ = std::move(lt);
    };
    return table->UpdateReference(*owner_, std::move(lineType),
                                  FollowingAssign<LineType>(current, store));
}

void MLineStyle::Element::SetLineType(std::shared_ptr<LineType> lineType)
{
    // Null skips the table and is stored as it is.
    if (owner_ && owner_->Document() && lineType)
        lineType = point(std::move(lineType), *owner_->Document());
    lineType_ = std::move(lineType);
}

void MLineStyle::Element::AssignDocument(CadDocument &document)
{
    if (lineType_) lineType_ = point(lineType_, document);
}

void MLineStyle::Element::UnassignDocument()
{
    if (!lineType_) return;
    // The reference is released by name before the field is replaced by a detached clone.
    if (owner_ && !lineType_->Name().empty())
        if (LineTypesTable *table = lineTypesOf(owner_->Document()))
            table->RemoveReference(lineType_->Name(), *owner_);
    lineType_ = CloneTyped(*lineType_);
}

std::shared_ptr<MLineStyle::Element> MLineStyle::Element::Clone() const
{
    auto copy = std::make_shared<Element>();
    copy->offset_ = offset_;
    copy->color_ = color_;
    copy->lineType_ = lineType_ ? CloneTyped(*lineType_) : nullptr;
    return copy;
}

// Leaves elements_ empty, since an element points back to one owner; Clone fills the list with
// copies.
MLineStyle::MLineStyle(const MLineStyle &other)
    : NonGraphicalObject(other), description_(other.description_), flags_(other.flags_),
      fillColor_(other.fillColor_), startAngle_(other.startAngle_), endAngle_(other.endAngle_)
{
}

std::shared_ptr<MLineStyle> MLineStyle::Default()
{
    auto style = std::make_shared<MLineStyle>(DefaultName);
    // Gives the elements in this order, 0.5 first, each with the ByLayer line type from its
    // constructor.
    for (double offset : {0.5, -0.5}) {
        auto e = std::make_shared<Element>();
        e->SetOffset(offset);
        style->AddElement(e);
    }
    return style;
}

std::shared_ptr<CadObject> MLineStyle::Clone() const
{
    std::shared_ptr<MLineStyle> copy(new MLineStyle(*this));
    for (const auto &e : elements_) copy->AddElement(e->Clone());
    return copy;
}

void MLineStyle::AddElement(std::shared_ptr<Element> element)
{
    if (!element) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "element");
    // Also rejects adding the same element to this style twice.
    if (element->owner_)
        throw CadException(ErrorKind::InvalidArgument,
                           "Element already assigned to a MLineStyle: " + element->owner_->Name());
    // Set before point(), which returns early without an owner. If binding throws, the owner is
    // cleared again and the element stays free to be added elsewhere.
    element->owner_ = this;
    if (Document() && element->lineType_) {
        try {
            element->lineType_ = element->point(element->lineType_, *Document());
        } catch (...) {
            element->owner_ = nullptr;
            throw;
        }
    }
    elements_.push_back(std::move(element));
}

void MLineStyle::AssignDocument(CadDocument &document)
{
    NonGraphicalObject::AssignDocument(document);
    for (const auto &e : elements_) e->AssignDocument(document);
}

void MLineStyle::UnassignDocument()
{
    // Elements go first because they find the table through the style's document.
    for (const auto &e : elements_) e->UnassignDocument();
    NonGraphicalObject::UnassignDocument();
}

} // namespace ostrel::document
