// The DXF descriptions of the table entries, in declaration order. Rows without an accessor
// are bound when their class's members exist.
#include "document/dxf_descriptors.h"

namespace ostrel::document {

namespace {

using K = DxfValueKind;
using R = DxfReferenceType;

const PropertyDescriptor kTableEntryProperties[] = {
    {"Flags", K::Enum, {70}, R::None, {}, "StandardFlags"},
    {"Name", K::String, {2}},
};

const PropertyDescriptor kLayerProperties[] = {
    {"Color", K::Color, {62, 420, 430}},
    {"LineType", K::NamedObject, {6}, R::Name, {}, "LineType"},
    {"LineWeight", K::Enum, {370}, R::None, {}, "LineWeightType"},
    {"Material", K::Object, {347}, R::Handle, {}, "Material"},
    {"PlotFlag", K::Bool, {290}},
    {"PlotStyleName", K::UInt64, {390}, R::Unprocess},
};

const PropertyDescriptor kLineTypeProperties[] = {
    {"Alignment", K::Char, {72}},
    {"Description", K::String, {3}},
    {"PatternLength", K::Double, {40}},
    {"Segments", K::Sequence, {73}, R::Count, {}, "Segment"},
};

const PropertyDescriptor kTextStyleProperties[] = {
    {"Height", K::Double, {40}},
    {"Width", K::Double, {41}},
    {"LastHeight", K::Double, {42}},
    {"ObliqueAngle", K::Double, {50}, R::IsAngle},
    {"MirrorFlag", K::Enum, {71}, R::None, {}, "TextMirrorFlag"},
    {"Filename", K::String, {3}},
    {"BigFontFilename", K::String, {4}},
    {"TrueType", K::Enum, {1071}, R::Optional, {}, "FontFlags"},
};

// In the order the style overrides write them.
const PropertyDescriptor kDimensionStyleProperties[] = {
    {"AlternateDimensioningSuffix", K::String, {4}},
    {"AlternateUnitDecimalPlaces", K::Int16, {171}},
    {"AlternateUnitDimensioning", K::Bool, {170}},
    {"AlternateUnitFormat", K::Enum, {273}, R::None, {}, "LinearUnitFormat"},
    {"AlternateUnitRounding", K::Double, {148}},
    {"AlternateUnitScaleFactor", K::Double, {143}},
    {"AlternateUnitToleranceDecimalPlaces", K::Int16, {274}},
    {"AlternateUnitToleranceZeroHandling", K::Enum, {286}, R::None, {}, "ZeroHandling"},
    {"AlternateUnitZeroHandling", K::Enum, {285}, R::None, {}, "ZeroHandling"},
    {"AngularDecimalPlaces", K::Int16, {179}},
    {"AngularUnit", K::Enum, {275}, R::None, {}, "AngularUnitFormat"},
    {"AngularZeroHandling", K::Enum, {79}, R::None, {}, "AngularZeroHandling"},
    {"ArcLengthSymbolPosition", K::Enum, {90}, R::None, {}, "ArcLengthSymbolPosition"},
    {"ArrowBlock", K::NamedObject, {342}, R::Handle, {}, "BlockRecord"},
    {"ArrowSize", K::Double, {41}},
    {"CenterMarkSize", K::Double, {141}},
    {"CursorUpdate", K::Bool, {288}},
    {"DecimalPlaces", K::Int16, {271}},
    {"DecimalSeparator", K::Char, {278}},
    {"DimArrow1", K::NamedObject, {343}, R::Handle, {}, "BlockRecord"},
    {"DimArrow2", K::NamedObject, {344}, R::Handle, {}, "BlockRecord"},
    {"DimensionFit", K::Int16, {287}},
    {"DimensionLineColor", K::Color, {176}},
    {"DimensionLineExtension", K::Double, {46}},
    {"DimensionLineGap", K::Double, {147}},
    {"DimensionLineIncrement", K::Double, {43}},
    {"DimensionLineWeight", K::Enum, {371}, R::None, {}, "LineWeightType"},
    {"DimensionTextArrowFit", K::Enum, {289}, R::None, {}, "TextArrowFitType"},
    {"DimensionUnit", K::Int16, {270}},
    {"ExtensionLineColor", K::Color, {177}},
    {"ExtensionLineExtension", K::Double, {44}},
    {"ExtensionLineOffset", K::Double, {42}},
    {"ExtensionLineWeight", K::Enum, {372}, R::None, {}, "LineWeightType"},
    {"FixedExtensionLineLength", K::Double, {49}},
    {"FractionFormat", K::Enum, {276}, R::None, {}, "FractionFormat"},
    {"GenerateTolerances", K::Bool, {71}},
    {"IsExtensionLineLengthFixed", K::Bool, {290}},
    {"JoggedRadiusDimensionTransverseSegmentAngle", K::Double, {50}, R::IsAngle},
    {"LeaderArrow", K::NamedObject, {341}, R::Handle, {}, "BlockRecord"},
    {"LimitsGeneration", K::Bool, {72}},
    {"LinearScaleFactor", K::Double, {144}},
    {"LinearUnitFormat", K::Enum, {277}, R::None, {}, "LinearUnitFormat"},
    {"LineType", K::NamedObject, {345}, R::Handle, {}, "LineType"},
    {"LineTypeExt1", K::NamedObject, {346}, R::Handle, {}, "LineType"},
    {"LineTypeExt2", K::NamedObject, {347}, R::Handle, {}, "LineType"},
    {"MinusTolerance", K::Double, {48}},
    {"PlusTolerance", K::Double, {47}},
    {"PostFix", K::String, {3}},
    {"Rounding", K::Double, {45}},
    {"ScaleFactor", K::Double, {40}},
    {"SeparateArrowBlocks", K::Bool, {173}},
    {"Style", K::NamedObject, {340}, R::Handle, {}, "TextStyle"},
    {"SuppressFirstDimensionLine", K::Bool, {281}},
    {"SuppressFirstExtensionLine", K::Bool, {75}},
    {"SuppressOutsideExtensions", K::Bool, {175}},
    {"SuppressSecondDimensionLine", K::Bool, {282}},
    {"SuppressSecondExtensionLine", K::Bool, {76}},
    {"TextBackgroundFillMode", K::Enum, {69}, R::None, {}, "DimensionTextBackgroundFillMode"},
    {"TextColor", K::Color, {178}},
    {"TextDirection", K::Enum, {295}, R::None, {}, "TextDirection"},
    {"TextHeight", K::Double, {140}},
    {"TextHorizontalAlignment", K::Enum, {280}, R::None, {}, "DimensionTextHorizontalAlignment"},
    {"TextInsideExtensions", K::Bool, {174}},
    {"TextInsideHorizontal", K::Bool, {73}},
    {"TextMovement", K::Enum, {279}, R::None, {}, "TextMovement"},
    {"TextOutsideExtensions", K::Bool, {172}},
    {"TextOutsideHorizontal", K::Bool, {74}},
    {"TextVerticalAlignment", K::Enum, {77}, R::None, {}, "DimensionTextVerticalAlignment"},
    {"TextVerticalPosition", K::Double, {145}},
    {"TickSize", K::Double, {142}},
    {"ToleranceAlignment", K::Enum, {283}, R::None, {}, "ToleranceAlignment"},
    {"ToleranceDecimalPlaces", K::Int16, {272}},
    {"ToleranceScaleFactor", K::Double, {146}},
    {"ToleranceZeroHandling", K::Enum, {284}, R::None, {}, "ZeroHandling"},
    {"ZeroHandling", K::Enum, {78}, R::None, {}, "ZeroHandling"},
};

} // namespace

const ClassDescriptor &TableEntryDescriptor()
{
    static const ClassDescriptor d{"TableEntry", "Ostrel.Tables.TableEntry", nullptr,
                                   DxfSubClass{"AcDbSymbolTableRecord", true},
                                   &CadObjectDescriptor, kTableEntryProperties};
    return d;
}

const ClassDescriptor &AppIdDescriptor()
{
    static const ClassDescriptor d{"AppId", "Ostrel.Tables.AppId", "APPID",
                                   DxfSubClass{"AcDbRegAppTableRecord", false},
                                   &TableEntryDescriptor, {}};
    return d;
}

const ClassDescriptor &LayerDescriptor()
{
    static const ClassDescriptor d{"Layer", "Ostrel.Tables.Layer", "LAYER",
                                   DxfSubClass{"AcDbLayerTableRecord", false},
                                   &TableEntryDescriptor, kLayerProperties};
    return d;
}

const ClassDescriptor &LineTypeDescriptor()
{
    static const ClassDescriptor d{"LineType", "Ostrel.Tables.LineType", "LTYPE",
                                   DxfSubClass{"AcDbLinetypeTableRecord", false},
                                   &TableEntryDescriptor, kLineTypeProperties};
    return d;
}

const ClassDescriptor &TextStyleDescriptor()
{
    static const ClassDescriptor d{"TextStyle", "Ostrel.Tables.TextStyle", "STYLE",
                                   DxfSubClass{"AcDbTextStyleTableRecord", false},
                                   &TableEntryDescriptor, kTextStyleProperties};
    return d;
}

const ClassDescriptor &DimensionStyleDescriptor()
{
    static const ClassDescriptor d{"DimensionStyle", "Ostrel.Tables.DimensionStyle", "DIMSTYLE",
                                   DxfSubClass{"AcDbDimStyleTableRecord", false},
                                   &TableEntryDescriptor, kDimensionStyleProperties};
    return d;
}

} // namespace ostrel::document
