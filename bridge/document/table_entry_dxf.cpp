// The DXF descriptions of the table entries, in declaration order, bound to the records'
// members.
#include "document/dxf_descriptors.h"
#include "document/tables.h"

namespace ostrel::document {

namespace {

using K = DxfValueKind;
using R = DxfReferenceType;
using D = DimensionStyle;

// The record descriptors below reach these two rows through their base link. SetFlags replaces the
// whole flag word: writing Referenced stores 64 and drops any other bit, including those a record
// type keeps there through setRawFlags. Name is bound to SetName and not to storeName, so setting
// it through the row runs the blank check, raises OnNameChanged and can throw.
const PropertyDescriptor kTableEntryProperties[] = {
    {"Flags", K::Enum, {70}, R::None,
     Accessor<&TableEntry::Flags, &TableEntry::SetFlags>(), "StandardFlags"},
    {"Name", K::String, {2}, R::None, Accessor<&TableEntry::Name, &TableEntry::SetName>()},
};

// One Color value is spread over three codes, 62, 420 and 430, so code that handles this row must
// treat them as parts of a single property. The line type is referenced by its name in group 6,
// while the material is referenced by handle in 347. PlotStyleName is a plain 64-bit number marked
// Unprocess, not an object property like Material. The flags have no row here because group 70
// already belongs to the base rows.
const PropertyDescriptor kLayerProperties[] = {
    {"Color", K::Color, {62, 420, 430}, R::None, Accessor<&Layer::GetColor, &Layer::SetColor>()},
    {"LineType", K::NamedObject, {6}, R::Name,
     Accessor<&Layer::GetLineType, &Layer::SetLineType>(), "LineType"},
    {"LineWeight", K::Enum, {370}, R::None,
     Accessor<&Layer::LineWeight, &Layer::SetLineWeight>(), "LineWeightType"},
    {"Material", K::Object, {347}, R::Handle,
     Accessor<&Layer::Material, &Layer::SetMaterial>(), "Material"},
    {"PlotFlag", K::Bool, {290}, R::None, Accessor<&Layer::PlotFlag, &Layer::SetPlotFlag>()},
    {"PlotStyleName", K::UInt64, {390}, R::Unprocess,
     Accessor<&Layer::PlotStyleName, &Layer::SetPlotStyleName>()},
};

// PatternLength and Segments have a getter only, so neither can be assigned through its row. Group
// 73 is marked Count: it carries the number of segments, not the segments themselves, so a line
// type with three segments has 3 there. Alignment is a character kept under an integer group,
// which means 'A' travels as 65.
const PropertyDescriptor kLineTypeProperties[] = {
    {"Alignment", K::Char, {72}, R::None,
     Accessor<&LineType::Alignment, &LineType::SetAlignment>()},
    {"Description", K::String, {3}, R::None,
     Accessor<&LineType::Description, &LineType::SetDescription>()},
    {"PatternLength", K::Double, {40}, R::None, Accessor<&LineType::PatternLength>()},
    {"Segments", K::Sequence, {73}, R::Count, Accessor<&LineType::Segments>(), "Segment"},
};

// Codes have a meaning only within their class: 40 is Height here, PatternLength in a line type
// and ScaleFactor in a dimension style. ObliqueAngle is marked IsAngle to set it apart from the
// plain doubles around it, such as Width. TrueType uses 1071, a code from the extended data range,
// and is the one row here marked Optional, so a text style without that group is normal.
const PropertyDescriptor kTextStyleProperties[] = {
    {"Height", K::Double, {40}, R::None, Accessor<&TextStyle::Height, &TextStyle::SetHeight>()},
    {"Width", K::Double, {41}, R::None, Accessor<&TextStyle::Width, &TextStyle::SetWidth>()},
    {"LastHeight", K::Double, {42}, R::None,
     Accessor<&TextStyle::LastHeight, &TextStyle::SetLastHeight>()},
    {"ObliqueAngle", K::Double, {50}, R::IsAngle,
     Accessor<&TextStyle::ObliqueAngle, &TextStyle::SetObliqueAngle>()},
    {"MirrorFlag", K::Enum, {71}, R::None,
     Accessor<&TextStyle::MirrorFlag, &TextStyle::SetMirrorFlag>(), "TextMirrorFlag"},
    {"Filename", K::String, {3}, R::None,
     Accessor<&TextStyle::Filename, &TextStyle::SetFilename>()},
    {"BigFontFilename", K::String, {4}, R::None,
     Accessor<&TextStyle::BigFontFilename, &TextStyle::SetBigFontFilename>()},
    {"TrueType", K::Enum, {1071}, R::Optional,
     Accessor<&TextStyle::TrueType, &TextStyle::SetTrueType>(), "FontFlags"},
};

// In the order the style overrides write them.
const PropertyDescriptor kDimensionStyleProperties[] = {
    {"AlternateDimensioningSuffix", K::String, {4}, R::None,
     Accessor<&D::AlternateDimensioningSuffix, &D::SetAlternateDimensioningSuffix>()},
    {"AlternateUnitDecimalPlaces", K::Int16, {171}, R::None,
     Accessor<&D::AlternateUnitDecimalPlaces, &D::SetAlternateUnitDecimalPlaces>()},
    {"AlternateUnitDimensioning", K::Bool, {170}, R::None,
     Accessor<&D::AlternateUnitDimensioning, &D::SetAlternateUnitDimensioning>()},
    {"AlternateUnitFormat", K::Enum, {273}, R::None,
     Accessor<&D::AlternateUnitFormat, &D::SetAlternateUnitFormat>(), "LinearUnitFormat"},
    {"AlternateUnitRounding", K::Double, {148}, R::None,
     Accessor<&D::AlternateUnitRounding, &D::SetAlternateUnitRounding>()},
    {"AlternateUnitScaleFactor", K::Double, {143}, R::None,
     Accessor<&D::AlternateUnitScaleFactor, &D::SetAlternateUnitScaleFactor>()},
    {"AlternateUnitToleranceDecimalPlaces", K::Int16, {274}, R::None,
     Accessor<&D::AlternateUnitToleranceDecimalPlaces,
              &D::SetAlternateUnitToleranceDecimalPlaces>()},
    {"AlternateUnitToleranceZeroHandling", K::Enum, {286}, R::None,
     Accessor<&D::AlternateUnitToleranceZeroHandling, &D::SetAlternateUnitToleranceZeroHandling>(),
     "ZeroHandling"},
    {"AlternateUnitZeroHandling", K::Enum, {285}, R::None,
     Accessor<&D::AlternateUnitZeroHandling, &D::SetAlternateUnitZeroHandling>(), "ZeroHandling"},
    {"AngularDecimalPlaces", K::Int16, {179}, R::None,
     Accessor<&D::AngularDecimalPlaces, &D::SetAngularDecimalPlaces>()},
    {"AngularUnit", K::Enum, {275}, R::None,
     Accessor<&D::AngularUnit, &D::SetAngularUnit>(), "AngularUnitFormat"},
    {"AngularZeroHandling", K::Enum, {79}, R::None,
     Accessor<&D::GetAngularZeroHandling, &D::SetAngularZeroHandling>(), "AngularZeroHandling"},
    {"ArcLengthSymbolPosition", K::Enum, {90}, R::None,
     Accessor<&D::GetArcLengthSymbolPosition, &D::SetArcLengthSymbolPosition>(),
     "ArcLengthSymbolPosition"},
    {"ArrowBlock", K::NamedObject, {342}, R::Handle,
     Accessor<&D::ArrowBlock, &D::SetArrowBlock>(), "BlockRecord"},
    {"ArrowSize", K::Double, {41}, R::None, Accessor<&D::ArrowSize, &D::SetArrowSize>()},
    {"CenterMarkSize", K::Double, {141}, R::None,
     Accessor<&D::CenterMarkSize, &D::SetCenterMarkSize>()},
    {"CursorUpdate", K::Bool, {288}, R::None, Accessor<&D::CursorUpdate, &D::SetCursorUpdate>()},
    {"DecimalPlaces", K::Int16, {271}, R::None,
     Accessor<&D::DecimalPlaces, &D::SetDecimalPlaces>()},
    {"DecimalSeparator", K::Char, {278}, R::None,
     Accessor<&D::DecimalSeparator, &D::SetDecimalSeparator>()},
    {"DimArrow1", K::NamedObject, {343}, R::Handle,
     Accessor<&D::DimArrow1, &D::SetDimArrow1>(), "BlockRecord"},
    {"DimArrow2", K::NamedObject, {344}, R::Handle,
     Accessor<&D::DimArrow2, &D::SetDimArrow2>(), "BlockRecord"},
    {"DimensionFit", K::Int16, {287}, R::None, Accessor<&D::DimensionFit, &D::SetDimensionFit>()},
    {"DimensionLineColor", K::Color, {176}, R::None,
     Accessor<&D::DimensionLineColor, &D::SetDimensionLineColor>()},
    {"DimensionLineExtension", K::Double, {46}, R::None,
     Accessor<&D::DimensionLineExtension, &D::SetDimensionLineExtension>()},
    {"DimensionLineGap", K::Double, {147}, R::None,
     Accessor<&D::DimensionLineGap, &D::SetDimensionLineGap>()},
    {"DimensionLineIncrement", K::Double, {43}, R::None,
     Accessor<&D::DimensionLineIncrement, &D::SetDimensionLineIncrement>()},
    {"DimensionLineWeight", K::Enum, {371}, R::None,
     Accessor<&D::DimensionLineWeight, &D::SetDimensionLineWeight>(), "LineWeightType"},
    {"DimensionTextArrowFit", K::Enum, {289}, R::None,
     Accessor<&D::DimensionTextArrowFit, &D::SetDimensionTextArrowFit>(), "TextArrowFitType"},
    {"DimensionUnit", K::Int16, {270}, R::None,
     Accessor<&D::DimensionUnit, &D::SetDimensionUnit>()},
    {"ExtensionLineColor", K::Color, {177}, R::None,
     Accessor<&D::ExtensionLineColor, &D::SetExtensionLineColor>()},
    {"ExtensionLineExtension", K::Double, {44}, R::None,
     Accessor<&D::ExtensionLineExtension, &D::SetExtensionLineExtension>()},
    {"ExtensionLineOffset", K::Double, {42}, R::None,
     Accessor<&D::ExtensionLineOffset, &D::SetExtensionLineOffset>()},
    {"ExtensionLineWeight", K::Enum, {372}, R::None,
     Accessor<&D::ExtensionLineWeight, &D::SetExtensionLineWeight>(), "LineWeightType"},
    {"FixedExtensionLineLength", K::Double, {49}, R::None,
     Accessor<&D::FixedExtensionLineLength, &D::SetFixedExtensionLineLength>()},
    {"FractionFormat", K::Enum, {276}, R::None,
     Accessor<&D::GetFractionFormat, &D::SetFractionFormat>(), "FractionFormat"},
    {"GenerateTolerances", K::Bool, {71}, R::None,
     Accessor<&D::GenerateTolerances, &D::SetGenerateTolerances>()},
    {"IsExtensionLineLengthFixed", K::Bool, {290}, R::None,
     Accessor<&D::IsExtensionLineLengthFixed, &D::SetIsExtensionLineLengthFixed>()},
    {"JoggedRadiusDimensionTransverseSegmentAngle", K::Double, {50}, R::IsAngle,
     Accessor<&D::JoggedRadiusDimensionTransverseSegmentAngle,
              &D::SetJoggedRadiusDimensionTransverseSegmentAngle>()},
    {"LeaderArrow", K::NamedObject, {341}, R::Handle,
     Accessor<&D::LeaderArrow, &D::SetLeaderArrow>(), "BlockRecord"},
    {"LimitsGeneration", K::Bool, {72}, R::None,
     Accessor<&D::LimitsGeneration, &D::SetLimitsGeneration>()},
    {"LinearScaleFactor", K::Double, {144}, R::None,
     Accessor<&D::LinearScaleFactor, &D::SetLinearScaleFactor>()},
    {"LinearUnitFormat", K::Enum, {277}, R::None,
     Accessor<&D::GetLinearUnitFormat, &D::SetLinearUnitFormat>(), "LinearUnitFormat"},
    {"LineType", K::NamedObject, {345}, R::Handle,
     Accessor<&D::GetLineType, &D::SetLineType>(), "LineType"},
    {"LineTypeExt1", K::NamedObject, {346}, R::Handle,
     Accessor<&D::LineTypeExt1, &D::SetLineTypeExt1>(), "LineType"},
    {"LineTypeExt2", K::NamedObject, {347}, R::Handle,
     Accessor<&D::LineTypeExt2, &D::SetLineTypeExt2>(), "LineType"},
    {"MinusTolerance", K::Double, {48}, R::None,
     Accessor<&D::MinusTolerance, &D::SetMinusTolerance>()},
    {"PlusTolerance", K::Double, {47}, R::None,
     Accessor<&D::PlusTolerance, &D::SetPlusTolerance>()},
    {"PostFix", K::String, {3}, R::None, Accessor<&D::PostFix, &D::SetPostFix>()},
    {"Rounding", K::Double, {45}, R::None, Accessor<&D::Rounding, &D::SetRounding>()},
    {"ScaleFactor", K::Double, {40}, R::None, Accessor<&D::ScaleFactor, &D::SetScaleFactor>()},
    {"SeparateArrowBlocks", K::Bool, {173}, R::None,
     Accessor<&D::SeparateArrowBlocks, &D::SetSeparateArrowBlocks>()},
    {"Style", K::NamedObject, {340}, R::Handle, Accessor<&D::Style, &D::SetStyle>(), "TextStyle"},
    {"SuppressFirstDimensionLine", K::Bool, {281}, R::None,
     Accessor<&D::SuppressFirstDimensionLine, &D::SetSuppressFirstDimensionLine>()},
    {"SuppressFirstExtensionLine", K::Bool, {75}, R::None,
     Accessor<&D::SuppressFirstExtensionLine, &D::SetSuppressFirstExtensionLine>()},
    {"SuppressOutsideExtensions", K::Bool, {175}, R::None,
     Accessor<&D::SuppressOutsideExtensions, &D::SetSuppressOutsideExtensions>()},
    {"SuppressSecondDimensionLine", K::Bool, {282}, R::None,
     Accessor<&D::SuppressSecondDimensionLine, &D::SetSuppressSecondDimensionLine>()},
    {"SuppressSecondExtensionLine", K::Bool, {76}, R::None,
     Accessor<&D::SuppressSecondExtensionLine, &D::SetSuppressSecondExtensionLine>()},
    {"TextBackgroundFillMode", K::Enum, {69}, R::None,
     Accessor<&D::TextBackgroundFillMode, &D::SetTextBackgroundFillMode>(),
     "DimensionTextBackgroundFillMode"},
    {"TextColor", K::Color, {178}, R::None, Accessor<&D::TextColor, &D::SetTextColor>()},
    {"TextDirection", K::Enum, {295}, R::None,
     Accessor<&D::GetTextDirection, &D::SetTextDirection>(), "TextDirection"},
    {"TextHeight", K::Double, {140}, R::None, Accessor<&D::TextHeight, &D::SetTextHeight>()},
    {"TextHorizontalAlignment", K::Enum, {280}, R::None,
     Accessor<&D::TextHorizontalAlignment, &D::SetTextHorizontalAlignment>(),
     "DimensionTextHorizontalAlignment"},
    {"TextInsideExtensions", K::Bool, {174}, R::None,
     Accessor<&D::TextInsideExtensions, &D::SetTextInsideExtensions>()},
    {"TextInsideHorizontal", K::Bool, {73}, R::None,
     Accessor<&D::TextInsideHorizontal, &D::SetTextInsideHorizontal>()},
    {"TextMovement", K::Enum, {279}, R::None,
     Accessor<&D::GetTextMovement, &D::SetTextMovement>(), "TextMovement"},
    {"TextOutsideExtensions", K::Bool, {172}, R::None,
     Accessor<&D::TextOutsideExtensions, &D::SetTextOutsideExtensions>()},
    {"TextOutsideHorizontal", K::Bool, {74}, R::None,
     Accessor<&D::TextOutsideHorizontal, &D::SetTextOutsideHorizontal>()},
    {"TextVerticalAlignment", K::Enum, {77}, R::None,
     Accessor<&D::TextVerticalAlignment, &D::SetTextVerticalAlignment>(),
     "DimensionTextVerticalAlignment"},
    {"TextVerticalPosition", K::Double, {145}, R::None,
     Accessor<&D::TextVerticalPosition, &D::SetTextVerticalPosition>()},
    {"TickSize", K::Double, {142}, R::None, Accessor<&D::TickSize, &D::SetTickSize>()},
    {"ToleranceAlignment", K::Enum, {283}, R::None,
     Accessor<&D::GetToleranceAlignment, &D::SetToleranceAlignment>(), "ToleranceAlignment"},
    {"ToleranceDecimalPlaces", K::Int16, {272}, R::None,
     Accessor<&D::ToleranceDecimalPlaces, &D::SetToleranceDecimalPlaces>()},
    {"ToleranceScaleFactor", K::Double, {146}, R::None,
     Accessor<&D::ToleranceScaleFactor, &D::SetToleranceScaleFactor>()},
    {"ToleranceZeroHandling", K::Enum, {284}, R::None,
     Accessor<&D::ToleranceZeroHandling, &D::SetToleranceZeroHandling>(), "ZeroHandling"},
    {"ZeroHandling", K::Enum, {78}, R::None,
     Accessor<&D::GetZeroHandling, &D::SetZeroHandling>(), "ZeroHandling"},
};

} // namespace

// The root of the record descriptors below, which each name this function as their base. It
// supplies the Flags and Name rows once, so a record table must not list groups 70 and 2 again.
// None of the tables above does.
const ClassDescriptor &TableEntryDescriptor()
{
    // The DXF name is null because no record is written as a bare table entry; the derived
    // descriptors supply names such as LAYER. This is also the one descriptor here that passes
    // true as the second DxfSubClass argument, while the five record descriptors pass false.
    static const ClassDescriptor d{"TableEntry", "Ostrel.Tables.TableEntry", nullptr,
                                   DxfSubClass{"AcDbSymbolTableRecord", true},
                                   &CadObjectDescriptor, kTableEntryProperties};
    // The local static is built on the first call and lives until the program ends, so callers may
    // keep the reference, and repeated calls return the same object. The language makes that first
    // construction happen once even when several threads call together.
    return d;
}

// An application id has no properties of its own. Its descriptor exists for the DXF name and the
// marker, and everything that can be read or set comes from the base rows, in practice the flags
// and the name.
const ClassDescriptor &AppIdDescriptor()
{
    // The four strings are independent and cannot be derived from one another: AppId is the class,
    // APPID the DXF record name, and the marker says RegApp. The second one has the form that the
    // TableEntry constructor builds for its messages, "Ostrel.Tables." followed by the short name.
    static const ClassDescriptor d{"AppId", "Ostrel.Tables.AppId", "APPID",
                                   DxfSubClass{"AcDbRegAppTableRecord", false},
                                   &TableEntryDescriptor, {}};
    return d;
}

// A property of a layer may sit at either of two levels. Group 6 is found in the layer's own rows,
// while group 2 is absent there and is found only by following the base link to the table entry
// rows. Code that looks at the layer rows alone would miss the name.
const ClassDescriptor &LayerDescriptor()
{
    // The base is passed as a function and not as a finished descriptor. This keeps the
    // construction of the two independent, so descriptors can be requested in any order, even the
    // layer before its base.
    static const ClassDescriptor d{"Layer", "Ostrel.Tables.Layer", "LAYER",
                                   DxfSubClass{"AcDbLayerTableRecord", false},
                                   &TableEntryDescriptor, kLayerProperties};
    return d;
}

// Of this record's own four rows, only Alignment and Description can be set through an accessor.
// Code that fills a line type from its descriptor therefore has to add the segments by another way
// than the Segments row.
const ClassDescriptor &LineTypeDescriptor()
{
    // The DXF name is LTYPE, not LINETYPE, and the marker spells Linetype with a small t, unlike
    // the class name. Both are fixed strings of the DXF format, so neither should be changed to
    // match the class.
    static const ClassDescriptor d{"LineType", "Ostrel.Tables.LineType", "LTYPE",
                                   DxfSubClass{"AcDbLinetypeTableRecord", false},
                                   &TableEntryDescriptor, kLineTypeProperties};
    return d;
}

// The flags of a text style come from group 70 of the base rows, while MirrorFlag is a separate
// enum under 71. The two must stay apart: setting one through its row does not touch the other.
const ClassDescriptor &TextStyleDescriptor()
{
    // The record name is plain STYLE, so a lookup by DXF name must not expect the class name
    // TextStyle. The marker does contain TextStyle, which makes the two strings easy to mix up.
    static const ClassDescriptor d{"TextStyle", "Ostrel.Tables.TextStyle", "STYLE",
                                   DxfSubClass{"AcDbTextStyleTableRecord", false},
                                   &TableEntryDescriptor, kTextStyleProperties};
    return d;
}

// The rows of this table run by property name and not by code: the first four codes are 4, 171,
// 170 and 273. Since the style overrides are written in this order, a new property changes their
// output at the place where its row is inserted. Its code must also be unused so far, both in this
// table and in the base rows with 70 and 2, or a lookup by code would become ambiguous.
const ClassDescriptor &DimensionStyleDescriptor()
{
    // Object references here are all by handle: 340 is the text style, 341 to 344 are arrow blocks
    // and 345 to 347 are line types. That differs from a layer, which names its line type in group
    // 6 and uses 347 for its material. The colors differ as well: 176, 177 and 178 each hold a
    // whole color in one group, where a layer spreads its color over three. Only the jogged
    // segment angle in group 50 is marked as an angle.
    static const ClassDescriptor d{"DimensionStyle", "Ostrel.Tables.DimensionStyle", "DIMSTYLE",
                                   DxfSubClass{"AcDbDimStyleTableRecord", false},
                                   &TableEntryDescriptor, kDimensionStyleProperties};
    return d;
}

} // namespace ostrel::document
