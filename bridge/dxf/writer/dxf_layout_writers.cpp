// The plot settings and layout records of the OBJECTS section.
#include "document/layout.h"
#include "document/plot_settings.h"
#include "dxf/writer/dxf_section_writer.h"
#include "entities/viewport.h"

namespace ostrel::dxf {

using document::DxfValue;

// Turns plot settings and a layout into two consecutive subclass blocks, each opened by its own
// 100 marker and written with the class map of its own type. writeLayout calls writePlotSettings
// first and hands it the layout itself, so the plot groups stand before the layout's own. Codes 1,
// 70 and 76 occur in both blocks with different meanings, and the marker before them tells which
// is meant: code 1 is the page name in the first block and the layout name in the second.
void DxfObjectsSectionWriter::writePlotSettings(const document::PlotSettings &settings)
{
    const auto *map = classMap(document::PlotSettings::DxfDescriptor());
    // An absent string leaves its group out altogether, while a string that is present but empty
    // is still written.
    auto text = [&](int code, const std::optional<std::string> &value) {
        if (value) writer_.WriteValue(code, *value, map);
    };
    writer_.WriteValue(100, "AcDbPlotSettings");
    writer_.WriteValue(1, settings.PageName(), map);
    text(2, settings.SystemPrinterName());
    writer_.WriteValue(4, settings.PaperSize(), map);
    text(6, settings.PlotViewName());
    text(7, settings.StyleSheet());
    // The margins go out in the order left, bottom, right, top, not clockwise from the top.
    const document::PaperMargin margin = settings.UnprintableMargin();
    writer_.WriteValue(40, margin.Left, map);
    writer_.WriteValue(41, margin.Bottom, map);
    writer_.WriteValue(42, margin.Right, map);
    writer_.WriteValue(43, margin.Top, map);
    writer_.WriteValue(44, settings.PaperWidth(), map);
    writer_.WriteValue(45, settings.PaperHeight(), map);
    writer_.WriteValue(46, settings.PlotOriginX(), map);
    writer_.WriteValue(47, settings.PlotOriginY(), map);
    writer_.WriteValue(48, settings.WindowLowerLeftX(), map);
    writer_.WriteValue(49, settings.WindowLowerLeftY(), map);
    writer_.WriteValue(140, settings.WindowUpperLeftX(), map);
    writer_.WriteValue(141, settings.WindowUpperLeftY(), map);
    writer_.WriteValue(142, settings.NumeratorScale(), map);
    writer_.WriteValue(143, settings.DenominatorScale(), map);
    writer_.WriteValue(70, static_cast<int16_t>(settings.Flags()), map);
    writer_.WriteValue(72, static_cast<int16_t>(settings.PaperUnits()), map);
    writer_.WriteValue(73, static_cast<int16_t>(settings.PaperRotation()), map);
    writer_.WriteValue(74, static_cast<int16_t>(settings.GetPlotType()), map);
    writer_.WriteValue(75, static_cast<int16_t>(settings.ScaledFit()), map);
    writer_.WriteValue(76, static_cast<int16_t>(settings.GetShadePlotMode()), map);
    writer_.WriteValue(77, static_cast<int16_t>(settings.GetShadePlotResolutionMode()), map);
    writer_.WriteValue(78, settings.ShadePlotDPI(), map);
    // Derived from the two values already written as 142 and 143, so it must follow them if they
    // change: 10 and 2 give 5.
    writer_.WriteValue(147, settings.NumeratorScale() / settings.DenominatorScale(), map);
    writer_.WriteValue(148, settings.PaperImageOrigin().X, map);
    writer_.WriteValue(149, settings.PaperImageOrigin().Y, map);
}

void DxfObjectsSectionWriter::writeLayout(const document::Layout &layout)
{
    // Has to come before the AcDbLayout marker, or the plot groups would be taken for groups of
    // the layout.
    writePlotSettings(layout);
    const auto *map = classMap(document::Layout::DxfDescriptor());
    writer_.WriteValue(100, "AcDbLayout");
    writer_.WriteValue(1, layout.Name(), map);
    // The flags, the last active viewport and the UCS records are read back as well.
    writer_.WriteValue(70, static_cast<int16_t>(layout.GetLayoutFlags()), map);
    writer_.WriteValue(71, int32_t(layout.TabOrder()), map);
    writer_.Write(10, layout.MinLimits(), map);
    writer_.Write(11, layout.MaxLimits(), map);
    writer_.Write(12, layout.InsertionBasePoint(), map);
    writer_.Write(13, layout.Origin(), map);
    writer_.Write(14, layout.MinExtents(), map);
    writer_.Write(15, layout.MaxExtents(), map);
    writer_.Write(16, layout.XAxis(), map);
    writer_.Write(17, layout.YAxis(), map);
    writer_.WriteValue(146, layout.Elevation(), map);
    writer_.WriteValue(76, int16_t(0), map);
    // A layout without a block writes no 330 rather than a zero handle; the viewport below follows
    // the same rule.
    if (auto block = layout.AssociatedBlock()) writer_.WriteValue(330, block->Handle(), map);
    if (auto viewport = layout.LastActiveViewport())
        writer_.WriteValue(331, viewport->Handle(), map);
    // The two coordinate systems are tested separately, so a layout may write 345, 346, both or
    // neither.
    if (auto ucs = layout.GetUCS()) writer_.WriteValue(345, ucs->Handle(), map);
    if (auto ucs = layout.BaseUCS()) writer_.WriteValue(346, ucs->Handle(), map);
}

} // namespace ostrel::dxf
