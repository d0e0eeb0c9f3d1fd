// The DXF descriptions of the UCS, view and viewport records, in declaration order, bound to
// the records' members.
#include "document/dxf_descriptors.h"
#include "document/tables.h"

namespace ostrel::document {

namespace {

using K = DxfValueKind;
using R = DxfReferenceType;

// Each row ties a property name and value kind to its group codes, its reference type and a getter
// and setter pair. DXF spreads a point over one code per coordinate, each 10 above the one before,
// so Origin takes 10, 20 and 30. Enum rows end with the name of their enumeration, and here two
// rows, 71 and 79, use the same one. The getter of OrthographicType has the Get prefix because the
// property shares its name with the type. Rows ascend by their first code, so a new row has to be
// placed by its code.
const PropertyDescriptor kUcsProperties[] = {
    {"Origin", K::XYZ, {10, 20, 30}, R::None, Accessor<&UCS::Origin, &UCS::SetOrigin>()},
    {"XAxis", K::XYZ, {11, 21, 31}, R::None, Accessor<&UCS::XAxis, &UCS::SetXAxis>()},
    {"YAxis", K::XYZ, {12, 22, 32}, R::None, Accessor<&UCS::YAxis, &UCS::SetYAxis>()},
    {"OrthographicType", K::Enum, {71}, R::None,
     Accessor<&UCS::GetOrthographicType, &UCS::SetOrthographicType>(), "OrthographicType"},
    {"OrthographicViewType", K::Enum, {79}, R::None,
     Accessor<&UCS::OrthographicViewType, &UCS::SetOrthographicViewType>(), "OrthographicType"},
    {"Elevation", K::Double, {146}, R::None, Accessor<&UCS::Elevation, &UCS::SetElevation>()},
};

// Group codes have meaning only within one record type: 71 is the view mode here but the
// orthographic type in the UCS table, so rows cannot be moved between tables unchanged. Center is
// two-dimensional and takes 10 and 20 without a 30. Angle is held in radians while DXF group 50
// carries degrees, which is why its row is marked R::IsAngle. VisualStyle is another object, so
// group 348 holds its handle and not the object's data. The row order is also the order of the
// properties in View, and the two lists are best changed together.
const PropertyDescriptor kViewProperties[] = {
    {"Center", K::XY, {10, 20}, R::None, Accessor<&View::Center, &View::SetCenter>()},
    {"Direction", K::XYZ, {11, 21, 31}, R::None,
     Accessor<&View::Direction, &View::SetDirection>()},
    {"Target", K::XYZ, {12, 22, 32}, R::None, Accessor<&View::Target, &View::SetTarget>()},
    {"Height", K::Double, {40}, R::None, Accessor<&View::Height, &View::SetHeight>()},
    {"Width", K::Double, {41}, R::None, Accessor<&View::Width, &View::SetWidth>()},
    {"LensLength", K::Double, {42}, R::None, Accessor<&View::LensLength, &View::SetLensLength>()},
    {"FrontClipping", K::Double, {43}, R::None,
     Accessor<&View::FrontClipping, &View::SetFrontClipping>()},
    {"BackClipping", K::Double, {44}, R::None,
     Accessor<&View::BackClipping, &View::SetBackClipping>()},
    {"Angle", K::Double, {50}, R::IsAngle, Accessor<&View::Angle, &View::SetAngle>()},
    {"ViewMode", K::Enum, {71}, R::None, Accessor<&View::ViewMode, &View::SetViewMode>(),
     "ViewModeType"},
    {"IsUcsAssociated", K::Bool, {72}, R::None,
     Accessor<&View::IsUcsAssociated, &View::SetIsUcsAssociated>()},
    {"IsPlottable", K::Bool, {73}, R::None,
     Accessor<&View::IsPlottable, &View::SetIsPlottable>()},
    {"UcsOrthographicType", K::Enum, {79}, R::None,
     Accessor<&View::UcsOrthographicType, &View::SetUcsOrthographicType>(), "OrthographicType"},
    {"UcsOrigin", K::XYZ, {110, 120, 130}, R::None,
     Accessor<&View::UcsOrigin, &View::SetUcsOrigin>()},
    {"UcsXAxis", K::XYZ, {111, 121, 131}, R::None,
     Accessor<&View::UcsXAxis, &View::SetUcsXAxis>()},
    {"UcsYAxis", K::XYZ, {112, 122, 132}, R::None,
     Accessor<&View::UcsYAxis, &View::SetUcsYAxis>()},
    {"UcsElevation", K::Double, {146}, R::None,
     Accessor<&View::UcsElevation, &View::SetUcsElevation>()},
    {"RenderMode", K::Enum, {281}, R::None,
     Accessor<&View::GetRenderMode, &View::SetRenderMode>(), "RenderMode"},
    {"VisualStyle", K::Object, {348}, R::Handle,
     Accessor<&View::VisualStyle, &View::SetVisualStyle>(), "VisualStyle"},
};

using V = VPort;
// AmbientColor is one property over three codes with different value types: 63 is a 16-bit
// integer, 421 a 32-bit integer and 431 a string. The two angles, 50 and 51, are marked R::IsAngle
// because the members hold radians. NamedUcs and BaseUcs refer to UCS records by handle under
// separate codes, 345 and 346. VisualStyle also carries R::Optional, which the same row of the
// view table does not. The string "UscIconType" repeats the spelling of the enumeration, so
// renaming one means renaming the other.
const PropertyDescriptor kVPortProperties[] = {
    {"BottomLeft", K::XY, {10, 20}, R::None, Accessor<&V::BottomLeft, &V::SetBottomLeft>()},
    {"TopRight", K::XY, {11, 21}, R::None, Accessor<&V::TopRight, &V::SetTopRight>()},
    {"Center", K::XY, {12, 22}, R::None, Accessor<&V::Center, &V::SetCenter>()},
    {"SnapBasePoint", K::XY, {13, 23}, R::None,
     Accessor<&V::SnapBasePoint, &V::SetSnapBasePoint>()},
    {"SnapSpacing", K::XY, {14, 24}, R::None, Accessor<&V::SnapSpacing, &V::SetSnapSpacing>()},
    {"GridSpacing", K::XY, {15, 25}, R::None, Accessor<&V::GridSpacing, &V::SetGridSpacing>()},
    {"Direction", K::XYZ, {16, 26, 36}, R::None, Accessor<&V::Direction, &V::SetDirection>()},
    {"Target", K::XYZ, {17, 27, 37}, R::None, Accessor<&V::Target, &V::SetTarget>()},
    {"ViewHeight", K::Double, {40}, R::None, Accessor<&V::ViewHeight, &V::SetViewHeight>()},
    {"AspectRatio", K::Double, {41}, R::None, Accessor<&V::AspectRatio, &V::SetAspectRatio>()},
    {"LensLength", K::Double, {42}, R::None, Accessor<&V::LensLength, &V::SetLensLength>()},
    {"FrontClippingPlane", K::Double, {43}, R::None,
     Accessor<&V::FrontClippingPlane, &V::SetFrontClippingPlane>()},
    {"BackClippingPlane", K::Double, {44}, R::None,
     Accessor<&V::BackClippingPlane, &V::SetBackClippingPlane>()},
    {"SnapRotation", K::Double, {50}, R::IsAngle,
     Accessor<&V::SnapRotation, &V::SetSnapRotation>()},
    {"TwistAngle", K::Double, {51}, R::IsAngle, Accessor<&V::TwistAngle, &V::SetTwistAngle>()},
    {"GridFlags", K::Enum, {60}, R::None, Accessor<&V::GetGridFlags, &V::SetGridFlags>(),
     "GridFlags"},
    {"MinorGridLinesPerMajorGridLine", K::Int16, {61}, R::None,
     Accessor<&V::MinorGridLinesPerMajorGridLine, &V::SetMinorGridLinesPerMajorGridLine>()},
    {"AmbientColor", K::Color, {63, 421, 431}, R::None,
     Accessor<&V::AmbientColor, &V::SetAmbientColor>()},
    {"ViewMode", K::Enum, {71}, R::None, Accessor<&V::ViewMode, &V::SetViewMode>(),
     "ViewModeType"},
    {"CircleZoomPercent", K::Int16, {72}, R::None,
     Accessor<&V::CircleZoomPercent, &V::SetCircleZoomPercent>()},
    {"UcsIconDisplay", K::Enum, {74}, R::None,
     Accessor<&V::UcsIconDisplay, &V::SetUcsIconDisplay>(), "UscIconType"},
    {"SnapOn", K::Bool, {75}, R::None, Accessor<&V::SnapOn, &V::SetSnapOn>()},
    {"ShowGrid", K::Bool, {76}, R::None, Accessor<&V::ShowGrid, &V::SetShowGrid>()},
    {"IsometricSnap", K::Bool, {77}, R::None,
     Accessor<&V::IsometricSnap, &V::SetIsometricSnap>()},
    {"SnapIsoPair", K::Int16, {78}, R::None, Accessor<&V::SnapIsoPair, &V::SetSnapIsoPair>()},
    {"OrthographicType", K::Enum, {79}, R::None,
     Accessor<&V::GetOrthographicType, &V::SetOrthographicType>(), "OrthographicType"},
    {"Origin", K::XYZ, {110, 120, 130}, R::None, Accessor<&V::Origin, &V::SetOrigin>()},
    {"XAxis", K::XYZ, {111, 121, 131}, R::None, Accessor<&V::XAxis, &V::SetXAxis>()},
    {"YAxis", K::XYZ, {112, 122, 132}, R::None, Accessor<&V::YAxis, &V::SetYAxis>()},
    {"Brightness", K::Double, {141}, R::None, Accessor<&V::Brightness, &V::SetBrightness>()},
    {"Contrast", K::Double, {142}, R::None, Accessor<&V::Contrast, &V::SetContrast>()},
    {"Elevation", K::Double, {146}, R::None, Accessor<&V::Elevation, &V::SetElevation>()},
    {"RenderMode", K::Enum, {281}, R::None, Accessor<&V::GetRenderMode, &V::SetRenderMode>(),
     "RenderMode"},
    {"DefaultLighting", K::Enum, {282}, R::None,
     Accessor<&V::DefaultLighting, &V::SetDefaultLighting>(), "DefaultLightingType"},
    {"UseDefaultLighting", K::Bool, {292}, R::None,
     Accessor<&V::UseDefaultLighting, &V::SetUseDefaultLighting>()},
    {"NamedUcs", K::NamedObject, {345}, R::Handle, Accessor<&V::NamedUcs, &V::SetNamedUcs>(),
     "UCS"},
    {"BaseUcs", K::NamedObject, {346}, R::Handle, Accessor<&V::BaseUcs, &V::SetBaseUcs>(),
     "UCS"},
    {"VisualStyle", K::Object, {348}, R::Handle | R::Optional,
     Accessor<&V::VisualStyle, &V::SetVisualStyle>(), "VisualStyle"},
};

} // namespace

// The three functions below follow one pattern: a descriptor is built on the first call, once even
// when threads race for it, and later calls return a reference to the same object. Callers may
// keep that reference for the rest of the program.
const ClassDescriptor &UCSDescriptor()
{
    // The link to TableEntryDescriptor brings in what the records share as table entries, so the
    // property table lists only what UCS adds.
    static const ClassDescriptor d{"UCS", "Ostrel.Tables.UCS", "UCS",
                                   DxfSubClass{"AcDbUCSTableRecord", false},
                                   &TableEntryDescriptor, kUcsProperties};
    return d;
}

const ClassDescriptor &ViewDescriptor()
{
    // The strings repeat what View returns from QualifiedName(), ObjectName() and
    // SubclassMarker(). A change to one of them belongs in both places.
    static const ClassDescriptor d{"View", "Ostrel.Tables.View", "VIEW",
                                   DxfSubClass{"AcDbViewTableRecord", false},
                                   &TableEntryDescriptor, kViewProperties};
    return d;
}

const ClassDescriptor &VPortDescriptor()
{
    // The DXF name is the short "VPORT", but the subclass marker spells out "Viewport". Both agree
    // with the strings VPort returns, and neither can be derived from the other.
    static const ClassDescriptor d{"VPort", "Ostrel.Tables.VPort", "VPORT",
                                   DxfSubClass{"AcDbViewportTableRecord", false},
                                   &TableEntryDescriptor, kVPortProperties};
    return d;
}

} // namespace ostrel::document
