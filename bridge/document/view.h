// Named views.
#pragma once

#include "document/table_entry.h"
#include "document/ucs.h"
#include "math/vector.h"

namespace ostrel::document {

// The values are alternatives, not bits. VPort uses this enumeration too, so a change here reaches
// both kinds of record.
enum class RenderMode : int32_t {
    Optimized2D = 0,
    Wireframe = 1,
    HiddenLine = 2,
    FlatShaded = 3,
    GouraudShaded = 4,
    FlatShadedWithWireframe = 5,
    GouraudShadedWithWireframe = 6,
};

// Bit set.
enum class ViewModeType : int32_t {
    // Values are added to combine modes: 1 + 2 = 3 is a perspective view with front clipping,
    // although 3 has no name of its own.
    Off = 0,
    PerspectiveView = 1,
    FrontClipping = 2,
    BackClipping = 4,
    Follow = 8,
    FrontClippingZ = 16,
};

class View : public TableEntry {
public:
    View() = default;
    explicit View(const std::string &name) : TableEntry(name, "View") {}

    std::string ObjectName() const override { return "VIEW"; }
    ObjectType GetObjectType() const override { return ObjectType::VIEW; }
    std::string SubclassMarker() const override { return "AcDbViewTableRecord"; }
    std::string QualifiedName() const override { return "Ostrel.Tables.View"; }
    // A detached copy with a clone of the visual style.
    std::shared_ptr<CadObject> Clone() const override
    {
        // The copy constructor is protected, so std::make_shared could not call it; new inside the
        // member function can. At this point the copy still points to the visual style of the
        // original.
        std::shared_ptr<View> copy(new View(*this));
        if (VisualStyle_) copy->VisualStyle_ = VisualStyle_->Clone();
        return copy;
    }

protected:
    // Protected so that outside code copies a view through Clone() and does not end up sharing its
    // visual style by accident.
    View(const View &other) = default;

    // The parentheses around brace values keep the preprocessor from splitting them at their
    // commas. RenderMode uses the OSTREL_GET_PROPERTY form because the property is named like its
    // type; its getter is GetRenderMode().
    OSTREL_PLAIN_PROPERTY(math::XY, Center, (math::XY{0, 0}))
    OSTREL_PLAIN_PROPERTY(math::XYZ, Direction, (math::XYZ{0, 0, 0}))
    OSTREL_PLAIN_PROPERTY(math::XYZ, Target, (math::XYZ{0, 0, 0}))
    OSTREL_PLAIN_PROPERTY(double, Height, 0.0)
    OSTREL_PLAIN_PROPERTY(double, Width, 0.0)
    OSTREL_PLAIN_PROPERTY(double, LensLength, 0.0)
    OSTREL_PLAIN_PROPERTY(double, FrontClipping, 0.0)
    OSTREL_PLAIN_PROPERTY(double, BackClipping, 0.0)
    // Radians.
    OSTREL_PLAIN_PROPERTY(double, Angle, 0.0)
    OSTREL_PLAIN_PROPERTY(ViewModeType, ViewMode, ViewModeType::Off)
    OSTREL_PLAIN_PROPERTY(bool, IsUcsAssociated, false)
    OSTREL_PLAIN_PROPERTY(bool, IsPlottable, false)
    OSTREL_PLAIN_PROPERTY(OrthographicType, UcsOrthographicType, OrthographicType::None)
    OSTREL_PLAIN_PROPERTY(math::XYZ, UcsOrigin, (math::XYZ{0, 0, 0}))
    OSTREL_PLAIN_PROPERTY(math::XYZ, UcsXAxis, (math::XYZ{0, 0, 0}))
    OSTREL_PLAIN_PROPERTY(math::XYZ, UcsYAxis, (math::XYZ{0, 0, 0}))
    OSTREL_PLAIN_PROPERTY(double, UcsElevation, 0.0)
    OSTREL_GET_PROPERTY(document::RenderMode, RenderMode, document::RenderMode::Optimized2D)
    // The visual style object, or null.
    OSTREL_PLAIN_PROPERTY(std::shared_ptr<CadObject>, VisualStyle, nullptr)
};

} // namespace ostrel::document
