// The paper-space window onto model space.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/annotation_objects.h"
#include "document/layer.h"
#include "document/material.h"
#include "document/plot_settings.h"
#include "document/ucs.h"
#include "document/view.h"
#include "entities/entity.h"

namespace ostrel::entities {

// The state bits of a viewport (code 90).
enum class ViewportStatusFlags : int32_t {
    // No state set. The other values are single bits, so states combine by bitwise or: snap and
    // grid together are 256 + 512 = 768. A scoped enum has no built-in bit operators, so combining
    // or testing needs a cast to the underlying type.
    None = 0,
    PerspectiveMode = 1,
    FrontClipping = 2,
    BackClipping = 4,
    UcsFollow = 8,
    FrontClipNotAtEye = 16,
    UcsIconVisibility = 32,
    UcsIconAtOrigin = 64,
    FastZoom = 128,
    SnapMode = 256,
    GridMode = 512,
    IsometricSnapStyle = 1024,
    HidePlotMode = 2048,
    IsoPairTop = 4096,
    IsoPairRight = 8192,
    ViewportZoomLocking = 16384,
    CurrentlyAlwaysEnabled = 32768,
    // Stored apart from the boundary: SetBoundary neither sets nor clears this bit, so a caller
    // who changes one has to see to the other.
    NonRectangularClipping = 65536,
    // Also independent of ActiveStatus; neither setter updates the other.
    ViewportOff = 131072,
    DisplayGridBeyondDrawingLimits = 262144,
    AdaptiveGridDisplay = 524288,
    SubdivisionGridBelowSpacing = 1048576,
};

enum class LightingType : uint8_t { OneDistantLight = 0, TwoDistantLights = 1 };

// VIEWPORT (marker AcDbViewport). Inside a document its annotation scale lives in the
// extension-dictionary record "ASDK_XREC_ANNOTATION_SCALE_INFO".
class Viewport : public Entity {
public:
    // The number RepresentsPaper compares with Id(). Ids count from 1, so this is the first
    // viewport of the record, and the 0 of an unowned viewport cannot match.
    static constexpr int16_t PaperViewId = 1;
    // Used both as the dictionary key for finding the record and as the name of a new one.
    // Changing it would leave records already stored under this name unfound.
    static constexpr const char *ASDK_XREC_ANNOTATION_SCALE_INFO =
        "ASDK_XREC_ANNOTATION_SCALE_INFO";

    // Sizes start at zero, so give the viewport a height and a view height before asking for
    // ViewWidth, ScaleFactor or the model area, which divide by them.
    Viewport() = default;
    // Ends the subscription to scale removals if the viewport is still in its document.
    ~Viewport() override;

    math::XYZ Center() const { return center_; }
    // Moves the paper rectangle only; a clipping boundary stays where it is.
    void SetCenter(const math::XYZ &c) { center_ = c; }
    double Width() const { return width_; }
    void SetWidth(double w) { width_ = w; }
    double Height() const { return height_; }
    void SetHeight(double h) { height_ = h; }
    // The 1-based place among the viewports of the owning block record; 0 when not owned by
    // a record.
    int16_t Id() const;
    int16_t ActiveStatus() const { return activeStatus_; }
    void SetActiveStatus(int16_t s) { activeStatus_ = s; }
    // Middle of the model-space area that SelectEntities searches, as opposed to Center, which
    // lies on the paper.
    math::XY ViewCenter() const { return viewCenter_; }
    void SetViewCenter(const math::XY &c) { viewCenter_ = c; }
    math::XY SnapBase() const { return snapBase_; }
    void SetSnapBase(const math::XY &v) { snapBase_ = v; }
    math::XY SnapSpacing() const { return snapSpacing_; }
    void SetSnapSpacing(const math::XY &v) { snapSpacing_ = v; }
    math::XY GridSpacing() const { return gridSpacing_; }
    void SetGridSpacing(const math::XY &v) { gridSpacing_ = v; }
    // Direction, target and twist angle are stored view settings; GetModelBoundingBox works from
    // the view centre and the sizes alone.
    math::XYZ ViewDirection() const { return viewDirection_; }
    void SetViewDirection(const math::XYZ &v) { viewDirection_ = v; }
    math::XYZ ViewTarget() const { return viewTarget_; }
    void SetViewTarget(const math::XYZ &v) { viewTarget_ = v; }
    double LensLength() const { return lensLength_; }
    void SetLensLength(double v) { lensLength_ = v; }
    double FrontClipPlane() const { return frontClipPlane_; }
    void SetFrontClipPlane(double v) { frontClipPlane_ = v; }
    double BackClipPlane() const { return backClipPlane_; }
    void SetBackClipPlane(double v) { backClipPlane_ = v; }
    double ViewHeight() const { return viewHeight_; }
    // Together with Height this fixes the zoom: a height of 10 over a view height of 50 gives a
    // scale factor of 0.2, and a width of 20 then shows 100 model units. The annotation scale is
    // separate and does not change with it.
    void SetViewHeight(double v) { viewHeight_ = v; }
    // Radians.
    double SnapAngle() const { return snapAngle_; }
    void SetSnapAngle(double v) { snapAngle_ = v; }
    double TwistAngle() const { return twistAngle_; }
    void SetTwistAngle(double v) { twistAngle_ = v; }
    int16_t CircleZoomPercent() const { return circleZoomPercent_; }
    void SetCircleZoomPercent(int16_t v) { circleZoomPercent_ = v; }
    // Gives the list itself, so edits take effect at once and no check is made on the layers put
    // in.
    std::vector<std::shared_ptr<document::Layer>> &FrozenLayers() { return frozenLayers_; }
    const std::vector<std::shared_ptr<document::Layer>> &FrozenLayers() const
    {
        return frozenLayers_;
    }
    ViewportStatusFlags Status() const { return status_; }
    void SetStatus(ViewportStatusFlags s) { status_ = s; }
    // The clipping boundary, or null.
    std::shared_ptr<Entity> Boundary() const { return boundary_; }
    // Null goes back to the plain rectangle. A boundary changes what ApplyTransform moves, while
    // GetBoundingBox still answers from the centre and size.
    void SetBoundary(std::shared_ptr<Entity> b) { boundary_ = std::move(b); }
    // An unset name differs from an empty one.
    std::optional<std::string> StyleSheetName() const { return styleSheetName_; }
    void SetStyleSheetName(std::optional<std::string> n) { styleSheetName_ = std::move(n); }
    document::RenderMode GetRenderMode() const { return renderMode_; }
    void SetRenderMode(document::RenderMode m) { renderMode_ = m; }
    bool UcsPerViewport() const { return ucsPerViewport_; }
    void SetUcsPerViewport(bool v) { ucsPerViewport_ = v; }
    bool DisplayUcsIcon() const { return displayUcsIcon_; }
    void SetDisplayUcsIcon(bool v) { displayUcsIcon_ = v; }
    math::XYZ UcsOrigin() const { return ucsOrigin_; }
    void SetUcsOrigin(const math::XYZ &v) { ucsOrigin_ = v; }
    math::XYZ UcsXAxis() const { return ucsXAxis_; }
    void SetUcsXAxis(const math::XYZ &v) { ucsXAxis_ = v; }
    math::XYZ UcsYAxis() const { return ucsYAxis_; }
    void SetUcsYAxis(const math::XYZ &v) { ucsYAxis_ = v; }
    document::OrthographicType UcsOrthographicType() const { return ucsOrthographicType_; }
    void SetUcsOrthographicType(document::OrthographicType t) { ucsOrthographicType_ = t; }
    double Elevation() const { return elevation_; }
    void SetElevation(double v) { elevation_ = v; }
    document::ShadePlotMode GetShadePlotMode() const { return shadePlotMode_; }
    void SetShadePlotMode(document::ShadePlotMode m) { shadePlotMode_ = m; }
    int16_t MajorGridLineFrequency() const { return majorGridLineFrequency_; }
    void SetMajorGridLineFrequency(int16_t v) { majorGridLineFrequency_ = v; }
    std::shared_ptr<document::VisualStyle> GetVisualStyle() const { return visualStyle_; }
    void SetVisualStyle(std::shared_ptr<document::VisualStyle> s) { visualStyle_ = std::move(s); }
    bool UseDefaultLighting() const { return useDefaultLighting_; }
    void SetUseDefaultLighting(bool v) { useDefaultLighting_ = v; }
    LightingType DefaultLightingType() const { return defaultLightingType_; }
    void SetDefaultLightingType(LightingType t) { defaultLightingType_ = t; }
    double Brightness() const { return brightness_; }
    void SetBrightness(double v) { brightness_ = v; }
    double Contrast() const { return contrast_; }
    void SetContrast(double v) { contrast_ = v; }
    document::Color AmbientLightColor() const { return ambientLightColor_; }
    void SetAmbientLightColor(document::Color c) { ambientLightColor_ = c; }

    // Outside a document the stored scale; inside one the scale of the annotation-scale record.
    std::shared_ptr<document::Scale> GetScale() const;
    // Inside a document re-pointed through the document's scales; updates the record.
    void SetScale(std::shared_ptr<document::Scale> scale);

    // ViewHeight / Height * Width.
    double ViewWidth() const { return viewHeight_ / height_ * width_; }
    // Paper units per model unit: Height / ViewHeight.
    double ScaleFactor() const { return height_ / viewHeight_; }
    // The first viewport of a paper-space layout's record stands for the sheet.
    bool RepresentsPaper() const;

    // The model-space area the viewport shows.
    math::BoundingBox GetModelBoundingBox() const;
    // The model-space entities inside the model area (wholly, or with a corner when partial).
    std::vector<std::shared_ptr<Entity>> SelectEntities(bool partial = false) const;

    std::string ObjectName() const override { return "VIEWPORT"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::VIEWPORT; }
    std::string SubclassMarker() const override { return "AcDbViewport"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.Viewport"; }
    // The copy has its own clones of the boundary, visual style, scale and frozen layers, and
    // follows no document's scales until it is assigned to one.
    std::shared_ptr<document::CadObject> Clone() const override;

    // With a boundary only the boundary moves; otherwise the centre as a point and the size
    // as the carried half-size vector doubled.
    void ApplyTransform(const math::Transform &transform) override;
    // The paper rectangle at the centre's Z.
    math::BoundingBox GetBoundingBox() const override;

    // The viewport must already be owned by a shared_ptr, because the removal handler finds it
    // through weak_from_this. Each call subscribes anew and overwrites the token, so unassign
    // before assigning again.
    void AssignDocument(document::CadDocument &document) override;
    // Leaves the viewport with its own clone of the scale it had in the document, so GetScale
    // keeps giving an equivalent scale afterwards.
    void UnassignDocument() override;

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    // Protected so that outside code copies through Clone, which returns the shared ownership that
    // AssignDocument relies on.
    Viewport(const Viewport &other);

private:
    // Writes scale_ into the annotation-scale record, creating the record when it is absent. Does
    // nothing outside a document.
    void updateScaleXRecord();
    // Swaps a scale for the one the document's collection gives back; the caller must store the
    // result in scale_.
    std::shared_ptr<document::Scale> pointScale(std::shared_ptr<document::Scale> scale);

    // Its Z serves both corners of the paper rectangle, so that box is flat.
    math::XYZ center_{0, 0, 0};
    // Full width, not half. ApplyTransform leaves it non-negative, but the setter takes values as
    // they come.
    double width_ = 0;
    // Divisor in ViewWidth, so it must not be zero when the model area is computed.
    double height_ = 0;
    int16_t activeStatus_ = 1;
    math::XY viewCenter_{0, 0};
    math::XY snapBase_{0, 0};
    math::XY snapSpacing_{0, 0};
    math::XY gridSpacing_{0, 0};
    math::XYZ viewDirection_{0, 0, 1};
    math::XYZ viewTarget_{0, 0, 0};
    double lensLength_ = 0;
    double frontClipPlane_ = 0;
    double backClipPlane_ = 0;
    // Divisor in ScaleFactor and the height of the model area.
    double viewHeight_ = 0;
    double snapAngle_ = 0;
    double twistAngle_ = 0;
    int16_t circleZoomPercent_ = 0;
    // Slots may be null; copying preserves them.
    std::vector<std::shared_ptr<document::Layer>> frozenLayers_;
    ViewportStatusFlags status_ = ViewportStatusFlags::None;
    // Null means the viewport is its plain rectangle.
    std::shared_ptr<Entity> boundary_;
    std::optional<std::string> styleSheetName_;
    document::RenderMode renderMode_ = document::RenderMode::Optimized2D;
    bool ucsPerViewport_ = false;
    bool displayUcsIcon_ = false;
    math::XYZ ucsOrigin_{0, 0, 0};
    // With the Y axis below, the default is the world frame. The setters do not make the axes unit
    // length or perpendicular.
    math::XYZ ucsXAxis_{1, 0, 0};
    math::XYZ ucsYAxis_{0, 1, 0};
    document::OrthographicType ucsOrthographicType_ = document::OrthographicType::None;
    double elevation_ = 0;
    document::ShadePlotMode shadePlotMode_ = document::ShadePlotMode::AsDisplayed;
    int16_t majorGridLineFrequency_ = 0;
    std::shared_ptr<document::VisualStyle> visualStyle_;
    bool useDefaultLighting_ = false;
    LightingType defaultLightingType_ = LightingType::OneDistantLight;
    double brightness_ = 0;
    double contrast_ = 0;
    // The cast picks the constructor that takes a 16-bit value; a bare 0 is an int and could
    // select another overload.
    document::Color ambientLightColor_ = document::Color(static_cast<int16_t>(0));
    // Inside a document this mirrors the record, which GetScale reads instead. Change it through
    // SetScale, or the two drift apart.
    std::shared_ptr<document::Scale> scale_;
    // The document whose scales the viewport follows, and the subscription token.
    document::CadDocument *scalesDocument_ = nullptr;
    // Has meaning only while scalesDocument_ is set. UnassignDocument resets both, so the
    // destructor does not unsubscribe a second time.
    io::EventToken scalesToken_ = 0;
};

} // namespace ostrel::entities
