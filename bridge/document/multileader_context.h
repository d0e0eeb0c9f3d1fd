// The geometry and content placement of a multileader: leader roots with their lines, the
// landing, the text label or the block, and the content's plane.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/annotation_context.h"
#include "document/block_record.h"
#include "document/color.h"
#include "document/line_type.h"
#include "document/multileader_style.h"
#include "document/property_macros.h"
#include "document/text_style.h"
#include "io/event.h"
#include "math/matrix.h"
#include "math/vector.h"

namespace ostrel::document {

enum class LeaderLinePropertOverrideFlags : int32_t {
    None = 0,
    PathType = 1,
    LineColor = 2,
    LineType = 4,
    LineWeight = 8,
    ArrowheadSize = 16,
    Arrowhead = 32,
};

class MultiLeaderObjectContextData : public AnnotScaleObjectContextData,
                                     public IDxfClassDefined {
public:
    // A start and an end point of a break.
    struct StartEndPointPair {
        StartEndPointPair() = default;
        StartEndPointPair(const math::XYZ &start, const math::XYZ &end)
            : StartPoint(start), EndPoint(end)
        {
        }
        math::XYZ StartPoint{0, 0, 0}; // 12, 22, 32
        math::XYZ EndPoint{0, 0, 0};   // 13, 23, 33
    };

    // A break in one segment of a leader line.
    struct BreakInfo {
        int32_t SegmentIndex = 0; // 90
        std::vector<StartEndPointPair> StartEndPoints;
    };

    // One polyline from an arrowhead to its root. A line attached to a document keeps the
    // document's line type entry and loses it when the entry leaves the table.
    class LeaderLine {
    public:
        LeaderLine() = default;
        // A detached copy with its own lists and a copy of the line type and arrowhead.
        LeaderLine(const LeaderLine &other);
        LeaderLine &operator=(const LeaderLine &) = delete;
        ~LeaderLine();

        std::vector<math::XYZ> Points;
        std::vector<BreakInfo> BreakInfoEntries;
        int32_t Index = 0;                                                       // 91
        MultiLeaderPathType PathType = MultiLeaderPathType::Invisible;           // 170
        Color LineColor = Color::ByBlock;                                        // 92
        LineWeightType LineWeight = LineWeightType::W0;                          // 171
        double ArrowheadSize = 0;                                                // 40
        std::shared_ptr<BlockRecord> Arrowhead;                                  // 341
        LeaderLinePropertOverrideFlags OverrideFlags = LeaderLinePropertOverrideFlags::None; // 93

        // 340 by handle. Inside a document the table's entry of that name (a name the table
        // lacks adds the line type to it); null clears it.
        std::shared_ptr<document::LineType> GetLineType() const { return lineType_; }
        void SetLineType(std::shared_ptr<document::LineType> lineType);
        // The document the line is attached to, or null.
        CadDocument *Document() const { return document_; }

        void AssignDocument(CadDocument &document);
        void UassignDocument();
        std::shared_ptr<LeaderLine> Clone() const
        {
            return std::make_shared<LeaderLine>(*this);
        }

    private:
        void tableOnRemove(CollectionChangedEventArgs &e);

        std::shared_ptr<document::LineType> lineType_;
        CadDocument *document_ = nullptr;
        io::EventToken removeToken_ = 0;
        // The line-type table subscribed to; a table that went first is not touched.
        std::weak_ptr<CadObject> table_;
    };

    // The leader lines of one landing point.
    struct LeaderRoot {
        LeaderRoot() = default;
        // Clones the pairs and lines.
        LeaderRoot(const LeaderRoot &other);
        LeaderRoot &operator=(const LeaderRoot &) = delete;

        math::XYZ ConnectionPoint{0, 0, 0}; // 10, 20, 30
        math::XYZ Direction{0, 0, 0};       // 11, 21, 31
        std::vector<StartEndPointPair> BreakStartEndPointsPairs;
        int32_t LeaderIndex = 0;            // 90
        double LandingDistance = 0;         // 40
        std::vector<std::shared_ptr<LeaderLine>> Lines;
        TextAttachmentDirectionType TextAttachmentDirection = TextAttachmentDirectionType::Horizontal; // 271
        bool ContentValid = false;          // 290
        bool Unknown = false;               // 291

        std::shared_ptr<LeaderRoot> Clone() const { return std::make_shared<LeaderRoot>(*this); }
    };

    MultiLeaderObjectContextData();

    OSTREL_PROPERTY(double, ArrowheadSize, 0.18)
    OSTREL_PROPERTY(Color, BackgroundFillColor, Color::ByBlock)
    OSTREL_PROPERTY(bool, BackgroundFillEnabled, false)
    OSTREL_PROPERTY(bool, BackgroundMaskFillOn, false)
    OSTREL_PROPERTY(double, BackgroundScaleFactor, 0.0)
    OSTREL_PROPERTY(int32_t, BackgroundTransparency, 0)
    OSTREL_PROPERTY(math::XYZ, BaseDirection, {1, 0, 0})
    OSTREL_PROPERTY(math::XYZ, BasePoint, {0, 0, 0})
    OSTREL_PROPERTY(math::XYZ, BaseVertical, {0, 1, 0})
    // None is accepted; inside a document the document's record of that name.
    std::shared_ptr<BlockRecord> BlockContent() const { return blockContent_; }
    void SetBlockContent(std::shared_ptr<BlockRecord> block);
    OSTREL_PROPERTY(Color, BlockContentColor, Color::ByBlock)
    OSTREL_PROPERTY(BlockContentConnectionType, BlockContentConnection,
                    BlockContentConnectionType::BlockExtents)
    OSTREL_PROPERTY(math::XYZ, BlockContentLocation, {0, 0, 0})
    OSTREL_PROPERTY(math::XYZ, BlockContentNormal, {0, 0, 0})
    OSTREL_PROPERTY(double, BlockContentRotation, 0.0)
    OSTREL_PROPERTY(math::XYZ, BlockContentScale, {0, 0, 0})
    OSTREL_PROPERTY(double, BoundaryHeight, 0.0)
    OSTREL_PROPERTY(double, BoundaryWidth, 0.0)
    OSTREL_PROPERTY(bool, ColumnFlowReversed, false)
    OSTREL_PROPERTY(double, ColumnGutter, 0.0)
    std::vector<double> &ColumnSizes() { return columnSizes_; }
    const std::vector<double> &ColumnSizes() const { return columnSizes_; }
    OSTREL_PROPERTY(int16_t, ColumnType, 0)
    OSTREL_PROPERTY(double, ColumnWidth, 0.0)
    OSTREL_PROPERTY(math::XYZ, ContentBasePoint, {0, 0, 0})
    OSTREL_PROPERTY(math::XYZ, Direction, {0, 0, 0})
    OSTREL_PROPERTY(FlowDirectionType, FlowDirection, static_cast<FlowDirectionType>(0))
    OSTREL_PROPERTY(bool, HasContentsBlock, false)
    OSTREL_PROPERTY(bool, HasTextContents, false)
    OSTREL_PROPERTY(double, LandingGap, 0.0)
    std::vector<std::shared_ptr<LeaderRoot>> &LeaderRoots() { return leaderRoots_; }
    const std::vector<std::shared_ptr<LeaderRoot>> &LeaderRoots() const { return leaderRoots_; }
    OSTREL_PROPERTY(LineSpacingStyle, LineSpacing, static_cast<LineSpacingStyle>(0))
    OSTREL_PROPERTY(double, LineSpacingFactor, 0.0)
    OSTREL_PROPERTY(bool, NormalReversed, false)
    OSTREL_PROPERTY(double, ScaleFactor, 0.0)
    OSTREL_PROPERTY(TextAlignmentType, TextAlignment, TextAlignmentType::Left)
    OSTREL_PROPERTY(TextAttachmentPointType, TextAttachmentPoint,
                    static_cast<TextAttachmentPointType>(0))
    OSTREL_PROPERTY(TextAttachmentType, TextBottomAttachment, TextAttachmentType::CenterOfText)
    OSTREL_PROPERTY(Color, TextColor, Color::ByBlock)
    OSTREL_PROPERTY(double, TextHeight, 0.0)
    OSTREL_PROPERTY(bool, TextHeightAutomatic, false)
    OSTREL_PROPERTY(std::optional<std::string>, TextLabel, std::nullopt)
    OSTREL_PROPERTY(TextAttachmentType, TextLeftAttachment, TextAttachmentType::TopOfTopLine)
    OSTREL_PROPERTY(math::XYZ, TextLocation, {0, 0, 0})
    OSTREL_PROPERTY(math::XYZ, TextNormal, {0, 0, 0})
    OSTREL_PROPERTY(TextAttachmentType, TextRightAttachment, TextAttachmentType::TopOfTopLine)
    OSTREL_PROPERTY(double, TextRotation, 0.0)
    // Never null.
    std::shared_ptr<document::TextStyle> GetTextStyle() const { return textStyle_; }
    // Null fails with null argument "value".
    void SetTextStyle(std::shared_ptr<document::TextStyle> style);
    OSTREL_PROPERTY(TextAttachmentType, TextTopAttachment, TextAttachmentType::CenterOfText)
    OSTREL_PROPERTY(math::Matrix4, TransformationMatrix, math::Matrix4::Zero)
    OSTREL_PROPERTY(bool, WordBreak, false)

    std::string ObjectName() const override { return "ACDB_MLEADEROBJECTCONTEXTDATA_CLASS"; }
    ObjectType GetObjectType() const override { return ObjectType::UNLISTED; }
    std::string SubclassMarker() const override { return "AcDbMLeaderObjectContextData"; }
    std::string QualifiedName() const override
    {
        return "Ostrel.Objects.MultiLeaderObjectContextData";
    }
    // A detached copy with clones of the text style, the block, the roots and their lines.
    std::shared_ptr<CadObject> Clone() const override;
    std::shared_ptr<DxfClass> GetDxfClass() const override
    {
        return GetDxfClassDefinition("MultiLeaderObjectContextData");
    }
    void AssignDocument(CadDocument &document) override;
    void UnassignDocument() override;

    static const ClassDescriptor &DxfDescriptor();

protected:
    MultiLeaderObjectContextData(const MultiLeaderObjectContextData &other);

private:
    std::shared_ptr<BlockRecord> blockContent_;
    std::vector<double> columnSizes_;
    std::vector<std::shared_ptr<LeaderRoot>> leaderRoots_;
    std::shared_ptr<document::TextStyle> textStyle_;
};

} // namespace ostrel::document
