// The base of the dimension entities: the values every DIMENSION record carries, the
// measurement text, the per-entity style overrides kept in extended data and the helpers that
// build the anonymous block drawing a dimension.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/block_record.h"
#include "document/dimension_style.h"
#include "document/dxf_map.h"
#include "entities/entity.h"
#include "entities/text_attachment.h"

namespace ostrel::entities {

class Line;
class MText;
class Point;

// Code 70: the dimension type (0 to 6) plus the flag bits 32, 64 and 128.
enum class DimensionType : int32_t {
    Linear = 0,
    Aligned = 1,
    Angular = 2,
    Diameter = 3,
    Radius = 4,
    Angular3Point = 5,
    Ordinate = 6,
    BlockReference = 32,
    OrdinateTypeX = 64,
    TextUserDefinedLocation = 128,
};

constexpr DimensionType operator|(DimensionType a, DimensionType b)
{
    return static_cast<DimensionType>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
constexpr DimensionType operator&(DimensionType a, DimensionType b)
{
    return static_cast<DimensionType>(static_cast<int32_t>(a) & static_cast<int32_t>(b));
}
constexpr DimensionType operator~(DimensionType a)
{
    return static_cast<DimensionType>(~static_cast<int32_t>(a));
}

// DIMENSION, marker AcDbDimension; abstract, the kinds add their points.
//
// Inside a document the style and the block are the document's own records of their names;
// outside one they are private objects of the dimension.
class Dimension : public Entity {
public:
    uint8_t Version() const { return version_; }
    void SetVersion(uint8_t value) { version_ = value; }

    // The anonymous block that draws the dimension; may be null.
    std::shared_ptr<document::BlockRecord> GetBlock() const { return block_; }
    // Inside a document a non-null block is the document's record of its name (added when
    // missing).
    void SetBlock(std::shared_ptr<document::BlockRecord> block);

    math::XYZ DefinitionPoint() const { return definitionPoint_; }
    void SetDefinitionPoint(const math::XYZ &p) { definitionPoint_ = p; }
    math::XYZ TextMiddlePoint() const { return textMiddlePoint_; }
    void SetTextMiddlePoint(const math::XYZ &p) { textMiddlePoint_ = p; }
    math::XYZ InsertionPoint() const { return insertionPoint_; }
    void SetInsertionPoint(const math::XYZ &p) { insertionPoint_ = p; }

    DimensionType Flags() const { return flags_; }
    void SetFlags(DimensionType flags) { flags_ = flags; }
    // The flags without the bits 32, 64 and 128.
    DimensionType GetDimensionType() const;

    AttachmentPointType AttachmentPoint() const { return attachmentPoint_; }
    void SetAttachmentPoint(AttachmentPointType value) { attachmentPoint_ = value; }
    LineSpacingStyleType LineSpacingStyle() const { return lineSpacingStyle_; }
    void SetLineSpacingStyle(LineSpacingStyleType value) { lineSpacingStyle_ = value; }
    double LineSpacingFactor() const { return lineSpacingFactor_; }
    void SetLineSpacingFactor(double value) { lineSpacingFactor_ = value; }

    // The measured value: a length in drawing units, or radians for the angular kinds.
    virtual double Measurement() const = 0;

    // The text override: none or empty shows the measurement; "<>" inside stands for it.
    const std::optional<std::string> &Text() const { return text_; }
    void SetText(std::optional<std::string> text) { text_ = std::move(text); }
    // Radians.
    double TextRotation() const { return textRotation_; }
    void SetTextRotation(double value) { textRotation_ = value; }
    // Radians; the ordinate kind measures along it.
    double HorizontalDirection() const { return horizontalDirection_; }
    void SetHorizontalDirection(double value) { horizontalDirection_ = value; }
    bool FlipArrow1() const { return flipArrow1_; }
    void SetFlipArrow1(bool value) { flipArrow1_ = value; }
    bool FlipArrow2() const { return flipArrow2_; }
    void SetFlipArrow2(bool value) { flipArrow2_ = value; }
    math::XYZ Normal() const { return normal_; }
    void SetNormal(const math::XYZ &n) { normal_ = n; }

    // Never null; inside a document the document's dimension style of that name.
    std::shared_ptr<document::DimensionStyle> Style() const { return style_; }
    // Null fails with null argument "value" and keeps the old style.
    void SetStyle(std::shared_ptr<document::DimensionStyle> style);

    // Angular (two lines) or three-point angular.
    bool IsAngular() const;
    // Flag 128: the text middle point is placed by the user and kept.
    bool IsTextUserDefinedLocation() const;
    void SetIsTextUserDefinedLocation(bool value);
    // Whether the "ACAD" extended data starts with the string "DSTYLE".
    bool HasStyleOverride() const;

    // The text shown for the measurement with the active style.
    std::string GetMeasurementText() const;
    // The measurement rounded and formatted by the style's units, with prefix and suffix,
    // placed into the text override.
    std::string GetMeasurementText(const document::DimensionStyle &style) const;
    // Style itself without overrides; else a clone named "override" carrying them.
    std::shared_ptr<document::DimensionStyle> GetActiveDimensionStyle() const;
    // The overridden style variables of the extended data, or nothing.
    std::optional<document::DxfClassMap> GetStyleOverrideMap() const;
    // Stores as overrides every variable in which `other` differs from Style.
    void SetDimensionOverride(const document::DimensionStyle &other);
    // Writes the map's properties as the override block of the extended data.
    void SetStyleOverrideMap(const document::DxfClassMap &map);

    // Rebuilds the anonymous block from the dimension's values and its style.
    virtual void UpdateBlock();

    std::string SubclassMarker() const override { return "AcDbDimension"; }

    // Binds style and block to the document's tables and names the block "*D" followed by
    // the handle (unless another block of the document already has that name).
    void AssignDocument(document::CadDocument &document) override;
    // The dimension keeps private clones of its style and block.
    void UnassignDocument() override;

    // The definition point moves with the plane, the text middle point too when the user
    // placed it; the normal turns.
    void ApplyTransform(const math::Transform &transform) override;

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    // The kinds: a new style "Standard", no block, flags = type + BlockReference.
    explicit Dimension(DimensionType type);
    // A detached copy with clones of the style and the block.
    Dimension(const Dimension &other);
    bool HasZeroNormal() const override { return normal_ == math::XYZ::Zero; }
    // Whether the measurement is an angle to format with the angular units: the angular
    // kinds, but not the arc length, which shares their type.
    virtual bool measuresAngle() const { return IsAngular(); }

    // The base step of ApplyTransform; gives the plane matrices the kinds carry their own
    // object points with.
    void transformBase(const math::Transform &transform, math::Matrix3 &planeToWorld,
                       math::Matrix3 &worldToPlane);
    // A world point through the transform, near-zero components snapped to zero.
    static math::XYZ transformWorldPoint(const math::Transform &transform, const math::XYZ &p);

    // Makes the block when missing (bound to the document's table) and empties it.
    void createBlock();
    // "*D" followed by the handle in decimal.
    std::string generateBlockName() const;
    // A point on the layer "defpoints".
    std::shared_ptr<Point> createDefinitionPoint(const math::XYZ &location) const;
    static std::shared_ptr<Entity> dimensionLine(const math::XYZ &start, const math::XYZ &end,
                                                 const document::DimensionStyle &style);
    static std::shared_ptr<Line> extensionLine(const math::XYZ &start, const math::XYZ &end,
                                               const document::DimensionStyle &style,
                                               std::shared_ptr<document::LineType> lineType);
    // An insert of the arrow block at the tip turned to the direction, or a filled triangle
    // without one.
    std::shared_ptr<Entity> dimensionArrow(const math::XYZ &tip, const math::XYZ &direction,
                                           const document::DimensionStyle &style,
                                           std::shared_ptr<document::BlockRecord> arrowBlock) const;
    // A line from start towards end, stopping one arrow size short of it (side 1) or running
    // one arrow size past it (side -1).
    std::shared_ptr<Line> dimensionRadialLine(const math::XY &start, const math::XY &end,
                                              double angle, int16_t side) const;
    // The centre mark: two crossing lines, and four centre lines for a negative mark size.
    static std::vector<std::shared_ptr<Entity>> centerCross(const math::XYZ &center,
                                                            double radius,
                                                            const document::DimensionStyle &style);
    // The measurement text as a middle-centred multi-line text of the style's height.
    std::shared_ptr<MText> createTextEntity(const math::XYZ &position,
                                            const std::string &text) const;
    // Whether a text along the direction reads upside down: the direction, taken into
    // [0, 2pi), lies in (pi/2, 3pi/2], so directions below the X axis count as well.
    static bool readsBackwards(double angle);
    // The radial layout of the radius kind.
    void angularBlock(double radius, const math::XY &center, const math::XY &arcPoint,
                      double arrowRoom, bool drawOpposite);
    // Adds an entity to the block made by createBlock.
    void addToBlock(std::shared_ptr<Entity> entity);

private:
    std::shared_ptr<document::DimensionStyle> pointStyle(
        std::shared_ptr<document::DimensionStyle> style);
    std::shared_ptr<document::BlockRecord> pointBlock(
        std::shared_ptr<document::BlockRecord> block);
    // Whether the document's block table holds no block of the name other than own.
    bool blockNameFree(const std::string &name, const document::BlockRecord *own) const;
    // The generated block name when it is free in the document, else the first free "*D"
    // name after it, so that a dimension never takes over another block.
    std::string freeBlockName() const;

    uint8_t version_ = 0;
    std::shared_ptr<document::BlockRecord> block_;
    math::XYZ definitionPoint_{0, 0, 0};
    math::XYZ textMiddlePoint_{0, 0, 0};
    math::XYZ insertionPoint_{0, 0, 0};
    DimensionType flags_;
    AttachmentPointType attachmentPoint_ = static_cast<AttachmentPointType>(0);
    LineSpacingStyleType lineSpacingStyle_ = LineSpacingStyleType::None;
    double lineSpacingFactor_ = 0;
    std::optional<std::string> text_;
    double textRotation_ = 0;
    double horizontalDirection_ = 0;
    bool flipArrow1_ = false;
    bool flipArrow2_ = false;
    math::XYZ normal_{0, 0, 1};
    std::shared_ptr<document::DimensionStyle> style_;
};

// Rebuilds the block of every dimension among the record's entities, in order.
void UpdateDimensionBlocks(document::BlockRecord &record);

} // namespace ostrel::entities
