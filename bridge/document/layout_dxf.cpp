// The DXF descriptions of block records, plot settings and layouts, in declaration order.
#include "document/block_record.h"
#include "document/dxf_descriptors.h"
#include "document/layout.h"
#include "entities/viewport.h"

namespace ostrel::document {

namespace {

using K = DxfValueKind;
using R = DxfReferenceType;
using P = PlotSettings;
using L = Layout;

// Each row gives the property name, the value kind, its DXF group codes, how a reference is
// treated, and the getter and setter pair; object and enum rows also name their type. The Layout
// row (340) and the AssociatedBlock row of the layout table (330) describe the two directions of
// one link, so a change to either side has to keep the other in mind. The remaining rows are
// marked Optional.
const PropertyDescriptor kBlockRecordProperties[] = {
    {"Layout", K::Object, {340}, R::Handle,
     Accessor<&BlockRecord::GetLayout, &BlockRecord::SetLayout>(), "Layout"},
    {"IsExplodable", K::Bool, {280}, R::Optional,
     Accessor<&BlockRecord::IsExplodable, &BlockRecord::SetIsExplodable>()},
    {"CanScale", K::Bool, {281}, R::Optional,
     Accessor<&BlockRecord::CanScale, &BlockRecord::SetCanScale>()},
    {"Preview", K::Bytes, {310}, R::Optional,
     Accessor<&BlockRecord::Preview, &BlockRecord::SetPreview>()},
};

// One row may cover several group codes: the unprintable margin is a single value spread over 40
// to 43, so its getter and setter handle all four sides together. The codes jump from 49 to 140
// within the run of doubles because both ranges hold floating-point values in DXF. Code 146 is
// absent here and serves as the elevation in the layout table. ShadePlotIDHandle is kept as a
// plain 64-bit number, not as an object, and its row is marked Ignored.
const PropertyDescriptor kPlotSettingsProperties[] = {
    {"PageName", K::String, {1}, R::None, Accessor<&P::PageName, &P::SetPageName>()},
    {"SystemPrinterName", K::String, {2}, R::None,
     Accessor<&P::SystemPrinterName, &P::SetSystemPrinterName>()},
    {"PaperSize", K::String, {4}, R::None, Accessor<&P::PaperSize, &P::SetPaperSize>()},
    {"PlotViewName", K::String, {6}, R::None,
     Accessor<&P::PlotViewName, &P::SetPlotViewName>()},
    {"StyleSheet", K::String, {7}, R::None, Accessor<&P::StyleSheet, &P::SetStyleSheet>()},
    {"UnprintableMargin", K::PaperMargin, {40, 41, 42, 43}, R::None,
     Accessor<&P::UnprintableMargin, &P::SetUnprintableMargin>()},
    {"PaperWidth", K::Double, {44}, R::None, Accessor<&P::PaperWidth, &P::SetPaperWidth>()},
    {"PaperHeight", K::Double, {45}, R::None, Accessor<&P::PaperHeight, &P::SetPaperHeight>()},
    {"PlotOriginX", K::Double, {46}, R::None, Accessor<&P::PlotOriginX, &P::SetPlotOriginX>()},
    {"PlotOriginY", K::Double, {47}, R::None, Accessor<&P::PlotOriginY, &P::SetPlotOriginY>()},
    {"WindowLowerLeftX", K::Double, {48}, R::None,
     Accessor<&P::WindowLowerLeftX, &P::SetWindowLowerLeftX>()},
    {"WindowLowerLeftY", K::Double, {49}, R::None,
     Accessor<&P::WindowLowerLeftY, &P::SetWindowLowerLeftY>()},
    {"WindowUpperLeftX", K::Double, {140}, R::None,
     Accessor<&P::WindowUpperLeftX, &P::SetWindowUpperLeftX>()},
    {"WindowUpperLeftY", K::Double, {141}, R::None,
     Accessor<&P::WindowUpperLeftY, &P::SetWindowUpperLeftY>()},
    {"NumeratorScale", K::Double, {142}, R::None,
     Accessor<&P::NumeratorScale, &P::SetNumeratorScale>()},
    {"DenominatorScale", K::Double, {143}, R::None,
     Accessor<&P::DenominatorScale, &P::SetDenominatorScale>()},
    {"StandardScale", K::Double, {147}, R::None,
     Accessor<&P::StandardScale, &P::SetStandardScale>()},
    {"PaperImageOriginX", K::Double, {148}, R::None,
     Accessor<&P::PaperImageOriginX, &P::SetPaperImageOriginX>()},
    {"PaperImageOriginY", K::Double, {149}, R::None,
     Accessor<&P::PaperImageOriginY, &P::SetPaperImageOriginY>()},
    {"Flags", K::Enum, {70}, R::None, Accessor<&P::Flags, &P::SetFlags>(), "PlotFlags"},
    {"PaperUnits", K::Enum, {72}, R::None, Accessor<&P::PaperUnits, &P::SetPaperUnits>(),
     "PlotPaperUnits"},
    {"PaperRotation", K::Enum, {73}, R::None,
     Accessor<&P::PaperRotation, &P::SetPaperRotation>(), "PlotRotation"},
    {"PlotType", K::Enum, {74}, R::None, Accessor<&P::GetPlotType, &P::SetPlotType>(),
     "PlotType"},
    {"ScaledFit", K::Enum, {75}, R::None, Accessor<&P::ScaledFit, &P::SetScaledFit>(),
     "ScaledType"},
    {"ShadePlotMode", K::Enum, {76}, R::None,
     Accessor<&P::GetShadePlotMode, &P::SetShadePlotMode>(), "ShadePlotMode"},
    {"ShadePlotResolutionMode", K::Enum, {77}, R::None,
     Accessor<&P::GetShadePlotResolutionMode, &P::SetShadePlotResolutionMode>(),
     "ShadePlotResolutionMode"},
    {"ShadePlotDPI", K::Int16, {78}, R::None,
     Accessor<&P::ShadePlotDPI, &P::SetShadePlotDPI>()},
    {"ShadePlotIDHandle", K::UInt64, {333}, R::Ignored,
     Accessor<&P::ShadePlotIDHandle, &P::SetShadePlotIDHandle>()},
};

// Codes 1, 70 and 76 occur in the plot-settings table too, with other meanings: 1 is PageName
// there and Name here, 70 is Flags there and LayoutFlags here, 76 is ShadePlotMode there and
// UcsOrthographicType here. Only the subclass a value stands under tells them apart, so the two
// tables must not be merged. Points take one code per coordinate, each ten above the last: the
// insertion base point has x in 12, y in 22 and z in 32, while the limits are flat and stop at y.
// The AssociatedBlock setter throws on null.
const PropertyDescriptor kLayoutProperties[] = {
    {"Name", K::String, {1}, R::None, Accessor<&L::Name, &L::SetName>()},
    {"LayoutFlags", K::Enum, {70}, R::None, Accessor<&L::GetLayoutFlags, &L::SetLayoutFlags>(),
     "LayoutFlags"},
    {"TabOrder", K::Int32, {71}, R::None, Accessor<&L::TabOrder, &L::SetTabOrder>()},
    {"MinLimits", K::XY, {10, 20}, R::None, Accessor<&L::MinLimits, &L::SetMinLimits>()},
    {"MaxLimits", K::XY, {11, 21}, R::None, Accessor<&L::MaxLimits, &L::SetMaxLimits>()},
    {"InsertionBasePoint", K::XYZ, {12, 22, 32}, R::None,
     Accessor<&L::InsertionBasePoint, &L::SetInsertionBasePoint>()},
    {"Origin", K::XYZ, {13, 23, 33}, R::None, Accessor<&L::Origin, &L::SetOrigin>()},
    {"MinExtents", K::XYZ, {14, 24, 34}, R::None,
     Accessor<&L::MinExtents, &L::SetMinExtents>()},
    {"MaxExtents", K::XYZ, {15, 25, 35}, R::None,
     Accessor<&L::MaxExtents, &L::SetMaxExtents>()},
    {"XAxis", K::XYZ, {16, 26, 36}, R::None, Accessor<&L::XAxis, &L::SetXAxis>()},
    {"YAxis", K::XYZ, {17, 27, 37}, R::None, Accessor<&L::YAxis, &L::SetYAxis>()},
    {"UcsOrthographicType", K::Enum, {76}, R::None,
     Accessor<&L::UcsOrthographicType, &L::SetUcsOrthographicType>(), "OrthographicType"},
    {"Elevation", K::Double, {146}, R::None, Accessor<&L::Elevation, &L::SetElevation>()},
    {"AssociatedBlock", K::NamedObject, {330}, R::Handle,
     Accessor<&L::AssociatedBlock, &L::SetAssociatedBlock>(), "BlockRecord"},
    {"LastActiveViewport", K::Object, {331}, R::Handle,
     Accessor<&L::LastActiveViewport, &L::SetLastActiveViewport>(), "Viewport"},
    {"UCS", K::NamedObject, {345}, R::Handle, Accessor<&L::GetUCS, &L::SetUCS>(), "UCS"},
    {"BaseUCS", K::NamedObject, {346}, R::Handle, Accessor<&L::BaseUCS, &L::SetBaseUCS>(),
     "UCS"},
};

} // namespace

// The descriptor is a function-local static, built once on the first call, and each later call
// returns the same object. The base description is passed as a function, not as a finished object,
// so no descriptor depends on another having been initialised first.
const ClassDescriptor &BlockRecord::DxfDescriptor()
{
    static const ClassDescriptor d{"BlockRecord", "Ostrel.Tables.BlockRecord", "BLOCK_RECORD",
                                   DxfSubClass{"AcDbBlockTableRecord", false},
                                   &TableEntryDescriptor, kBlockRecordProperties};
    return d;
}

// Serves twice: as the description of a stand-alone PLOTSETTINGS object and as the base of the
// layout description below. A row added to its table therefore reaches layouts as well.
const ClassDescriptor &PlotSettings::DxfDescriptor()
{
    static const ClassDescriptor d{"PlotSettings", "Ostrel.Objects.PlotSettings",
                                   "PLOTSETTINGS", DxfSubClass{"AcDbPlotSettings", false},
                                   &NonGraphicalObjectDescriptor, kPlotSettingsProperties};
    return d;
}

// Forms a chain from the layout through the plot settings to the non-graphical object. The
// qualified name, object name and marker repeat the strings returned by QualifiedName, ObjectName
// and SubclassMarker in the class, so they have to be changed together.
const ClassDescriptor &Layout::DxfDescriptor()
{
    static const ClassDescriptor d{"Layout", "Ostrel.Objects.Layout", "LAYOUT",
                                   DxfSubClass{"AcDbLayout", false}, &PlotSettings::DxfDescriptor,
                                   kLayoutProperties};
    return d;
}

} // namespace ostrel::document
