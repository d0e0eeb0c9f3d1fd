// The kind groups of a viewport (the paper viewport of every layout has one).
#include "dxf/writer/dxf_section_writer.h"
#include "entities/viewport.h"

namespace ostrel::dxf {

using document::DxfValue;

namespace {

// 180 divided by pi. The Release 12 form multiplies the twist and snap angles by it, so a stored
// angle of pi/2 is written as 90.
constexpr double kRadiansToDegrees = 57.29577951308232;

} // namespace

// Writes the groups in steps of the version: Release 12 branches off to its own form, and the
// later thresholds add groups or end the method early. The map from the viewport's descriptor goes
// along with each value except the subclass marker, which is a fixed text.
void DxfSectionWriterBase::writeViewport(const entities::Viewport &viewport)
{
    const auto *map = classMap(entities::Viewport::DxfDescriptor());
    if (version_ <= document::ACadVersion::AC1009) {
        writeViewportRelease12(viewport);
        return;
    }
    writer_.WriteValue(100, "AcDbViewport");
    writer_.Write(10, viewport.Center(), map);
    writer_.WriteValue(40, viewport.Width(), map);
    writer_.WriteValue(41, viewport.Height(), map);
    writer_.WriteValue(68, viewport.ActiveStatus(), map);
    writer_.WriteValue(69, viewport.Id(), map);
    writer_.Write(12, viewport.ViewCenter(), map);
    writer_.Write(13, viewport.SnapBase(), map);
    writer_.Write(14, viewport.SnapSpacing(), map);
    writer_.Write(15, viewport.GridSpacing(), map);
    writer_.Write(16, viewport.ViewDirection(), map);
    writer_.Write(17, viewport.ViewTarget(), map);
    writer_.WriteValue(42, viewport.LensLength(), map);
    writer_.WriteValue(43, viewport.FrontClipPlane(), map);
    writer_.WriteValue(44, viewport.BackClipPlane(), map);
    writer_.WriteValue(45, viewport.ViewHeight(), map);
    writer_.WriteValue(50, viewport.SnapAngle(), map);
    writer_.WriteValue(51, viewport.TwistAngle(), map);
    writer_.WriteValue(72, viewport.CircleZoomPercent(), map);
    // Frozen layers go out as handles, one 331 group per layer; a null entry is skipped because it
    // has no handle to give.
    for (const auto &layer : viewport.FrozenLayers())
        if (layer) writer_.WriteValue(331, layer->Handle(), map);
    writer_.WriteValue(90, static_cast<int32_t>(viewport.Status()), map);
    if (auto boundary = viewport.Boundary()) writer_.WriteValue(340, boundary->Handle(), map);
    const bool r2000 = version_ >= document::ACadVersion::AC1015;
    if (r2000) {
        if (viewport.StyleSheetName()) writer_.WriteValue(1, *viewport.StyleSheetName(), map);
        writer_.WriteValue(281, static_cast<uint8_t>(viewport.GetRenderMode()), map);
        writer_.WriteValue(71, int16_t(viewport.UcsPerViewport() ? 1 : 0), map);
        writer_.WriteValue(74, int16_t(viewport.DisplayUcsIcon() ? 1 : 0), map);
    }
    writer_.Write(110, viewport.UcsOrigin(), map);
    writer_.Write(111, viewport.UcsXAxis(), map);
    writer_.Write(112, viewport.UcsYAxis(), map);
    // Versions below AC1015 end here, after the UCS axes. AC1015 goes on to 79 and 146, but 170
    // starts at AC1018 and the groups from 61 on start at AC1021.
    if (!r2000) return;
    writer_.WriteValue(79, static_cast<int16_t>(viewport.UcsOrthographicType()), map);
    writer_.WriteValue(146, viewport.Elevation(), map);
    if (version_ >= document::ACadVersion::AC1018)
        writer_.WriteValue(170, static_cast<int16_t>(viewport.GetShadePlotMode()), map);
    if (version_ < document::ACadVersion::AC1021) return;
    writer_.WriteValue(61, viewport.MajorGridLineFrequency(), map);
    writer_.WriteValue(292, viewport.UseDefaultLighting(), map);
    writer_.WriteValue(282, static_cast<uint8_t>(viewport.DefaultLightingType()), map);
    writer_.WriteValue(141, viewport.Brightness(), map);
    writer_.WriteValue(142, viewport.Contrast(), map);
    const document::Color ambient = viewport.AmbientLightColor();
    // Group 63 holds an index, so a true color is reduced to an approximate one here and its real
    // value follows in 421. A color that is already an index writes 63 alone.
    writer_.WriteValue(63,
                       ambient.IsTrueColor()
                           ? int16_t(document::Color::ApproxIndex(ambient.R(), ambient.G(), ambient.B()))
                           : ambient.Index(),
                       map);
    if (ambient.IsTrueColor()) writer_.WriteTrueColor(421, ambient, map);
}

} // namespace ostrel::dxf

namespace ostrel::dxf {

// Release 12 keeps the view of a viewport in the extended data of ACAD, introduced by MVIEW.
void DxfSectionWriterBase::writeViewportRelease12(const entities::Viewport &viewport)
{
    using entities::ViewportStatusFlags;
    const auto status = static_cast<int32_t>(viewport.Status());
    // The bool turns into 0 or 1 when it passes through i16, so a flag is written as a plain
    // switch whatever bit it occupies in status.
    auto has = [status](ViewportStatusFlags f) { return (status & static_cast<int32_t>(f)) != 0; };
    auto i16 = [](int value) { return DxfValue(int16_t(value)); };
    writer_.Write(10, viewport.Center());
    writer_.WriteValue(40, viewport.Width());
    writer_.WriteValue(41, viewport.Height());
    writer_.WriteValue(68, viewport.ActiveStatus());
    writer_.WriteValue(69, viewport.Id());

    // The 1001 group names the application and has to precede the other extended data. The 1040
    // and 1070 values that follow are told apart by position alone, so adding, dropping or moving
    // a line shifts the meaning of the rest.
    writer_.WriteValue(1001, "ACAD");
    writer_.WriteValue(1000, "MVIEW");
    writer_.WriteValue(1002, "{");
    writer_.Write(1070, i16(16));
    writer_.Write(1010, viewport.ViewTarget());
    writer_.Write(1010, viewport.ViewDirection());
    writer_.WriteValue(1040, viewport.TwistAngle() * kRadiansToDegrees);
    writer_.WriteValue(1040, viewport.ViewHeight());
    writer_.WriteValue(1040, viewport.ViewCenter().X);
    writer_.WriteValue(1040, viewport.ViewCenter().Y);
    writer_.WriteValue(1040, viewport.LensLength());
    writer_.WriteValue(1040, viewport.FrontClipPlane());
    writer_.WriteValue(1040, viewport.BackClipPlane());
    // The mask keeps the five lowest bits: a status of 43 (32 + 8 + 2 + 1) gives 11 here.
    writer_.Write(1070, i16(status & 31)); // view mode: perspective, clipping, UCS follow
    writer_.WriteValue(1070, viewport.CircleZoomPercent());
    writer_.Write(1070, i16(has(ViewportStatusFlags::FastZoom)));
    // Bits 5 and 6 are moved down to a value from 0 to 3: a status of 43 gives 1, and 96 gives 3.
    writer_.Write(1070, i16((status >> 5) & 3)); // UCS icon visible, at origin
    writer_.Write(1070, i16(has(ViewportStatusFlags::SnapMode)));
    writer_.Write(1070, i16(has(ViewportStatusFlags::GridMode)));
    writer_.Write(1070, i16(has(ViewportStatusFlags::IsometricSnapStyle)));
    // One number covers both bits: top wins if both are set, and 0 means neither is.
    writer_.Write(1070, i16(has(ViewportStatusFlags::IsoPairTop)    ? 1
                            : has(ViewportStatusFlags::IsoPairRight) ? 2
                                                                     : 0));
    writer_.WriteValue(1040, viewport.SnapAngle() * kRadiansToDegrees);
    writer_.WriteValue(1040, viewport.SnapBase().X);
    writer_.WriteValue(1040, viewport.SnapBase().Y);
    writer_.WriteValue(1040, viewport.SnapSpacing().X);
    writer_.WriteValue(1040, viewport.SnapSpacing().Y);
    writer_.WriteValue(1040, viewport.GridSpacing().X);
    writer_.WriteValue(1040, viewport.GridSpacing().Y);
    writer_.Write(1070, i16(has(ViewportStatusFlags::HidePlotMode)));
    // The inner list is opened and closed even without frozen layers, so the structure stays the
    // same. The two closing groups at the end match this brace and the one after MVIEW.
    writer_.WriteValue(1002, "{");
    // Layers go by name here, not by handle as in the later form.
    for (const auto &layer : viewport.FrozenLayers())
        if (layer) writer_.WriteValue(1003, layer->Name());
    writer_.WriteValue(1002, "}");
    writer_.WriteValue(1002, "}");
}

} // namespace ostrel::dxf
