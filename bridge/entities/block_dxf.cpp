// The DXF descriptions of the block brackets and the viewport, in declaration order.
#include "entities/block.h"
#include "entities/dxf_descriptor_rows.h"
#include "entities/viewport.h"

namespace ostrel::entities {

namespace {

// A row gives the property's name, value kind, group codes, reference kind and accessor, with the
// type's name added for enumerations. One value can span several codes: a base point of (1, 2, 3)
// pairs 10 with 1, 20 with 2 and 30 with 3. Name goes through Block::Name and Block::SetName, so
// for an owned block it reads and renames the record. XRefPath and Comments are optional strings,
// which keeps an absent value distinct from an empty one.
const PropertyDescriptor kBlockProperties[] = {
    {"Name", K::String, {2, 3}, R::None, Accessor<&Block::Name, &Block::SetName>()},
    {"BasePoint", K::XYZ, {10, 20, 30}, R::None,
     Accessor<&Block::BasePoint, &Block::SetBasePoint>()},
    {"Flags", K::Enum, {70}, R::None, Accessor<&Block::Flags, &Block::SetFlags>(),
     "BlockTypeFlags"},
    {"IsUnloaded", K::Bool, {71}, R::None,
     Accessor<&Block::IsUnloaded, &Block::SetIsUnloaded>()},
    {"XRefPath", K::String, {1}, R::None, Accessor<&Block::XRefPath, &Block::SetXRefPath>()},
    {"Comments", K::String, {4}, R::None, Accessor<&Block::Comments, &Block::SetComments>()},
};

using V = Viewport;

// No code is used by two rows here, but codes do repeat between tables: 71 is IsUnloaded for a
// block and UcsPerViewport here, so a code has meaning only together with its subclass marker. Id
// has a getter and no setter, so it can't be assigned through its row. The two angles are flagged
// IsAngle, and Boundary and VisualStyle are flagged as handles and name the type they refer to.
// AmbientLightColor is one colour value listed under three codes.
const PropertyDescriptor kViewportProperties[] = {
    {"Center", K::XYZ, {10, 20, 30}, R::None, Accessor<&V::Center, &V::SetCenter>()},
    {"Width", K::Double, {40}, R::None, Accessor<&V::Width, &V::SetWidth>()},
    {"Height", K::Double, {41}, R::None, Accessor<&V::Height, &V::SetHeight>()},
    {"Id", K::Int16, {69}, R::None, Accessor<&V::Id>()},
    {"ActiveStatus", K::Int16, {68}, R::None,
     Accessor<&V::ActiveStatus, &V::SetActiveStatus>()},
    {"ViewCenter", K::XY, {12, 22}, R::None, Accessor<&V::ViewCenter, &V::SetViewCenter>()},
    {"SnapBase", K::XY, {13, 23}, R::None, Accessor<&V::SnapBase, &V::SetSnapBase>()},
    {"SnapSpacing", K::XY, {14, 24}, R::None, Accessor<&V::SnapSpacing, &V::SetSnapSpacing>()},
    {"GridSpacing", K::XY, {15, 25}, R::None, Accessor<&V::GridSpacing, &V::SetGridSpacing>()},
    {"ViewDirection", K::XYZ, {16, 26, 36}, R::None,
     Accessor<&V::ViewDirection, &V::SetViewDirection>()},
    {"ViewTarget", K::XYZ, {17, 27, 37}, R::None,
     Accessor<&V::ViewTarget, &V::SetViewTarget>()},
    {"LensLength", K::Double, {42}, R::None, Accessor<&V::LensLength, &V::SetLensLength>()},
    {"FrontClipPlane", K::Double, {43}, R::None,
     Accessor<&V::FrontClipPlane, &V::SetFrontClipPlane>()},
    {"BackClipPlane", K::Double, {44}, R::None,
     Accessor<&V::BackClipPlane, &V::SetBackClipPlane>()},
    {"ViewHeight", K::Double, {45}, R::None, Accessor<&V::ViewHeight, &V::SetViewHeight>()},
    {"SnapAngle", K::Double, {50}, R::IsAngle, Accessor<&V::SnapAngle, &V::SetSnapAngle>()},
    {"TwistAngle", K::Double, {51}, R::IsAngle, Accessor<&V::TwistAngle, &V::SetTwistAngle>()},
    {"CircleZoomPercent", K::Int16, {72}, R::None,
     Accessor<&V::CircleZoomPercent, &V::SetCircleZoomPercent>()},
    {"Status", K::Enum, {90}, R::None, Accessor<&V::Status, &V::SetStatus>(),
     "ViewportStatusFlags"},
    {"Boundary", K::Object, {340}, R::Handle, Accessor<&V::Boundary, &V::SetBoundary>(),
     "Entity"},
    {"StyleSheetName", K::String, {1}, R::None,
     Accessor<&V::StyleSheetName, &V::SetStyleSheetName>()},
    {"RenderMode", K::Enum, {281}, R::None, Accessor<&V::GetRenderMode, &V::SetRenderMode>(),
     "RenderMode"},
    {"UcsPerViewport", K::Bool, {71}, R::None,
     Accessor<&V::UcsPerViewport, &V::SetUcsPerViewport>()},
    {"DisplayUcsIcon", K::Bool, {74}, R::None,
     Accessor<&V::DisplayUcsIcon, &V::SetDisplayUcsIcon>()},
    {"UcsOrigin", K::XYZ, {110, 120, 130}, R::None,
     Accessor<&V::UcsOrigin, &V::SetUcsOrigin>()},
    {"UcsXAxis", K::XYZ, {111, 121, 131}, R::None, Accessor<&V::UcsXAxis, &V::SetUcsXAxis>()},
    {"UcsYAxis", K::XYZ, {112, 122, 132}, R::None, Accessor<&V::UcsYAxis, &V::SetUcsYAxis>()},
    {"UcsOrthographicType", K::Enum, {79}, R::None,
     Accessor<&V::UcsOrthographicType, &V::SetUcsOrthographicType>(), "OrthographicType"},
    {"Elevation", K::Double, {146}, R::None, Accessor<&V::Elevation, &V::SetElevation>()},
    {"ShadePlotMode", K::Enum, {170}, R::None,
     Accessor<&V::GetShadePlotMode, &V::SetShadePlotMode>(), "ShadePlotMode"},
    {"MajorGridLineFrequency", K::Int16, {61}, R::None,
     Accessor<&V::MajorGridLineFrequency, &V::SetMajorGridLineFrequency>()},
    {"VisualStyle", K::Object, {348}, R::Handle,
     Accessor<&V::GetVisualStyle, &V::SetVisualStyle>(), "VisualStyle"},
    {"UseDefaultLighting", K::Bool, {292}, R::None,
     Accessor<&V::UseDefaultLighting, &V::SetUseDefaultLighting>()},
    {"DefaultLightingType", K::Enum, {282}, R::None,
     Accessor<&V::DefaultLightingType, &V::SetDefaultLightingType>(), "LightingType"},
    {"Brightness", K::Double, {141}, R::None, Accessor<&V::Brightness, &V::SetBrightness>()},
    {"Contrast", K::Double, {142}, R::None, Accessor<&V::Contrast, &V::SetContrast>()},
    {"AmbientLightColor", K::Color, {63, 421, 431}, R::None,
     Accessor<&V::AmbientLightColor, &V::SetAmbientLightColor>()},
};

} // namespace

// The descriptor is a local static: it is built on the first call, with initialization that C++
// makes thread-safe, and later calls return the same object. Callers may therefore keep the
// reference or compare addresses.
const ClassDescriptor &Block::DxfDescriptor()
{
    // The qualified name, object name and marker repeat the strings returned by QualifiedName(),
    // ObjectName() and SubclassMarker() in the class. Nothing ties the two sets together, so a
    // change to one has to be made in the other.
    static const ClassDescriptor d{"Block", "Ostrel.Entities.Block", "BLOCK",
                                   DxfSubClass{"AcDbBlockBegin", false}, &EntityDescriptor,
                                   kBlockProperties};
    return d;
}

const ClassDescriptor &BlockEnd::DxfDescriptor()
{
    // The empty last argument means ENDBLK has no rows of its own; it still has its own marker and
    // its link to the common entity description.
    static const ClassDescriptor d{"BlockEnd", "Ostrel.Entities.BlockEnd", "ENDBLK",
                                   DxfSubClass{"AcDbBlockEnd", false}, &EntityDescriptor, {}};
    return d;
}

const ClassDescriptor &Viewport::DxfDescriptor()
{
    // The rows are attached to the AcDbViewport marker, with the common entity description as
    // parent, so properties shared by all entities don't belong in the viewport table.
    static const ClassDescriptor d{"Viewport", "Ostrel.Entities.Viewport", "VIEWPORT",
                                   DxfSubClass{"AcDbViewport", false}, &EntityDescriptor,
                                   kViewportProperties};
    return d;
}

} // namespace ostrel::entities
