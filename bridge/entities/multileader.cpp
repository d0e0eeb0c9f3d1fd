/*
 * Keeps a multileader's styles, line type and blocks in step with the document it belongs to. The
 * setters hand a new record to BindReference with the matching document table, or with a null
 * table while the multileader is detached. AssignDocument adopts the same five references and then
 * attaches the context data; UnassignDocument releases them, detaches, and puts clones in their
 * place. Line type, text style and style must be set, while arrowhead and block content may be
 * null.
 */
#include "entities/multileader.h"

#include "document/cad_document.h"
#include "document/reference_binding.h"
#include "document/tables.h"
#include "io/cad_exception.h"

namespace ostrel::entities {

using document::BindReference;
using document::CloneOrNull;

namespace {

// Guards the three references that must not be null. The setters call it before BindReference, so
// a refused null leaves the old reference in place.
void requireValue(const void *value)
{
    if (!value) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "value");
}

} // namespace

// The context data is created here and has no setter, which is why AssignDocument and
// UnassignDocument dereference it without a check. Arrowhead and block content start out null.
MultiLeader::MultiLeader()
    : contextData_(std::make_shared<document::MultiLeaderObjectContextData>()),
      leaderLineType_(document::LineType::ByLayer()),
      style_(document::MultiLeaderStyle::Default()), textStyle_(document::TextStyle::Default())
{
}

// This list is written by hand: a member left out of it would silently take its default value in
// the clone. CloneOrNull lets an absent arrowhead or block content stay null in the copy.
MultiLeader::MultiLeader(const MultiLeader &other)
    : Entity(other), IDxfClassDefined(other), ArrowheadSize_(other.ArrowheadSize_),
      BlockContentColor_(other.BlockContentColor_),
      BlockContentConnection_(other.BlockContentConnection_),
      BlockContentRotation_(other.BlockContentRotation_),
      BlockContentScale_(other.BlockContentScale_), ContentType_(other.ContentType_),
      EnableAnnotationScale_(other.EnableAnnotationScale_), EnableDogleg_(other.EnableDogleg_),
      EnableLanding_(other.EnableLanding_), ExtendedToText_(other.ExtendedToText_),
      LandingDistance_(other.LandingDistance_), LeaderLineWeight_(other.LeaderLineWeight_),
      LineColor_(other.LineColor_), PathType_(other.PathType_),
      PropertyOverrideFlags_(other.PropertyOverrideFlags_), ScaleFactor_(other.ScaleFactor_),
      TextAligninIPE_(other.TextAligninIPE_), TextAlignment_(other.TextAlignment_),
      TextAngle_(other.TextAngle_), TextAttachmentDirection_(other.TextAttachmentDirection_),
      TextAttachmentPoint_(other.TextAttachmentPoint_),
      TextBottomAttachment_(other.TextBottomAttachment_), TextColor_(other.TextColor_),
      TextDirectionNegative_(other.TextDirectionNegative_), TextFrame_(other.TextFrame_),
      TextLeftAttachment_(other.TextLeftAttachment_),
      TextRightAttachment_(other.TextRightAttachment_),
      TextTopAttachment_(other.TextTopAttachment_), arrowhead_(CloneOrNull(other.arrowhead_)),
      blockAttributes_(other.blockAttributes_), blockContent_(CloneOrNull(other.blockContent_)),
      contextData_(CloneOrNull(other.contextData_)),
      leaderLineType_(CloneOrNull(other.leaderLineType_)), style_(CloneOrNull(other.style_)),
      textStyle_(CloneOrNull(other.textStyle_))
{
}

std::shared_ptr<document::CadObject> MultiLeader::Clone() const
{
    // The copy constructor is protected and make_shared could not reach it, so the object is made
    // with new.
    return std::shared_ptr<MultiLeader>(new MultiLeader(*this));
}

void MultiLeader::SetArrowhead(std::shared_ptr<document::BlockRecord> block)
{
    // There is no null check because null takes the arrowhead away. The trailing false goes with
    // the two references that may be empty, here and in AssignDocument.
    BindReference(*this, arrowhead_, std::move(block),
                  Document() ? Document()->BlockRecords().get() : nullptr, false);
}

void MultiLeader::SetBlockContent(std::shared_ptr<document::BlockRecord> block)
{
    BindReference(*this, blockContent_, std::move(block),
                  Document() ? Document()->BlockRecords().get() : nullptr, false);
}

void MultiLeader::SetLeaderLineType(std::shared_ptr<document::LineType> lineType)
{
    requireValue(lineType.get());
    BindReference(*this, leaderLineType_, std::move(lineType),
                  Document() ? Document()->LineTypes().get() : nullptr);
}

void MultiLeader::SetStyle(std::shared_ptr<document::MultiLeaderStyle> style)
{
    requireValue(style.get());
    BindReference(*this, style_, std::move(style),
                  Document() ? Document()->MLeaderStyles().get() : nullptr);
}

void MultiLeader::SetTextStyle(std::shared_ptr<document::TextStyle> style)
{
    requireValue(style.get());
    BindReference(*this, textStyle_, std::move(style),
                  Document() ? Document()->TextStyles().get() : nullptr);
}

void MultiLeader::AssignDocument(document::CadDocument &document)
{
    Entity::AssignDocument(document);
    document::AdoptReference(*this, document, style_, document.MLeaderStyles().get());
    document::AdoptReference(*this, document, textStyle_, document.TextStyles().get());
    document::AdoptReference(*this, document, leaderLineType_, document.LineTypes().get());
    document::AdoptReference(*this, document, arrowhead_, document.BlockRecords().get(), false);
    document::AdoptReference(*this, document, blockContent_, document.BlockRecords().get(),
                             false);
    contextData_->AssignDocument(document);
}

void MultiLeader::UnassignDocument()
{
    // Releasing needs the document's tables, so it has to happen before Entity::UnassignDocument
    // ends the link to the document. A multileader without a document skips this step.
    if (document::CadDocument *doc = Document()) {
        document::ReleaseReference(*this, style_, doc->MLeaderStyles().get());
        document::ReleaseReference(*this, textStyle_, doc->TextStyles().get());
        document::ReleaseReference(*this, leaderLineType_, doc->LineTypes().get());
        document::ReleaseReference(*this, arrowhead_, doc->BlockRecords().get());
        document::ReleaseReference(*this, blockContent_, doc->BlockRecords().get());
    }
    // The context data tracks its own document, so it is asked separately and detached only when
    // attached.
    if (contextData_->Document()) contextData_->UnassignDocument();
    Entity::UnassignDocument();
    // Up to here the pointers still refer to the records used inside the document. Cloning them
    // gives the detached multileader its own, so later changes on one side do not reach the other.
    leaderLineType_ = CloneOrNull(leaderLineType_);
    textStyle_ = CloneOrNull(textStyle_);
    style_ = CloneOrNull(style_);
    arrowhead_ = CloneOrNull(arrowhead_);
    blockContent_ = CloneOrNull(blockContent_);
}

void MultiLeader::ApplyTransform(const math::Transform &) {}

math::BoundingBox MultiLeader::GetBoundingBox() const { return math::BoundingBox::Null; }

} // namespace ostrel::entities
