// The plot settings and layout records of the OBJECTS section.
#include "document/layout.h"
#include "document/plot_settings.h"
#include "dxf/writer/dxf_section_writer.h"
#include "entities/viewport.h"

namespace ostrel::dxf {

using document::DxfValue;

void DxfObjectsSectionWriter::writePlotSettings(const document::PlotSettings &settings)
{
    const auto *map = classMap(document::PlotSettings::DxfDescriptor());
    auto text = [&](int code, const std::optional<std::string> &value) {
        if (value) writer_.Write(code, DxfValue(*value), map);
    };
    writer_.Write(100, DxfValue("AcDbPlotSettings"));
    writer_.Write(1, DxfValue(settings.PageName()), map);
    text(2, settings.SystemPrinterName());
    writer_.Write(4, DxfValue(settings.PaperSize()), map);
    text(6, settings.PlotViewName());
    text(7, settings.StyleSheet());
    const document::PaperMargin margin = settings.UnprintableMargin();
    writer_.Write(40, DxfValue(margin.Left), map);
    writer_.Write(41, DxfValue(margin.Bottom), map);
    writer_.Write(42, DxfValue(margin.Right), map);
    writer_.Write(43, DxfValue(margin.Top), map);
    writer_.Write(44, DxfValue(settings.PaperWidth()), map);
    writer_.Write(45, DxfValue(settings.PaperHeight()), map);
    writer_.Write(46, DxfValue(settings.PlotOriginX()), map);
    writer_.Write(47, DxfValue(settings.PlotOriginY()), map);
    writer_.Write(48, DxfValue(settings.WindowLowerLeftX()), map);
    writer_.Write(49, DxfValue(settings.WindowLowerLeftY()), map);
    writer_.Write(140, DxfValue(settings.WindowUpperLeftX()), map);
    writer_.Write(141, DxfValue(settings.WindowUpperLeftY()), map);
    writer_.Write(142, DxfValue(settings.NumeratorScale()), map);
    writer_.Write(143, DxfValue(settings.DenominatorScale()), map);
    writer_.Write(70, DxfValue(static_cast<int16_t>(settings.Flags())), map);
    writer_.Write(72, DxfValue(static_cast<int16_t>(settings.PaperUnits())), map);
    writer_.Write(73, DxfValue(static_cast<int16_t>(settings.PaperRotation())), map);
    writer_.Write(74, DxfValue(static_cast<int16_t>(settings.GetPlotType())), map);
    writer_.Write(75, DxfValue(static_cast<int16_t>(settings.ScaledFit())), map);
    writer_.Write(76, DxfValue(static_cast<int16_t>(settings.GetShadePlotMode())), map);
    writer_.Write(77, DxfValue(static_cast<int16_t>(settings.GetShadePlotResolutionMode())), map);
    writer_.Write(78, DxfValue(settings.ShadePlotDPI()), map);
    writer_.Write(147, DxfValue(settings.NumeratorScale() / settings.DenominatorScale()), map);
    writer_.Write(148, DxfValue(settings.PaperImageOrigin().X), map);
    writer_.Write(149, DxfValue(settings.PaperImageOrigin().Y), map);
}

void DxfObjectsSectionWriter::writeLayout(const document::Layout &layout)
{
    writePlotSettings(layout);
    const auto *map = classMap(document::Layout::DxfDescriptor());
    writer_.Write(100, DxfValue("AcDbLayout"));
    writer_.Write(1, DxfValue(layout.Name()), map);
    // The flags, the last active viewport and the UCS records are read back as well.
    writer_.Write(70, DxfValue(static_cast<int16_t>(layout.GetLayoutFlags())), map);
    writer_.Write(71, DxfValue(int32_t(layout.TabOrder())), map);
    writer_.Write(10, layout.MinLimits(), map);
    writer_.Write(11, layout.MaxLimits(), map);
    writer_.Write(12, layout.InsertionBasePoint(), map);
    writer_.Write(13, layout.Origin(), map);
    writer_.Write(14, layout.MinExtents(), map);
    writer_.Write(15, layout.MaxExtents(), map);
    writer_.Write(16, layout.XAxis(), map);
    writer_.Write(17, layout.YAxis(), map);
    writer_.Write(146, DxfValue(layout.Elevation()), map);
    writer_.Write(76, DxfValue(int16_t(0)), map);
    if (auto block = layout.AssociatedBlock()) writer_.Write(330, DxfValue(block->Handle()), map);
    if (auto viewport = layout.LastActiveViewport())
        writer_.Write(331, DxfValue(viewport->Handle()), map);
    if (auto ucs = layout.GetUCS()) writer_.Write(345, DxfValue(ucs->Handle()), map);
    if (auto ucs = layout.BaseUCS()) writer_.Write(346, DxfValue(ucs->Handle()), map);
}

} // namespace ostrel::dxf
