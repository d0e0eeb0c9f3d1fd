// Multileader styles (MLEADERSTYLE) and the enumerations shared by the style, the multileader
// and its context data.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "document/block_record.h"
#include "document/class_descriptor.h"
#include "document/color.h"
#include "document/dxf_class.h"
#include "document/line_type.h"
#include "document/non_graphical_object.h"
#include "document/object_collections.h"
#include "document/property_macros.h"
#include "document/text_style.h"
#include "math/vector.h"

namespace ostrel::document {

enum class MultiLeaderPathType : int16_t {
    Invisible = 0,
    StraightLineSegments = 1,
    Spline = 2,
};

enum class LeaderContentType : int16_t {
    None = 0,
    Block = 1,
    MText = 2,
    Tolerance = 3,
};

enum class TextAttachmentType : int16_t {
    TopOfTopLine = 0,
    MiddleOfTopLine = 1,
    MiddleOfText = 2,
    MiddleOfBottomLine = 3,
    BottomOfBottomLine = 4,
    BottomLine = 5,
    BottomOfTopLineUnderlineBottomLine = 6,
    BottomOfTopLineUnderlineTopLine = 7,
    BottomofTopLineUnderlineAll = 8,
    CenterOfText = 9,
    CenterOfTextOverline = 10,
};

enum class TextAttachmentDirectionType : int16_t {
    Horizontal = 0,
    Vertical = 1,
};

enum class TextAngleType : int16_t {
    ParllelToLastLeaderLine = 0,
    Horizontal = 1,
    Optimized = 2,
};

enum class TextAlignmentType : int16_t {
    Left = 0,
    Center = 1,
    Right = 2,
};

enum class TextAttachmentPointType : int16_t {
    Left = 1,
    Center = 2,
    Right = 3,
};

enum class BlockContentConnectionType : int16_t {
    BlockExtents = 0,
    BasePoint = 1,
};

enum class FlowDirectionType : int16_t {
    Horizontal = 1,
    Vertical = 3,
    ByStyle = 5,
    ByStyleBadDoc = 6,
};

enum class LineSpacingStyle : int16_t {
    AtLeast = 1,
    Exactly = 2,
};

enum class MultiLeaderDrawOrderType : int32_t {
    ContentFirst = 0,
    LeaderFirst = 1,
};

enum class LeaderDrawOrderType : int32_t {
    LeaderHeadFirst = 0,
    LeaderTailFirst = 1,
};

// The defaults of multileaders. The text style, line type and blocks are shared references:
// the document's entries inside a document, free-standing objects of the style outside one.
class MultiLeaderStyle : public NonGraphicalObject, public IDxfClassDefined {
public:
    static constexpr const char *DefaultName = "Standard";

    MultiLeaderStyle();
    explicit MultiLeaderStyle(const std::string &name);

    // A new style "Standard" on every call.
    static std::shared_ptr<MultiLeaderStyle> Default()
    {
        return std::make_shared<MultiLeaderStyle>(DefaultName);
    }

    OSTREL_PROPERTY(double, AlignSpace, 0.0)
    // None is accepted; inside a document the document's record of that name.
    std::shared_ptr<BlockRecord> Arrowhead() const { return arrowhead_; }
    void SetArrowhead(std::shared_ptr<BlockRecord> block);
    OSTREL_PROPERTY(double, ArrowheadSize, 0.18)
    std::shared_ptr<BlockRecord> BlockContent() const { return blockContent_; }
    void SetBlockContent(std::shared_ptr<BlockRecord> block);
    OSTREL_PROPERTY(Color, BlockContentColor, Color::ByBlock)
    OSTREL_PROPERTY(BlockContentConnectionType, BlockContentConnection,
                    BlockContentConnectionType::BlockExtents)
    OSTREL_PROPERTY(double, BlockContentRotation, 0.0)
    OSTREL_PROPERTY(math::XYZ, BlockContentScale, {1, 1, 1})
    double BlockContentScaleX() const { return BlockContentScale_.X; }
    void SetBlockContentScaleX(double v) { BlockContentScale_.X = v; }
    double BlockContentScaleY() const { return BlockContentScale_.Y; }
    void SetBlockContentScaleY(double v) { BlockContentScale_.Y = v; }
    double BlockContentScaleZ() const { return BlockContentScale_.Z; }
    void SetBlockContentScaleZ(double v) { BlockContentScale_.Z = v; }
    OSTREL_PROPERTY(double, BreakGapSize, 0.125)
    OSTREL_PROPERTY(LeaderContentType, ContentType, LeaderContentType::MText)
    OSTREL_PROPERTY(std::string, DefaultTextContents, "")
    OSTREL_PROPERTY(std::string, Description, "")
    OSTREL_PROPERTY(bool, EnableBlockContentRotation, false)
    OSTREL_PROPERTY(bool, EnableBlockContentScale, false)
    OSTREL_PROPERTY(bool, EnableDogleg, true)
    OSTREL_PROPERTY(bool, EnableLanding, true)
    OSTREL_PROPERTY(double, FirstSegmentAngleConstraint, 0.0)
    OSTREL_PROPERTY(bool, IsAnnotative, false)
    OSTREL_PROPERTY(double, LandingDistance, 0.36)
    OSTREL_PROPERTY(double, LandingGap, 0.09)
    OSTREL_PROPERTY(LeaderDrawOrderType, LeaderDrawOrder, LeaderDrawOrderType::LeaderHeadFirst)
    // Never null.
    std::shared_ptr<LineType> LeaderLineType() const { return leaderLineType_; }
    // Null fails with null argument "value".
    void SetLeaderLineType(std::shared_ptr<LineType> lineType);
    OSTREL_PROPERTY(LineWeightType, LeaderLineWeight, LineWeightType::ByBlock)
    OSTREL_PROPERTY(Color, LineColor, Color::ByBlock)
    OSTREL_PROPERTY(int32_t, MaxLeaderSegmentsPoints, 2)
    OSTREL_PROPERTY(MultiLeaderDrawOrderType, MultiLeaderDrawOrder,
                    MultiLeaderDrawOrderType::ContentFirst)
    OSTREL_PROPERTY(bool, OverwritePropertyValue, false)
    OSTREL_PROPERTY(MultiLeaderPathType, PathType, MultiLeaderPathType::Invisible)
    OSTREL_PROPERTY(double, ScaleFactor, 1.0)
    OSTREL_PROPERTY(double, SecondSegmentAngleConstraint, 0.0)
    OSTREL_PROPERTY(bool, TextAlignAlwaysLeft, false)
    OSTREL_PROPERTY(TextAlignmentType, TextAlignment, TextAlignmentType::Left)
    OSTREL_PROPERTY(TextAngleType, TextAngle, TextAngleType::Horizontal)
    OSTREL_PROPERTY(TextAttachmentDirectionType, TextAttachmentDirection,
                    TextAttachmentDirectionType::Horizontal)
    OSTREL_PROPERTY(TextAttachmentType, TextBottomAttachment, TextAttachmentType::TopOfTopLine)
    OSTREL_PROPERTY(Color, TextColor, Color::ByBlock)
    OSTREL_PROPERTY(bool, TextFrame, false)
    OSTREL_PROPERTY(double, TextHeight, 0.18)
    OSTREL_PROPERTY(TextAttachmentType, TextLeftAttachment, TextAttachmentType::TopOfTopLine)
    OSTREL_PROPERTY(TextAttachmentType, TextRightAttachment, TextAttachmentType::TopOfTopLine)
    // Never null.
    std::shared_ptr<document::TextStyle> GetTextStyle() const { return textStyle_; }
    // Null fails with null argument "value".
    void SetTextStyle(std::shared_ptr<document::TextStyle> style);
    OSTREL_PROPERTY(TextAttachmentType, TextTopAttachment, TextAttachmentType::TopOfTopLine)
    OSTREL_PROPERTY(bool, UnknownFlag298, false)

    std::string ObjectName() const override { return "MLEADERSTYLE"; }
    ObjectType GetObjectType() const override { return ObjectType::UNLISTED; }
    std::string SubclassMarker() const override { return "AcDbMLeaderStyle"; }
    std::string QualifiedName() const override { return "Ostrel.Objects.MultiLeaderStyle"; }
    // A detached copy holding clones of the text style, line type and blocks.
    std::shared_ptr<CadObject> Clone() const override;
    std::shared_ptr<DxfClass> GetDxfClass() const override
    {
        return GetDxfClassDefinition("MultiLeaderStyle");
    }
    void AssignDocument(CadDocument &document) override;
    // The style keeps free-standing copies of what it refers to.
    void UnassignDocument() override;

    static const ClassDescriptor &DxfDescriptor();

protected:
    MultiLeaderStyle(const MultiLeaderStyle &other);

private:
    std::shared_ptr<BlockRecord> arrowhead_;
    std::shared_ptr<BlockRecord> blockContent_;
    std::shared_ptr<LineType> leaderLineType_;
    std::shared_ptr<document::TextStyle> textStyle_;
};

// The document's multileader styles ("ACAD_MLEADERSTYLE"); referrers of a removed style fall
// back to "Standard".
class MultiLeaderStyleCollection : public ObjectDictionaryCollection<MultiLeaderStyle> {
public:
    using ObjectDictionaryCollection::ObjectDictionaryCollection;
    void CreateDefaults() { addDefault(MultiLeaderStyle::Default()); }

protected:
    std::shared_ptr<MultiLeaderStyle> getDefaultEntry() const override
    {
        return GetEntry(MultiLeaderStyle::DefaultName);
    }
};

} // namespace ostrel::document
