// The kind groups of a viewport (the paper viewport of every layout has one).
#include "dxf/writer/dxf_section_writer.h"
#include "entities/viewport.h"

namespace ostrel::dxf {

using document::DxfValue;

void DxfSectionWriterBase::writeViewport(const entities::Viewport &viewport)
{
    const auto *map = classMap(entities::Viewport::DxfDescriptor());
    writer_.Write(100, DxfValue("AcDbViewport"));
    writer_.Write(10, viewport.Center(), map);
    writer_.Write(40, DxfValue(viewport.Width()), map);
    writer_.Write(41, DxfValue(viewport.Height()), map);
    writer_.Write(68, DxfValue(viewport.ActiveStatus()), map);
    writer_.Write(69, DxfValue(viewport.Id()), map);
    writer_.Write(12, viewport.ViewCenter(), map);
    writer_.Write(13, viewport.SnapBase(), map);
    writer_.Write(14, viewport.SnapSpacing(), map);
    writer_.Write(15, viewport.GridSpacing(), map);
    writer_.Write(16, viewport.ViewDirection(), map);
    writer_.Write(17, viewport.ViewTarget(), map);
    writer_.Write(42, DxfValue(viewport.LensLength()), map);
    writer_.Write(43, DxfValue(viewport.FrontClipPlane()), map);
    writer_.Write(44, DxfValue(viewport.BackClipPlane()), map);
    writer_.Write(45, DxfValue(viewport.ViewHeight()), map);
    writer_.Write(50, DxfValue(viewport.SnapAngle()), map);
    writer_.Write(51, DxfValue(viewport.TwistAngle()), map);
    writer_.Write(72, DxfValue(viewport.CircleZoomPercent()), map);
    for (const auto &layer : viewport.FrozenLayers())
        if (layer) writer_.Write(331, DxfValue(layer->Handle()), map);
    writer_.Write(90, DxfValue(static_cast<int32_t>(viewport.Status())), map);
    if (auto boundary = viewport.Boundary()) writer_.Write(340, DxfValue(boundary->Handle()), map);
    writer_.Write(110, viewport.UcsOrigin(), map);
    writer_.Write(111, viewport.UcsXAxis(), map);
    writer_.Write(112, viewport.UcsYAxis(), map);
}

} // namespace ostrel::dxf
