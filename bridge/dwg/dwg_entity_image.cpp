// IMAGE, WIPEOUT and PDFUNDERLAY records.
#include "dwg/dwg_object_reader.h"
#include "dwg/dwg_object_writer.h"
#include "dwg/dwg_table_record_fields.h"

#include "document/raster_objects.h"
#include "entities/raster_image.h"
#include "entities/underlay.h"
#include "entities/wipeout.h"
#include "io/templates/cad_entity_kind_templates.h"
#include "io/templates/cad_underlay_template.h"

namespace ostrel::dwg {

using document::DwgReferenceType;

// Moves image, wipeout and PDF underlay records between the DWG bit stream and the entity objects.
// The stream carries no field names, so a reader and its writer must handle the same fields in the
// same order under the same version tests; one field out of step shifts everything after it.
// Readers take the common entity data first, then fill the entity, and leave links to other
// objects in the template as handles. Writers take those links from the entity and put them after
// the data fields.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readCadImage(std::shared_ptr<entities::CadWipeoutBase> image)
{
    auto tmpl = NewTemplate<io::CadWipeoutBaseTemplate>(image);
    readCommonEntityData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;

    image->SetClassVersion(r.ReadBitLong());
    image->SetInsertPoint(r.Read3BitDouble());
    image->SetUVector(r.Read3BitDouble());
    image->SetVVector(r.Read3BitDouble());
    image->SetSize(r.Read2RawDouble());
    image->SetFlags(static_cast<entities::ImageDisplayFlags>(r.ReadBitShort()));
    image->SetClippingState(r.ReadBit());
    using entities::CadWipeoutBase;
    // The byte is an argument, so it is consumed before SetAccepted runs and the stream position
    // does not depend on what becomes of the value.
    fields::SetAccepted(*image, &CadWipeoutBase::Brightness, &CadWipeoutBase::SetBrightness, r.ReadByte(), refusedValue());
    fields::SetAccepted(*image, &CadWipeoutBase::Contrast, &CadWipeoutBase::SetContrast, r.ReadByte(), refusedValue());
    fields::SetAccepted(*image, &CadWipeoutBase::Fade, &CadWipeoutBase::SetFade, r.ReadByte(), refusedValue());
    // Older records have no clip mode bit; the entity then keeps the mode it already had.
    if (R2010Plus)
        image->SetClipMode(r.ReadBit() ? entities::ClipMode::Inside : entities::ClipMode::Outside);

    // Type 1 is two corners without a count, type 2 a counted polygon. Any other type reads no
    // points and leaves the boundary empty.
    const int16_t clipType = r.ReadBitShort();
    std::vector<math::XY> vertices;
    if (clipType == 1) {
        vertices.push_back(r.Read2RawDouble());
        vertices.push_back(r.Read2RawDouble());
    } else if (clipType == 2) {
        const int32_t n = r.ReadBitLong();
        // Checked before the cast below, because a negative count turned into size_t would ask
        // reserve for an enormous block. 128 matches the two 64-bit raw doubles of one vertex.
        checkCount(n, 128, "clip vertex");
        vertices.reserve(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i)
            vertices.push_back(r.Read2RawDouble());
    }
    image->SetClipBoundaryVertices(std::move(vertices));

    // Definition first, reactor second, as writeCadImage emits them.
    tmpl->ImgDefHandle = handleReference();
    tmpl->ImgReactorHandle = handleReference();
    return tmpl;
}

// Follows readCadImage field by field. The clip type is derived from the vertex count, so an image
// with no boundary comes back from a write and read with two corner vertices.
void DwgObjectWriter::writeCadImage(const entities::CadWipeoutBase &image)
{
    IDwgStreamWriter &w = *_writer;
    w.WriteBitLong(image.ClassVersion());
    w.Write3BitDouble(image.InsertPoint());
    w.Write3BitDouble(image.UVector());
    w.Write3BitDouble(image.VVector());
    w.Write2RawDouble(image.Size());
    w.WriteBitShort(static_cast<int16_t>(image.Flags()));
    w.WriteBit(image.ClippingState());
    w.WriteByte(image.Brightness());
    w.WriteByte(image.Contrast());
    w.WriteByte(image.Fade());
    if (R2010Plus)
        w.WriteBit(image.GetClipMode() == entities::ClipMode::Inside);

    const auto &vertices = image.ClipBoundaryVertices();
    if (vertices.size() < 3) {
        w.WriteBitShort(1);
        if (vertices.size() == 2) {
            w.Write2RawDouble(vertices[0]);
            w.Write2RawDouble(vertices[1]);
        } else {
            // Without two corners the clip is the whole image.
            const math::XY size = image.Size();
            // The rectangle is shifted by half a unit: a size of 640 by 480 gives corners (-0.5,
            // -0.5) and (639.5, 479.5), which still span 640 by 480.
            w.Write2RawDouble({-0.5, -0.5});
            w.Write2RawDouble({size.X - 0.5, size.Y - 0.5});
        }
    } else {
        w.WriteBitShort(2);
        w.WriteBitLong(static_cast<int32_t>(vertices.size()));
        for (const auto &v : vertices)
            w.Write2RawDouble(v);
    }

    handle(DwgReferenceType::HardPointer, image.Definition().get());
    const auto reactor = image.DefinitionReactor();
    // Called even without a reactor, since readCadImage reads two references in every case; only
    // the queueing below depends on the pointer.
    handle(DwgReferenceType::HardOwnership, reactor.get());
    if (reactor)
        enqueueValidObject(reactor);
}

// Works like readCadImage, but the boundary has no type code: a count always comes first, and 0
// gives an empty boundary.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readPdfUnderlay()
{
    auto underlay = NewEntity<entities::PdfUnderlay>();
    auto tmpl = NewTemplate<io::CadUnderlayTemplate<document::PdfUnderlayDefinition>>(underlay);
    readCommonEntityData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;

    underlay->SetNormal(r.Read3BitDouble());
    underlay->SetInsertPoint(r.Read3BitDouble());
    underlay->SetRotation(r.ReadBitDouble());
    using Underlay = entities::PdfUnderlay;
    fields::SetAccepted(*underlay, &Underlay::XScale, &Underlay::SetXScale, r.ReadBitDouble(), refusedValue());
    fields::SetAccepted(*underlay, &Underlay::YScale, &Underlay::SetYScale, r.ReadBitDouble(), refusedValue());
    fields::SetAccepted(*underlay, &Underlay::ZScale, &Underlay::SetZScale, r.ReadBitDouble(), refusedValue());
    // One byte here, where the image record uses a bit short for its flags.
    underlay->SetFlags(static_cast<entities::UnderlayDisplayFlags>(r.ReadByte()));
    fields::SetAccepted(*underlay, &Underlay::Contrast, &Underlay::SetContrast, r.ReadByte(), refusedValue());
    fields::SetAccepted(*underlay, &Underlay::Fade, &Underlay::SetFade, r.ReadByte(), refusedValue());
    const int32_t n = r.ReadBitLong();
    checkCount(n, 128, "clip vertex");
    std::vector<math::XY> vertices;
    vertices.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        vertices.push_back(r.Read2RawDouble());
    underlay->SetClipBoundaryVertices(std::move(vertices));
    tmpl->DefinitionHandle = handleReference();
    return tmpl;
}

// An empty boundary goes out as count 0 with no points; no rectangle is made up for it as
// writeCadImage does.
void DwgObjectWriter::writePdfUnderlay(const entities::PdfUnderlay &underlay)
{
    IDwgStreamWriter &w = *_writer;
    w.Write3BitDouble(underlay.Normal());
    w.Write3BitDouble(underlay.InsertPoint());
    w.WriteBitDouble(underlay.Rotation());
    w.WriteBitDouble(underlay.XScale());
    w.WriteBitDouble(underlay.YScale());
    w.WriteBitDouble(underlay.ZScale());
    w.WriteByte(static_cast<uint8_t>(underlay.Flags()));
    w.WriteByte(underlay.Contrast());
    w.WriteByte(underlay.Fade());
    w.WriteBitLong(static_cast<int32_t>(underlay.ClipBoundaryVertices().size()));
    for (const auto &v : underlay.ClipBoundaryVertices())
        w.Write2RawDouble(v);
    handle(DwgReferenceType::HardPointer, underlay.Definition().get());
}

} // namespace ostrel::dwg
