// The multileader: leader lines grouped in roots that end in one MText label or block, with
// its style, the overrides of the style's values and the geometry in its context data.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/block_record.h"
#include "document/multileader_context.h"
#include "document/multileader_style.h"
#include "document/property_macros.h"
#include "entities/attribute.h"
#include "entities/entity.h"

namespace ostrel::entities {

// A set bit marks the property as overridden by the multileader against its style.
enum class MultiLeaderPropertyOverrideFlags : int32_t {
    None = 0,
    PathType = 0x1,
    LineColor = 0x2,
    LeaderLineType = 0x4,
    LeaderLineWeight = 0x8,
    EnableLanding = 0x10,
    LandingGap = 0x20,
    EnableDogleg = 0x40,
    LandingDistance = 0x80,
    Arrowhead = 0x100,
    ArrowheadSize = 0x200,
    ContentType = 0x400,
    TextStyle = 0x800,
    TextLeftAttachment = 0x1000,
    TextAngle = 0x2000,
    TextAlignment = 0x4000,
    TextColor = 0x8000,
    TextHeight = 0x10000,
    TextFrame = 0x20000,
    EnableUseDefaultMText = 0x40000,
    BlockContent = 0x80000,
    BlockContentColor = 0x100000,
    BlockContentScale = 0x200000,
    BlockContentRotation = 0x400000,
    BlockContentConnection = 0x800000,
    ScaleFactor = 0x1000000,
    TextRightAttachment = 0x2000000,
    TextSwitchAlignmentType = 0x4000000,
    TextAttachmentDirection = 0x8000000,
    TextTopAttachment = 0x10000000,
    TextBottomAttachment = 0x20000000,
};

// MULTILEADER, marker AcDbMLeader.
class MultiLeader : public Entity, public document::IDxfClassDefined {
public:
    // The value of one attribute of the block content; the definition is shared.
    struct BlockAttribute {
        std::shared_ptr<entities::AttributeDefinition> AttributeDefinition; // 330
        int16_t Index = 0;                                         // 177
        double Width = 0;                                          // 44
        std::string Text;                                          // 302
    };

    MultiLeader();

    // None is accepted; inside a document the document's record of that name.
    std::shared_ptr<document::BlockRecord> Arrowhead() const { return arrowhead_; }
    void SetArrowhead(std::shared_ptr<document::BlockRecord> block);
    OSTREL_PROPERTY(double, ArrowheadSize, 0.0)
    std::vector<BlockAttribute> &BlockAttributes() { return blockAttributes_; }
    const std::vector<BlockAttribute> &BlockAttributes() const { return blockAttributes_; }
    std::shared_ptr<document::BlockRecord> BlockContent() const { return blockContent_; }
    void SetBlockContent(std::shared_ptr<document::BlockRecord> block);
    OSTREL_PROPERTY(document::Color, BlockContentColor, document::Color::ByBlock)
    OSTREL_PROPERTY(document::BlockContentConnectionType, BlockContentConnection,
                    document::BlockContentConnectionType::BlockExtents)
    OSTREL_PROPERTY(double, BlockContentRotation, 0.0)
    OSTREL_PROPERTY(math::XYZ, BlockContentScale, {1, 1, 1})
    OSTREL_PROPERTY(document::LeaderContentType, ContentType, document::LeaderContentType::None)
    // Owned; never null.
    const std::shared_ptr<document::MultiLeaderObjectContextData> &ContextData() const
    {
        return contextData_;
    }
    OSTREL_PROPERTY(bool, EnableAnnotationScale, false)
    OSTREL_PROPERTY(bool, EnableDogleg, false)
    OSTREL_PROPERTY(bool, EnableLanding, false)
    OSTREL_PROPERTY(bool, ExtendedToText, false)
    OSTREL_PROPERTY(double, LandingDistance, 0.0)
    // Never null; null fails with null argument "value".
    std::shared_ptr<document::LineType> LeaderLineType() const { return leaderLineType_; }
    void SetLeaderLineType(std::shared_ptr<document::LineType> lineType);
    OSTREL_PROPERTY(document::LineWeightType, LeaderLineWeight, document::LineWeightType::ByLayer)
    OSTREL_PROPERTY(document::Color, LineColor, document::Color::ByLayer)
    OSTREL_PROPERTY(document::MultiLeaderPathType, PathType, document::MultiLeaderPathType::Invisible)
    OSTREL_PROPERTY(MultiLeaderPropertyOverrideFlags, PropertyOverrideFlags,
                    MultiLeaderPropertyOverrideFlags::None)
    OSTREL_PROPERTY(double, ScaleFactor, 1.0)
    // Never null; inside a document the document's style of that name. Null fails with null
    // argument "value".
    std::shared_ptr<document::MultiLeaderStyle> Style() const { return style_; }
    void SetStyle(std::shared_ptr<document::MultiLeaderStyle> style);
    OSTREL_PROPERTY(int16_t, TextAligninIPE, 0)
    OSTREL_PROPERTY(document::TextAlignmentType, TextAlignment, document::TextAlignmentType::Left)
    OSTREL_PROPERTY(document::TextAngleType, TextAngle, document::TextAngleType::Horizontal)
    OSTREL_PROPERTY(document::TextAttachmentDirectionType, TextAttachmentDirection,
                    document::TextAttachmentDirectionType::Horizontal)
    OSTREL_PROPERTY(document::TextAttachmentPointType, TextAttachmentPoint,
                    static_cast<document::TextAttachmentPointType>(0))
    OSTREL_PROPERTY(document::TextAttachmentType, TextBottomAttachment,
                    document::TextAttachmentType::TopOfTopLine)
    OSTREL_PROPERTY(document::Color, TextColor, document::Color::ByBlock)
    OSTREL_PROPERTY(bool, TextDirectionNegative, false)
    OSTREL_PROPERTY(bool, TextFrame, false)
    OSTREL_PROPERTY(document::TextAttachmentType, TextLeftAttachment,
                    document::TextAttachmentType::TopOfTopLine)
    OSTREL_PROPERTY(document::TextAttachmentType, TextRightAttachment,
                    document::TextAttachmentType::TopOfTopLine)
    // Never null; null fails with null argument "value".
    std::shared_ptr<document::TextStyle> GetTextStyle() const { return textStyle_; }
    void SetTextStyle(std::shared_ptr<document::TextStyle> style);
    OSTREL_PROPERTY(document::TextAttachmentType, TextTopAttachment,
                    document::TextAttachmentType::TopOfTopLine)

    std::string ObjectName() const override { return "MULTILEADER"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::UNLISTED; }
    std::string SubclassMarker() const override { return "AcDbMLeader"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.MultiLeader"; }
    // A detached copy with its own context data and attributes (their definitions shared)
    // and clones of the style, text style, line type and blocks.
    std::shared_ptr<document::CadObject> Clone() const override;
    std::shared_ptr<document::DxfClass> GetDxfClass() const override
    {
        return document::GetDxfClassDefinition("MultiLeader");
    }

    void AssignDocument(document::CadDocument &document) override;
    // The multileader keeps free-standing copies of what it refers to.
    void UnassignDocument() override;

    // Changes nothing.
    void ApplyTransform(const math::Transform &transform) override;
    // Always the null box.
    math::BoundingBox GetBoundingBox() const override;

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    MultiLeader(const MultiLeader &other);

private:
    std::shared_ptr<document::BlockRecord> arrowhead_;
    std::vector<BlockAttribute> blockAttributes_;
    std::shared_ptr<document::BlockRecord> blockContent_;
    std::shared_ptr<document::MultiLeaderObjectContextData> contextData_;
    std::shared_ptr<document::LineType> leaderLineType_;
    std::shared_ptr<document::MultiLeaderStyle> style_;
    std::shared_ptr<document::TextStyle> textStyle_;
};

} // namespace ostrel::entities
