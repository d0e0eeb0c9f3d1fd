/*
 * Keeps the references held by annotation objects consistent while their owner enters a document,
 * leaves it or is copied. On entry the base class is assigned first, and then the scale is
 * adopted, the child collection registered or the dimension held anew. On leaving, whatever needs
 * the document is done before the base class lets go of it, because Document() is the only way
 * back to its collections.
 */
#include "document/annotation_context.h"

#include "document/cad_document.h"
#include "document/object_collections.h"
#include "document/reference_binding.h"
#include "entities/dimension.h"
#include "io/cad_exception.h"

namespace ostrel::document {

AnnotScaleObjectContextData::AnnotScaleObjectContextData(const AnnotScaleObjectContextData &other)
    : ObjectContextData(other), scale_(CloneOrNull(other.scale_))
{
}

void AnnotScaleObjectContextData::SetScale(std::shared_ptr<Scale> scale)
{
    // Checked before anything changes, so a failed call leaves the previous scale in place.
    if (!scale) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "value");
    // Outside a document there is no scale collection to bind to, and a null pointer is passed on.
    ScaleCollection *scales = Document() ? Document()->Scales().get() : nullptr;
    BindReference(*this, scale_, std::move(scale), scales);
}

void AnnotScaleObjectContextData::AssignDocument(CadDocument &document)
{
    ObjectContextData::AssignDocument(document);
    AdoptReference(*this, document, scale_, document.Scales().get());
}

void AnnotScaleObjectContextData::UnassignDocument()
{
    // Must come before the base call, which ends the link that Document() reads.
    if (CadDocument *doc = Document()) ReleaseReference(*this, scale_, doc->Scales().get());
    ObjectContextData::UnassignDocument();
    // The old scale may still belong to the document, so the detached object takes a clone; later
    // changes to either do not reach the other.
    if (scale_) scale_ = CloneTyped(*scale_);
}

namespace {

// Only zero is refused, and -0.0 compares equal to it. Negative factors, which mirror the block,
// pass.
void checkScale(double value, const char *name)
{
    if (value == 0)
        throw CadException(ErrorKind::ArgumentOutOfRange,
                           std::string(name) + " value must be none zero.", name);
}

} // namespace

void BlockReferenceObjectContextData::SetXScale(double value)
{
    // The check throws before the assignment, so the old factor survives a refused value.
    checkScale(value, "XScale");
    xScale_ = value;
}

void BlockReferenceObjectContextData::SetYScale(double value)
{
    checkScale(value, "YScale");
    yScale_ = value;
}

void BlockReferenceObjectContextData::SetZScale(double value)
{
    checkScale(value, "ZScale");
    zScale_ = value;
}

// The collection is created with its field as owner and exists from construction on, which is why
// Children() can dereference it without a test.
Field::Field() : children_(std::make_unique<CadObjectCollection<Field>>(this)) {}

Field::~Field() = default;

// Written by hand because the unique_ptr member cannot be copied. A data member added to Field
// must be added to this list too, or clones will silently lose it. The copy gets an empty
// collection with itself as owner.
Field::Field(const Field &other)
    : NonGraphicalObject(other), EvaluatorId(other.EvaluatorId), FieldCode(other.FieldCode),
      FormatString(other.FormatString), CadObjects(other.CadObjects),
      EvaluationOptionFlags(other.EvaluationOptionFlags),
      FilingOptionFlags(other.FilingOptionFlags), FieldStateFlags(other.FieldStateFlags),
      EvaluationStatusFlags(other.EvaluationStatusFlags),
      EvaluationErrorCode(other.EvaluationErrorCode),
      EvaluationErrorMessage(other.EvaluationErrorMessage), Values(other.Values),
      Value(other.Value), children_(std::make_unique<CadObjectCollection<Field>>(this))
{
}

std::shared_ptr<CadObject> Field::Clone() const
{
    return std::shared_ptr<Field>(new Field(*this));
}

void Field::AssignDocument(CadDocument &document)
{
    NonGraphicalObject::AssignDocument(document);
    document.RegisterCollection(*children_);
}

void Field::UnassignDocument()
{
    if (CadDocument *doc = Document()) doc->UnregisterCollection(*children_);
    NonGraphicalObject::UnassignDocument();
}

std::shared_ptr<CadObject> FieldList::Clone() const
{
    // The copy constructor passes on only the base part, so fields_ starts empty and the loop does
    // not append to shared entries.
    auto copy = std::shared_ptr<FieldList>(new FieldList(*this));
    for (const auto &field : fields_) copy->fields_.push_back(CloneOrNull(field));
    return copy;
}

void DimensionAssociation::SetDimension(std::shared_ptr<entities::Dimension> d)
{
    dimension_.Hold(std::move(d), Document());
}

void DimensionAssociation::AssignDocument(CadDocument &document)
{
    NonGraphicalObject::AssignDocument(document);
    // Holds the same dimension again, now that the document is known, so that the kind of hold can
    // follow from it.
    dimension_.Hold(dimension_.Get(), Document());
}

void DimensionAssociation::UnassignDocument()
{
    // Inside a document the dimension may be held only weakly. This strong pointer keeps it alive
    // across the base call until it is held again.
    auto dimension = dimension_.Get();
    NonGraphicalObject::UnassignDocument();
    // Detached, it keeps its dimension.
    dimension_.Hold(std::move(dimension), Document());
}

} // namespace ostrel::document
