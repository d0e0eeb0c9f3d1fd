/*
 * Connects multileader content to a document's tables and detaches it again. The context data
 * binds its text style and block through shared reference helpers, while each leader line looks
 * after its own line type and listens for removals from the line type table. Assignment and
 * release travel from the context through the roots to the lines. Copies are deep, so a clone
 * shares no roots, lines, styles or blocks with its source.
 */
#include "document/multileader_context.h"

#include "document/cad_document.h"
#include "document/reference_binding.h"
#include "document/tables.h"
#include "io/cad_exception.h"

namespace ostrel::document {

using LeaderLine = MultiLeaderObjectContextData::LeaderLine;
using LeaderRoot = MultiLeaderObjectContextData::LeaderRoot;

// The copy is detached: a clone kept the source's document would add its line types to that
// document's table.
LeaderLine::LeaderLine(const LeaderLine &other)
    : Points(other.Points), BreakInfoEntries(other.BreakInfoEntries), Index(other.Index),
      PathType(other.PathType), LineColor(other.LineColor), LineWeight(other.LineWeight),
      ArrowheadSize(other.ArrowheadSize), Arrowhead(CloneOrNull(other.Arrowhead)),
      OverrideFlags(other.OverrideFlags), lineType_(CloneOrNull(other.lineType_))
{
}

// The table's handler captures a raw this, so it must be gone before the line is. The weak pointer
// covers a table that was destroyed first.
LeaderLine::~LeaderLine()
{
    if (auto table = table_.lock())
        if (auto *t = dynamic_cast<LineTypesTable *>(table.get())) t->OnRemove.Unsubscribe(removeToken_);
}

// Without a document or table the line type is kept as given. Otherwise the field takes what
// TryAdd returns rather than the pointer passed in, so callers should read the line type back from
// the line.
void LeaderLine::SetLineType(std::shared_ptr<document::LineType> lineType)
{
    if (!lineType || !document_) {
        lineType_ = std::move(lineType);
        return;
    }
    auto table = document_->LineTypes();
    if (!table) {
        lineType_ = std::move(lineType);
        return;
    }
    lineType_ = table->TryAdd(std::move(lineType));
}

void LeaderLine::AssignDocument(CadDocument &document)
{
    // Set even when the document has no line type table; in that case the line type stays
    // untouched and no handler is subscribed.
    document_ = &document;
    auto table = document.LineTypes();
    if (!table) return;
    if (lineType_) {
        // An entry of another document joins as a copy.
        if (lineType_->Document() && lineType_->Document() != &document)
            lineType_ = CloneTyped(*lineType_);
        lineType_ = table->TryAdd(lineType_);
    }
    // The old subscription ends before removeToken_ is overwritten; otherwise a second assignment
    // would lose the token and leave the earlier handler attached.
    if (auto old = table_.lock())
        if (auto *t = dynamic_cast<LineTypesTable *>(old.get())) t->OnRemove.Unsubscribe(removeToken_);
    removeToken_ = table->OnRemove.Subscribe([this](CollectionChangedEventArgs &e) { tableOnRemove(e); });
    table_ = table;
}

void LeaderLine::UassignDocument()
{
    // Unsubscribing needs both the table and the token, so it precedes the resets below.
    if (auto table = table_.lock())
        if (auto *t = dynamic_cast<LineTypesTable *>(table.get())) t->OnRemove.Unsubscribe(removeToken_);
    table_.reset();
    removeToken_ = 0;
    document_ = nullptr;
    // The line keeps a private copy instead of the document's record; null stays null.
    lineType_ = CloneOrNull(lineType_);
}

void LeaderLine::tableOnRemove(CollectionChangedEventArgs &e)
{
    // Compares identity, not names, so removing a different record leaves the line alone. After a
    // match the line has no line type at all; no default replaces it, and readers must cope with
    // null.
    if (lineType_ && e.Item.get() == lineType_.get()) lineType_ = nullptr;
}

LeaderRoot::LeaderRoot(const LeaderRoot &other)
    : ConnectionPoint(other.ConnectionPoint), Direction(other.Direction),
      BreakStartEndPointsPairs(other.BreakStartEndPointsPairs), LeaderIndex(other.LeaderIndex),
      LandingDistance(other.LandingDistance),
      TextAttachmentDirection(other.TextAttachmentDirection), ContentValid(other.ContentValid),
      Unknown(other.Unknown)
{
    // Lines are cloned one by one, as copying the vector would make both roots share them. Null
    // entries are kept, so positions match those of the source.
    for (const auto &line : other.Lines) Lines.push_back(line ? line->Clone() : nullptr);
}

// The text style starts non-null, in line with SetTextStyle, which refuses null.
MultiLeaderObjectContextData::MultiLeaderObjectContextData()
    : textStyle_(document::TextStyle::Default())
{
}

// Members are listed by hand: a new field left out of this list would compile, yet have its
// default value in every clone. The block and text style are cloned, and the roots follow in the
// body.
MultiLeaderObjectContextData::MultiLeaderObjectContextData(
    const MultiLeaderObjectContextData &other)
    : AnnotScaleObjectContextData(other), IDxfClassDefined(other),
      ArrowheadSize_(other.ArrowheadSize_), BackgroundFillColor_(other.BackgroundFillColor_),
      BackgroundFillEnabled_(other.BackgroundFillEnabled_),
      BackgroundMaskFillOn_(other.BackgroundMaskFillOn_),
      BackgroundScaleFactor_(other.BackgroundScaleFactor_),
      BackgroundTransparency_(other.BackgroundTransparency_),
      BaseDirection_(other.BaseDirection_), BasePoint_(other.BasePoint_),
      BaseVertical_(other.BaseVertical_), BlockContentColor_(other.BlockContentColor_),
      BlockContentConnection_(other.BlockContentConnection_),
      BlockContentLocation_(other.BlockContentLocation_),
      BlockContentNormal_(other.BlockContentNormal_),
      BlockContentRotation_(other.BlockContentRotation_),
      BlockContentScale_(other.BlockContentScale_), BoundaryHeight_(other.BoundaryHeight_),
      BoundaryWidth_(other.BoundaryWidth_), ColumnFlowReversed_(other.ColumnFlowReversed_),
      ColumnGutter_(other.ColumnGutter_), ColumnType_(other.ColumnType_),
      ColumnWidth_(other.ColumnWidth_), ContentBasePoint_(other.ContentBasePoint_),
      Direction_(other.Direction_), FlowDirection_(other.FlowDirection_),
      HasContentsBlock_(other.HasContentsBlock_), HasTextContents_(other.HasTextContents_),
      LandingGap_(other.LandingGap_), LineSpacing_(other.LineSpacing_),
      LineSpacingFactor_(other.LineSpacingFactor_), NormalReversed_(other.NormalReversed_),
      ScaleFactor_(other.ScaleFactor_), TextAlignment_(other.TextAlignment_),
      TextAttachmentPoint_(other.TextAttachmentPoint_),
      TextBottomAttachment_(other.TextBottomAttachment_), TextColor_(other.TextColor_),
      TextHeight_(other.TextHeight_), TextHeightAutomatic_(other.TextHeightAutomatic_),
      TextLabel_(other.TextLabel_), TextLeftAttachment_(other.TextLeftAttachment_),
      TextLocation_(other.TextLocation_), TextNormal_(other.TextNormal_),
      TextRightAttachment_(other.TextRightAttachment_), TextRotation_(other.TextRotation_),
      TextTopAttachment_(other.TextTopAttachment_),
      TransformationMatrix_(other.TransformationMatrix_), WordBreak_(other.WordBreak_),
      blockContent_(CloneOrNull(other.blockContent_)), columnSizes_(other.columnSizes_),
      textStyle_(CloneOrNull(other.textStyle_))
{
    for (const auto &root : other.leaderRoots_)
        leaderRoots_.push_back(root ? root->Clone() : nullptr);
}

std::shared_ptr<CadObject> MultiLeaderObjectContextData::Clone() const
{
    return std::shared_ptr<MultiLeaderObjectContextData>(new MultiLeaderObjectContextData(*this));
}

// Unlike the text style, the block may be null. Outside a document a null table is passed to the
// helper.
void MultiLeaderObjectContextData::SetBlockContent(std::shared_ptr<BlockRecord> block)
{
    BindReference(*this, blockContent_, std::move(block),
                  Document() ? Document()->BlockRecords().get() : nullptr, false);
}

void MultiLeaderObjectContextData::SetTextStyle(std::shared_ptr<document::TextStyle> style)
{
    // Checked before binding, so a refused null leaves the current style in place.
    if (!style) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "value");
    BindReference(*this, textStyle_, std::move(style),
                  Document() ? Document()->TextStyles().get() : nullptr);
}

void MultiLeaderObjectContextData::AssignDocument(CadDocument &document)
{
    // The base class is assigned first, then the context's own references, then the lines. Lines
    // receive the document directly because they store their own pointer to it. Null roots and
    // lines, which cloning preserves, are skipped.
    AnnotScaleObjectContextData::AssignDocument(document);
    AdoptReference(*this, document, textStyle_, document.TextStyles().get());
    AdoptReference(*this, document, blockContent_, document.BlockRecords().get(), false);
    for (const auto &root : leaderRoots_)
        if (root)
            for (const auto &line : root->Lines)
                if (line) line->AssignDocument(document);
}

void MultiLeaderObjectContextData::UnassignDocument()
{
    // References are released before the base call, while Document() still gives the tables.
    // Without a document this step is skipped, but the cloning below still takes place.
    if (CadDocument *doc = Document()) {
        ReleaseReference(*this, textStyle_, doc->TextStyles().get());
        ReleaseReference(*this, blockContent_, doc->BlockRecords().get());
    }
    AnnotScaleObjectContextData::UnassignDocument();
    // Cloned only after the release, which has to be given the records actually held.
    textStyle_ = CloneOrNull(textStyle_);
    blockContent_ = CloneOrNull(blockContent_);
    // Lines can follow the base call, since they use their own table and document pointers.
    for (const auto &root : leaderRoots_)
        if (root)
            for (const auto &line : root->Lines)
                if (line) line->UassignDocument();
}

} // namespace ostrel::document
