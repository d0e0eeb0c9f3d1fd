// The kind groups of a viewport (the paper viewport of every layout has one).
#include "dxf/writer/dxf_section_writer.h"
#include "entities/viewport.h"

namespace ostrel::dxf {

using document::DxfValue;

namespace {

constexpr double kRadiansToDegrees = 57.29577951308232;

} // namespace

void DxfSectionWriterBase::writeViewport(const entities::Viewport &viewport)
{
    const auto *map = classMap(entities::Viewport::DxfDescriptor());
    if (version_ <= document::ACadVersion::AC1009) {
        writeViewportRelease12(viewport);
        return;
    }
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

namespace ostrel::dxf {

// Release 12 keeps the view of a viewport in the extended data of ACAD, introduced by MVIEW.
void DxfSectionWriterBase::writeViewportRelease12(const entities::Viewport &viewport)
{
    using entities::ViewportStatusFlags;
    const auto status = static_cast<int32_t>(viewport.Status());
    auto has = [status](ViewportStatusFlags f) { return (status & static_cast<int32_t>(f)) != 0; };
    auto i16 = [](int value) { return DxfValue(int16_t(value)); };
    writer_.Write(10, viewport.Center());
    writer_.Write(40, DxfValue(viewport.Width()));
    writer_.Write(41, DxfValue(viewport.Height()));
    writer_.Write(68, DxfValue(viewport.ActiveStatus()));
    writer_.Write(69, DxfValue(viewport.Id()));

    writer_.Write(1001, DxfValue("ACAD"));
    writer_.Write(1000, DxfValue("MVIEW"));
    writer_.Write(1002, DxfValue("{"));
    writer_.Write(1070, i16(16));
    writer_.Write(1010, viewport.ViewTarget());
    writer_.Write(1010, viewport.ViewDirection());
    writer_.Write(1040, DxfValue(viewport.TwistAngle() * kRadiansToDegrees));
    writer_.Write(1040, DxfValue(viewport.ViewHeight()));
    writer_.Write(1040, DxfValue(viewport.ViewCenter().X));
    writer_.Write(1040, DxfValue(viewport.ViewCenter().Y));
    writer_.Write(1040, DxfValue(viewport.LensLength()));
    writer_.Write(1040, DxfValue(viewport.FrontClipPlane()));
    writer_.Write(1040, DxfValue(viewport.BackClipPlane()));
    writer_.Write(1070, i16(status & 31)); // view mode: perspective, clipping, UCS follow
    writer_.Write(1070, DxfValue(viewport.CircleZoomPercent()));
    writer_.Write(1070, i16(has(ViewportStatusFlags::FastZoom)));
    writer_.Write(1070, i16((status >> 5) & 3)); // UCS icon visible, at origin
    writer_.Write(1070, i16(has(ViewportStatusFlags::SnapMode)));
    writer_.Write(1070, i16(has(ViewportStatusFlags::GridMode)));
    writer_.Write(1070, i16(has(ViewportStatusFlags::IsometricSnapStyle)));
    writer_.Write(1070, i16(has(ViewportStatusFlags::IsoPairTop)    ? 1
                            : has(ViewportStatusFlags::IsoPairRight) ? 2
                                                                     : 0));
    writer_.Write(1040, DxfValue(viewport.SnapAngle() * kRadiansToDegrees));
    writer_.Write(1040, DxfValue(viewport.SnapBase().X));
    writer_.Write(1040, DxfValue(viewport.SnapBase().Y));
    writer_.Write(1040, DxfValue(viewport.SnapSpacing().X));
    writer_.Write(1040, DxfValue(viewport.SnapSpacing().Y));
    writer_.Write(1040, DxfValue(viewport.GridSpacing().X));
    writer_.Write(1040, DxfValue(viewport.GridSpacing().Y));
    writer_.Write(1070, i16(has(ViewportStatusFlags::HidePlotMode)));
    writer_.Write(1002, DxfValue("{"));
    for (const auto &layer : viewport.FrozenLayers())
        if (layer) writer_.Write(1003, DxfValue(layer->Name()));
    writer_.Write(1002, DxfValue("}"));
    writer_.Write(1002, DxfValue("}"));
}

} // namespace ostrel::dxf
