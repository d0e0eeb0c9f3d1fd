// Viewport configurations of model space ("*Active" is the current one), and the viewport
// entity headers of old DWG files.
#pragma once

#include "document/color.h"
#include "document/table_entry.h"
#include "document/ucs.h"
#include "document/view.h"
#include "math/vector.h"

namespace ostrel::document {

// The values can be read as two bits: 1 shows the icon and 2 places it at the origin. OnOrigin is
// 1 + 2 = 3, and OffOrigin is 2, a hidden icon that keeps its origin setting.
enum class UscIconType : int16_t {
    Off = 0,
    OnLower = 1,
    OffOrigin = 2,
    OnOrigin = 3,
};

// Bit set.
enum class GridFlags : int16_t {
    // Beyond _2 the number in a name is not its value: _3 is 4 and _4 is 8. The value 3, which
    // VPort has as its default, is therefore _1 and _2 together and not _3.
    _0 = 0,
    _1 = 1,
    _2 = 2,
    _3 = 4,
    _4 = 8,
};

enum class DefaultLightingType : int16_t {
    OneDistantLight = 0,
    TwoDistantLights = 1,
};

// Unlike View, whose direction and sizes start at zero, a new record already describes a usable
// view: it looks down the Z axis at the origin with height 10 and lens length 50, and its UCS axes
// are the world X and Y axes.
class VPort : public TableEntry {
public:
    // The default constructor does not apply this name; Default() does, by passing it to the named
    // constructor.
    static constexpr const char *DefaultName = "*Active";

    VPort() = default;
    explicit VPort(const std::string &name) : TableEntry(name, "VPort") {}

    // A new record "*Active".
    static std::shared_ptr<VPort> Default() { return std::make_shared<VPort>(DefaultName); }

    std::string ObjectName() const override { return "VPORT"; }
    ObjectType GetObjectType() const override { return ObjectType::VPORT; }
    std::string SubclassMarker() const override { return "AcDbViewportTableRecord"; }
    std::string QualifiedName() const override { return "Ostrel.Tables.VPort"; }
    // A detached copy with clones of the UCS records; the visual style is shared.
    std::shared_ptr<CadObject> Clone() const override
    {
        // Copies every member first, so the copy shares its UCS records and visual style with the
        // original until the next two steps replace the UCS pointers. The constructor is
        // protected, hence new and not std::make_shared.
        std::shared_ptr<VPort> copy(new VPort(*this));
        if (NamedUcs_) copy->NamedUcs_ = CloneTyped(*NamedUcs_);
        // Each reference is cloned on its own. If NamedUcs and BaseUcs point to one record, the
        // copy ends up with two separate records.
        if (BaseUcs_) copy->BaseUcs_ = CloneTyped(*BaseUcs_);
        return copy;
    }

protected:
    VPort(const VPort &other) = default;

    // The corners (0, 0) and (1, 1) are fractions of the drawing area, so a new viewport fills it.
    // GridFlags, OrthographicType and RenderMode share their names with their types and so have
    // getters with a Get prefix.
    OSTREL_PLAIN_PROPERTY(math::XY, BottomLeft, (math::XY{0, 0}))
    OSTREL_PLAIN_PROPERTY(math::XY, TopRight, (math::XY{1, 1}))
    OSTREL_PLAIN_PROPERTY(math::XY, Center, (math::XY{0, 0}))
    OSTREL_PLAIN_PROPERTY(math::XY, SnapBasePoint, (math::XY{0, 0}))
    OSTREL_PLAIN_PROPERTY(math::XY, SnapSpacing, (math::XY{0.5, 0.5}))
    OSTREL_PLAIN_PROPERTY(math::XY, GridSpacing, (math::XY{10, 10}))
    OSTREL_PLAIN_PROPERTY(math::XYZ, Direction, (math::XYZ{0, 0, 1}))
    OSTREL_PLAIN_PROPERTY(math::XYZ, Target, (math::XYZ{0, 0, 0}))
    OSTREL_PLAIN_PROPERTY(double, ViewHeight, 10.0)
    OSTREL_PLAIN_PROPERTY(double, AspectRatio, 1.0)
    OSTREL_PLAIN_PROPERTY(double, LensLength, 50.0)
    OSTREL_PLAIN_PROPERTY(double, FrontClippingPlane, 0.0)
    OSTREL_PLAIN_PROPERTY(double, BackClippingPlane, 0.0)
    // Radians.
    OSTREL_PLAIN_PROPERTY(double, SnapRotation, 0.0)
    // Radians.
    OSTREL_PLAIN_PROPERTY(double, TwistAngle, 0.0)
    OSTREL_GET_PROPERTY(document::GridFlags, GridFlags, static_cast<document::GridFlags>(3))
    OSTREL_PLAIN_PROPERTY(int16_t, MinorGridLinesPerMajorGridLine, 5)
    OSTREL_PLAIN_PROPERTY(Color, AmbientColor, Color(int16_t(250)))
    OSTREL_PLAIN_PROPERTY(ViewModeType, ViewMode, ViewModeType::FrontClippingZ)
    OSTREL_PLAIN_PROPERTY(int16_t, CircleZoomPercent, 1000)
    OSTREL_PLAIN_PROPERTY(UscIconType, UcsIconDisplay, UscIconType::OnOrigin)
    OSTREL_PLAIN_PROPERTY(bool, SnapOn, false)
    OSTREL_PLAIN_PROPERTY(bool, ShowGrid, true)
    OSTREL_PLAIN_PROPERTY(bool, IsometricSnap, false)
    OSTREL_PLAIN_PROPERTY(int16_t, SnapIsoPair, 0)
    OSTREL_GET_PROPERTY(document::OrthographicType, OrthographicType,
                        document::OrthographicType::None)
    OSTREL_PLAIN_PROPERTY(math::XYZ, Origin, (math::XYZ{0, 0, 0}))
    OSTREL_PLAIN_PROPERTY(math::XYZ, XAxis, (math::XYZ{1, 0, 0}))
    OSTREL_PLAIN_PROPERTY(math::XYZ, YAxis, (math::XYZ{0, 1, 0}))
    OSTREL_PLAIN_PROPERTY(double, Brightness, 0.0)
    OSTREL_PLAIN_PROPERTY(double, Contrast, 0.0)
    OSTREL_PLAIN_PROPERTY(double, Elevation, 0.0)
    OSTREL_GET_PROPERTY(document::RenderMode, RenderMode, document::RenderMode::Optimized2D)
    OSTREL_PLAIN_PROPERTY(DefaultLightingType, DefaultLighting,
                          DefaultLightingType::TwoDistantLights)
    OSTREL_PLAIN_PROPERTY(bool, UseDefaultLighting, true)
    OSTREL_PLAIN_PROPERTY(std::shared_ptr<UCS>, NamedUcs, nullptr)
    OSTREL_PLAIN_PROPERTY(std::shared_ptr<UCS>, BaseUcs, nullptr)
    // The visual style object, or null.
    OSTREL_PLAIN_PROPERTY(std::shared_ptr<CadObject>, VisualStyle, nullptr)
};

// A viewport entity header of an old DWG file: a plain stored name, never refused.
class ViewportEntityHeader : public TableEntry {
public:
    ViewportEntityHeader() = default;
    // Stores the name directly instead of handing it to the TableEntry constructor that takes a
    // name, as VPort does. SetName() takes the same path, so names are treated alike at
    // construction and on renaming.
    explicit ViewportEntityHeader(const std::string &name) { storeName(name); }
    ViewportEntityHeader(const ViewportEntityHeader &other) = default;

    void SetName(const std::string &value) override { storeName(value); }

    ObjectType GetObjectType() const override { return ObjectType::VP_ENT_HDR; }
    std::string SubclassMarker() const override { return {}; }
    std::string QualifiedName() const override { return "Ostrel.Tables.ViewportEntityHeader"; }
    std::shared_ptr<CadObject> Clone() const override
    {
        // The copy constructor is public here, so std::make_shared can be used. The class adds no
        // pointers of its own that would need cloning.
        return std::make_shared<ViewportEntityHeader>(*this);
    }
};

} // namespace ostrel::document
