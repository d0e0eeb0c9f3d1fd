// VIEWPORT records: the paper-space window, its view, frozen layers and clip boundary.
#include "dwg/dwg_object_reader.h"
#include "dwg/dwg_object_writer.h"

#include "entities/viewport.h"
#include "io/strings.h"
#include "io/templates/cad_viewport_template.h"

namespace ostrel::dwg {

using document::DwgReferenceType;

// The record has no field tags: a value is known by its place alone, so the reads must keep this
// order and these version tests, even where a result is dropped. Data comes first and handles
// last. The handles go to the template, not to the viewport.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readViewport()
{
    auto viewport = NewEntity<entities::Viewport>();
    auto tmpl = NewTemplate<io::CadViewportTemplate>(viewport);
    readCommonEntityData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;

    viewport->SetCenter(r.Read3BitDouble());
    viewport->SetWidth(r.ReadBitDouble());
    viewport->SetHeight(r.ReadBitDouble());

    // The count stands among the data and the handles it counts come much later, so it is kept
    // outside the block. Before R2000 it stays 0.
    int32_t frozen = 0;
    if (R2000Plus) {
        viewport->SetViewTarget(r.Read3BitDouble());
        viewport->SetViewDirection(r.Read3BitDouble());
        viewport->SetTwistAngle(r.ReadBitDouble());
        viewport->SetViewHeight(r.ReadBitDouble());
        viewport->SetLensLength(r.ReadBitDouble());
        viewport->SetFrontClipPlane(r.ReadBitDouble());
        viewport->SetBackClipPlane(r.ReadBitDouble());
        viewport->SetSnapAngle(r.ReadBitDouble());
        viewport->SetViewCenter(r.Read2RawDouble());
        viewport->SetSnapBase(r.Read2RawDouble());
        viewport->SetSnapSpacing(r.Read2RawDouble());
        viewport->SetGridSpacing(r.Read2RawDouble());
        viewport->SetCircleZoomPercent(r.ReadBitShort());
    }
    // This field falls in the middle of the R2000 data, which is why that data is split into two
    // blocks. Joining them would shift the later reads of an R2007 record.
    if (R2007Plus)
        viewport->SetMajorGridLineFrequency(r.ReadBitShort());
    if (R2000Plus) {
        frozen = r.ReadBitLong();
        checkCount(frozen, 0, "frozen layer");
        viewport->SetStatus(static_cast<entities::ViewportStatusFlags>(r.ReadBitLong()));
        viewport->SetStyleSheetName(r.ReadVariableText());
        viewport->SetRenderMode(static_cast<document::RenderMode>(r.ReadByte()));
        viewport->SetDisplayUcsIcon(r.ReadBit());
        viewport->SetUcsPerViewport(r.ReadBit());
        viewport->SetUcsOrigin(r.Read3BitDouble());
        viewport->SetUcsXAxis(r.Read3BitDouble());
        viewport->SetUcsYAxis(r.Read3BitDouble());
        viewport->SetElevation(r.ReadBitDouble());
        viewport->SetUcsOrthographicType(static_cast<document::OrthographicType>(r.ReadBitShort()));
    }
    if (R2004Plus)
        viewport->SetShadePlotMode(static_cast<document::ShadePlotMode>(r.ReadBitShort()));
    if (R2007Plus) {
        viewport->SetUseDefaultLighting(r.ReadBit());
        viewport->SetDefaultLightingType(static_cast<entities::LightingType>(r.ReadByte()));
        viewport->SetBrightness(r.ReadBitDouble());
        viewport->SetContrast(r.ReadBitDouble());
        viewport->SetAmbientLightColor(r.ReadCmColor());
    }

    // One handle has two places: R13 and R14 store it first, R2000 stores it after the frozen
    // layers and the boundary. From R2004 on neither branch runs.
    if (R13_14Only)
        tmpl->ViewportHeaderHandle = handleReference();
    if (R2000Plus) {
        for (int32_t i = 0; i < frozen; ++i)
            tmpl->FrozenLayerHandles.Add(handleReference());
        tmpl->BoundaryHandle = handleReference();
    }
    if (_version == document::ACadVersion::AC1015)
        tmpl->ViewportHeaderHandle = handleReference();
    if (R2000Plus) {
        tmpl->NamedUcsHandle = handleReference();
        tmpl->BaseUcsHandle = handleReference();
    }
    if (R2007Plus) {
        // Background, visual style, shade plot and sun: not kept.
        for (int i = 0; i < 4; ++i)
            handleReference();
    }
    return tmpl;
}

// Mirrors readViewport, so a change of order or version test in one has to be made in the other.
// What the model does not keep is still written, as an empty text or a null handle, to hold its
// place.
void DwgObjectWriter::writeViewport(const entities::Viewport &viewport)
{
    IDwgStreamWriter &w = *_writer;
    w.Write3BitDouble(viewport.Center());
    w.WriteBitDouble(viewport.Width());
    w.WriteBitDouble(viewport.Height());

    // The count is written long before the handles, so both are taken from this one list. Null
    // layers are dropped here: three entries with one null give a count of 2 and two handles. A
    // larger count would make a reader take the boundary handle for a layer.
    std::vector<const document::Layer *> frozen;
    for (const auto &layer : viewport.FrozenLayers())
        if (layer)
            frozen.push_back(layer.get());
    if (R2000Plus) {
        w.Write3BitDouble(viewport.ViewTarget());
        w.Write3BitDouble(viewport.ViewDirection());
        w.WriteBitDouble(viewport.TwistAngle());
        w.WriteBitDouble(viewport.ViewHeight());
        w.WriteBitDouble(viewport.LensLength());
        w.WriteBitDouble(viewport.FrontClipPlane());
        w.WriteBitDouble(viewport.BackClipPlane());
        w.WriteBitDouble(viewport.SnapAngle());
        w.Write2RawDouble(viewport.ViewCenter());
        w.Write2RawDouble(viewport.SnapBase());
        w.Write2RawDouble(viewport.SnapSpacing());
        w.Write2RawDouble(viewport.GridSpacing());
        w.WriteBitShort(viewport.CircleZoomPercent());
    }
    if (R2007Plus)
        w.WriteBitShort(viewport.MajorGridLineFrequency());
    if (R2000Plus) {
        w.WriteBitLong(static_cast<int32_t>(frozen.size()));
        w.WriteBitLong(static_cast<int32_t>(viewport.Status()));
        // The style sheet is not kept.
        w.WriteVariableText(std::string());
        w.WriteByte(static_cast<uint8_t>(viewport.GetRenderMode()));
        w.WriteBit(viewport.DisplayUcsIcon());
        w.WriteBit(viewport.UcsPerViewport());
        w.Write3BitDouble(viewport.UcsOrigin());
        w.Write3BitDouble(viewport.UcsXAxis());
        w.Write3BitDouble(viewport.UcsYAxis());
        w.WriteBitDouble(viewport.Elevation());
        w.WriteBitShort(static_cast<int16_t>(viewport.UcsOrthographicType()));
    }
    if (R2004Plus)
        w.WriteBitShort(static_cast<int16_t>(viewport.GetShadePlotMode()));
    if (R2007Plus) {
        w.WriteBit(viewport.UseDefaultLighting());
        w.WriteByte(static_cast<uint8_t>(viewport.DefaultLightingType()));
        w.WriteBitDouble(viewport.Brightness());
        w.WriteBitDouble(viewport.Contrast());
        w.WriteCmColor(viewport.AmbientLightColor());
    }

    if (R13_14Only)
        w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0));
    if (R2000Plus) {
        const DwgReferenceType layerRef = R2004Plus ? DwgReferenceType::SoftPointer : DwgReferenceType::HardPointer;
        for (const auto *layer : frozen)
            handle(layerRef, layer);
        // There is no test for a null boundary: readViewport takes one handle here from an R2000
        // or later record in any case.
        handle(DwgReferenceType::HardPointer, viewport.Boundary().get());
    }
    if (_version == document::ACadVersion::AC1015)
        w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0));
    // Named and base UCS. The coordinate system is carried by the origin, axes and elevation
    // above; these two links are left null.
    if (R2000Plus) {
        w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0));
        w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0));
    }
    // Four null handles in the order readViewport skips them: background, visual style, shade plot
    // and sun. Their reference types differ.
    if (R2007Plus) {
        w.HandleReference(DwgReferenceType::SoftPointer, uint64_t(0));
        w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0));
        w.HandleReference(DwgReferenceType::SoftPointer, uint64_t(0));
        w.HandleReference(DwgReferenceType::HardOwnership, uint64_t(0));
    }
}

// Tells MVIEW data from other extended data by its first record, ignoring case. An empty list, a
// null first record or one that is not a string gives false.
bool IsViewportViewData(const document::ExtendedData &data)
{
    if (data.Records.empty())
        return false;
    auto *first = dynamic_cast<const document::ExtendedDataString *>(data.Records.front().get());
    return first && io::EqualsIgnoreCase(first->Value(), "MVIEW");
}

// Builds a flat list in which a value is known by its place, so none may be left out or moved. It
// starts with the string IsViewportViewData looks for; the values follow between control strings,
// with the frozen layers in an inner pair.
document::ExtendedData DwgObjectWriter::viewportViewData(const entities::Viewport &viewport)
{
    using namespace document;
    using entities::ViewportStatusFlags;
    // 180 divided by pi: angles are turned from radians to degrees, so a twist of 1.5707963 is
    // written as 90.
    constexpr double kDegrees = 57.29577951308232;
    const auto status = static_cast<int32_t>(viewport.Status());
    auto has = [status](ViewportStatusFlags f) { return (status & static_cast<int32_t>(f)) != 0; };
    ExtendedData data;
    auto &r = data.Records;
    auto real = [&r](double v) { r.push_back(std::make_shared<ExtendedDataReal>(v)); };
    auto i16 = [&r](int v) { r.push_back(std::make_shared<ExtendedDataInteger16>(static_cast<int16_t>(v))); };
    r.push_back(std::make_shared<ExtendedDataString>("MVIEW"));
    r.push_back(ExtendedDataControlString::Open());
    i16(16);
    r.push_back(std::make_shared<ExtendedDataCoordinate>(viewport.ViewTarget()));
    r.push_back(std::make_shared<ExtendedDataCoordinate>(viewport.ViewDirection()));
    real(viewport.TwistAngle() * kDegrees);
    real(viewport.ViewHeight());
    real(viewport.ViewCenter().X);
    real(viewport.ViewCenter().Y);
    real(viewport.LensLength());
    real(viewport.FrontClipPlane());
    real(viewport.BackClipPlane());
    i16(status & 31); // perspective, clipping, UCS follow
    i16(viewport.CircleZoomPercent());
    i16(has(ViewportStatusFlags::FastZoom));
    // Bits 5 and 6 are moved down to a value from 0 to 3: a status of 64 gives 2, one of 96 gives
    // 3.
    i16((status >> 5) & 3); // UCS icon visible, at origin
    i16(has(ViewportStatusFlags::SnapMode));
    i16(has(ViewportStatusFlags::GridMode));
    i16(has(ViewportStatusFlags::IsometricSnapStyle));
    // Two flags become one number: top is 1, right is 2, neither is 0. Top is tested first and
    // wins when both are set.
    i16(has(ViewportStatusFlags::IsoPairTop) ? 1 : has(ViewportStatusFlags::IsoPairRight) ? 2 : 0);
    real(viewport.SnapAngle() * kDegrees);
    real(viewport.SnapBase().X);
    real(viewport.SnapBase().Y);
    real(viewport.SnapSpacing().X);
    real(viewport.SnapSpacing().Y);
    real(viewport.GridSpacing().X);
    real(viewport.GridSpacing().Y);
    i16(has(ViewportStatusFlags::HidePlotMode));
    r.push_back(ExtendedDataControlString::Open());
    // No count is written: the closing control string ends the list, so null layers and those
    // isWritten refuses can be skipped. With no layer left, the inner pair is still written,
    // empty.
    for (const auto &layer : viewport.FrozenLayers())
        if (layer && isWritten(*layer))
            r.push_back(std::make_shared<ExtendedDataLayer>(layer->Handle()));
    r.push_back(ExtendedDataControlString::Close());
    r.push_back(ExtendedDataControlString::Close());
    return data;
}

} // namespace ostrel::dwg
