#include "document/multileader_style.h"

#include "document/cad_document.h"
#include "document/reference_binding.h"
#include "document/tables.h"
#include "io/cad_exception.h"

namespace ostrel::document {

namespace {

void requireValue(const void *value)
{
    if (!value) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "value");
}

} // namespace

MultiLeaderStyle::MultiLeaderStyle()
    : leaderLineType_(LineType::ByLayer()), textStyle_(document::TextStyle::Default())
{
}

MultiLeaderStyle::MultiLeaderStyle(const std::string &name) : MultiLeaderStyle()
{
    initName(name);
}

MultiLeaderStyle::MultiLeaderStyle(const MultiLeaderStyle &other)
    : NonGraphicalObject(other), IDxfClassDefined(other), AlignSpace_(other.AlignSpace_),
      ArrowheadSize_(other.ArrowheadSize_), BlockContentColor_(other.BlockContentColor_),
      BlockContentConnection_(other.BlockContentConnection_),
      BlockContentRotation_(other.BlockContentRotation_),
      BlockContentScale_(other.BlockContentScale_), BreakGapSize_(other.BreakGapSize_),
      ContentType_(other.ContentType_), DefaultTextContents_(other.DefaultTextContents_),
      Description_(other.Description_),
      EnableBlockContentRotation_(other.EnableBlockContentRotation_),
      EnableBlockContentScale_(other.EnableBlockContentScale_),
      EnableDogleg_(other.EnableDogleg_), EnableLanding_(other.EnableLanding_),
      FirstSegmentAngleConstraint_(other.FirstSegmentAngleConstraint_),
      IsAnnotative_(other.IsAnnotative_), LandingDistance_(other.LandingDistance_),
      LandingGap_(other.LandingGap_), LeaderDrawOrder_(other.LeaderDrawOrder_),
      LeaderLineWeight_(other.LeaderLineWeight_), LineColor_(other.LineColor_),
      MaxLeaderSegmentsPoints_(other.MaxLeaderSegmentsPoints_),
      MultiLeaderDrawOrder_(other.MultiLeaderDrawOrder_),
      OverwritePropertyValue_(other.OverwritePropertyValue_), PathType_(other.PathType_),
      ScaleFactor_(other.ScaleFactor_),
      SecondSegmentAngleConstraint_(other.SecondSegmentAngleConstraint_),
      TextAlignAlwaysLeft_(other.TextAlignAlwaysLeft_), TextAlignment_(other.TextAlignment_),
      TextAngle_(other.TextAngle_), TextAttachmentDirection_(other.TextAttachmentDirection_),
      TextBottomAttachment_(other.TextBottomAttachment_), TextColor_(other.TextColor_),
      TextFrame_(other.TextFrame_), TextHeight_(other.TextHeight_),
      TextLeftAttachment_(other.TextLeftAttachment_),
      TextRightAttachment_(other.TextRightAttachment_),
      TextTopAttachment_(other.TextTopAttachment_), UnknownFlag298_(other.UnknownFlag298_),
      arrowhead_(CloneOrNull(other.arrowhead_)), blockContent_(CloneOrNull(other.blockContent_)),
      leaderLineType_(CloneOrNull(other.leaderLineType_)),
      textStyle_(CloneOrNull(other.textStyle_))
{
}

std::shared_ptr<CadObject> MultiLeaderStyle::Clone() const
{
    return std::shared_ptr<MultiLeaderStyle>(new MultiLeaderStyle(*this));
}

void MultiLeaderStyle::SetArrowhead(std::shared_ptr<BlockRecord> block)
{
    BindReference(*this, arrowhead_, std::move(block),
                  Document() ? Document()->BlockRecords().get() : nullptr, false);
}

void MultiLeaderStyle::SetBlockContent(std::shared_ptr<BlockRecord> block)
{
    BindReference(*this, blockContent_, std::move(block),
                  Document() ? Document()->BlockRecords().get() : nullptr, false);
}

void MultiLeaderStyle::SetLeaderLineType(std::shared_ptr<LineType> lineType)
{
    requireValue(lineType.get());
    BindReference(*this, leaderLineType_, std::move(lineType),
                  Document() ? Document()->LineTypes().get() : nullptr);
}

void MultiLeaderStyle::SetTextStyle(std::shared_ptr<document::TextStyle> style)
{
    requireValue(style.get());
    BindReference(*this, textStyle_, std::move(style),
                  Document() ? Document()->TextStyles().get() : nullptr);
}

void MultiLeaderStyle::AssignDocument(CadDocument &document)
{
    NonGraphicalObject::AssignDocument(document);
    AdoptReference(*this, document, textStyle_, document.TextStyles().get());
    AdoptReference(*this, document, leaderLineType_, document.LineTypes().get());
    AdoptReference(*this, document, arrowhead_, document.BlockRecords().get(), false);
    AdoptReference(*this, document, blockContent_, document.BlockRecords().get(), false);
}

void MultiLeaderStyle::UnassignDocument()
{
    if (CadDocument *doc = Document()) {
        ReleaseReference(*this, textStyle_, doc->TextStyles().get());
        ReleaseReference(*this, leaderLineType_, doc->LineTypes().get());
        ReleaseReference(*this, arrowhead_, doc->BlockRecords().get());
        ReleaseReference(*this, blockContent_, doc->BlockRecords().get());
    }
    NonGraphicalObject::UnassignDocument();
    textStyle_ = CloneOrNull(textStyle_);
    leaderLineType_ = CloneOrNull(leaderLineType_);
    arrowhead_ = CloneOrNull(arrowhead_);
    blockContent_ = CloneOrNull(blockContent_);
}

} // namespace ostrel::document
