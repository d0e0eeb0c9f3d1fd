/*
 * Completes a viewport once the objects it names by handle can be looked up. The common entity
 * build comes first, then, for versions up to AC1014, the view is decoded from the extended data
 * of ACAD, and last the boundary and the frozen layers are resolved. Layers from the extended data
 * and layers from handles end up in the same list, in that order. A nonzero handle that leads
 * nowhere gives a notification and the build goes on.
 */
#include "io/templates/cad_viewport_template.h"

#include "document/extended_data.h"
#include "document/layer.h"
#include "io/strings.h"

namespace ostrel::io {

namespace {

// Sets the view of a viewport from the records of ACAD that R14 and older files keep it in
// (MVIEW, a group of version, target, direction, angles, sizes, modes and frozen layers).
// Records that do not have this form leave the viewport as it is.
void ApplyViewData(entities::Viewport &viewport, const document::ExtendedData &data, CadDocumentBuilder &builder)
{
    using namespace document;
    using entities::ViewportStatusFlags;
    constexpr double kRadians = 0.017453292519943295;
    const auto &r = data.Records;
    // at and ok are the shared state of the readers below. A missing record or one of another type
    // clears ok, and from then on next returns null without moving at, so a long run of reads
    // needs just one test at its end. The values returned after a failure are placeholders and
    // must not be used before that test.
    size_t at = 0;
    bool ok = true;
    auto next = [&]() -> const ExtendedDataRecord * { return ok && at < r.size() ? r[at++].get() : (ok = false, nullptr); };
    auto text = [&]() {
        auto *x = dynamic_cast<const ExtendedDataString *>(next());
        ok = ok && x;
        return x ? x->Value() : std::string();
    };
    // Takes one brace record and demands its direction: false expects the opening one, true the
    // closing one.
    auto control = [&](bool closing) {
        auto *x = dynamic_cast<const ExtendedDataControlString *>(next());
        ok = ok && x && x->IsClosing() == closing;
    };
    auto real = [&]() {
        auto *x = dynamic_cast<const ExtendedDataReal *>(next());
        ok = ok && x;
        return x ? x->Value() : 0.0;
    };
    auto i16 = [&]() {
        auto *x = dynamic_cast<const ExtendedDataInteger16 *>(next());
        ok = ok && x;
        return x ? int(x->Value()) : 0;
    };
    auto point = [&]() {
        auto *x = dynamic_cast<const ExtendedDataCoordinate *>(next());
        ok = ok && x;
        return x ? x->Value() : math::XYZ();
    };
    // An empty list ends here too, since text then returns an empty string.
    if (!io::EqualsIgnoreCase(text(), "MVIEW"))
        return;
    control(false);
    // Read for its position only; the value is dropped, but without this read the target would be
    // taken from the wrong record.
    i16();
    // The order of the names here is the order of the records. Declarators of one declaration are
    // evaluated from left to right, which the same calls as arguments of one function would not
    // guarantee.
    const math::XYZ target = point(), direction = point();
    const double twist = real(), height = real(), cx = real(), cy = real(), lens = real(), front = real(),
                 back = real();
    const int viewMode = i16(), circleZoom = i16(), fastZoom = i16(), ucsIcon = i16(), snap = i16(), grid = i16(),
              snapStyle = i16(), isoPair = i16();
    const double snapAngle = real(), sbx = real(), sby = real(), ssx = real(), ssy = real(), gsx = real(),
                 gsy = real();
    const int hidePlot = i16();
    control(false);
    std::vector<std::shared_ptr<document::Layer>> frozen;
    // Runs up to the next brace record, which stays unread for the closing check below. A layer
    // may be given by handle or by name; an entry that is neither, or that cannot be found, is
    // skipped without clearing ok.
    while (ok && at < r.size() && !dynamic_cast<const ExtendedDataControlString *>(r[at].get())) {
        const ExtendedDataRecord *x = next();
        std::shared_ptr<document::Layer> layer;
        if (auto *ref = dynamic_cast<const ExtendedDataLayer *>(x); ref && builder.TryGetCadObject(ref->Value(), layer))
            frozen.push_back(layer);
        else if (auto *name = dynamic_cast<const ExtendedDataString *>(x); name && builder.TryGetTableEntry(name->Value(), layer))
            frozen.push_back(layer);
    }
    control(true);
    // Nothing has been written to the viewport so far, so a malformed group leaves it wholly
    // unchanged instead of half updated. Setters must stay below this test.
    if (!ok)
        return;
    viewport.SetViewTarget(target);
    viewport.SetViewDirection(direction);
    // The records hold degrees and the viewport takes radians: a twist of 90 becomes about 1.5708.
    // The snap angle is converted in the same way.
    viewport.SetTwistAngle(twist * kRadians);
    viewport.SetViewHeight(height);
    viewport.SetViewCenter({cx, cy});
    viewport.SetLensLength(lens);
    viewport.SetFrontClipPlane(front);
    viewport.SetBackClipPlane(back);
    viewport.SetCircleZoomPercent(static_cast<int16_t>(circleZoom));
    viewport.SetSnapAngle(snapAngle * kRadians);
    viewport.SetSnapBase({sbx, sby});
    viewport.SetSnapSpacing({ssx, ssy});
    viewport.SetGridSpacing({gsx, gsy});
    // Clears the low 14 bits, which are rebuilt from the records, and keeps the higher ones as
    // they were. The view mode fills bits 0 to 4 and the icon setting bits 5 and 6: a mode of 1
    // with an icon value of 3 gives 1 + 96 = 97.
    int32_t status = static_cast<int32_t>(viewport.Status()) & ~0x3FFF;
    status |= viewMode & 31;
    status |= (ucsIcon & 3) << 5;
    auto flag = [&status](bool on, ViewportStatusFlags f) {
        if (on) status |= static_cast<int32_t>(f);
    };
    flag(fastZoom != 0, ViewportStatusFlags::FastZoom);
    flag(snap != 0, ViewportStatusFlags::SnapMode);
    flag(grid != 0, ViewportStatusFlags::GridMode);
    flag(snapStyle != 0, ViewportStatusFlags::IsometricSnapStyle);
    flag(hidePlot != 0, ViewportStatusFlags::HidePlotMode);
    // Other values of isoPair, 0 among them, set neither flag.
    flag(isoPair == 1, ViewportStatusFlags::IsoPairTop);
    flag(isoPair == 2, ViewportStatusFlags::IsoPairRight);
    viewport.SetStatus(static_cast<ViewportStatusFlags>(status));
    for (auto &layer : frozen)
        viewport.FrozenLayers().push_back(std::move(layer));
}

} // namespace

void CadViewportTemplate::build(CadDocumentBuilder &builder)
{
    CadEntityTemplate::build(builder);
    auto viewport = Typed();
    const std::string handle = std::to_string(viewport->Handle());
    document::ExtendedData *view = nullptr;
    // Must follow the common build and come before the handles below, whose layers are appended to
    // those found here.
    if (builder.Version() <= document::ACadVersion::AC1014 && viewport->ExtendedData().TryGet("ACAD", view) && view)
        ApplyViewData(*viewport, *view, builder);

    std::shared_ptr<entities::Entity> boundary;
    if (builder.TryGetCadObject(BoundaryHandle, boundary))
        viewport->SetBoundary(boundary);
    else if (BoundaryHandle && *BoundaryHandle != 0)
        builder.Notify("Boundary " + std::to_string(*BoundaryHandle) + " not found for viewport " + handle,
                       NotificationType::Warning);

    if (NamedUcsHandle && *NamedUcsHandle != 0)
        builder.Notify("Named ucs not implemented for Viewport, handle " + std::to_string(*NamedUcsHandle),
                       NotificationType::None);
    if (BaseUcsHandle && *BaseUcsHandle != 0)
        builder.Notify("Base ucs not implemented for Viewport, handle " + std::to_string(*BaseUcsHandle),
                       NotificationType::None);

    // Each layer is resolved on its own, so one missing layer costs a warning and the others are
    // still added. Nothing here checks whether a layer is already in the list.
    for (uint64_t layerHandle : FrozenLayerHandles) {
        std::shared_ptr<document::Layer> layer;
        if (builder.TryGetCadObject(layerHandle, layer))
            viewport->FrozenLayers().push_back(layer);
        else
            builder.Notify("Frozen layer " + std::to_string(layerHandle) + " not found for viewport " + handle,
                           NotificationType::Warning);
    }
}

} // namespace ostrel::io
