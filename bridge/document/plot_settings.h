// Page setups: output device, paper, plot area, scale, rotation and shade-plot options.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "document/class_descriptor.h"
#include "document/dxf_class.h"
#include "document/non_graphical_object.h"
#include "document/paper_margin.h"
#include "math/vector.h"

namespace ostrel::document {

// Bit set.
enum class PlotFlags : int32_t {
    // The values are stored as numbers, so they must not be renumbered. No name covers bit 256:
    // the sequence goes from 128 to 512. A number with that bit set still fits the enum, because
    // its underlying type is fixed as int32_t.
    None = 0,
    PlotViewportBorders = 1,
    ShowPlotStyles = 2,
    PlotCentered = 4,
    PlotHidden = 8,
    UseStandardScale = 16,
    PlotPlotStyles = 32,
    ScaleLineweights = 64,
    PrintLineweights = 128,
    DrawViewportsFirst = 512,
    ModelType = 1024,
    UpdatePaper = 2048,
    ZoomToPaperOnUpdate = 4096,
    Initializing = 8192,
    PrevPlotInit = 16384,
};

// A scoped enum does not convert to a number by itself, hence the casts. Only the union is defined
// here; testing or clearing a bit needs the same casts to int32_t.
constexpr PlotFlags operator|(PlotFlags a, PlotFlags b)
{
    return static_cast<PlotFlags>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}

enum class PlotPaperUnits : int32_t { Inches = 0, Millimeters = 1, Pixels = 2 };
// The value counts quarter turns, so the angle is the value times 90: 3 gives 270 degrees.
enum class PlotRotation : int32_t { NoRotation = 0, Degrees90 = 1, Degrees180 = 2, Degrees270 = 3 };
enum class PlotType : int32_t {
    LastScreenDisplay = 0,
    DrawingExtents = 1,
    DrawingLimits = 2,
    View = 3,
    Window = 4,
    LayoutInformation = 5,
};
// ScaledToFit, then the standard scales 1 to 32 by number.
enum class ScaledType : int32_t { ScaledToFit = 0 };
enum class ShadePlotMode : int32_t { AsDisplayed = 0, Wireframe = 1, Hidden = 2, Rendered = 3 };
enum class ShadePlotResolutionMode : uint16_t {
    Draft = 0,
    Preview = 1,
    Normal = 2,
    Presentation = 3,
    Maximum = 4,
    Custom = 5,
};

// PLOTSETTINGS (marker AcDbPlotSettings).
class PlotSettings : public NonGraphicalObject, public IDxfClassDefined {
public:
    // Has to be spelled out, because declaring the other constructors stops the compiler from
    // supplying a default one.
    PlotSettings() = default;
    explicit PlotSettings(const std::string &name) { initName(name); }

    std::string ObjectName() const override { return "PLOTSETTINGS"; }
    ObjectType GetObjectType() const override { return ObjectType::UNLISTED; }
    std::string SubclassMarker() const override { return "AcDbPlotSettings"; }
    std::string QualifiedName() const override { return "Ostrel.Objects.PlotSettings"; }
    // Copies field by field through the protected copy constructor. std::make_shared could not
    // reach that constructor, so the object is made with new and wrapped at once. The copy keeps
    // the same shade plot handle number as its source.
    std::shared_ptr<CadObject> Clone() const override
    {
        return std::shared_ptr<PlotSettings>(new PlotSettings(*this));
    }
    // The lookup key is PlotSettings, in mixed case, and not the PLOTSETTINGS that ObjectName
    // returns; the two must not be swapped.
    std::shared_ptr<DxfClass> GetDxfClass() const override
    {
        return GetDxfClassDefinition("PlotSettings");
    }

    std::string PageName() const { return pageName_; }
    void SetPageName(std::string v) { pageName_ = std::move(v); }
    // Here and in the other optional texts, none is a state of its own and differs from an empty
    // text, so test has_value before using the content.
    std::optional<std::string> SystemPrinterName() const { return systemPrinterName_; }
    void SetSystemPrinterName(std::optional<std::string> v) { systemPrinterName_ = std::move(v); }
    std::string PaperSize() const { return paperSize_; }
    // Changes the name only. PaperWidth, PaperHeight and the margins keep their values, so a
    // caller that switches to another sheet has to set those as well.
    void SetPaperSize(std::string v) { paperSize_ = std::move(v); }
    std::optional<std::string> PlotViewName() const { return plotViewName_; }
    void SetPlotViewName(std::optional<std::string> v) { plotViewName_ = std::move(v); }
    std::optional<std::string> StyleSheet() const { return styleSheet_; }
    void SetStyleSheet(std::optional<std::string> v) { styleSheet_ = std::move(v); }
    PaperMargin UnprintableMargin() const { return unprintableMargin_; }
    void SetUnprintableMargin(const PaperMargin &v) { unprintableMargin_ = v; }
    double PaperWidth() const { return paperWidth_; }
    void SetPaperWidth(double v) { paperWidth_ = v; }
    double PaperHeight() const { return paperHeight_; }
    void SetPaperHeight(double v) { paperHeight_ = v; }
    double PlotOriginX() const { return plotOriginX_; }
    void SetPlotOriginX(double v) { plotOriginX_ = v; }
    double PlotOriginY() const { return plotOriginY_; }
    void SetPlotOriginY(double v) { plotOriginY_ = v; }
    // The four window numbers are stored one by one with no check of their order. Setting them
    // does not change the plot type, which has to be set to Window separately.
    double WindowLowerLeftX() const { return windowLowerLeftX_; }
    void SetWindowLowerLeftX(double v) { windowLowerLeftX_ = v; }
    double WindowLowerLeftY() const { return windowLowerLeftY_; }
    void SetWindowLowerLeftY(double v) { windowLowerLeftY_ = v; }
    double WindowUpperLeftX() const { return windowUpperLeftX_; }
    void SetWindowUpperLeftX(double v) { windowUpperLeftX_ = v; }
    double WindowUpperLeftY() const { return windowUpperLeftY_; }
    void SetWindowUpperLeftY(double v) { windowUpperLeftY_ = v; }
    // Above zero.
    double NumeratorScale() const { return numeratorScale_; }
    // Throws an ArgumentOutOfRange error for zero, a negative number or NaN.
    void SetNumeratorScale(double v);
    // Above zero.
    double DenominatorScale() const { return denominatorScale_; }
    void SetDenominatorScale(double v);
    double StandardScale() const { return standardScale_; }
    // Stored independently: neither the numerator and denominator nor ScaledFit is updated from
    // it, and PrintScale does not read it.
    void SetStandardScale(double v) { standardScale_ = v; }
    double PaperImageOriginX() const { return paperImageOriginX_; }
    void SetPaperImageOriginX(double v) { paperImageOriginX_ = v; }
    double PaperImageOriginY() const { return paperImageOriginY_; }
    void SetPaperImageOriginY(double v) { paperImageOriginY_ = v; }
    PlotFlags Flags() const { return flags_; }
    // Replaces the whole set. To add one flag, pass Flags() | PlotFlags::PlotCentered; passing the
    // single flag alone would drop the four defaults.
    void SetFlags(PlotFlags v) { flags_ = v; }
    PlotPaperUnits PaperUnits() const { return paperUnits_; }
    void SetPaperUnits(PlotPaperUnits v) { paperUnits_ = v; }
    PlotRotation PaperRotation() const { return paperRotation_; }
    void SetPaperRotation(PlotRotation v) { paperRotation_ = v; }
    PlotType GetPlotType() const { return plotType_; }
    void SetPlotType(PlotType v) { plotType_ = v; }
    ScaledType ScaledFit() const { return scaledFit_; }
    // Only ScaledToFit has a name, so a numbered scale arrives as a cast, such as
    // static_cast<ScaledType>(5). A switch over this type therefore needs a default branch.
    void SetScaledFit(ScaledType v) { scaledFit_ = v; }
    ShadePlotMode GetShadePlotMode() const { return shadePlotMode_; }
    void SetShadePlotMode(ShadePlotMode v) { shadePlotMode_ = v; }
    ShadePlotResolutionMode GetShadePlotResolutionMode() const { return shadePlotResolutionMode_; }
    // Does not touch ShadePlotDPI, and SetShadePlotDPI does not switch the mode to Custom; a
    // caller who wants both sets both.
    void SetShadePlotResolutionMode(ShadePlotResolutionMode v) { shadePlotResolutionMode_ = v; }
    // At least 100.
    int16_t ShadePlotDPI() const { return shadePlotDPI_; }
    // Throws for 99 and accepts 100; the old value survives a throw.
    void SetShadePlotDPI(int16_t v);
    uint64_t ShadePlotIDHandle() const { return shadePlotIDHandle_; }
    // A bare handle number, not a reference: it keeps no object alive and does not follow one that
    // is replaced.
    void SetShadePlotIDHandle(uint64_t v) { shadePlotIDHandle_ = v; }
    // Kept apart from PaperImageOriginX and PaperImageOriginY.
    math::XY PaperImageOrigin() const { return paperImageOrigin_; }
    void SetPaperImageOrigin(const math::XY &v) { paperImageOrigin_ = v; }
    // NumeratorScale / DenominatorScale.
    double PrintScale() const { return numeratorScale_ / denominatorScale_; }

    static const ClassDescriptor &DxfDescriptor();

protected:
    // Protected, so outside code copies a page setup through Clone, which returns a whole object
    // behind a shared pointer instead of a slice of a derived one.
    PlotSettings(const PlotSettings &other) = default;

private:
    std::string pageName_ = "none_device";
    std::optional<std::string> systemPrinterName_;
    std::string paperSize_ = "ISO_A4_(210.00_x_297.00_MM)";
    std::optional<std::string> plotViewName_;
    std::optional<std::string> styleSheet_;
    PaperMargin unprintableMargin_;
    double paperWidth_ = 297.0;
    double paperHeight_ = 210.0;
    double plotOriginX_ = 0;
    double plotOriginY_ = 0;
    double windowLowerLeftX_ = 0;
    double windowLowerLeftY_ = 0;
    double windowUpperLeftX_ = 0;
    double windowUpperLeftY_ = 0;
    double numeratorScale_ = 1.0;
    // Starts at 1, not zero, so PrintScale can divide on a fresh object: 1 / 1 gives 1. With a
    // numerator of 1 and a denominator of 50 it gives 0.02.
    double denominatorScale_ = 1.0;
    double standardScale_ = 1.0;
    double paperImageOriginX_ = 0;
    double paperImageOriginY_ = 0;
    // As a number this default is 16 + 32 + 128 + 512 = 688.
    PlotFlags flags_ = PlotFlags::UseStandardScale | PlotFlags::PlotPlotStyles |
                       PlotFlags::PrintLineweights | PlotFlags::DrawViewportsFirst;
    PlotPaperUnits paperUnits_ = PlotPaperUnits::Millimeters;
    PlotRotation paperRotation_ = PlotRotation::NoRotation;
    PlotType plotType_ = PlotType::DrawingExtents;
    ScaledType scaledFit_ = ScaledType::ScaledToFit;
    ShadePlotMode shadePlotMode_ = ShadePlotMode::AsDisplayed;
    ShadePlotResolutionMode shadePlotResolutionMode_ = ShadePlotResolutionMode::Draft;
    int16_t shadePlotDPI_ = 300;
    uint64_t shadePlotIDHandle_ = 0;
    // A separate pair from paperImageOriginX_ and paperImageOriginY_: setting one leaves the other
    // as it was, so code that needs them equal has to write both.
    math::XY paperImageOrigin_{0, 0};
};

} // namespace ostrel::document
