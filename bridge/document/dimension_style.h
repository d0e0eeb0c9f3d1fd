// Dimension styles: every dimension variable that controls how dimensions are measured,
// formatted and drawn.
#pragma once

#include <optional>

#include "document/block_record.h"
#include "document/color.h"
#include "document/line_type.h"
#include "document/table_entry.h"
#include "document/text_style.h"
#include "document/unit_style_format.h"

namespace ostrel::document {

// Where the text sits across the dimension line. The numbers are those of DIMTAD in drawing files,
// so they must not be renumbered when values are added.
enum class DimensionTextVerticalAlignment : int32_t {
    Centered = 0,
    Above = 1,
    Outside = 2,
    JIS = 3,
    Below = 4,
};

// Where the text sits along the dimension line, numbered as DIMJUST. The last two values place it
// over an extension line instead.
enum class DimensionTextHorizontalAlignment : uint8_t {
    Centered = 0,
    Left = 1,
    Right = 2,
    OverFirstExtLine = 3,
    OverSecondExtLine = 4,
};

// Placement of the arc symbol in arc length dimensions, numbered as DIMARCSYM. Zero puts the
// symbol before the text, so a zeroed value does not mean that the symbol is absent; that is None,
// 2.
enum class ArcLengthSymbolPosition : int16_t {
    BeforeDimensionText = 0,
    AboveDimensionText = 1,
    None = 2,
};

// What moves outside when text and arrows do not both fit between the extension lines, numbered as
// DIMATFIT. Both moves the two together, and the next two values name what is moved first.
enum class TextArrowFitType : uint8_t {
    Both = 0,
    ArrowsFirst = 1,
    TextFirst = 2,
    BestFit = 3,
};

// Fill behind the text, numbered as DIMTFILL. The style's TextBackgroundColor property has a
// meaning only with the last value; the middle one takes the drawing's background.
enum class DimensionTextBackgroundFillMode : int16_t {
    NoBackground = 0,
    DrawingBackgroundColor = 1,
    DimensionTextBackgroundColor = 2,
};

// Reading direction of the dimension text.
enum class TextDirection : uint8_t {
    LeftToRight = 0,
    RightToLeft = 1,
};

// What follows when the text is moved away from its place, numbered as DIMTMOVE: the dimension
// line goes along, a leader is added, or the text moves alone.
enum class TextMovement : int16_t {
    MoveLineWithText = 0,
    AddLeaderWhenTextMoved = 1,
    FreeTextPosition = 2,
};

// Vertical alignment of tolerance values against the main dimension text, numbered as DIMTOLJ.
enum class ToleranceAlignment : uint8_t {
    Bottom = 0,
    Middle = 1,
    Top = 2,
};

// A named table entry holding the settings plus shared references to one text style, four arrow
// blocks and three line types. Settings with a limited range have hand-written setters; the others
// are declared through the property macros at the end and take any value of their type. A new
// reference member must also be added to Clone, AssignDocument and UnassignDocument, or copies and
// detached styles would go on sharing that record.
class DimensionStyle : public TableEntry {
public:
    static constexpr const char *DefaultName = "Standard";
    // The mark under which a single dimension keeps its overrides of the style in its extended
    // data.
    static constexpr const char *StyleOverrideEntryName = "DSTYLE";

    // Passes no name to the base class, so the caller has to name the style before looking it up
    // by name.
    DimensionStyle();
    explicit DimensionStyle(const std::string &name);

    // A new style "Standard".
    static std::shared_ptr<DimensionStyle> Default()
    {
        // Each call builds a separate object, so changing one default style does not affect
        // another.
        return std::make_shared<DimensionStyle>(DefaultName);
    }

    // The DXF record name of the entry; the subclass marker below is the text that DXF writes
    // under group code 100.
    std::string ObjectName() const override { return "DIMSTYLE"; }
    ObjectType GetObjectType() const override { return ObjectType::DIMSTYLE; }
    std::string SubclassMarker() const override { return "AcDbDimStyleTableRecord"; }
    std::string QualifiedName() const override { return "Ostrel.Tables.DimensionStyle"; }
    // A detached copy with clones of the eight referenced records.
    std::shared_ptr<CadObject> Clone() const override;

    // Registers every reference with the document's tables. Pointers fetched from the getters
    // beforehand may no longer be the ones held afterwards.
    void AssignDocument(CadDocument &document) override;
    // Drops the registrations and leaves the style with its own clones, so it stays usable without
    // a document.
    void UnassignDocument() override;

    // Checked settings.
    double ScaleFactor() const { return scaleFactor_; }
    // Throws on a negative value and leaves the old one in place; zero is allowed.
    void SetScaleFactor(double value);
    double ArrowSize() const { return arrowSize_; }
    // Throws on a negative value; zero is allowed.
    void SetArrowSize(double value);
    double TextHeight() const { return textHeight_; }
    // Stricter than the two setters above: zero and NaN throw as well.
    void SetTextHeight(double value);
    // Radians, strictly between 5 and 90 degrees.
    double JoggedRadiusDimensionTransverseSegmentAngle() const { return joggedAngle_; }
    // Compares at six decimals and accepts both bounds, so pi/2 is valid; outside them it throws
    // and keeps the old angle.
    void SetJoggedRadiusDimensionTransverseSegmentAngle(double value);

    // The text before and after "<>" in PostFix.
    std::string Prefix() const;
    // Rewrites PostFix and keeps the current suffix. The value should not contain "<>" itself,
    // because the split takes the first marker it finds.
    void SetPrefix(const std::string &value);
    // Also returns the whole PostFix when that holds no "<>".
    std::string Suffix() const;
    // Rewrites PostFix and keeps the current prefix.
    void SetSuffix(const std::string &value);

    // References, held as the document's own records while the style is in a document.
    std::shared_ptr<TextStyle> Style() const { return style_; }
    // Throws on null. In a document the style may keep the table's record instead of the object
    // passed in, so read it back through Style() before changing it.
    void SetStyle(std::shared_ptr<TextStyle> style);
    std::shared_ptr<BlockRecord> LeaderArrow() const { return leaderArrow_; }
    // Null clears the reference, here and in the arrow and line type setters that follow.
    void SetLeaderArrow(std::shared_ptr<BlockRecord> block);
    std::shared_ptr<BlockRecord> ArrowBlock() const { return arrowBlock_; }
    void SetArrowBlock(std::shared_ptr<BlockRecord> block);
    std::shared_ptr<BlockRecord> DimArrow1() const { return dimArrow1_; }
    void SetDimArrow1(std::shared_ptr<BlockRecord> block);
    std::shared_ptr<BlockRecord> DimArrow2() const { return dimArrow2_; }
    void SetDimArrow2(std::shared_ptr<BlockRecord> block);
    std::shared_ptr<document::LineType> GetLineType() const { return lineType_; }
    void SetLineType(std::shared_ptr<document::LineType> lineType);
    std::shared_ptr<document::LineType> LineTypeExt1() const { return lineTypeExt1_; }
    void SetLineTypeExt1(std::shared_ptr<document::LineType> lineType);
    std::shared_ptr<document::LineType> LineTypeExt2() const { return lineTypeExt2_; }
    void SetLineTypeExt2(std::shared_ptr<document::LineType> lineType);

    // The formats of measurements and of alternate-unit measurements.
    UnitStyleFormat GetUnitStyleFormat() const;
    // Built from the primary format, so a change to the separator or the fraction format shows in
    // both.
    UnitStyleFormat GetAlternateUnitStyleFormat() const;
    // The value rounded to a multiple of Rounding (or AlternateUnitRounding).
    double ApplyRounding(bool alternate, double value) const;

protected:
    // Protected because a plain copy still shares all eight records with its source; Clone calls
    // it and then replaces them. The property members are copied here, so a new plain setting
    // needs no change in Clone.
    DimensionStyle(const DimensionStyle &other) = default;

private:
    // Registers a reference with its table and returns the record to store. The body is in the
    // source file, so it can be instantiated only there.
    template <class T, class TTable>
    std::shared_ptr<T> point(std::shared_ptr<T> value, std::shared_ptr<T> DimensionStyle::*member,
                             DocumentTable kind);
    // Drops the registration of a reference; it has no effect on a null or unnamed record or
    // outside a document.
    template <class T>
    void forget(const std::shared_ptr<T> &value, DocumentTable kind);

    // The four values behind the checked setters. These defaults skip the checks, so a changed
    // default must respect the same limits.
    double scaleFactor_ = 1.0;
    double arrowSize_ = 0.18;
    double textHeight_ = 0.18;
    // A quarter of pi, 45 degrees, well inside the accepted range.
    double joggedAngle_ = 0.7853981633974483;
    // Filled by both constructors, unlike the references below.
    std::shared_ptr<TextStyle> style_;
    // Null means that no block is set, which is the state of a new style.
    std::shared_ptr<BlockRecord> leaderArrow_, arrowBlock_, dimArrow1_, dimArrow2_;
    // Null means that no line type is set; removing the line type from the document's table brings
    // the member back to null.
    std::shared_ptr<document::LineType> lineType_, lineTypeExt1_, lineTypeExt2_;

    // DIMPOST: prefix "<>" suffix.
    OSTREL_PLAIN_PROPERTY(std::string, PostFix, {})
    OSTREL_PLAIN_PROPERTY(std::string, AlternateDimensioningSuffix, {})
    OSTREL_PLAIN_PROPERTY(double, ExtensionLineOffset, 0.625)
    OSTREL_PLAIN_PROPERTY(double, DimensionLineIncrement, 3.75)
    OSTREL_PLAIN_PROPERTY(double, ExtensionLineExtension, 1.25)
    OSTREL_PLAIN_PROPERTY(double, Rounding, 0.0)
    OSTREL_PLAIN_PROPERTY(double, DimensionLineExtension, 0.0)
    OSTREL_PLAIN_PROPERTY(double, PlusTolerance, 0.0)
    OSTREL_PLAIN_PROPERTY(double, MinusTolerance, 0.0)
    OSTREL_PLAIN_PROPERTY(double, FixedExtensionLineLength, 1.0)
    OSTREL_PLAIN_PROPERTY(DimensionTextBackgroundFillMode, TextBackgroundFillMode,
                          DimensionTextBackgroundFillMode::NoBackground)
    OSTREL_PLAIN_PROPERTY(bool, GenerateTolerances, false)
    OSTREL_PLAIN_PROPERTY(bool, LimitsGeneration, false)
    OSTREL_PLAIN_PROPERTY(bool, TextInsideHorizontal, false)
    OSTREL_PLAIN_PROPERTY(bool, TextOutsideHorizontal, false)
    OSTREL_PLAIN_PROPERTY(bool, SuppressFirstExtensionLine, false)
    OSTREL_PLAIN_PROPERTY(bool, SuppressSecondExtensionLine, false)
    OSTREL_PLAIN_PROPERTY(DimensionTextVerticalAlignment, TextVerticalAlignment,
                          DimensionTextVerticalAlignment::Above)
    OSTREL_GET_PROPERTY(document::ZeroHandling, ZeroHandling,
                        document::ZeroHandling::SuppressDecimalTrailingZeroes)
    OSTREL_GET_PROPERTY(document::AngularZeroHandling, AngularZeroHandling,
                        document::AngularZeroHandling::DisplayAll)
    OSTREL_GET_PROPERTY(document::ArcLengthSymbolPosition, ArcLengthSymbolPosition,
                        document::ArcLengthSymbolPosition::BeforeDimensionText)
    OSTREL_PLAIN_PROPERTY(double, CenterMarkSize, 0.09)
    OSTREL_PLAIN_PROPERTY(double, TickSize, 0.0)
    OSTREL_PLAIN_PROPERTY(double, AlternateUnitScaleFactor, 25.4)
    OSTREL_PLAIN_PROPERTY(double, LinearScaleFactor, 1.0)
    OSTREL_PLAIN_PROPERTY(double, TextVerticalPosition, 0.0)
    OSTREL_PLAIN_PROPERTY(double, ToleranceScaleFactor, 1.0)
    OSTREL_PLAIN_PROPERTY(double, DimensionLineGap, 0.625)
    OSTREL_PLAIN_PROPERTY(double, AlternateUnitRounding, 0.0)
    OSTREL_PLAIN_PROPERTY(bool, AlternateUnitDimensioning, false)
    OSTREL_PLAIN_PROPERTY(int16_t, AlternateUnitDecimalPlaces, 3)
    OSTREL_PLAIN_PROPERTY(bool, TextOutsideExtensions, false)
    OSTREL_PLAIN_PROPERTY(bool, SeparateArrowBlocks, false)
    OSTREL_PLAIN_PROPERTY(bool, TextInsideExtensions, false)
    OSTREL_PLAIN_PROPERTY(bool, SuppressOutsideExtensions, false)
    OSTREL_PLAIN_PROPERTY(Color, DimensionLineColor, Color::ByBlock)
    OSTREL_PLAIN_PROPERTY(Color, ExtensionLineColor, Color::ByBlock)
    OSTREL_PLAIN_PROPERTY(Color, TextColor, Color::ByBlock)
    // -1: as DecimalPlaces.
    OSTREL_PLAIN_PROPERTY(int16_t, AngularDecimalPlaces, 0)
    OSTREL_PLAIN_PROPERTY(int16_t, DimensionUnit, 2)
    OSTREL_PLAIN_PROPERTY(int16_t, DecimalPlaces, 2)
    OSTREL_PLAIN_PROPERTY(int16_t, ToleranceDecimalPlaces, 2)
    OSTREL_PLAIN_PROPERTY(LinearUnitFormat, AlternateUnitFormat, LinearUnitFormat::Decimal)
    OSTREL_PLAIN_PROPERTY(int16_t, AlternateUnitToleranceDecimalPlaces, 3)
    OSTREL_PLAIN_PROPERTY(AngularUnitFormat, AngularUnit, AngularUnitFormat::DecimalDegrees)
    OSTREL_GET_PROPERTY(document::FractionFormat, FractionFormat,
                        document::FractionFormat::Horizontal)
    OSTREL_GET_PROPERTY(document::LinearUnitFormat, LinearUnitFormat,
                        document::LinearUnitFormat::Decimal)
    OSTREL_PLAIN_PROPERTY(char, DecimalSeparator, '.')
    OSTREL_GET_PROPERTY(document::TextMovement, TextMovement,
                        document::TextMovement::MoveLineWithText)
    OSTREL_PLAIN_PROPERTY(DimensionTextHorizontalAlignment, TextHorizontalAlignment,
                          DimensionTextHorizontalAlignment::Centered)
    OSTREL_PLAIN_PROPERTY(bool, SuppressFirstDimensionLine, false)
    OSTREL_PLAIN_PROPERTY(bool, SuppressSecondDimensionLine, false)
    OSTREL_GET_PROPERTY(document::ToleranceAlignment, ToleranceAlignment,
                        document::ToleranceAlignment::Bottom)
    OSTREL_PLAIN_PROPERTY(document::ZeroHandling, ToleranceZeroHandling,
                          document::ZeroHandling::SuppressDecimalTrailingZeroes)
    OSTREL_PLAIN_PROPERTY(document::ZeroHandling, AlternateUnitZeroHandling,
                          document::ZeroHandling::SuppressZeroFeetAndInches)
    OSTREL_PLAIN_PROPERTY(document::ZeroHandling, AlternateUnitToleranceZeroHandling,
                          document::ZeroHandling::SuppressZeroFeetAndInches)
    OSTREL_PLAIN_PROPERTY(int16_t, DimensionFit, 0)
    OSTREL_PLAIN_PROPERTY(bool, CursorUpdate, false)
    OSTREL_PLAIN_PROPERTY(TextArrowFitType, DimensionTextArrowFit, TextArrowFitType::BestFit)
    OSTREL_PLAIN_PROPERTY(bool, IsExtensionLineLengthFixed, false)
    OSTREL_GET_PROPERTY(document::TextDirection, TextDirection,
                        document::TextDirection::LeftToRight)
    OSTREL_PLAIN_PROPERTY(LineWeightType, DimensionLineWeight, LineWeightType::ByBlock)
    OSTREL_PLAIN_PROPERTY(LineWeightType, ExtensionLineWeight, LineWeightType::ByBlock)
    OSTREL_PLAIN_PROPERTY(Color, TextBackgroundColor, Color::ByBlock)
    OSTREL_PLAIN_PROPERTY(double, Mzf, 0.0)
    OSTREL_PLAIN_PROPERTY(std::optional<std::string>, Mzs, std::nullopt)
    OSTREL_PLAIN_PROPERTY(double, AltMzf, 0.0)
    OSTREL_PLAIN_PROPERTY(std::optional<std::string>, AltMzs, std::nullopt)
};

} // namespace ostrel::document
